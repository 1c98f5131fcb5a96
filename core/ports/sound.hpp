// The sound player's port: one song at a time, in the background.
#pragma once

#include <string>

namespace glimmer {

// The outside sound player: plays one MIDI file at a time in the background.
class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    // Plays the file from its start, once, replacing whatever plays; returns at once, and the
    // file plays on while the program goes on.
    virtual void Play(const std::string &path) = 0;
    // Ends any playing at once; harmless when nothing plays.
    virtual void StopPlaying() = 0;
    // True from Play until the file ends or StopPlaying; false for a file that cannot play.
    virtual bool IsPlaying() = 0;
};

} // namespace glimmer
