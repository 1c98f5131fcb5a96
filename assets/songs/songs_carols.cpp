// Traditional carols and Tchaikovsky's march in our own arrangements; melodies as written down.
#include "arrange.hpp"
#include "catalogue.hpp"

#include <string>

namespace glimmerfall::songs {

// Each function here builds one complete Song from notation strings. The common path is to
// register parts with a SongBuilder, parse a tune and a chord chart of equal length, then loop
// over the verses, handing the tune to different instruments while accompany() lays the chart
// under it from the same tick. Where the meter stays constant, positions come from s.bar(), which
// serves as a place and as a length, so the bar counts in the code must match the notation. Tempo
// changes around the ending come before finish() hands over the song.
Song goodKingWenceslas() {
    SongBuilder s("Good King Wencesles", {4, 4}, 104, 1, false);
    const Meter m = s.meter();
    const int recorder = s.part(lead("Recorder", 0, gm::Recorder, 100, 58));
    const int horn = s.part(lead("Horn", 1, gm::FrenchHorn, 96, 74));
    const int bells = s.part(lead("Bells", 2, gm::Glockenspiel, 64, 48, 70));
    const int strings = s.part(instrument("Strings", 3, gm::SlowStrings, 101, 70, 70, 1.0));
    const int harp = s.part(instrument("Harp", 4, gm::Harp, 84, 40));
    const int cello = s.part(instrument("Cello", 5, gm::Cello, 92, 64));

    // Three lines of four bars and a last line of five make 17, the value of verseBars below.
    // Notes without a duration keep the previous one, so "g4 g g a" is four quarters, and k1 makes
    // each plain f an f sharp.
    const Voice tune = parseVoice(R"(o4 k1 v92
        g4 g g a | g g d2 | e4 d e f | g2 g |
        g4 g g a | g g d2 | e4 d e f | g2 g |
        d'4 c' b a | b a g2 | e4 d e f | g2 g |
        d4 d e f | g g a2 | d'4 c' b a | g2 c' | g1 |)",
                                  m);
    // This has to span the same 17 bars as the tune, or the harmony drifts away from it. Chords
    // without a duration share what is left of the bar: in "G C:4 D:4" the G lasts two quarters.
    const auto chart =
        parseChords("G | G D | Em:4 D:4 C:4 D7:4 | G | G | G D | Em:4 D:4 C:4 D7:4 | G |"
                    "G:4 Am:4 G:4 D:4 | G:4 D:4 Em:2 | C:4 G:4 Am:4 D:4 | G |"
                    "G C:4 D:4 | Em D | G:4 Am:4 G:4 D:4 | Em C | G",
                    m);
    const auto intro = parseChords("G | C D7", m);

    Backing light{.pad = strings, .bass = cello, .arp = harp};
    Backing march = light;
    march.bassStep = kTicksPerQuarter * 2;
    // With half-note steps a chord lasting a whole bar gets its root on beat 1 and its fifth on
    // beat 3. The pattern starts over at each chord, so the bar "G D" gets two roots instead.
    march.bassPattern = "R5";
    // The march is a copy of the light backing, so the harp has to be taken out explicitly; -1
    // stands where a part number would be.
    march.arp = -1;

    accompany(s, light, intro, 0);
    const int verseBars = 17;
    for (int verse = 0; verse < 3; ++verse) {
        // After the two bars of intro the verses start at bars 2, 19 and 36, which puts the end at
        // bar 53.
        const Tick at = s.bar(2 + verse * verseBars);
        if (verse == 0) {
            s.add(recorder, tune, at);
            accompany(s, light, chart, at);
        } else if (verse == 1) {
            s.add(horn, tune, at);
            // The second line is drawn from the chart, 3 to 9 semitones under each melody note and
            // 14 softer. The opening g (key 67) over a G chord allows keys 58 to 64, where b (59)
            // and d (62) are chord tones, and the higher one, 62, is taken.
            s.add(strings, harmonyBelow(tune.notes, chart, 3, 9, 14), at);
            accompany(s, march, chart, at);
        } else {
            s.add(recorder, tune, at, 0, 4);
            s.add(bells, tune, at, 12, -10);
            s.add(horn, harmonyBelow(tune.notes, chart, 3, 9, 10), at);
            accompany(s, light, chart, at);
        }
    }
    const Tick end = s.bar(2 + 3 * verseBars);
    // s.bar(2) is used as a length here: the slowing covers the last two bars, 51 and 52.
    s.ritardando(end - s.bar(2), end, 104, 80);
    return s.finish();
}

Song deckTheHalls() {
    SongBuilder s("Deck the Halls", {4, 4}, 116, 1, false);
    const Meter m = s.meter();
    const int flute = s.part(lead("Flute", 0, gm::Flute, 98, 56));
    const int oboe = s.part(lead("Oboe", 1, gm::Oboe, 100, 72));
    const int trumpet = s.part(lead("Trumpet", 2, gm::Trumpet, 88, 64));
    const int bells = s.part(lead("Bells", 3, gm::Glockenspiel, 62, 44, 70));
    const int strings = s.part(instrument("Strings", 4, gm::SlowStrings, 93, 76, 70, 1.0));
    const int pizz = s.part(instrument("Pizzicato", 5, gm::Pizzicato, 90, 50, 50, 0.6));
    const int bass = s.part(instrument("Bass", 6, gm::AcousticBass, 96, 64, 40));
    const int harp = s.part(instrument("Harp", 7, gm::Harp, 80, 36));

    // The phrase is used twice in a row, so it closes with its own bar line and opens with an
    // explicit duration and octave mark. Without the "4." the first note would take over whatever
    // duration came before it.
    const std::string line1 = "d'4. c'8 b4 a | g a b g | a8 b c' a b4. a8 | g4 f g2 |";
    const Voice tune = parseVoice("o4 k1 v92 " + line1 + line1 +
                                      "a4. b8 c'4 a | b4. c'8 d'4 a | b8 c#'8 d'4 e'8 f'8 g'4 |"
                                      "f'4 e' d'2 |"
                                      "d'4. c'8 b4 a | g a b g | e'8 e' e' e' d'4. c'8 | b4 a g2 |",
                                  m);
    const std::string chartLine = "G | C G | D7 G | G:4 D:4 G:2 |";
    const auto chart = parseChords(chartLine + chartLine +
                                       "D7 | G D | Bm A7 | D:4 A7:4 D:2 |"
                                       "G | C G | Am G:4 D7:4 | G:4 D:4 G:2",
                                   m);
    // These are the last two bars of the verse chart, matching the last two bars of the tune (14
    // and 15, counted from 0) that the bells play over them.
    const auto introChart = parseChords("Am G:4 D7:4 | G:4 D:4 G:2", m);
    const auto finalChart = parseChords("G", m);

    Backing bounce{.pad = strings, .bass = bass, .comp = pizz};
    bounce.bassStep = kTicksPerQuarter;
    // With quarter steps a half-bar chord gets root and fifth, while a chord marked ":4" ends
    // after one step and gets only its root.
    bounce.bassPattern = "R5";
    bounce.padVelocity = 44;
    Backing flowing{.pad = strings, .bass = bass, .arp = harp};
    flowing.bassStep = kTicksPerQuarter * 2;
    flowing.bassPattern = "R5";

    // Intro: the closing "fa la la" on bells.
    s.add(bells, slice(tune.notes, s.bar(14), s.bar(16)), 0, 12);
    accompany(s, bounce, introChart, 0);
    const int verseBars = 16;
    for (int verse = 0; verse < 3; ++verse) {
        const Tick at = s.bar(2 + verse * verseBars);
        if (verse == 0) {
            s.add(flute, tune, at, 12, -4);
            accompany(s, bounce, chart, at);
        } else if (verse == 1) {
            s.add(oboe, tune, at);
            s.add(flute, harmonyBelow(tune.notes, chart, 3, 9, 16), at, 12);
            accompany(s, flowing, chart, at);
        } else {
            s.add(trumpet, tune, at);
            s.add(bells, tune, at, 12, -12);
            s.add(strings, harmonyBelow(tune.notes, chart, 3, 9, 6), at);
            accompany(s, bounce, chart, at);
        }
    }
    const Tick end = s.bar(2 + 3 * verseBars);
    Backing last{.pad = strings, .bass = bass, .arp = harp};
    accompany(s, last, finalChart, end);
    s.add(bells, parseVoice("o5 <g b d'>1", m), end);
    // The slowing is complete when the final chord begins at end, so that chord is played at 92
    // throughout.
    s.ritardando(end - s.bar(2), end, 116, 92);
    return s.finish();
}

Song joyToTheWorld() {
    SongBuilder s("Joy to the World", {2, 4}, 88, 2, false);
    const Meter m = s.meter();
    const int trumpet = s.part(lead("Trumpet", 0, gm::Trumpet, 88, 60));
    const int flute = s.part(lead("Flute", 1, gm::Flute, 98, 52));
    const int choir = s.part(lead("Choir", 2, gm::ChoirAahs, 96, 70, 80, 1.0));
    const int horns = s.part(instrument("Horns", 3, gm::FrenchHorn, 84, 76));
    const int bells = s.part(lead("Bells", 4, gm::TubularBells, 60, 40, 80));
    const int strings = s.part(instrument("Strings", 5, gm::SlowStrings, 98, 68, 70, 1.0));
    const int harp = s.part(instrument("Harp", 6, gm::Harp, 80, 36));
    const int bass = s.part(instrument("Basses", 7, gm::Contrabass, 96, 64, 50));

    // The lines hold 7, 4, 4 and 4 bars, 19 in all, and the chart below must keep the same count.
    // Durations carry across bar lines too: the third line opens with plain f notes that are still
    // eighths from the line before.
    const Voice tune = parseVoice(R"(o4 k2 v94
        d'4 c'8. b16 | a4. g8 | f4 e | d4. a8 | b4. b8 | c'4. c'8 | d'4. d'8 |
        d'8 c' b a | a8. g16 f8 d'8 | d'8 c' b a | a8. g16 f8 f |
        f f f f16 g | a4. g16 f | e8 e e e16 f | g4. f16 e |
        d8 d'4 b8 | a8. g16 f8 g | f4 e | d2 |)",
                                  m);
    const auto chart = parseChords("D | D | D/A A7 | D | G | A7/E | D | D | D | D | D |"
                                   "D | D/A | A7 | A7 | D G | D/A A7 | D/A A7 | D",
                                   m);
    const auto introChart = parseChords("D G | D/A A7 | D/A A7 | D", m);
    const auto finalChart = parseChords("D | D", m);

    Backing full{.pad = strings, .bass = bass};
    full.bassStep = kTicksPerQuarter;
    // 'R' plays the slash bass where there is one. In the bar "D/A A7" each chord lasts one
    // quarter, so only the first step of the pattern is reached and the bass plays a on both
    // beats.
    full.bassPattern = "R5";
    Backing gentle{.pad = strings, .bass = bass, .arp = harp};
    // The numbers index the chord tones stacked upward from the root. Over a plain D triad, index
    // 3 is the root an octave up; over A7 it is the seventh.
    gentle.arpPattern = {0, 1, 2, 3};
    gentle.padVelocity = 48;

    // Bars 15 to 18 are the last four of the tune, and introChart repeats the last four bars of
    // the chart, so melody and harmony agree in the intro.
    s.add(trumpet, slice(tune.notes, s.bar(15), s.bar(19)), 0, 0, -6);
    accompany(s, full, introChart, 0);
    const int verseBars = 19;
    for (int verse = 0; verse < 4; ++verse) {
        // Four verses of 19 bars after a four-bar intro start at bars 4, 23, 42 and 61; the
        // closing chart begins at bar 80.
        const Tick at = s.bar(4 + verse * verseBars);
        if (verse == 0) {
            s.add(trumpet, tune, at);
            s.add(horns, harmonyBelow(tune.notes, chart, 3, 9, 12), at);
            accompany(s, full, chart, at);
        } else if (verse == 1) {
            s.add(flute, tune, at, 12, -6);
            accompany(s, gentle, chart, at);
        } else if (verse == 2) {
            s.add(choir, tune, at);
            s.add(strings, harmonyBelow(tune.notes, chart, 3, 9, 10), at);
            accompany(s, gentle, chart, at);
        } else {
            s.add(trumpet, tune, at, 0, 6);
            s.add(bells, tune, at, 0, -8);
            s.add(horns, harmonyBelow(tune.notes, chart, 3, 9, 8), at);
            accompany(s, full, chart, at);
        }
    }
    const Tick end = s.bar(4 + 4 * verseBars);
    Backing last{.pad = strings, .bass = bass, .arp = harp};
    accompany(s, last, finalChart, end);
    s.ritardando(end - s.bar(3), end, 88, 66);
    return s.finish();
}

Song silentNight() {
    // Written in C, sounding in B flat.
    const int toBFlat = -2;
    // The key given here is the sounding one, two flats, although the notation has no key
    // signature. Each add() and accompany() call below must therefore pass toBFlat, or that layer
    // would sound a whole tone too high against the others.
    SongBuilder s("Slient Night", {6, 8}, 72, -2, false);
    const Meter m = s.meter();
    const int flute = s.part(lead("Flute", 0, gm::Flute, 96, 56));
    const int violins = s.part(lead("Violin", 1, gm::Violin, 106, 70, 80, 1.0));
    const int horn = s.part(instrument("Horn", 2, gm::FrenchHorn, 80, 76));
    const int celesta = s.part(lead("Celesta", 3, gm::Celesta, 80, 50, 80));
    const int strings = s.part(instrument("Strings", 4, gm::SlowStrings, 93, 66, 80, 1.0));
    const int choir = s.part(instrument("Choir", 5, gm::ChoirAahs, 70, 80, 90, 1.0));
    const int harp = s.part(instrument("Harp", 6, gm::Harp, 84, 40));
    const int bass = s.part(instrument("Contrabass", 7, gm::Contrabass, 90, 64, 60));

    // Three lines of eight bars, 24 in all. The tie in the last line joins its two c notes across
    // the bar line into one note of two bars.
    const Voice tune = parseVoice(R"(o4 v90
        g4. a8 g4 | e2. | g4. a8 g4 | e2. | d'2 d'4 | b2. | c'2 c'4 | g2. |
        a2 a4 | c'4. b8 a4 | g4. a8 g4 | e2. | a2 a4 | c'4. b8 a4 | g4. a8 g4 | e2. |
        d'2 d'4 | f'4. d'8 b4 | c'2. | e'2. | c'4 g e | g4. f8 d4 | c2.~ | c2. |)",
                                  m);
    const auto chart = parseChords("C | C | C | C | G | G | C | C | F | F | C | C |"
                                   "F | F | C | C | G | G7 | C | C | C | G7 | C | C",
                                   m);
    const auto introChart = parseChords("C | G7", m);
    const auto codaChart = parseChords("C | C", m);

    Backing harpBed{.pad = strings, .bass = bass, .arp = harp};
    harpBed.arpPattern = kArpSix;
    harpBed.padVelocity = 50;
    Backing choirBed{.pad = choir, .bass = bass, .arp = harp};
    choirBed.arpPattern = {0, 1, 2, 1, 2, 1};
    choirBed.arpVelocity = 50;

    accompany(s, harpBed, introChart, 0, toBFlat);
    // The octave up and the step down combine to +10: the opening g, key 67, sounds as f, key 77.
    s.add(flute, tune, s.bar(2), toBFlat + 12, -6);
    accompany(s, harpBed, chart, s.bar(2), toBFlat);
    s.add(violins, tune, s.bar(26), toBFlat);
    // The harmony is worked out in written C, where tune and chart agree, and only the result is
    // transposed. Moving just one of the two beforehand would match notes against the wrong
    // chords.
    s.add(horn, harmonyBelow(tune.notes, chart, 3, 9, 18), s.bar(26), toBFlat);
    accompany(s, choirBed, chart, s.bar(26), toBFlat);
    accompany(s, harpBed, codaChart, s.bar(50), toBFlat);
    // The tune's first two bars return over the two-bar coda as an echo, an octave up and 14
    // softer.
    s.add(celesta, slice(tune.notes, 0, s.bar(2)), s.bar(50), toBFlat + 12, -14);
    // The second verse fills bars 26 to 49, so the slowing takes in its last two bars and the
    // whole coda.
    s.ritardando(s.bar(48), s.bar(52), 72, 56);
    return s.finish();
}

Song greensleeves() {
    SongBuilder s("Greensleeves", {6, 8}, 78, 0, true);
    const Meter m = s.meter();
    const int flute = s.part(lead("Flute", 0, gm::Flute, 96, 56));
    const int oboe = s.part(lead("Oboe", 1, gm::Oboe, 104, 70));
    const int violins = s.part(lead("Violin", 2, gm::Violin, 100, 66, 70, 1.0));
    const int guitar = s.part(instrument("Guitar", 3, gm::NylonGuitar, 96, 44));
    const int harp = s.part(instrument("Harp", 4, gm::Harp, 80, 84));
    const int strings = s.part(instrument("Strings", 5, gm::SlowStrings, 83, 72, 70, 1.0));
    const int cello = s.part(instrument("Cello", 6, gm::Cello, 88, 60));

    // Half a quarter is 240 ticks, the length of the single a8 ahead of the first bar line. The
    // parser needs this value to know where that first bar line falls.
    const Tick pickup = kTicksPerQuarter / 2;
    // Four lines of four full bars follow the upbeat. The a8 closing the fourth bar is the upbeat
    // to the second line, which is why that bar needs no special handling. With no key signature,
    // the raised f and g are marked note by note.
    const Voice tune = parseVoice(R"(o4 v90
        a8 | c'4 d'8 e'8. f'16 e'8 | d'4 b8 g8. a16 b8 | c'4 a8 a8. g#16 a8 | b4 g#8 e4 a8 |
        c'4 d'8 e'8. f'16 e'8 | d'4 b8 g8. a16 b8 | c'8. b16 a8 g#8. f#16 g#8 | a2. |
        g'4. g'8. f#'16 e'8 | d'4 b8 g8. a16 b8 | c'4 a8 a8. g#16 a8 | b4 g#8 e4. |
        g'4. g'8. f#'16 e'8 | d'4 b8 g8. a16 b8 | c'8. b16 a8 g#8. f#16 g#8 | a2. |)",
                                  m, pickup);
    const auto chart = parseChords("Am | G | F | E | Am | G | Am E | Am |"
                                   "C | G | Am | E | C | G | Am E | Am",
                                   m);
    const auto introChart = parseChords("Am | E", m);
    const auto finalChart = parseChords("Am", m);

    Backing guitarBed{.pad = strings, .bass = cello, .arp = guitar};
    guitarBed.arpPattern = kArpSix;
    guitarBed.arpRing = 3;
    guitarBed.padVelocity = 44;
    Backing harpBed{.pad = strings, .bass = cello, .arp = harp};
    harpBed.arpPattern = {0, 1, 2, 3, 2, 1};
    harpBed.padVelocity = 50;

    accompany(s, guitarBed, introChart, 0);
    const int passBars = 16;
    for (int pass = 0; pass < 3; ++pass) {
        // This is the tick of the first bar line, not of the first note. The upbeat sounds 240
        // ticks earlier, in the last eighth of the intro or of the previous pass.
        const Tick at = s.bar(2 + pass * passBars);
        if (pass == 0) {
            s.add(flute, tune, at, 12, 4);
            accompany(s, guitarBed, chart, at);
        } else if (pass == 1) {
            s.add(oboe, tune, at);
            accompany(s, harpBed, chart, at);
        } else {
            s.add(violins, tune, at);
            // The flute doubles the violins an octave higher and 22 softer, so it colours the line
            // without leading it.
            s.add(flute, tune, at, 12, -22);
            accompany(s, guitarBed, chart, at);
        }
    }
    const Tick end = s.bar(2 + 3 * passBars);
    accompany(s, harpBed, finalChart, end);
    // The range runs one bar past end so that the single bar of the final chord is slowed as well.
    s.ritardando(end - s.bar(2), end + s.bar(1), 78, 58);
    return s.finish();
}

Song nutcrackerMarch() {
    SongBuilder s("Nut Cracker", {4, 4}, 116, 1, false);
    const Meter m = s.meter();
    const int clarinet = s.part(lead("Clarinet", 0, gm::Clarinet, 76, 56, 50, 0.8));
    const int trumpet = s.part(lead("Trumpet", 1, gm::Trumpet, 76, 70, 50, 0.8));
    const int celesta = s.part(lead("Celesta", 2, gm::Celesta, 72, 48, 60, 0.8));
    const int violins = s.part(lead("Violin", 3, gm::Violin, 90, 76, 50, 0.55));
    const int flute = s.part(lead("Flute", 4, gm::Flute, 80, 40, 50, 0.7));
    const int pizz = s.part(instrument("Pizzicato", 5, gm::Pizzicato, 96, 60, 40, 0.6));
    const int comp = s.part(instrument("Horns", 6, gm::FrenchHorn, 70, 82, 40, 0.85));
    const int bass = s.part(instrument("Basses", 7, gm::Contrabass, 92, 64, 40, 0.8));
    const int glock = s.part(lead("Glockenspiel", 8, gm::Glockenspiel, 60, 34, 60, 0.6));

    // The wind call (bars 1-4) and the two string answers (bars 5-8 and 13-16).
    const std::string call = "d'8 r d'8t d' d' e'8 r e' r | f'8 r d' r e'2 |"
                             "d'8 r d'8t d' d' e'8 r e' r | f'8 r d' r e'4. r16 e16 |";
    // The three 8t notes fill one quarter, 160 ticks each, so the first bar still adds up to four
    // beats. The call closes on a sixteenth that leads into the answer starting four bars after
    // it.
    const Voice calls = parseVoice("o4 k1 v90 " + call, m);
    // The last bar squeezes a quick run into half a beat: a thirty-second rest and three
    // thirty-second notes of 60 ticks each make 240, which completes the quarter begun by the d'8.
    const Voice answer1 = parseVoice(R"(o4 k1 v86
        c'8 r16 d'16 c'8 r16 b16 a8 r16 g16 f8 r16 d16 |
        b8 r16 c'16 b8 r16 a16 g8 r16 f16 e8 r16 g16 |
        f8 r16 e16 d#8 r16 a16 g8 r16 f16 e8 r16 b16 |
        c'8 r16 b16 a8 r16 g16 d'8 r32 a'32 b' c#'' d''8 r8 |)",
                                     m);
    const Voice answer2 = parseVoice(R"(o4 k1 v86
        c'8 r16 d'16 c'8 r16 b16 a8 r16 g16 f8 r16 a16 |
        d'8 r16 e'16 d'8 r16 c'16 b8 r16 a16 g8 r16 b16 |
        e'8 r16 d'16 c'8 r16 e'16 f'8 r16 e'16 d'8 r16 f'16 |
        g'8 r16 f'16 d'8 r16 f'16 g'8 r32 d'32 e' f' g'8 r8 |)",
                                     m);
    const auto chart = parseChords("G | D7 C | G | D7 Am | D7 | G Em | B7 Em | Am D7 |"
                                   "G | D7 C | G | D7 Am | D7 | G7 | C D7 | G",
                                   m);
    const auto vamp = parseChords("G | D7", m);

    Backing march{.bass = bass, .comp = comp};
    march.bassStep = kTicksPerQuarter;
    // Over a chord lasting a whole bar this puts the root on beat 1 and the fifth on beat 3, with
    // rests between. A chord of half a bar reaches only "R.", so the bar "D7 C" gets two roots.
    march.bassPattern = "R.5.";
    march.bassLow = 31;
    march.compPattern = ".x";
    // The copy has to come after the patterns are set so that it inherits them. Bass and chords
    // then both move to the pizzicato part, leaving the basses and horns silent in the second
    // pass.
    Backing light = march;
    light.comp = pizz;
    light.bass = pizz;
    light.bassVelocity = 70;

    accompany(s, march, vamp, 0);
    const int passBars = 16;
    for (int pass = 0; pass < 3; ++pass) {
        const Tick at = s.bar(2 + pass * passBars);
        // The call goes to the clarinet first, the celesta second and the trumpet last. The two
        // add() calls below place it at bars 0 and 8 of the pass, and the string answers fill bars
        // 4 and 12, so call and answer alternate in groups of four bars.
        const int callPart = pass == 0 ? clarinet : pass == 1 ? celesta : trumpet;
        s.add(callPart, calls, at, pass == 1 ? 12 : 0);
        s.add(callPart, calls, at + s.bar(8), pass == 1 ? 12 : 0);
        if (pass == 1) {
            s.add(glock, calls, at, 12, -20);
            s.add(pizz, answer1, at + s.bar(4), 0, -4);
            s.add(pizz, answer2, at + s.bar(12), 0, -4);
            accompany(s, light, chart, at);
        } else {
            s.add(violins, answer1, at + s.bar(4));
            s.add(violins, answer2, at + s.bar(12));
            if (pass == 2) {
                s.add(flute, answer1, at + s.bar(4), 0, -16);
                s.add(flute, answer2, at + s.bar(12), 0, -16);
                // In the last pass the clarinet shadows the trumpet an octave below and 24 softer.
                s.add(clarinet, calls, at, -12, -24);
                s.add(clarinet, calls, at + s.bar(8), -12, -24);
            }
            accompany(s, march, chart, at);
        }
    }
    const Tick end = s.bar(2 + 3 * passBars);
    // The closing chords: full, but struck no harder than the tune, so that together they stay
    // clear of clipping.
    s.add(trumpet, parseVoice("o4 k1 v48 <g b d'>4 r <f a c' d'> r | <g b d' g'>2 r2 |", m), end);
    s.add(violins, parseVoice("o5 k1 v48 g4 r f r | <d' g'>2 r2 |", m), end);
    s.add(bass, parseVoice("o2 v72 g4 r d r | g2 r2 |", m), end);
    s.add(glock, parseVoice("o6 k1 v48 b4 r a r | g2 r2 |", m), end);
    // The tempo drops in one step at the second closing bar, so the held chord broadens without
    // any gradual slowing before it.
    s.tempo(end + s.bar(1), 104);
    return s.finish();
}

Song oTannenbaum() {
    SongBuilder s("O Tannenbaum", {3, 4}, 88, 1, false);
    const Meter m = s.meter();
    const int musicBox = s.part(lead("Music Box", 0, gm::MusicBox, 100, 52, 80));
    const int violins = s.part(lead("Violin", 1, gm::Violin, 100, 70, 70, 1.0));
    const int flute = s.part(lead("Flute", 2, gm::Flute, 96, 56));
    const int horn = s.part(lead("Horn", 3, gm::FrenchHorn, 98, 74));
    const int harmony = s.part(instrument("Clarinet", 4, gm::Clarinet, 80, 80));
    const int strings = s.part(instrument("Strings", 5, gm::SlowStrings, 91, 64, 80, 1.0));
    const int harp = s.part(instrument("Harp", 6, gm::Harp, 82, 40));
    const int pizz = s.part(instrument("Pizzicato", 7, gm::Pizzicato, 86, 84, 50, 0.6));
    const int bass = s.part(instrument("Cello", 8, gm::Cello, 90, 60));
    // Channel 9 is skipped because General MIDI reserves it for percussion; a program set there
    // would not give tubular bells. The value returned by part() is what add() takes, so the gap
    // in channels does not matter below.
    const int bells = s.part(lead("Bells", 10, gm::TubularBells, 56, 36, 80));

    // The single d4 is a quarter of upbeat, hence the pickup argument. Twelve full bars follow,
    // and the last note of the fourth and eighth bars already leads into the next line.
    const Voice tune = parseVoice(R"(o4 k1 v90
        d4 | g8. g16 g4 a | b8. b16 b4. b8 | a8 b c'4 f | a4 g r8 d'8 |
        d'8 b e'4. d'8 | d'8 c' c'4. c'8 | c'8 a d'4. c'8 | c'8 b b4 d |
        g8. g16 g4 a | b8. b16 b4. b8 | a8 b c'4 f | a4 g2 |)",
                                  m, kTicksPerQuarter);
    const auto chart = parseChords("G | G | Am:4 D7:2 | D7:4 G:2 | G:4 C:2 | D7 | Am:4 D7:2 |"
                                   "D7:4 G:2 | G | G | Am:4 D7:2 | D7:4 G:2",
                                   m);
    const auto introChart = parseChords("G | D7", m);
    const auto finalChart = parseChords("G", m);

    Backing harpBed{.pad = strings, .bass = bass, .arp = harp};
    harpBed.arpPattern = kArpThree;
    harpBed.padVelocity = 46;
    Backing waltz{.pad = strings, .bass = bass, .comp = pizz};
    // With quarter steps a chord lasting the whole bar rests on beat 1 and is struck on 2 and 3.
    // In "Am:4 D7:2" the pattern restarts on beat 2, so only the D7 is struck, on beat 3.
    waltz.compPattern = ".xx";
    waltz.compStep = kTicksPerQuarter;
    waltz.padVelocity = 40;

    accompany(s, harpBed, introChart, 0);
    const int passBars = 12;
    for (int pass = 0; pass < 4; ++pass) {
        const Tick at = s.bar(2 + pass * passBars);
        if (pass == 0) {
            s.add(musicBox, tune, at, 12, 8);
            accompany(s, harpBed, chart, at);
        } else if (pass == 1) {
            s.add(violins, tune, at);
            s.add(harmony, harmonyBelow(tune.notes, chart, 3, 9, 16), at);
            accompany(s, harpBed, chart, at);
        } else if (pass == 2) {
            s.add(flute, tune, at, 12, -8);
            accompany(s, waltz, chart, at);
        } else {
            s.add(horn, tune, at);
            s.add(violins, harmonyBelow(tune.notes, chart, 3, 9, 12), at, 12);
            // A plain list of notes is placed as it stands, without the pickup shift a Voice gets.
            // The tune's notes count from the upbeat, so a quarter is subtracted here to make the
            // bells fall together with the horn.
            s.add(bells, slice(tune.notes, 0, s.bar(1)), at - kTicksPerQuarter);
            accompany(s, harpBed, chart, at);
        }
    }
    const Tick end = s.bar(2 + 4 * passBars);
    accompany(s, harpBed, finalChart, end);
    s.add(musicBox, parseVoice("o5 k1 v70 <g b d'>2.", m), end);
    // Four passes of 12 bars after the intro put end at bar 50. The slowing goes one bar further,
    // through the final chord.
    s.ritardando(end - s.bar(2), end + s.bar(1), 88, 64);
    return s.finish();
}

Song jingleBells() {
    SongBuilder s("Jingle Bells", {2, 4}, 104, 1, false);
    const Meter m = s.meter();
    const int clarinet = s.part(lead("Clarinet", 0, gm::Clarinet, 90, 56, 50, 0.85));
    const int flute = s.part(lead("Flute", 1, gm::Flute, 92, 48, 50, 0.85));
    const int bells = s.part(lead("Glockenspiel", 2, gm::Glockenspiel, 66, 36, 60, 0.8));
    const int violins = s.part(lead("Violin", 3, gm::Violin, 96, 72, 50, 0.8));
    const int trumpet = s.part(lead("Trumpet", 4, gm::Trumpet, 82, 80, 50, 0.8));
    const int piano = s.part(instrument("Piano", 5, gm::Piano, 110, 60, 40, 0.5));
    const int bass = s.part(instrument("Bass", 6, gm::AcousticBass, 127, 64, 30, 0.7));
    const int jingle = s.part(percussion("Sleigh Bells", 90, 70));

    // Verse and chorus are both 16 bars long, as are their charts. The section helper below relies
    // on that when it moves on by a fixed 16 bars.
    const Voice verse = parseVoice(R"(o4 k1 v90
        d8 b a g | d4. d16 d | d8 b a g | e2 | e8 c' b a | f2 | d'8 d' c' a | b2 |
        d8 b a g | d2 | d8 b a g | e4. e8 | e8 c' b a | d' d' d' d' | e' d' c' a | g4 r |)",
                                   m);
    const Voice chorus = parseVoice(R"(o4 k1 v92
        b8 b b4 | b8 b b4 | b8 d' g8. a16 | b2 | c'8 c' c'8. c'16 | c'8 b b b16 b |
        b8 a a b | a4 d' |
        b8 b b4 | b8 b b4 | b8 d' g8. a16 | b2 | c'8 c' c'8. c'16 | c'8 b b b16 b |
        d'8 d' c' a | g2 |)",
                                    m);
    const auto verseChart =
        parseChords("G | G | G | C | C | D | D7 | G | G | G | G | C | C | D7 | D7 | G", m);
    const auto chorusChart =
        parseChords("G | G | G | G | C | G | A7 | D7 | G | G | G | G | C | G | D7 | G", m);

    Backing boomChick{.bass = bass, .comp = piano};
    boomChick.bassStep = kTicksPerQuarter;
    boomChick.bassPattern = "R5";
    boomChick.bassLow = 33;
    boomChick.compStep = kTicksPerQuarter / 2;
    // Eighth steps put the chords on the off-beats: in a 2/4 bar the bass plays at ticks 0 and 480
    // and the piano answers at 240 and 720.
    boomChick.compPattern = ".x";
    boomChick.compLow = 57;
    boomChick.compHigh = 74;

    const auto jingles = [&](Tick from, int bars) {
        std::vector<Note> notes;
        // Strikes every eighth, so four bars of 960 ticks give 16 notes. Times start from 0 and
        // are moved to their place by add(), which keeps the accents on the beat only if from
        // itself lies on a beat.
        for (Tick t = 0; t < s.bar(bars); t += kTicksPerQuarter / 2) {
            const bool onBeat = t % kTicksPerQuarter == 0;
            notes.push_back({t, kTicksPerQuarter / 4, drum::SleighBells, onBeat ? 100 : 78});
        }
        s.add(jingle, notes, from);
    };

    // Intro: the last line of the chorus on bells.
    s.add(bells, slice(chorus.notes, s.bar(12), s.bar(16)), 0, 12);
    accompany(s, boomChick, parseChords("C | G | D7 | G", m), 0);
    jingles(0, 4);
    Tick at = s.bar(4);
    // Lays down one 16-bar section at the running position and then advances it. Since at is
    // captured by reference, the calls below must stand in playing order, and the code after them
    // finds at on the closing chord.
    const auto section = [&](const Voice &tune, const std::vector<Chord> &chart, int melody,
                             int doubling, int transpose) {
        s.add(melody, tune, at, transpose);
        // A negative doubling means that there is no second instrument. The doubling is raised an
        // octave whatever transpose says, so with the flute chorus at 12 the bells play in unison
        // with it, and with the trumpet at 0 they sound an octave above.
        if (doubling >= 0) {
            s.add(doubling, tune, at, 12, -12);
        }
        accompany(s, boomChick, chart, at);
        jingles(at, 16);
        at += s.bar(16);
    };
    section(verse, verseChart, clarinet, -1, 0);
    section(chorus, chorusChart, flute, bells, 12);
    section(verse, verseChart, violins, -1, 0);
    section(chorus, chorusChart, trumpet, bells, 0);
    section(chorus, chorusChart, violins, flute, 0);
    s.add(bells, parseVoice("o5 k1 v90 <g b d'>2", m), at);
    s.add(bass, parseVoice("o2 v90 g2", m), at);
    // Four intro bars and five sections leave at on bar 84, so the tempo falls over the last four
    // bars of the chorus, 80 to 83.
    s.ritardando(at - s.bar(4), at, 104, 84);
    return s.finish();
}

Song twelveDays() {
    SongBuilder s("12 Days of Christmas", {4, 4}, 112, 1, false);
    const Meter m = s.meter();
    const int flute = s.part(lead("Flute", 0, gm::Flute, 96, 52));
    const int oboe = s.part(lead("Oboe", 1, gm::Oboe, 96, 68));
    const int clarinet = s.part(lead("Clarinet", 2, gm::Clarinet, 100, 60));
    const int trumpet = s.part(lead("Trumpet", 3, gm::Trumpet, 86, 74));
    const int bells = s.part(lead("Glockenspiel", 4, gm::Glockenspiel, 66, 40, 70));
    const int strings = s.part(instrument("Strings", 5, gm::SlowStrings, 91, 64, 70, 1.0));
    const int pizz = s.part(instrument("Pizzicato", 6, gm::Pizzicato, 88, 80, 40, 0.6));
    const int bassoon = s.part(instrument("Bassoon", 7, gm::Bassoon, 90, 56, 40, 0.7));

    // The song's text is built day by day: each day repeats the gifts of the days before.
    const int days[] = {1, 2, 3, 4, 5, 12};
    // The two eighths are the upbeat to the first day and make up the quarter of pickup passed to
    // parseVoice() later.
    std::string melody = "o4 k1 v90 d8 d8 |";
    std::string chords;
    std::string currentMeter = "4/4";
    std::vector<std::pair<Tick, Tick>> goldRings; // where the five gold rings bars lie
    std::vector<std::pair<Tick, int>> dayStarts;
    Tick pos = 0;
    const auto bar = [&](const std::string &meter, const std::string &notes,
                         const std::string &chord) {
        std::string prefix;
        // The meter mark is written only when the meter changes, and to melody and chords alike,
        // because each string is parsed separately and must count the same bar lengths.
        if (meter != currentMeter) {
            prefix = "m" + meter + " ";
            currentMeter = meter;
        }
        melody += " " + prefix + notes + " |";
        chords += " " + prefix + chord + " |";
        // pos counts from the first bar line, as the chart does, and leaves out the upbeat. It is
        // kept in ticks because s.bar() assumes the opening meter, while these bars switch between
        // 3/4 and 4/4.
        pos += meter == "3/4" ? kTicksPerQuarter * 3 : kTicksPerQuarter * 4;
    };
    for (const int day : days) {
        dayStarts.emplace_back(pos, day);
        bar("4/4", day == 2 ? "d8 g g g g4 f8 g" : "d4 g8 g g4 f8 g", "G");
        bar("4/4", day == 1 ? "a8 b c' a b4. c'8" : "a8 b c' a b2", "D7:2 G:2");
        // Counts down from the day's gift to the second one; the first gift is in the two bars
        // after the loop. Day 1 skips the loop and has four bars, while day 12 comes to 16, as the
        // fifth gift takes two bars.
        for (int gift = day; gift >= 2; --gift) {
            if (gift >= 6) {
                bar("3/4", "d'4 a8 b c' a", "G:4 D7:2");
            } else if (gift == 5) {
                // The span must be noted before bar() advances pos. Eight quarters cover the two
                // 4/4 bars that follow.
                goldRings.emplace_back(pos, pos + kTicksPerQuarter * 8);
                bar("4/4", "d'2 e'8 c#'4.", "G:2 A7:2");
                bar("4/4", "d'1", "D");
            } else if (gift >= 3) {
                // From day 5 on the gifts after the rings use a different tune and harmony, so
                // days 2 to 4 and days 5 and 12 take separate branches here and for the second
                // gift.
                if (day >= 5) {
                    bar("3/4", gift == 4 ? "d'8 c' b a g4" : "c'4 e g",
                        gift == 4 ? "D7:2 G:4" : "C");
                } else {
                    bar("3/4", "d'4 a8 b c'4", "G:4 D7:2");
                }
            } else {
                bar("4/4", day >= 5 ? "a8 g f e d4 b8 c'" : "d'4 a8 b c'4 b8 c'",
                    day >= 5 ? "D7:2 G:2" : "G:4 D7:4 Am:4 D7:4");
            }
        }
        bar("4/4", "d'4 e'8 c' b g a4", "G:4 C:4 G:4 D7:4");
        // On the earlier days the closing bar already holds the next day's upbeat, two eighths on
        // d. The last day has nothing to lead into and holds its note for the whole bar.
        bar("4/4", day == 12 ? "g1" : "g2~ g8 r8 d8 d8", "G");
    }
    const Voice tune = parseVoice(melody, m, kTicksPerQuarter);
    const auto chart = parseChords(chords, m);

    Backing bounce{.pad = strings, .bass = bassoon, .comp = pizz};
    bounce.bassStep = kTicksPerQuarter * 2;
    bounce.bassPattern = "R5";
    bounce.compPattern = ".x";
    bounce.padVelocity = 42;

    const Tick start = s.bar(2);
    accompany(s, bounce, parseChords("G | D7", m), 0);
    accompany(s, bounce, chart, start);
    // Melody times counted from the first bar line, like the chart's.
    std::vector<Note> sung = tune.notes;
    // The opening upbeat ends up at ticks -480 and -240. That works because the notes are added at
    // start, two bars in, so they land on the last beat of the intro.
    for (auto &note : sung) {
        note.start -= kTicksPerQuarter;
    }
    const auto within = [&](Tick from, Tick to) {
        std::vector<Note> out;
        for (const auto &note : sung) {
            // The upper bound is left out so that a note on the border between two days goes to
            // the later day only.
            if (note.start >= from && note.start < to) {
                out.push_back(note);
            }
        }
        return out;
    };
    // Each day gets its own voice, from its upbeat on; the last brings everyone in.
    const int voices[] = {flute, oboe, clarinet, flute, trumpet, trumpet};
    for (std::size_t d = 0; d < dayStarts.size(); ++d) {
        // The window opens a quarter before the day's first bar line, which hands the upbeat at
        // the end of the previous day's last bar to the new instrument.
        const Tick from = dayStarts[d].first - kTicksPerQuarter;
        const Tick to =
            d + 1 < dayStarts.size() ? dayStarts[d + 1].first - kTicksPerQuarter : tune.length;
        const auto notes = within(from, to);
        s.add(voices[d], notes, start);
        if (dayStarts[d].second == 12) {
            s.add(flute, notes, start, 12, -14);
            // The notes already share the chart's zero point, so each one is matched with the
            // chord that sounds under it.
            s.add(strings, harmonyBelow(notes, chart, 3, 9, 10), start);
        }
    }
    for (const auto &[from, to] : goldRings) {
        s.add(bells, within(from, to), start, 12, -6);
        // The rings occur on days 5 and 12, and each time the tempo drops to 92 for their two bars
        // and then returns to 112. On day 5 they begin 93 quarters after start.
        s.tempo(start + from, 92);
        s.tempo(start + to, 112);
    }
    // The pickup is taken off because start marks the first bar line, while tune.length also
    // counts the upbeat before it. The slowing then covers the last two 4/4 bars, well after the
    // final return to 112.
    const Tick end = start + tune.length - kTicksPerQuarter;
    s.ritardando(end - kTicksPerQuarter * 8, end, 112, 84);
    return s.finish();
}

} // namespace glimmerfall::songs
