// A supervising parent process that gives the user's display mode back when the saver dies
// without doing so itself (a crash, SIGKILL): a mode set by a process outlives it.
#pragma once

#include <functional>
#include <string_view>

#include "common/trace.hpp"
#include "display/mode_guard.hpp"

namespace glimmer::x11 {

using ModeSwitchReporter = glimmer::ModeSwitchReporter;

// Runs saver_main in a child process and waits for it. The child gets a reporter to hand to its
// X11DisplayModes and never returns from this call: it exits with saver_main's result. The
// parent forwards SIGTERM, SIGINT and SIGHUP to the child; once the child has ended it puts back
// the configuration in force before the child's first switch, and nothing else, but only when
// the screen still shows what the child left there (never over a mode the user chose meanwhile).
// It returns the child's exit status, or 128 + the signal that ended the child.
//
// Call it before any thread is started or any X or Qt connection is opened (before the
// QApplication exists). When no child can be made, saver_main runs here unguarded.
int RunUnderModeGuard(const std::function<int(ModeSwitchReporter *)> &saver_main,
                      const Trace &trace);

} // namespace glimmer::x11
