// The saver's parts on Linux: Qt windows on X11 (or a Wayland compositor's surfaces), XRandR
// display modes, FluidSynth songs, POSIX signals and locks, made as the core's session asks.
#pragma once

#include <QApplication>
#include <QImage>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <optional>

#include "common/trace.hpp"
#include "daemon_files_posix.hpp"
#include "dialogs_qt.hpp"
#include "instance_lock_posix.hpp"
#include "mode_guard_x11.hpp"
#include "monitor_covers_qt.hpp"
#include "preview_window_qt.hpp"
#include "saver/saver_session.hpp"
#include "saver_window_qt.hpp"
#include "saver_window_wayland.hpp"
#include "settings_store_qt.hpp"
#include "startup/window_system.hpp"
#include "system_qt.hpp"
#include "windows_x11.hpp"

namespace glimmer::linux {

// What the environment says of the session, for the choice of the window system.
SessionFacts SessionFactsFromEnvironment();

class LinuxSaverParts final : public SaverParts {
  public:
    // No window system is touched until a mode needs a window. With wayland, the full-screen
    // saver is a client of the session's Wayland compositor, and Qt shows no window at all.
    // reporter: where the display-mode switches go to the supervisor, or nullptr.
    LinuxSaverParts(int &argc, char **argv, const Trace &trace, const ModeRules &rules,
                    bool wayland, x11::ModeSwitchReporter *reporter);
    ~LinuxSaverParts() override;

    void SetSession(SaverSession &session) override { session_ = &session; }
    bool DisplayPropertiesOpen() override;
    bool OtherInstanceRunning() override;
    void RepairLeftMode() override { x11::RepairLeftMode(trace_); }
    DataFolderFacts DataFolderPlaces() override;
    SaverWindowParts CreateSaverWindow(const ModeRules &rules) override;
    bool WatchHost(std::int32_t host) override;
    void EmbedInHost(std::int32_t host) override;
    void PlacedInHost(std::int32_t host) override;
    std::unique_ptr<Timer> MakeTimer(std::size_t index, int period_ms,
                                     std::function<void()> on_tick) override;
    std::unique_ptr<SoundPlayer> MakeSoundPlayer() override;
    bool TakeMusicLock() override;
    bool ScreenLocked() override;
    std::unique_ptr<DisplayModePort> MakeDisplayModes() override;
    SettingsStore &Store() override { return store_; }
    Clock &SystemClock() override { return clock_; }
    MessageBoxes &Boxes() override { return boxes_; }
    void Attach(SaverWindow &core, std::function<void()> end_program) override;
    void Dispatch(const std::function<void(SaverWindow &)> &call) override;
    void PlaceSaverFullScreen(std::int32_t host) override;
    bool ShowPreview(std::int32_t host) override;
    std::optional<Size> PreviewHostSize() override;
    Size PreviewSize() override { return preview_->ClientSize(); }
    void ResizePreview(Size size) override { preview_->Resize(size); }
    std::unique_ptr<Timer> MakePreviewTimer(int period_ms, std::function<void()> on_tick) override;
    void RunSetupDialog() override;
    void ShowPasswordDialog() override;
    void Print(std::string_view text, bool complaint) override;
    DaemonFiles *DaemonProgramFiles() override { return &daemon_files_; }
    int RunEventLoop() override;
    void StopEvents() override;
    void Withdraw() override;
    [[noreturn]] void ExitProgram() override;

  private:
    void EnsureApplication();
    // Follows the host window of hack mode: its size, and its end.
    void FollowHost();
    // SIGTERM, SIGINT and SIGHUP end the saver as CloseDown does, and SIGTSTP where the run takes
    // the display or the input.
    void WatchTerminationSignals();

    int &argc_;
    char **argv_;
    std::unique_ptr<QApplication> app_;
    const Trace &trace_;
    const ModeRules rules_;
    const bool wayland_;
    x11::ModeSwitchReporter *mode_reporter_;
    SaverSession *session_ = nullptr;
    // Taken by the start-up routine in every mode that counts as a running instance.
    std::optional<posix::PosixInstanceLock> instance_lock_;
    qt::QtSettingsStore store_;
    qt::QtClock clock_;
    qt::QtMessageBoxes boxes_;
    qt::QtShellOpen shell_open_;
    posix::PosixDaemonFiles daemon_files_;
    // A daemon's run: the music lock of the savers it started at once, and its lock state.
    std::unique_ptr<posix::PosixMusicLock> music_lock_;
    std::unique_ptr<x11::X11DaemonStatus> daemon_status_;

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

    std::int32_t preview_host_ = 0;
    std::unique_ptr<qt::QtPreviewWindow> preview_;
    std::unique_ptr<QSocketNotifier> signal_notifier_;
};

} // namespace glimmer::linux
