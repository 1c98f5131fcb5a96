// The Linux entry point of the screen saver.
#include <vector>

#include "common/trace.hpp"
#include "mode_guard.hpp"
#include "saver_app.hpp"
#include "startup/command_line.hpp"
#include "startup/main_flow.hpp"

int main(int argc, char **argv) {
    using namespace glimmer;
    const auto sink = TraceSinkFromEnvironment();
    const Trace trace(sink.get(), "glimmerfall");
    const std::vector<const char *> args(argv + 1, argv + argc);
    const StartRequest request = ParseCommandLine(JoinArguments(args));

    const auto run = [&](x11::ModeSwitchReporter *reporter) {
        linux_saver::SaverApp saver(argc, argv, trace, request.mode);
        saver.SetModeSwitchReporter(reporter);
        if (Main(request, saver, trace) == AfterMain::End) {
            trace.Event("end", {{"cause", "mode-done"}});
            return 0;
        }
        return saver.Exec();
    };
    // A display mode set by a process outlives it: the full-screen saver runs under a parent that
    // gives the user's mode back should the saver die without doing so.
    if (request.mode == StartMode::FullScreen)
        return x11::RunUnderModeGuard(run, trace);
    return run(nullptr);
}
