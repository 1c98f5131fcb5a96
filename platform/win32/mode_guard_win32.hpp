// A supervising parent process that gives the user's display mode back when the saver dies
// without doing so itself (a crash, TerminateProcess): nothing on Windows restores a mode set by a
// process that has gone.
#pragma once

#include <windows.h>

#include <functional>

#include "common/trace.hpp"
#include "display_modes_win32.hpp"

namespace glimmer::win32 {

// Runs saver_main in a child process (this program again, with the same command line) and waits
// for it. In the child, this call runs saver_main with a reporter to hand to its
// Win32DisplayModes and returns its result. In the parent, once the child has ended, it puts back
// the mode in force before the child's first switch, and nothing else, but only when the screen
// still shows what the child left there (never over a mode the user chose meanwhile); it returns
// the child's exit code. When no child can be made, saver_main runs here unguarded.
// The child's saver_main also gets the supervising parent process, a handle to wait on: once the
// parent has gone (ended from outside), nothing would give the display back after a crash, so the
// saver ends then, giving back all it took. Unguarded, both arguments are nullptr.
// Each switch is also written to the record in the user's local application-data folder first;
// the supervisor removes it once the display is settled.
int RunUnderModeGuard(const std::function<int(ModeSwitchReporter *, HANDLE)> &saver_main,
                      const Trace &trace);

// For a full-screen start, before it lists the modes, once no other copy runs: when a run whose
// saver and supervisor both died left a record and the screen still shows that run's mode, puts
// back the mode recorded from before it. The record goes unless the mode could not be put back.
void RepairLeftMode(const Trace &trace);

} // namespace glimmer::win32
