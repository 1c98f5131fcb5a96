// Songs as data: the note notation, chord charts, accompaniment figures and the SMF rendering.
#include "score.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

namespace glimmerfall::songs {
namespace {

// Quotes up to 40 characters, starting at most 20 before the position: an error at 50 shows
// characters 30 to 69. It always throws, so callers need no code for carrying on after it.
[[noreturn]] void fail(std::string_view text, std::size_t at, const std::string &message) {
    const std::size_t from = at > 20 ? at - 20 : 0;
    throw std::runtime_error(message + " near \"" + std::string(text.substr(from, 40)) + "\"");
}

// The cast matters because the C character tests are undefined for negative values, which a plain
// char may hold for non-ASCII bytes.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Takes an optional sign and at least one digit, and leaves i on the first character after the
// number so that the caller can go on from there. A sign without digits fails, reported at the
// sign.
int readInt(std::string_view text, std::size_t &i) {
    const std::size_t start = i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int value = 0;
    const std::size_t digits = i;
    while (i < text.size() && isDigit(text[i])) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (i == digits) {
        fail(text, start, "number expected");
    }
    return negative ? -value : value;
}

// Reads an optional duration at i; returns 0 when there is none.
Tick readDuration(std::string_view text, std::size_t &i) {
    if (i >= text.size() || !isDigit(text[i])) {
        return 0;
    }
    const std::size_t start = i;
    const int value = readInt(text, i);
    // A power of two shares no bit with the number below it: 16 & 15 is 0 and passes, while 12 &
    // 11 is 8 and is refused.
    if (value <= 0 || value > 64 || (value & (value - 1)) != 0) {
        fail(text, start, "duration must be 1, 2, 4, 8, 16, 32 or 64");
    }
    // The number divides a whole note of four quarters, so 4 gives one quarter and 8 gives half of
    // one.
    Tick ticks = Tick{kTicksPerQuarter} * 4 / value;
    // A triplet fits three notes into the time of two, hence two thirds. The 't' is read before
    // the dots, so "8t." parses and "8.t" does not.
    if (i < text.size() && text[i] == 't') {
        ticks = ticks * 2 / 3;
        ++i;
    }
    // Each dot adds half of what was added before: a quarter with two dots lasts 1 + 1/2 + 1/4
    // quarters.
    Tick add = ticks;
    while (i < text.size() && text[i] == '.') {
        add /= 2;
        ticks += add;
        ++i;
    }
    return ticks;
}

// Replaces "[ ... ]N" by N copies of its contents, innermost first.
std::string expandRepeats(std::string_view text) {
    std::string out(text);
    for (;;) {
        const auto close = out.find(']');
        if (close == std::string::npos) {
            if (out.find('[') != std::string::npos) {
                fail(text, out.find('['), "unclosed repeat");
            }
            return out;
        }
        // The first ']' and the nearest '[' before it enclose text without further brackets, so
        // each pass resolves one innermost pair. "[a [b]2]2" first loses its inner brackets, then
        // its outer ones, until no ']' is left.
        const auto open = out.rfind('[', close);
        if (open == std::string::npos) {
            fail(text, close, "repeat end without start");
        }
        // The count must follow the bracket directly. Afterwards i stands behind the count, where
        // the rest of the text is joined on again.
        std::size_t i = close + 1;
        const int times = readInt(out, i);
        if (times < 1) {
            fail(text, close, "repeat count must be positive");
        }
        const std::string body = out.substr(open + 1, close - open - 1);
        std::string repeated;
        for (int n = 0; n < times; ++n) {
            // The spaces keep copies apart. Without them "[b c]2" would become "b cb c", and
            // pitch() would read "cb" as a flattened c.
            repeated += ' ' + body + ' ';
        }
        out = out.substr(0, open) + repeated + out.substr(i);
    }
}

// Gives semitones above c. The -1 for other characters doubles as the test for "does a note start
// here" in run(), chord() and readNoteName(), so it must stay negative.
int letterPitchClass(char letter) {
    switch (letter) {
    case 'c':
        return 0;
    case 'd':
        return 2;
    case 'e':
        return 4;
    case 'f':
        return 5;
    case 'g':
        return 7;
    case 'a':
        return 9;
    case 'b':
        return 11;
    default:
        return -1;
    }
}

// The accidental a key signature gives a letter: +1, -1 or 0.
int keyAccidental(int keySharps, char letter) {
    // Key signatures add their accidentals in a fixed order, so the first keySharps letters are
    // altered: 2 raises f and c, and -3 lowers b, e and a. Both strings hold all seven letters, so
    // the search finds any letter from a to g.
    static constexpr std::string_view sharpOrder = "fcgdaeb";
    static constexpr std::string_view flatOrder = "beadgcf";
    if (keySharps > 0) {
        return static_cast<int>(sharpOrder.find(letter)) < keySharps ? 1 : 0;
    }
    if (keySharps < 0) {
        return static_cast<int>(flatOrder.find(letter)) < -keySharps ? -1 : 0;
    }
    return 0;
}

// Reads a voice once from left to right. Octave, velocity, key signature and duration stay in
// force until changed, while pos_ and sinceBar_ follow the time. It holds only a view of the text,
// so the string must outlive the parser, and run() may be called once because it moves the result
// out.
class VoiceParser {
  public:
    VoiceParser(std::string_view text, Meter meter, Tick pickup)
        : text_(text), barTicks_(meter.barTicks()) {
        voice_.pickup = pickup;
        if (pickup < 0 || pickup >= barTicks_) {
            throw std::runtime_error("pickup must be shorter than a bar");
        }
        // With a pickup the count starts as if the missing part of the bar had already passed. In
        // 4/4 with a pickup of one quarter it starts at three quarters, so the first '|' passes
        // the same check as the later ones.
        sinceBar_ = pickup > 0 ? barTicks_ - pickup : 0;
    }

    // One character decides what comes next. No command letter is also a note letter, and a 'b'
    // used as a flat never gets here because pitch() has consumed it. The text may end in mid-bar,
    // since only '|' checks that a bar is full.
    Voice run() {
        while (skipSpace()) {
            const char c = text_[i_];
            if (c == '|') {
                ++i_;
                barLine();
            } else if (c == 'o') {
                ++i_;
                octave_ = readInt(text_, i_);
            } else if (c == 'v') {
                ++i_;
                // The lower limit is 1 because MIDI treats a note-on with velocity 0 as a
                // note-off.
                velocity_ = std::clamp(readInt(text_, i_), 1, 127);
            } else if (c == 'k') {
                ++i_;
                keySharps_ = readInt(text_, i_);
            } else if (c == 'm') {
                meterToken();
            } else if (c == 'r') {
                ++i_;
                // A rest moves time on without adding a note. It shares the remembered duration
                // with the notes, so "r2 c" makes the c a half note too.
                advance(duration());
            } else if (c == '<') {
                chord();
            } else if (letterPitchClass(c) >= 0) {
                // The order of these calls is the order of the notation, as in "c#'4~". The note
                // is added before time advances because addNote() takes pos_ as its start.
                const int key = pitch();
                const Tick length = duration();
                const bool tie = tieMark();
                addNote(key, length, tie);
                advance(length);
            } else {
                fail(text_, i_, "unexpected character");
            }
        }
        voice_.length = pos_;
        return std::move(voice_);
    }

  private:
    bool skipSpace() {
        while (i_ < text_.size() && isSpace(text_[i_])) {
            ++i_;
        }
        return i_ < text_.size();
    }

    // A '|' closes a bar and does not open one. Two in a row, or one at the very start of a voice
    // without a pickup, fail because no ticks have been counted since the last reset.
    void barLine() {
        if (sinceBar_ != barTicks_) {
            fail(text_, i_,
                 "bar holds " + std::to_string(sinceBar_) + " ticks, expected " +
                     std::to_string(barTicks_));
        }
        sinceBar_ = 0;
    }

    void meterToken() {
        ++i_;
        const int numerator = readInt(text_, i_);
        if (i_ >= text_.size() || text_[i_] != '/') {
            fail(text_, i_, "meter needs '/'");
        }
        ++i_;
        const int denominator = readInt(text_, i_);
        // A new length in mid-bar would leave the bar check without a fixed target, so the change
        // is accepted only with no ticks counted: after a '|', or at the start of a voice that has
        // no pickup.
        if (sinceBar_ != 0) {
            fail(text_, i_, "meter change must follow a bar line");
        }
        const Meter meter{numerator, denominator};
        barTicks_ = meter.barTicks();
        // The position counts from the start of the voice, pickup included. SongBuilder::add()
        // shifts it to song time.
        voice_.meters.push_back({pos_, meter});
    }

    // A note without a number repeats the last duration, so "c8 d e" gives three eighths. Before
    // any number is read, the default is a quarter.
    Tick duration() {
        const Tick read = readDuration(text_, i_);
        if (read > 0) {
            duration_ = read;
        }
        return duration_;
    }

    bool tieMark() {
        if (i_ < text_.size() && text_[i_] == '~') {
            ++i_;
            return true;
        }
        return false;
    }

    int pitch() {
        const char letter = text_[i_++];
        int accidental = keyAccidental(keySharps_, letter);
        bool explicitAccidental = false;
        while (i_ < text_.size() && (text_[i_] == '#' || text_[i_] == 'b' || text_[i_] == 'n')) {
            // The first written sign replaces the accidental from the key signature, and further
            // signs add up. In a key with f sharp, "f" and "f#" are both raised by one, "f##" by
            // two, and "fn" is natural.
            if (!explicitAccidental) {
                accidental = 0;
                explicitAccidental = true;
            }
            accidental += text_[i_] == '#' ? 1 : text_[i_] == 'b' ? -1 : 0;
            ++i_;
        }
        // The marks shift only this note: the working copy leaves octave_ as it was for the next
        // one.
        int octave = octave_;
        while (i_ < text_.size() && (text_[i_] == '\'' || text_[i_] == ',')) {
            octave += text_[i_] == '\'' ? 1 : -1;
            ++i_;
        }
        // Octave 4 starts at MIDI key 60: (4 + 1) * 12 + 0 for c. The range check comes after all
        // shifts, so only the final key counts.
        const int key = (octave + 1) * 12 + letterPitchClass(letter) + accidental;
        if (key < 0 || key > 127) {
            fail(text_, i_, "pitch out of MIDI range");
        }
        return key;
    }

    // Notes inside the brackets carry no durations. The duration and the tie after '>' apply to
    // all of them, as in "<c e g>2~", and time advances once for the whole chord.
    void chord() {
        ++i_;
        std::vector<int> keys;
        while (skipSpace() && text_[i_] != '>') {
            if (letterPitchClass(text_[i_]) < 0) {
                fail(text_, i_, "chord holds notes only");
            }
            keys.push_back(pitch());
        }
        // The loop also stops at the end of the text, so this must be checked before stepping over
        // the '>'.
        if (i_ >= text_.size()) {
            fail(text_, i_, "unclosed chord");
        }
        ++i_;
        const Tick length = duration();
        const bool tie = tieMark();
        for (const int key : keys) {
            addNote(key, length, tie);
        }
        advance(length);
    }

    // ties_ maps a key to the index of a note waiting to be continued. A new note of that key
    // lengthens the old one instead of striking again: "c4~ c8" becomes one note of one and a half
    // quarters. Indices are stored, not pointers, because adding notes may move the vector's
    // contents.
    void addNote(int key, Tick length, bool tie) {
        const auto tied = ties_.find(key);
        if (tied != ties_.end()) {
            Note &held = voice_.notes[tied->second];
            ties_.erase(tied);
            // Only a note that ends exactly here can be continued. After a rest, as in "c4~ r4
            // c4", the waiting tie has already been dropped and the new note is struck normally.
            if (held.start + held.length == pos_) {
                held.length += length;
                if (tie) {
                    ties_[key] = static_cast<std::size_t>(&held - voice_.notes.data());
                }
                return;
            }
        }
        voice_.notes.push_back({pos_, length, key, velocity_});
        if (tie) {
            ties_[key] = voice_.notes.size() - 1;
        }
    }

    void advance(Tick length) {
        pos_ += length;
        sinceBar_ += length;
        // Failing here points at the note that overfills the bar. A sound that crosses a bar line
        // must be written as two tied notes, with the '|' between them.
        if (sinceBar_ > barTicks_) {
            fail(text_, i_, "notes run across a bar line");
        }
    }

    std::string_view text_;
    std::size_t i_ = 0;
    Tick barTicks_;
    // Ticks counted in the current bar. It is reset by barLine() and checked against barTicks_.
    Tick sinceBar_ = 0;
    Tick pos_ = 0;
    Tick duration_ = kTicksPerQuarter;
    int octave_ = 4;
    int velocity_ = 80;
    int keySharps_ = 0;
    std::map<int, std::size_t> ties_;
    Voice voice_;
};

// Intervals are semitones above the root, in rising order, with the ninth as 14. The second entry
// is what the bass pattern '3' plays, so each quality needs at least two.
struct Quality {
    std::string_view name;
    std::vector<int> intervals;
};

const std::vector<Quality> &qualities() {
    // Longest names first so that "maj7" is not read as "m".
    static const std::vector<Quality> table = {
        {"maj9", {0, 4, 7, 11, 14}},
        {"maj7", {0, 4, 7, 11}},
        {"madd9", {0, 3, 7, 14}},
        {"m7b5", {0, 3, 6, 10}},
        {"dim7", {0, 3, 6, 9}},
        {"7sus4", {0, 5, 7, 10}},
        {"sus4", {0, 5, 7}},
        {"sus2", {0, 2, 7}},
        {"add9", {0, 4, 7, 14}},
        {"aug", {0, 4, 8}},
        {"dim", {0, 3, 6}},
        {"m9", {0, 3, 7, 10, 14}},
        {"m7", {0, 3, 7, 10}},
        {"m6", {0, 3, 7, 9}},
        {"9", {0, 4, 7, 10, 14}},
        {"7", {0, 4, 7, 10}},
        {"6", {0, 4, 7, 9}},
        {"m", {0, 3, 7}},
        {"", {0, 4, 7}},
    };
    return table;
}

// Only capitals are accepted, unlike the lower-case letters of the voice notation. A 'b' directly
// after the letter is read as a flat. Adding 12 before the remainder keeps Cb from going negative:
// 0 - 1 + 12 is 11.
int readNoteName(std::string_view symbol, std::size_t &i) {
    if (i >= symbol.size()) {
        throw std::runtime_error("chord root missing in \"" + std::string(symbol) + "\"");
    }
    const int pc = letterPitchClass(static_cast<char>(std::tolower(symbol[i])));
    if (pc < 0 || !std::isupper(static_cast<unsigned char>(symbol[i]))) {
        throw std::runtime_error("chord root must be A..G in \"" + std::string(symbol) + "\"");
    }
    ++i;
    int accidental = 0;
    if (i < symbol.size() && (symbol[i] == '#' || symbol[i] == 'b')) {
        accidental = symbol[i] == '#' ? 1 : -1;
        ++i;
    }
    return (pc + accidental + 12) % 12;
}

Chord parseChordSymbol(std::string_view symbol) {
    Chord chord;
    // A "-" stands for silence. The functions below recognise it by its empty interval list and
    // add no notes for it.
    if (symbol == "-") {
        return chord;
    }
    std::size_t i = 0;
    chord.root = readNoteName(symbol, i);
    chord.bass = chord.root;
    // The quality is the text between root and slash. "F#m7/C#" gives root 6, quality "m7" and
    // bass 1. Without a slash the quality runs to the end and the bass stays on the root.
    const auto slash = symbol.find('/', i);
    const std::string_view quality =
        symbol.substr(i, slash == std::string_view::npos ? slash : slash - i);
    bool known = false;
    // The whole suffix must equal a name in the table, so an unlisted suffix is refused rather
    // than shortened to a known one.
    for (const auto &q : qualities()) {
        if (q.name == quality) {
            chord.intervals = q.intervals;
            known = true;
            break;
        }
    }
    if (!known) {
        throw std::runtime_error("unknown chord quality in \"" + std::string(symbol) + "\"");
    }
    if (slash != std::string_view::npos) {
        std::size_t b = slash + 1;
        chord.bass = readNoteName(symbol, b);
        if (b != symbol.size()) {
            throw std::runtime_error("junk after slash bass in \"" + std::string(symbol) + "\"");
        }
    }
    return chord;
}

// Keeps the order of the intervals and folds each tone into one octave, so the ninth of C (14)
// becomes 2.
std::vector<int> pitchClasses(const Chord &chord) {
    std::vector<int> pcs;
    for (const int interval : chord.intervals) {
        pcs.push_back((chord.root + interval) % 12);
    }
    return pcs;
}

// Lowest key of pitch class pc at or above low.
int atOrAbove(int pc, int low) { return low + ((pc - low) % 12 + 12) % 12; }

// Close-position voicings of the chord within [low, high], the one nearest the previous wins.
// Neighbouring voices a semitone apart (the seventh against the root of a major seventh chord,
// the ninth against the minor third) blur into a beating cluster when held, so such a voicing is
// taken only when the range leaves no other.
std::vector<int> voiceChord(const Chord &chord, int low, int high,
                            const std::vector<int> &previous) {
    std::vector<int> pcs = pitchClasses(chord);
    // The five-note entries in qualities() all contain the interval 7, so the search finds the
    // fifth. Any five-note quality added there must contain it too, since erase() needs a valid
    // position.
    if (pcs.size() > 4) {
        // Five-note chords lose their fifth: it adds the least colour.
        pcs.erase(std::find(pcs.begin(), pcs.end(), (chord.root + 7) % 12));
    }
    std::vector<int> best;
    long bestScore = 0;
    const int centre = (low + high) / 2;
    // Each rotation puts another chord tone at the bottom, and the base loop finds its one key in
    // the octave from low. For C major from 55 to 72 the candidates are 60 64 67, 64 67 72 and 55
    // 60 64.
    for (std::size_t rotation = 0; rotation < pcs.size(); ++rotation) {
        for (int base = low; base < low + 12; ++base) {
            if (base % 12 != pcs[rotation]) {
                continue;
            }
            std::vector<int> keys{base};
            for (std::size_t n = 1; n < pcs.size(); ++n) {
                // Starting one above the last key forces the voices to rise, each to the nearest
                // place for its tone.
                keys.push_back(atOrAbove(pcs[(rotation + n) % pcs.size()], keys.back() + 1));
            }
            if (keys.back() > high) {
                continue;
            }
            long score = 0;
            for (std::size_t n = 1; n < keys.size(); ++n) {
                if (keys[n] - keys[n - 1] == 1) {
                    // The penalty must outweigh any movement. Four voices within the 128 MIDI keys
                    // move at most 4 * 127 = 508 in total, so 1000 decides first and distance only
                    // ranks voicings with equally many semitone clashes.
                    score += 1000;
                }
            }
            // With as many voices as before, the score is the total movement: from 60 64 67 to 60
            // 65 69 costs 0 + 1 + 2 = 3. After silence or a change in the number of voices there
            // is nothing to compare one to one, so the middle of the range attracts the chord
            // instead.
            if (previous.size() == keys.size()) {
                for (std::size_t n = 0; n < keys.size(); ++n) {
                    score += std::abs(keys[n] - previous[n]);
                }
            } else {
                score += std::abs((keys.front() + keys.back()) / 2 - centre);
            }
            // The strict comparison keeps the earlier of two equal candidates, so the result is
            // the same on every run.
            if (best.empty() || score < bestScore) {
                best = keys;
                bestScore = score;
            }
        }
    }
    if (best.empty()) {
        throw std::runtime_error("range too narrow to voice a chord");
    }
    return best;
}

// Calls emit(stepStart, stepLength, patternChar) for each step of each chord.
template <typename Emit>
void walkPattern(const std::vector<Chord> &chords, Tick step, std::string_view pattern, Emit emit) {
    if (pattern.empty()) {
        throw std::runtime_error("empty accompaniment pattern");
    }
    for (const auto &chord : chords) {
        if (chord.intervals.empty()) {
            continue;
        }
        // A step of 0 or less means one step for the whole chord, whatever its length.
        const Tick stepLength = step > 0 ? step : chord.length;
        // The pattern starts afresh with each chord and repeats when the chord is longer than the
        // pattern.
        std::size_t n = 0;
        for (Tick t = 0; t < chord.length; t += stepLength, ++n) {
            // The last step is cut at the chord's end: steps of three eighths in a chord of eight
            // last 3, 3 and 2 eighths.
            const Tick length = std::min(stepLength, chord.length - t);
            emit(chord, chord.start + t, length, pattern[n % pattern.size()]);
        }
    }
}

// Extends the last note when a pattern says '-', so held steps join into one note.
void holdLast(std::vector<Note> &notes, std::size_t from, Tick until) {
    // Covers all notes from the given index, so a struck chord is held as a whole. When the index
    // equals the size, as after a rest, nothing is extended.
    for (std::size_t i = from; i < notes.size(); ++i) {
        notes[i].length = until - notes[i].start;
    }
}

} // namespace

// Repeats are expanded first, so the parser never sees brackets and bar checks run on each copy.
// The expanded string is a local because the parser keeps a view of it while it runs.
Voice parseVoice(std::string_view text, Meter meter, Tick pickup) {
    const std::string expanded = expandRepeats(text);
    return VoiceParser(expanded, meter, pickup).run();
}

std::vector<Chord> parseChords(std::string_view text, Meter meter) {
    std::vector<Chord> chords;
    Tick barStart = 0;
    std::size_t begin = 0;
    // The comparison includes the end so that the last bar is read without a closing '|'. If the
    // text does end in one, the extra pass finds no tokens and is skipped.
    while (begin <= text.size()) {
        const auto end = std::min(text.find('|', begin), text.size());
        std::vector<std::string_view> tokens;
        for (std::size_t i = begin; i < end;) {
            while (i < end && isSpace(text[i])) {
                ++i;
            }
            const std::size_t start = i;
            while (i < end && !isSpace(text[i])) {
                ++i;
            }
            if (i > start) {
                tokens.push_back(text.substr(start, i - start));
            }
        }
        begin = end + 1;
        // A chord symbol starts with a capital, '%' or '-', so a small 'm' with a digit can only
        // be a meter. It must come first in its bar and holds until the next change.
        if (!tokens.empty() && tokens.front().front() == 'm' && tokens.front().size() > 1 &&
            isDigit(tokens.front()[1])) {
            std::size_t i = 1;
            const int numerator = readInt(tokens.front(), i);
            if (i >= tokens.front().size() || tokens.front()[i] != '/') {
                fail(text, end, "meter needs '/'");
            }
            ++i;
            meter = Meter{numerator, readInt(tokens.front(), i)};
            tokens.erase(tokens.begin());
        }
        // An empty bar, or one with only a meter, takes no time.
        if (tokens.empty()) {
            continue;
        }
        const Tick barTicks = meter.barTicks();
        Tick fixed = 0;
        int open = 0;
        std::vector<std::pair<Chord, Tick>> bar;
        for (const auto token : tokens) {
            const auto colon = token.find(':');
            std::string_view symbol = token.substr(0, colon);
            Chord chord;
            if (symbol == "%") {
                if (chords.empty() && bar.empty()) {
                    fail(text, end, "'%' with no chord before it");
                }
                // Repeats the nearest chord, from this bar if there is one, otherwise from an
                // earlier bar. The copied start and length do not matter, as the loop below sets
                // both.
                chord = bar.empty() ? chords.back() : bar.back().first;
            } else {
                chord = parseChordSymbol(symbol);
            }
            Tick length = 0;
            if (colon != std::string_view::npos) {
                std::size_t i = colon + 1;
                length = readDuration(token, i);
                if (length == 0 || i != token.size()) {
                    fail(text, end, "bad chord duration in \"" + std::string(token) + "\"");
                }
                fixed += length;
            } else {
                ++open;
            }
            bar.emplace_back(chord, length);
        }
        // Chords without a duration share what the others leave. In 4/4, "C:2 F G" gives C a half
        // and F and G a quarter each. The share must be positive and come out in whole ticks, and
        // without such chords the durations must fill the bar exactly.
        const Tick rest = barTicks - fixed;
        if (rest < 0 || (open == 0 && rest != 0) || (open > 0 && rest % open != 0) ||
            (open > 0 && rest == 0)) {
            fail(text, end, "chords do not fill the bar");
        }
        Tick t = barStart;
        // Lengths are set in a second pass because the share is known only after the whole bar has
        // been read.
        for (auto &[chord, length] : bar) {
            chord.start = t;
            chord.length = length > 0 ? length : rest / open;
            t += chord.length;
            chords.push_back(chord);
        }
        barStart += barTicks;
    }
    return chords;
}

std::vector<Note> bassLine(const std::vector<Chord> &chords, Tick step, std::string_view pattern,
                           int lowKey, int velocity) {
    std::vector<Note> notes;
    // Index of the note that '-' may lengthen. A '.' moves it past the end, so a '-' after a rest
    // stays silent. It is not reset at a chord change, so a '-' on the first step carries the old
    // bass note into the new chord.
    std::size_t held = notes.size();
    walkPattern(chords, step, pattern, [&](const Chord &chord, Tick at, Tick length, char c) {
        // 'R' and '8' follow the slash bass, while '5' and '3' count from the chord's root. For
        // C/E with lowKey 36 the steps R, 5, 3 and 8 give 40, 43, 40 and 52.
        const int root = atOrAbove(chord.bass, lowKey);
        int key = root;
        switch (c) {
        case 'R':
            break;
        case '5':
            key = atOrAbove((chord.root + 7) % 12, lowKey);
            break;
        case '3':
            // The second interval is the third in major and minor chords, but the fourth in a sus4
            // and the second in a sus2.
            key = atOrAbove((chord.root + chord.intervals[1]) % 12, lowKey);
            break;
        case '8':
            key = root + 12;
            break;
        case '-':
            holdLast(notes, held, at + length);
            return;
        case '.':
            held = notes.size();
            return;
        default:
            throw std::runtime_error("unknown bass pattern step");
        }
        held = notes.size();
        notes.push_back({at, length, key, velocity});
    });
    return notes;
}

std::vector<Note> padChords(const std::vector<Chord> &chords, int lowKey, int highKey,
                            int velocity) {
    std::vector<Note> notes;
    std::vector<int> previous;
    for (const auto &chord : chords) {
        if (chord.intervals.empty()) {
            // After silence the next chord is placed by the middle of the range and not led from
            // the old voicing.
            previous.clear();
            continue;
        }
        const auto keys = voiceChord(chord, lowKey, highKey, previous);
        // Joining needs the same keys and no gap. Two bars of C then become one set of notes two
        // bars long. The last keys.size() notes are that voicing, because each chord is appended
        // as a block.
        const bool same = keys == previous && !notes.empty() &&
                          notes.back().start + notes.back().length == chord.start;
        for (std::size_t n = 0; n < keys.size(); ++n) {
            if (same) {
                // The same voicing continues: lengthen rather than strike again.
                notes[notes.size() - keys.size() + n].length += chord.length;
            }
        }
        if (!same) {
            for (const int key : keys) {
                notes.push_back({chord.start, chord.length, key, velocity});
            }
        }
        previous = keys;
    }
    return notes;
}

std::vector<Note> compChords(const std::vector<Chord> &chords, Tick step, std::string_view pattern,
                             int lowKey, int highKey, int velocity) {
    std::vector<Note> notes;
    std::vector<int> previous;
    const Chord *current = nullptr;
    std::size_t held = 0;
    walkPattern(chords, step, pattern, [&](const Chord &chord, Tick at, Tick length, char c) {
        // Comparing addresses detects each new entry of the chart, even when it repeats the same
        // chord. Moving held to the end means that a '-' on a chord's first step does not stretch
        // the old chord's notes into the new one.
        if (&chord != current) {
            previous = voiceChord(chord, lowKey, highKey, previous);
            current = &chord;
            held = notes.size();
        }
        if (c == '-') {
            holdLast(notes, held, at + length);
            return;
        }
        // Set before the notes are added, so it points at the first note of the new strike and a
        // later '-' lengthens all of them. For '.' nothing follows, which leaves nothing to hold.
        held = notes.size();
        if (c == 'x') {
            for (const int key : previous) {
                notes.push_back({at, length, key, velocity});
            }
        } else if (c != '.') {
            throw std::runtime_error("unknown comping pattern step");
        }
    });
    return notes;
}

// The pattern holds indices into the chord's tones, counted upwards from the lowest root at or
// above lowKey. A negative index is a rest.
std::vector<Note> arpeggio(const std::vector<Chord> &chords, Tick step,
                           const std::vector<int> &pattern, int lowKey, int ringSteps,
                           int velocity) {
    std::vector<Note> notes;
    if (pattern.empty() || step <= 0) {
        throw std::runtime_error("arpeggio needs a pattern and a step");
    }
    for (const auto &chord : chords) {
        if (chord.intervals.empty()) {
            continue;
        }
        std::vector<int> tones;
        const int root = atOrAbove(chord.root, lowKey);
        for (int octave = 0; octave < 3; ++octave) {
            for (const int interval : chord.intervals) {
                // Ninths are left out because they would break the rising order of the list. C
                // from 60 gives 60 64 67, 72 76 79, 84 88 91, so index 3 is the root an octave up.
                // In a seventh chord that is index 4.
                if (interval < 12) {
                    tones.push_back(root + interval + 12 * octave);
                }
            }
        }
        std::size_t n = 0;
        for (Tick t = 0; t < chord.length; t += step, ++n) {
            const int index = pattern[n % pattern.size()];
            if (index < 0) {
                continue;
            }
            // A note may ring over the following steps but is cut at the chord's end, so tones of
            // different chords do not mix. An index beyond the three octaves throws in at().
            const Tick ring = std::min(step * ringSteps, chord.length - t);
            notes.push_back(
                {chord.start + t, ring, tones.at(static_cast<std::size_t>(index)), velocity});
        }
    }
    return notes;
}

std::vector<Note> harmonyBelow(const std::vector<Note> &melody, const std::vector<Chord> &chords,
                               int minGap, int maxGap, int velocityDrop) {
    std::vector<Note> notes;
    for (const auto &note : melody) {
        // The start is inclusive and the end exclusive, so a note on a chord change belongs to the
        // new chord. Only the note's start counts: one held across a change keeps the harmony it
        // began with.
        const auto chord = std::find_if(chords.begin(), chords.end(), [&](const Chord &c) {
            return c.start <= note.start && note.start < c.start + c.length;
        });
        if (chord == chords.end() || chord->intervals.empty()) {
            continue;
        }
        const auto pcs = pitchClasses(*chord);
        // Searches downwards, so the nearest chord tone at least minGap below wins. For melody key
        // 76 over C major with gaps 3 to 9 it tries 73, then takes 72. If no chord tone lies in
        // the range, that note gets no harmony.
        for (int key = note.key - minGap; key >= note.key - maxGap; --key) {
            if (std::find(pcs.begin(), pcs.end(), key % 12) != pcs.end()) {
                notes.push_back(
                    {note.start, note.length, key, std::max(1, note.velocity - velocityDrop)});
                break;
            }
        }
    }
    return notes;
}

SongBuilder::SongBuilder(std::string title, Meter meter, double bpm, int keySharps, bool minor) {
    song_.title = std::move(title);
    song_.meter = meter;
    song_.keySharps = keySharps;
    song_.minor = minor;
    // durationSeconds() counts time only from the first tempo on, so there must be one at tick 0.
    song_.tempi.emplace_back(0, bpm);
}

// The result is the handle for add(). It stays valid because parts are only ever appended.
int SongBuilder::part(PartSetup setup) {
    song_.parts.push_back({std::move(setup), {}});
    return static_cast<int>(song_.parts.size()) - 1;
}

// Counts in bars of the song's opening meter, whatever meter changes follow. Fractions are
// allowed: bar(1.5) in 4/4 is six quarters.
Tick SongBuilder::bar(double n) const {
    return static_cast<Tick>(std::llround(n * static_cast<double>(song_.meter.barTicks())));
}

void SongBuilder::add(int part, const std::vector<Note> &notes, Tick at, int transpose,
                      int velocityDelta) {
    auto &target = song_.parts.at(static_cast<std::size_t>(part));
    const Tick barTicks = song_.meter.barTicks();
    // Meters such as 6/8 count in dotted quarters, and the others in the note value of their
    // denominator. The beat decides below which notes count as off the beat.
    const Tick beat = song_.meter.denominator == 8 && song_.meter.numerator % 3 == 0
                          ? Tick{kTicksPerQuarter} * 3 / 2
                          : Tick{kTicksPerQuarter} * 4 / song_.meter.denominator;
    for (auto note : notes) {
        note.start += at;
        note.key += transpose;
        int velocity = note.velocity + velocityDelta;
        if (target.setup.shapeVelocity) {
            // Judged at the final position in the song, after the shift. Before the wobble,
            // velocity 80 becomes 86 at the start of a bar, stays 80 on other beats and drops to
            // 75 between them.
            if (note.start % barTicks == 0) {
                velocity += 6;
            } else if (note.start % beat != 0) {
                velocity -= 5;
            }
            // A small fixed wobble derived from time and pitch, the same on every run.
            velocity += static_cast<int>((note.start / 60 * 7 + note.key * 13) % 7) - 3;
        }
        note.velocity = std::clamp(velocity, 1, 127);
        if (note.key < 0 || note.key > 127) {
            throw std::runtime_error("transposed note out of MIDI range in " + song_.title);
        }
        target.notes.push_back(note);
    }
}

void SongBuilder::add(int part, const Voice &voice, Tick barLine, int transpose,
                      int velocityDelta) {
    // barLine is where the first full bar begins, so a pickup sounds before it. With a pickup of
    // one quarter the voice starts one quarter earlier. Its meter changes are counted from the
    // same start and shift with it.
    const Tick origin = barLine - voice.pickup;
    add(part, voice.notes, origin, transpose, velocityDelta);
    for (const auto &change : voice.meters) {
        meterChange(origin + change.at, change.meter);
    }
}

void SongBuilder::tempo(Tick at, double bpm) { song_.tempi.emplace_back(at, bpm); }

// Sets a tempo every eighth along a straight line and the target exactly at the end. From 100 to
// 60 over a half note the values are 100, 90, 80, 70 and then 60. When the span is empty the loop
// does not run, so nothing is divided by zero.
void SongBuilder::ritardando(Tick from, Tick to, double fromBpm, double toBpm) {
    const Tick step = kTicksPerQuarter / 2;
    for (Tick t = from; t < to; t += step) {
        const double f = static_cast<double>(t - from) / static_cast<double>(to - from);
        tempo(t, fromBpm + (toBpm - fromBpm) * f);
    }
    tempo(to, toBpm);
}

void SongBuilder::meterChange(Tick at, Meter meter) {
    auto &meters = song_.meters;
    // The latest change at a tick replaces earlier ones, so several voices that carry the same
    // change leave just one entry.
    meters.erase(std::remove_if(meters.begin(), meters.end(),
                                [&](const MeterChange &m) { return m.at == at; }),
                 meters.end());
    meters.push_back({at, meter});
}

// Sections may be added in any order, and this sorting makes up for it: noteEvents() and
// durationSeconds() both rely on rising times. Stable sorting keeps the order of the calls at
// equal times, so the later of two tempi at one tick takes effect. The song is moved out, which
// ends the builder's use.
Song SongBuilder::finish() {
    auto byTime = [](const auto &a, const auto &b) { return a.first < b.first; };
    std::stable_sort(song_.tempi.begin(), song_.tempi.end(), byTime);
    std::stable_sort(song_.meters.begin(), song_.meters.end(),
                     [](const MeterChange &a, const MeterChange &b) { return a.at < b.at; });
    for (auto &part : song_.parts) {
        std::stable_sort(part.notes.begin(), part.notes.end(),
                         [](const Note &a, const Note &b) { return a.start < b.start; });
    }
    return std::move(song_);
}

namespace {

struct Event {
    Tick tick;
    int order; // note-offs before controllers before note-ons at the same tick
    int key;
    int velocity;
};

// Uses the written lengths, before any gate, and serves both renderSmf() and durationSeconds(), so
// the file and its reported length share one end. A song without notes lasts one beat.
Tick songEnd(const Song &song) {
    Tick end = 0;
    for (const auto &part : song.parts) {
        for (const auto &note : part.notes) {
            end = std::max(end, note.start + note.length);
        }
    }
    // One more beat lets the last chord ring into the reverb before the file ends.
    return end + kTicksPerQuarter;
}

std::uint32_t toTick(Tick t) {
    // Checked before the conversion, since a negative time would turn into a huge unsigned one.
    if (t < 0 || t > kMaxVarLen) {
        throw std::runtime_error("event time outside the song");
    }
    return static_cast<std::uint32_t>(t);
}

// Needs the notes in order of their start, as finish() leaves them. It works on a copy in four
// steps: the mono cut, the gate, overlaps on one key, then the events.
std::vector<Event> noteEvents(const Part &part) {
    // Sounding lengths after the gate; a note struck again before it ends is cut at the new
    // strike so that its note-off does not silence the new one.
    std::vector<Note> notes = part.notes;
    if (part.setup.mono) {
        for (std::size_t i = 0; i + 1 < notes.size(); ++i) {
            for (std::size_t j = i + 1; j < notes.size(); ++j) {
                // Skips notes that start together, so a chord in a mono part stays whole and ends
                // at the next later strike.
                if (notes[j].start > notes[i].start) {
                    notes[i].length = std::min(notes[i].length, notes[j].start - notes[i].start);
                    break;
                }
            }
        }
    }
    for (auto &note : notes) {
        const Tick gated =
            static_cast<Tick>(std::llround(static_cast<double>(note.length) * part.setup.gate));
        // Keeps short notes audible: the gate may not push a note below 30 ticks, or below its own
        // length if that is shorter. At gate 0.5 a note of 40 ticks gets 30 rather than 20, and
        // one of 20 keeps 20.
        note.length = std::max<Tick>(std::min<Tick>(note.length, 30), gated);
    }
    std::map<int, std::size_t> lastByKey;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const auto found = lastByKey.find(notes[i].key);
        if (found != lastByKey.end()) {
            Note &earlier = notes[found->second];
            // Key 60 held from tick 0 for 480 and struck again at 240 is cut to 240. This comes
            // after the gate, so it works on the lengths that will really sound.
            if (earlier.start + earlier.length > notes[i].start) {
                earlier.length = std::max<Tick>(1, notes[i].start - earlier.start);
            }
            // Of two notes with the same key and start, the one later in the list survives. The
            // zero length marks the other to be skipped below.
            if (earlier.start == notes[i].start) {
                earlier.length = 0; // a doubled note: keep only one
            }
        }
        lastByKey[notes[i].key] = i;
    }
    std::vector<Event> events;
    for (const auto &note : notes) {
        if (note.length <= 0) {
            continue;
        }
        if (note.start < 0) {
            throw std::runtime_error("note before the start of the song");
        }
        events.push_back({note.start, 2, note.key, note.velocity});
        events.push_back({note.start + note.length, 0, note.key, 0});
    }
    // At equal ticks note-offs go first. When a key is released and struck again at tick 240, the
    // reverse order would silence the new note at once.
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        if (a.tick != b.tick) {
            return a.tick < b.tick;
        }
        if (a.order != b.order) {
            return a.order < b.order;
        }
        return a.key < b.key;
    });
    return events;
}

} // namespace

Bytes renderSmf(const Song &song) {
    const Tick end = songEnd(song);
    std::vector<Bytes> tracks;

    TrackWriter conductor;
    conductor.trackName(0, song.title);
    conductor.timeSignature(0, song.meter.numerator, song.meter.denominator);
    conductor.keySignature(0, song.keySharps, song.minor);
    // Meters and tempi are kept in separate lists but share one track, so they are merged by time.
    // Meters are put in first and the sort is stable, so at equal ticks the meter precedes the
    // tempo.
    struct Timed {
        Tick at;
        int kind;
        std::size_t index;
    };
    std::vector<Timed> timed;
    for (std::size_t i = 0; i < song.meters.size(); ++i) {
        timed.push_back({song.meters[i].at, 0, i});
    }
    for (std::size_t i = 0; i < song.tempi.size(); ++i) {
        timed.push_back({song.tempi[i].first, 1, i});
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const Timed &a, const Timed &b) { return a.at < b.at; });
    for (const auto &t : timed) {
        if (t.kind == 0) {
            const auto &m = song.meters[t.index].meter;
            conductor.timeSignature(toTick(t.at), m.numerator, m.denominator);
        } else {
            const double bpm = song.tempi[t.index].second;
            // MIDI files store tempo as microseconds per quarter: 120 becomes 500000. The bpm
            // values therefore count quarters in every meter.
            conductor.tempo(toTick(t.at), static_cast<std::uint32_t>(std::llround(60e6 / bpm)));
        }
    }
    tracks.push_back(conductor.finish(toTick(end)));

    // Channel volume and velocity both reach loudness roughly as 40*log10(x/127) dB in GM
    // synthesizers, so a trim goes into the volume first and what the volume cannot take
    // (above 127) into the velocities, but never so far that the part's strongest note would pass
    // 127: clipped there, loud and soft notes would all sound alike, and a percussive part struck
    // at full strength throughout makes the peaks that clip.
    const double gain = std::pow(10.0, song.trimDb / 40.0);
    for (const auto &part : song.parts) {
        const int channel = part.setup.channel;
        TrackWriter track;
        track.trackName(0, part.setup.name);
        track.programChange(0, channel, part.setup.program);
        const double wanted = part.setup.volume * gain;
        // Starts at 1 so that a part without notes does not divide by zero below.
        int strongest = 1;
        for (const auto &note : part.notes) {
            strongest = std::max(strongest, note.velocity);
        }
        // Never below 1, so a negative trim acts on the volume alone. With volume 100 and a trim
        // of 6 dB, wanted is about 141, which asks for a velocity gain of 1.11. If the strongest
        // note is 120, the limit 127 / 120 holds it to about 1.06.
        const double velocityGain =
            std::clamp(wanted / 127.0, 1.0, std::max(1.0, 127.0 / strongest));
        const int volume = static_cast<int>(std::lround(std::min(wanted, 127.0)));
        // Controllers 7, 10, 91 and 93 are volume, pan, reverb and chorus. They are set at tick 0,
        // before the part's notes. The volume stays at 1 or more, so a strong negative trim cannot
        // mute a part.
        track.controlChange(0, channel, 7, std::clamp(volume, 1, 127));
        track.controlChange(0, channel, 10, part.setup.pan);
        track.controlChange(0, channel, 91, part.setup.reverb);
        track.controlChange(0, channel, 93, part.setup.chorus);
        for (const auto &event : noteEvents(part)) {
            if (event.order == 0) {
                track.noteOff(toTick(event.tick), channel, event.key);
            } else {
                const auto velocity = static_cast<int>(std::lround(event.velocity * velocityGain));
                // Keeps the rounded value from reaching 0, which would turn the note-on into a
                // note-off.
                track.noteOn(toTick(event.tick), channel, event.key, std::clamp(velocity, 1, 127));
            }
        }
        // Each track closes at the same tick as the conductor, even if its part falls silent
        // earlier.
        tracks.push_back(track.finish(toTick(end)));
    }
    // Format 1 holds tracks that play together, with the conductor first and then one per part.
    return writeSmf(1, kTicksPerQuarter, tracks);
}

// Adds up the stretches between tempi, which must be sorted. Two quarters at 120 and two at 60
// take 1 + 2 = 3 seconds. The last tempo runs to the song's end, and tempi at or after the end are
// ignored.
double durationSeconds(const Song &song) {
    const Tick end = songEnd(song);
    double seconds = 0;
    for (std::size_t i = 0; i < song.tempi.size(); ++i) {
        const Tick from = song.tempi[i].first;
        if (from >= end) {
            break;
        }
        const Tick to = i + 1 < song.tempi.size() ? std::min(end, song.tempi[i + 1].first) : end;
        seconds += static_cast<double>(to - from) / kTicksPerQuarter * 60.0 / song.tempi[i].second;
    }
    return seconds;
}

} // namespace glimmerfall::songs
