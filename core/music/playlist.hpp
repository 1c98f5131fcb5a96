// The song playlist, its keys, and the sound-off limit.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/trace.hpp"
#include "ports/settings.hpp"
#include "ports/sound.hpp"
#include "ports/window.hpp"

namespace glimmer {

class Playlist {
  public:
    Playlist(SoundPlayer &sound, Timer &timer_midi, SettingsStore &store, const Trace &trace);

    std::string AppPath;
    std::array<std::int16_t, 31> SongEnabled{}; // 1..30; entry 0 unused
    std::int16_t CurrentSong = 0;
    std::int16_t SoundOffMinutes = 0;
    std::int16_t SoundOffSeconds = 0;
    std::int32_t SoundTicks = 0;

    // Song flags from the store ("Music1" for songs 1 to 15, "Music2" for 16 to 30).
    void ReadSongFlags();
    void ReadSoundOffMinutes();
    // Turns SoundOffMinutes into the limit in seconds; any value not offered leaves it 0.
    void SoundOff();
    // First half of each Timer3 tick.
    void SoundOffStep();
    void OnTimerMidi();
    // Moves CurrentSong past a song out of the playlist: one step, songs 1 to 8 only.
    void MidiSoundsCheckedNext();
    // Plays the current song or passes over it; always enables TimerMIDI.
    void MidiSounds();

    void KeyN(); // next song
    void KeyQ(); // quiet until S
    void KeyS(); // flags again from the store, and the current song

    static std::string SongPath(std::string_view app_path, int song);
    static std::int16_t SoundOffSecondsFor(std::int16_t minutes);

  private:
    void Stop(const char *why);
    void ClearFlags();

    SoundPlayer &sound_;
    Timer &timer_midi_;
    SettingsStore &store_;
    const Trace &trace_;
    bool limit_traced_ = false;
};

// The sound player of a run that plays no music: it opens no audio output and loads nothing.
class NoSoundPlayer final : public SoundPlayer {
  public:
    void Play(const std::string &) override {}
    void StopPlaying() override {}
    bool IsPlaying() override { return false; }
};

// The songs of a run that a screen-saver daemon started: they sound only while the daemon does
// not report the screen locked. It is asked before every song and every second the playlist
// asks whether one plays; once it reports a lock the song stops and the run stays silent, as
// the daemon starts a new saver when the screen is unlocked.
class DaemonSoundGate final : public SoundPlayer {
  public:
    DaemonSoundGate(SoundPlayer &player, std::function<bool()> screen_locked, const Trace &trace)
        : player_(player), screen_locked_(std::move(screen_locked)), trace_(trace) {}
    void Play(const std::string &path) override;
    void StopPlaying() override { player_.StopPlaying(); }
    bool IsPlaying() override { return Open() && player_.IsPlaying(); }

  private:
    bool Open();
    SoundPlayer &player_;
    std::function<bool()> screen_locked_;
    const Trace &trace_;
    bool closed_ = false;
};

// Whether a run's songs may play at all: as its rules say, and for a daemon's run only in the
// saver that holds the music (the first of the savers the daemon started at once).
bool RunPlaysSongs(bool rules_music, bool daemon_music, bool holds_music);

} // namespace glimmer
