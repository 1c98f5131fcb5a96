// The saver program on Windows: the platform's side of each start-up mode.
#pragma once

#include <windows.h>

#include <array>
#include <memory>

#include "common/random.hpp"
#include "common/trace.hpp"
#include "display/display_modes.hpp"
#include "display_modes_win32.hpp"
#include "monitor_covers_win32.hpp"
#include "saver/saver_window.hpp"
#include "saver_window_win32.hpp"
#include "settings_store_win32.hpp"
#include "sound_player_win32.hpp"
#include "startup/main_flow.hpp"
#include "system_win32.hpp"

namespace glimmer::windows_saver {

class SaverApp final : public StartupShell {
  public:
    // supervisor: the process that gives the display back should this one die, or nullptr.
    SaverApp(HINSTANCE instance, const Trace &trace, StartMode mode,
             win32::ModeSwitchReporter *mode_reporter, HANDLE supervisor);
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

    // Runs the message loop of the windows a mode left behind.
    int Exec();

    // The installation's data folder with its trailing separator: the folder of the .scr, unless
    // GLIMMERFALL_DATA_DIR names another.
    static std::string DataFolder();

  private:
    [[noreturn]] void EndNow();

    HINSTANCE instance_;
    const Trace &trace_;
    const StartMode mode_;
    win32::ModeSwitchReporter *mode_reporter_;
    HANDLE supervisor_;
    HANDLE supervisor_wait_ = nullptr;
    win32::Win32InstanceMarker instance_marker_;
    win32::Win32SettingsStore store_;
    win32::Win32Clock clock_;
    win32::Win32MessageBoxes boxes_;
    win32::Win32SaverFlag flag_;
    FastRandom random_;
    std::unique_ptr<SoundPlayer> sound_;
    // The port outlives the steps, whose end may still switch back.
    std::unique_ptr<DisplayModePort> display_port_;
    std::unique_ptr<DisplayModeSteps> display_;

    std::unique_ptr<win32::Win32SaverWindow> window_;
    std::unique_ptr<win32::Win32MonitorCovers> monitors_;
    std::array<std::unique_ptr<win32::Win32Timer>, kSaverTimerCount> timers_; // as in kSaverTimers
    std::unique_ptr<SaverWindow> saver_;

    HBITMAP preview_picture_ = nullptr;
    std::unique_ptr<win32::Win32PreviewWindow> preview_;
};

} // namespace glimmer::windows_saver
