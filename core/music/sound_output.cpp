// The sound player's choices of outputs, SoundFonts and files.
#include "music/sound_output.hpp"

namespace glimmer {

// Makes the sound player's decisions from plain values: which outputs and SoundFonts to try, what
// to say when none works, and how to judge a file or a song's end. AudioOutputFailures gathers
// each failed output through Add, and Reason wraps them into one message.
std::vector<std::string> AudioOutputOrder(std::string_view named) {
    if (!named.empty())
        return {std::string(named)};
    return {"pulseaudio", "alsa"};
}

void AudioOutputFailures::Add(std::string_view output, std::string_view why,
                              std::string_view library_messages) {
    if (why.empty())
        why = library_messages.empty() ? std::string_view("cannot start") : library_messages;
    if (!failures_.empty())
        failures_ += "; ";
    failures_ += std::string(output) + ": " + std::string(why);
}

std::string AudioOutputFailures::Reason() const { return "no audio output (" + failures_ + ")"; }

std::vector<std::string> SoundFontCandidates(std::string_view named,
                                             const std::vector<std::string> &usual) {
    std::vector<std::string> candidates;
    // A named SoundFont still leaves the usual ones as fallbacks, whereas a named audio output is
    // tried alone.
    if (!named.empty())
        candidates.emplace_back(named);
    candidates.insert(candidates.end(), usual.begin(), usual.end());
    return candidates;
}

std::string NoSoundFontReason(const std::vector<std::string> &tried,
                              std::string_view library_messages) {
    std::string list;
    for (const std::string &path : tried)
        list += (list.empty() ? "" : ", ") + path;
    return "no SoundFont could be loaded (tried: " + (list.empty() ? std::string("none") : list) +
           ")" + (library_messages.empty() ? "" : ": " + std::string(library_messages));
}

std::optional<std::string> SongSizeProblem(std::int64_t bytes) {
    if (bytes < 0)
        return "cannot read the file";
    // A file of exactly 16777216 bytes still passes.
    if (bytes > kLargestSong)
        return "too large for a song";
    return std::nullopt;
}

bool IsOwnSoundFile(std::string_view head) {
    // Pass no more than the first twelve bytes, since a longer head is refused. The size test
    // comes first, so substr(8, 4) cannot throw on a short one.
    return head.empty() ||
           (head.size() == 12 && head.substr(0, 4) == "RIFF" && head.substr(8, 4) == "WAVE");
}

bool SongPlaysOn(bool player_playing, std::int64_t total_ticks, std::int64_t current_tick) {
    // With 1920 ticks in total, the song is over at tick 1920 even while the player still reports
    // playing.
    return player_playing && (total_ticks <= 0 || current_tick < total_ticks);
}

} // namespace glimmer
