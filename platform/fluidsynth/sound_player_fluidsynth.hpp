// The Linux sound player: MIDI songs rendered by FluidSynth with a General MIDI SoundFont.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/trace.hpp"
#include "music/sound_failures.hpp"
#include "ports/sound.hpp"

namespace glimmer::fluid {

// The SoundFonts tried, in order, when GLIMMERFALL_SOUNDFONT names none that loads.
std::vector<std::string> DefaultSoundFonts();

// One synthesiser and one audio output for the player's whole life; one MIDI file player per
// song. When no sound can be made (no SoundFont, no audio output) the player is unavailable:
// every call is then harmless and silent, and the trace says why once.
//
// The audio output is the FluidSynth driver named by GLIMMERFALL_AUDIO_DRIVER when set, otherwise
// PulseAudio, then ALSA; `file` writes a WAV file in real time, named by GLIMMERFALL_AUDIO_FILE
// (without a name it writes nothing). That file is made anew, or it must be a WAV file (or empty)
// already: no link is followed and no other file is ever written over.
class FluidSoundPlayer final : public SoundPlayer {
  public:
    explicit FluidSoundPlayer(const Trace &trace,
                              const std::vector<std::string> &soundfonts = DefaultSoundFonts());
    ~FluidSoundPlayer() override;
    FluidSoundPlayer(const FluidSoundPlayer &) = delete;
    FluidSoundPlayer &operator=(const FluidSoundPlayer &) = delete;

    void Play(const std::string &path) override;
    void StopPlaying() override;
    bool IsPlaying() override;

    // Waits for the set-up the constructor began.
    bool Available();

  private:
    struct Engine;
    void Ready();
    void Silence();
    void ReportFailure(const std::string &path, const std::string &why);

    Trace trace_;
    std::unique_ptr<Engine> engine_;
    // The set-up runs on a thread of its own; the first call that needs the player joins it.
    std::thread opening_;
    std::unique_ptr<Engine> opened_; // written by that thread, read after the join
    std::string why_not_;            // likewise
    SoundFailures failures_{trace_};
};

} // namespace glimmer::fluid
