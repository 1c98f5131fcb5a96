// The saver program's run on every platform.
#include "saver/saver_session.hpp"

#include <cstdlib>

#include "display/saver_display_modes.hpp"

namespace glimmer {

ModeRules RunRules(const StartRequest &request, bool wayland_session) {
    const ModeRules rules = RulesFor(request);
    return wayland_session ? ForWaylandSession(rules) : rules;
}

SaverSession::SaverSession(const StartRequest &request, const ModeRules &rules, SaverParts &parts,
                           const Trace &trace)
    : request_(request), rules_(rules), parts_(parts), trace_(trace),
      random_(FastRandom::FreshSeed()) {
    parts_.SetSession(*this);
}

SaverSession::~SaverSession() = default;

int SaverSession::Run() {
    switch (Main(request_, *this, trace_)) {
    case AfterMain::RunEventLoop:
        return parts_.RunEventLoop();
    case AfterMain::End:
        trace_.Event<"end">({{"cause", "mode-done"}});
        return 0;
    case AfterMain::Failed:
        trace_.Event<"end">({{"cause", "failed"}});
        return 1;
    case AfterMain::BadUsage:
        trace_.Event<"end">({{"cause", "bad-usage"}});
        return 2;
    }
    return 0;
}

void SaverSession::LoadSaverWindow() {
    // A run that died with its supervisor may have left the screen in its mode: the user's goes
    // back before anything measures the screen. Never under another copy that runs now.
    if (rules_.switch_display && !parts_.OtherInstanceRunning())
        parts_.RepairLeftMode();
    CreateSaver();
    parts_.Dispatch([](SaverWindow &s) { s.Load(); });
}

bool SaverSession::LoadSaverWindowIn(std::int32_t host) {
    if (host != 0 && !parts_.WatchHost(host))
        return false;
    CreateSaver();
    // Placed before the load shows it, so that the snow starts at the host's size.
    if (host != 0)
        parts_.EmbedInHost(host);
    parts_.Dispatch([](SaverWindow &s) { s.Load(); });
    parts_.PlacedInHost(host);
    return true;
}

void SaverSession::CreateSaver() {
    const SaverWindowParts window = parts_.CreateSaverWindow(rules_);
    flag_ = &window.flag;
    for (std::size_t i = 0; i < kSaverTimerCount; ++i) {
        const auto handler = kSaverTimers[i].handler;
        timers_[i] = parts_.MakeTimer(i, kSaverTimers[i].period_ms, [this, handler] {
            parts_.Dispatch([handler](SaverWindow &s) { (s.*handler)(); });
        });
    }
    // A run without music opens no audio output at all. Of the savers a daemon starts at once
    // (one on each monitor) one plays: the first to take the music lock.
    bool holds_music = false;
    if (rules_.daemon_music && rules_.music) {
        holds_music = parts_.TakeMusicLock();
        if (!holds_music)
            trace_.Event<"music.silenced">({{"cause", "other-saver"}});
    }
    if (RunPlaysSongs(rules_.music, rules_.daemon_music, holds_music))
        player_ = parts_.MakeSoundPlayer();
    else
        player_ = std::make_unique<NoSoundPlayer>();
    SoundPlayer *sound = player_.get();
    if (rules_.daemon_music) {
        sound_gate_ = std::make_unique<DaemonSoundGate>(
            *player_, [this] { return parts_.ScreenLocked(); }, trace_);
        sound = sound_gate_.get();
    }
    if (rules_.switch_display) {
        display_port_ = parts_.MakeDisplayModes();
        if (display_port_)
            display_ = std::make_unique<SaverDisplayModes>(*display_port_, parts_.Boxes(), trace_);
    }
    const SaverPorts ports{
        .window = window.window,
        .view = window.view,
        .timer1 = *timers_[0],
        .timer2 = *timers_[1],
        .timer3 = *timers_[2],
        .timer_midi = *timers_[3],
        .store = parts_.Store(),
        .random = random_,
        .clock = parts_.SystemClock(),
        .sound = *sound,
        .saver_flag = window.flag,
        .display = display_.get(),
        .trace = trace_,
    };
    saver_ = std::make_unique<SaverWindow>(ports, DataFolder(parts_.DataFolderPlaces()), rules_);
    parts_.Attach(*saver_, [this] { EndProgram(); });
}

void SaverSession::SetScreenSaverRunning(bool running) {
    if (flag_)
        flag_->SetRunning(running);
}

bool SaverSession::ShowPreview(std::int32_t host) {
    if (!parts_.ShowPreview(host))
        return false;
    // The preview lives as long as its host: it follows the host's size, and ends with it.
    preview_timer_ = parts_.MakePreviewTimer(kPreviewFollowMs, [this] { FollowPreviewHost(); });
    preview_timer_->SetEnabled(true);
    return true;
}

void SaverSession::FollowPreviewHost() {
    if (ending_)
        return;
    const std::optional<Size> host = parts_.PreviewHostSize();
    if (!host) {
        trace_.Event<"preview.end">({{"cause", "host-gone"}});
        EndProgram();
    }
    const Size mine = parts_.PreviewSize();
    if (host->width != mine.width || host->height != mine.height)
        parts_.ResizePreview(*host);
}

bool SaverSession::AddToDaemonPrograms() {
    DaemonFiles *files = parts_.DaemonProgramFiles();
    return files &&
           AddToUserDaemonFile(
               *files,
               [this](std::string_view text, bool complaint) { parts_.Print(text, complaint); },
               trace_);
}

void SaverSession::EndFromOutside(SaverEndCause cause) {
    // Through the saver's own close-down, which gives back what it took and ends the program;
    // where there is no saver, or it is ending already, the program ends here.
    if (saver_ && !ending_)
        parts_.Dispatch([cause](SaverWindow &s) { s.OnClosedFromOutside(cause); });
    EndProgram();
}

void SaverSession::EndProgram() {
    // CloseDown has given back the pointer, the display mode and the screen-saver flag (the
    // grabs). Nothing of the saver may run any more: no event or tick reaches it, so none meets
    // the sound player after it is gone. The windows leave the screen at once, before the player
    // takes its time to stop the song and close the audio output.
    ending_ = true;
    parts_.StopEvents();
    parts_.Withdraw();
    sound_gate_.reset();
    player_.reset();
    parts_.ExitProgram();
    std::abort(); // the platform's end returns to nobody
}

} // namespace glimmer
