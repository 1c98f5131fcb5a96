// What the Linux sound player decides around its synthesiser: which audio outputs and SoundFonts
// it tries and in what order, what it says when none works, which files it takes for songs or
// writes its sound into, and when a song counts as over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmer {

// Songs are a few kilobytes; anything this large is not one, and reading it would stall the
// caller.
inline constexpr std::int64_t kLargestSong = 16LL << 20;

// The audio outputs tried, in order: the one named (GLIMMERFALL_AUDIO_DRIVER) alone, else
// PulseAudio, then ALSA.
std::vector<std::string> AudioOutputOrder(std::string_view named);

// The audio outputs that failed, for the one reason given when none could be started.
class AudioOutputFailures {
  public:
    // why: what the player found itself; else the library's messages; else "cannot start".
    void Add(std::string_view output, std::string_view why, std::string_view library_messages);
    // "no audio output (pulseaudio: ...; alsa: ...)".
    std::string Reason() const;

  private:
    std::string failures_;
};

// The SoundFonts tried, in order: the one named (GLIMMERFALL_SOUNDFONT) first, then the usual
// places.
std::vector<std::string> SoundFontCandidates(std::string_view named,
                                             const std::vector<std::string> &usual);

// Why no SoundFont could be loaded: the files tried, and the library's messages where it gave any.
std::string NoSoundFontReason(const std::vector<std::string> &tried,
                              std::string_view library_messages);

// Why a file of this size (-1: unknown) is not read as a song, or nothing.
std::optional<std::string> SongSizeProblem(std::int64_t bytes);

// Whether the file already in the sound file's place may be written over: one left empty, or a
// WAV file (its first twelve bytes "RIFF", a length, "WAVE"), as an earlier run wrote it.
bool IsOwnSoundFile(std::string_view head);

// Whether the song plays on. The player reports its end only once the last notes have died away,
// seconds after the file's last event (three to fourteen, by the SoundFont); the song is over
// when its events are. Until the file is loaded its length reads as 0: it plays.
bool SongPlaysOn(bool player_playing, std::int64_t total_ticks, std::int64_t current_tick);

} // namespace glimmer
