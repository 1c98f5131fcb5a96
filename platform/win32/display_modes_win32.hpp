// The display-mode port on Windows: EnumDisplaySettingsA, GetDeviceCaps and ChangeDisplaySettingsA
// on the current display device.
#pragma once

#include <optional>
#include <string>

#include "display/display_modes.hpp"
#include "display/mode_guard.hpp"

namespace glimmer::win32 {

using ModeSwitchReporter = glimmer::ModeSwitchReporter;

class Win32DisplayModes final : public DisplayModePort {
  public:
    // Each switch is reported to reporter, when given, before it is asked for and after the
    // system has answered.
    explicit Win32DisplayModes(ModeSwitchReporter *reporter = nullptr) : reporter_(reporter) {}

    // The record is the 124-byte DEVMODEA as the enumeration filled it, kept whole in `platform`.
    bool EnumerateMode(std::int32_t n, DisplayModeRecord &record) override;
    ScreenSettings CurrentScreen() override;
    // ChangeDisplaySettingsA with the record exactly as enumerated and the flags 0x80000000,
    // which leave the user's stored display settings alone.
    bool SwitchTo(const DisplayModeRecord &record) override;

    // The mode in force as a configuration text: "<w>x<h>x<bits>@<hz>;<the record in hex>". The
    // part before ';' names the mode, the rest sets it again.
    static std::optional<std::string> CurrentConfiguration();
    static bool ApplyConfiguration(const std::string &configuration);

  private:
    ModeSwitchReporter *reporter_;
};

} // namespace glimmer::win32
