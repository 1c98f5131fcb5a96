// The song playlist and the sound-off limit.
#include "music/playlist.hpp"

#include "common/convert.hpp"
#include "common/paths.hpp"
#include "settings/settings_schema.hpp"

namespace glimmer {

namespace {

// Steps through thirty numbered songs and silences them at a time limit. OnTimerMidi waits until
// no song plays, moves CurrentSong on and lets MidiSounds play it or pass over it; the keys act on
// the same flags and player. SoundOffStep counts ticks and, at the limit, stops the player and the
// timer and clears the flags. ReadSoundOffMinutes must come before SoundOff, which sets the limit
// those steps compare with. DaemonSoundGate wraps a player and silences it once the screen is
// locked.
constexpr std::int32_t kSoundTicksBound = 86398;

} // namespace

Playlist::Playlist(SoundPlayer &sound, Timer &timer_midi, SettingsStore &store, const Trace &trace)
    : sound_(sound), timer_midi_(timer_midi), store_(store), trace_(trace) {}

std::string Playlist::SongPath(std::string_view app_path, int song) {
    return DataPath(app_path, {"Music", "midi" + std::to_string(song) + ".mid"});
}

std::int16_t Playlist::SoundOffSecondsFor(std::int16_t minutes) {
    switch (minutes) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 10:
    case 15:
    case 20:
    case 30:
    case 45:
    case 60:
    case 90:
    case 120:
    case 180:
    case 240:
    case 300:
    case 360:
    case 420:
    case 480:
        // The largest choice, 480, gives 28800, which fits 16 bits; a choice of 600 would give
        // 36000 and not fit.
        return static_cast<std::int16_t>(minutes * 60);
    default:
        return 0;
    }
}

void Playlist::ReadSongFlags() {
    for (int n = 1; n <= 30; ++n)
        SongEnabled[n] = ReadSaverInt16(store_, SongSetting(n));
}

void Playlist::ReadSoundOffMinutes() {
    SoundOffMinutes = ReadSaverInt16(store_, Setting::SoundOff);
}

void Playlist::SoundOff() {
    // A value the table does not know leaves the limit as it is.
    if (const std::int16_t seconds = SoundOffSecondsFor(SoundOffMinutes))
        SoundOffSeconds = seconds;
}

void Playlist::Stop(const char *why) {
    sound_.StopPlaying();
    trace_.Event<"song.stopped">({{"song", CurrentSong}, {"why", why}});
}

void Playlist::ClearFlags() { SongEnabled.fill(0); }

void Playlist::SoundOffStep() {
    if (SoundOffMinutes == 0)
        return;
    ++SoundTicks;
    if (SoundTicks >= SoundOffSeconds) {
        // The event is traced once, but the stop repeats on each step past the limit, so a song
        // restarted with KeyS falls silent again at the next step.
        if (!limit_traced_)
            trace_.Event<"sound.off_reached">({{"ticks", SoundTicks}});
        limit_traced_ = true;
        sound_.StopPlaying();
        timer_midi_.SetEnabled(false);
        ClearFlags();
    }
    // The count goes back to 0 when it reaches 86399, and the limit is then measured afresh.
    if (SoundTicks > kSoundTicksBound) {
        SoundTicks = 0;
        limit_traced_ = false;
    }
}

void Playlist::OnTimerMidi() {
    if (sound_.IsPlaying())
        return;
    CurrentSong = Wrap16(CurrentSong + 1);
    if (CurrentSong == 31)
        CurrentSong = 1;
    MidiSoundsCheckedNext();
    MidiSounds();
}

void Playlist::MidiSoundsCheckedNext() {
    if (CurrentSong < 1 || CurrentSong > 8 || SongEnabled[CurrentSong] != 0)
        return;
    CurrentSong = CurrentSong == 8 ? 1 : Wrap16(CurrentSong + 1);
}

void Playlist::MidiSounds() {
    // The range check also keeps the index inside SongEnabled. CurrentSong starts at 0, so a call
    // before the first timer tick takes the else branch and plays midi1.mid, without the Music
    // part of the path.
    if (CurrentSong >= 1 && CurrentSong <= 30) {
        const std::int16_t n = CurrentSong;
        if (SongEnabled[n] == 1) {
            const std::string path = SongPath(AppPath, n);
            sound_.Play(path);
            trace_.Event<"song.started">({{"song", n}, {"file", path}});
        } else if (SongEnabled[n] == 0) {
            CurrentSong = n == 30 ? 1 : Wrap16(n + 1);
        }
    } else {
        const std::string path = DataPath(AppPath, {"midi1.mid"});
        sound_.Play(path);
        trace_.Event<"song.started">({{"song", CurrentSong}, {"file", path}});
    }
    timer_midi_.SetEnabled(true);
}

// Starts nothing itself: the next TimerMIDI tick finds no song playing and moves on.
void Playlist::KeyN() { Stop("next"); }

void Playlist::KeyQ() {
    Stop("quiet");
    // With the flags at 0, later timer ticks pass over the songs until KeyS reads the flags again.
    ClearFlags();
}

void Playlist::KeyS() {
    ReadSongFlags();
    MidiSounds();
}

void DaemonSoundGate::Play(const std::string &path) {
    if (Open())
        player_.Play(path);
}

bool DaemonSoundGate::Open() {
    if (closed_)
        return false;
    if (!screen_locked_())
        return true;
    closed_ = true;
    player_.StopPlaying();
    trace_.Event<"music.silenced">({{"cause", "locked"}});
    return false;
}

bool RunPlaysSongs(bool rules_music, bool daemon_music, bool holds_music) {
    return rules_music && (!daemon_music || holds_music);
}

} // namespace glimmer
