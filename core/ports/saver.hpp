// The saver's ports: what a platform makes and does for the core's run of the saver (SaverParts),
// and what its saver window gives the core. The core's own types that they pass by reference (the
// mode's rules, the saver window's and the session's cores) are only declared here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "common/paths.hpp"
#include "common/types.hpp"
#include "ports/display.hpp"
#include "ports/settings.hpp"
#include "ports/sound.hpp"
#include "ports/startup.hpp"
#include "ports/system.hpp"
#include "ports/window.hpp"

namespace glimmer {

struct ModeRules;   // startup/mode_rules.hpp
class SaverWindow;  // saver/saver_window.hpp
class SaverSession; // saver/saver_session.hpp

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

} // namespace glimmer
