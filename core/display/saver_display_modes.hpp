// The saver window's display-mode steps over the catalogue, with the hidden list (Combo1) that
// hands the choice over from one step to the next.
#pragma once

#include "common/text_list.hpp"
#include "display/display_modes.hpp"
#include "saver/saver_window.hpp"

namespace glimmer {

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
