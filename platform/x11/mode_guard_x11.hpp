// The supervisor that gives the user's display mode back when the saver dies without doing so
// itself (a crash, SIGKILL, Ctrl+\): a mode set by a process outlives it.
#pragma once

#include <functional>

#include "common/trace.hpp"
#include "display/mode_guard.hpp"

namespace glimmer::x11 {

using ModeSwitchReporter = glimmer::ModeSwitchReporter;

// Runs saver_main in this process under a supervisor in a session of its own (posix/supervisor).
// saver_main gets the reporter to hand to its X11DisplayModes. Once the saver has ended, however
// it ended, the supervisor puts back the configuration in force before its first switch, and
// nothing else, but only when the screen still shows what the saver left there (never over a
// mode the user chose meanwhile). Each switch is also written to the record of $DISPLAY in the
// user's runtime folder first, for RepairLeftMode; the supervisor removes it once the display is
// settled. Returns saver_main's result.
//
// Call it before any thread is started or any X or Qt connection is opened (before the
// QApplication exists).
int RunUnderModeGuard(const std::function<int(ModeSwitchReporter *)> &saver_main,
                      const Trace &trace);

// For a full-screen start, before it lists the modes, once no other copy runs: when a run that
// died with its supervisor left a record and the screen still shows that run's mode, puts back
// the mode recorded from before it. The record goes unless the mode could not be put back.
void RepairLeftMode(const Trace &trace);

} // namespace glimmer::x11
