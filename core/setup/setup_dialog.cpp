// The configuration dialog's load, handlers and commands.
#include "setup/setup_dialog.hpp"

#include <algorithm>
#include <stdexcept>

#include "common/convert.hpp"
#include "common/maker.hpp"
#include "common/navigate.hpp"
#include "settings/settings_schema.hpp"

namespace glimmer::setup {

namespace {

// Turns stored settings into the state of the dialog's controls and writes each handled change
// back at once. Load passes most values through the same handlers the user's actions reach, so a
// value a control cannot show is normalised in the store too. Its writes form one batch and are
// traced only after the commit, when their outcome is known. A failed write goes from TraceWrite
// to ReportNotSaved, which lets one message through for each kind of fault and holds it back until
// Shown. The state lives in numbers_ and texts_, and the view is optional.
constexpr std::string_view kCrLf = "\r\n";

} // namespace

std::string HomePageAddress() { return "http://" + std::string(MakerWebHost); }

std::string HelpText() {
    std::string text = "For techincal support go to ";
    text += MakerWebHost;
    text += "/support.htm";
    text += kCrLf;
    text += "If you can not find your answer there then contact us at:";
    text += kCrLf;
    text += MakerEmailAddress;
    return text;
}

std::string AboutText() {
    const std::string lines[] = {
        "Glimmerfall v " + std::string(ProgramVersion),
        "",
        "Developed by Quellon",
        "",
        std::string(MakerRightsNotice),
        "",
        "Our email address: " + std::string(MakerEmailAddress),
        "Our website address: " + std::string(MakerWebHost),
        "",
        "Quellon",
        std::string(MakerPostalAddress[0]),
        std::string(MakerPostalAddress[1]),
        std::string(MakerPostalAddress[2]),
    };
    std::string text;
    // Each entry ends with a line break, the last one included, so the empty entries come out as
    // blank lines.
    for (const std::string &line : lines) {
        text += line;
        text += kCrLf;
    }
    return text;
}

// A check box shows only 0 and 1; anything else, text that is no number included, shows unchecked.
int CheckStateFromText(std::string_view text) {
    const auto value = TextToInt16(text);
    // A stored "2" shows unchecked, and because LoadControl passes the result to CheckClicked, the
    // load writes "0" in its place.
    return value && *value == 1 ? 1 : 0;
}

// A bar shows a value inside its range: one outside is clamped, text that is no number shows the
// minimum.
int BarValueFromText(std::string_view text, int minimum, int maximum) {
    const auto value = TextToInt16(text);
    if (!value)
        return minimum;
    // The type is spelled out because the value is a 16-bit integer and the bounds are ints, which
    // std::clamp could not deduce as one type. minimum must not exceed maximum.
    return std::clamp<int>(*value, minimum, maximum);
}

// A stored number whose value is 0 opens as "Never"; anything else, empty text and text that is no
// number included, shows as it is in the edit field.
std::string SoundOffTextFromStored(std::string_view text) {
    const auto value = ParseDecimal(text);
    // The comparison is with the parsed number, not the text, so "0" and "0.0" both open as
    // "Never", while "0.5" stays as it is.
    if (value && *value == 0.0)
        return "Never";
    return std::string(text);
}

std::string NotSavedText(std::string_view what, const StoreWrite &failure,
                         std::string_view location) {
    std::string cause, remedy;
    switch (failure.fault) {
    case StoreFault::DiskFull:
        cause = "the disk is full";
        remedy = "Make room on the disk, then make the change again.";
        break;
    case StoreFault::ReadOnly:
        cause = "the settings are read-only";
        remedy = "Make the settings writable, then make the change again.";
        break;
    case StoreFault::Damaged:
        cause = "the settings file is damaged and could not be moved aside, so it is left as it is";
        remedy = "Repair the file or move it away, then open this dialog again.";
        break;
    // None is no failure and has no text of its own; it shares the general wording so that the
    // switch covers every fault.
    case StoreFault::None:
    case StoreFault::Other:
        cause = "the settings store refused the write";
        remedy = "Make the change again once the cause is removed.";
        break;
    }
    std::string text(what);
    text += " could not be saved: ";
    text += cause;
    // The detail goes before the full stop, as in "the disk is full (detail)."; without one the
    // parentheses are left out.
    if (!failure.detail.empty())
        text += " (" + failure.detail + ")";
    text += ".";
    text += kCrLf;
    text += kCrLf;
    if (!location.empty()) {
        text += "The settings are kept in ";
        text += location;
        text += ".";
        text += kCrLf;
        text += kCrLf;
    }
    text += remedy;
    text += " Until then, changes made here last only until the dialog closes.";
    return text;
}

std::string SoundOffValueFromChoice(std::string_view item) {
    // The reverse of SoundOffTextFromStored: "Never" is stored as "0", which opens as "Never"
    // again. The match is exact, and any other item is stored as its own text.
    return item == "Never" ? "0" : std::string(item);
}

SetupDialog::SetupDialog(SettingsStore &store, MessageBoxes &boxes, ShellOpen &shell,
                         const Trace &trace)
    : store_(store), boxes_(boxes), shell_(shell), trace_(trace) {}

// An unknown name or a control of another kind is a programming error, so it throws instead of
// being ignored. The handlers call this before they change any state.
const ControlSpec &SetupDialog::Control(std::string_view name, ControlKind kind) const {
    const ControlSpec *control = FindControl(name);
    if (!control || control->kind != kind)
        throw std::logic_error("no such control: " + std::string(name));
    return *control;
}

void SetupDialog::Load() {
    // This has to come before the controls are read, so that a new store shows the defaults just
    // written. It runs outside the batch below, so its failures are known at once.
    if (NeedsInitialisation(store_)) {
        const Initialisation init = SetRegistry(store_, trace_);
        if (!init.ok())
            ReportNotSaved("The saver's first-run settings", init.first_failure);
    }
    store_.BeginBatch();
    // While this is set, Write collects its results in load_writes_ instead of tracing them, and
    // honours held_in_part_.
    loading_ = true;
    for (const std::string &name : LoadOrder())
        LoadControl(*FindControl(name));
    loading_ = false;
    held_in_part_.reset();
    const StoreWrite committed = store_.CommitBatch();
    // The list is taken out and cleared before tracing, so the next load starts with an empty one.
    auto writes = std::move(load_writes_);
    load_writes_.clear();
    // A write the store accepted has landed only if the commit succeeded, so it takes the commit's
    // result; a write refused earlier keeps its own cause. If the commit fails with a full disk,
    // each accepted write is traced as failed, but ReportNotSaved makes one message of them.
    for (const LoadWrite &w : writes)
        TraceWrite(*w.control, w.value, w.written.ok() ? committed : w.written);
}

void SetupDialog::Shown() {
    // Set before the queue is worked off, so a failure reported from now on is shown directly
    // instead of joining a queue already taken.
    shown_ = true;
    // The queue is emptied before the first box opens, so a nested call finds nothing to show a
    // second time.
    auto pending = std::move(pending_reports_);
    pending_reports_.clear();
    for (const auto &[text, fault] : pending)
        ShowNotSaved(text, fault);
}

void SetupDialog::LoadControl(const ControlSpec &control) {
    const Binding &b = *control.binding;
    const std::string stored = ReadSetting(store_, b.section, b.key, b.dialog_default);
    // Must be set before the handler below runs, because the handler's Write compares the new text
    // with it.
    held_in_part_ = store_.HeldInPart(b.section, b.key);
    switch (control.kind) {
    case ControlKind::CheckBox:
        // Calling the handler also writes the value back. The combo box below only has its text
        // set, so loading leaves its stored value untouched.
        CheckClicked(control.name, CheckStateFromText(stored));
        break;
    case ControlKind::ScrollBar:
        BarChanged(control.name, BarValueFromText(stored, control.minimum, control.maximum));
        break;
    case ControlKind::TextBox:
        TextChanged(control.name, stored);
        break;
    case ControlKind::ComboBox:
        SetText(control, SoundOffTextFromStored(stored)); // setting the text runs no handler
        break;
    default:
        throw std::logic_error("control without a value: " + control.name);
    }
}

void SetupDialog::Write(const ControlSpec &control, std::string_view value) {
    const Binding &b = *control.binding;
    // When only part of a longer stored value could be read, writing that part back would destroy
    // the rest: with 300 held, a text of 255 is not written. The user's own changes, made outside
    // the load, are written whatever their length.
    if (loading_ && held_in_part_ && value.size() < *held_in_part_) {
        trace_.Event<"dialog.not_written">({{"section", b.section},
                                            {"key", b.key},
                                            {"value", value},
                                            {"held", static_cast<long long>(*held_in_part_)}});
        return;
    }
    const StoreWrite written = WriteSetting(store_, b.section, b.key, value);
    // The result is kept with a copy of the value, since the text passed in may be gone by the
    // time Load traces it after the commit.
    if (loading_)
        load_writes_.push_back({&control, std::string(value), written});
    else
        TraceWrite(control, value, written);
}

void SetupDialog::TraceWrite(const ControlSpec &control, std::string_view value,
                             const StoreWrite &written) {
    const Binding &b = *control.binding;
    if (written.ok()) {
        trace_.Event<"dialog.write">(
            {{"section", b.section}, {"key", b.key}, {"value", value}, {"ok", true}});
        return;
    }
    trace_.Event<"dialog.write">({{"section", b.section},
                                  {"key", b.key},
                                  {"value", value},
                                  {"ok", false},
                                  {"why", FaultName(written.fault)},
                                  {"detail", written.detail}});
    // Each failed write is traced, but the message may be suppressed: ReportNotSaved decides by
    // fault, not by setting.
    ReportNotSaved("The setting \"" + std::string(b.key) + "\" (section \"" +
                       std::string(b.section) + "\")",
                   written);
}

void SetupDialog::ReportNotSaved(const std::string &what, const StoreWrite &failure) {
    // insert reports whether the fault is new. When a full disk makes thirty writes fail, the
    // first one gives the message and the other twenty-nine stop here.
    if (!reported_.insert(failure.fault).second)
        return;
    std::string text = NotSavedText(what, failure, store_.Location());
    // Before the dialog is on the screen the finished text waits in the queue. The fault goes with
    // it because the trace names it when the box is shown.
    if (shown_)
        ShowNotSaved(text, failure.fault);
    else
        pending_reports_.emplace_back(std::move(text), failure.fault);
}

void SetupDialog::ShowNotSaved(const std::string &text, StoreFault fault) {
    trace_.Event<"dialog.message">({{"title", kNotSavedTitle}, {"why", FaultName(fault)}});
    boxes_.Show(text, kNotSavedTitle, MessageIcon::Exclamation, MessageButtons::Ok);
}

void SetupDialog::SetCheck(const ControlSpec &control, int state) {
    // The state is recorded first and the view is told only if there is one, so the dialog works
    // without a view. Check boxes and bars share this map, kept apart by their names.
    numbers_[control.name] = state;
    if (view_)
        view_->ShowCheck(control, state);
}

void SetupDialog::SetBar(const ControlSpec &control, int value) {
    numbers_[control.name] = value;
    if (view_)
        view_->ShowBarValue(control, value);
}

void SetupDialog::SetText(const ControlSpec &control, std::string_view text) {
    // Recorded before the view is told, so if the view reports the same text back, TextReported
    // sees no change and writes nothing.
    texts_[control.name] = std::string(text);
    if (view_)
        view_->ShowText(control, text);
}

void SetupDialog::CheckClicked(std::string_view name, int state) {
    const ControlSpec &control = Control(name, ControlKind::CheckBox);
    SetCheck(control, state);
    Write(control, std::to_string(state));
}

void SetupDialog::BarChanged(std::string_view name, int value) {
    const ControlSpec &control = Control(name, ControlKind::ScrollBar);
    // A value from outside the bar's range is brought into it here, so the bar, its echo box and
    // the store all get the same number.
    value = std::clamp(value, control.minimum, control.maximum);
    SetBar(control, value);
    const std::string text = std::to_string(value);
    SetText(Control(control.echo, ControlKind::EchoBox), text); // the echo box first
    Write(control, text);
}

void SetupDialog::BarMoved(std::string_view name, int position, BarMove move, int to) {
    const ControlSpec &control = Control(name, ControlKind::ScrollBar);
    // The step is taken from the position the caller gives, not from the value in numbers_.
    int value = position;
    switch (move) {
    case BarMove::Back:
        value = position - 1;
        break;
    case BarMove::On:
        value = position + 1;
        break;
    case BarMove::To:
        value = to;
        break;
    case BarMove::First:
        value = control.minimum;
        break;
    case BarMove::Last:
        value = control.maximum;
        break;
    }
    value = std::clamp(value, control.minimum, control.maximum);
    // A bar at its end stays quiet: with a maximum of 10, On from 10 gives 11, is clamped back to
    // 10 and causes no write.
    if (value != position)
        BarChanged(name, value);
}

void SetupDialog::TextReported(std::string_view name, std::string_view text) {
    if (text != Text(name))
        TextChanged(name, text);
}

void SetupDialog::TextChanged(std::string_view name, std::string_view text) {
    const ControlSpec &control = Control(name, ControlKind::TextBox);
    SetText(control, text);
    Write(control, text);
}

void SetupDialog::ComboChosen(std::string_view item) {
    const ControlSpec &control = Control("cboSoundOff", ControlKind::ComboBox);
    SetText(control, item);
    // The text shown and the value stored can differ: choosing "Never" shows "Never" and stores
    // "0".
    Write(control, SoundOffValueFromChoice(item));
}

// Typed text is only remembered, so that Text returns it; unlike ComboChosen, this writes nothing
// to the store and does not update the view.
void SetupDialog::ComboEdited(std::string_view text) { texts_["cboSoundOff"] = std::string(text); }

void SetupDialog::HelpClicked() {
    trace_.Event<"dialog.message">({{"title", kHelpTitle}});
    boxes_.Show(HelpText(), kHelpTitle, MessageIcon::Information, MessageButtons::Ok);
}

void SetupDialog::AboutClicked() {
    trace_.Event<"dialog.message">({{"title", kAboutTitle}});
    boxes_.Show(AboutText(), kAboutTitle, MessageIcon::None, MessageButtons::Ok);
}

void SetupDialog::WebsiteClicked() { Navigate(shell_, trace_, HomePageAddress()); }

DialogOutcome SetupDialog::ButtonPressed(std::string_view name) {
    // Closing needs no save step, because the handlers have already written their changes. A name
    // that matches none of the buttons does nothing and the dialog stays.
    if (name == kDefaultButton)
        return DialogOutcome::Closes;
    if (name == "Command2")
        HelpClicked();
    else if (name == "cmdAbout")
        AboutClicked();
    else if (name == "cmdWebsite")
        WebsiteClicked();
    return DialogOutcome::Stays;
}

DialogOutcome SetupDialog::KeyPressed(Key key, std::string_view focused_button) {
    if (key == Key::Escape)
        return DialogOutcome::Closes;
    if (key != Key::Enter)
        return DialogOutcome::Stays;
    // Enter presses the button that has the focus; with none focused it presses the default
    // button, which closes the dialog.
    return ButtonPressed(focused_button.empty() ? kDefaultButton : focused_button);
}

int SetupDialog::CheckState(std::string_view name) const {
    const auto it = numbers_.find(Control(name, ControlKind::CheckBox).name);
    return it == numbers_.end() ? 0 : it->second;
}

int SetupDialog::BarValue(std::string_view name) const {
    const ControlSpec &control = Control(name, ControlKind::ScrollBar);
    const auto it = numbers_.find(control.name);
    // A bar without a recorded value answers with its minimum, which stays inside its range where
    // 0 might not.
    return it == numbers_.end() ? control.minimum : it->second;
}

std::string SetupDialog::Text(std::string_view name) const {
    // Text boxes, echo boxes and the combo box share texts_, so no kind is checked here: an
    // unknown name gives empty text instead of throwing.
    const auto it = texts_.find(name);
    return it == texts_.end() ? std::string() : it->second;
}

} // namespace glimmer::setup
