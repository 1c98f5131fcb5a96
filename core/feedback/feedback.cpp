// The uninstall feedback prompt's texts, layout and event handlers.
#include "feedback/feedback.hpp"

#include <array>

#include "common/maker.hpp"
#include "common/navigate.hpp"

namespace glimmer {

namespace {

using Kind = FeedbackControl::Kind;

// Keeps the prompt's controls and texts as constant tables and acts on the form's events. Run
// calls Load, which either opens the page and ends at once, or shows the window so that the event
// loop can deliver clicks and a close. The ways out all pass through End, which sets ended_. Run
// reads that flag to skip the loop, and the click and close handlers test it before acting, so a
// late event cannot end the prompt twice.
constexpr std::array kControls = {
    // The status line's last 15 twips lie over Label1's first, where neither draws text.
    FeedbackControl{"lblStatus", Kind::Label, "", 210, 75, 4260, 240, "", 0, false, "Label1"},
    FeedbackControl{"Label1", Kind::Label,
                    " Thank you for trying our screensaver.  May we please ask you to connect to "
                    "the Internet and leave anonymous feedback as to why you have uninstalled "
                    "the screensaver?",
                    150, 300, 6855, 900, "Arial", 12, true, ""},
    FeedbackControl{"Label2", Kind::Label,
                    "This will help us keep you and others like you from wasting time downloading "
                    "screensavers. If a problem is reported repeatedly that we are unaware of, "
                    "this feedback may help us fix it so you and everyone else can enjoy the "
                    "screensavers without having to worry about wasting time.",
                    165, 1260, 6750, 960, "", 0, false, ""},
    FeedbackControl{"Command1", Kind::Button, "Yes", 2610, 2295, 1350, 345, "", 0, false, ""},
    FeedbackControl{"Command2", Kind::Button, "No", 2595, 2685, 1365, 330, "", 0, false, ""},
};

// The layout's controls member is a span over kControls, not a copy, so that table needs static
// storage for as long as callers hold this layout.
constexpr FeedbackLayout kLayout{
    "Tidelume Feedback", 7035, 3090, MakeColor(255, 255, 255), "MS Sans Serif", 8.25, kControls,
};

constexpr std::string_view kThankYou =
    "Thank you for your feedback.  It is much appreciated!\r\r"
    "Your browser window will open when you press OK.  Please use your ISP to connect to the "
    "Internet\r\r"
    "Once you are connected, maximize the browser window and press the REFRESH or RELOAD button.";

} // namespace

const FeedbackLayout &FeedbackFormLayout() { return kLayout; }

std::string FeedbackPageAddress() {
    return "http://" + std::string(MakerWebHost) + "/feedback.htm";
}

std::string_view ThankYouText() { return kThankYou; }

void FeedbackForm::Load() {
    const bool connected = connection_.Connected();
    trace_.Event<"feedback.connection">({{"connected", connected}});
    if (connected) {
        window_.SetStatusText(kStatusConnected);
        Navigate(shell_, trace_, FeedbackPageAddress());
        End("online");
        // EndProgram may return, and without this return the form would be shown after the end.
        return;
    }
    window_.SetStatusText(kStatusNotConnected);
    window_.Show();
}

void FeedbackForm::Command1Click() {
    if (ended_)
        return;
    boxes_.Show(ThankYouText(), "Thank You", MessageIcon::Exclamation, MessageButtons::Ok);
    // The box runs events of its own; a close that ended the program meanwhile stands.
    if (ended_)
        return;
    Navigate(shell_, trace_, FeedbackPageAddress());
    End("yes");
}

void FeedbackForm::Command2Click() {
    if (!ended_)
        End("no");
}

int FeedbackForm::Run(const std::function<int()> &event_loop) {
    Load();
    return ended_ ? 0 : event_loop();
}

// The names must match those in kControls: a button renamed there alone would do nothing when
// pressed.
void FeedbackForm::ButtonPressed(std::string_view name) {
    if (name == "Command1")
        Command1Click();
    else if (name == "Command2")
        Command2Click();
}

// Face and size fall back separately, while bold comes from the control alone. Label1 gets Arial
// 12 bold; Label2, with an empty face and size 0, gets MS Sans Serif 8.25.
FeedbackFont FontOf(const FeedbackLayout &layout, const FeedbackControl &control) {
    return {control.font_face.empty() ? layout.font_face : control.font_face,
            control.font_points != 0 ? control.font_points : layout.font_points, control.bold};
}

void FeedbackForm::Closed() {
    if (!ended_)
        End("closed");
}

void FeedbackForm::End(std::string_view how) {
    // Set before the call to EndProgram, so that an event delivered during or after it finds the
    // prompt ended.
    ended_ = true;
    trace_.Event<"feedback.end">({{"by", how}});
    window_.EndProgram();
}

} // namespace glimmer
