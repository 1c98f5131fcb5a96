// The uninstall feedback prompt: its texts, its form's layout and what each of its events does.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/trace.hpp"
#include "common/types.hpp"
#include "ports/feedback.hpp"
#include "ports/system.hpp"

namespace glimmer {

// The form as a platform draws it. Geometry is in twips (1/1440 inch).
struct FeedbackControl {
    enum class Kind { Label, Button };
    std::string_view name;
    Kind kind;
    std::string_view caption;
    std::int32_t left, top, width, height;
    std::string_view font_face; // empty: the form's font
    double font_points;         // 0: the form's size
    bool bold;
    std::string_view laid_over; // the control it is laid over in part; empty for none
};

struct FeedbackLayout {
    std::string_view caption;
    std::int32_t client_width, client_height; // twips, centred on the screen
    ColorValue background;                    // 0x00BBGGRR
    std::string_view font_face;               // the form's font, inherited by its controls
    double font_points;
    std::span<const FeedbackControl> controls;
};

const FeedbackLayout &FeedbackFormLayout();

// The label that shows the connection state (what SetStatusText writes).
inline constexpr std::string_view kStatusLabel = "lblStatus";

// The font a control is drawn in: the face and size it names, each where it names one, else the
// form's.
struct FeedbackFont {
    std::string_view face;
    double points;
    bool bold;
    friend bool operator==(const FeedbackFont &, const FeedbackFont &) = default;
};
FeedbackFont FontOf(const FeedbackLayout &layout, const FeedbackControl &control);

// "http://" + the maker's web host + "/feedback.htm".
std::string FeedbackPageAddress();

// The "Thank You" box's text: three sentences separated by two carriage returns, no line feed.
std::string_view ThankYouText();

inline constexpr std::string_view kStatusConnected = "Status: Connected to the Internet";
inline constexpr std::string_view kStatusNotConnected = "Status: Not Connected to the Internet";

// The prompt's form, Form1: one per run. The platform calls Load once before anything is shown,
// then forwards the two buttons and a close from the title bar.
class FeedbackForm {
  public:
    FeedbackForm(FeedbackWindow &window, ConnectionState &connection, MessageBoxes &boxes,
                 ShellOpen &shell, const Trace &trace)
        : window_(window), connection_(connection), boxes_(boxes), shell_(shell), trace_(trace) {}

    // Online: opens the page and ends, never showing the form. Offline: shows the form and waits.
    void Load();
    // The prompt's run: Load, then the platform's event loop, unless the load has ended the
    // prompt already; the program's exit status (the loop's).
    int Run(const std::function<int()> &event_loop);
    // "Yes": thanks the user, opens the page once the box is closed, ends.
    void Command1Click();
    // "No": ends with nothing opened.
    void Command2Click();
    // The window closed from its title bar: ends with nothing opened.
    void Closed();
    // A button of the layout pressed, by its name: "Command1" or "Command2"; any other name (a
    // label) does nothing.
    void ButtonPressed(std::string_view name);

    bool Ended() const { return ended_; }

  private:
    void End(std::string_view how);

    FeedbackWindow &window_;
    ConnectionState &connection_;
    MessageBoxes &boxes_;
    ShellOpen &shell_;
    const Trace &trace_;
    // A platform that returns from EndProgram may still deliver a click or a close that was
    // already queued; once ended, the prompt ignores them.
    bool ended_ = false;
};

} // namespace glimmer
