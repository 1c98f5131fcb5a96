// The Windows entry point of the screen saver.
#include <windows.h>

#include "common/trace.hpp"
#include "mode_guard_win32.hpp"
#include "resource_ids.h"
#include "saver/saver_session.hpp"
#include "saver_parts_win32.hpp"
#include "startup/command_line.hpp"
#include "system_library_win32.hpp"
#include "trace_file_win32.hpp"

// Parses the command line into a request, derives the run's mode rules from it, and runs one saver
// session, under the mode guard or directly as those rules decide; the result becomes the exit
// code.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
    // Before anything loads a library: none is ever taken from the program's folder.
    glimmer::win32::LoadLibrariesOnlyFromSystemFolder();
    using namespace glimmer;
    // Must outlive the trace, which gets only a raw pointer to it.
    const auto sink = TraceSinkFromEnvironment(win32::OpenTraceFile);
    const Trace trace(sink.get(), "glimmerfall");
    const StartRequest request = ParseCommandLine(command_line ? command_line : "");
    // False because no Wayland compositor is involved on Windows.
    const ModeRules rules = RunRules(request, false);
    // Shared by both paths below; without the guard both arguments are null, and SaverApp then
    // registers no wait on a supervisor.
    const auto run = [&](win32::ModeSwitchReporter *reporter, HANDLE supervisor) {
        win32::Win32SaverParts parts(instance,
                                     {IDB_START, IDB_PREVIEW, IDI_GLIMMERFALL, IDB_THUMB1}, trace,
                                     reporter, supervisor);
        return SaverSession(request, rules, parts, trace).Run();
    };
    return RunGuardedWhereTheDisplaySwitches(
        rules, [&] { return win32::RunUnderModeGuard(run, trace); },
        [&] { return run(nullptr, nullptr); });
}
