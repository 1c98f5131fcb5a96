// What a supervising process needs to know to give the desktop back when the saver dies without
// doing so itself: the saver reports each switch, the supervisor decides at the saver's end.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/trace.hpp"
#include "ports/display.hpp"

namespace glimmer {

// A screen configuration is platform text without tabs or line ends. The part before the first
// ';' identifies the mode in force (compared); the rest only helps to set it again.
std::string_view ConfigurationKey(std::string_view configuration);

// A configuration that holds each monitor's own record, as the system's bytes: after the key the
// primary monitor's record, then one "name=record" part for each other monitor, every record in
// lower-case hex.
struct MonitorRecords {
    std::string primary;
    std::vector<std::pair<std::string, std::string>> others; // each monitor's name and record
};
std::string ConfigurationText(std::string_view key, const MonitorRecords &records);
// The records of such a configuration; nothing for a damaged text (no primary record, a part that
// is not hex, a monitor without a name), so that nothing of it is set. The platform still checks
// that each record is one of its own.
std::optional<MonitorRecords> ReadMonitorRecords(std::string_view configuration);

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

// The first line of a run's record: it names the run that wrote it (the saver's process id). It
// is no report, so the ledger passes over it.
std::string RunLine(long long saver);

// A record holds a few lines; a larger file in its place is none of the saver's and is not read.
inline constexpr std::size_t kLargestModeRecord = 64 * 1024;

// The record's file name in the user's runtime folder for an X display:
// "glimmerfall-display-:0.record" for ":0" and ":0.0" alike (the screen is not part of the
// server's name); anything but letters, digits and ":._-" becomes '_'.
std::string ModeRecordName(std::string_view display);

// The saver's side of the reports: each line goes to the record first (it outlives both the saver
// and the supervisor), then to the supervisor. A record that cannot be written is traced once per
// run, as `display.record ok=0`, and the saver goes on.
class RecordFirstReporter : public ModeSwitchReporter {
  public:
    void Report(std::string_view line) final;

  protected:
    // saver: this process's id, which the record's first line names.
    RecordFirstReporter(long long saver, const Trace &trace)
        : trace_(trace), text_(RunLine(saver)) {}

  private:
    // The record the reports are kept in; nullptr when no record is kept.
    virtual ModeRecordFile *Record() = 0;
    // Where the record lies, for the trace of a write that failed.
    virtual trace::Field<"display.record"> RecordPlace() const = 0;
    // One line with its line end to the supervisor; nothing happens when there is none or it is
    // gone.
    virtual void Send(std::string_view message) = 0;

    const Trace &trace_;
    std::string text_;
    bool record_failed_ = false;
};

// The reports as the supervisor receives them, in pieces of any size: each whole line goes to
// the ledger as it arrives.
class ReportStream {
  public:
    // run_line: the line that opened the saver's record (RunLine of its process id).
    explicit ReportStream(std::string run_line) : text_(std::move(run_line)) {}
    void Receive(std::string_view bytes);
    const ModeSwitchLedger &Ledger() const { return ledger_; }
    // The run line and every byte received: what the saver's record holds, unless a newer run
    // has written it since.
    const std::string &Text() const { return text_; }

  private:
    ModeSwitchLedger ledger_;
    std::string text_;
    std::string partial_;
};

// What the supervisor knows of the saver's end besides its reports.
struct SaverEnd {
    // The record as it reads now; nothing when there is none or it cannot be read.
    std::optional<std::string> record;
    // The line that opened this run's record (RunLine of the saver's process id).
    std::string run_line;
    // The saver's exit code, -1 when it could not be learnt; nothing where the supervisor is not
    // the saver's parent and cannot learn it at all (Linux).
    std::optional<long long> status;
};

// The supervisor's verdict once the saver's reports have ended, traced as `display.guard`: nothing
// is put back when the saver switched nothing ("no-switch"), when a newer run has written the
// record since and owns the display ("newer-run"), when the screen cannot be read ("no-screen"),
// when the mode from before the saver is in force ("in-force") or the user has chosen another one
// since ("changed"); otherwise the configuration in force before the first switch goes back
// through screen. True when the display is settled and the record may go.
bool GiveDisplayBack(const ModeSwitchLedger &ledger, const SaverEnd &end, GuardedScreen &screen,
                     const Trace &trace);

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
// The same over the screen itself: read once, set where the record's mode must go back.
bool RepairLeftMode(std::string_view record, GuardedScreen &screen, const Trace &trace);

// A start's repair from the record (nothing where there is none or it holds no text): the record
// goes once the display is settled.
void RepairLeftMode(ModeRecordFile *record, GuardedScreen &screen, const Trace &trace);

} // namespace glimmer
