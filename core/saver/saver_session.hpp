// The saver program's run, from the start-up request to its end, on every platform: the mode's
// rules applied once, the saver window made with its timers, sound and display modes, the data
// folder, the preview's following of its host, and the one end sequence. A platform only makes
// and does what SaverParts asks for.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "common/paths.hpp"
#include "common/ports.hpp"
#include "common/random.hpp"
#include "common/trace.hpp"
#include "display/display_modes.hpp"
#include "music/playlist.hpp"
#include "saver/saver_window.hpp"
#include "startup/daemon_programs.hpp"
#include "startup/main_flow.hpp"
#include "startup/mode_rules.hpp"

namespace glimmer {

class SaverSession;

// What the platform's saver window gives the core. The window delivers its events through
// SaverParts::Dispatch.
struct SaverWindowParts {
    Window &window;
    SaverView &view;
    // The system's screen-saver flag for this window (on X11 the grabs, which need the window).
    ScreenSaverFlag &flag;
};

// The platform's side of a run: it makes what the session asks for and translates, deciding
// nothing. One implementation per platform, and a fake in the tests.
class SaverParts {
  public:
    virtual ~SaverParts() = default;

    // The session the parts serve, given once, before anything is made: an end asked for from
    // outside the saver (a signal, input that cannot be had) goes to its EndFromOutside.
    virtual void SetSession(SaverSession & /*session*/) {}

    // The start-up routine's questions (StartupShell's).
    virtual bool DisplayPropertiesOpen() = 0;
    virtual bool OtherInstanceRunning() = 0;
    // Puts back the display mode a dead run left, where its record says so.
    virtual void RepairLeftMode() = 0;

    // Where the data folder may be.
    virtual DataFolderFacts DataFolderPlaces() = 0;
    // Makes the saver window (not yet shown) with the ports only a window can have, as the rules
    // say. A platform that cannot make one says why and ends the program.
    virtual SaverWindowParts CreateSaverWindow(const ModeRules &rules) = 0;
    // Hack mode: watches the host window from now on; false when it is no window.
    virtual bool WatchHost(std::int32_t host) = 0;
    // Puts the saver window inside the watched host, filling it, and follows the host's size and
    // its end.
    virtual void EmbedInHost(std::int32_t host) = 0;
    // The hack mode's window has run its load inside its host (host 0: a window of its own).
    virtual void PlacedInHost(std::int32_t /*host*/) {}
    // A timer of the saver window, off until enabled; index is its place in kSaverTimers.
    virtual std::unique_ptr<Timer> MakeTimer(std::size_t index, int period_ms,
                                             std::function<void()> on_tick) = 0;
    // The player of the run's songs.
    virtual std::unique_ptr<SoundPlayer> MakeSoundPlayer() = 0;
    // Takes the lock that lets one of a daemon's savers play; true when this one holds it.
    virtual bool TakeMusicLock() { return true; }
    // The screen-saver daemon reports the screen locked.
    virtual bool ScreenLocked() { return false; }
    // The platform's display modes; nullptr where it has none.
    virtual std::unique_ptr<DisplayModePort> MakeDisplayModes() = 0;
    virtual SettingsStore &Store() = 0;
    virtual Clock &SystemClock() = 0;
    virtual MessageBoxes &Boxes() = 0;
    // From now on the window's events go to core, and its EndProgram to end_program.
    virtual void Attach(SaverWindow &core, std::function<void()> end_program) = 0;
    // Calls into the core through the window that delivers its events, which then presents what
    // the call drew.
    virtual void Dispatch(const std::function<void(SaverWindow &)> &call) = 0;
    // Full-screen placement: (inside the host first, where the platform has such hosts,) then
    // above every other window, covering the screen.
    virtual void PlaceSaverFullScreen(std::int32_t host) = 0;

    // The static preview inside the host window, fitted to it; false when the host is no window.
    virtual bool ShowPreview(std::int32_t host) = 0;
    // The preview's host's size now; nothing when the host is gone.
    virtual std::optional<Size> PreviewHostSize() = 0;
    virtual Size PreviewSize() = 0;
    virtual void ResizePreview(Size size) = 0;
    virtual std::unique_ptr<Timer> MakePreviewTimer(int period_ms,
                                                    std::function<void()> on_tick) = 0;

    virtual void RunSetupDialog() = 0;
    virtual void ShowPasswordDialog() = 0;
    virtual void Print(std::string_view /*text*/, bool /*complaint*/) {}
    // The user's files, for adding the program to the screen-saver daemon's list; nullptr where
    // the system has no such daemon.
    virtual DaemonFiles *DaemonProgramFiles() { return nullptr; }

    // Runs the event loop of the windows a mode left behind; its result is the program's.
    virtual int RunEventLoop() = 0;
    // The end, in this order. No event of any window reaches the core any more:
    virtual void StopEvents() = 0;
    // the windows leave the screen, at once;
    virtual void Withdraw() = 0;
    // the process ends.
    [[noreturn]] virtual void ExitProgram() = 0;
};

// How often the preview looks at its host's size, and whether it is still there.
inline constexpr int kPreviewFollowMs = 500;

// The rules of the run a request starts (a Wayland session's saver switches no mode). A run
// whose rules switch the display runs beside the supervisor that gives the mode back.
ModeRules RunRules(const StartRequest &request, bool wayland_session);

// A display mode set by a process outlives it: a run whose rules switch the display goes under the
// platform's guard, which gives the user's mode back should the saver die without doing so; any
// other run goes alone. Each is a call that returns the program's exit status.
template <class Guarded, class Alone>
int RunGuardedWhereTheDisplaySwitches(const ModeRules &rules, Guarded &&guarded, Alone &&alone) {
    return rules.switch_display ? guarded() : alone();
}

// Whether the job-control stop (Ctrl+Z) ends the run as a termination signal does: where it takes
// the display or the input, which a stopped saver would keep frozen over the desktop.
inline bool StopEndsRun(const ModeRules &rules) { return rules.switch_display || rules.take_input; }

class SaverSession final : public StartupShell {
  public:
    SaverSession(const StartRequest &request, const ModeRules &rules, SaverParts &parts,
                 const Trace &trace);
    ~SaverSession() override;
    SaverSession(const SaverSession &) = delete;
    SaverSession &operator=(const SaverSession &) = delete;

    // The start-up routine, then the event loop of what it left; the program's exit status.
    int Run();

    // An end asked for from outside the saver (a signal, input that cannot be had): the saver
    // window closes as when closed from outside, and the program ends.
    [[noreturn]] void EndFromOutside(const char *cause);

    // StartupShell
    bool DisplayPropertiesOpen() override { return parts_.DisplayPropertiesOpen(); }
    bool OtherInstanceRunning() override { return parts_.OtherInstanceRunning(); }
    void LoadSaverWindow() override;
    bool LoadSaverWindowIn(std::int32_t host) override;
    void PlaceSaverFullScreen(std::int32_t host) override { parts_.PlaceSaverFullScreen(host); }
    void SetScreenSaverRunning(bool running) override;
    bool ShowPreview(std::int32_t host) override;
    void RunSetupDialog() override { parts_.RunSetupDialog(); }
    void ShowPasswordDialog() override { parts_.ShowPasswordDialog(); }
    void Print(std::string_view text, bool complaint) override { parts_.Print(text, complaint); }
    bool AddToDaemonPrograms() override;

    const ModeRules &Rules() const { return rules_; }
    // The saver window's core, once made.
    SaverWindow *Saver() { return saver_.get(); }

  private:
    // The saver window and everything it needs, as the rules say; its load has not run yet.
    void CreateSaver();
    // One look at the preview's host: follow its size, or end when it is gone.
    void FollowPreviewHost();
    // CloseDown has given back what the saver took, or nothing was taken: the program ends.
    [[noreturn]] void EndProgram();

    const StartRequest request_;
    const ModeRules rules_;
    SaverParts &parts_;
    const Trace &trace_;
    bool ending_ = false;
    FastRandom random_;
    std::unique_ptr<SoundPlayer> player_;
    std::unique_ptr<DaemonSoundGate> sound_gate_;
    // The port outlives the steps, whose end may still switch back.
    std::unique_ptr<DisplayModePort> display_port_;
    std::unique_ptr<DisplayModeSteps> display_;
    std::array<std::unique_ptr<Timer>, kSaverTimerCount> timers_; // as in kSaverTimers
    ScreenSaverFlag *flag_ = nullptr;
    std::unique_ptr<SaverWindow> saver_;
    std::unique_ptr<Timer> preview_timer_;
};

} // namespace glimmer
