// The saver program's run: the rules each mode's saver window gets, the timer table, the data
// folder, the one end sequence and the preview's following of its host.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fakes.hpp"
#include "saver/saver_session.hpp"
#include "startup/command_line.hpp"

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
using test::MemoryTraceSink;
using test::ProgramEnded;
using test::RecordingBoxes;

using Log = std::vector<std::string>;

// A window whose end goes where the session attached it, as a platform's does.
class AttachedWindow : public FakeWindow {
  public:
    explicit AttachedWindow(PixelSurface *surface) : FakeWindow({800, 600}, surface) {}
    // Does nothing while end_program is empty, since calling an empty std::function would throw
    // std::bad_function_call. Once FakeParts::Attach has filled it, the saver's end runs on into
    // the session's end sequence.
    void EndProgram() override {
        if (end_program)
            end_program();
    }
    std::function<void()> end_program;
};

// Logs a switch only when the state really changes, so turning off a timer that is already off
// adds no entry. The tests that count one "timer 0 off" depend on this.
class LoggedTimer : public FakeTimer {
  public:
    LoggedTimer(Log &log, std::string name) : log_(log), name_(std::move(name)) {}
    void SetEnabled(bool on) override {
        // The comparison has to come before the base call, because enabled must still hold the old
        // state here.
        if (enabled != on)
            log_.push_back(name_ + (on ? " on" : " off"));
        FakeTimer::SetEnabled(on);
    }

  private:
    Log &log_;
    std::string name_;
};

// The destructor writes the entry, so the log shows at which point of the end the session lets go
// of its player. The log must therefore outlive the player; in Rig it does, because the session is
// destroyed before the parts.
class LoggedSound : public FakeSound {
  public:
    explicit LoggedSound(Log &log) : log_(log) {}
    ~LoggedSound() override { log_.push_back("sound closed"); }

  private:
    Log &log_;
};

// The platform's side, recording what the session asks for in order.
class FakeParts : public SaverParts {
  public:
    // The window keeps a pointer to the surface, so surface must stay declared above window:
    // members are built in the order of their declaration.
    FakeParts() : window(&surface) {}

    bool DisplayPropertiesOpen() override { return false; }
    bool OtherInstanceRunning() override { return other_instance; }
    void RepairLeftMode() override { log.push_back("repair"); }
    // Gives a single candidate without a trailing slash and leaves the other facts at their
    // defaults. The saver's AppPath is expected to be the same folder with the slash added.
    DataFolderFacts DataFolderPlaces() override {
        DataFolderFacts facts;
        facts.candidates = {"/opt/gf/share/glimmerfall"};
        return facts;
    }
    // Keeps a copy of the rules in window_rules, so a test can compare what the window was given
    // with what RulesFor yields for the request. The optional stays empty in a run that makes no
    // saver window.
    SaverWindowParts CreateSaverWindow(const ModeRules &rules) override {
        log.push_back("window");
        window_rules = rules;
        return {window, view, flag};
    }
    bool WatchHost(std::int32_t host) override {
        log.push_back("watch " + std::to_string(host));
        return host_is_window;
    }
    void EmbedInHost(std::int32_t host) override { log.push_back("embed " + std::to_string(host)); }
    void PlacedInHost(std::int32_t host) override {
        log.push_back("placed " + std::to_string(host));
    }
    // Ticks and timers are stored in the order of the calls, not by index. The tests use ticks[3]
    // for the timer with index 3, which holds because the session makes its timers from 0 upwards,
    // as the expected logs show.
    std::unique_ptr<Timer> MakeTimer(std::size_t index, int period_ms,
                                     std::function<void()> on_tick) override {
        log.push_back("timer " + std::to_string(index) + " " + std::to_string(period_ms));
        ticks.push_back(std::move(on_tick));
        auto timer = std::make_unique<LoggedTimer>(log, "timer " + std::to_string(index));
        // The raw pointer is taken before the unique_ptr goes to the session, which then owns the
        // timer. It may be read only as long as the session keeps that timer.
        timers.push_back(timer.get());
        return timer;
    }
    std::unique_ptr<SoundPlayer> MakeSoundPlayer() override {
        log.push_back("player");
        return std::make_unique<LoggedSound>(log);
    }
    bool TakeMusicLock() override {
        log.push_back("music lock");
        return holds_music;
    }
    bool ScreenLocked() override { return false; }
    // Only the asking is recorded. The session gets a null port, so a run under these parts never
    // changes a real display mode.
    std::unique_ptr<DisplayModePort> MakeDisplayModes() override {
        log.push_back("display modes");
        return nullptr;
    }
    SettingsStore &Store() override { return store; }
    Clock &SystemClock() override { return clock; }
    MessageBoxes &Boxes() override { return boxes; }
    // Joins the two directions: core lets Dispatch reach the saver, and end_program lets the
    // saver's window reach the session.
    void Attach(SaverWindow &attached, std::function<void()> end_program) override {
        core = &attached;
        window.end_program = std::move(end_program);
    }
    // Drops the call when no saver is attached, which is the state before Attach and again after
    // StopEvents.
    void Dispatch(const std::function<void(SaverWindow &)> &call) override {
        if (core)
            call(*core);
    }
    void PlaceSaverFullScreen(std::int32_t) override { log.push_back("placed full screen"); }
    bool ShowPreview(std::int32_t host) override {
        log.push_back("preview " + std::to_string(host));
        return host_is_window;
    }
    std::optional<Size> PreviewHostSize() override { return host_size; }
    Size PreviewSize() override { return preview_size; }
    // The new size must be stored, because the next look compares the host with PreviewSize.
    // Otherwise the second look at a 200x150 host would ask for the same resize again.
    void ResizePreview(Size size) override {
        log.push_back("resize " + std::to_string(size.width) + "x" + std::to_string(size.height));
        preview_size = size;
    }
    std::unique_ptr<Timer> MakePreviewTimer(int period_ms, std::function<void()> on_tick) override {
        log.push_back("preview timer " + std::to_string(period_ms));
        preview_tick = std::move(on_tick);
        return std::make_unique<LoggedTimer>(log, "preview timer");
    }
    void RunSetupDialog() override { log.push_back("dialog"); }
    void ShowPasswordDialog() override { log.push_back("password"); }
    // Returns at once with 7, a status that no other outcome in these tests uses (they give 0, 1
    // and 2). A Run that returns 7 has thus come through the event loop.
    int RunEventLoop() override {
        log.push_back("event loop");
        return 7;
    }
    void StopEvents() override {
        log.push_back("stop events");
        core = nullptr;
    }
    void Withdraw() override { log.push_back("withdraw"); }
    // A function marked noreturn may not come back, and a real exit would take the test program
    // with it. Throwing after the log entry lets a test catch the end and still look at the parts.
    [[noreturn]] void ExitProgram() override {
        log.push_back("exit");
        throw ProgramEnded();
    }

    // Declared first, so it is destroyed last among the parts and anything that holds a reference
    // to it can still write.
    Log log;
    FakeSurface surface{800, 600};
    AttachedWindow window;
    FakeView view;
    FakeFlag flag;
    MapStore store;
    FakeClock clock;
    RecordingBoxes boxes;
    SaverWindow *core = nullptr;
    std::optional<ModeRules> window_rules;
    std::vector<std::function<void()>> ticks;
    std::vector<LoggedTimer *> timers;
    std::function<void()> preview_tick;
    bool other_instance = false;
    bool host_is_window = true;
    bool holds_music = true;
    // Starts equal to preview_size, so a first look at the host finds nothing to change. An empty
    // value stands for a host that is gone.
    std::optional<Size> host_size = Size{152, 112};
    Size preview_size{152, 112};
};

// Parses as the X11 build does, with no value from the environment, so options such as --root are
// known here.
StartRequest Request(std::vector<const char *> args) {
    return ParseArguments(args, kX11Dialect, std::nullopt);
}

// The member order matters: the session is built last from request, parts and trace, and is
// destroyed first. Its timers and player write to parts.log while they go, so parts must not be
// moved below session.
struct Rig {
    explicit Rig(const StartRequest &start, bool wayland = false)
        : request(start), sink(), trace(&sink, "t"),
          session(request, RunRules(request, wayland), parts, trace) {}
    bool Traced(const std::string &event) const {
        return std::any_of(sink.lines.begin(), sink.lines.end(), [&](const std::string &line) {
            return line.find(event) != std::string::npos;
        });
    }
    // The log from the first entry that starts with what, on.
    Log From(const std::string &what) const {
        // rfind with position 0 tests only the start of the entry, so "timer 0" would find "timer
        // 0 30". When nothing matches, the result is an empty log, which then fails the caller's
        // comparison instead of reading past the end.
        const auto it = std::find_if(parts.log.begin(), parts.log.end(),
                                     [&](const auto &entry) { return entry.rfind(what, 0) == 0; });
        return Log(it, parts.log.end());
    }
    StartRequest request;
    FakeParts parts;
    MemoryTraceSink sink;
    Trace trace;
    SaverSession session;
};

// What each mode that shows the saver window makes, and the rules its window gets: every mode's
// own, password mode's included.
TEST(SaverSession, EachModeMakesItsWindowUnderItsOwnRules) {
    // In the expected logs "timer 3 on" stands in just those cases that also have "player": the
    // song timer runs only where there is something to play with. "repair" and "display modes"
    // likewise go together with switches being true.
    const struct {
        std::vector<const char *> args;
        Log made;         // in order, from the first thing made to the saver window's creation
        std::string last; // what the mode does once the load has run
        bool switches;
    } cases[] = {
        {{"/s"},
         {"repair", "window", "timer 0 30", "timer 1 1000", "timer 2 1000", "timer 3 1000",
          "player", "display modes", "timer 2 on", "timer 3 on"},
         "placed full screen",
         true},
        {{"/a"},
         {"repair", "window", "timer 0 30", "timer 1 1000", "timer 2 1000", "timer 3 1000",
          "player", "display modes", "timer 2 on", "timer 3 on"},
         "password",
         true},
        {{"--window"},
         {"window", "timer 0 30", "timer 1 1000", "timer 2 1000", "timer 3 1000", "timer 2 on"},
         "placed 0",
         false},
        {{"--root"},
         {"window", "timer 0 30", "timer 1 1000", "timer 2 1000", "timer 3 1000", "timer 2 on"},
         "placed 0",
         false},
        {{"--root", "--music"},
         {"window", "timer 0 30", "timer 1 1000", "timer 2 1000", "timer 3 1000", "music lock",
          "player", "timer 2 on", "timer 3 on"},
         "placed 0",
         false},
        {{"--window-id", "4567"},
         {"watch 4567", "window", "timer 0 30", "timer 1 1000", "timer 2 1000", "timer 3 1000",
          "timer 2 on", "embed 4567"},
         "placed 4567",
         false},
    };
    for (const auto &c : cases) {
        Rig rig(Request(c.args));
        const std::string name = c.args.front();
        EXPECT_EQ(rig.session.Run(), 7) << name;
        ASSERT_TRUE(rig.parts.window_rules) << name;
        EXPECT_EQ(*rig.parts.window_rules, RulesFor(rig.request)) << name;
        EXPECT_EQ(rig.session.Rules(), RulesFor(rig.request)) << name;
        EXPECT_EQ(rig.session.Rules().switch_display, c.switches) << name;
        Log made = rig.From(c.made.front());
        // Cuts off what follows the creation, such as the load's own timer changes. The min keeps
        // a log that is too short from being padded with empty strings, so the failure message
        // shows what was really logged.
        made.resize(std::min(made.size(), c.made.size()));
        EXPECT_EQ(made, c.made) << name;
        ASSERT_GE(rig.parts.log.size(), 2u) << name;
        // The last entry is "event loop", so the one before it is the mode's own final step. The
        // size check above keeps the unsigned subtraction from wrapping.
        EXPECT_EQ(rig.parts.log[rig.parts.log.size() - 2], c.last) << name;
        ASSERT_NE(rig.session.Saver(), nullptr) << name;
        EXPECT_EQ(rig.session.Saver()->AppPath, "/opt/gf/share/glimmerfall/") << name;
    }
}

// Ctrl+Z ends a run that holds the display or the input; a daemon's or a window's run stops.
TEST(SaverSession, StopEndsOnlyRunsThatTakeTheScreen) {
    const struct {
        std::vector<const char *> args;
        bool ends;
    } cases[] = {{{"/s"}, true}, {{"/a"}, true}, {{"--root"}, false}, {{"--window"}, false}};
    for (const auto &c : cases)
        EXPECT_EQ(StopEndsRun(RulesFor(Request(c.args))), c.ends) << c.args.front();
    EXPECT_TRUE(StopEndsRun(ForWaylandSession(kFullScreenRules))); // it takes the input
}

// The runs that switch the display go under the guard; the others, and a Wayland session's full
// screen, go alone.
TEST(SaverSession, OnlyARunThatSwitchesTheDisplayGoesUnderTheGuard) {
    const struct {
        std::vector<const char *> args;
        bool wayland;
        bool guarded;
    } cases[] = {{{"/s"}, false, true},          {{"/s"}, true, false},  {{"/a"}, false, true},
                 {{"/p", "1234"}, false, false}, {{"/c"}, false, false}, {{"--root"}, false, false},
                 {{"--window"}, false, false}};
    for (const auto &c : cases) {
        // Both callbacks append to ran, so comparing the whole vector shows that one of them ran,
        // that it ran once, and that the other did not. The statuses 3 and 4 show that the chosen
        // callback's result is handed back.
        std::vector<std::string> ran;
        const int status = RunGuardedWhereTheDisplaySwitches(
            RunRules(Request(c.args), c.wayland),
            [&] {
                ran.push_back("guarded");
                return 3;
            },
            [&] {
                ran.push_back("alone");
                return 4;
            });
        EXPECT_EQ(ran, std::vector<std::string>{c.guarded ? "guarded" : "alone"})
            << c.args.front() << (c.wayland ? " wayland" : "");
        EXPECT_EQ(status, c.guarded ? 3 : 4);
    }
}

// WatchHost answers false, and the run must stop there with status 0. Comparing the whole log
// rules out a window, a timer or an event loop after the failed watch.
TEST(SaverSession, HackModeWithoutItsHostShowsNothing) {
    Rig rig(Request({"--window-id", "4567"}));
    rig.parts.host_is_window = false;
    EXPECT_EQ(rig.session.Run(), 0);
    const Log watched = {"watch 4567"};
    EXPECT_EQ(rig.parts.log, watched);
    EXPECT_EQ(rig.session.Saver(), nullptr);
}

// Password mode also covers the screen, so the placement alone would not tell it from a
// full-screen run. The difference lies in take_input, which must be false here.
TEST(SaverSession, PasswordRulesReachTheWindowNotFullScreenOnes) {
    Rig rig(ParseCommandLine("/a"));
    rig.session.Run();
    ASSERT_TRUE(rig.parts.window_rules);
    EXPECT_EQ(rig.parts.window_rules->placement, WindowPlacement::CoverScreen);
    EXPECT_FALSE(rig.parts.window_rules->take_input);
    EXPECT_NE(*rig.parts.window_rules, kFullScreenRules);
}

// The empty command line is needed: "/s" under another running copy ends before it makes a window,
// while an empty one still loads the saver. The repair would come ahead of the window, so "window"
// must be the first entry.
TEST(SaverSession, NoRepairUnderAnotherRunningCopy) {
    Rig rig(ParseCommandLine(""));
    rig.parts.other_instance = true;
    rig.session.Run();
    EXPECT_EQ(std::count(rig.parts.log.begin(), rig.parts.log.end(), "repair"), 0);
    EXPECT_EQ(rig.parts.log.front(), "window");
}

// The second argument of Rig makes RunRules work for a Wayland session. As the mode is never
// switched, there is also none left over to repair, so both entries must be absent.
TEST(SaverSession, AWaylandSessionSwitchesNoMode) {
    Rig rig(ParseCommandLine("/s"), true);
    rig.session.Run();
    EXPECT_EQ(*rig.parts.window_rules, ForWaylandSession(kFullScreenRules));
    EXPECT_EQ(std::count(rig.parts.log.begin(), rig.parts.log.end(), "display modes"), 0);
    EXPECT_EQ(std::count(rig.parts.log.begin(), rig.parts.log.end(), "repair"), 0);
}

// The lock is refused, so no player may be asked for even though --music was given. The trace line
// is what tells a silenced saver from one that was started without music.
TEST(SaverSession, SecondDaemonSaverStaysSilent) {
    Rig rig(Request({"--root", "--music"}));
    rig.parts.holds_music = false;
    rig.session.Run();
    EXPECT_EQ(std::count(rig.parts.log.begin(), rig.parts.log.end(), "player"), 0);
    EXPECT_TRUE(rig.Traced("music.silenced cause=other-saver"));
}

// Each timer's tick reaches its own handler of the saver window.
TEST(SaverSession, TimerTableCallsEachHandler) {
    Rig rig(ParseCommandLine("/s"));
    rig.session.Run();
    SaverWindow &saver = *rig.session.Saver();
    rig.parts.surface.notes = &saver.snow.Unpresented(); // the surface counts the writes
    // An ASSERT, since the lines below index ticks up to 3 and must not run on a shorter vector.
    // The position is the timer's place in kSaverTimers, so Timer3 is found at 2 and TimerMIDI at
    // 3.
    ASSERT_EQ(rig.parts.ticks.size(), kSaverTimerCount);
    const std::int32_t ticks = saver.ArmTicks;
    rig.parts.ticks[2](); // Timer3: the arming count
    EXPECT_EQ(saver.ArmTicks, ticks + 1);
    const auto song = saver.playlist.CurrentSong;
    rig.parts.ticks[3](); // TimerMIDI: the playlist moves on
    EXPECT_NE(saver.playlist.CurrentSong, song);
    rig.parts.ticks[0](); // Timer1: a snow step, which touches the surface
    // Read after the first snow step, so the second step alone has to raise the count.
    const long writes = rig.parts.surface.writes;
    rig.parts.ticks[0]();
    EXPECT_GT(rig.parts.surface.writes, writes);
    // Still one more than at the start: neither the song tick nor the two snow ticks reached the
    // arming handler.
    EXPECT_EQ(saver.ArmTicks, ticks + 1);
}

TEST(SaverSession, RunEndsAsTheModeSays) {
    // A case with a trace text ends without an event loop and gives its own status: 0 for a mode
    // that is done, 1 for a failure, 2 for bad usage. The others must have "event loop" as their
    // last entry.
    const struct {
        std::vector<const char *> args;
        int status;
        const char *traced; // nullptr: the event loop runs
    } cases[] = {
        {{"/c"}, 0, "end cause=mode-done"},
        {{"/x"}, 0, "end cause=mode-done"},
        {{"--bogus"}, 2, "end cause=bad-usage"},
        {{"--add-to-xscreensaver"}, 1, "end cause=failed"},
        {{"/s"}, 7, nullptr},
        {{"/p", "4567"}, 7, nullptr},
    };
    for (const auto &c : cases) {
        Rig rig(Request(c.args));
        EXPECT_EQ(rig.session.Run(), c.status) << c.args.front();
        if (c.traced)
            EXPECT_TRUE(rig.Traced(c.traced)) << c.args.front();
        else
            EXPECT_EQ(rig.parts.log.back(), "event loop") << c.args.front();
    }
}

// The end: CloseDown gives everything back and stops the timers, once; then no event reaches the
// saver, the windows leave the screen, the song's player closes, and the process ends.
TEST(SaverSession, OneEndSequenceAfterCloseDown) {
    Rig rig(ParseCommandLine("/s"));
    rig.session.Run();
    // Drops the entries of the run, so that the log holds only the end and the counts below cannot
    // pick up anything earlier.
    rig.parts.log.clear();
    EXPECT_THROW(rig.session.Saver()->OnClick(), ProgramEnded);
    const Log &log = rig.parts.log;
    // CloseDown stops each running timer, once, before the end.
    const auto stop = std::find(log.begin(), log.end(), "stop events");
    ASSERT_NE(stop, log.end());
    // The tail is compared as a whole, so nothing may come between these steps. The player has to
    // close before "exit", because a process that ends there runs no further cleanup.
    EXPECT_EQ(Log(stop, log.end()), (Log{"stop events", "withdraw", "sound closed", "exit"}));
    EXPECT_EQ(std::count(log.begin(), stop, "timer 0 off"), 1);
    EXPECT_EQ(std::count(log.begin(), stop, "timer 2 off"), 1);
    EXPECT_EQ(std::count(log.begin(), stop, "timer 3 off"), 1);
    // Reads through the raw pointers from MakeTimer, so it relies on the session still owning its
    // timers after the end. It also covers timer 1, which the counts above leave out.
    for (const LoggedTimer *timer : rig.parts.timers)
        EXPECT_FALSE(timer->enabled);
    EXPECT_FALSE(rig.parts.flag.running);
    EXPECT_TRUE(rig.parts.window.pointer_shown);
    EXPECT_TRUE(rig.Traced("saver.end cause=click"));
}

TEST(SaverSession, EndFromOutsideClosesTheSaverFirst) {
    Rig rig(ParseCommandLine("/s"));
    rig.session.Run();
    rig.parts.log.clear();
    EXPECT_THROW(rig.session.EndFromOutside("signal"), ProgramEnded);
    EXPECT_TRUE(rig.Traced("saver.end cause=signal"));
    // The saver's close leads into the session's end by itself, so the session must not run the
    // end sequence a second time for the same request.
    EXPECT_EQ(std::count(rig.parts.log.begin(), rig.parts.log.end(), "exit"), 1);
    EXPECT_EQ(rig.parts.log.back(), "exit");

    // Setup mode has no saver window to close. The end sequence runs alone, without "sound closed"
    // because no player was made, and without a saver.end trace.
    Rig dialog(ParseCommandLine("/c"));
    dialog.session.Run();
    dialog.parts.log.clear();
    EXPECT_THROW(dialog.session.EndFromOutside("signal"), ProgramEnded);
    const Log ended = {"stop events", "withdraw", "exit"};
    EXPECT_EQ(dialog.parts.log, ended);
    EXPECT_FALSE(dialog.Traced("saver.end"));
}

// Every look at the host: its size followed, and the end when it is gone.
TEST(SaverSession, PreviewFollowsItsHost) {
    Rig rig(ParseCommandLine("/p 4567"));
    EXPECT_EQ(rig.session.Run(), 7);
    const Log shown = {"preview 4567", "preview timer " + std::to_string(kPreviewFollowMs),
                       "preview timer on", "event loop"};
    EXPECT_EQ(rig.parts.log, shown);
    EXPECT_EQ(kPreviewFollowMs, 500);
    // The looks build on each other, since preview_size carries over. After the resize to 200x150
    // the same size asks for nothing, and one more pixel of height, 200x151, is enough for a new
    // resize.
    const struct {
        std::optional<Size> host;
        Log then;
    } looks[] = {
        {Size{152, 112}, {}},
        {Size{200, 150}, {"resize 200x150"}},
        {Size{200, 150}, {}},
        {Size{200, 151}, {"resize 200x151"}},
        {std::nullopt, {"stop events", "withdraw", "exit"}},
    };
    for (const auto &look : looks) {
        rig.parts.log.clear();
        rig.parts.host_size = look.host;
        // With the host gone the tick runs the whole end sequence, whose last step throws, so this
        // case alone expects an exception.
        if (look.host)
            rig.parts.preview_tick();
        else
            EXPECT_THROW(rig.parts.preview_tick(), ProgramEnded);
        EXPECT_EQ(rig.parts.log, look.then);
    }
    EXPECT_TRUE(rig.Traced("preview.end cause=host-gone"));
}

// A preview that finds no host returns 0 and makes no follow timer, so preview_tick is still an
// empty function.
TEST(SaverSession, PreviewWithoutHostFollowsNothing) {
    Rig rig(ParseCommandLine("/p 0"));
    rig.parts.host_is_window = false;
    EXPECT_EQ(rig.session.Run(), 0);
    EXPECT_FALSE(rig.parts.preview_tick);
}

TEST(SaverSession, DataFolderFromThePlatformsFacts) {
    // Only the second candidate exists for this check. "/tests/data" does not, yet it is chosen
    // when named: a named folder is taken without asking.
    const auto exists = [](const std::string &folder) { return folder == "/usr/share/gf"; };
    // The system's spelling of the one folder these cases spell otherwise.
    const auto normal = [](const std::string &folder) {
        return folder == "/opt/bin/../share/gf" ? std::string("/opt/share/gf") : folder;
    };
    // An empty name counts as none. Then the first existing candidate wins and is normalised, and
    // if none exists the last one is taken. A separator is added only if the path does not end in
    // one of those listed, and it is the first listed: "D:\\data" gains a backslash, while
    // "D:/data/" stays as it is. With no candidate at all, the separator alone is left.
    const struct {
        const char *name;
        DataFolderFacts facts;
        std::string chosen;
    } cases[] = {
        {"named",
         {"/tests/data", {"/opt/bin/../share/gf", "/usr/share/gf"}, exists, normal, "/"},
         "/tests/data/"},
        {"named, empty",
         {"", {"/opt/bin/../share/gf", "/usr/share/gf"}, exists, normal, "/"},
         "/usr/share/gf/"},
        {"beside the program",
         {std::nullopt,
          {"/opt/bin/../share/gf", "/usr/share/gf"},
          [](auto &) { return true; },
          normal,
          "/"},
         "/opt/share/gf/"},
        {"none exists: the last",
         {std::nullopt, {"/a", "/b/"}, [](auto &) { return false; }, nullptr, "/"},
         "/b/"},
        {"windows folder",
         {std::nullopt, {"C:\\Games\\GF\\"}, nullptr, nullptr, "\\/"},
         "C:\\Games\\GF\\"},
        {"windows named, slash", {"D:/data/", {"C:\\GF\\"}, nullptr, nullptr, "\\/"}, "D:/data/"},
        {"windows named, bare", {"D:\\data", {"C:\\GF\\"}, nullptr, nullptr, "\\/"}, "D:\\data\\"},
        {"windows, no module path", {std::nullopt, {""}, nullptr, nullptr, "\\/"}, "\\"},
        {"linux, nothing at all", {std::nullopt, {}, nullptr, nullptr, "/"}, "/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DataFolder(c.facts), c.chosen) << c.name;
}

} // namespace
} // namespace glimmer
