// The saver program on Linux: the platform's side of each start-up mode.
#pragma once

#include <QApplication>
#include <QImage>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

#include "common/random.hpp"
#include "common/trace.hpp"
#include "dialogs_qt.hpp"
#include "display/display_modes.hpp"
#include "instance_lock_posix.hpp"
#include "mode_guard_x11.hpp"
#include "monitor_covers_qt.hpp"
#include "music/playlist.hpp"
#include "saver/saver_window.hpp"
#include "saver_window_qt.hpp"
#include "saver_window_wayland.hpp"
#include "settings_store_qt.hpp"
#include "startup/main_flow.hpp"
#include "startup/mode_rules.hpp"
#include "system_qt.hpp"
#include "windows_x11.hpp"

namespace glimmer::linux_saver {

class SaverApp final : public StartupShell {
  public:
    // No window system is touched until a mode needs a window. With wayland, the full-screen
    // saver is a client of the session's Wayland compositor, and Qt shows no window at all.
    SaverApp(int &argc, char **argv, const Trace &trace, const StartRequest &request,
             const ModeRules &rules, bool wayland);
    ~SaverApp() override;

    // StartupShell
    bool DisplayPropertiesOpen() override;
    bool OtherInstanceRunning() override;
    void LoadSaverWindow() override;
    void PlaceSaverFullScreen(std::int32_t host) override;
    void SetScreenSaverRunning(bool running) override;
    bool ShowPreview(std::int32_t host) override;
    void RunSetupDialog() override;
    void ShowPasswordDialog() override;
    bool LoadSaverWindowIn(std::int32_t host) override;
    void Print(std::string_view text, bool complaint) override;
    bool AddToDaemonPrograms() override;

    // Runs the event loop of the windows a mode left behind.
    int Exec();

    // Where the full-screen saver reports its display-mode switches to its supervisor.
    void SetModeSwitchReporter(x11::ModeSwitchReporter *reporter) { mode_reporter_ = reporter; }

    // The installation's data folder with its trailing separator: GLIMMERFALL_DATA_DIR, else the
    // folder beside the program, else the one fixed when it was built.
    static std::string DataFolder();

  private:
    void EnsureApplication();
    // Creates the saver window and its ports as the mode's rules say; the load has not run yet.
    void CreateSaverWindow();
    // The timers, the sound player and the core, for whichever window was made.
    void CreateSaverCore(Window &window, SaverView &view);
    // Calls into the core through the window that delivers its events.
    void Dispatch(const std::function<void(SaverWindow &)> &call);
    // Follows the host window of hack mode: its size, and its end.
    void FollowHost();
    // Ends the saver as CloseDown does when SIGTERM, SIGINT or SIGHUP arrives, and SIGTSTP where
    // the run takes the display or the input.
    void WatchTerminationSignals();
    [[noreturn]] void EndNow();

    int &argc_;
    char **argv_;
    std::unique_ptr<QApplication> app_;
    const Trace &trace_;
    const ModeRules rules_;
    const bool wayland_;
    // Taken by the start-up routine in every mode that counts as a running instance.
    std::optional<posix::PosixInstanceLock> instance_lock_;
    qt::QtSettingsStore store_;
    qt::QtClock clock_;
    qt::QtMessageBoxes boxes_;
    qt::QtShellOpen shell_open_;
    FastRandom random_;
    std::unique_ptr<SoundPlayer> player_;
    // A daemon's run: the music lock of the savers it started at once, and its lock state.
    std::unique_ptr<posix::PosixMusicLock> music_lock_;
    std::unique_ptr<x11::X11DaemonStatus> daemon_status_;
    std::unique_ptr<DaemonSoundGate> sound_gate_;
    x11::ModeSwitchReporter *mode_reporter_ = nullptr;
    // The port outlives the steps, whose end may still switch back.
    std::unique_ptr<DisplayModePort> display_port_;
    std::unique_ptr<DisplayModeSteps> display_;

    // The daemon's window that hack mode draws in, and what watches it. Declared before the
    // saver window, which lives inside it and must go first.
    std::unique_ptr<QWindow> host_;
    std::unique_ptr<x11::X11WindowWatch> host_watch_;
    std::unique_ptr<QSocketNotifier> host_notifier_;

    std::unique_ptr<qt::QtSaverWindow> window_;
    std::unique_ptr<wayland::WaylandSaverWindow> wayland_window_;
    // The black windows over the other monitors; they watch the saver window and go first.
    std::unique_ptr<qt::QtMonitorCovers> covers_;
    std::unique_ptr<qt::QtGrabFlag> x11_grab_;
    ScreenSaverFlag *grab_ = nullptr;
    std::array<std::unique_ptr<qt::QtTimer>, kSaverTimerCount> timers_; // as in kSaverTimers
    std::unique_ptr<SaverWindow> saver_;

    std::unique_ptr<QWidget> preview_;
    QTimer preview_watch_;
    std::unique_ptr<QSocketNotifier> signal_notifier_;
};

} // namespace glimmer::linux_saver
