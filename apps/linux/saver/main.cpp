// The Linux entry point of the screen saver.
#include <vector>

#include "common/trace.hpp"
#include "saver_app.hpp"
#include "startup/command_line.hpp"
#include "startup/main_flow.hpp"

int main(int argc, char **argv) {
    using namespace glimmer;
    const auto sink = TraceSinkFromEnvironment();
    const Trace trace(sink.get(), "glimmerfall");
    const std::vector<const char *> args(argv + 1, argv + argc);
    const StartRequest request = ParseCommandLine(JoinArguments(args));

    linux_saver::SaverApp saver(argc, argv, trace, request.mode);
    if (Main(request, saver, trace) == AfterMain::End) {
        trace.Event("end", {{"cause", "mode-done"}});
        return 0;
    }
    return saver.Exec();
}
