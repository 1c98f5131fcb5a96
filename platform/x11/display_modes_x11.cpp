// The display-mode port on X11.
#include "display_modes_x11.hpp"

#include "display/mode_guard.hpp"

namespace glimmer::x11 {

X11DisplayModes::X11DisplayModes(ModeSwitchReporter *reporter)
    : screen_(X11RandrScreen::Open()), reporter_(reporter) {}

X11DisplayModes::~X11DisplayModes() = default;

bool X11DisplayModes::EnumerateMode(std::int32_t n, DisplayModeRecord &record) {
    if (n == 0)
        listed_ = screen_ ? screen_->Modes() : std::vector<DisplayModeRecord>{};
    if (n < 0 || static_cast<std::size_t>(n) >= listed_.size())
        return false;
    record = listed_[static_cast<std::size_t>(n)];
    return true;
}

ScreenSettings X11DisplayModes::CurrentScreen() {
    return screen_ ? screen_->Current() : ScreenSettings{};
}

bool X11DisplayModes::SwitchTo(const DisplayModeRecord &record) {
    if (!screen_ || record.platform.empty())
        return false;
    const auto from = screen_->CurrentConfiguration();
    if (!from)
        return false;
    if (reporter_)
        reporter_->Report(ModeSwitchLedger::StartingLine(*from, record.platform));
    const bool ok = screen_->Apply(record.platform);
    if (reporter_)
        reporter_->Report(ModeSwitchLedger::FinishedLine(ok));
    return ok;
}

} // namespace glimmer::x11
