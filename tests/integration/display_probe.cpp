// A test program that runs the saver's display-mode steps on the real X server, optionally under
// the supervising parent, and then does what its standard input tells it.
//
//   display_probe [--guard]   load, then per input line: "restore" (go back and exit), "exit"
//                             (exit without going back), "abort" (crash); end of input = "exit"
//
// It prints each message box as "message: <title>: <text>" and "loaded current=<i> original=<i>
// count=<n>" once the mode is switched.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "common/trace.hpp"
#include "display/display_modes.hpp"
#include "display_modes_x11.hpp"
#include "mode_guard_x11.hpp"
#include "trace_file_posix.hpp"

namespace {

class PrintedBoxes final : public glimmer::MessageBoxes {
  public:
    glimmer::MessageResult Show(std::string_view text, std::string_view title, glimmer::MessageIcon,
                                glimmer::MessageButtons) override {
        std::cout << "message: " << title << ": " << text << std::endl;
        return glimmer::MessageResult::Ok;
    }
};

int RunSaverSteps(glimmer::x11::ModeSwitchReporter *reporter, const glimmer::Trace &trace) {
    glimmer::x11::X11DisplayModes port(reporter);
    PrintedBoxes boxes;
    glimmer::TextList Combo1;
    // Heap-held so that "exit" can leave without the destructor's restore, as a dying saver does.
    auto *control = new glimmer::DisplayModeControl(port, boxes, Combo1, trace);
    control->FillDisplayModeList(Combo1);
    control->OrigSetting();
    control->SelectFromList();
    control->ClickButton();
    std::cout << "loaded current=" << control->CurrentDisplayMode()
              << " original=" << control->OriginalMode() << " count=" << Combo1.Count()
              << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "restore") {
            control->RestoreOriginalMode();
            delete control;
            return 0;
        }
        if (line == "abort")
            std::abort();
        if (line == "exit")
            break;
    }
    std::_Exit(3);
}

} // namespace

int main(int argc, char **argv) {
    // It stands in for a saver that ends on these, even when started from a shell that ignores
    // some of them for background jobs.
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        std::signal(s, SIG_DFL);
    const auto sink = glimmer::TraceSinkFromEnvironment(glimmer::posix::OpenTraceFile);
    const glimmer::Trace trace(sink.get(), "display_probe");
    if (argc > 1 && std::string(argv[1]) == "--guard")
        return glimmer::x11::RunUnderModeGuard(
            [&](glimmer::x11::ModeSwitchReporter *reporter) {
                return RunSaverSteps(reporter, trace);
            },
            trace);
    return RunSaverSteps(nullptr, trace);
}
