// The saver's parts on Windows: the Win32 saver window and its timers, the covers of the other
// monitors, display modes, MCI songs, the registry, the preview and the dialogs, made as the
// core's session asks.
#pragma once

#include <windows.h>

#include <memory>

#include "common/trace.hpp"
#include "display_modes_win32.hpp"
#include "monitor_covers_win32.hpp"
#include "preview_window_win32.hpp"
#include "saver/saver_session.hpp"
#include "saver_window_win32.hpp"
#include "settings_store_win32.hpp"
#include "system_win32.hpp"

namespace glimmer::win32 {

// The program's resources the parts show.
struct SaverResources {
    int start_picture;   // the built-in 800 x 600 picture (a bitmap)
    int preview_picture; // the 153 x 115 preview (a bitmap)
    int icon;            // the dialog's icon
    int first_thumbnail; // the first of the dialog's ten scene thumbnails (bitmaps)
};

class Win32SaverParts final : public SaverParts {
  public:
    // mode_reporter: where the display-mode switches go; supervisor: the process that gives the
    // display back should this one die. Either may be nullptr.
    Win32SaverParts(HINSTANCE instance, const SaverResources &resources, const Trace &trace,
                    ModeSwitchReporter *mode_reporter, HANDLE supervisor);
    ~Win32SaverParts() override;
    Win32SaverParts(const Win32SaverParts &) = delete;
    Win32SaverParts &operator=(const Win32SaverParts &) = delete;

    bool DisplayPropertiesOpen() override;
    // The start took the instance marker already; its answer is kept.
    bool OtherInstanceRunning() override { return instance_marker_.OtherInstanceRunning(); }
    void RepairLeftMode() override;
    DataFolderFacts DataFolderPlaces() override;
    SaverWindowParts CreateSaverWindow(const ModeRules &rules) override;
    bool WatchHost(std::int32_t) override { return false; } // no daemons here
    void EmbedInHost(std::int32_t) override {}
    std::unique_ptr<Timer> MakeTimer(std::size_t index, int period_ms,
                                     std::function<void()> on_tick) override;
    std::unique_ptr<SoundPlayer> MakeSoundPlayer() override;
    std::unique_ptr<DisplayModePort> MakeDisplayModes() override;
    SettingsStore &Store() override { return store_; }
    Clock &SystemClock() override { return clock_; }
    MessageBoxes &Boxes() override { return boxes_; }
    void Attach(SaverWindow &core, std::function<void()> end_program) override;
    void Dispatch(const std::function<void(SaverWindow &)> &call) override;
    void PlaceSaverFullScreen(std::int32_t host) override;
    bool ShowPreview(std::int32_t host) override;
    std::optional<Size> PreviewHostSize() override { return preview_->HostSize(); }
    Size PreviewSize() override { return preview_->ClientSize(); }
    void ResizePreview(Size size) override { preview_->Resize(size); }
    std::unique_ptr<Timer> MakePreviewTimer(int period_ms, std::function<void()> on_tick) override;
    void RunSetupDialog() override;
    void ShowPasswordDialog() override;
    int RunEventLoop() override;
    void StopEvents() override;
    void Withdraw() override {} // the windows go with the process
    [[noreturn]] void ExitProgram() override;

  private:
    HINSTANCE instance_;
    const SaverResources resources_;
    const Trace &trace_;
    ModeSwitchReporter *mode_reporter_;
    HANDLE supervisor_;
    HANDLE supervisor_wait_ = nullptr;
    Win32InstanceMarker instance_marker_;
    Win32SettingsStore store_;
    Win32Clock clock_;
    Win32MessageBoxes boxes_;
    Win32SaverFlag flag_;

    std::unique_ptr<Win32SaverWindow> window_;
    std::unique_ptr<Win32MonitorCovers> monitors_;

    HBITMAP preview_picture_ = nullptr;
    std::unique_ptr<Win32PreviewWindow> preview_;
};

} // namespace glimmer::win32
