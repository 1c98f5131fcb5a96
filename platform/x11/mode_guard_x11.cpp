// The supervisor's restore over XRandR, and the repair of what a dead run left.
#include "mode_guard_x11.hpp"

#include <cstdlib>

#include "display/mode_guard.hpp"
#include "mode_record_posix.hpp"
#include "randr_screen_x11.hpp"
#include "supervisor_posix.hpp"

namespace glimmer::x11 {

namespace {

std::optional<posix::PosixModeRecord> DisplayRecord(const Trace &trace) {
    std::string why;
    auto record = posix::PosixModeRecord::ForDisplay(std::getenv("DISPLAY"), why);
    if (!record)
        trace.Event("display.record", {{"ok", false}, {"why", why}});
    return record;
}

// True when the display is settled: nothing is left to put back.
bool GiveDisplayBack(const ModeSwitchLedger &ledger, const Trace &trace) {
    if (!ledger.Original()) {
        trace.Event("display.guard", {{"restore", false}, {"why", "no-switch"}});
        return true;
    }
    const auto screen = X11RandrScreen::Open();
    const auto now = screen ? screen->CurrentConfiguration() : std::nullopt;
    if (!now) {
        trace.Event("display.guard", {{"restore", false}, {"why", "no-screen"}});
        return false;
    }
    const auto original = ledger.RestoreNeeded(*now);
    if (!original) {
        const bool back = ConfigurationKey(*now) == ConfigurationKey(*ledger.Original());
        trace.Event("display.guard", {{"restore", false}, {"why", back ? "in-force" : "changed"}});
        return true;
    }
    const bool ok = screen->Apply(*original);
    trace.Event("display.guard", {{"restore", true}, {"ok", ok}});
    return ok;
}

} // namespace

int RunUnderModeGuard(const std::function<int(ModeSwitchReporter *)> &saver_main,
                      const Trace &trace) {
    return posix::RunSupervised(
        saver_main, DisplayRecord(trace),
        [&trace](const ModeSwitchLedger &ledger) { return GiveDisplayBack(ledger, trace); }, trace);
}

void RepairLeftMode(const Trace &trace) {
    std::string why;
    auto record = posix::PosixModeRecord::ForDisplay(std::getenv("DISPLAY"), why);
    const auto text = record ? record->Read() : std::nullopt;
    if (!text)
        return;
    const auto screen = X11RandrScreen::Open();
    const auto now = screen ? screen->CurrentConfiguration() : std::nullopt;
    if (glimmer::RepairLeftMode(
            *text, now, [&](const std::string &c) { return screen->Apply(c); }, trace))
        record->Remove();
}

} // namespace glimmer::x11
