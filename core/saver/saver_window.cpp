// The saver window's load sequence, input handling and close-down.
#include "saver/saver_window.hpp"

#include <limits>

#include "common/convert.hpp"
#include "settings/settings_schema.hpp"

namespace glimmer {

namespace {

constexpr std::int32_t kArmingTicks = 4;      // the mouse counts from the fifth tick of Timer3
constexpr double kCountingWindowSeconds = 10; // moves further apart start a new count

} // namespace

SaverWindow::SaverWindow(const SaverPorts &ports, std::string app_path, const ModeRules &rules)
    : AppPath(std::move(app_path)), settings_(ports.store),
      snow(ports.window, ports.timer1, ports.random, ports.trace),
      scenes(ports.view, snow, ports.timer2, ports.trace),
      overlays(ports.view, ports.clock, ports.trace),
      playlist(ports.sound, ports.timer_midi, settings_, ports.trace), ports_(ports),
      pointer_(ports.window), rules_(rules) {
    ports_.timer3.SetEnabled(true);
    // Without its timer no song ever starts: the playlist's other calls only stop songs.
    ports_.timer_midi.SetEnabled(rules_.music);
}

void PointerCount::ShowPointer(bool show) {
    const bool was_shown = count_ >= 0;
    count_ += show ? 1 : -1;
    if ((count_ >= 0) != was_shown)
        window_.SetPointerShown(count_ >= 0);
}

void SaverWindow::Load() {
    const Trace &trace = ports_.trace;
    scenes.AppPath = playlist.AppPath = AppPath;
    trace.Event<"saver.load">({{"data", AppPath}});

    if (rules_.switch_display && ports_.display) {
        ports_.display->FillDisplayModeList();
        ports_.display->OrigSetting();
        ports_.display->SelectFromList();
        ports_.display->ClickButton();
    }

    // Defaults that cannot be stored are traced as such; the run goes on with them in memory.
    if (NeedsInitialisation(settings_))
        SetRegistry(settings_, trace);
    scenes.ReadSceneFlags(settings_);
    scenes.ChooseFirstScene();
    ReadSettings();
    overlays.SetUp();
    if (playlist.SoundOffMinutes != 0)
        playlist.SoundOff();
    scenes.StartRotation();

    if (rules_.hide_pointer)
        pointer_.ShowPointer(false);
    ports_.window.Show();
    ports_.window.ProcessPendingEvents(); // the window paints before any flake saves a pixel
    snow.SetSpeed();
    snow.Option1Click();
    snow.CommandFallSnowClick();
    trace.Event<"saver.running">({{"flakes", snow.ParticleCount}, {"scene", scenes.CurrentScene}});
}

void SaverWindow::ReadSettings() {
    SettingsStore &store = settings_;
    const auto read = [&store](Setting setting) { return ReadSaverInt16(store, setting); };
    scenes.RotateEnabled = read(Setting::CkRotate);
    scenes.RotateInterval = read(Setting::RotateBG);
    snow.Wind = read(Setting::Wind);
    snow.Weight = read(Setting::Weight);
    Intensity = read(Setting::Intense);
    snow.RandomDirections = read(Setting::Random);
    snow.FlakeCount = read(Setting::Flakes);
    playlist.ReadSongFlags();
    playlist.ReadSoundOffMinutes();
    overlays.ShowMessage = read(Setting::ShowMsg);
    overlays.MessageFontSize = read(Setting::FontSize);
    overlays.MessageText = ReadSaverText(store, Setting::Message);
    MouseSensitivity = read(Setting::MouseSen);
    overlays.ShowCountdown = read(Setting::CountD);
    overlays.ShowCalendar = read(Setting::Calendar);
    overlays.CountdownFontSize = read(Setting::FontCD);
}

void SaverWindow::OnTimer1() {
    if (closing_)
        return;
    // Nobody sees the snow on a monitor that is powered down: its steps are left out until the
    // monitor comes back, and the flakes go on from where they were. The other timers run on.
    const bool powered_down = ports_.window.ScreenPoweredDown();
    if (powered_down != screen_powered_down_) {
        screen_powered_down_ = powered_down;
        if (powered_down)
            ports_.trace.Event<"snow.paused">({{"cause", "screen-power"}});
        else
            ports_.trace.Event<"snow.resumed">({{"cause", "screen-power"}});
    }
    if (!powered_down)
        snow.OnTimer1();
}

void SaverWindow::OnTimer2() {
    if (closing_)
        return;
    scenes.RotationStep();
    overlays.ClockStep();
}

void SaverWindow::OnTimer3() {
    if (closing_)
        return;
    playlist.SoundOffStep();
    if (ArmTicks < std::numeric_limits<std::int32_t>::max())
        ++ArmTicks;
    if (rules_.input_acts && ArmTicks > kArmingTicks && !MouseArmed) {
        MouseArmed = kTrue;
        ports_.trace.Event<"mouse.armed">({{"ticks", ArmTicks}});
    }
}

void SaverWindow::OnTimerMidi() {
    if (!closing_)
        playlist.OnTimerMidi();
}

void SaverWindow::OnKeyUp(Key key) {
    if (closing_ || !rules_.input_acts)
        return;
    switch (key) {
    case Key::Up:
        snow.FlakeCount = Wrap16(snow.FlakeCount + 100);
        snow.CommandFallSnowClick();
        return;
    case Key::Down: {
        // In 32 bits: whatever the count was, a result of 100 or less becomes 100.
        const std::int32_t lowered = snow.FlakeCount - 100;
        snow.FlakeCount = static_cast<std::int16_t>(lowered <= 100 ? 100 : lowered);
        snow.CommandFallSnowClick();
        return;
    }
    case Key::N:
        playlist.KeyN();
        return;
    case Key::Q:
        playlist.KeyQ();
        return;
    case Key::S:
        playlist.KeyS();
        return;
    default:
        ports_.sound.StopPlaying();
        CloseDown("key");
    }
}

void SaverWindow::OnMouseUp() {
    if (closing_ || !rules_.input_acts)
        return;
    ports_.sound.StopPlaying();
    CloseDown("button");
}

void SaverWindow::OnClick() {
    if (closing_ || !rules_.input_acts)
        return;
    ports_.sound.StopPlaying();
    CloseDown("click");
}

void SaverWindow::OnMouseMove() {
    if (closing_ || !rules_.input_acts || !MouseArmed)
        return;
    // Past the 16-bit range the count stays at its top: it is past any sensitivity already.
    if (MouseMoves < std::numeric_limits<std::int16_t>::max())
        ++MouseMoves;
    if (MouseMoves == MouseSensitivity) {
        ports_.sound.StopPlaying();
        CloseDown("mouse");
        return;
    }
    const double now = ports_.clock.SecondsSinceMidnight();
    if (FirstMoveTime == 0) {
        FirstMoveTime = NearestInt(now);
    } else if (now - FirstMoveTime > kCountingWindowSeconds) {
        FirstMoveTime = 0;
        MouseMoves = 0;
    }
}

void SaverWindow::OnClosedFromOutside(SaverEndCause cause) {
    if (closing_)
        return;
    snow.DeleteUsedSnowDC();
    ports_.sound.StopPlaying();
    CloseDown(cause);
}

void SaverWindow::OnResized() {
    // Before the load has acquired the surface, its own measuring is still to come.
    if (closing_ || !rules_.follow_size || !snow.SnowDC)
        return;
    const Size size = ports_.window.ClientSize();
    ports_.trace.Event<"saver.resized">({{"width", size.width}, {"height", size.height}});
    // The flakes' saved pixels belong to the old picture: nothing of them is put back.
    snow.SnowHidden = kTrue;
    snow.Option1Click();
}

void SaverWindow::CloseDown(SaverEndCause cause) {
    if (closing_)
        return;
    // Giving things back may let the platform deliver events (a window system announces a mode
    // change to its windows); none of them may reach the song, the snow or the pointer again.
    closing_ = true;
    for (Timer *timer : {&ports_.timer1, &ports_.timer2, &ports_.timer3, &ports_.timer_midi})
        timer->SetEnabled(false);
    if (rules_.hide_pointer)
        pointer_.ShowPointer(true);
    if (rules_.switch_display && ports_.display)
        ports_.display->RestoreOriginalMode();
    ports_.saver_flag.SetRunning(false);
    ports_.trace.Event<"saver.end">({{"cause", cause}});
    ports_.window.EndProgram();
}

} // namespace glimmer
