// What a supervising process needs to know to give the desktop back when the saver dies without
// doing so itself: the saver reports each switch, the supervisor decides at the saver's end.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/trace.hpp"

namespace glimmer {

// A screen configuration is platform text without tabs or line ends. The part before the first
// ';' identifies the mode in force (compared); the rest only helps to set it again.
std::string_view ConfigurationKey(std::string_view configuration);

// Where the saver reports each display-mode switch to its supervisor, one line at a time.
class ModeSwitchReporter {
  public:
    virtual ~ModeSwitchReporter() = default;
    virtual void Report(std::string_view line) = 0;
};

// The saver's reports, one line each, and what they tell the supervisor.
class ModeSwitchLedger {
  public:
    // The lines the saver sends before and after each switch it asks for.
    static std::string StartingLine(std::string_view from, std::string_view to);
    static std::string FinishedLine(bool ok);

    // Takes one line (without its line end); false for a line that is not a report, which
    // changes nothing.
    bool Take(std::string_view line);

    void SwitchStarting(std::string from, std::string to);
    void SwitchFinished(bool ok);

    // The configuration to put back once the saver has ended, given the one the screen shows
    // now: the one in force before the saver's first switch, but only when the screen still
    // shows what the saver left there. Nothing when no switch was made, when the saver went back
    // itself, or when the user has changed the mode since.
    std::optional<std::string> RestoreNeeded(std::string_view now) const;

    const std::optional<std::string> &Original() const { return original_; }

  private:
    std::optional<std::string> original_;
    // What the screen shows after the last finished switch.
    std::optional<std::string> settled_;
    // A switch asked for and not yet answered: the screen may show either side.
    std::optional<std::string> pending_from_, pending_to_;
};

// What a start decides about the record an earlier run left behind: a record outlives a run whose
// saver and supervisor both died before the display was given back.
struct LeftModeDecision {
    // The configuration to put back first; nothing when the screen does not show what that run
    // left there.
    std::optional<std::string> restore;
    // Why: "left" (restore), "no-switch" (the record names no switch), "in-force" (the mode from
    // before that run is in force), "changed" (another mode was chosen since).
    const char *why;
};

// record holds the lines the earlier run reported, one per line; now is the configuration in
// force. The record's own lines decide, as the supervisor's ledger would have.
LeftModeDecision DecideLeftMode(std::string_view record, std::string_view now);

// What a full-screen start does with the record a dead run left: decides on it against the
// configuration in force (nothing: the screen could not be read), puts the recorded one back
// through apply where it must, and traces `display.repair`. True when the record may go: nothing
// was left to repair, or the repair took.
bool RepairLeftMode(std::string_view record, const std::optional<std::string> &now,
                    const std::function<bool(const std::string &)> &apply, const Trace &trace);

} // namespace glimmer
