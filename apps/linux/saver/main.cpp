// The Linux entry point of the screen saver.
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/trace.hpp"
#include "mode_guard_x11.hpp"
#include "saver/saver_session.hpp"
#include "saver_parts_linux.hpp"
#include "saver_window_wayland.hpp"
#include "startup/command_line.hpp"
#include "trace_file_posix.hpp"

int main(int argc, char **argv) {
    using namespace glimmer;
    const auto sink = TraceSinkFromEnvironment(posix::OpenTraceFile);
    const Trace trace(sink.get(), "glimmerfall");
    const std::vector<const char *> args(argv + 1, argv + argc);
    // The screen-saver daemons name their window in the environment.
    std::optional<std::string_view> daemon_window;
    if (const char *value = std::getenv("XSCREENSAVER_WINDOW"))
        daemon_window = value;
    const StartRequest request = ParseArguments(args, kX11Dialect, daemon_window);
    // A Wayland session's own saver, where its compositor answers; a stale WAYLAND_DISPLAY leaves
    // the choice to X11.
    const bool wayland = WantsWaylandSaver(linux::SessionFactsFromEnvironment(), request.mode) &&
                         wayland::CompositorAnswers();
    const ModeRules rules = RunRules(request, wayland);
    const auto run = [&](x11::ModeSwitchReporter *reporter) {
        linux::LinuxSaverParts parts(argc, argv, trace, rules, wayland, reporter);
        return SaverSession(request, rules, parts, trace).Run();
    };
    return RunGuardedWhereTheDisplaySwitches(
        rules, [&] { return x11::RunUnderModeGuard(run, trace); }, [&] { return run(nullptr); });
}
