// Scene rotation and the text overlays.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "fakes.hpp"
#include "scenes/picture_limits.hpp"
#include "scenes/scenes.hpp"

namespace glimmer {
namespace {

using test::FakeClock;
using test::FakeTimer;
using test::FakeView;
using test::FakeWindow;
using test::ScriptedRandom;

// Joins the real Snowfall, Scenes and Overlays to fakes, so a test drives them by calling their
// steps and reads the outcome from the view and the timers. Snowfall gets timer1 and Scenes gets
// timer2, which is why a test can tell a snow restart from a started rotation.
struct Rig {
    // Scenes are numbered from 1, so slot 0 of SceneEnabled is left alone. The numbers in `off`
    // are switched off after all ten are switched on, and must lie in 1 to 10.
    explicit Rig(std::vector<int> off = {})
        : snow(window, timer1, random, trace), scenes(view, snow, timer2, trace),
          overlays(view, clock, trace) {
        // Picture paths are built straight onto this prefix, so it carries its own slash: scene 3
        // becomes "/d/BMP/scene3.jpg".
        scenes.AppPath = "/d/";
        for (int n = 1; n <= 10; ++n)
            scenes.SceneEnabled[n] = 1;
        for (int n : off)
            scenes.SceneEnabled[n] = 0;
    }
    // The scenes shown: first choice, then one per rotation period.
    std::vector<int> Shown(int changes) {
        scenes.ChooseFirstScene();
        std::vector<int> shown;
        // With every scene off, the first choice hands no picture to the view, and the list then
        // starts with the first rotation.
        if (!view.pictures.empty())
            shown.push_back(scenes.CurrentScene);
        scenes.RotateEnabled = 1;
        // One minute is the shortest whole period. StartRotation turns it into 60 steps, so the
        // loop below runs 60 steps for each change asked for, and a longer period would leave the
        // list short.
        scenes.RotateInterval = 1;
        scenes.StartRotation();
        for (int tick = 0; tick < changes * 60; ++tick) {
            // A change is recognised by a new picture reaching the view, not by a different
            // CurrentScene, so the list holds what was really shown.
            const std::size_t before = view.pictures.size();
            scenes.RotationStep();
            if (view.pictures.size() > before)
                shown.push_back(scenes.CurrentScene);
        }
        return shown;
    }
    // Members are built in the order of declaration, whatever the initializer list says. The fakes
    // therefore stand ahead of snow, scenes and overlays, which are constructed from them.
    FakeWindow window;
    FakeTimer timer1, timer2;
    ScriptedRandom random;
    Trace trace;
    FakeView view;
    FakeClock clock;
    Snowfall snow;
    Scenes scenes;
    Overlays overlays;
};

// The rows pin down how a disabled scene is passed over. Only one is skipped, and its successor is
// shown without a look at its own flag: with 3 and 4 off, 2 is followed by 4. Scene 9 follows 8
// even when it is off, while 8 being off sends 7 back to 1. With all ten off, the steps from 0
// give 2, 4, 6, 8, then 9, 10 and again 2.
TEST(Scenes, RotationSequences) {
    const struct {
        std::vector<int> off;
        std::vector<int> shown;
    } cases[] = {
        {{}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}},
        {{3}, {1, 2, 4, 5, 6, 7, 8, 9, 10, 1, 2, 4}},
        {{3, 4}, {1, 2, 4, 5}},
        {{8}, {1, 2, 3, 4, 5, 6, 7, 1, 2}},
        {{9}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1}},
        {{1}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 3}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {2, 4, 6, 8, 9, 10, 2, 4}}, // built-in picture first
        {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 2, 4, 6, 8, 9, 10}},
    };
    for (const auto &c : cases) {
        Rig rig(c.off);
        // The first choice adds one entry unless all ten scenes are off. The row with nothing off
        // lists 12 scenes, so it needs 11 changes, or 660 steps; the row with everything off needs
        // a change for each of its 8 entries.
        const int first_shown = c.off.size() == 10 ? 0 : 1;
        EXPECT_EQ(rig.Shown(static_cast<int>(c.shown.size()) - first_shown), c.shown)
            << "off " << ::testing::PrintToString(c.off);
    }
}

TEST(Scenes, FirstSceneAndFlagsOtherThanOne) {
    // Scene 1 is off and scene 2 holds a flag other than 1, so the search has to pass both and
    // stop at 3.
    Rig rig({1});
    rig.scenes.SceneEnabled[2] = 2; // only 1 enables
    rig.scenes.ChooseFirstScene();
    EXPECT_EQ(rig.scenes.CurrentScene, 3);
    EXPECT_EQ(rig.view.pictures, std::vector<std::string>{"/d/BMP/scene3.jpg"});
    EXPECT_EQ(rig.snow.ParticleCount, 0); // the load restarted an empty field
    // timer1 belongs to the snow: loading a picture starts the snowfall again even when there are
    // no flakes to draw.
    EXPECT_TRUE(rig.timer1.enabled);
}

// StartRotation replaces the minutes in RotateInterval with steps, 60 to the minute, and keeps the
// result in 16 bits. 546 x 60 = 32760 still fits; 547 x 60 = 32820 wraps to 32820 - 65536 =
// -32716, and the timer starts all the same. A flag of 0 or 2 leaves both the interval and the
// timer untouched.
TEST(Scenes, RotationStartAndPeriods) {
    const struct {
        std::int16_t enabled, minutes, interval;
        bool timer;
    } cases[] = {{1, 5, 300, true},
                 {0, 5, 5, false},
                 {2, 5, 5, false},
                 {1, 546, 32760, true},
                 {1, 547, -32716, true}};
    for (const auto &c : cases) {
        Rig rig;
        rig.scenes.RotateEnabled = c.enabled;
        rig.scenes.RotateInterval = c.minutes;
        rig.scenes.StartRotation();
        EXPECT_EQ(rig.scenes.RotateInterval, c.interval) << c.minutes;
        EXPECT_EQ(rig.timer2.enabled, c.timer) << c.enabled;
    }
}

// A period of 0 is not reached at once, because the step counter has moved on from 0 by the time
// it is compared. It is 16 bits wide and comes back to 0 on step 65536, so 65535 steps show
// nothing and the next one changes the scene.
TEST(Scenes, PeriodZeroMeetsTheCounterAfterAWrap) {
    Rig rig;
    // Set directly instead of through ChooseFirstScene, so that the view holds no picture before
    // the rotation brings one.
    rig.scenes.CurrentScene = 1;
    rig.scenes.RotateEnabled = 1;
    rig.scenes.RotateInterval = 0;
    rig.scenes.StartRotation();
    for (int tick = 1; tick < 65536; ++tick)
        rig.scenes.RotationStep();
    EXPECT_TRUE(rig.view.pictures.empty());
    rig.scenes.RotationStep();
    EXPECT_EQ(rig.view.pictures, std::vector<std::string>{"/d/BMP/scene2.jpg"});
}

// The range check guards only the picture. The snow is restarted on every path, which shows as
// ParticleCount taking over the current FlakeCount.
TEST(Scenes, LoadBGOutsideOneToTenRestartsOnly) {
    Rig rig;
    for (std::int16_t n : {0, 11, -1}) {
        rig.snow.FlakeCount = 7;
        rig.scenes.LoadBG(n);
        EXPECT_TRUE(rig.view.pictures.empty());
        EXPECT_EQ(rig.snow.ParticleCount, 7);
    }
    rig.view.missing_files = true; // a picture that cannot be shown still restarts the snow
    // A count other than the 7 used above, so a field left over from the earlier loads cannot pass
    // for a restart.
    rig.snow.FlakeCount = 9;
    rig.scenes.LoadBG(4);
    EXPECT_EQ(rig.snow.ParticleCount, 9);
}

// The layout table is indexed by the label's number, so its rows must stay in the order of
// LabelId. A row moved on its own would give one label the place and colours of another.
TEST(ScenesOverlays, EachLabelHasItsOwnLayout) {
    for (const LabelId id : {LabelId::Msg0, LabelId::Msg1, LabelId::Cal0, LabelId::Cal1,
                             LabelId::Days0, LabelId::Days1})
        EXPECT_EQ(OverlayLayoutOf(id).id, id);
}

// What each platform draws: shadows before fronts, each label at its place, its font size clamped
// or its own, the system's text colour where the layout says -1, nothing for a hidden or empty
// label.
TEST(ScenesOverlays, DrawListOrderSizesAndColours) {
    // The three colours differ, so a mix-up between the system's colour and a fixed one cannot go
    // unnoticed.
    constexpr ColorValue kSystem = 0x00123456, kYellow = 0x0000FFFF, kBlack = 0;
    std::array<LabelState, kLabelCount> labels{};
    labels[static_cast<int>(LabelId::Msg0)] = {true, "Hello", 1000}; // above the largest size
    labels[static_cast<int>(LabelId::Msg1)] = {true, "Hello", 1000};
    labels[static_cast<int>(LabelId::Cal0)] = {true, "12/24---9:05", 0}; // its own size
    labels[static_cast<int>(LabelId::Cal1)] = {true, "12/24---9:05", 0};
    labels[static_cast<int>(LabelId::Days0)] = {true, "", 30};        // empty: not drawn
    labels[static_cast<int>(LabelId::Days1)] = {false, "1 Days", 30}; // hidden: not drawn
    // The label number does not tell shadow from front: Msg0 is a shadow, but Cal0 is a front with
    // Cal1 as its shadow. The order is therefore all shadows, Msg0 then Cal1, followed by the
    // fronts, Msg1 then Cal0.
    const struct {
        OverlayScale scale;
        std::vector<OverlayDraw> want;
    } cases[] = {
        {{},
         {{LabelId::Msg0, {11, 6, 783, 40}, "Hello", 720, true, true, kBlack},
          {LabelId::Cal1, {581, 578, 206, 16}, "12/24---9:05", 12, true, false, kSystem},
          {LabelId::Msg1, {10, 5, 783, 40}, "Hello", 720, true, true, kYellow},
          {LabelId::Cal0, {580, 577, 206, 16}, "12/24---9:05", 12, true, false, kYellow}}},
        {{2, 3, 2}, // a window twice as wide and three times as high: the text grows twice
         {{LabelId::Msg0, {22, 18, 1566, 120}, "Hello", 1440, true, true, kBlack},
          {LabelId::Cal1, {1162, 1734, 412, 48}, "12/24---9:05", 24, true, false, kSystem},
          {LabelId::Msg1, {20, 15, 1566, 120}, "Hello", 1440, true, true, kYellow},
          {LabelId::Cal0, {1160, 1731, 412, 48}, "12/24---9:05", 24, true, false, kYellow}}},
    };
    for (const auto &c : cases) {
        // Font sizes are clamped before they are scaled. In the second case 1000 becomes 720 and
        // then 720 x 2 = 1440, beyond the largest size a label may ask for. Places use the scale
        // of their own axis: left 11 x 2 = 22, top 6 x 3 = 18.
        const std::vector<OverlayDraw> list = OverlayDrawList(labels, c.scale, kSystem);
        // Must stop the test when the lengths differ, since the loop indexes both lists with the
        // same number.
        ASSERT_EQ(list.size(), c.want.size()) << c.scale.x;
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].id, c.want[i].id) << i;
            EXPECT_EQ(list[i].rect, c.want[i].rect) << i;
            EXPECT_EQ(list[i].text, c.want[i].text) << i;
            EXPECT_EQ(list[i].font_points, c.want[i].font_points) << i;
            EXPECT_EQ(list[i].bold, c.want[i].bold) << i;
            EXPECT_EQ(list[i].centred, c.want[i].centred) << i;
            EXPECT_EQ(list[i].color, c.want[i].color) << i;
        }
    }
    // The countdown, shown: a shadow in the system's colour under a yellow front, at its own size
    // when none is set.
    labels[static_cast<int>(LabelId::Days0)] = {true, "1 Days", 0};
    labels[static_cast<int>(LabelId::Days1)] = {true, "1 Days", 0};
    const std::vector<OverlayDraw> list = OverlayDrawList(labels, {}, kSystem);
    // Three shadows come first and three fronts after them, so the countdown's pair stands at 2
    // and 5.
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[2].id, LabelId::Days0);
    EXPECT_EQ(list[2].color, kSystem);
    EXPECT_EQ(list[2].font_points, 20.25);
    EXPECT_FALSE(list[2].bold);
    EXPECT_EQ(list[5].id, LabelId::Days1);
    EXPECT_EQ(list[5].color, kYellow);
    EXPECT_EQ(list[5].rect, (PixelRect{2, 562, 340, 32}));
}

// Counts to 25 December of the date's own year and goes negative after it, without moving on to
// the next Christmas. The leap day matters only before it has passed: 1 January gives 359 in 2024
// but 358 in 2026, while 1 March gives 299 in both 2023 and 2024. The year 2000 is a leap year
// although it ends a century.
TEST(ScenesOverlays, DaysUntilChristmas) {
    const struct {
        CivilDate date;
        std::int32_t days;
    } cases[] = {
        {{2026, 12, 25}, 0},  {{2026, 12, 24}, 1},  {{2026, 12, 26}, -1}, {{2026, 12, 31}, -6},
        {{2026, 12, 15}, 10}, {{2026, 1, 1}, 358},  {{2024, 1, 1}, 359},  {{2024, 3, 1}, 299},
        {{2023, 3, 1}, 299},  {{2000, 2, 29}, 300},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Overlays::DaysUntilChristmas(c.date), c.days)
            << c.date.year << "-" << c.date.month << "-" << c.date.day;
    // The wording is fixed: there is no singular for 1, and a negative count keeps its sign.
    EXPECT_EQ(Overlays::CountdownText(1), "1 Days Until Christmas");
    EXPECT_EQ(Overlays::CountdownText(-6), "-6 Days Until Christmas");
}

TEST(ScenesOverlays, SetUpShowsOnlyFlagsOfExactlyOne) {
    Rig rig;
    rig.overlays.ShowMessage = 1;
    rig.overlays.MessageText = "<b>Frohe</b> Weihnachten";
    rig.overlays.MessageFontSize = 20;
    rig.overlays.ShowCountdown = 1;
    rig.overlays.CountdownFontSize = 14;
    // Any value but 1 counts as off, so 2 hides the calendar and also keeps ClockStep from writing
    // to it.
    rig.overlays.ShowCalendar = 2;
    rig.clock.today = {2026, 12, 24};
    rig.overlays.SetUp();
    const auto &l = rig.view.labels;
    for (LabelId id : {LabelId::Msg0, LabelId::Msg1}) {
        // Markup in the message is plain text to the overlay and reaches both labels unchanged.
        EXPECT_EQ(l[static_cast<int>(id)], (LabelState{true, "<b>Frohe</b> Weihnachten", 20}));
    }
    for (LabelId id : {LabelId::Days0, LabelId::Days1}) {
        EXPECT_EQ(l[static_cast<int>(id)], (LabelState{true, "1 Days Until Christmas", 14}));
    }
    EXPECT_FALSE(l[static_cast<int>(LabelId::Cal0)].visible);
    rig.overlays.ClockStep(); // calendar off: nothing written
    EXPECT_EQ(l[static_cast<int>(LabelId::Cal1)].text, "");
}

TEST(ScenesOverlays, ControlCharactersAreDrawnAsTheSystemsLabelDoes) {
    // A tab becomes a space, and CR LF, a lone CR or a lone LF each become one line feed. Other
    // control characters vanish, DEL included, but what follows an escape character stays, hence
    // "[31m". Bytes from 0x80 up must survive as parts of UTF-8; where char is signed they are
    // negative, so a plain comparison with 0x20 would drop them. The string with a zero byte is
    // given its length, or it would end after "A".
    const struct {
        std::string stored, drawn;
    } cases[] = {
        {"Merry\tChristmas", "Merry Christmas"},
        {std::string("A\0B", 3), "AB"},
        {"Bell\a, escape\x1b[31m red, delete\x7f", "Bell, escape[31m red, delete"},
        {"Line one\r\nLine two\rLine three\nLine four",
         "Line one\nLine two\nLine three\nLine four"},
        {"\x01\x02\x1f", ""},
        {"Frohe Weihnachten \xc3\xa4\xe2\x82\xac", "Frohe Weihnachten \xc3\xa4\xe2\x82\xac"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LabelText(c.stored), c.drawn) << c.stored;
        Rig rig;
        rig.overlays.ShowMessage = 1;
        rig.overlays.MessageText = c.stored;
        rig.overlays.MessageFontSize = 20;
        rig.overlays.SetUp();
        for (LabelId id : {LabelId::Msg0, LabelId::Msg1})
            EXPECT_EQ(rig.view.labels[static_cast<int>(id)].text, c.drawn) << c.stored;
        // Cleaning applies only to the copy that is drawn.
        EXPECT_EQ(rig.overlays.MessageText, c.stored); // the stored message is kept as it is
    }
}

TEST(ScenesOverlays, ClockWritesDateAndTimeWhenCalendarIsOn) {
    Rig rig;
    rig.overlays.ShowCalendar = 1;
    rig.overlays.ShowMessage = -1;
    rig.overlays.SetUp();
    // A reference into the view's labels, so the checks further down see each later write without
    // fetching the label again.
    const auto &cal = rig.view.labels[static_cast<int>(LabelId::Cal0)];
    EXPECT_TRUE(cal.visible);
    EXPECT_EQ(cal.text, ""); // empty until the first clock step
    EXPECT_FALSE(rig.view.labels[static_cast<int>(LabelId::Msg0)].visible);
    rig.overlays.ClockStep();
    EXPECT_EQ(cal.text, "12/15/2026---9:05:03 PM");
    EXPECT_EQ(rig.view.labels[static_cast<int>(LabelId::Cal1)].text, "12/15/2026---9:05:03 PM");
    // Within the same second the labels stay as they are: the view is not told again.
    const int calls = rig.view.label_calls;
    rig.overlays.ClockStep();
    EXPECT_EQ(rig.view.label_calls, calls);
    rig.clock.time_text = "9:05:04 PM";
    rig.overlays.ClockStep();
    // Two calls, one for the calendar's front and one for its shadow.
    EXPECT_EQ(rig.view.label_calls, calls + 2);
    EXPECT_EQ(cal.text, "12/15/2026---9:05:04 PM");
}

// The layout is in twips, 15 to a pixel at the unscaled size. The message and calendar shadows are
// thus one pixel away from their fronts, and the countdown's is two.
TEST(ScenesOverlays, LayoutPutsShadowsRightOfAndBelowFronts) {
    const auto &l = OverlayLayouts();
    auto at = [&](LabelId id) { return l[static_cast<int>(id)]; };
    EXPECT_EQ(at(LabelId::Msg0).left - at(LabelId::Msg1).left, 15);
    EXPECT_EQ(at(LabelId::Cal1).top - at(LabelId::Cal0).top, 15);
    EXPECT_EQ(at(LabelId::Days0).left - at(LabelId::Days1).left, 30);
    EXPECT_TRUE(at(LabelId::Msg1).front && at(LabelId::Cal0).front && at(LabelId::Days1).front);
}

// Cover takes the larger of the two ratios, so no part of the window stays bare. For 800 x 600 on
// 1920 x 1080 these are 2.4 and 1.8: the picture becomes 1920 x 1440 and the 360 surplus rows are
// split, giving a top of -180. A window of no size leaves the picture at its own size, and an
// empty picture stays empty.
TEST(ScenesFit, PicturePlacement) {
    const struct {
        Size picture, window;
        PictureFit fit;
        PixelRect placed;
    } cases[] = {
        {{800, 600}, {1024, 768}, PictureFit::OwnSize, {0, 0, 800, 600}},
        {{800, 600}, {800, 600}, PictureFit::Cover, {0, 0, 800, 600}},
        {{800, 600}, {400, 300}, PictureFit::Cover, {0, 0, 400, 300}},
        {{800, 600}, {1920, 1080}, PictureFit::Cover, {0, -180, 1920, 1440}}, // top and bottom cut
        {{800, 600}, {1080, 1920}, PictureFit::Cover, {-740, 0, 2560, 1920}}, // sides cut
        {{800, 600}, {2560, 1440}, PictureFit::Cover, {0, -240, 2560, 1920}},
        {{800, 600}, {1280, 1024}, PictureFit::Cover, {-42, 0, 1365, 1024}},
        {{640, 480}, {1920, 1080}, PictureFit::Cover, {0, -180, 1920, 1440}},
        {{801, 601}, {1000, 1000}, PictureFit::Cover, {-166, 0, 1333, 1000}},
        {{800, 600}, {0, 0}, PictureFit::Cover, {0, 0, 800, 600}},
        {{0, 0}, {1920, 1080}, PictureFit::Cover, {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        const PixelRect r = PicturePlacement(c.picture, c.window, c.fit);
        EXPECT_EQ(r, c.placed) << c.picture.width << "x" << c.picture.height << " on "
                               << c.window.width << "x" << c.window.height << ": " << r.left << ","
                               << r.top << " " << r.width << "x" << r.height;
        // The cover rules mean nothing for a picture or window without area, nor for a picture
        // kept at its own size.
        if (c.fit == PictureFit::Cover && c.window.width > 0 && c.picture.width > 0) {
            // Covered, the overflow split evenly within a pixel.
            EXPECT_LE(r.left, 0);
            EXPECT_LE(r.top, 0);
            EXPECT_GE(r.left + r.width, c.window.width);
            EXPECT_GE(r.top + r.height, c.window.height);
            // The difference between the overflow on the right and on the left. An odd surplus
            // cannot be halved: 1365 on 1280 leaves 85, which is 42 on the left and 43 on the
            // right.
            EXPECT_LE(std::abs((r.left + r.width - c.window.width) + r.left), 1);
            EXPECT_LE(std::abs((r.top + r.height - c.window.height) + r.top), 1);
        }
    }
}

TEST(ScenesFit, OverlaysKeepTheirPlaceOnTheWindow) {
    const OverlayLayout &clock = OverlayLayouts()[2]; // Cal0: 8700, 8655, 3090 x 240 twips
    // The numbers below belong to the calendar's front, so the test stops here if the table's
    // third row is another label.
    ASSERT_EQ(clock.id, LabelId::Cal0);
    const OverlayScale own = OverlayScaleFor({1920, 1080}, PictureFit::OwnSize);
    EXPECT_EQ(own, (OverlayScale{1, 1, 1}));
    EXPECT_EQ(OverlayRect(clock, own), (PixelRect{580, 577, 206, 16}));
    const OverlayScale wide = OverlayScaleFor({1920, 1080}, PictureFit::Cover);
    // Each axis follows the window, 1920 / 800 = 2.4 and 1080 / 600 = 1.8, and the text takes the
    // smaller so that it does not outgrow its box. The picture's own cover scale would push labels
    // into the part that is cut off.
    EXPECT_EQ(wide, (OverlayScale{2.4, 1.8, 1.8}));
    // The height of 28 is the distance between the rounded edges: the bottom, 593 x 1.8 = 1067.4,
    // gives 1067 and the top, 577 x 1.8 = 1038.6, gives 1039. Rounding 16 x 1.8 = 28.8 by itself
    // would give 29.
    EXPECT_EQ(OverlayRect(clock, wide), (PixelRect{1392, 1039, 494, 28}));
    const OverlayScale small = OverlayScaleFor({400, 300}, PictureFit::Cover);
    EXPECT_EQ(small, (OverlayScale{0.5, 0.5, 0.5}));
    EXPECT_EQ(OverlayRect(clock, small), (PixelRect{290, 288, 103, 8}));
    // Every label stays inside the window at any size.
    for (const Size window : {Size{400, 300}, Size{1920, 1080}, Size{1080, 1920}, Size{3840, 1080}})
        for (const OverlayLayout &layout : OverlayLayouts()) {
            const PixelRect r = OverlayRect(layout, OverlayScaleFor(window, PictureFit::Cover));
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.left + r.width, window.width) << window.width << "x" << window.height;
            EXPECT_LE(r.top + r.height, window.height) << window.width << "x" << window.height;
        }
}

// A JPEG's head, then `scans` scan starts with a little data each.
std::string JpegWithScans(int scans, std::string_view head = "\xFF\xD8") {
    std::string bytes(head);
    bytes += "\xFF\xC2\x00\x02";
    // Each scan takes seven bytes: the marker FF DA, a length of 2 that covers only itself, then
    // FF 00, which is an escaped data byte and no marker, and one byte more.
    for (int i = 0; i < scans; ++i)
        bytes += std::string("\xFF\xDA\x00\x02\xFF\x00\x12", 7);
    return bytes + "\xFF\xD9";
}

// The limit is inclusive: exactly kMostJpegScans scans pass. Data that does not open with FF D8 is
// not counted at all, however many scan markers follow.
TEST(ScenesJpegScans, MoreThanTheLimitIsTooMuchInPiecesOfAnySize) {
    const struct {
        const char *what;
        std::string bytes;
        bool too_many;
    } cases[] = {
        {"one scan", JpegWithScans(1), false},
        {"the limit", JpegWithScans(kMostJpegScans), false},
        {"one past it", JpegWithScans(kMostJpegScans + 1), true},
        {"no JPEG", JpegWithScans(kMostJpegScans + 1, "\xFF\xD9"), false},
        {"ahead of its start", JpegWithScans(kMostJpegScans + 1, "x\xFF\xD8"), false},
        {"empty", "", false},
    };
    // With pieces of one byte, FF and DA arrive in separate calls, so the counter has to carry a
    // half-read marker from one Feed to the next. 65536 puts the whole input into a single call.
    for (const auto &c : cases)
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1} << 16}) {
            SCOPED_TRACE(std::string(c.what) + " in pieces of " + std::to_string(piece));
            JpegScanCount count;
            for (std::size_t at = 0; at < c.bytes.size(); at += piece)
                count.Feed(std::string_view(c.bytes).substr(at, piece));
            EXPECT_EQ(count.TooMany(), c.too_many);
            // Two things settle the count early: one scan too many, or a start that is no JPEG's.
            // Empty input settles nothing, and the length check keeps the index within the string.
            EXPECT_EQ(count.Settled(), c.too_many || (c.bytes.size() >= 2 && c.bytes[1] != '\xD8'));
        }
    // The count settles at the scan past the limit: the rest of the file need not be read.
    JpegScanCount count;
    const std::string bytes = JpegWithScans(kMostJpegScans + 1);
    std::size_t fed = 0;
    for (; fed < bytes.size() && !count.Settled(); ++fed)
        count.Feed(bytes.substr(fed, 1));
    EXPECT_EQ(count.Scans(), kMostJpegScans + 1);
    // The count settles on the second byte of the last scan's marker. That leaves the five other
    // bytes of the scan and the two of the end marker.
    EXPECT_EQ(fed, bytes.size() - 7); // its data and the end are left
}

// Reads `bytes` like a file: piece by piece, or one byte at a time with skips.
ReadBytes ReaderOf(const std::string &bytes, std::size_t &at) {
    // Holds references to `bytes` and `at`, so both must outlive the reader. The position stays
    // with the caller, who can tell from it whether anything was read; at the end of the data the
    // reader returns 0.
    return [&bytes, &at](char *buffer, std::size_t room) {
        const std::size_t got = std::min(room, bytes.size() - at);
        bytes.copy(buffer, got, at);
        at += got;
        return got;
    };
}
// Gives out bytes as 0 to 255 and -1 at the end. Without the cast to unsigned char, a byte FF
// could be mistaken for the end where char is signed. It holds references, like the reader above.
ByteSource SourceOf(const std::string &bytes, std::size_t &at) {
    return {[&bytes, &at]() -> int {
                return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : -1;
            },
            [&bytes, &at](long count) {
                // A skip may land exactly on the end but not beyond it, and a refused skip leaves
                // the position where it was.
                if (at + static_cast<std::size_t>(count) > bytes.size())
                    return false;
                at += static_cast<std::size_t>(count);
                return true;
            }};
}

// Both sides must be at least 1 and at most kLargestPictureSide, and their product must stay
// within the pixel budget, which may be used up exactly: 480000 pixels fit 480000 but not 479999.
// The rows with an oversized side get a huge budget, so only the side can be the reason for the
// refusal.
TEST(ScenesPictureLimits, SizesThatFitAndWhyOthersAreRefused) {
    const struct {
        std::int64_t width, height, pixels;
        bool fits;
    } cases[] = {
        {800, 600, 800 * 600, true},
        {kLargestPictureSide, 1, kLargestPictureSide, true},
        {kLargestPictureSide + 1, 1, std::int64_t{1} << 40, false},
        {1, kLargestPictureSide + 1, std::int64_t{1} << 40, false},
        {0, 600, 1 << 20, false},
        {800, 0, 1 << 20, false},
        {-1, 600, 1 << 20, false},
        {800, 600, 800 * 600 - 1, false}, // one pixel past the budget
    };
    for (const auto &c : cases)
        EXPECT_EQ(PictureSizeFits(c.width, c.height, c.pixels), c.fits)
            << c.width << " x " << c.height << " within " << c.pixels;
    EXPECT_EQ(DeclaredSizeWhy(20000, 10), "declared size 20000 x 10");
}

// The size is checked first, so a file above the limit is refused without reading a byte. An
// unknown size does not refuse the file but leaves the decision to the scan count. With no reader
// there is nothing to count, and the file is let through. The sizes are stated by the rows and
// need not match the bytes.
TEST(ScenesPictureLimits, FilesRefusedBeforeTheDecoderReadsThem) {
    const std::string many = JpegWithScans(kMostJpegScans + 1), few = JpegWithScans(3);
    const struct {
        const char *what;
        std::optional<std::int64_t> size;
        const std::string *bytes; // nothing: cannot be read ahead
        std::optional<std::string> why;
        bool read;
    } cases[] = {
        {"a scene", 300000, &few, std::nullopt, true},
        {"too many scans", 300000, &many, "more than 100 scans", true},
        {"too large, not read", kLargestPictureFile + 1, &few, "file of 268435457 bytes", false},
        {"the largest size", kLargestPictureFile, &few, std::nullopt, true},
        {"size unknown", std::nullopt, &many, "more than 100 scans", true},
        {"unreadable", 300000, nullptr, std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t at = 0;
        const ReadBytes read = c.bytes ? ReaderOf(*c.bytes, at) : ReadBytes{};
        EXPECT_EQ(RefusedUnread(c.size, read), c.why);
        // The position moves only when the reader is called, so it shows whether the file was
        // touched.
        EXPECT_EQ(at > 0, c.read);
    }
}

TEST(ScenesPictureLimits, TheSizeAJpegDeclaresIsReadFromItsFrameHeader) {
    // SOI, an APP0 segment of 16 bytes, fill bytes, a restart marker, then a frame header of
    // height 600 and width 800.
    const std::string app0 = std::string("\xFF\xE0\x00\x10", 4) + std::string(14, 'j');
    // After the marker come the length 17, the precision 8, then height 0x0258 = 600 ahead of
    // width 0x0320 = 800. The header stops there although its length promises more, so the size
    // must be found without reading the whole segment.
    const std::string frame = std::string("\xFF\xC0\x00\x11\x08\x02\x58\x03\x20", 9);
    const std::string head = "\xFF\xD8";
    // Expected pairs are width first, the reverse of the order in the file. A segment's length
    // includes its own two bytes, so 4 skips AA BB and 1 is invalid. FF C4 lies among the frame
    // markers' numbers but is a Huffman table and has to be skipped. A scan or the end of the
    // image ahead of any frame gives no size.
    const struct {
        const char *what;
        std::string bytes;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    } cases[] = {
        {"baseline", head + app0 + frame, std::pair{800u, 600u}},
        {"progressive", head + std::string("\xFF\xC2\x00\x11\x08\x00\x26\x00\x32", 9),
         std::pair{50u, 38u}},
        {"fill bytes and a restart marker", head + "\xFF\xFF\xFF\xD0" + app0 + frame,
         std::pair{800u, 600u}},
        {"a huffman table is no frame", head + std::string("\xFF\xC4\x00\x04\xAA\xBB", 6) + frame,
         std::pair{800u, 600u}},
        {"no JPEG", "\x89PNG" + app0 + frame, std::nullopt},
        {"scan data before any frame", head + "\xFF\xDA\x00\x02" + frame, std::nullopt},
        {"its end before any frame", head + "\xFF\xD9" + frame, std::nullopt},
        {"no marker where one belongs", head + "x" + frame, std::nullopt},
        {"a segment past the end", head + std::string("\xFF\xE1\x40\x00", 4), std::nullopt},
        {"a segment too short", head + std::string("\xFF\xE1\x00\x01", 4) + frame, std::nullopt},
        {"a frame header cut short", head + frame.substr(0, 8), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t at = 0;
        const auto size = JpegDeclaredSize(SourceOf(c.bytes, at));
        // Stops on a mismatch, because the comparisons below read both optionals after testing
        // only one.
        ASSERT_EQ(size.has_value(), c.size.has_value());
        if (size) {
            EXPECT_EQ(size->width, c.size->first);
            EXPECT_EQ(size->height, c.size->second);
        }
    }
}

} // namespace
} // namespace glimmer
