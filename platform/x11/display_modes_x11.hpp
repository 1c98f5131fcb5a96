// The display-mode port on X11: the modes of the output that drives the screen, through XRandR.
#pragma once

#include <memory>
#include <vector>

#include "display/display_modes.hpp"
#include "mode_guard_x11.hpp"
#include "randr_screen_x11.hpp"

namespace glimmer::x11 {

class X11DisplayModes final : public DisplayModePort {
  public:
    // Opens a connection of its own to $DISPLAY. Each switch is reported to reporter, when given,
    // before it is asked for and after the server has answered.
    explicit X11DisplayModes(ModeSwitchReporter *reporter = nullptr);
    ~X11DisplayModes() override;

    // Mode 0 takes a fresh list from the server; later numbers read that list.
    bool EnumerateMode(std::int32_t n, DisplayModeRecord &record) override;
    ScreenSettings CurrentScreen() override;
    bool SwitchTo(const DisplayModeRecord &record) override;

  private:
    std::unique_ptr<X11RandrScreen> screen_;
    ModeSwitchReporter *reporter_;
    std::vector<DisplayModeRecord> listed_;
};

} // namespace glimmer::x11
