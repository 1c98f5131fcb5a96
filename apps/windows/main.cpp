// The Windows entry point of the screen saver.
#include <windows.h>

#include "common/trace.hpp"
#include "mode_guard_win32.hpp"
#include "saver_app.hpp"
#include "startup/command_line.hpp"
#include "startup/main_flow.hpp"
#include "system_library_win32.hpp"
#include "trace_file_win32.hpp"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
    // Before anything loads a library: none is ever taken from the program's folder.
    glimmer::win32::LoadLibrariesOnlyFromSystemFolder();
    using namespace glimmer;
    const auto sink = TraceSinkFromEnvironment(win32::OpenTraceFile);
    const Trace trace(sink.get(), "glimmerfall");
    const StartRequest request = ParseCommandLine(command_line ? command_line : "");

    const auto run = [&](win32::ModeSwitchReporter *reporter, HANDLE supervisor) {
        windows_saver::SaverApp saver(instance, trace, request.mode, reporter, supervisor);
        if (Main(request, saver, trace) == AfterMain::End) {
            trace.Event("end", {{"cause", "mode-done"}});
            return 0;
        }
        return saver.Exec();
    };
    // Nothing gives a display mode back when its process dies: a saver that switches modes runs
    // under a parent that does, should the saver die without doing so.
    if (request.mode == StartMode::FullScreen || request.mode == StartMode::Password)
        return win32::RunUnderModeGuard(run, trace);
    return run(nullptr, nullptr);
}
