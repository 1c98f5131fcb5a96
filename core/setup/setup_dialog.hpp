// The configuration dialog's behaviour: what it reads when it opens, what each control writes, and
// the Help, About and web-site commands. A platform layer shows the controls and forwards events.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/keys.hpp"
#include "common/trace.hpp"
#include "ports/settings.hpp"
#include "ports/setup.hpp"
#include "ports/system.hpp"
#include "settings/settings_schema.hpp"
#include "setup/setup_layout.hpp"

namespace glimmer::setup {

// The texts of the Help and About boxes and the home page address, from the maker's details.
std::string HelpText();
std::string AboutText();
std::string HomePageAddress();
inline constexpr std::string_view kHelpTitle = "Glimmerfall Help";
inline constexpr std::string_view kAboutTitle = "Glimmerfall";

// The box that tells the user a change could not be saved: what, why, where, and what to do.
inline constexpr std::string_view kNotSavedTitle = "Settings not saved";
std::string NotSavedText(std::string_view what, const StoreWrite &failure,
                         std::string_view location);

// The default button, which Enter presses where the focus is on no other button.
inline constexpr std::string_view kDefaultButton = "cmdOK";

// Whether the dialog stays open after a button or a key.
enum class DialogOutcome { Stays, Closes };

// How the user moved a scroll bar: a step back or on (an arrow, or a click in the track beside
// the thumb), the thumb dragged or dropped somewhere, or to either end.
enum class BarMove { Back, On, To, First, Last };

class SetupDialog {
  public:
    SetupDialog(SettingsStore &store, MessageBoxes &boxes, ShellOpen &shell, const Trace &trace);

    // The view may be set before Load or not at all (tests read the values below).
    void SetView(SetupView *view) { view_ = view; }

    // Fills every bound control from the store in the dialog's load order; each value shown is
    // written straight back through the control's handler, so a missing key is stored with the
    // dialog's default. These writes are stored together, in one batch of the store, and traced
    // once it is stored. A value the store could read only in part is shown but not written when
    // what would be written is shorter than what the store holds: the part would replace the
    // whole for good (traced as `dialog.not_written`). The combo box's text is shown without
    // being written. A store that the
    // saver has never initialised is first initialised exactly as the saver's first start does,
    // so that the dialog shows the first-run values and what the user sets here is not replaced
    // by that first start.
    void Load();
    // The dialog's window is on the screen: failures met while loading are reported now.
    void Shown();

    // Events from the controls, named as in the control table.
    void CheckClicked(std::string_view name, int state);
    void BarChanged(std::string_view name, int value); // each step, dragging included
    void TextChanged(std::string_view name, std::string_view text);
    // A scroll bar that stood at `position` moved: a step moves it by 1, a drag or a drop goes
    // `to` the thumb's place, the ends go to its range's ends; kept within the range. A move that
    // leaves the value where it stood changes nothing.
    void BarMoved(std::string_view name, int position, BarMove move, int to = 0);
    // A text box reports its text, which may be the text it held: only a new text is a change.
    void TextReported(std::string_view name, std::string_view text);
    void ComboChosen(std::string_view item); // an entry chosen from the list
    void ComboEdited(std::string_view text); // typing in its edit field: stores nothing
    void HelpClicked();
    void AboutClicked();
    void WebsiteClicked();
    // A button pressed, by its name: OK closes the dialog, the others show or open what they name.
    DialogOutcome ButtonPressed(std::string_view name);
    // Every change is already stored, so there is nothing to cancel: Escape closes the dialog.
    // Enter presses the default button: the button with the focus, or else OK (an empty
    // `focused_button` means the focus is on no button).
    // Any other key does nothing here.
    DialogOutcome KeyPressed(Key key, std::string_view focused_button = {});

    int CheckState(std::string_view name) const;
    int BarValue(std::string_view name) const;
    std::string Text(std::string_view name) const; // text boxes, echo boxes, the combo box

  private:
    const ControlSpec &Control(std::string_view name, ControlKind kind) const;
    void LoadControl(const ControlSpec &control);
    void Write(const ControlSpec &control, std::string_view value);
    void TraceWrite(const ControlSpec &control, std::string_view value, const StoreWrite &written);
    // Tells the user of a failed write, once per kind of failure in a run; later ones of the same
    // kind are only traced.
    void ReportNotSaved(const std::string &what, const StoreWrite &failure);
    void ShowNotSaved(const std::string &text, StoreFault fault);
    void SetCheck(const ControlSpec &control, int state);
    void SetBar(const ControlSpec &control, int value);
    void SetText(const ControlSpec &control, std::string_view text);

    RunSettingsStore store_;
    MessageBoxes &boxes_;
    ShellOpen &shell_;
    const Trace &trace_;
    SetupView *view_ = nullptr;
    bool shown_ = false;
    // While the load runs: what the store holds of the key being loaded when it reads it only in
    // part, and the writes made, to be traced once their batch is stored.
    bool loading_ = false;
    std::optional<std::size_t> held_in_part_;
    struct LoadWrite {
        const ControlSpec *control;
        std::string value;
        StoreWrite written;
    };
    std::vector<LoadWrite> load_writes_;
    std::set<StoreFault> reported_;
    std::vector<std::pair<std::string, StoreFault>> pending_reports_; // met before Shown
    std::map<std::string, int, std::less<>> numbers_;                 // check states and bar values
    std::map<std::string, std::string, std::less<>> texts_;           // text, echo and combo boxes
};

// What a stored text shows as in each kind of control when the dialog opens.
int CheckStateFromText(std::string_view text);
int BarValueFromText(std::string_view text, int minimum, int maximum);
std::string SoundOffTextFromStored(std::string_view text);
// What choosing an entry of the sound-off list stores.
std::string SoundOffValueFromChoice(std::string_view item);

} // namespace glimmer::setup
