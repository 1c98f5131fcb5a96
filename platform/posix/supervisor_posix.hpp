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
// when the saver has ended however it ended, then calls give_back with what they told; give_back
// says whether the display is settled (the record may go).
//
// Each report is first written to record, when there is one, then sent: the record survives the
// supervisor too. saver_main gets the reporter to hand to its display-mode port.
//
// Call it before any thread is started or any X or Qt connection is opened. When no supervisor
// can be started, saver_main runs with the record alone.
int RunSupervised(const std::function<int(ModeSwitchReporter *)> &saver_main,
                  std::optional<PosixModeRecord> record,
                  const std::function<bool(const ModeSwitchLedger &)> &give_back,
                  const Trace &trace);

} // namespace glimmer::posix
