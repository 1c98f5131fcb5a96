// The display-mode catalogue, the choice of the saver's mode, the switch and the way back.
#include "display/display_modes.hpp"

#include "common/maker.hpp"

namespace glimmer {

namespace {

// Depths other than 4 and 8 are split only at 24, so 16 gets the same words as 24. SelectFromList
// compares whole descriptions with kPreferredDisplayModes, so a change of wording here must be
// made there too.
const char *ColourWord(std::int32_t bits_per_pixel) {
    if (bits_per_pixel == 4)
        return "16 colors";
    if (bits_per_pixel == 8)
        return "256 colors";
    return bits_per_pixel <= 24 ? "24bit color" : "32bit color";
}

} // namespace

std::string DescribeDisplayMode(const DisplayModeRecord &mode) {
    std::string text = std::to_string(mode.width) + " x " + std::to_string(mode.height) + ", " +
                       ColourWord(mode.bits_per_pixel);
    // Rates 0 and 1 stand for the hardware's default rate, not a frequency. A mode of 800 x 600 at
    // 24 bits and rate 1 becomes "800 x 600, 24bit color, (Hardware default)", the last preferred
    // text.
    if (mode.refresh_rate <= 1)
        text += ", (Hardware default)";
    else
        text += ", " + std::to_string(mode.refresh_rate) + " Hz";
    return text;
}

DisplayModeControl::DisplayModeControl(DisplayModePort &port, MessageBoxes &boxes, TextList &Combo1,
                                       const Trace &trace)
    : port_(port), boxes_(boxes), Combo1_(Combo1), trace_(trace) {}

// Uses port_ and trace_, which are held by reference, so both must outlive this object.
DisplayModeControl::~DisplayModeControl() { RestoreOriginalMode(); }

void DisplayModeControl::ListDisplayModes(std::vector<std::string> &descriptions) {
    std::int32_t count = 0;
    DisplayModeRecord scratch;
    while (port_.EnumerateMode(count, scratch))
        ++count;

    // Old entries are dropped here. CurrentModeIndex and OriginalModeIndex are positions in this
    // vector, so after a rebuild they may point at a different mode.
    DisplayModes_.assign(static_cast<std::size_t>(count), DisplayModeRecord{});
    descriptions.assign(static_cast<std::size_t>(count), std::string());
    for (std::int32_t i = 0; i < count; ++i) {
        DisplayModeRecord &entry = DisplayModes_[static_cast<std::size_t>(i)];
        // A mode that vanished between the two passes stays a cleared entry.
        if (!port_.EnumerateMode(i, entry))
            entry = DisplayModeRecord{};
        descriptions[static_cast<std::size_t>(i)] = DescribeDisplayMode(entry);
    }
}

std::int32_t DisplayModeControl::FindCurrentDisplayMode() {
    const ScreenSettings screen = port_.CurrentScreen();
    for (std::size_t i = 0; i < DisplayModes_.size(); ++i) {
        const DisplayModeRecord &m = DisplayModes_[i];
        if (m.width == screen.width && m.height == screen.height &&
            m.bits_per_pixel == screen.bits_per_pixel && m.refresh_rate == screen.refresh_rate)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void DisplayModeControl::FillDisplayModeList(TextList &list) {
    list.Clear();
    std::vector<std::string> descriptions;
    ListDisplayModes(descriptions);
    // Rows are added in catalogue order because list selections are used directly as catalogue
    // indexes.
    for (const std::string &d : descriptions)
        list.Add(d);
    CurrentModeIndex = FindCurrentDisplayMode();
    trace_.Event<"display.catalogue">(
        {{"count", static_cast<long long>(DisplayModes_.size())}, {"current", CurrentModeIndex}});
    if (CurrentModeIndex == -1)
        boxes_.Show("Error: Could not read current settings!", "Glimmerfall", MessageIcon::Stop,
                    MessageButtons::Ok);
    else
        list.Select(CurrentModeIndex);
}

// Must run after FillDisplayModeList has selected the mode in force and before SelectFromList
// moves that selection.
void DisplayModeControl::OrigSetting() { OriginalModeIndex = Combo1_.Selection(); }

void DisplayModeControl::SelectFromList() {
    // Preferences form the outer loop, so their order beats the catalogue's: with the 24bit 85 Hz
    // mode in row 3 and the 32bit 85 Hz mode in row 7, row 7 wins. Rows are read by selecting
    // them, so a match is already selected on return, while a failed search ends on the last row
    // and has to be deselected.
    for (const char *wanted : kPreferredDisplayModes) {
        for (std::int32_t i = 0; i < Combo1_.Count(); ++i) {
            Combo1_.Select(i);
            if (Combo1_.SelectedText() == wanted) {
                trace_.Event<"display.chosen">({{"index", i}, {"description", wanted}});
                return;
            }
        }
    }
    // Without a preferred mode any other would be an arbitrary resolution: keep the one in force.
    Combo1_.Select(-1);
    trace_.Event<"display.chosen">({{"index", -1}, {"description", ""}});
    const std::string text =
        "There is a problem involing your display, Please contact Quellon at " +
        std::string(MakerEmailAddress);
    boxes_.Show(text, "Quellon Error!", MessageIcon::None, MessageButtons::Ok);
}

void DisplayModeControl::ClickButton() {
    SwitchDisplayMode(Combo1_.Selection());
    // CurrentModeIndex moves only on success: going from 2 to 7 selects 7 if the switch worked and
    // 2 again if it failed.
    Combo1_.Select(CurrentModeIndex);
}

bool DisplayModeControl::SwitchDisplayMode(std::int32_t index) {
    const bool ok = ApplyDisplayMode(index);
    if (ok)
        CurrentModeIndex = index;
    // An index of -1 gets this far when nothing is selected, so the range is checked again and the
    // trace gets an empty description.
    const std::string description =
        index >= 0 && static_cast<std::size_t>(index) < DisplayModes_.size()
            ? DescribeDisplayMode(DisplayModes_[static_cast<std::size_t>(index)])
            : std::string();
    trace_.Event<"display.switch">({{"index", index}, {"description", description}, {"ok", ok}});
    return ok;
}

bool DisplayModeControl::ApplyDisplayMode(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= DisplayModes_.size())
        return false;
    return port_.SwitchTo(DisplayModes_[static_cast<std::size_t>(index)]);
}

void DisplayModeControl::RestoreOriginalMode() {
    if (restore_done_)
        return;
    // Set before the attempt, so a failed restore is not repeated by the destructor.
    restore_done_ = true;
    // Equal indexes mean the original mode is already in force, and -1 means it was never known.
    // With original 2 and current 7, entry 2 is applied.
    if (OriginalModeIndex == CurrentModeIndex || OriginalModeIndex == -1)
        return;
    // Calls ApplyDisplayMode directly, so CurrentModeIndex keeps its value and only the restore
    // event is traced.
    const bool ok = ApplyDisplayMode(OriginalModeIndex);
    trace_.Event<"display.restore">({{"index", OriginalModeIndex}, {"ok", ok}});
}

} // namespace glimmer
