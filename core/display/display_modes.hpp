// The display-mode catalogue, the choice of the saver's 800 x 600 mode, the switch and the way
// back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/text_list.hpp"
#include "common/trace.hpp"
#include "ports/display.hpp"
#include "ports/system.hpp"

namespace glimmer {

// The one-line description of a mode, for example "800 x 600, 24bit color, 85 Hz".
std::string DescribeDisplayMode(const DisplayModeRecord &mode);

// The descriptions the saver looks for, best first.
inline constexpr const char *kPreferredDisplayModes[] = {
    "800 x 600, 32bit color, 85 Hz",
    "800 x 600, 24bit color, 85 Hz",
    "800 x 600, 24bit color, 75 Hz",
    "800 x 600, 24bit color, 60 Hz",
    "800 x 600, 24bit color, (Hardware default)",
};

// Owns the catalogue and the two mode indexes of a run. The saver window calls, in its load
// sequence, FillDisplayModeList(Combo1), OrigSetting(), SelectFromList() and ClickButton(), and
// RestoreOriginalMode() when it closes down. The destructor gives the original mode back too, so
// a window closed from outside leaves the desktop as it was; the restore happens at most once.
class DisplayModeControl {
  public:
    DisplayModeControl(DisplayModePort &port, MessageBoxes &boxes, TextList &Combo1,
                       const Trace &trace);
    ~DisplayModeControl();
    DisplayModeControl(const DisplayModeControl &) = delete;
    DisplayModeControl &operator=(const DisplayModeControl &) = delete;

    // Rebuilds the catalogue: counts the modes up to the first that cannot be enumerated, then
    // enumerates each into its entry; descriptions gets one line per entry.
    void ListDisplayModes(std::vector<std::string> &descriptions);
    // The lowest catalogue index whose four values equal the screen's, or -1.
    std::int32_t FindCurrentDisplayMode();
    // Lists the modes into list, finds the mode in force and selects it there; says so in a
    // message box when it cannot be found.
    void FillDisplayModeList(TextList &list);
    std::int32_t CurrentDisplayMode() const { return CurrentModeIndex; }

    // Remembers the list's selection (the mode in force) as the mode to go back to.
    void OrigSetting();
    // Selects the best preferred mode in Combo1. With none, tells the user and selects nothing,
    // so that ClickButton leaves the mode in force alone.
    void SelectFromList();
    // Switches to the selected mode, then selects the mode believed to be in force.
    void ClickButton();

    bool SwitchDisplayMode(std::int32_t index);
    // Asks the platform for catalogue entry index; false without asking for an index outside it.
    bool ApplyDisplayMode(std::int32_t index);
    // Puts the remembered mode back when the saver changed it and it was known.
    void RestoreOriginalMode();

    const std::vector<DisplayModeRecord> &DisplayModes() const { return DisplayModes_; }
    std::int32_t OriginalMode() const { return OriginalModeIndex; }

  private:
    DisplayModePort &port_;
    MessageBoxes &boxes_;
    TextList &Combo1_;
    const Trace &trace_;
    std::vector<DisplayModeRecord> DisplayModes_;
    std::int32_t CurrentModeIndex = 0;
    std::int32_t OriginalModeIndex = -1;
    bool restore_done_ = false;
};

} // namespace glimmer
