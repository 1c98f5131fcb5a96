// The supervising process that gives the display back when the saver dies without doing so
// itself: a mode set by a process outlives it, SIGKILL included.
#pragma once

#include <functional>
#include <optional>

#include "common/trace.hpp"
#include "display/mode_guard.hpp"
#include "mode_record_posix.hpp"

namespace glimmer::posix {

// Starts the supervisor, then runs saver_main in this process and returns its result. The
// supervisor lives in a session of its own, so that nothing sent to the saver's job reaches it
// (Ctrl+C, Ctrl+\, Ctrl+Z, `kill -KILL -<group>`), and it ignores the termination and job-control
// signals sent to it by name. It reads the saver's switch reports until their end, which comes
// when the saver has ended however it ended, then gives the display back through screen as the
// core's GiveDisplayBack decides, and removes the record once the display is settled.
//
// Each report is first written to record, when there is one, then sent: the record survives the
// supervisor too. saver_main gets the reporter to hand to its display-mode port.
//
// Call it before any thread is started or any X or Qt connection is opened. When no supervisor
// can be started, saver_main runs with the record alone.
int RunSupervised(const std::function<int(ModeSwitchReporter *)> &saver_main,
                  std::optional<PosixModeRecord> record, GuardedScreen &screen, const Trace &trace);

} // namespace glimmer::posix
