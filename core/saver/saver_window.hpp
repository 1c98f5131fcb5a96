// The saver window: its load sequence, its timers, the user's input and the end of the saver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "common/keys.hpp"
#include "common/trace.hpp"
#include "display/saver_display_modes.hpp"
#include "music/playlist.hpp"
#include "ports/settings.hpp"
#include "ports/sound.hpp"
#include "ports/system.hpp"
#include "ports/window.hpp"
#include "scenes/scenes.hpp"
#include "settings/settings_schema.hpp"
#include "snow/snowfall.hpp"
#include "startup/mode_rules.hpp"

namespace glimmer {

// The pointer's display count, as the system's pointer hiding counts: each hide lowers it, each
// show raises it, and the pointer shows while it is not negative. The window hears only of a change
// between shown and hidden.
class PointerCount {
  public:
    explicit PointerCount(Window &window) : window_(window) {}
    void ShowPointer(bool show);
    std::int32_t Count() const { return count_; }

  private:
    Window &window_;
    std::int32_t count_ = 0;
};

// Why the saver ends: one of the causes declared for `saver.end` (trace_events.hpp), checked where
// it is written.
using SaverEndCause = trace::Value<"saver.end", "cause">;

struct SaverPorts {
    Window &window;
    SaverView &view;
    Timer &timer1;     // 30 ms: the snow
    Timer &timer2;     // 1 s: rotation and clock
    Timer &timer3;     // 1 s: sound-off count and mouse arming
    Timer &timer_midi; // 1 s: the playlist
    SettingsStore &store;
    RandomSource &random;
    Clock &clock;
    SoundPlayer &sound;
    ScreenSaverFlag &saver_flag;
    DisplayModeSteps *display; // none where the platform has no display modes
    const Trace &trace;
};

class SaverWindow {
  public:
    // The window has just been created: Timer3 ticks from now on, and TimerMIDI where the mode
    // plays music.
    SaverWindow(const SaverPorts &ports, std::string app_path,
                const ModeRules &rules = kFullScreenRules);

    // The load handler: runs once, prepares everything in order, shows the window and starts
    // the snowfall. Pending events are processed on the way, so handlers may run inside it.
    void Load();

    // Once CloseDown has begun, every handler below does nothing: the saver is giving back what
    // it took, and whatever events the platform still delivers meanwhile find nothing to act on.
    void OnTimer1();
    void OnTimer2();
    void OnTimer3();
    void OnTimerMidi();
    void OnKeyUp(Key key);
    void OnMouseUp();
    void OnClick();
    void OnMouseMove();
    // The window is going away (closed from outside, or its program is asked to end): the flakes
    // are erased and everything the saver took is given back.
    void OnClosedFromOutside(SaverEndCause cause);
    // The window has a new size, and the platform has already drawn its picture afresh at that
    // size, flakes gone: where the mode follows the window's size, the snow starts again over it.
    void OnResized();
    // Stops the timers, gives back the pointer, the display mode and the screen-saver flag, and
    // ends the program. Runs once: a call made while it runs does nothing.
    void CloseDown(SaverEndCause cause);

    std::string AppPath;
    std::int16_t Intensity = 0;
    std::int16_t MouseSensitivity = 0;
    Bool16 MouseArmed = kFalse;
    std::int32_t ArmTicks = 0;
    std::int16_t MouseMoves = 0;
    std::int32_t FirstMoveTime = 0;

  private:
    // The settings as this run sees them: first-run defaults that could not be stored still
    // apply. Made before the playlist, which reads the song flags through it.
    RunSettingsStore settings_;

  public:
    Snowfall snow;
    Scenes scenes;
    Overlays overlays;
    Playlist playlist;

  private:
    void ReadSettings();

    SaverPorts ports_;
    PointerCount pointer_;
    bool closing_ = false;
    bool screen_powered_down_ = false;
    ModeRules rules_;
};

// The saver's four timers, in the order of SaverPorts: how often each ticks and what it calls.
// Each platform makes its timers from this table.
struct SaverTimerSpec {
    int period_ms;
    void (SaverWindow::*handler)();
};
inline constexpr SaverTimerSpec kSaverTimers[] = {
    {30, &SaverWindow::OnTimer1},      // the snow's step
    {1000, &SaverWindow::OnTimer2},    // rotation, then the clock
    {1000, &SaverWindow::OnTimer3},    // the sound-off count, then the mouse arming
    {1000, &SaverWindow::OnTimerMidi}, // the next song
};
inline constexpr std::size_t kSaverTimerCount = std::size(kSaverTimers);

} // namespace glimmer
