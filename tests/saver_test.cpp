// The saver window's load sequence, input, close-down, and the start-up routine.
#include <gtest/gtest.h>

#include <algorithm>

#include "fakes.hpp"
#include "saver/input_grab.hpp"
#include "saver/saver_window.hpp"
#include "startup/main_flow.hpp"

namespace glimmer {
namespace {

using test::FakeClock;
using test::FakeFlag;
using test::FakeSound;
using test::FakeSurface;
using test::FakeTimer;
using test::FakeView;
using test::FakeWindow;
using test::MapStore;
using test::ProgramEnded;
using test::ScriptedRandom;

using Log = std::vector<std::string>;

class LoggingWindow : public FakeWindow {
  public:
    LoggingWindow(Log &log, PixelSurface *surface) : FakeWindow({800, 600}, surface), log_(log) {}
    // Returns the member below instead of the base's fixed size, so a test can shrink the window
    // before it calls OnResized.
    Size ClientSize() const override { return client; }
    Size client{800, 600};
    void Show() override {
        log_.push_back("show");
        FakeWindow::Show();
    }
    void SetPointerShown(bool shown) override {
        log_.push_back(shown ? "pointer shown" : "pointer hidden");
        FakeWindow::SetPointerShown(shown);
    }
    // A run of event processings in a row gives one "events" entry, so the expected logs fix where
    // events are let through but not how often. The entry is written before the base delivers the
    // queue, so whatever the queued events log comes after it.
    void ProcessPendingEvents() override {
        if (log_.empty() || log_.back() != "events")
            log_.push_back("events");
        FakeWindow::ProcessPendingEvents();
    }
    PixelSurface *DrawingSurface() override {
        log_.push_back("surface");
        return FakeWindow::DrawingSurface();
    }

  private:
    Log &log_;
};

// Logs only the write of SetReg, as one mark for the whole set of first-run defaults; the other
// keys are stored without an entry. The mark is written before the store answers, so it does not
// prove that the write succeeded.
class LoggingStore : public MapStore {
  public:
    explicit LoggingStore(Log &log) : log_(log) {}
    StoreWrite Write(std::string_view section, std::string_view key,
                     std::string_view value) override {
        if (key == "SetReg")
            log_.push_back("defaults written");
        return MapStore::Write(section, key, value);
    }

  private:
    Log &log_;
};

class LoggingDisplay : public DisplayModeSteps {
  public:
    explicit LoggingDisplay(Log &log) : log_(log) {}
    void FillDisplayModeList() override { log_.push_back("fill"); }
    void OrigSetting() override { log_.push_back("orig"); }
    void SelectFromList() override { log_.push_back("select"); }
    void ClickButton() override { log_.push_back("switch"); }
    // Logs first and then runs the hook, so anything the hook lets through appears after
    // "restore". The hook is empty unless a test sets it.
    void RestoreOriginalMode() override {
        log_.push_back("restore");
        if (during_restore)
            during_restore();
    }
    // What the platform does while the mode goes back.
    std::function<void()> during_restore;

  private:
    Log &log_;
};

// Passes on five kinds of event and drops the rest, so a new trace line elsewhere does not upset
// the tests that compare the whole log.
class LoggingTrace : public TraceSink {
  public:
    explicit LoggingTrace(Log &log) : log_(log) {}
    // The event starts after the second space: in "12:00 t snow.paused ..." the spaces are at 5
    // and 7, so it starts at 8. The line's last character is cut off, as the expected entries do
    // not have it.
    void WriteLine(std::string_view line) override {
        // "<time> <program> <event> ..." -> the event and its fields
        const auto event = line.substr(line.find(' ', line.find(' ') + 1) + 1);
        if (event.starts_with("snow.restart") || event.starts_with("saver.end") ||
            event.starts_with("saver.resized") || event.starts_with("snow.paused") ||
            event.starts_with("snow.resumed"))
            log_.emplace_back(event.substr(0, event.size() - 1));
    }

  private:
    Log &log_;
};

// One saver on fakes that all write to a single log, so the order between window, store, display
// and trace can be checked. log comes first because the others keep references to it, and saver
// comes last because it is built from everything above it.
struct Rig {
    explicit Rig(const ModeRules &rules = kFullScreenRules)
        : surface(800, 600, 0x00102030), window(log, &surface), store(log), display(log), sink(log),
          trace(&sink, "t"), saver({window, view, timer1, timer2, timer3, timer_midi, store, random,
                                    clock, sound, flag, &display, trace},
                                   "/data/", rules) {
        view.log = &log;
        // Can be set only here, after the members are built, because it points into the saver's
        // own snow.
        surface.notes = &saver.snow.Unpresented();
    }
    // The saver as it runs after a complete load.
    void Loaded() {
        // Runs the real load and then forgets its entries. A test that starts with this sees in
        // the log only what it causes itself.
        saver.Load();
        log.clear();
    }
    void TickTimer3(int n) {
        for (int i = 0; i < n; ++i)
            saver.OnTimer3();
    }
    Log log;
    FakeSurface surface;
    LoggingWindow window;
    FakeView view;
    FakeTimer timer1, timer2, timer3, timer_midi;
    LoggingStore store;
    ScriptedRandom random;
    FakeClock clock;
    FakeSound sound;
    FakeFlag flag;
    LoggingDisplay display;
    LoggingTrace sink;
    Trace trace;
    SaverWindow saver;
};

TEST(SaverLoad, StepsInOrderOnAnEmptyStore) {
    Rig rig;
    EXPECT_TRUE(rig.timer3.enabled); // from the window's creation
    EXPECT_TRUE(rig.timer_midi.enabled);
    rig.saver.Load();
    // The whole order is fixed, not just the set of steps. Among other things, the pointer is
    // hidden before the window shows, and the drawing surface is asked for only after the window
    // is shown and events have been processed.
    const Log expected = {
        "fill",
        "orig",
        "select",
        "switch", // the display first, before any setting is read
        "defaults written",
        "picture /data/BMP/scene1.jpg",
        "snow.restart flakes=0", // the scene's restart: no surface yet, no flakes read yet
        "events",
        "pointer hidden",
        "show",
        "events",
        "surface",
        "snow.restart flakes=2000",
        "events", // Option1Click restarts: timer is on
        "snow.restart flakes=2000",
        "events",
    };
    EXPECT_EQ(rig.log, expected);
    EXPECT_TRUE(rig.timer1.enabled);
    EXPECT_TRUE(rig.timer2.enabled);
    EXPECT_EQ(rig.saver.scenes.RotateInterval, 60);
    EXPECT_EQ(rig.saver.MouseSensitivity, 4);
    // An exact comparison is fine for this float: 0.875 is 7/8, which binary holds without
    // rounding.
    EXPECT_EQ(rig.saver.snow.MinXSpeed, 0.875f); // wind 3, weight 5, random 5
    EXPECT_EQ(rig.saver.playlist.SongEnabled[7], 1);
    EXPECT_EQ(rig.saver.playlist.SongEnabled[8], 0);
    EXPECT_EQ(rig.saver.overlays.MessageText, "Merry Christmas");
}

// A second saver is built on the rig's fakes because this test needs the settings events, which
// LoggingTrace would drop. Its own sink keeps every line.
TEST(SaverLoad, FirstRunDefaultsThatCannotBeStoredStillApply) {
    Rig rig;
    test::MemoryTraceSink lines;
    const Log &traced = lines.lines;
    const Trace trace(&lines, "t");
    SaverWindow saver({rig.window, rig.view, rig.timer1, rig.timer2, rig.timer3, rig.timer_midi,
                       rig.store, rig.random, rig.clock, rig.sound, rig.flag, &rig.display, trace},
                      "/data/");
    // Set after the savers are built and before the load, so it is the load's writing of the
    // defaults that fails.
    rig.store.fail = {StoreFault::ReadOnly, "Read-only file system"};
    saver.Load();

    EXPECT_TRUE(rig.store.values.empty());
    EXPECT_EQ(saver.snow.FlakeCount, 2000);
    EXPECT_EQ(saver.snow.Wind, 3);
    EXPECT_EQ(saver.MouseSensitivity, 4);
    EXPECT_EQ(saver.overlays.MessageText, "Merry Christmas");
    EXPECT_EQ(saver.playlist.SongEnabled[7], 1);
    EXPECT_EQ(saver.playlist.SongEnabled[8], 0);
    // Reading again is the hard part: the store is still empty, so song 8 can stay off only if the
    // defaults are remembered for the whole run.
    saver.playlist.KeyS(); // the song flags are read again, still from the run's memory
    EXPECT_EQ(saver.playlist.SongEnabled[8], 0);
    EXPECT_EQ(saver.playlist.SongEnabled[1], 1);
    const auto has = [&traced](std::string_view event) {
        return std::any_of(traced.begin(), traced.end(), [event](const std::string &line) {
            return line.find(event) != std::string::npos;
        });
    };
    EXPECT_FALSE(has("settings.initialised"));
    EXPECT_TRUE(has("settings.not_stored keys=56 stored=0 why=read-only"));
}

TEST(SaverLoad, NoSceneBuildsTheFieldOnceAndKeepsTheBuiltInPicture) {
    Rig rig;
    // SetReg "2" marks the store as already initialised, so the load writes no defaults over the
    // values a test puts in. Several tests below use it for the same reason.
    rig.store.Set("Settings", "SetReg", "2");
    for (int n = 1; n <= 10; ++n)
        rig.store.Set("Settings", "BG" + std::to_string(n), "0");
    rig.store.Set("Settings", "CkRotate", "0");
    // Rotation is off but its interval is still read: RotateInterval becomes 5 while timer2 stays
    // disabled.
    rig.store.Set("Settings", "RotateBG", "5");
    rig.saver.Load();
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "snow.restart flakes=1"), 1);
    EXPECT_TRUE(rig.view.pictures.empty());
    EXPECT_EQ(rig.saver.scenes.CurrentScene, 0);
    EXPECT_FALSE(rig.timer2.enabled);
    EXPECT_EQ(rig.saver.scenes.RotateInterval, 5);
    EXPECT_EQ(rig.saver.snow.FlakeCount, 1); // missing keys read "1" once initialised
}

TEST(SaverLoad, SoundOffAndOverlaysFromTheStore) {
    Rig rig;
    rig.store.Set("Settings", "SetReg", "2");
    rig.store.Set("Music1", "SoundOff", "10");
    rig.store.Set("System", "ShowMsg", "1");
    rig.store.Set("System", "Message", "Hi");
    rig.saver.Load();
    // The store holds minutes and the playlist counts seconds: 10 * 60 = 600.
    EXPECT_EQ(rig.saver.playlist.SoundOffSeconds, 600);
    EXPECT_EQ(rig.view.labels[static_cast<int>(LabelId::Msg1)], (LabelState{true, "Hi", 1}));
}

TEST(SaverLoad, KeyDuringTheLoadEndsTheSaverAtOnce) {
    Rig rig;
    // A key released as soon as the window shows, handled at the next event processing.
    std::function<void()> key = [&] {
        if (rig.window.shown)
            rig.saver.OnKeyUp(Key::Other);
        else
            rig.window.queue.push_back(key);
    };
    rig.window.queue.push_back(key);
    // The exception leaves Load from inside its event processing, so the steps after that point,
    // such as building the full field, never run.
    EXPECT_THROW(rig.saver.Load(), ProgramEnded);
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "snow.restart flakes=2000"), 0);
    EXPECT_EQ(rig.log.back(), "saver.end cause=key");
    EXPECT_FALSE(rig.flag.running);
    EXPECT_TRUE(rig.window.pointer_shown); // hidden, then shown again
    EXPECT_EQ(rig.window.pointer_changes, 2);
}

// Each key press moves the count by 100, and Down stops at 100: 150 - 100 = 50 is raised to 100.
// For -32768 the floor must apply before the result is cut to 16 bits, where -32868 would turn
// into 32668. Up has no such limit: 32700 + 100 = 32800 becomes 32800 - 65536 = -32736.
TEST(SaverKeys, UpAndDownChangeTheFlakeCount) {
    const struct {
        Key key;
        std::int16_t before, after;
        std::int32_t particles;
    } cases[] = {
        {Key::Down, 150, 100, 100},    {Key::Down, 250, 150, 150},    {Key::Down, 201, 101, 101},
        {Key::Down, 100, 100, 100},    {Key::Down, -32768, 100, 100}, {Key::Up, 2000, 2100, 2100},
        {Key::Up, 32700, -32736, 500}, // wraps to a negative count: 500 flakes
    };
    for (const auto &c : cases) {
        Rig rig;
        rig.Loaded();
        // Set directly after the load, so the key starts from exactly this count and not from the
        // default of 2000.
        rig.saver.snow.FlakeCount = c.before;
        rig.saver.OnKeyUp(c.key);
        EXPECT_EQ(rig.saver.snow.FlakeCount, c.after) << c.before;
        EXPECT_EQ(rig.saver.snow.ParticleCount, c.particles) << c.before;
        EXPECT_EQ(rig.sound.stops, 0);
    }
}

TEST(SaverKeys, EveryOtherKeyEndsTheSaverAndGivesEverythingBack) {
    for (Key key : {Key::Other, Key::Escape, Key::Enter}) {
        Rig rig;
        rig.Loaded();
        // The flag and the sound are turned on by hand, so that the checks below show the
        // close-down turning them off and not just finding them off.
        rig.flag.running = true;
        rig.sound.playing = true;
        EXPECT_THROW(rig.saver.OnKeyUp(key), ProgramEnded) << static_cast<int>(key);
        EXPECT_FALSE(rig.sound.playing);
        EXPECT_EQ(rig.log, (Log{"pointer shown", "restore", "saver.end cause=key"}));
        EXPECT_FALSE(rig.flag.running);
    }
}

// No Timer3 tick has run, so a mouse move would still be ignored here; buttons and clicks do not
// wait for the arming. The second rig is needed because the first saver has already ended.
TEST(SaverKeys, ClicksAndButtonsEndTheSaverBeforeArming) {
    Rig rig;
    rig.Loaded();
    EXPECT_THROW(rig.saver.OnMouseUp(), ProgramEnded);
    Rig other;
    other.Loaded();
    EXPECT_THROW(other.saver.OnClick(), ProgramEnded);
    EXPECT_EQ(other.log.back(), "saver.end cause=click");
}

TEST(SaverMouse, ArmsOnTheFifthTickOfTimer3) {
    Rig rig;
    rig.Loaded();
    rig.store.Set("System", "MouseSen", "1");
    rig.saver.MouseSensitivity = 1;
    // Four ticks are one short of arming. The move that follows is not even counted, so it cannot
    // add to the moves made after arming.
    rig.TickTimer3(4);
    rig.saver.OnMouseMove(); // ignored: not armed
    EXPECT_EQ(rig.saver.MouseMoves, 0);
    rig.TickTimer3(1);
    EXPECT_EQ(rig.saver.MouseArmed, kTrue);
    // With a sensitivity of 1 the first counted move is enough to end the saver.
    EXPECT_THROW(rig.saver.OnMouseMove(), ProgramEnded);
    EXPECT_EQ(rig.log.back(), "saver.end cause=mouse");
}

// Moves at the given seconds since midnight; true when the saver ended on the last of them.
bool MovesEnd(std::int16_t sensitivity, std::vector<double> times, Rig &rig) {
    rig.Loaded();
    // Has to follow the load, which sets the sensitivity from the settings and would overwrite the
    // case's value.
    rig.saver.MouseSensitivity = sensitivity;
    // Five ticks arm the mouse, so that each move below is counted.
    rig.TickTimer3(5);
    for (double t : times) {
        rig.clock.seconds = t;
        try {
            rig.saver.OnMouseMove();
        } catch (const ProgramEnded &) {
            // Returns at the first move that ends the saver, so later times in the list are not
            // played. The rig belongs to the caller, who reads MouseMoves from it when nothing
            // ended.
            return true;
        }
    }
    return false;
}

TEST(SaverMouse, CountingWindow) {
    // Each move is counted first, and only then is its distance from the window's start checked.
    // With 100, 101, 102, 113 the last move is the fourth: at sensitivity 4 it ends the saver, at
    // 5 it lies 13 s after the start and sets the count back to 0. A stored start of 0 means no
    // window yet, so after 0.3 the move at 9 becomes the start, 12 is only 3 s later, and the
    // count reaches 3.
    const struct {
        std::int16_t sensitivity;
        std::vector<double> times;
        bool ends;
        std::int16_t moves_after; // when it did not end
    } cases[] = {
        {4, {100, 101, 102, 103}, true, 0},
        {4, {100, 101, 102, 113}, true, 0},       // the late move counts before the window closes
        {5, {100, 101, 102, 113}, false, 0},      // ... here it closes the window instead
        {5, {100, 101, 102, 113, 114}, false, 1}, // and the next move counts as 1
        {4, {100, 100.4, 110.0, 110.4}, true, 0}, // exactly 10 s keeps the window open
        {3, {100, 110.6, 111}, false, 1},         // more than 10 s: a new count
        {2, {86399, 3}, true, 0},                 // across midnight the window stays open
        {5, {0.3, 9, 12}, false, 3}, // a first move just after midnight stores 0: 9 opens
        {1, {100}, true, 0},
    };
    for (const auto &c : cases) {
        Rig rig;
        EXPECT_EQ(MovesEnd(c.sensitivity, c.times, rig), c.ends)
            << c.sensitivity << " " << ::testing::PrintToString(c.times);
        // After an end MouseMoves has no expected value, so moves_after is only a filler in those
        // cases.
        if (!c.ends) {
            EXPECT_EQ(rig.saver.MouseMoves, c.moves_after) << ::testing::PrintToString(c.times);
        }
    }
}

TEST(SaverClose, ClosedFromOutsideErasesTheFlakesAndGivesEverythingBack) {
    Rig rig;
    rig.Loaded();
    // Fifty steps put flakes over the picture, so the close has something to erase.
    for (int i = 0; i < 50; ++i)
        rig.saver.OnTimer1();
    rig.flag.running = true;
    EXPECT_THROW(rig.saver.OnClosedFromOutside("signal"), ProgramEnded);
    EXPECT_EQ(rig.log, (Log{"pointer shown", "restore", "saver.end cause=signal"}));
    EXPECT_FALSE(rig.flag.running);
    // The surface was filled with this one colour, so any pixel that differs is a flake left
    // behind or a wrongly restored background.
    EXPECT_TRUE(std::all_of(rig.surface.Image().begin(), rig.surface.Image().end(),
                            [](ColorValue c) { return c == 0x00102030; }));
}

TEST(SaverClose, NothingOfTheSaverRunsOnceTheCloseDownHasBegun) {
    // Events that the platform delivers while the saver gives things back: the mode restore
    // lets them through, as a window system announcing the change to its windows does.
    const struct {
        const char *what;
        std::function<void(SaverWindow &)> event;
    } cases[] = {
        {"a second key", [](SaverWindow &s) { s.OnKeyUp(Key::Other); }},
        {"Up", [](SaverWindow &s) { s.OnKeyUp(Key::Up); }},
        {"N", [](SaverWindow &s) { s.OnKeyUp(Key::N); }},
        {"S", [](SaverWindow &s) { s.OnKeyUp(Key::S); }},
        {"a song tick", [](SaverWindow &s) { s.OnTimerMidi(); }},
        {"a snow tick", [](SaverWindow &s) { s.OnTimer1(); }},
        {"a Timer2 tick", [](SaverWindow &s) { s.OnTimer2(); }},
        {"a Timer3 tick", [](SaverWindow &s) { s.OnTimer3(); }},
        {"a button", [](SaverWindow &s) { s.OnMouseUp(); }},
        {"a click", [](SaverWindow &s) { s.OnClick(); }},
        {"a move", [](SaverWindow &s) { s.OnMouseMove(); }},
        {"a close", [](SaverWindow &s) { s.OnClosedFromOutside("closed"); }},
    };
    for (const auto &c : cases) {
        Rig rig;
        // With the store marked as initialised, keys that are not set read as "1", which is where
        // the sensitivity of 1 comes from.
        rig.store.Set("Settings", "SetReg", "2");
        rig.store.Set("System", "Calendar", "1");
        rig.store.Set("Settings", "CkRotate", "1");
        rig.Loaded();
        rig.TickTimer3(5); // armed, sensitivity 1: a move would end the saver
        // Starts one song, so that the check for exactly one stop has something to count and a
        // second song would show as a second entry in played.
        rig.saver.OnTimerMidi();
        ASSERT_EQ(rig.sound.played.size(), 1u);
        rig.flag.running = true;
        // Makes the restore deliver the queue, so the case's event arrives in the middle of the
        // close-down, after the pointer is back and before the saver.end trace.
        rig.display.during_restore = [&] { rig.window.ProcessPendingEvents(); };
        rig.window.queue.push_back([&] { c.event(rig.saver); });
        // These values are taken after all the set-up and just before the key, so any later change
        // must come from the close-down or from the event delivered during it.
        const long writes = rig.surface.writes;
        const auto labels = rig.view.labels;
        const std::int32_t ticks = rig.saver.ArmTicks;
        rig.clock.time_text = "9:05:04 PM"; // a clock step would show it

        EXPECT_THROW(rig.saver.OnKeyUp(Key::Other), ProgramEnded) << c.what;
        // A single saver.end with the cause "key" shows that a second key, a click or a close
        // arriving in between starts no second close-down and does not replace the cause.
        EXPECT_EQ(rig.log, (Log{"pointer shown", "restore", "events", "saver.end cause=key"}))
            << c.what;
        EXPECT_EQ(rig.sound.stops, 1) << c.what;
        EXPECT_EQ(rig.sound.played.size(), 1u) << c.what;
        EXPECT_TRUE(rig.window.pointer_shown) << c.what;
        EXPECT_EQ(rig.surface.writes, writes) << c.what;
        EXPECT_EQ(rig.view.labels, labels) << c.what;
        EXPECT_EQ(rig.saver.ArmTicks, ticks) << c.what;
        EXPECT_FALSE(rig.flag.running) << c.what;
        for (const FakeTimer *t : {&rig.timer1, &rig.timer2, &rig.timer3, &rig.timer_midi})
            EXPECT_FALSE(t->enabled) << c.what;
    }
}

// The pointer's display count: the window is told "hidden" when the count falls below 0 and
// "shown" when it is back at 0, and nothing in between.
TEST(SaverPointer, TheCountDecidesWhenTheWindowHidesOrShowsIt) {
    // Hiding twice takes the count 0, -1, -2, and one show brings it to -1, so the pointer stays
    // hidden. Showing first goes 0, 1, and one hide only returns it to 0, so the window is told
    // nothing.
    const struct {
        std::vector<bool> calls; // true: show, false: hide
        std::vector<std::string> told;
        std::int32_t count;
    } cases[] = {
        {{false, true}, {"pointer hidden", "pointer shown"}, 0},
        {{false, false, true}, {"pointer hidden"}, -1},
        {{false, false, true, true}, {"pointer hidden", "pointer shown"}, 0},
        {{true, false}, {}, 0},
        {{true, false, false}, {"pointer hidden"}, -1},
        {{}, {}, 0},
    };
    for (const auto &c : cases) {
        Log log;
        // The surface may be null here, because the pointer count never asks the window to draw.
        LoggingWindow window(log, nullptr);
        PointerCount pointer(window);
        for (const bool show : c.calls)
            pointer.ShowPointer(show);
        EXPECT_EQ(log, c.told) << c.calls.size() << " calls";
        EXPECT_EQ(pointer.Count(), c.count);
        EXPECT_EQ(window.pointer_shown, c.count >= 0);
    }
}

// The position in this table is the index that the session passes on when it makes a timer.
// Reordering the entries would therefore connect ticks to other handlers.
TEST(SaverTimers, TheTableGivesEachTimerItsPeriodAndHandler) {
    const struct {
        int period_ms;
        void (SaverWindow::*handler)();
        const char *what;
    } expected[] = {
        {30, &SaverWindow::OnTimer1, "Timer1: the snow's step"},
        {1000, &SaverWindow::OnTimer2, "Timer2: rotation, then the clock"},
        {1000, &SaverWindow::OnTimer3, "Timer3: sound-off count, then mouse arming"},
        {1000, &SaverWindow::OnTimerMidi, "TimerMIDI: the next song"},
    };
    // Checked first with an ASSERT, because the loop indexes both tables with the same count.
    ASSERT_EQ(kSaverTimerCount, std::size(expected));
    for (std::size_t i = 0; i < kSaverTimerCount; ++i) {
        EXPECT_EQ(kSaverTimers[i].period_ms, expected[i].period_ms) << expected[i].what;
        EXPECT_TRUE(kSaverTimers[i].handler == expected[i].handler) << expected[i].what;
    }
}

TEST(SaverTimers, Timer2RotatesThenWritesTheClock) {
    Rig rig;
    rig.store.Set("Settings", "SetReg", "2");
    // The calendar has to be on, since its label is where the clock's text appears; one tick of
    // Timer2 is enough to write it.
    rig.store.Set("System", "Calendar", "1");
    rig.saver.Load();
    rig.saver.OnTimer2();
    EXPECT_EQ(rig.view.labels[static_cast<int>(LabelId::Cal0)].text, "12/15/2026---9:05:03 PM");
}

TEST(SaverTimers, StepsWaitWhileTheMonitorIsPoweredDown) {
    Rig rig;
    rig.Loaded();
    const auto before = rig.surface.Image();
    // Copies position and saved background of each flake, counting from 1 as FlakeAt does. The
    // image alone would not show a step that moved the flakes in memory without drawing them.
    const auto field = [&rig] { // where the flakes are and what they saved: no step has read
        std::vector<std::tuple<float, float, ColorValue>> flakes;
        for (std::int32_t k = 1; k <= rig.saver.snow.ParticleCount; ++k) {
            const Snowfall::Flake f = rig.saver.snow.FlakeAt(k);
            flakes.emplace_back(f.x, f.y, f.back);
        }
        return flakes;
    };
    const auto flakes = field();
    const long writes = rig.surface.writes;
    const int presents = rig.surface.presents;
    rig.window.powered_down = true;
    // Five ticks, but the trace at the end has only one snow.paused: it is written when the pause
    // begins, not on each tick that is skipped.
    for (int i = 0; i < 5; ++i)
        rig.saver.OnTimer1();
    EXPECT_EQ(rig.surface.Image(), before);
    EXPECT_EQ(field(), flakes);
    EXPECT_EQ(rig.surface.writes, writes);
    EXPECT_EQ(rig.surface.presents, presents);
    // The other timers go on by themselves.
    const auto ticks = rig.saver.ArmTicks;
    rig.saver.OnTimer3();
    EXPECT_EQ(rig.saver.ArmTicks, ticks + 1);
    rig.window.powered_down = false;
    // The first tick after the power is back must already draw, and it is also the one that traces
    // snow.resumed.
    rig.saver.OnTimer1();
    EXPECT_NE(rig.surface.Image(), before);
    EXPECT_GT(rig.surface.writes, writes);
    const Log expected = {"snow.paused cause=screen-power", "snow.resumed cause=screen-power"};
    EXPECT_EQ(rig.log, expected);
}

// Builds the request by hand instead of parsing arguments, so these tests depend on RulesFor alone
// and not on a command-line dialect.
ModeRules HackRules(bool music = false) {
    StartRequest request;
    request.mode = StartMode::Hack;
    request.host_handle = 0x2a;
    request.music = music;
    return RulesFor(request);
}

// Without a mode switch and without hiding the pointer, the rest of the load must stay the same:
// the field is still built twice with 2000 flakes, and the window is shown.
TEST(SaverHackMode, LoadTakesNothingFromTheSystem) {
    Rig rig(HackRules());
    EXPECT_TRUE(rig.timer3.enabled);
    EXPECT_FALSE(rig.timer_midi.enabled); // no song can start
    rig.saver.Load();
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "switch"), 0);
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "fill"), 0);
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "pointer hidden"), 0);
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "snow.restart flakes=2000"), 2);
    EXPECT_TRUE(rig.window.shown);
    EXPECT_FALSE(rig.timer_midi.enabled);
    EXPECT_TRUE(rig.sound.played.empty());

    // Only the music flag differs from the rig above, so it alone decides whether the song timer
    // runs.
    Rig music(HackRules(true));
    EXPECT_TRUE(music.timer_midi.enabled);
}

TEST(SaverHackMode, InputDoesNotEndIt) {
    Rig rig(HackRules());
    rig.Loaded();
    // These are the most sensitive conditions: with a sensitivity of 1 and ten ticks, twice what
    // arming takes, a full-screen run would end on the first move.
    rig.saver.MouseSensitivity = 1;
    rig.TickTimer3(10);
    const std::int16_t flakes = rig.saver.snow.FlakeCount;
    // The list includes Up and S, which do something other than end a full-screen run. They must
    // have no effect here either, as the unchanged flake count and the empty log show.
    for (Key key : {Key::Other, Key::Escape, Key::Up, Key::Q, Key::S})
        EXPECT_NO_THROW(rig.saver.OnKeyUp(key)) << static_cast<int>(key);
    EXPECT_NO_THROW(rig.saver.OnMouseUp());
    EXPECT_NO_THROW(rig.saver.OnClick());
    for (int i = 0; i < 10; ++i)
        EXPECT_NO_THROW(rig.saver.OnMouseMove());
    EXPECT_EQ(rig.saver.snow.FlakeCount, flakes);
    EXPECT_EQ(rig.saver.MouseArmed, kFalse);
    EXPECT_TRUE(rig.log.empty()); // no restart, no end
    EXPECT_TRUE(rig.sound.played.empty());
}

TEST(SaverHackMode, SignalEndsItGivingBackOnlyWhatItTook) {
    Rig rig(HackRules());
    rig.Loaded();
    for (int i = 0; i < 50; ++i)
        rig.saver.OnTimer1();
    EXPECT_THROW(rig.saver.OnClosedFromOutside("signal"), ProgramEnded);
    // There is no "pointer shown" and no "restore", because this mode neither hid the pointer nor
    // switched the display. Erasing the flakes is still required.
    EXPECT_EQ(rig.log, (Log{"saver.end cause=signal"}));
    EXPECT_TRUE(rig.window.pointer_shown);
    EXPECT_EQ(rig.window.pointer_changes, 0); // never hidden
    EXPECT_TRUE(std::all_of(rig.surface.Image().begin(), rig.surface.Image().end(),
                            [](ColorValue c) { return c == 0x00102030; }));
}

TEST(SaverHackMode, ANewSizeStartsTheSnowAfreshOverIt) {
    Rig rig(HackRules());
    // A resize can arrive before the load has finished. It must be ignored then, since there is no
    // measured field yet that could be restarted.
    rig.saver.OnResized(); // before the load has measured the window: its own measuring follows
    EXPECT_TRUE(rig.log.empty());
    rig.Loaded();
    // Lets the flakes save pixels of the old picture. Putting those back after the resize is just
    // what must not happen.
    for (int i = 0; i < 20; ++i)
        rig.saver.OnTimer1();
    // The platform redraws the picture at the new size: the flakes go with the old image.
    const ColorValue fresh = 0x00405060;
    // Image gives read-only access, so the cast is needed to paint the new picture straight into
    // the buffer. This goes past the surface's own write counting, as a redraw by the platform
    // would.
    std::fill(const_cast<ColorValue *>(rig.surface.Image().data()),
              const_cast<ColorValue *>(rig.surface.Image().data()) + rig.surface.Image().size(),
              fresh);
    rig.window.client = {400, 300};
    rig.surface.SetClip(0, 0, 400, 300);
    rig.saver.OnResized();
    EXPECT_EQ(rig.log, (Log{"saver.resized width=400 height=300", "surface",
                            "snow.restart flakes=2000", "events"}));
    // The largest coordinates are one less than the size, 400 - 1 and 300 - 1, because pixels
    // count from 0.
    EXPECT_EQ(rig.saver.snow.MaxX, 399);
    EXPECT_EQ(rig.saver.snow.MaxY, 299);
    // No stale pixel of the old image was put back over the new one.
    const auto &pixels = rig.surface.Image();
    // Looks at the columns from 400 on, which lie outside the new window. Old flakes may have been
    // there, so an erase with their saved pixels would show as a colour other than fresh. The
    // buffer is still 800 wide, hence the factor in the index.
    for (int y = 0; y < 600; ++y) {
        for (int x = 400; x < 800; ++x) {
            // An ASSERT, so the first stale pixel ends the test instead of giving a report for
            // each of up to 240,000 pixels.
            ASSERT_EQ(pixels[static_cast<std::size_t>(y) * 800 + x], fresh) << x << "," << y;
        }
    }
    // A full-screen run has no such handler.
    Rig full;
    full.Loaded();
    full.saver.OnResized();
    EXPECT_TRUE(full.log.empty());
}

// The start-up routine with a shell that records what it was asked.
class FakeShell : public StartupShell {
  public:
    bool DisplayPropertiesOpen() override { return display_properties; }
    // Asking the question is what takes the marker, so the calls are counted. A mode that must not
    // pass for a running instance may not even ask.
    bool OtherInstanceRunning() override {
        ++markers_taken;
        return other_running;
    }
    void LoadSaverWindow() override { calls.push_back("load"); }
    void PlaceSaverFullScreen(std::int32_t host) override {
        calls.push_back("place " + std::to_string(host));
    }
    void SetScreenSaverRunning(bool on) override { calls.push_back(on ? "flag on" : "flag off"); }
    bool ShowPreview(std::int32_t host) override {
        calls.push_back("preview " + std::to_string(host));
        return host_exists;
    }
    void RunSetupDialog() override { calls.push_back("setup"); }
    void ShowPasswordDialog() override { calls.push_back("password"); }
    bool LoadSaverWindowIn(std::int32_t host) override {
        calls.push_back("load in " + std::to_string(host));
        return host_exists;
    }
    // Appends to one of two texts, so a test can check that a complaint went to the error side and
    // left the normal output empty.
    void Print(std::string_view text, bool complaint) override {
        (complaint ? errors : printed) += text;
    }
    bool AddToDaemonPrograms() override {
        calls.push_back("add to daemon");
        return add_works;
    }
    bool display_properties = false, other_running = false, host_exists = true, add_works = true;
    int markers_taken = 0;
    std::vector<std::string> calls;
    std::string printed, errors;
};

TEST(StartupMain, DispatchOnTheSwitch) {
    // marker: the previous-instance marker was taken, so that a later "/s" sees this run.
    const struct {
        // A second "/s" ends without loading, but not while the display properties are open, and
        // an empty command line loads in either case. "/p 99" shows that a failed preview ends the
        // program instead of entering the event loop. "  /S  " checks that spaces and letter case
        // do not matter.
        const char *command_line;
        bool display_properties, other_running, host_exists;
        std::vector<std::string> calls;
        AfterMain after;
        bool marker;
    } cases[] = {
        {"/s", false, false, true, {"load", "place 0", "flag on"}, AfterMain::RunEventLoop, true},
        {"  /S  ", false, true, true, {}, AfterMain::End, true}, // a second instance
        {"/s", true, true, true, {"load", "place 0", "flag on"}, AfterMain::RunEventLoop, true},
        {"", false, true, true, {"load", "place 0", "flag on"}, AfterMain::RunEventLoop, true},
        {"/s 1234",
         false,
         false,
         true,
         {"load", "place 1234", "flag on"},
         AfterMain::RunEventLoop,
         true},
        {"/p 1234", false, true, true, {"preview 1234"}, AfterMain::RunEventLoop, true},
        {"/p 99", false, false, false, {"preview 99"}, AfterMain::End, true},
        {"/c:1234", false, true, true, {"setup"}, AfterMain::End, true},
        {"/a", false, true, true, {"load", "password"}, AfterMain::RunEventLoop, true},
        {"/x", false, false, true, {}, AfterMain::End, false},
        {"-s", false, false, true, {}, AfterMain::End, false},
    };
    for (const auto &c : cases) {
        FakeShell shell;
        shell.display_properties = c.display_properties;
        shell.other_running = c.other_running;
        shell.host_exists = c.host_exists;
        EXPECT_EQ(Main(ParseCommandLine(c.command_line), shell, Trace()), c.after)
            << c.command_line;
        EXPECT_EQ(shell.calls, c.calls) << c.command_line;
        EXPECT_EQ(shell.markers_taken, c.marker ? 1 : 0) << c.command_line;
    }
}

TEST(StartupMain, HackModeLoadsInsideTheHostAndFlagsNothing) {
    // The host number may come from the environment variable: 0x60000c is 6291468. Without it
    // --root passes 0, and --window-id takes hexadecimal as well as decimal, so 0x2a and 42 give
    // the same call. There is no "flag on" in any of the cases.
    const struct {
        std::vector<const char *> args;
        std::optional<std::string_view> variable;
        bool host_exists;
        std::vector<std::string> calls;
        AfterMain after;
    } cases[] = {
        {{"--root"}, "0x60000c", true, {"load in 6291468"}, AfterMain::RunEventLoop},
        {{"--root"}, std::nullopt, true, {"load in 0"}, AfterMain::RunEventLoop},
        {{"--window-id", "0x2a"}, std::nullopt, true, {"load in 42"}, AfterMain::RunEventLoop},
        {{"--window-id", "42"}, std::nullopt, false, {"load in 42"}, AfterMain::End},
    };
    for (const auto &c : cases) {
        FakeShell shell;
        shell.host_exists = c.host_exists;
        EXPECT_EQ(Main(ParseArguments(c.args, kX11Dialect, c.variable), shell, Trace()), c.after)
            << JoinArguments(c.args);
        EXPECT_EQ(shell.calls, c.calls) << JoinArguments(c.args);
        // The marker is taken even in the case where the host turns out not to exist, because the
        // question comes before the attempt to load.
        EXPECT_EQ(shell.markers_taken, 1) << JoinArguments(c.args);
    }
}

TEST(StartupMain, ProgramOptionsFromAShell) {
    const struct {
        std::vector<const char *> args;
        bool add_works;
        std::vector<std::string> calls;
        AfterMain after;
        const char *printed, *complained; // parts of what goes to standard output and error
    } cases[] = {
        {{"--help"}, true, {}, AfterMain::End, "--add-to-xscreensaver", ""},
        {{"-h"}, true, {}, AfterMain::End, "Exit status", ""},
        {{"--version"}, true, {}, AfterMain::End, "glimmerfall ", ""},
        {{"--window"}, true, {"load in 0"}, AfterMain::RunEventLoop, "", ""},
        {{"--add-to-xscreensaver"}, true, {"add to daemon"}, AfterMain::End, "", ""},
        {{"--add-to-xscreensaver"}, false, {"add to daemon"}, AfterMain::Failed, "", ""},
        {{"--bogus"}, true, {}, AfterMain::BadUsage, "", "unknown option or arguments: --bogus"},
        {{"--help", "me"}, true, {}, AfterMain::BadUsage, "", "--help lists the options"},
        {{"/x"}, true, {}, AfterMain::End, "", ""}, // a strange switch still ends quietly
    };
    for (const auto &c : cases) {
        FakeShell shell;
        shell.add_works = c.add_works;
        const std::string line = JoinArguments(c.args);
        EXPECT_EQ(Main(ParseArguments(c.args, kX11Dialect, std::nullopt), shell, Trace()), c.after)
            << line;
        EXPECT_EQ(shell.calls, c.calls) << line;
        EXPECT_NE(shell.printed.find(c.printed), std::string::npos) << line;
        EXPECT_NE(shell.errors.find(c.complained), std::string::npos) << line;
        // Searching for an empty text always succeeds, so the find checks above prove nothing in
        // cases that expect silence. These two comparisons do: output must be empty exactly when
        // none is expected.
        EXPECT_EQ(shell.printed.empty(), std::string_view(c.printed).empty()) << line;
        EXPECT_EQ(shell.errors.empty(), std::string_view(c.complained).empty()) << line;
        // Only the saver in its window counts as a running instance.
        EXPECT_EQ(shell.markers_taken, c.calls == std::vector<std::string>{"load in 0"} ? 1 : 0)
            << line;
    }
    // Windows has none of these: each is a strange command line there, and ends quietly.
    FakeShell shell;
    // The same --help that prints under the X11 dialect must here reach neither the output nor the
    // shell.
    const std::vector<const char *> help{"--help"};
    EXPECT_EQ(Main(ParseArguments(help, kClassicDialect, std::nullopt), shell, Trace()),
              AfterMain::End);
    EXPECT_TRUE(shell.printed.empty() && shell.errors.empty() && shell.calls.empty());
}

// The grabs are tried until both devices are held: five seconds for a window not yet mapped, one
// for a device another client holds; then the saver gives up, saying which devices it lacks.
TEST(SaverInputGrab, TriesUntilHeldOrGivesUp) {
    using A = GrabAnswer;
    using N = GrabTries::Next;
    struct Try {
        bool keyboard, pointer;
        A last;
    };
    const struct {
        const char *what;
        // The first entry is repeated for all tries but the last, which uses the last entry. With
        // two entries and after = 100, the first is given 99 times and the second once; with one
        // entry it is used throughout.
        std::vector<Try> tries; // the last one's answer is the one expected
        N next;
        // At 50 ms a try, 100 tries make the five seconds and 20 tries the one second. Cases with
        // 99 and 19 stop one short of the limit and must still say retry. An answer of kFailed
        // gets the long wait too.
        int after;          // the try that answers next (1 is the first)
        const char *traced; // the end's trace, or "" for none
    } cases[] = {
        {"held at once",
         {{true, true, A::kTaken}},
         N::kHolding,
         1,
         "saver.grab keyboard=1 pointer=1"},
        {"a window mapped late", {{false, false, A::kNotViewable}}, N::kRetry, 99, ""},
        {"... mapped at last",
         {{false, false, A::kNotViewable}, {true, true, A::kTaken}},
         N::kHolding,
         100,
         "saver.grab keyboard=1 pointer=1"},
        {"never mapped",
         {{false, false, A::kNotViewable}},
         N::kRefused,
         100,
         "saver.grab keyboard=0 pointer=0 why=not-viewable"},
        {"no answer",
         {{false, false, A::kFailed}},
         N::kRefused,
         100,
         "saver.grab keyboard=0 pointer=0 why=failed"},
        {"a menu that closes", {{true, false, A::kBusy}}, N::kRetry, 19, ""},
        {"a locker holds the pointer",
         {{true, false, A::kBusy}},
         N::kRefused,
         20,
         "saver.grab keyboard=1 pointer=0 why=held-by-another"},
        {"a locker holds the keyboard",
         {{false, true, A::kBusy}},
         N::kRefused,
         20,
         "saver.grab keyboard=0 pointer=1 why=held-by-another"},
    };
    for (const auto &c : cases) {
        test::MemoryTraceSink sink;
        const Trace trace(&sink, "t");
        GrabTries tries(trace);
        N next = N::kRetry;
        for (int n = 1; n <= c.after; ++n) {
            const Try &t = n < c.after ? c.tries.front() : c.tries.back();
            next = tries.After(t.keyboard, t.pointer, t.last);
            // Each try before the last must ask for another, so a limit that strikes too early is
            // reported with the number of its try.
            if (n < c.after) {
                ASSERT_EQ(next, N::kRetry) << c.what << " try " << n;
            }
        }
        EXPECT_EQ(next, c.next) << c.what;
        if (*c.traced == '\0') {
            EXPECT_TRUE(sink.lines.empty()) << c.what;
            continue;
        }
        // Exactly one line however many tries were made: the trace is written when the outcome is
        // settled, not on each attempt.
        ASSERT_EQ(sink.lines.size(), 1u) << c.what;
        EXPECT_NE(sink.lines[0].find(c.traced), std::string::npos)
            << c.what << ": " << sink.lines[0];
    }
}

TEST(SaverInputGrab, EachKindOfWaitCountsOnItsOwnAndARunStartsAfresh) {
    test::MemoryTraceSink sink;
    const Trace trace(&sink, "t");
    GrabTries tries(trace);
    // Nineteen busy tries, then the window is not viewable for 99: neither runs out.
    for (int n = 0; n < 19; ++n)
        ASSERT_EQ(tries.After(false, false, GrabAnswer::kBusy), GrabTries::Next::kRetry);
    // 19 and 99 are each one below their own limit. A count shared by both kinds would reach 20 or
    // 100 within this loop and refuse too soon.
    for (int n = 0; n < 99; ++n)
        ASSERT_EQ(tries.After(false, false, GrabAnswer::kNotViewable), GrabTries::Next::kRetry);
    // Without the restart the very next busy answer would be the twentieth and would refuse. After
    // it, nineteen more pass and only the twentieth ends the tries.
    tries.Restart();
    for (int n = 0; n < 19; ++n)
        ASSERT_EQ(tries.After(false, false, GrabAnswer::kBusy), GrabTries::Next::kRetry);
    EXPECT_EQ(tries.After(false, false, GrabAnswer::kBusy), GrabTries::Next::kRefused);
    EXPECT_EQ(GrabTries::kRetryMs, 50);
}

// The arguments say what the saver holds, so the message names those that are false. The ending is
// the same for all three combinations.
TEST(SaverInputGrab, TheMessageNamesWhatIsHeldByAnother) {
    const std::string tail = " (a screen locker or an open menu may), so no key or mouse could "
                             "end the saver: it gives the display back and ends.\n";
    EXPECT_EQ(GrabRefusedMessage(false, false),
              "glimmerfall: another program holds the keyboard and the pointer" + tail);
    EXPECT_EQ(GrabRefusedMessage(false, true),
              "glimmerfall: another program holds the keyboard" + tail);
    EXPECT_EQ(GrabRefusedMessage(true, false),
              "glimmerfall: another program holds the pointer" + tail);
}

} // namespace
} // namespace glimmer
