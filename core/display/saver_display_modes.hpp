// The saver window's display-mode steps, and their one implementation: over the catalogue, with
// the hidden list (Combo1) that hands the choice over from one step to the next.
#pragma once

#include "common/text_list.hpp"
#include "display/display_modes.hpp"

namespace glimmer {

// The display-mode steps of the saver window's load sequence and of its close-down.
class DisplayModeSteps {
  public:
    virtual ~DisplayModeSteps() = default;
    virtual void FillDisplayModeList() = 0;
    virtual void OrigSetting() = 0;
    virtual void SelectFromList() = 0;
    virtual void ClickButton() = 0;
    // Puts back the mode in force before the saver, when the saver changed it.
    virtual void RestoreOriginalMode() = 0;
};

class SaverDisplayModes final : public DisplayModeSteps {
  public:
    SaverDisplayModes(DisplayModePort &port, MessageBoxes &boxes, const Trace &trace)
        : control_(port, boxes, Combo1_, trace) {}
    void FillDisplayModeList() override { control_.FillDisplayModeList(Combo1_); }
    void OrigSetting() override { control_.OrigSetting(); }
    void SelectFromList() override { control_.SelectFromList(); }
    void ClickButton() override { control_.ClickButton(); }
    void RestoreOriginalMode() override { control_.RestoreOriginalMode(); }

  private:
    TextList Combo1_;
    DisplayModeControl control_;
};

} // namespace glimmer
