// Songs as data: the note notation, chord charts, accompaniment figures and the SMF rendering.
#pragma once

#include "smf_writer.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerfall::songs {

using Tick = std::int64_t;
inline constexpr int kTicksPerQuarter = 480;

// General MIDI program numbers (zero-based) of the instruments the songs use.
namespace gm {
inline constexpr int Piano = 0;
inline constexpr int ElectricPiano = 4;
inline constexpr int Celesta = 8;
inline constexpr int Glockenspiel = 9;
inline constexpr int MusicBox = 10;
inline constexpr int Vibraphone = 11;
inline constexpr int Marimba = 12;
inline constexpr int TubularBells = 14;
inline constexpr int ChurchOrgan = 19;
inline constexpr int ReedOrgan = 20;
inline constexpr int NylonGuitar = 24;
inline constexpr int AcousticBass = 32;
inline constexpr int FretlessBass = 35;
inline constexpr int Violin = 40;
inline constexpr int Cello = 42;
inline constexpr int Contrabass = 43;
inline constexpr int Pizzicato = 45;
inline constexpr int Harp = 46;
inline constexpr int Timpani = 47;
inline constexpr int Strings = 48;
inline constexpr int SlowStrings = 49;
inline constexpr int SynthStrings = 50;
inline constexpr int ChoirAahs = 52;
inline constexpr int VoiceOohs = 53;
inline constexpr int Trumpet = 56;
inline constexpr int FrenchHorn = 60;
inline constexpr int Brass = 61;
inline constexpr int Oboe = 68;
inline constexpr int EnglishHorn = 69;
inline constexpr int Bassoon = 70;
inline constexpr int Clarinet = 71;
inline constexpr int Piccolo = 72;
inline constexpr int Flute = 73;
inline constexpr int Recorder = 74;
inline constexpr int PanFlute = 75;
inline constexpr int Ocarina = 79;
inline constexpr int NewAgePad = 88;
inline constexpr int WarmPad = 89;
inline constexpr int ChoirPad = 91;
inline constexpr int BowedPad = 92;
inline constexpr int HaloPad = 94;
inline constexpr int SweepPad = 95;
inline constexpr int Crystal = 98;
inline constexpr int Atmosphere = 99;
inline constexpr int Bright = 100;
inline constexpr int Kalimba = 108;
} // namespace gm

// Keys of the General MIDI percussion channel (channel 10, numbered 9 here) the songs use; the
// sleigh bells are the key GS and GM2 sets add and both SoundFonts the saver looks for fill.
namespace drum {
inline constexpr int Cabasa = 69;
inline constexpr int Maracas = 70;
inline constexpr int SleighBells = 83;
} // namespace drum

struct Note {
    Tick start = 0;
    Tick length = 0;
    int key = 60;
    int velocity = 80;
};

struct Meter {
    int numerator = 4;
    int denominator = 4;
    Tick barTicks() const { return Tick{kTicksPerQuarter} * 4 * numerator / denominator; }
};

struct MeterChange {
    Tick at = 0;
    Meter meter;
};

// One line of notes parsed from the notation. Tick 0 is the first note of the text; when the
// text opens with an upbeat, the first bar line falls `pickup` ticks later.
struct Voice {
    std::vector<Note> notes;
    Tick length = 0;
    Tick pickup = 0;
    std::vector<MeterChange> meters;
};

// The notation, one whitespace-separated token at a time:
//   c d e f g a b     a note in the current octave; '#', 'b' or 'n' right after the letter make
//                     it sharp, flat or natural, otherwise the key signature decides; "'" and ","
//                     raise or lower it by octaves; a duration may follow
//   4 8. 16 2t        durations: 1 whole, 2 half, 4 quarter, ... ; dots lengthen, 't' makes a
//                     triplet value; a note without one keeps the previous duration
//   ~                 after a note or chord: tie into the next note of the same pitch
//   r                 rest (with a duration)
//   <c e g>2          notes sounding together
//   o4                octave of the plain letters (o4: c is middle C)
//   v90               velocity of the following notes
//   k-2  k3           key signature in flats (negative) or sharps
//   m3/4              new meter, right after a bar line
//   |                 bar line: must fall exactly one bar after the previous one
//   [ ... ]3          the enclosed tokens three times
// Errors (a wrong bar length, an unknown token) throw std::runtime_error naming the place.
Voice parseVoice(std::string_view text, Meter meter, Tick pickup = 0);

// A chord of a chart: root and bass as pitch classes, chord tones as intervals above the root.
struct Chord {
    Tick start = 0;
    Tick length = 0;
    int root = 0;
    int bass = 0;
    std::vector<int> intervals; // empty for "no chord"
};

// A chord chart: bars separated by '|', chords like "G", "Em7", "D/F#", "Bbmaj7", "Gsus4",
// "-" for none and "%" for the previous one. "Sym:dur" fixes a chord's length (durations as in
// the notation); the rest of the bar is shared equally by the chords without one. "m3/4" at the
// start of a bar changes the meter.
std::vector<Chord> parseChords(std::string_view text, Meter meter);

// Accompaniment figures drawn from a chord chart. Patterns are read one step at a time and start
// over at each chord: in bass patterns 'R' is the root (or the slash bass), '5' the fifth, '3'
// the third, '8' the root an octave up; in comping patterns 'x' strikes the chord; everywhere
// '-' holds the previous note and '.' is silent. A step of 0 makes one step of the whole chord.
std::vector<Note> bassLine(const std::vector<Chord> &chords, Tick step, std::string_view pattern,
                           int lowKey, int velocity);
std::vector<Note> padChords(const std::vector<Chord> &chords, int lowKey, int highKey,
                            int velocity);
std::vector<Note> compChords(const std::vector<Chord> &chords, Tick step, std::string_view pattern,
                             int lowKey, int highKey, int velocity);
// Broken chords: indices into the chord tones stacked upward from the root above lowKey;
// each note rings for ringSteps steps.
std::vector<Note> arpeggio(const std::vector<Chord> &chords, Tick step,
                           const std::vector<int> &pattern, int lowKey, int ringSteps,
                           int velocity);
// A second voice under a melody: for each melody note the highest chord tone between minGap
// and maxGap semitones below it.
std::vector<Note> harmonyBelow(const std::vector<Note> &melody, const std::vector<Chord> &chords,
                               int minGap, int maxGap, int velocityDrop);

struct PartSetup {
    std::string name;
    int channel = 0;
    int program = 0;
    int volume = 100;
    int pan = 64;
    int reverb = 50;
    int chorus = 0;
    // Fraction of the written length a note sounds; 1 keeps lines fully legato.
    double gate = 0.92;
    // Metric accents and a small fixed variation, so repeated notes do not sound mechanical.
    bool shapeVelocity = true;
    // A single line: each note stops where the next one starts, so an upbeat that overlaps the
    // last note of the previous verse takes over from it.
    bool mono = false;
};

struct Part {
    PartSetup setup;
    std::vector<Note> notes;
};

struct Song {
    std::string title;
    Meter meter;
    int keySharps = 0;
    bool minor = false;
    std::vector<MeterChange> meters;
    std::vector<std::pair<Tick, double>> tempi; // tick, quarter notes per minute
    std::vector<Part> parts;
    // Level correction applied through the channel volumes, so songs sit close in loudness.
    double trimDb = 0.0;
};

// Builds a song part by part; bar numbers count from 0 in the opening meter.
class SongBuilder {
  public:
    SongBuilder(std::string title, Meter meter, double bpm, int keySharps, bool minor);

    int part(PartSetup setup);
    Tick bar(double n) const;
    const Meter &meter() const { return song_.meter; }

    void add(int part, const std::vector<Note> &notes, Tick at, int transpose = 0,
             int velocityDelta = 0);
    // Places a voice so that its first bar line falls at barLine; registers its meter changes.
    void add(int part, const Voice &voice, Tick barLine, int transpose = 0, int velocityDelta = 0);
    void tempo(Tick at, double bpm);
    // Slows (or speeds) smoothly from one tempo to another between two ticks.
    void ritardando(Tick from, Tick to, double fromBpm, double toBpm);
    void meterChange(Tick at, Meter meter);
    void trim(double dB) { song_.trimDb = dB; }

    Song finish();

  private:
    Song song_;
};

Bytes renderSmf(const Song &song);
double durationSeconds(const Song &song);

} // namespace glimmerfall::songs
