// The Linux entry point of the screen saver.
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/trace.hpp"
#include "mode_guard_x11.hpp"
#include "saver_app.hpp"
#include "saver_window_wayland.hpp"
#include "startup/command_line.hpp"
#include "startup/main_flow.hpp"
#include "startup/mode_rules.hpp"
#include "startup/window_system.hpp"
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
    SessionFacts facts;
    if (const char *platform = std::getenv("QT_QPA_PLATFORM"))
        facts.qt_platform = platform;
    if (const char *type = std::getenv("XDG_SESSION_TYPE"))
        facts.session_type = type;
    const char *wayland_display = std::getenv("WAYLAND_DISPLAY");
    facts.wayland = wayland_display && *wayland_display;
    const bool wayland = WantsWaylandSaver(facts, request.mode) && wayland::CompositorAnswers();
    const ModeRules rules = wayland ? ForWaylandSession(RulesFor(request)) : RulesFor(request);

    const auto run = [&](x11::ModeSwitchReporter *reporter) {
        linux_saver::SaverApp saver(argc, argv, trace, request, rules, wayland);
        saver.SetModeSwitchReporter(reporter);
        switch (Main(request, saver, trace)) {
        case AfterMain::RunEventLoop:
            return saver.Exec();
        case AfterMain::End:
            trace.Event("end", {{"cause", "mode-done"}});
            return 0;
        case AfterMain::Failed:
            trace.Event("end", {{"cause", "failed"}});
            return 1;
        case AfterMain::BadUsage:
            trace.Event("end", {{"cause", "bad-usage"}});
            return 2;
        }
        return 0;
    };
    // A display mode set by a process outlives it: a saver that switches modes runs beside a
    // supervisor that gives the user's mode back should the saver die without doing so.
    if (rules.switch_display)
        return x11::RunUnderModeGuard(run, trace);
    return run(nullptr);
}
