// The display-mode port on Windows: EnumDisplaySettingsA, GetDeviceCaps and ChangeDisplaySettingsA
// on the primary display device, the other devices kept as they were.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/trace.hpp"
#include "display/display_modes.hpp"
#include "display/mode_guard.hpp"

namespace glimmer::win32 {

using ModeSwitchReporter = glimmer::ModeSwitchReporter;

class Win32DisplayModes final : public DisplayModePort {
  public:
    // Each switch is reported to reporter, when given, before it is asked for and after the
    // system has answered.
    explicit Win32DisplayModes(ModeSwitchReporter *reporter = nullptr, const Trace *trace = nullptr)
        : reporter_(reporter), trace_(trace) {}

    // The record is the 124-byte DEVMODEA as the enumeration filled it, kept whole in `platform`.
    bool EnumerateMode(std::int32_t n, DisplayModeRecord &record) override;
    ScreenSettings CurrentScreen() override;
    // ChangeDisplaySettingsA with the record exactly as enumerated and the flags 0x80000000,
    // which leave the user's stored display settings alone. A system may move or change the
    // other monitors with the primary's mode (Wine closes the gap a smaller primary leaves):
    // each one is then put back as it was before the first switch.
    bool SwitchTo(const DisplayModeRecord &record) override;

    // The layout in force as a configuration text: "<w>x<h>x<bits>@<hz>;<the primary's record in
    // hex>", then ";<device>=<its record in hex>" for each other monitor of the desktop. The part
    // before the first ';' names the primary's mode, the rest sets the whole layout again.
    static std::optional<std::string> CurrentConfiguration();
    // The primary's mode first, then each other monitor that differs from its record.
    static bool ApplyConfiguration(const std::string &configuration);

  private:
    // Each other monitor that differs from the layout before the first switch is set again.
    void PutOthersBack();

    ModeSwitchReporter *reporter_;
    const Trace *trace_;
    // The other monitors before the first switch: device name and record bytes.
    std::optional<std::vector<std::pair<std::string, std::string>>> others_;
};

} // namespace glimmer::win32
