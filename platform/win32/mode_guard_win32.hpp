// The supervisor that gives the user's display mode back when the saver dies without doing so
// itself (a crash, TerminateProcess, the end of its process tree): nothing on Windows restores a
// mode set by a process that has gone.
#pragma once

#include <windows.h>

#include <functional>

#include "common/trace.hpp"
#include "display_modes_win32.hpp"

namespace glimmer::win32 {

// Runs saver_main in this process beside a supervisor: this program again, started through a
// go-between that ends at once, so that the supervisor is no descendant of the saver (ending the
// saver's process tree leaves it), and out of the saver's job where the job allows that. The
// supervisor reads the saver's switch reports until they end, which comes when the saver has
// ended however it ended; then it puts back the mode in force before the first switch, and
// nothing else, but only when the screen still shows what the saver left there (never over a
// mode the user chose meanwhile). In the processes started for it, this call does not return.
// saver_main gets a reporter to hand to its Win32DisplayModes, and the supervisor's process to
// wait on: once the supervisor has gone (ended from outside), nothing would give the display back
// after a crash, so the saver ends then, giving back all it took. Without a supervisor the second
// argument is nullptr. Returns saver_main's result.
// Each switch is also written to the record in the user's local application-data folder first;
// the supervisor removes it once the display is settled.
int RunUnderModeGuard(const std::function<int(ModeSwitchReporter *, HANDLE)> &saver_main,
                      const Trace &trace);

// For a full-screen start, before it lists the modes, once no other copy runs: when a run whose
// saver and supervisor both died left a record and the screen still shows that run's mode, puts
// back the mode recorded from before it. The record goes unless the mode could not be put back.
void RepairLeftMode(const Trace &trace);

} // namespace glimmer::win32
