// The synthesiser settings the saver plays its songs with, shared with the tool that measures the
// songs' levels, so that what is measured is what a listener hears.
#pragma once

#include <fluidsynth.h>

#include <string>
#include <vector>

namespace glimmer::fluid {

// FluidSynth's default gain of 0.2 renders General MIDI songs far too quietly (about -25 dBFS).
// At this gain our songs peak at -1 dBFS or below with the SoundFonts the saver looks for; the
// song level check holds every song to that.
inline constexpr double kSynthGain = 0.8;

// Applied before the synthesiser is made: the gain, and MIDI players timed by the rendered
// samples, so that notes fall exactly in place however the output is paced.
inline void ApplySynthSettings(fluid_settings_t *settings) {
    fluid_settings_setnum(settings, "synth.gain", kSynthGain);
    fluid_settings_setstr(settings, "player.timing-source", "sample");
}

// Where the General MIDI SoundFont is looked for, in order; the first that loads is used.
inline std::vector<std::string> SoundFontSearchPath() {
    return {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
            "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
}

} // namespace glimmer::fluid
