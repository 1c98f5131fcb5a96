// Small helpers the song definitions share: part setups and common accompaniment shapes.
#pragma once

#include "score.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glimmerfall::songs {

// How far accompaniment parts sit under the volume they are given, and melody parts above it:
// sustained pads and basses carry most of a song's energy, so without this the tune drowns.
inline constexpr double kAccompanimentScale = 0.68; // about -6.7 dB
inline constexpr double kLeadScale = 1.2;           // about +3 dB (up to 127)

// An accompanying part; gate 1.0 suits sustained pads and strings.
inline PartSetup instrument(std::string name, int channel, int program, int volume, int pan,
                            int reverb = 60, double gate = 0.92) {
    return PartSetup{.name = std::move(name),
                     .channel = channel,
                     .program = program,
                     .volume = static_cast<int>(volume * kAccompanimentScale + 0.5),
                     .pan = pan,
                     .reverb = reverb,
                     .chorus = 12,
                     .gate = gate,
                     .shapeVelocity = true,
                     .mono = false};
}

// A melody part: one line, each note giving way to the next.
inline PartSetup lead(std::string name, int channel, int program, int volume, int pan,
                      int reverb = 60, double gate = 0.92) {
    auto setup = instrument(std::move(name), channel, program, volume, pan, reverb, gate);
    setup.volume = std::min(127, static_cast<int>(volume * kLeadScale + 0.5));
    setup.mono = true;
    return setup;
}

// The percussion channel. Its volume is not scaled down like an accompaniment's: the kit's small
// instruments need most of it to be heard beside the tune. Their accents are written out.
inline PartSetup percussion(std::string name, int volume, int pan, int reverb = 40) {
    return PartSetup{.name = std::move(name),
                     .channel = 9,
                     .program = 0,
                     .volume = volume,
                     .pan = pan,
                     .reverb = reverb,
                     .chorus = 0,
                     .gate = 0.5,
                     .shapeVelocity = false,
                     .mono = false};
}

// The notes of a list that start within [from, to) ticks, moved so that `from` becomes 0.
inline std::vector<Note> slice(const std::vector<Note> &notes, Tick from, Tick to) {
    std::vector<Note> out;
    for (auto note : notes) {
        if (note.start >= from && note.start < to) {
            note.start -= from;
            out.push_back(note);
        }
    }
    return out;
}

// The same notes with every velocity scaled, to set a quieter or louder pass.
inline std::vector<Note> scaled(std::vector<Note> notes, double factor) {
    for (auto &note : notes) {
        note.velocity = std::clamp(static_cast<int>(note.velocity * factor), 1, 127);
    }
    return notes;
}

// Broken-chord figures, one index per step into the chord tones stacked from the root.
inline const std::vector<int> kArpFour = {0, 1, 2, 3, 4, 3, 2, 1};
inline const std::vector<int> kArpThree = {0, 1, 2, 3, 4, 2};
inline const std::vector<int> kArpSix = {0, 2, 4, 3, 2, 1};

// Which parts accompany a pass over a chord chart, and how; a part of -1 stays silent.
struct Backing {
    int pad = -1;
    int padLow = 55;
    int padHigh = 72;
    int padVelocity = 48;
    int bass = -1;
    Tick bassStep = 0;
    std::string_view bassPattern = "R";
    int bassLow = 36;
    int bassVelocity = 78;
    int arp = -1;
    Tick arpStep = kTicksPerQuarter / 2;
    std::vector<int> arpPattern = kArpFour;
    int arpLow = 55;
    int arpRing = 2;
    int arpVelocity = 60;
    int comp = -1;
    Tick compStep = kTicksPerQuarter;
    std::string_view compPattern = ".x";
    int compLow = 55;
    int compHigh = 72;
    int compVelocity = 58;
};

inline void accompany(SongBuilder &song, const Backing &b, const std::vector<Chord> &chart, Tick at,
                      int transpose = 0) {
    if (b.pad >= 0) {
        song.add(b.pad, padChords(chart, b.padLow, b.padHigh, b.padVelocity), at, transpose);
    }
    if (b.bass >= 0) {
        song.add(b.bass, bassLine(chart, b.bassStep, b.bassPattern, b.bassLow, b.bassVelocity), at,
                 transpose);
    }
    if (b.arp >= 0) {
        song.add(b.arp,
                 arpeggio(chart, b.arpStep, b.arpPattern, b.arpLow, b.arpRing, b.arpVelocity), at,
                 transpose);
    }
    if (b.comp >= 0) {
        song.add(
            b.comp,
            compChords(chart, b.compStep, b.compPattern, b.compLow, b.compHigh, b.compVelocity), at,
            transpose);
    }
}

} // namespace glimmerfall::songs
