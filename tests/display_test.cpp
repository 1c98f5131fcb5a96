// Display modes: the catalogue, the choice of the saver's mode, the switch and the way back, and
// the supervisor's account of the switches.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/maker.hpp"
#include "display/display_modes.hpp"
#include "display/mode_guard.hpp"
#include "display/monitors.hpp"
#include "fakes.hpp"

namespace glimmer {
namespace {

using test::RecordingBoxes;

// The platform text spells out the four numbers, so a test can tell from the text alone which
// record was handed to SwitchTo: Mode(800, 600, 16, 60) carries "800x600@60/16".
DisplayModeRecord Mode(int width, int height, int bits, int rate) {
    return {width, height, bits, rate,
            std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(rate) +
                "/" + std::to_string(bits)};
}

// A display whose modes, screen values and answers to switches the test sets.
class FakeDisplay : public DisplayModePort {
  public:
    // Answers two passes over the list. The first runs until a number fails. With
    // fail_second_pass_at set, that one number then fails in the next pass although it worked in
    // the first, as if the mode had gone in between.
    bool EnumerateMode(std::int32_t n, DisplayModeRecord &record) override {
        enumerated.push_back(n);
        // The range test stands first, so a number outside the list fails whatever the flag says.
        // An unset fail_second_pass_at equals no number, so a plain test never loses a mode here.
        if (n < 0 || n >= static_cast<std::int32_t>(modes.size()) ||
            (fail_second_pass_at == n && enumerated_once_past_end))
            return false;
        // The flag rises when the last entry is read, one call before the failure that ends the
        // count. With 3 modes it rises at n = 2. As it is set after the test above, even the last
        // entry can be read once and then fail in the second pass.
        if (n + 1 == static_cast<std::int32_t>(modes.size()))
            enumerated_once_past_end = true;
        record = modes[static_cast<std::size_t>(n)];
        return true;
    }
    ScreenSettings CurrentScreen() override { return screen; }
    // A refused switch is noted as well, so switched_to counts attempts and not successes; the
    // tests of refusal depend on that.
    bool SwitchTo(const DisplayModeRecord &record) override {
        switched_to.push_back(record.platform);
        return accept_switches;
    }

    std::vector<DisplayModeRecord> modes;
    // What CurrentScreen reports. SwitchTo leaves it as it is, so after a switch the control's own
    // index and this value can name different modes.
    ScreenSettings screen;
    bool accept_switches = true;
    // The number that works in the first pass and fails after it; left empty, both passes see the
    // same list.
    std::optional<std::int32_t> fail_second_pass_at;
    bool enumerated_once_past_end = false;
    std::vector<std::int32_t> enumerated;
    std::vector<std::string> switched_to;
};

// A catalogue of `count` filler modes (640 x 480 at 70 Hz) with the given modes at their places.
std::vector<DisplayModeRecord>
Catalogue(int count, std::initializer_list<std::pair<int, DisplayModeRecord>> placed) {
    // Each placed index must be below `count`, as the vector is indexed without a check. Where the
    // screen is set to 640 x 480, 24 bits, 70 Hz, the mode in force is found at the first filler
    // that was not replaced.
    std::vector<DisplayModeRecord> modes;
    for (int i = 0; i < count; ++i)
        modes.push_back(Mode(640, 480, 24, 70));
    // The places are written in the order given, so the later of two modes with the same index
    // would stay.
    for (const auto &[index, mode] : placed)
        modes[static_cast<std::size_t>(index)] = mode;
    return modes;
}

// Holds the control together with what it works on. The order of the members matters: members are
// destroyed in reverse, so the control goes first, while the display, the boxes, the list and the
// trace it was given still exist. Its destructor may still switch the display.
struct Saver {
    FakeDisplay display;
    RecordingBoxes boxes;
    TextList Combo1;
    test::MemoryTraceSink sink;
    // The trace holds a pointer to the sink above it, which therefore has to be declared first and
    // outlive it.
    Trace trace{&sink, "glimmerfall"};
    // Optional for two reasons: it is built after the fake display has its modes and screen, and a
    // test can destroy it early with reset() to see what the destructor does.
    std::optional<DisplayModeControl> control;

    Saver(std::vector<DisplayModeRecord> modes, ScreenSettings screen) {
        display.modes = std::move(modes);
        display.screen = screen;
        control.emplace(display, boxes, Combo1, trace);
    }
    // The load sequence's four calls.
    void Load() {
        // The order counts. Filling the list already finds the mode in force, and that index has
        // to be kept as the original before the last call switches, since a successful switch
        // makes the chosen index the current one.
        control->FillDisplayModeList(Combo1);
        control->OrigSetting();
        control->SelectFromList();
        control->ClickButton();
    }
};

// Pins the edges of both words. Depths of 25 and 32 read as 32bit, 8 and 4 name their colours, and
// the other depths here, 0 and 1 included, read as 24bit. Rates 0 and 1 mean the hardware default,
// while 2 is already printed as a real rate.
TEST(DisplayModeDescription, ColourWordAndRate) {
    const struct {
        int width, height, bits, rate;
        const char *text;
    } cases[] = {
        {800, 600, 32, 85, "800 x 600, 32bit color, 85 Hz"},
        {800, 600, 16, 60, "800 x 600, 24bit color, 60 Hz"},
        {800, 600, 15, 60, "800 x 600, 24bit color, 60 Hz"},
        {800, 600, 24, 75, "800 x 600, 24bit color, 75 Hz"},
        {640, 480, 8, 0, "640 x 480, 256 colors, (Hardware default)"},
        {640, 480, 4, 1, "640 x 480, 16 colors, (Hardware default)"},
        {1024, 768, 1, 2, "1024 x 768, 24bit color, 2 Hz"},
        {1280, 1024, 25, 85, "1280 x 1024, 32bit color, 85 Hz"},
        {0, 0, 0, 0, "0 x 0, 24bit color, (Hardware default)"},
    };
    // The description is built from the four numbers; the platform text that Mode also fills in
    // does not show in the result.
    for (const auto &c : cases)
        EXPECT_EQ(DescribeDisplayMode(Mode(c.width, c.height, c.bits, c.rate)), c.text);
}

TEST(DisplayModeCatalogue, CountsUpToTheFirstFailureThenFillsEachEntry) {
    Saver s(Catalogue(10, {{7, Mode(800, 600, 16, 60)}}), {800, 600, 16, 60});
    s.control->FillDisplayModeList(s.Combo1);

    // Number 10 fails and gives the count of 10. The second pass then asks for 0 to 9 and stops
    // there, without a second failing call, so the display sees 21 calls.
    const std::vector<std::int32_t> expected_calls = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                      0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(s.display.enumerated, expected_calls);
    ASSERT_EQ(s.Combo1.Count(), 10);
    EXPECT_EQ(s.Combo1.Item(7), "800 x 600, 24bit color, 60 Hz");
    // The record keeps its platform text beside the description. A switch needs that record, since
    // the description loses detail: the 16-bit mode here reads as 24bit color.
    EXPECT_EQ(s.control->DisplayModes()[7].platform, "800x600@60/16");
    EXPECT_EQ(s.control->CurrentDisplayMode(), 7);
    EXPECT_EQ(s.Combo1.Selection(), 7);
    EXPECT_TRUE(s.boxes.shown.empty());
    // Filling the list gives one trace line for the whole catalogue and not one for each mode.
    EXPECT_EQ(s.sink.lines.size(), 1u);
    EXPECT_NE(s.sink.lines[0].find("display.catalogue count=10 current=7"), std::string::npos);
}

// The count comes from the first pass and is not lowered when an entry fails later. Entry 1 stays
// in its place with zeros and no platform text, so the indices of the entries behind it do not
// shift.
TEST(DisplayModeCatalogue, AModeLostBetweenThePassesIsAClearedEntry) {
    Saver s(Catalogue(3, {{1, Mode(800, 600, 24, 85)}}), {640, 480, 24, 70});
    // All three entries answer in the first pass; in the second, number 1 fails and numbers 0 and
    // 2 answer again.
    s.display.fail_second_pass_at = 1;
    s.control->FillDisplayModeList(s.Combo1);
    ASSERT_EQ(s.Combo1.Count(), 3);
    EXPECT_EQ(s.Combo1.Item(1), "0 x 0, 24bit color, (Hardware default)");
    EXPECT_EQ(s.control->DisplayModes()[1].platform, "");
}

// The match needs width, height, depth and rate to be equal, with no tolerance. If one differs the
// index is -1, the list has no selection, and the user is told in a box.
TEST(DisplayModeCatalogue, FindsTheModeInForce) {
    const struct {
        const char *name;
        std::vector<DisplayModeRecord> modes;
        ScreenSettings screen;
        std::int32_t current;
    } cases[] = {
        {"two equal entries give the lower index",
         Catalogue(6, {{2, Mode(1024, 768, 32, 60)}, {4, Mode(1024, 768, 32, 60)}}),
         {1024, 768, 32, 60},
         2},
        {"every field counts",
         Catalogue(4, {{3, Mode(1024, 768, 32, 60)}}),
         {1024, 768, 24, 60},
         -1},
        {"a rate reported as 0 against 60 matches nothing",
         Catalogue(4, {{3, Mode(1024, 768, 32, 60)}}),
         {1024, 768, 32, 0},
         -1},
        {"an empty catalogue", {}, {1024, 768, 32, 60}, -1},
    };
    for (const auto &c : cases) {
        Saver s(c.modes, c.screen);
        s.control->FillDisplayModeList(s.Combo1);
        EXPECT_EQ(s.control->CurrentDisplayMode(), c.current) << c.name;
        EXPECT_EQ(s.Combo1.Selection(), c.current) << c.name;
        // ASSERT_EQ guards the reads of shown[0] below: with no box in the vector the test ends
        // here instead of reading past its end.
        if (c.current == -1) {
            ASSERT_EQ(s.boxes.shown.size(), 1u) << c.name;
            EXPECT_EQ(s.boxes.shown[0].text, "Error: Could not read current settings!");
            EXPECT_EQ(s.boxes.shown[0].title, "Glimmerfall");
            EXPECT_EQ(s.boxes.shown[0].icon, MessageIcon::Stop);
            EXPECT_EQ(s.boxes.shown[0].buttons, MessageButtons::Ok);
        } else {
            EXPECT_TRUE(s.boxes.shown.empty()) << c.name;
        }
    }
}

// A better rank wins over a lower index, and the index decides within a rank. By the cases, 32bit
// at 85 Hz is rank 1, 24bit at 85 Hz rank 2 and 24bit at 60 Hz rank 4, with the hardware default
// behind them. The rank goes by the described depth, so 16 bits count as 24bit color.
TEST(DisplayModeChoice, RankFirstThenLowestIndex) {
    const struct {
        const char *name;
        std::vector<DisplayModeRecord> modes;
        std::int32_t chosen;
    } cases[] = {
        {"rank 1 late in the list beats rank 4 early",
         Catalogue(50, {{3, Mode(800, 600, 24, 60)}, {40, Mode(800, 600, 32, 85)}}), 40},
        {"16-bit modes read as 24bit color: the first of rank 2 wins",
         Catalogue(30, {{20, Mode(800, 600, 16, 85)}, {25, Mode(800, 600, 24, 85)}}), 20},
        {"equal entries give the lower index",
         Catalogue(10, {{4, Mode(800, 600, 24, 75)}, {6, Mode(800, 600, 24, 75)}}), 4},
        {"the hardware default rate is the last resort",
         Catalogue(10, {{1, Mode(800, 600, 24, 0)}, {8, Mode(800, 600, 24, 60)}}), 8},
        {"rate 1 is a hardware default too", Catalogue(10, {{5, Mode(800, 600, 24, 1)}}), 5},
        {"32-bit at 75 Hz is no preferred mode",
         Catalogue(10, {{2, Mode(800, 600, 32, 75)}, {9, Mode(800, 600, 16, 60)}}), 9},
    };
    for (const auto &c : cases) {
        // The screen matches the filler at index 0 in each case, so the mode in force is known and
        // no box about unread settings disturbs the last check. The fillers are 640 x 480 and are
        // not preferred.
        Saver s(c.modes, {640, 480, 24, 70});
        s.Load();
        EXPECT_EQ(s.control->CurrentDisplayMode(), c.chosen) << c.name;
        ASSERT_EQ(s.display.switched_to.size(), 1u) << c.name;
        // The platform text proves that the record of the chosen entry reached the display, not
        // just that the index was set. Where two equal entries compete the texts are equal too,
        // and the index check above tells them apart.
        EXPECT_EQ(s.display.switched_to[0], c.modes[static_cast<std::size_t>(c.chosen)].platform)
            << c.name;
        EXPECT_EQ(s.Combo1.Selection(), c.chosen) << c.name;
        EXPECT_TRUE(s.boxes.shown.empty()) << c.name;
    }
}

TEST(DisplayModeChoice, WithoutAPreferredModeTheModeInForceStays) {
    // Only 800 x 600 at 70 and 72 Hz: no preferred mode, and the last entry is another size.
    Saver s({Mode(1024, 768, 24, 60), Mode(800, 600, 24, 70), Mode(800, 600, 24, 72),
             Mode(1280, 1024, 24, 60)},
            {1024, 768, 24, 60});
    s.Load();

    // One box, not two: the mode in force was found at index 0, so the missing preferred mode is
    // the sole complaint.
    ASSERT_EQ(s.boxes.shown.size(), 1u);
    EXPECT_EQ(s.boxes.shown[0].text,
              "There is a problem involing your display, Please contact Quellon at " +
                  std::string(MakerEmailAddress));
    EXPECT_EQ(s.boxes.shown[0].title, "Quellon Error!");
    EXPECT_EQ(s.boxes.shown[0].icon, MessageIcon::None);
    // Without a choice, the click at the end of the load must not switch, neither to the last
    // entry looked at nor to the current one.
    EXPECT_TRUE(s.display.switched_to.empty());
    EXPECT_EQ(s.control->CurrentDisplayMode(), 0);
    EXPECT_EQ(s.Combo1.Selection(), 0);

    // The original and the current index are both 0 here, so going back has nothing to do and
    // makes no platform call.
    s.control->RestoreOriginalMode();
    EXPECT_TRUE(s.display.switched_to.empty());
}

TEST(DisplayModeChoice, AnEmptyCatalogueSwitchesNothing) {
    Saver s({}, {1024, 768, 24, 60});
    s.Load();
    EXPECT_EQ(s.boxes.shown.size(), 2u); // the mode in force is unknown, and nothing is preferred
    EXPECT_TRUE(s.display.switched_to.empty());
    // With no entries there is no index to choose, and -1 must pass through the later load calls
    // without being used to reach into the empty list.
    EXPECT_EQ(s.Combo1.Selection(), -1);
}

// A full round trip: index 12 is in force, the load goes to 40, and going back returns to 12. The
// display's log and the trace are each compared whole, so an extra switch or an extra line fails
// the test.
TEST(DisplayModeSwitch, SwitchesAndGoesBackOnce) {
    auto modes = Catalogue(50, {{12, Mode(1024, 768, 24, 60)}, {40, Mode(800, 600, 24, 85)}});
    Saver s(modes, {1024, 768, 24, 60});
    s.Load();
    EXPECT_EQ(s.control->OriginalMode(), 12);
    EXPECT_EQ(s.control->CurrentDisplayMode(), 40);
    EXPECT_EQ(s.Combo1.Selection(), 40);

    s.control->RestoreOriginalMode();
    s.control.reset(); // the destructor does not go back a second time
    // Exactly two entries. A third would mean that the destructor went back again after
    // RestoreOriginalMode had already done so.
    const std::vector<std::string> expected = {"800x600@85/24", "1024x768@60/24"};
    EXPECT_EQ(s.display.switched_to, expected);

    std::vector<std::string> events;
    // Cuts each line down to its event, since the text in front of it is not the same from run to
    // run. The search includes the space, and adding 1 skips it. If " display." is missing, npos +
    // 1 wraps to 0 and the whole line is kept, which then shows up in the comparison.
    for (std::string line : s.sink.lines) {
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        events.push_back(line.substr(line.find(" display.") + 1));
    }
    // The order is part of the check: the choice is traced before the switch, and the switch with
    // its answer, so a trace that ends early tells how far the load came.
    const std::vector<std::string> expected_events = {
        "display.catalogue count=50 current=12",
        "display.chosen index=40 description=\"800 x 600, 24bit color, 85 Hz\"",
        "display.switch index=40 description=\"800 x 600, 24bit color, 85 Hz\" ok=1",
        "display.restore index=12 ok=1",
    };
    EXPECT_EQ(events, expected_events);
}

TEST(DisplayModeSwitch, AWindowClosedFromOutsideStillGivesTheModeBack) {
    Saver s(Catalogue(3, {{0, Mode(1024, 768, 24, 60)}, {2, Mode(800, 600, 24, 60)}}),
            {1024, 768, 24, 60});
    s.Load();
    // RestoreOriginalMode was not called, so the destructor makes the second switch. It needs the
    // display to be alive still, which the order of Saver's members ensures.
    s.control.reset();
    const std::vector<std::string> expected = {"800x600@60/24", "1024x768@60/24"};
    EXPECT_EQ(s.display.switched_to, expected);
}

TEST(DisplayModeSwitch, ARefusedSwitchKeepsTheModeInForceAndRestoresNothing) {
    Saver s(Catalogue(50, {{12, Mode(1024, 768, 24, 60)}, {40, Mode(800, 600, 24, 85)}}),
            {1024, 768, 24, 60});
    // Set before the load, because the load makes the switch. The catalogue has a preferred mode
    // at 40, so the attempt is made and turned down.
    s.display.accept_switches = false;
    s.Load();
    EXPECT_EQ(s.control->CurrentDisplayMode(), 12);
    // The list shows the mode that is really in force, 12, and not the 40 that was chosen;
    // otherwise the user would see a mode the display does not have.
    EXPECT_EQ(s.Combo1.Selection(), 12);
    s.control->RestoreOriginalMode();
    EXPECT_EQ(s.display.switched_to.size(), 1u); // the refused switch only
}

// Going back needs a known original that is not the current index. From index 0 to 1 it restores.
// With the original already 1 it does not, and a rate of 0 matches no entry, so that original is
// unknown and there is nothing to go back to.
TEST(DisplayModeSwitch, RestoresOnlyAKnownOriginalThatDiffers) {
    const struct {
        const char *name;
        ScreenSettings screen; // the mode in force at the start
        std::int32_t switched; // the mode in force after the load, as the saver believes
        bool restores;
    } cases[] = {
        {"from 1024 x 768 to the preferred mode", {1024, 768, 24, 60}, 1, true},
        {"already in the preferred mode: the switch is made, nothing to restore",
         {800, 600, 24, 85},
         1,
         false},
        {"the mode in force was unknown", {1024, 768, 24, 0}, 1, false},
    };
    for (const auto &c : cases) {
        Saver s({Mode(1024, 768, 24, 60), Mode(800, 600, 24, 85)}, c.screen);
        s.Load();
        EXPECT_EQ(s.control->CurrentDisplayMode(), c.switched) << c.name;
        EXPECT_EQ(s.display.switched_to.size(), 1u) << c.name;
        s.control->RestoreOriginalMode();
        // The load always adds one switch in these cases, even if the preferred mode is already in
        // force; a second entry means that the original was put back.
        EXPECT_EQ(s.display.switched_to.size(), c.restores ? 2u : 1u) << c.name;
        if (c.restores) {
            EXPECT_EQ(s.display.switched_to.back(), "1024x768@60/24") << c.name;
        }
    }
}

TEST(DisplayModeSwitch, NoPlatformCallOutsideTheCatalogue) {
    Saver s(Catalogue(3, {}), {640, 480, 24, 70});
    s.control->FillDisplayModeList(s.Combo1);
    // One below the first index, one past the last of three, and one far beyond. Each is turned
    // down before the record is looked up, so neither the vector nor the display is touched.
    for (std::int32_t index : {-1, 3, 1000}) {
        EXPECT_FALSE(s.control->ApplyDisplayMode(index));
        EXPECT_FALSE(s.control->SwitchDisplayMode(index));
    }
    EXPECT_TRUE(s.display.switched_to.empty());
    // Index 0 is the first filler, which matches the screen. The six refused calls must leave it
    // as the current mode.
    EXPECT_EQ(s.control->CurrentDisplayMode(), 0);
}

// The supervisor's view: A is the user's mode, B the saver's, C one the user picked meanwhile.
TEST(DisplayModeSwitchLedger, RestoresOnlyWhatTheSaverLeftBehind) {
    using Lines = std::vector<std::string>;
    // The part before the semicolon names the mode and is what gets compared; the rest goes along
    // for the restore. A, B and C differ in both parts.
    const std::string A = "crtc=1 mode=10;mm=300x200", B = "crtc=1 mode=20;mm=234x175",
                      C = "crtc=1 mode=30;mm=200x150";
    const auto start = ModeSwitchLedger::StartingLine;
    const auto done = ModeSwitchLedger::FinishedLine;
    // A restore needs two things: the screen still shows the mode the saver set or was about to
    // set, and that is not the mode it started from. With start(A, B) alone the outcome is open,
    // so the screen decides: B means the switch took, A that it did not.
    const struct {
        const char *name;
        Lines reports;
        std::string now;
        bool restores;
    } cases[] = {
        {"no switch was made", {}, B, false},
        {"switched and died", {start(A, B), done(true)}, B, true},
        {"only the part that names the mode counts",
         {start(A, B), done(true)},
         "crtc=1 mode=20;mm=1x1",
         true},
        {"died in the middle of the switch, before it took", {start(A, B)}, A, false},
        {"died in the middle of the switch, after it took", {start(A, B)}, B, true},
        {"the switch was refused", {start(A, B), done(false)}, A, false},
        {"went back itself", {start(A, B), done(true), start(B, A), done(true)}, A, false},
        {"died while going back", {start(A, B), done(true), start(B, A)}, B, true},
        {"the user changed the mode meanwhile", {start(A, B), done(true)}, C, false},
        {"the user changed it while a switch was pending", {start(A, B)}, C, false},
    };
    for (const auto &c : cases) {
        ModeSwitchLedger ledger;
        // Each report has to be accepted, or the verdict below would be about a shorter history
        // than the case describes.
        for (const auto &line : c.reports)
            ASSERT_TRUE(ledger.Take(line)) << c.name << ": " << line;
        // Asking with "mode=20;mm=1x1" still finds B, as the comparison stops at the semicolon.
        // The answer is the recorded text of A, with its second part.
        const auto restore = ledger.RestoreNeeded(c.now);
        EXPECT_EQ(restore.has_value(), c.restores) << c.name;
        if (restore) {
            EXPECT_EQ(*restore, A) << c.name; // the original in full, never anything else
        }
    }
}

TEST(DisplayModeSwitchLedger, IgnoresWhatIsNoReport) {
    ModeSwitchLedger ledger;
    // A switch report needs exactly two fields after its word, and an answer must be 1 or 0. So
    // one field, three fields, "2", an empty answer and an unknown word are each turned down, and
    // the ledger stays as it was.
    for (const char *line : {"", "switch", "switch\tonly-one", "switch\ta\tb\tc", "switched\t2",
                             "switched\t", "hello\tworld"})
        EXPECT_FALSE(ledger.Take(line)) << line;
    EXPECT_FALSE(ledger.Original().has_value());
    // Well formed, so Take says true, but with no switch pending there is no original to remember
    // and nothing to restore.
    EXPECT_TRUE(ledger.Take("switched\t1")); // an answer with no question changes nothing
    EXPECT_FALSE(ledger.RestoreNeeded("x").has_value());
}

// A start that finds a record left by a run whose saver and supervisor both died: the record's
// lines decide as the supervisor would have, and only a screen that still shows what that run left
// gets the recorded mode back.
TEST(DisplayLeftModeRecord, PutsBackOnlyWhatTheDeadRunLeft) {
    const std::string A = "crtc=1 mode=10;mm=300x200", B = "crtc=1 mode=20;mm=234x175",
                      C = "crtc=1 mode=30;mm=200x150";
    // The record is a text of lines, while the ledger's functions give a line without its end, so
    // the end is added here.
    const auto start = [](const std::string &from, const std::string &to) {
        return ModeSwitchLedger::StartingLine(from, to) + "\n";
    };
    const std::string ok = ModeSwitchLedger::FinishedLine(true) + "\n",
                      refused = ModeSwitchLedger::FinishedLine(false) + "\n";
    // `why` names the ground of each verdict: "left" when the saver's mode is still on, "in-force"
    // when the recorded mode is back, "changed" when the screen shows something the run did not
    // leave, "no-switch" when no line is a valid report.
    const struct {
        const char *name;
        std::string record, now;
        bool restores;
        std::string why;
    } cases[] = {
        {"switched, both died, the saver's mode in force", start(A, B) + ok, B, true, "left"},
        {"the last line without its line end", start(A, B) + "switched\t1", B, true, "left"},
        {"died in the middle of the switch", start(A, B), B, true, "left"},
        {"the user's mode is back", start(A, B) + ok, A, false, "in-force"},
        // The user chose the saver's mode by hand after the run had gone back itself.
        {"the run went back itself", start(A, B) + ok + start(B, A) + ok, B, false, "changed"},
        {"the user chose another mode", start(A, B) + ok, C, false, "changed"},
        {"the switch was refused", start(A, B) + refused, A, false, "in-force"},
        {"an empty record", "", B, false, "no-switch"},
        {"a record of no reports", "hello\nworld\n\n", B, false, "no-switch"},
        {"a cut line is no report", "switch\tcrtc=1 mode=10", B, false, "no-switch"},
    };
    for (const auto &c : cases) {
        // A run that went back itself is a closed account. Though the screen shows B, the verdict
        // is "changed" and B stays, because the last finished switch was to A and someone has set
        // B since.
        const auto decision = DecideLeftMode(c.record, c.now);
        EXPECT_EQ(decision.restore.has_value(), c.restores) << c.name;
        EXPECT_EQ(decision.why, c.why) << c.name;
        if (decision.restore) {
            EXPECT_EQ(*decision.restore, A) << c.name;
        }
    }
}

// The repair a start makes: what it traces, whether it applies, and whether the record may go.
TEST(DisplayLeftModeRecord, TheRepairTracesItsVerdictAndKeepsTheRecordOnlyWhenItFailed) {
    const std::string A = "crtc=1 mode=10;mm=300x200", B = "crtc=1 mode=20;mm=234x175";
    const std::string record =
        ModeSwitchLedger::StartingLine(A, B) + "\n" + ModeSwitchLedger::FinishedLine(true) + "\n";
    // `applied` says whether the repair should be tried, `record_goes` whether the record may be
    // removed. They differ when the repair fails: it was tried, but the record stays for a later
    // start. With no readable screen nothing is tried, and the record stays too.
    const struct {
        const char *name;
        std::optional<std::string> now;
        bool apply_works;
        bool applied, record_goes;
        std::string traced;
    } cases[] = {
        {"the saver's mode in force", B, true, true, true,
         "display.repair restore=1 ok=1 from=\"crtc=1 mode=20\" to=\"crtc=1 mode=10\""},
        {"the repair fails", B, false, true, false,
         "display.repair restore=1 ok=0 from=\"crtc=1 mode=20\" to=\"crtc=1 mode=10\""},
        {"the user's mode is back", A, true, false, true, "display.repair restore=0 why=in-force"},
        {"no screen", std::nullopt, true, false, false, "display.repair restore=0 why=no-screen"},
    };
    for (const auto &c : cases) {
        test::MemoryTraceSink sink;
        const Trace trace{&sink, "glimmerfall"};
        std::vector<std::string> applied;
        // The lambda stands in for setting the screen. It notes what it is given and returns the
        // answer of the case, and that answer shows up as ok=1 or ok=0 in the trace.
        const bool goes = RepairLeftMode(
            record, c.now,
            [&](const std::string &configuration) {
                applied.push_back(configuration);
                return c.apply_works;
            },
            trace);
        EXPECT_EQ(goes, c.record_goes) << c.name;
        // The full text of A is applied, while the trace prints just the part before the
        // semicolon. Both are checked, so neither form can slip into the other's place.
        EXPECT_EQ(applied, c.applied ? std::vector<std::string>{A} : std::vector<std::string>{})
            << c.name;
        ASSERT_EQ(sink.lines.size(), 1u) << c.name;
        EXPECT_NE(sink.lines[0].find(c.traced), std::string::npos)
            << c.name << ": " << sink.lines[0];
    }
}

// The trace line without its time and program.
std::string EventOf(const std::string &line) {
    // The 13 is the length of " glimmerfall " with both spaces. The line end stays, so expected
    // texts must end in "\n". A line without the program's name comes back whole and fails the
    // comparison visibly.
    const auto program = line.find(" glimmerfall ");
    return program == std::string::npos ? line : line.substr(program + 13);
}

// Picks the field name that the expected trace must hold; it has to agree with the two RecordPlace
// versions below.
constexpr bool kWindows = trace::kThisSystem == trace::Windows;

// A reporter whose record and supervisor the test watches; the record can be absent or failing.
class WatchedReporter final : public RecordFirstReporter {
  public:
    // `record_works` has three states: empty for no record at all, true for a record that takes
    // each write, false for one that fails each write. The 42 is the run number, which comes back
    // in the record's first line.
    WatchedReporter(const Trace &trace, std::optional<bool> record_works)
        : RecordFirstReporter(42, trace) {
        if (record_works)
            file_.emplace(*record_works, records);
    }
    // Declared before file_, which keeps a reference to `records`; the vector is thus built first
    // and destroyed last.
    std::vector<std::string> records, sent;

  private:
    // Keeps each text it is asked to write, and says whether the write worked.
    class WatchedRecord final : public ModeRecordFile {
      public:
        WatchedRecord(bool works, std::vector<std::string> &records)
            : works_(works), records_(records) {}
        // The text is kept before the answer is given, so a failing write leaves its trace too and
        // the test can see that the next report tries again.
        bool Write(std::string_view text) override {
            records_.emplace_back(text);
            return works_;
        }
        // The reporter's tests look at writes alone, so reading finds nothing and removing does
        // nothing.
        std::optional<std::string> Read() const override { return std::nullopt; }
        void Remove() override {}

      private:
        bool works_;
        std::vector<std::string> &records_;
    };
    // A null pointer tells the base class that there is no record; the reports must still be sent
    // then. The pointer stays owned by this object.
    ModeRecordFile *Record() override { return file_ ? &*file_ : nullptr; }
    // The record's place is its name on Linux, its path on Windows.
#ifdef _WIN32
    trace::Field<"display.record"> RecordPlace() const override { return {"path", "the-record"}; }
#else
    trace::Field<"display.record"> RecordPlace() const override { return {"name", "the-record"}; }
#endif
    void Send(std::string_view message) override { sent.emplace_back(message); }
    std::optional<WatchedRecord> file_;
};

// The saver's side of the reports: the record gets the whole text first, then the supervisor the
// line; a record that cannot be written is traced once, and the reports still go out.
// One record for each X server, whichever of its screens the saver ran on.
TEST(DisplayLeftModeRecord, ItsNameNamesTheServer) {
    // The screen number goes: the text is cut at the first dot behind the last colon, so ":0.0"
    // and ":0" share one record, while the dot in "host.example:1.0" stays. Slashes, spaces, line
    // ends and brackets become "_", which keeps the name a single file name and not a path.
    const struct {
        const char *display, *name;
    } cases[] = {
        {":0", "glimmerfall-display-:0.record"},
        {":0.0", "glimmerfall-display-:0.record"},
        {":12.3", "glimmerfall-display-:12.record"},
        {"host.example:1.0", "glimmerfall-display-host.example:1.record"},
        {"localhost:10", "glimmerfall-display-localhost:10.record"},
        {"", "glimmerfall-display-.record"},
        {"../../x", "glimmerfall-display-.._.._x.record"},
        {":0/../../etc", "glimmerfall-display-:0_.record"}, // the screen part goes
        {"a b\n", "glimmerfall-display-a_b_.record"},
        {"[::1]:1.0", "glimmerfall-display-_::1_:1.record"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ModeRecordName(c.display), c.name) << c.display;
    EXPECT_EQ(kLargestModeRecord, 64u * 1024);
}

// The record is given the whole text so far on each report, headed by the run's line, while the
// supervisor gets just the new line. After two reports the record was written twice, the second
// time with both lines.
TEST(DisplayReporter, TheRecordFirstThenTheSupervisor) {
    const std::string one = ModeSwitchLedger::StartingLine("a", "b"),
                      two = ModeSwitchLedger::FinishedLine(true);
    // Each write replaces the record's whole text, and is tried again after one failed.
    const std::vector<std::string> texts = {RunLine(42) + one + "\n",
                                            RunLine(42) + one + "\n" + two + "\n"};
    // The failing record shows the same two texts as the working one, so the second write is still
    // tried. Its trace holds one line and not two, because the failure is told once.
    const struct {
        const char *name;
        std::optional<bool> record_works;
        std::vector<std::string> records, traced;
    } cases[] = {
        {"a record kept", true, texts, {}},
        {"a record that cannot be written",
         false,
         texts,
         {std::string("display.record ok=0 ") + (kWindows ? "path" : "name") + "=the-record\n"}},
        {"no record", std::nullopt, {}, {}},
    };
    for (const auto &c : cases) {
        test::MemoryTraceSink sink;
        const Trace trace{&sink, "glimmerfall"};
        WatchedReporter reporter(trace, c.record_works);
        ModeSwitchReporter &port = reporter;
        port.Report(one);
        port.Report(two);
        EXPECT_EQ(reporter.records, c.records) << c.name;
        // What is sent does not depend on the record: the same two lines go out whether it is
        // kept, fails or is absent.
        EXPECT_EQ(reporter.sent, (std::vector<std::string>{one + "\n", two + "\n"})) << c.name;
        std::vector<std::string> traced;
        for (const auto &line : sink.lines)
            traced.push_back(EventOf(line));
        EXPECT_EQ(traced, c.traced) << c.name;
    }
}

// The supervisor's side of the reports: pieces of any size, lines split between two of them, and a
// last line cut off by the saver's death, which counts for nothing.
TEST(DisplayReportStream, TakesWholeLinesFromPiecesOfAnySize) {
    const std::string A = "crtc=1 mode=10;mm=300x200", B = "crtc=1 mode=20;mm=234x175";
    // `whole` ends with a line end and `cut` has none, as if the saver had died while writing. The
    // cut text looks like a full report, so only the missing line end can tell that it must not
    // count.
    const std::string whole = ModeSwitchLedger::StartingLine(A, B) + "\n" +
                              ModeSwitchLedger::FinishedLine(true) + "\n",
                      cut = ModeSwitchLedger::StartingLine(A, B);
    // Pieces of 1 split every line at each character, pieces of 7 split at changing points, and
    // 4096 is more than the whole text, so everything arrives at once. The result must be the same
    // for the three.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        for (const bool finished : {true, false}) {
            const std::string &reports = finished ? whole : cut;
            ReportStream stream(RunLine(42));
            // The last piece may be shorter: substr stops at the end of the view, so `piece` needs
            // no trimming.
            for (std::size_t at = 0; at < reports.size(); at += piece)
                stream.Receive(std::string_view(reports).substr(at, piece));
            // The text keeps every byte received behind the run's line, the unfinished line too,
            // although the ledger ignores that line.
            EXPECT_EQ(stream.Text(), RunLine(42) + reports) << piece;
            EXPECT_EQ(stream.Ledger().Original(),
                      finished ? std::optional<std::string>(A) : std::nullopt)
                << piece;
        }
    }
}

// A screen whose configuration and answer to a restore the test sets.
class FakeGuardedScreen : public GuardedScreen {
  public:
    // Counts the reads, so that a test can tell a verdict reached without looking at the screen
    // from one that looked. An empty `now` stands for a screen that cannot be read.
    std::optional<std::string> CurrentConfiguration() override {
        ++reads;
        return now;
    }
    // Notes the configuration and answers as set. `now` is left unchanged, so a read after a
    // restore would still give the old mode.
    bool Apply(const std::string &configuration) override {
        applied.push_back(configuration);
        return apply_works;
    }
    std::optional<std::string> now;
    bool apply_works = true;
    int reads = 0;
    std::vector<std::string> applied;
};

// The supervisor's verdict once the saver's reports have ended: what it reads, what it puts back,
// what it traces (the same fields on every system, the exit code where the system tells it), and
// whether the record may go.
TEST(DisplayGuard, TheVerdictTreeAndItsTrace) {
    const std::string A = "crtc=1 mode=10;mm=300x200", B = "crtc=1 mode=20;mm=234x175",
                      C = "crtc=1 mode=30;mm=200x150";
    const std::vector<std::string> none,
        switched = {ModeSwitchLedger::StartingLine(A, B), ModeSwitchLedger::FinishedLine(true)};
    // `ours` heads the record of the run being supervised. A record that begins with another run's
    // line belongs to a newer run, which now owns the display.
    const std::string ours = RunLine(42), record = ours + switched[0] + "\n" + switched[1] + "\n";
    // The last flags say whether the screen is read, whether a restore is tried and whether the
    // display is settled. With no switch or a newer run the screen is not read. Not settled means
    // that the record must stay: after a newer run's record, an unreadable screen or a failed
    // restore. Run 420 is there because its digits begin like 42.
    const struct {
        const char *name;
        std::vector<std::string> reports;
        std::optional<std::string> record;
        std::optional<long long> status;
        std::optional<std::string> now;
        bool apply_works;
        bool reads, applies, settled;
        std::string traced;
    } cases[] = {
        {"no switch", none, record, std::nullopt, B, true, false, false, true,
         "display.guard restore=0 why=no-switch"},
        {"no switch, the exit code known", none, std::nullopt, 0, B, true, false, false, true,
         "display.guard status=0 restore=0 why=no-switch"},
        {"a newer run wrote the record", switched, RunLine(43) + switched[0] + "\n", 3, B, true,
         false, false, false, "display.guard status=3 restore=0 why=newer-run"},
        {"a newer run's record names no switch yet", switched, RunLine(420), std::nullopt, B, true,
         false, false, false, "display.guard restore=0 why=newer-run"},
        {"the screen cannot be read", switched, record, std::nullopt, std::nullopt, true, true,
         false, false, "display.guard restore=0 why=no-screen"},
        {"the user's mode is back", switched, record, -1, A, true, true, false, true,
         "display.guard status=-1 restore=0 why=in-force now=\"crtc=1 mode=10\""},
        {"the user chose another mode", switched, record, std::nullopt, C, true, true, false, true,
         "display.guard restore=0 why=changed now=\"crtc=1 mode=30\""},
        {"the saver's mode is left", switched, record, std::nullopt, B, true, true, true, true,
         "display.guard restore=1 ok=1 mode=\"crtc=1 mode=10\""},
        {"the restore fails", switched, record, 1, B, false, true, true, false,
         "display.guard status=1 restore=1 ok=0 mode=\"crtc=1 mode=10\""},
        {"no record at all", switched, std::nullopt, std::nullopt, B, true, true, true, true,
         "display.guard restore=1 ok=1 mode=\"crtc=1 mode=10\""},
        {"a record that names no run", switched, switched[0] + "\n", std::nullopt, B, true, true,
         true, true, "display.guard restore=1 ok=1 mode=\"crtc=1 mode=10\""},
    };
    for (const auto &c : cases) {
        // A fresh ledger, fed as the stream would feed it. With no reports it holds no original,
        // which is the "no-switch" verdict.
        ModeSwitchLedger ledger;
        for (const auto &line : c.reports)
            ASSERT_TRUE(ledger.Take(line)) << c.name;
        FakeGuardedScreen screen;
        screen.now = c.now;
        screen.apply_works = c.apply_works;
        test::MemoryTraceSink sink;
        const Trace trace{&sink, "glimmerfall"};
        // The record, the run's own line and the exit code go in together. An empty exit code
        // leaves the status field out of the trace, while 0 is written as status=0.
        const bool settled = GiveDisplayBack(ledger, {c.record, ours, c.status}, screen, trace);
        EXPECT_EQ(settled, c.settled) << c.name;
        EXPECT_EQ(screen.reads > 0, c.reads) << c.name;
        EXPECT_EQ(screen.applied,
                  c.applies ? std::vector<std::string>{A} : std::vector<std::string>{})
            << c.name;
        ASSERT_EQ(sink.lines.size(), 1u) << c.name;
        // Compared whole, line end included, so a field too many or in another order fails, unlike
        // a search for a part of the line.
        EXPECT_EQ(EventOf(sink.lines[0]), c.traced + "\n") << c.name;
    }
}

// The repair over the screen port reads the screen once and sets it only where the record says.
TEST(DisplayLeftModeRecord, TheRepairOverTheScreenReadsItOnce) {
    const std::string A = "crtc=1 mode=10;mm=300x200", B = "crtc=1 mode=20;mm=234x175";
    const std::string record =
        ModeSwitchLedger::StartingLine(A, B) + "\n" + ModeSwitchLedger::FinishedLine(true) + "\n";
    // The three outcomes: B is put back to A and the record goes; A needs nothing and the record
    // goes; an unreadable screen is left alone and the record stays.
    const struct {
        std::optional<std::string> now;
        bool goes;
        std::vector<std::string> applied;
    } cases[] = {{B, true, {A}}, {A, true, {}}, {std::nullopt, false, {}}};
    for (const auto &c : cases) {
        FakeGuardedScreen screen;
        screen.now = c.now;
        EXPECT_EQ(RepairLeftMode(record, screen, Trace{}), c.goes) << c.now.value_or("none");
        // One read serves the whole repair. With a second, the user could change the mode in
        // between, and the verdict and the action would rest on different states.
        EXPECT_EQ(screen.reads, 1) << c.now.value_or("none");
        EXPECT_EQ(screen.applied, c.applied) << c.now.value_or("none");
    }
}

// A record file the test fills; it counts what the repair does with it.
class FakeModeRecordFile : public ModeRecordFile {
  public:
    // Replaces the text and reports success; an empty `text` stands for a record with nothing to
    // read.
    bool Write(std::string_view t) override {
        text = std::string(t);
        return true;
    }
    std::optional<std::string> Read() const override { return text; }
    // Clears the text and counts, so a test sees that the removal happened and that it happened
    // once.
    void Remove() override {
        text.reset();
        ++removed;
    }
    std::optional<std::string> text;
    int removed = 0;
};

// The start's repair from the record: the record is read, the screen only where it holds text,
// and the record goes once the display is settled.
TEST(DisplayLeftModeRecord, TheStartsRepairFromTheRecordFile) {
    const std::string A = "crtc=1 mode=10;mm=300x200", B = "crtc=1 mode=20;mm=234x175";
    const std::string left =
        ModeSwitchLedger::StartingLine(A, B) + "\n" + ModeSwitchLedger::FinishedLine(true) + "\n";
    // `reads` and `removed` show how far the repair goes. Without a record or text the screen is
    // not touched. With text it is read once, and the record is removed when the mode was put back
    // or needs nothing, but kept after a failed restore or with no screen.
    const struct {
        const char *what;
        bool record;
        std::optional<std::string> text, now;
        bool apply_works;
        int reads, removed;
        std::vector<std::string> applied;
    } cases[] = {
        {"no record", false, std::nullopt, B, true, 0, 0, {}},
        {"no text", true, std::nullopt, B, true, 0, 0, {}},
        {"repaired", true, left, B, true, 1, 1, {A}},
        {"nothing to repair", true, left, A, true, 1, 1, {}},
        {"the repair failed", true, left, B, false, 1, 0, {A}},
        {"no screen", true, left, std::nullopt, true, 1, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeModeRecordFile record;
        record.text = c.text;
        FakeGuardedScreen screen;
        screen.now = c.now;
        screen.apply_works = c.apply_works;
        // A null pointer stands for a system with no record to look at; the repair has to accept
        // it and do nothing.
        RepairLeftMode(c.record ? &record : nullptr, screen, Trace{});
        EXPECT_EQ(screen.reads, c.reads);
        EXPECT_EQ(record.removed, c.removed);
        EXPECT_EQ(screen.applied, c.applied);
    }
    // A record a later run wrote stays.
    FakeModeRecordFile record;
    // RemoveIfHolding is the base class's own, working through the fake's Read and Remove. The
    // text differs from "earlier", so nothing is removed; with the same text the count goes to 1.
    record.text = "later";
    record.RemoveIfHolding("earlier");
    EXPECT_EQ(record.removed, 0);
    record.RemoveIfHolding("later");
    EXPECT_EQ(record.removed, 1);
}

TEST(DisplayMonitors, TheSaverTakesThePrimaryAndCoversEveryOtherArea) {
    using Plan = MonitorPlan;
    // The numbers are left, top, width and height, then whether it is the primary.
    // `mirror_of_left` has the place and size of `left`, and `off` is a primary with no area.
    const MonitorArea left{0, 0, 1024, 768, false}, right{1024, 0, 1024, 768, true},
        below{0, 768, 1920, 1080, false}, mirror_of_left{0, 0, 1024, 768, false},
        off{0, 0, 0, 0, true}, rotated{2048, 0, 768, 1024, false};
    // A plan holds the index of the saver's monitor and those to cover, counted in the list as
    // given. With {off, left, right} the saver takes 2 and 1 is covered; index 0 has no area, so
    // it gets neither. An area already taken by the saver or a cover is not covered again.
    const struct {
        const char *what;
        std::vector<MonitorArea> monitors;
        bool cover_others;
        Plan plan;
    } cases[] = {
        {"none", {}, true, {std::nullopt, {}}},
        {"one", {left}, true, {0, {}}},
        {"the primary on the right", {left, right}, true, {1, {0}}},
        {"no primary: the first", {left, below, rotated}, true, {0, {1, 2}}},
        {"hack mode covers nothing", {left, right, below}, false, {1, {}}},
        {"a mirror of the saver's monitor", {left, mirror_of_left, below}, true, {0, {2}}},
        {"a mirror of a covered monitor", {right, left, mirror_of_left}, true, {0, {1}}},
        {"a primary without an area", {off, left, right}, true, {2, {1}}},
        {"only monitors without an area", {off, off}, true, {std::nullopt, {}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlanMonitors(c.monitors, c.cover_others), c.plan) << c.what;
}

// The monitor plan and the display-mode switch take the same monitor.
TEST(DisplayMonitors, TheSaverTakesThePrimaryElseTheFirstUsable) {
    // The first flag says whether the monitor can be used, the second whether it is the primary.
    // Usable comes first: in {dark_primary, off, lit, lit} the answer is 2, the first usable one,
    // though a primary stands at 0.
    const MonitorCandidate off{false, false}, lit{true, false}, primary{true, true},
        dark_primary{false, true};
    const struct {
        const char *what;
        std::vector<MonitorCandidate> candidates;
        std::optional<std::size_t> chosen;
    } cases[] = {
        {"none", {}, std::nullopt},
        {"none usable", {off, dark_primary}, std::nullopt},
        {"the first usable", {off, lit, lit}, 1},
        {"the primary", {lit, off, primary}, 2},
        {"a primary that is dark counts for nothing", {dark_primary, off, lit, lit}, 2},
        {"the first of two primaries", {lit, primary, primary}, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChooseSaverMonitor(c.candidates), c.chosen) << c.what;
}

// The screen around the monitors when the saver's switches to another mode.
TEST(DisplayScreenArea, TheScreenHoldsEveryLitMonitorAtThePresentDensity) {
    // Width and height in pixels, then in millimetres. The two areas have the same density, 271 mm
    // for 1024 pixels, so the expected sizes can be worked out from either.
    const ScreenArea one{1024, 768, 271, 203}, two{2048, 768, 542, 203};
    const MonitorArea right{1024, 0, 1024, 768, false}, below{0, 768, 1280, 1024, false};
    // The screen reaches to the furthest right and bottom edge of the monitors. With the saver's
    // at 1024 and 800 wide, the width is 1824, and the height stays 768 because of the other one.
    // Millimetres follow the old density: 1824 x 542 / 2048 = 482.7, so 483. Sideways swaps the
    // sides first: 600 x 271 / 1024 gives 159.
    const struct {
        const char *what;
        ScreenArea now;
        std::int32_t left, top;
        bool sideways;
        std::int32_t width, height;
        std::vector<MonitorArea> others;
        ScreenArea screen;
    } cases[] = {
        {"one monitor to 800 x 600", one, 0, 0, false, 800, 600, {}, {800, 600, 212, 159}},
        // Rounded at each step: a switch there and back may differ by a millimetre.
        {"back", {800, 600, 212, 159}, 0, 0, false, 1024, 768, {}, {1024, 768, 271, 204}},
        {"turned sideways", one, 0, 0, true, 800, 600, {}, {600, 800, 159, 211}},
        {"a monitor on the right keeps its place",
         two,
         0,
         0,
         false,
         800,
         600,
         {right},
         {2048, 768, 542, 203}},
        {"the saver's on the right",
         two,
         1024,
         0,
         false,
         800,
         600,
         {{0, 0, 1024, 768, false}},
         {1824, 768, 483, 203}},
        {"one below",
         {1280, 1792, 339, 474},
         0,
         0,
         false,
         800,
         600,
         {below},
         {1280, 1792, 339, 474}},
        {"no size known: no density", {0, 0, 0, 0}, 0, 0, false, 800, 600, {}, {800, 600, 0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScreenForMode(c.now, c.left, c.top, c.sideways, c.width, c.height, c.others),
                  c.screen)
            << c.what;
}

TEST(DisplayScreenArea, TheScreenGrowsFirstAndShrinksLast) {
    using R = ScreenResize;
    // `tall` to `wide` is the mixed case: one side grows from 800 to 2048 while the other shrinks
    // from 1024 to 768.
    const ScreenArea large{1024, 768, 271, 203}, small{800, 600, 212, 159},
        wide{2048, 768, 542, 203}, tall{800, 1024, 212, 271};
    // The two steps are the screen set before the monitor switches and the one set after it; an
    // empty one is skipped. Growing first and shrinking last keeps both the old and the new layout
    // within the screen. For the mixed case the first step takes the larger of each side, 2048 by
    // 1024.
    const struct {
        const char *what;
        ScreenArea before, target;
        ScreenResize steps;
    } cases[] = {
        {"the same", large, large, R{}},
        {"smaller: shrinks after", large, small, R{std::nullopt, small}},
        // The density differs from the one before, so the last step sets the target once more.
        {"larger: grows before, at the target's density", small, large, R{large, large}},
        {"larger at the same density: grows only",
         {800, 600, 271, 203},
         {1024, 768, 271, 203},
         R{ScreenArea{1024, 768, 271, 203}, std::nullopt}},
        {"wider but lower: grows to both, then shrinks", tall, wide,
         R{ScreenArea{2048, 1024, 212, 271}, wide}},
        {"only the density",
         large,
         {1024, 768, 300, 225},
         R{std::nullopt, ScreenArea{1024, 768, 300, 225}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlanScreenResize(c.before, c.target), c.steps) << c.what;
}

// A Wayland compositor reports every output at 0, 0: none of them counts as a mirror.
TEST(DisplayMonitors, OutputsOfUnknownPlacesAreEachCovered) {
    using Plan = MonitorPlan;
    // `same_size` equals `first` in each number and would pass for a mirror in PlanMonitors; here
    // it must get its own cover. `flat` has a width but no height, and one missing side is enough
    // to have no area.
    const MonitorArea first{0, 0, 1024, 768, false}, same_size{0, 0, 1024, 768, false},
        large{0, 0, 1920, 1080, false}, off{0, 0, 0, 0, false}, flat{0, 0, 1024, 0, false},
        primary{0, 0, 800, 600, true};
    // The indices count in the full list, outputs without an area included. In {off, first, flat,
    // large} the saver takes 1 and the cover goes to 3, while 0 and 2 are passed over without
    // renumbering.
    const struct {
        const char *what;
        std::vector<MonitorArea> outputs;
        bool cover_others;
        Plan plan;
    } cases[] = {
        {"none", {}, true, {std::nullopt, {}}},
        {"one", {first}, true, {0, {}}},
        {"the first takes the saver", {first, large}, true, {0, {1}}},
        {"an output of the same size is covered too", {first, same_size, large}, true, {0, {1, 2}}},
        {"outputs without an area: neither saver nor cover",
         {off, first, flat, large},
         true,
         {1, {3}}},
        {"only outputs without an area", {off, flat}, true, {std::nullopt, {}}},
        {"a primary takes the saver", {first, primary}, true, {1, {0}}},
        {"no covers asked for", {first, large, same_size}, false, {0, {}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlanOutputs(c.outputs, c.cover_others), c.plan) << c.what;
}

// Which covers stay, move, come and go when the monitors are planned again.
TEST(DisplayMonitorCovers, KeepMoveAddRemove) {
    using A = CoverStep::Action;
    // A monitor is known again by its name, not by its place: `right_moved` and `right_primary`
    // are the same monitor as `right` in another state.
    const NamedMonitor left{"LEFT", {0, 0, 1024, 768, true}},
        right{"RIGHT", {1024, 0, 1024, 768, false}}, right_moved{"RIGHT", {800, 0, 1024, 768}},
        below{"BELOW", {0, 768, 1920, 1080, false}}, mirror{"MIRROR", {0, 0, 1024, 768, false}},
        right_primary{"RIGHT", {1024, 0, 1024, 768, true}},
        left_plain{"LEFT", {0, 0, 1024, 768, false}};
    // `held` lists the monitors that have a cover now. A step gives the action, the index in
    // `monitors` and the index in `held`. With {below, right} held, RIGHT is monitor 1 and held 1,
    // and BELOW is monitor 2 and held 0. Additions come before removals, and a removal leaves the
    // monitor index at 0.
    const struct {
        const char *what;
        std::vector<NamedMonitor> monitors, held;
        bool cover_others;
        CoverPlan plan;
    } cases[] = {
        {"the first plan", {left, right, below}, {}, true, {0, {{A::kAdd, 1}, {A::kAdd, 2}}}},
        {"nothing changed", {left, right}, {right}, true, {0, {{A::kKeep, 1, 0}}}},
        {"a monitor moved", {left, right_moved}, {right}, true, {0, {{A::kMove, 1, 0}}}},
        {"a monitor went, another came",
         {left, below},
         {right},
         true,
         {0, {{A::kAdd, 1}, {A::kRemove, 0, 0}}}},
        {"held in another order",
         {left, right, below},
         {below, right},
         true,
         {0, {{A::kKeep, 1, 1}, {A::kKeep, 2, 0}}}},
        {"a mirror gets none, and its cover goes",
         {left, mirror},
         {mirror},
         true,
         {0, {{A::kRemove, 0, 0}}}},
        {"the primary moved to the covered monitor",
         {left_plain, right_primary},
         {right},
         true,
         {1, {{A::kAdd, 0}, {A::kRemove, 0, 0}}}},
        {"hack mode covers nothing", {left, right}, {}, false, {0, {}}},
        {"no monitor left",
         {},
         {right, below},
         true,
         {std::nullopt, {{A::kRemove, 0, 0}, {A::kRemove, 0, 1}}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlanCovers(c.monitors, c.held, c.cover_others), c.plan) << c.what;
}

// Cover windows that note what they are asked for; a window can be refused.
class FakeCoverWindows : public CoverWindows {
  public:
    // Returns 0 for a refused window, and real numbers start at 1, so the two cannot be confused.
    // A refusal is logged but uses up no number. The log shows the monitor's index here, whereas
    // the other two calls log the cover's number.
    Id MakeCover(std::size_t monitor, const MonitorArea &area) override {
        calls.push_back("make " + std::to_string(monitor) + " at " + std::to_string(area.left));
        return refuse ? 0 : next++;
    }
    void PlaceCover(Id cover, const MonitorArea &area) override {
        calls.push_back("place " + std::to_string(cover) + " at " + std::to_string(area.left));
    }
    void DestroyCover(Id cover) override { calls.push_back("destroy " + std::to_string(cover)); }
    std::vector<std::string> calls;
    bool refuse = false;
    Id next = 1;
};

// The set applies each plan: new covers are made before old ones go, and each cover is traced
// where it appears and wherever it moves; one that could not be made is neither held nor traced,
// and the next plan asks for it again.
TEST(DisplayMonitorCovers, TheSetMakesPlacesDestroysAndTraces) {
    using Lines = std::vector<std::string>;
    const NamedMonitor main{"DUMMY0", {0, 0, 800, 600, true}},
        side{"DUMMY1", {1024, 0, 1024, 768, false}}, side_moved{"DUMMY1", {800, 0, 1024, 768}},
        third{"DUMMY2", {0, 600, 640, 480, false}};
    FakeCoverWindows windows;
    test::MemoryTraceSink sink;
    const Trace trace{&sink, "glimmerfall"};
    MonitorCoverSet set(windows, true, trace);
    // Runs one plan and returns the saver's index, the window calls and the trace lines of that
    // plan alone, as both logs are cleared first. The windows and the set live on, so each step
    // builds on the covers left by the one before.
    const auto step = [&](const std::vector<NamedMonitor> &monitors) {
        windows.calls.clear();
        sink.lines.clear();
        const auto saver = set.Plan(monitors);
        Lines traced;
        for (const auto &line : sink.lines)
            traced.push_back(EventOf(line));
        return std::make_tuple(saver, windows.calls, traced);
    };
    const auto cover = [](const char *rest) { return std::string("saver.cover ") + rest + "\n"; };

    EXPECT_EQ(step({main, side}),
              std::make_tuple(std::optional<std::size_t>(0), Lines{"make 1 at 1024"},
                              Lines{cover("monitor=DUMMY1 x=1024 y=0 width=1024 height=768")}));
    // The same monitors again must cause no window call and no trace line, so planning can be
    // repeated freely.
    EXPECT_EQ(step({main, side}), std::make_tuple(std::optional<std::size_t>(0), Lines{}, Lines{}));
    EXPECT_EQ(step({main, side_moved}),
              std::make_tuple(std::optional<std::size_t>(0), Lines{"place 1 at 800"},
                              Lines{cover("monitor=DUMMY1 x=800 y=0 width=1024 height=768")}));
    // The moved cover keeps its number 1: it was placed anew, not destroyed and made again.
    EXPECT_EQ(set.Covers(), std::vector<CoverWindows::Id>{1});
    // The two numbers differ in meaning: "make 1" is the monitor at index 1, "destroy 1" the old
    // cover. Making comes first, so the new cover is up before the old one goes, and the new one
    // gets number 2.
    EXPECT_EQ(step({main, third}),
              std::make_tuple(std::optional<std::size_t>(0), Lines{"make 1 at 0", "destroy 1"},
                              Lines{cover("monitor=DUMMY2 x=0 y=600 width=640 height=480")}));
    EXPECT_EQ(set.Covers(), std::vector<CoverWindows::Id>{2});

    windows.refuse = true;
    EXPECT_EQ(step({main, third, side}),
              std::make_tuple(std::optional<std::size_t>(0), Lines{"make 2 at 1024"}, Lines{}));
    // The refused cover is not held, so the set still has just cover 2. If it kept the 0, the next
    // plan would take that monitor for covered.
    EXPECT_EQ(set.Covers(), std::vector<CoverWindows::Id>{2});
    windows.refuse = false;
    // The same monitors as before, yet the plan asks again for the one that was refused. It now
    // gets number 3, and its trace line appears here for the first time.
    EXPECT_EQ(step({main, third, side}),
              std::make_tuple(std::optional<std::size_t>(0), Lines{"make 2 at 1024"},
                              Lines{cover("monitor=DUMMY1 x=1024 y=0 width=1024 height=768")}));
    EXPECT_EQ(set.Covers(), (std::vector<CoverWindows::Id>{2, 3}));
    // With no monitors there is no saver's index, and each held cover is destroyed. Removals are
    // not traced, so the trace is empty.
    EXPECT_EQ(step({}), std::make_tuple(std::optional<std::size_t>(),
                                        Lines{"destroy 2", "destroy 3"}, Lines{}));
    EXPECT_TRUE(set.Covers().empty());
}

// A configuration of several monitors goes into text and back; a damaged one reads as nothing.
TEST(DisplayMonitorRecords, TextAndBackWithEveryMonitorsRecord) {
    // The length 3 is given because the text begins with a zero byte, which would otherwise end it
    // at once. The name "a=b" holds the separator itself, to check where an entry is split.
    const MonitorRecords records{std::string("\x00\x01\xff", 3),
                                 {{"\\\\.\\DISPLAY2", "ab"}, {"a=b", std::string(1, '\0')}}};
    const std::string text = ConfigurationText("800x600x32@85", records);
    // The key comes first, then the primary's bytes in lower-case hex, then name=hex for each
    // other monitor: "ab" becomes 6162. Hex digits hold no "=", so splitting at the last one gives
    // back "a=b" and 00.
    EXPECT_EQ(text, "800x600x32@85;0001ff;\\\\.\\DISPLAY2=6162;a=b=00");
    EXPECT_EQ(ConfigurationKey(text), "800x600x32@85");
    const auto read = ReadMonitorRecords(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->primary, records.primary);
    EXPECT_EQ(read->others, records.others);
    // Nothing behind the semicolon is a valid, empty primary record; without the semicolon the
    // text is damaged, as the list below shows.
    EXPECT_TRUE(ReadMonitorRecords("1x1x1@1;")->primary.empty());
    EXPECT_EQ(ConfigurationText("k", {"\x10", {}}), "k;10");
    // Each text breaks one rule: no record part, digits that are not hex, an odd number of digits,
    // upper-case hex, an entry without "=", without a name or quite empty. The reader gives
    // nothing at all then, rather than the part it could read.
    for (const char *damaged :
         {"", "800x600x32@85", "800x600x32@85;zz", "800x600x32@85;0", "800x600x32@85;0A",
          "k;00;DISPLAY2", "k;00;=00", "k;00;", "k;00;DISPLAY2=0", "k;00;DISPLAY2=zz"})
        EXPECT_FALSE(ReadMonitorRecords(damaged)) << damaged;
}

} // namespace
} // namespace glimmer
