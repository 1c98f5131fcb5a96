// Unit tests of the uninstall feedback prompt: its texts and what each path opens, and when.
#include "feedback/feedback.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/maker.hpp"
#include "fakes.hpp"

namespace glimmer::test {
namespace {

// Drives the feedback form against recording fakes and compares everything it did, in order, with
// an expected sequence. A Prompt bundles the form with a fake window, message boxes and shell that
// share one log, plus a fixed connection and an in-memory trace. Tests call Load first and then
// send clicks, a close or a control name, except where Run does the loading itself. The remaining
// tests check the texts, the layout and the font fallback without building a form.
const std::string kAddress = "http://" + std::string(MakerWebHost) + "/feedback.htm";

// Every fake writes into one log, so that a test sees the order of everything the prompt did.
using Log = std::vector<std::string>;

// Keeps only a reference, so the log has to outlive the window.
class LoggingWindow : public FeedbackWindow {
  public:
    explicit LoggingWindow(Log &log) : log_(log) {}
    void SetStatusText(std::string_view text) override { log_.push_back("status " + S(text)); }
    void Show() override { log_.push_back("show"); }
    void EndProgram() override { log_.push_back("end"); }

  private:
    static std::string S(std::string_view s) { return std::string(s); }
    Log &log_;
};

// Members are built in the order they are declared, and that order matters: the log comes first
// because the window, boxes and shell are handed it, and the form comes last because it is built
// from the others.
struct Prompt {
    // The body runs after the form has been constructed, so this setting counts only because the
    // form asks for the connection in its load, not in its constructor.
    explicit Prompt(bool connected) { connection.connected = connected; }
    Log log;
    LoggingWindow window{log};
    RecordingBoxes boxes{&log};
    RecordingShell shell{true, &log};
    FixedConnection connection;
    MemoryTraceSink sink;
    Trace trace{&sink, "feedback"};
    FeedbackForm form{window, connection, boxes, shell, trace};

    // The trace lines without their time stamps and line ends.
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const auto &line : sink.lines) {
            // The time stamp ends at the first space. A line with no space is kept whole, since
            // npos + 1 wraps to 0.
            const auto from = line.find(' ') + 1;
            // The second argument is a length: for "12 a b\n", from is 3 and the last character
            // that is no line end is at 5, so 5 + 1 - 3 = 3 characters, "a b", are kept.
            out.push_back(line.substr(from, line.find_last_not_of('\n') + 1 - from));
        }
        return out;
    }
};

TEST(FeedbackTexts, AreExactToTheByte) {
    const std::string_view thanks = ThankYouText();
    EXPECT_EQ(thanks, "Thank you for your feedback.  It is much appreciated!\r\r"
                      "Your browser window will open when you press OK.  Please use your ISP to "
                      "connect to the Internet\r\r"
                      "Once you are connected, maximize the browser window and press the REFRESH "
                      "or RELOAD button.");
    EXPECT_EQ(std::count(thanks.begin(), thanks.end(), '\r'), 4);
    EXPECT_EQ(thanks.find('\n'), std::string_view::npos);
    EXPECT_NE(thanks.back(), '\r');

    EXPECT_EQ(kStatusConnected, "Status: Connected to the Internet");
    EXPECT_EQ(kStatusNotConnected, "Status: Not Connected to the Internet");
    EXPECT_EQ(FeedbackPageAddress(), kAddress);
    // kAddress is itself built from MakerWebHost, so the comparison above could still hold if the
    // host carried a scheme, port or path of its own.
    EXPECT_EQ(MakerWebHost.find_first_of(":/"), std::string_view::npos) << "a host, no scheme";
}

TEST(FeedbackTexts, FormLayoutKeepsItsCaptionsAndFitsItsWindow) {
    const FeedbackLayout &layout = FeedbackFormLayout();
    EXPECT_EQ(layout.caption, "Tidelume Feedback");
    EXPECT_EQ(layout.background, MakeColor(255, 255, 255));
    // An assertion that stops the test, because the lines below index controls up to 4.
    ASSERT_EQ(layout.controls.size(), 5u);
    const auto &label1 = layout.controls[1];
    EXPECT_EQ(label1.name, "Label1");
    EXPECT_TRUE(label1.caption.starts_with(" Thank you for trying our screensaver.  May we"));
    EXPECT_TRUE(label1.bold);
    EXPECT_EQ(layout.controls[3].caption, "Yes");
    EXPECT_EQ(layout.controls[4].caption, "No");
    for (const auto &c : layout.controls) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_GE(c.left, 0);
        EXPECT_GE(c.top, 0);
        EXPECT_LE(c.left + c.width, layout.client_width);
        EXPECT_LE(c.top + c.height, layout.client_height);
        // Controls keep apart, but where one is laid over another.
        for (const auto &other : layout.controls) {
            // Compared by address, so two different controls that happened to share a name would
            // still be checked against each other.
            if (&other == &c)
                continue;
            // The strict comparisons let edges touch: a control at left 0 with width 10 does not
            // overlap one at left 10.
            const bool overlap = c.left < other.left + other.width &&
                                 other.left < c.left + c.width &&
                                 c.top < other.top + other.height && other.top < c.top + c.height;
            // Checked as an equality, so it fails both for an undeclared overlap and for a
            // declared one that does not overlap. Either control of the pair may carry the name,
            // hence the two comparisons.
            EXPECT_EQ(overlap, c.laid_over == other.name || other.laid_over == c.name)
                << other.name;
        }
    }
}

enum class Action { Yes, No, Close };

struct PathCase {
    const char *name;
    bool connected;
    std::vector<Action> actions;
    Log expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const PathCase &c, std::ostream *os) { *os << c.name; }

const std::string kOnline = "status Status: Connected to the Internet";
const std::string kOffline = "status Status: Not Connected to the Internet";
// The log entry for a box holds no body text, which is why the path test checks the text
// separately.
const std::string kThankYouBox = "box Thank You exclamation ok";

class FeedbackPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(FeedbackPaths, OpenThePageExactlyWhenAndWhenItShould) {
    const PathCase &c = GetParam();
    Prompt p(c.connected);
    p.form.Load();
    for (Action a : c.actions) {
        switch (a) {
        case Action::Yes:
            p.form.Command1Click();
            break;
        case Action::No:
            p.form.Command2Click();
            break;
        case Action::Close:
            p.form.Closed();
            break;
        }
    }
    // Actions sent after the end are delivered too, so a second "open" or "end" would show up here
    // as an extra entry.
    EXPECT_EQ(p.log, c.expected);
    // The connection is asked for once, in the load; later clicks act on that answer without
    // asking again.
    EXPECT_EQ(p.connection.calls, 1);
    for (const auto &box : p.boxes.shown)
        EXPECT_EQ(box.text, ThankYouText());
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(
    Feedback, FeedbackPaths,
    ::testing::Values(
        PathCase{"OnlineOpensAtOnceWithoutShowing", true, {}, {kOnline, "open " + kAddress, "end"}},
        PathCase{"OnlineIgnoresALateClose",
                 true,
                 {Action::Close, Action::Yes},
                 {kOnline, "open " + kAddress, "end"}},
        PathCase{"OfflineShowsAndWaits", false, {}, {kOffline, "show"}},
        PathCase{"OfflineYesOpensAfterTheBoxIsClosed",
                 false,
                 {Action::Yes},
                 {kOffline, "show", kThankYouBox, "box closed", "open " + kAddress, "end"}},
        PathCase{"OfflineNoOpensNothing", false, {Action::No}, {kOffline, "show", "end"}},
        PathCase{"OfflineCloseOpensNothing", false, {Action::Close}, {kOffline, "show", "end"}},
        PathCase{"ClicksQueuedAfterTheEndAreIgnored",
                 false,
                 {Action::No, Action::Yes, Action::Close},
                 {kOffline, "show", "end"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The platforms hand over a pressed control by its name in the layout.
TEST(FeedbackButtons, EachControlOfTheLayoutDoesWhatItsCaptionSays) {
    for (const FeedbackControl &c : FeedbackFormLayout().controls) {
        SCOPED_TRACE(std::string(c.name));
        // A fresh prompt for each control, since Yes and No end the form and later presses would
        // then be ignored.
        Prompt p(false);
        p.form.Load();
        p.form.ButtonPressed(c.name);
        Log expected{kOffline, "show"};
        if (c.caption == "Yes")
            expected = {kOffline, "show", kThankYouBox, "box closed", "open " + kAddress, "end"};
        else if (c.caption == "No")
            expected = {kOffline, "show", "end"};
        // Yes expects six entries, No three, and everything else just the two from the load, so
        // "more than two" means the control acts. Exactly those controls must be buttons.
        EXPECT_EQ(c.kind == FeedbackControl::Kind::Button, expected.size() > 2);
        EXPECT_EQ(p.log, expected);
    }
    Prompt p(false);
    p.form.Load();
    // A name with no action behind it is ignored and leaves the log as the load wrote it.
    p.form.ButtonPressed("Command3");
    EXPECT_EQ(p.log, (Log{kOffline, "show"}));
}

TEST(FeedbackFonts, AControlTakesTheFormsFaceAndSizeWhereItNamesNone) {
    const FeedbackControl own{"a", FeedbackControl::Kind::Label, "", 0, 0, 1, 1, "Arial", 12, true,
                              ""};
    // An empty face and a size of 0 stand for "take the form's".
    const FeedbackControl inherits{"b", FeedbackControl::Kind::Button, "", 0, 0, 1, 1, "", 0, false,
                                   ""};
    // Face and size fall back separately: here the size 10 stays while the face comes from the
    // form.
    const FeedbackControl size_only{
        "c", FeedbackControl::Kind::Label, "", 0, 0, 1, 1, "", 10, false, ""};
    const FeedbackLayout form{"", 100, 100, 0, "MS Sans Serif", 8.25, {}};
    EXPECT_EQ(FontOf(form, own), (FeedbackFont{"Arial", 12, true}));
    EXPECT_EQ(FontOf(form, inherits), (FeedbackFont{"MS Sans Serif", 8.25, false}));
    EXPECT_EQ(FontOf(form, size_only), (FeedbackFont{"MS Sans Serif", 10, false}));
    // The status line is a label of the form.
    const auto &controls = FeedbackFormLayout().controls;
    EXPECT_TRUE(std::any_of(controls.begin(), controls.end(), [](const FeedbackControl &c) {
        return c.name == kStatusLabel && c.kind == FeedbackControl::Kind::Label;
    }));
}

// Online the prompt ends in its load and no event loop runs; offline the loop runs and its status
// is the program's.
TEST(FeedbackRun, TheEventLoopRunsOnlyWhenTheLoadLeftTheFormWaiting) {
    for (const bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "online" : "offline");
        Prompt p(connected);
        int loops = 0;
        // Load is not called here: the log seen inside the loop shows that Run has already done
        // it.
        const int status = p.form.Run([&] {
            ++loops;
            EXPECT_EQ(p.log, (Log{kOffline, "show"}));
            // Any value other than 0 would do, so that the loop's status can be told from the 0
            // returned when no loop runs.
            return 7;
        });
        EXPECT_EQ(loops, connected ? 0 : 1);
        EXPECT_EQ(status, connected ? 0 : 7);
        // Offline the form has not ended, because this loop returns without pressing anything.
        EXPECT_EQ(p.form.Ended(), connected);
    }
}

TEST(FeedbackPathsWhileTheBoxIsUp, ACloseEndsTheProgramAndNothingOpens) {
    Prompt p(false);
    p.form.Load();
    // The close arrives while Command1Click is still waiting on its box. The click must therefore
    // look again, once the box returns, whether the form has ended; otherwise "open" would follow
    // "box closed".
    p.boxes.while_open = [&] { p.form.Closed(); };
    p.form.Command1Click();
    EXPECT_EQ(p.log, (Log{kOffline, "show", kThankYouBox, "end", "box closed"}));
}

TEST(FeedbackTrace, RecordsConnectionAddressAndEnd) {
    Prompt offline(false);
    offline.form.Load();
    offline.form.Command1Click();
    // The first word is the name given to the Trace in Prompt. The box leaves no trace line, and
    // the end line says what caused it: "yes" here, "online" below.
    EXPECT_EQ(offline.Events(), (std::vector<std::string>{
                                    "feedback feedback.connection connected=0",
                                    "feedback address.opened url=" + kAddress + " ok=1",
                                    "feedback feedback.end by=yes",
                                }));

    Prompt online(true);
    online.form.Load();
    EXPECT_EQ(online.Events(), (std::vector<std::string>{
                                   "feedback feedback.connection connected=1",
                                   "feedback address.opened url=" + kAddress + " ok=1",
                                   "feedback feedback.end by=online",
                               }));
}

} // namespace
} // namespace glimmer::test
