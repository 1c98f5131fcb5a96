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
#include "common/random.hpp"
#include "common/trace.hpp"
#include "display/display_modes.hpp"
#include "music/playlist.hpp"
#include "ports/saver.hpp"
#include "ports/sound.hpp"
#include "ports/window.hpp"
#include "saver/saver_window.hpp"
#include "startup/daemon_programs.hpp"
#include "startup/main_flow.hpp"
#include "startup/mode_rules.hpp"

namespace glimmer {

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
    [[noreturn]] void EndFromOutside(SaverEndCause cause);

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
