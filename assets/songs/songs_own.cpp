// Our own winter pieces: seven calm songs for the playlist and the short chime beside it.
#include "arrange.hpp"
#include "catalogue.hpp"

namespace glimmerfall::songs {

// The chime lasts 13 bars of 3/4: one bar of bell and pad, eight bars of tune and a four-bar
// close. Entries are placed by absolute bar numbers counted from 0, so lengthening any stretch
// means moving each later s.bar() call, the ritardando's bounds included.
Song chime() {
    SongBuilder s("Glimmerfall Chime", {3, 4}, 84, 4, false);
    const Meter m = s.meter();
    // A sparse piece: its accompaniment is set near full volume, so that the whole sits as loud
    // as the songs without the celesta's notes being pushed to full strength.
    const int celesta = s.part(lead("Celesta", 0, gm::Celesta, 84, 56, 90));
    const int glock = s.part(lead("Glockenspiel", 1, gm::Glockenspiel, 48, 40, 90));
    const int bells = s.part(instrument("Tubular Bells", 2, gm::TubularBells, 130, 76, 90, 1.0));
    const int pad = s.part(instrument("Pad", 3, gm::WarmPad, 160, 64, 90, 1.0));
    const int harp = s.part(instrument("Harp", 4, gm::Harp, 130, 88, 80));

    // The text carries its own key: k4 sharpens f, c, g and d, so "f2." sounds F sharp. Bar lines
    // are checked, and a bar that does not add up to the meter, here 1440 ticks, makes the parser
    // throw while the song is being built.
    const Voice motif = parseVoice(
        "o5 k4 v90 e4 b,4 g4 | f2. | g4 e4 c4 | a,2. | b,4 e4 g4 | f4 d4 b,4 | e2. | e2. |", m);
    const auto chart = parseChords("E | B | C#m | A | E | B | E | E", m);
    const auto echo = parseChords("E | B | E | E", m);

    s.add(bells, parseVoice("o4 k4 v72 <e b>2. |", m), 0);
    s.add(pad, padChords(parseChords("E", m), 56, 71, 64), 0);
    s.add(celesta, motif, s.bar(1));
    s.add(pad, padChords(chart, 56, 71, 64), s.bar(1));
    // The harp moves in eighths, 240 ticks a step, and follows only the eight-bar chart. It
    // therefore stops at bar 9, leaving the close to pad, celesta, glockenspiel and bells.
    s.add(harp, arpeggio(chart, kTicksPerQuarter / 2, kArpThree, 52, 2, 66), s.bar(1));
    // The bell gives the root of the chord under it and rests in the second and eighth bars: E,
    // rest, C sharp, A, E, B, E, rest. If the chart changes, these notes have to change with it.
    s.add(bells, parseVoice("o4 k4 v60 e2. | r2. | c2. | a,2. | e2. | b,2. | e2. | r2. |", m),
          s.bar(1));
    // The opening again, an octave up, answered by the closing chords.
    s.add(celesta, slice(motif.notes, 0, s.bar(2)), s.bar(9), 12, -10);
    // Same two bars and same octave as the celesta line above, but with -20 against its -10, so
    // the glockenspiel colours the tune without covering it.
    s.add(glock, slice(motif.notes, 0, s.bar(2)), s.bar(9), 12, -20);
    s.add(pad, padChords(echo, 56, 71, 60), s.bar(9));
    s.add(celesta, parseVoice("o5 k4 v76 <e g b>2. | <e' g' b' e''>2. |", m), s.bar(11));
    s.add(bells, parseVoice("o4 k4 v84 e2. | r2. |", m), s.bar(11));
    // The starting value repeats the tempo given to the builder, so the slowing begins without a
    // jump. Bar 13 is where the two closing bars, 11 and 12, run out.
    s.ritardando(s.bar(9), s.bar(13), 84, 66);
    return s.finish();
}

// Form by bars: introduction 0, tune 1 to 8, its second ending 9 to 16, middle part 17 to 24, tune
// again 25 to 32, close 33 to 36. Each melody is paired with a chart of the same length, added at
// the same bar; moving one without the other puts the tune over the wrong chords.
Song winter() {
    SongBuilder s("Winter", {4, 4}, 66, 2, false);
    const Meter m = s.meter();
    const int celesta = s.part(lead("Celesta", 0, gm::Celesta, 104, 56, 80));
    const int violins = s.part(lead("Violin", 1, gm::Violin, 100, 70, 80, 1.0));
    const int flute = s.part(instrument("Flute", 2, gm::Flute, 78, 46, 80));
    const int glock = s.part(lead("Glockenspiel", 3, gm::Glockenspiel, 44, 36, 80));
    const int strings = s.part(instrument("Strings", 4, gm::SlowStrings, 93, 66, 80, 1.0));
    const int pad = s.part(instrument("Pad", 5, gm::WarmPad, 66, 80, 90, 1.0));
    const int harp = s.part(instrument("Harp", 6, gm::Harp, 82, 40, 70));
    const int bass = s.part(instrument("Contrabass", 7, gm::Contrabass, 88, 64, 60));

    const Voice a = parseVoice("o5 k2 v112 f4 a d' c' | b2 f2 | g4 b d' e' | c'2. r4 |"
                               "d'4 c'8 b a4 f | g4 b a g | e4 g b d' | c'2 e'2 |",
                               m);
    // Opens with the same five notes as the first version, then turns in its second bar and ends
    // on d over a D chord. The first version stops on c sharp and e over A7, which leaves it open
    // and leads into this one.
    const Voice a2 = parseVoice("o5 k2 v112 f4 a d' c' | b2 d'4 f' | e'4 d' b g | a2. r4 |"
                                "b4 c' d' f' | d'2 b4 g | c'4 e' g c' | d'1 |",
                                m);
    const Voice b = parseVoice("o4 k2 v90 b4. a8 g4 b | c'2 e'2 | f'4. e'8 c'4 a | d'2 b2 |"
                               "g4 b d' g' | f'4 e' c' e' | d'4 c' b f | e'2 c'2 |",
                               m);
    const auto chartA = parseChords("D | Bm | G | A | D/F# | G | Em7 | A7", m);
    const auto chartA2 = parseChords("D | Bm | G | A | Bm | G | A7 | D", m);
    const auto chartB = parseChords("G | A | F#m | Bm | G | A | Bm | A7", m);
    // One bar before the tune, so that a listener hears the song begin at once.
    const auto intro = parseChords("Dmaj7:2 Asus4:4 A:4", m);
    const auto outro = parseChords("G | A | D | D", m);

    // Parts not named in the braces keep the defaults of Backing, so only pad, bass and broken
    // chords are in use here. bed and airy share the bass and the harp and differ in the pad,
    // which keeps the low line unbroken when the sections switch between them.
    Backing bed{.pad = strings, .bass = bass, .arp = harp};
    bed.padVelocity = 46;
    bed.arpVelocity = 42;
    Backing airy{.pad = pad, .bass = bass, .arp = harp};
    airy.padVelocity = 50;
    airy.padHigh = 74; // room for Dmaj7 without the seventh against the root
    airy.arpPattern = {0, 2, 4, 5, 4, 2, 1, 2};
    airy.arpVelocity = 42;

    accompany(s, airy, intro, 0);
    s.add(celesta, a, s.bar(1));
    accompany(s, bed, chartA, s.bar(1));
    s.add(celesta, a2, s.bar(9));
    // The harmony is worked out from the tune and the chart together, both counted from tick 0, so
    // this must be the chart that sounds under a2. The result is then placed at the tune's bar and
    // lowered by an octave, clear of the celesta.
    s.add(flute, harmonyBelow(a2.notes, chartA2, 3, 9, 24), s.bar(9), -12);
    accompany(s, bed, chartA2, s.bar(9));
    s.add(violins, b, s.bar(17));
    // With the violins on the melody the celesta is free to accompany. Four steps of 240 ticks
    // make 960, half a bar, so the figure goes round twice for each one-bar chord, above the harp
    // figure that airy supplies.
    s.add(celesta, arpeggio(chartB, kTicksPerQuarter / 2, {4, 5, 6, 5}, 62, 1, 40), s.bar(17));
    accompany(s, airy, chartB, s.bar(17));
    s.add(celesta, a2, s.bar(25), 0, -8);
    // The glockenspiel plays in unison with the celesta, softened more strongly than it, -18
    // against -8. The violins below take the harmony that the flute had in bars 9 to 16.
    s.add(glock, a2, s.bar(25), 0, -18);
    s.add(violins, harmonyBelow(a2.notes, chartA2, 3, 9, 20), s.bar(25), -12);
    accompany(s, bed, chartA2, s.bar(25));
    // Only the first two bars of the tune return, over the first two chords of the close. The last
    // two bars are left to the accompaniment while the tempo falls.
    s.add(celesta, slice(a.notes, 0, s.bar(2)), s.bar(33), 0, -16);
    accompany(s, airy, outro, s.bar(33));
    s.ritardando(s.bar(33), s.bar(37), 66, 52);
    return s.finish();
}

// Four bars of introduction, six sections of eight bars and a four-bar close, 56 bars in all. The
// sections are laid end to end by a running position instead of fixed bar numbers, so they can be
// reordered or repeated without recounting.
Song tranquil() {
    SongBuilder s("Tranquil ", {3, 4}, 84, -1, false);
    const Meter m = s.meter();
    const int piano = s.part(lead("Piano", 0, gm::Piano, 100, 58, 70));
    const int pianoLeft = s.part(instrument("Piano Left Hand", 1, gm::Piano, 80, 52, 70));
    const int violins = s.part(lead("Violin", 2, gm::Violin, 84, 72, 80, 1.0));
    const int horn = s.part(instrument("Horn", 3, gm::FrenchHorn, 76, 80, 70));
    const int celesta = s.part(instrument("Celesta", 4, gm::Celesta, 70, 40, 80));
    const int pad = s.part(instrument("Pad", 5, gm::WarmPad, 64, 64, 90, 1.0));
    const int cello = s.part(instrument("Cello", 6, gm::Cello, 86, 62, 70));

    const Voice a = parseVoice("o4 k-1 v98 c'2 a4 | g2 e4 | f4 a d' | b2 d'4 | c'4. a8 f4 |"
                               "b4 a g | e4 g c' | a2. |",
                               m);
    // Differs from the first version in the last two bars only: g, b flat and e over C7 lead to
    // the key note f, where the first version ends on a. The chords are the same for both, so
    // either fits either chart.
    const Voice a2 = parseVoice("o4 k-1 v98 c'2 a4 | g2 e4 | f4 a d' | b2 d'4 | c'4. a8 f4 |"
                                "b4 a g | g4 b e | f2. |",
                                m);
    const Voice b = parseVoice("o5 k-1 v96 d2 f4 | e2 c4 | c4 e a | a2 f4 | g4 b d' | c'2 b4 |"
                               "a4 g f | g2. |",
                               m);
    const auto chartA = parseChords("F | C/E | Dm | Bb | F/A | Gm7 | C7 | F", m);
    const auto chartA2 = parseChords("F | C/E | Dm | Bb | F/A | Gm7 | C7 | F", m);
    const auto chartB = parseChords("Bb | C | Am | Dm | Gm | C | F | C7", m);
    const auto intro = parseChords("F | Bb | F | C7", m);
    const auto outro = parseChords("F | Bb | F | F", m);

    Backing waltz{.pad = pad, .bass = cello, .arp = pianoLeft};
    waltz.arpPattern = {0, 2, 4, 2, 3, 2};
    waltz.arpLow = 48;
    waltz.arpVelocity = 58;
    waltz.padVelocity = 52;
    // A copy of waltz in which only the broken chords change: they pass from the piano's left hand
    // to the celesta, start from a higher lowest key, 65 in place of 48, and are played more
    // softly. Pad and cello carry on as before. Later edits to waltz do not reach this copy.
    Backing strings = waltz;
    strings.arp = celesta;
    // Both patterns have six entries, but this one rises and falls evenly, where the waltz figure
    // keeps returning to entry 2.
    strings.arpLow = 65;
    strings.arpPattern = {0, 1, 2, 3, 2, 1};
    strings.arpVelocity = 40;

    accompany(s, waltz, intro, 0);
    Tick at = s.bar(4);
    // Adds one section at the running position and then moves that position on by eight bars. The
    // step is fixed, so tune and chart must both be exactly eight bars long: a shorter pair would
    // leave a gap and a longer one would overlap the next section.
    const auto section = [&](const Voice &tune, const std::vector<Chord> &chart, int melody,
                             int transpose, const Backing &backing, int harmony) {
        s.add(melody, tune, at, transpose);
        // Part numbers start at 0, so -1 stands for no second voice. The harmony is derived from
        // the tune as written and gets the same transposition, which keeps its distance from the
        // melody.
        if (harmony >= 0) {
            s.add(harmony, harmonyBelow(tune.notes, chart, 3, 9, 18), at, transpose);
        }
        accompany(s, backing, chart, at);
        // at is captured by reference, so this moves the outer variable too. After six calls it
        // stands at bar 4 + 6 * 8 = 52, and the close below relies on that.
        at += s.bar(8);
    };
    section(a, chartA, piano, 0, waltz, -1);
    // The left-hand piano gets two jobs in this section: the broken chords that waltz gives it and
    // the harmony under the tune.
    section(a2, chartA2, piano, 0, waltz, pianoLeft);
    section(b, chartB, violins, -12, strings, -1);
    section(a, chartA, piano, 12, strings, -1);
    section(b, chartB, violins, -12, waltz, horn);
    section(a2, chartA2, piano, 0, waltz, pianoLeft);
    accompany(s, waltz, outro, at);
    s.add(piano, parseVoice("o5 k-1 v60 c2 a,4 | b,2 d4 | c2. | <f a c'>2. |", m), at);
    s.ritardando(at, at + s.bar(4), 84, 64);
    return s.finish();
}

// An introduction of two bars, five eight-bar statements that alternate p and q, and two bars to
// end, 44 in all. The tempo stays at 60 to the last bar, as there is no ritardando.
Song ambiant() {
    SongBuilder s("Ambiant", {4, 4}, 60, 0, true);
    const Meter m = s.meter();
    const int vibes = s.part(lead("Vibraphone", 0, gm::Vibraphone, 96, 54, 100));
    const int echo = s.part(lead("Echo", 1, gm::Vibraphone, 70, 84, 110));
    const int kalimba = s.part(lead("Kalimba", 2, gm::Kalimba, 64, 44, 100));
    const int choir = s.part(lead("Choir", 3, gm::ChoirAahs, 56, 70, 110, 1.0));
    const int crystal = s.part(instrument("Crystal", 4, gm::Crystal, 64, 30, 110));
    const int warm = s.part(instrument("Warm Pad", 5, gm::WarmPad, 74, 56, 110, 1.0));
    const int highStrings =
        s.part(instrument("High Strings", 6, gm::SlowStrings, 60, 76, 120, 1.0));
    const int bass = s.part(instrument("Fretless", 7, gm::FretlessBass, 86, 64, 70, 1.0));

    // Each phrase waits for half a bar before it starts, so a new chord is heard before the melody
    // moves. The same rests give the delayed copy room to die away between phrases.
    const Voice p =
        parseVoice("o5 v94 r2 e4 g | a1 | r2 c'4 a | e1 | r2 d4 e | g1 | r2 b,4 d | d1 |", m);
    // There is no key signature in the text, so the last note needs its written sharp: g# is the
    // third of the closing E chord, and a plain g would clash with it.
    const Voice q = parseVoice(
        "o5 v94 r2 f4 e | d2 a,2 | r2 c4 e | b,1 | r2 a4 g | e2 c2 | r2 b,4 d | g#,1 |", m);
    const auto chartP = parseChords("Am9 | % | Fmaj7 | % | Cmaj7 | % | G | Gsus4", m);
    const auto chartQ = parseChords("Dm9 | % | Am9 | % | Fmaj7 | % | Esus4 | E", m);
    const auto ending = parseChords("Am9 | %", m);

    Backing wash{.pad = warm, .bass = bass, .arp = crystal};
    wash.padLow = 52;
    wash.padHigh = 72;
    wash.padVelocity = 62;
    wash.bassLow = 33;
    wash.bassVelocity = 70;
    // The crystal moves in quarters. Eight entries of 480 ticks come to 3840, two bars, which
    // matches the two-bar chords written with % in the charts.
    wash.arpStep = kTicksPerQuarter;
    wash.arpPattern = {4, -1, 2, -1, 5, -1, 3, -1};
    wash.arpLow = 57;
    wash.arpRing = 4;
    wash.arpVelocity = 44;
    // Only the pad, its range and its velocity change. Bass and crystal stay in the copy, and bars
    // 26 to 33 depend on them, because deep plays there without wash.
    Backing deep = wash;
    deep.pad = highStrings;
    deep.padLow = 64;
    deep.padHigh = 84;
    deep.padVelocity = 52;

    // Builds an echo from the tune: a weakened copy, an octave higher and three quarters of a beat
    // late. That is 360 ticks, or 0.75 seconds at tempo 60. The copy runs 360 ticks past its
    // section, which fits within the 960 ticks of rest that open the next tune.
    const auto delayed = [&](const Voice &tune, Tick at) {
        s.add(echo, scaled(tune.notes, 0.55), at + kTicksPerQuarter * 3 / 4, 12);
    };
    // Two bars of the opening chord, then the tune; the second pad, where it joins, sits above
    // the first instead of doubling it.
    accompany(s, wash, ending, 0);
    s.add(vibes, p, s.bar(2));
    delayed(p, s.bar(2));
    accompany(s, wash, chartP, s.bar(2));
    s.add(vibes, q, s.bar(10));
    delayed(q, s.bar(10));
    accompany(s, wash, chartQ, s.bar(10));
    accompany(s, deep, chartQ, s.bar(10));
    s.add(kalimba, p, s.bar(18));
    delayed(p, s.bar(18));
    accompany(s, wash, chartP, s.bar(18));
    // The choir takes q an octave lower and without the echo, over the higher pad alone, so this
    // is the thinnest of the five statements.
    s.add(choir, q, s.bar(26), -12);
    accompany(s, deep, chartQ, s.bar(26));
    s.add(vibes, p, s.bar(34), 0, -8);
    s.add(kalimba, p, s.bar(34), 12, -30);
    accompany(s, wash, chartP, s.bar(34));
    accompany(s, deep, chartP, s.bar(34));
    accompany(s, wash, ending, s.bar(42));
    s.add(vibes, parseVoice("o5 v60 r2 e4 c | a,1 |", m), s.bar(42));
    return s.finish();
}

// Two bars of introduction, four sections of eight bars from bars 2, 10, 18 and 26, and a two-bar
// close at bar 34. The melody passes from oboe to violins, back to oboe and then to the English
// horn.
Song orfeo() {
    SongBuilder s("Orfeo", {4, 4}, 66, -2, true);
    const Meter m = s.meter();
    const int oboe = s.part(lead("Oboe", 0, gm::Oboe, 100, 56, 80));
    const int violins = s.part(lead("Violin", 1, gm::Violin, 104, 72, 80, 1.0));
    const int englishHorn = s.part(lead("English Horn", 2, gm::EnglishHorn, 100, 60, 80));
    const int clarinet = s.part(instrument("Clarinet", 3, gm::Clarinet, 78, 44, 80));
    const int strings = s.part(instrument("Strings", 4, gm::SlowStrings, 91, 70, 80, 1.0));
    const int harp = s.part(instrument("Harp", 5, gm::Harp, 84, 36, 70));
    const int cello = s.part(instrument("Cello", 6, gm::Cello, 90, 64, 70));

    // Six bars shared by both versions of the tune. The string also holds the octave, key and
    // velocity settings, so the endings joined to it inherit them. It has to finish on a bar line,
    // because each ending starts with a new bar. The f# is written out since k-2 only flattens b
    // and e.
    const std::string opening = "o4 k-2 v88 d'2 b4 g | e'2. d'8 c' | b4 c' g2 | f#2 a2 |"
                                "b4. a8 b4 d' | f'2 d'4 b |";
    const Voice a = parseVoice(opening + "e'4 d' c' b | a1 |", m);
    const Voice a2 = parseVoice(opening + "e'4 d' c' a | g1 |", m);
    const Voice b = parseVoice("o4 k-2 v90 g'2 f'4 e' | d'2 b2 | c'4 d' e' g' | f'2. e'4 |"
                               "d'2 g'4 f' | e'2 b4 g | c'4 e' d' c' | d'1 |",
                               m);
    const auto chartA = parseChords("Gm | Eb | Cm | D7 | Gm | Bb | Cm | D", m);
    // Bar 7 holds two chords where the first chart has one. In the second ending e flat and d fall
    // on Cm, c and a on D7, and the line closes on g over Gm.
    const auto chartA2 = parseChords("Gm | Eb | Cm | D7 | Gm | Bb | Cm D7 | Gm", m);
    const auto chartB = parseChords("Eb | Bb | Cm | F7 | Gm | Eb | Cm | D7", m);
    const auto intro = parseChords("Gm | Cm D7", m);
    const auto outro = parseChords("Cm | Gm", m);

    Backing harpBed{.pad = strings, .bass = cello, .arp = harp};
    harpBed.padVelocity = 46;
    harpBed.arpVelocity = 54;
    harpBed.arpPattern = {0, 1, 2, 4, 2, 1, 2, 1};

    accompany(s, harpBed, intro, 0);
    s.add(oboe, a, s.bar(2));
    accompany(s, harpBed, chartA, s.bar(2));
    s.add(violins, a2, s.bar(10));
    s.add(clarinet, harmonyBelow(a2.notes, chartA2, 3, 9, 16), s.bar(10));
    accompany(s, harpBed, chartA2, s.bar(10));
    s.add(oboe, b, s.bar(18));
    // The strings play this harmony on top of the chords harpBed already gives them, so both share
    // one part and its volume.
    s.add(strings, harmonyBelow(b.notes, chartB, 3, 9, 14), s.bar(18));
    accompany(s, harpBed, chartB, s.bar(18));
    s.add(englishHorn, a2, s.bar(26));
    // The violins double the English horn an octave higher, held back by -26 so that the lower
    // instrument still leads.
    s.add(violins, a2, s.bar(26), 12, -26);
    accompany(s, harpBed, chartA2, s.bar(26));
    accompany(s, harpBed, outro, s.bar(34));
    s.add(oboe, parseVoice("o4 k-2 v60 e'2 d'2 | d'1 |", m), s.bar(34));
    // The slowing starts at bar 32, two bars before the close, so the final phrase of the tune
    // already leans into it.
    s.ritardando(s.bar(32), s.bar(36), 66, 50);
    return s.finish();
}

// Four bars of introduction, six sections of eight bars and a four-bar close, 56 bars in all. The
// percussion is added by the section helper, so introduction and close go without it.
Song rockys() {
    SongBuilder s("Rocky's", {4, 4}, 108, 0, false);
    const Meter m = s.meter();
    const int piano = s.part(lead("Piano", 0, gm::Piano, 96, 58, 50, 0.85));
    const int pianoLeft = s.part(instrument("Piano Left Hand", 1, gm::Piano, 78, 58, 50, 0.5));
    const int glock = s.part(lead("Glockenspiel", 2, gm::Glockenspiel, 48, 36, 60, 0.8));
    const int flute = s.part(lead("Flute", 3, gm::Flute, 90, 46, 60, 0.85));
    const int violins = s.part(lead("Violin", 4, gm::Violin, 94, 74, 60, 0.9));
    const int pizz = s.part(instrument("Pizzicato", 5, gm::Pizzicato, 84, 84, 40, 0.6));
    const int strings = s.part(instrument("Strings", 6, gm::SlowStrings, 76, 66, 70, 1.0));
    const int bass = s.part(instrument("Bass", 7, gm::AcousticBass, 96, 64, 30, 0.8));
    const int shaker = s.part(percussion("Cabasa and Maracas", 78, 80, 30));

    const Voice a = parseVoice("o5 v88 e8 g c' g e4 g | a8 c' e' c' a2 | f8 a c' a f4 e |"
                               "d4 g b d' | e'8 d' c' b c'4 g | a8 b c' e' a2 | f4 a g b |"
                               "c'2. r4 |",
                               m);
    const Voice b = parseVoice("o5 v86 a4. g8 f4 c | d4 g b2 | b4. a8 g4 e | c'4 a e2 |"
                               "f4 a d' f' | d'4 b g d | e4 g# b d' | c'2 b2 |",
                               m);
    const auto chartA = parseChords("C | Am | F | G | C | Am | Dm7 G7 | C", m);
    const auto chartB = parseChords("F | G | Em | Am | Dm | G | E7 | Am G", m);
    const auto intro = parseChords("C | Am | F | G", m);
    // The last bar is one chord struck by everyone together, so the outro chart stops before it.
    const auto outro = parseChords("F | G | C", m);

    // A stride-like bed: the bass alternates root and fifth on the beats while the left hand fills
    // the gaps. With steps of 240 ticks, ".x" rests on the beat and strikes at 240, 720, 1200 and
    // 1680 of a bar.
    Backing bounce{.bass = bass, .comp = pianoLeft};
    bounce.bassStep = kTicksPerQuarter;
    bounce.bassPattern = "R5";
    bounce.bassLow = 33;
    bounce.compStep = kTicksPerQuarter / 2;
    bounce.compPattern = ".x";
    bounce.compLow = 52;
    bounce.compHigh = 70;
    bounce.compVelocity = 54;
    Backing plucked = bounce;
    plucked.comp = pizz;
    // The pattern ".x" is inherited, so a step twice as long moves the chords from the off-beat
    // eighths to beats two and four, ticks 480 and 1440 of the bar. That gives the pizzicato half
    // as many strokes as the left hand.
    plucked.compStep = kTicksPerQuarter;
    plucked.pad = strings;
    plucked.padVelocity = 40;

    // A cabasa on every eighth, maracas on the off-beats: of the two, the cabasa sounds closest
    // alike in different SoundFonts.
    const auto shake = [&](Tick from, int bars) {
        std::vector<Note> notes;
        for (Tick t = 0; t < s.bar(bars); t += kTicksPerQuarter / 2) {
            // Ticks count from the start of the pattern, so this finds the beat only as long as
            // the pattern is placed on one. The sections do so, since they begin on bar lines.
            const bool onBeat = t % kTicksPerQuarter == 0;
            // The note lasts 120 ticks and the next comes after 240, so a stroke has ended before
            // the same key is struck again. Eight bars give 64 cabasa strokes and 32 maracas.
            notes.push_back({t, kTicksPerQuarter / 4, drum::Cabasa, onBeat ? 96 : 72});
            if (!onBeat) {
                notes.push_back({t, kTicksPerQuarter / 4, drum::Maracas, 90});
            }
        }
        s.add(shaker, notes, from);
    };
    accompany(s, bounce, intro, 0);
    // Three silent bars, then a rising G chord in the fourth, which leads into the tune's C at bar
    // 4.
    s.add(glock, parseVoice("o6 r1 | r1 | r1 | d4 g b d' |", m), 0, 0, -10);
    Tick at = s.bar(4);
    const auto section = [&](const Voice &tune, const std::vector<Chord> &chart, int melody,
                             int doubling, const Backing &backing) {
        // The octave depends on the instrument, not on the section: violins play an octave below
        // the written tune, and a doubling glockenspiel an octave above it. A new melody or
        // doubling part is used at written pitch unless it gets a case here.
        s.add(melody, tune, at, melody == violins ? -12 : 0);
        if (doubling >= 0) {
            s.add(doubling, tune, at, doubling == glock ? 12 : 0, -16);
        }
        accompany(s, backing, chart, at);
        shake(at, 8);
        at += s.bar(8);
    };
    section(a, chartA, piano, -1, bounce);
    section(a, chartA, piano, glock, bounce);
    section(b, chartB, flute, -1, plucked);
    section(b, chartB, violins, -1, plucked);
    section(a, chartA, flute, piano, bounce);
    section(a, chartA, piano, glock, plucked);
    accompany(s, bounce, outro, at);
    s.add(piano, parseVoice("o5 v84 a4 c' f' c' | b2 d'4 g' | e'4 c' g e | v70 <c e g c'>1 |", m),
          at);
    // The final chord is built from four entries that must share the bar at + s.bar(3): the
    // piano's last written bar, this low fifth, the bass and the strings.
    s.add(piano, parseVoice("o3 v56 <c g>1", m), at + s.bar(3));
    s.add(bass, parseVoice("o2 v76 c1", m), at + s.bar(3));
    s.add(strings, parseVoice("o4 v50 <e g c'>1", m), at + s.bar(3));
    s.ritardando(at + s.bar(2), at + s.bar(4), 108, 86);
    return s.finish();
}

// Four bars of introduction, then a and b in turn from bars 4, 12, 20, 28 and 36, and a close from
// bar 44 to 48. No flat is set, so b stays natural over the Dm chords, in keeping with the G major
// chords beside them.
Song mystic() {
    SongBuilder s("Mystic", {4, 4}, 72, 0, true);
    const Meter m = s.meter();
    const int flute = s.part(lead("Flute", 0, gm::Flute, 96, 56, 100));
    const int vibes = s.part(lead("Vibraphone", 1, gm::Vibraphone, 96, 72, 100));
    const int panFlute = s.part(lead("Pan Flute", 2, gm::PanFlute, 96, 50, 100));
    const int violins = s.part(lead("Violin", 3, gm::Violin, 96, 76, 100, 1.0));
    const int choir = s.part(instrument("Choir", 4, gm::ChoirAahs, 74, 64, 110, 1.0));
    const int warm = s.part(instrument("Warm Pad", 5, gm::WarmPad, 62, 40, 110, 1.0));
    const int harp = s.part(instrument("Harp", 6, gm::Harp, 74, 88, 90));
    const int bass = s.part(instrument("Contrabass", 7, gm::Contrabass, 90, 64, 80, 1.0));
    const int bells = s.part(instrument("Tubular Bells", 8, gm::TubularBells, 56, 30, 110));

    const Voice a = parseVoice("o5 v86 d2 f4 a | b2. a8 g | a4 f d e | d2 b,2 |"
                               "c4 e g c' | b2 d'4 b | a4 g e c | d1 |",
                               m);
    const Voice b = parseVoice("o5 v84 e2 c4 a, | b,2 e4 g | a2 c'4 a | g2. e4 |"
                               "f2 a4 d' | b2 g4 e | a4 c' f' c' | d'1 |",
                               m);
    const auto chartA = parseChords("Dm | G | Dm | G | C | G | Am | Dm", m);
    const auto chartB = parseChords("Am | Em | F | C | Dm | Em | F | G", m);
    const auto intro = parseChords("Dm | G | Dm | G", m);
    const auto outro = parseChords("Dm | G | Dm | Dm", m);

    Backing misty{.pad = choir, .bass = bass, .arp = harp};
    misty.padLow = 50;
    misty.padHigh = 69;
    misty.padVelocity = 50;
    misty.bassLow = 26;
    misty.bassVelocity = 66;
    misty.arpPattern = {0, 2, 4, 6, 4, 2, 0, 2};
    misty.arpLow = 50;
    misty.arpVelocity = 42;
    Backing warmBed = misty;
    warmBed.pad = warm;
    // -1 switches the harp off. The copy keeps misty's bass, so sections on the warm pad lose the
    // broken chords but not their low line.
    warmBed.arp = -1;

    // The bell's note is a fixed d lasting one bar, so it belongs where a Dm chord begins. Bars 0,
    // 4, 20, 36 and 46 all qualify; the b sections open on Am and get no stroke.
    const auto toll = [&](Tick at) { s.add(bells, parseVoice("o4 v70 d1", m), at); };
    accompany(s, misty, intro, 0);
    toll(0);
    s.add(flute, a, s.bar(4));
    accompany(s, misty, chartA, s.bar(4));
    toll(s.bar(4));
    s.add(vibes, b, s.bar(12));
    accompany(s, warmBed, chartB, s.bar(12));
    s.add(flute, a, s.bar(20));
    s.add(vibes, harmonyBelow(a.notes, chartA, 3, 9, 18), s.bar(20));
    accompany(s, misty, chartA, s.bar(20));
    toll(s.bar(20));
    s.add(violins, b, s.bar(28), -12);
    // The flute follows the violins one beat later and an octave higher, much softer, as a canon.
    // Its last note, a d, reaches one beat into bar 36, where the pan flute enters on d as well.
    s.add(flute, b, s.bar(28) + kTicksPerQuarter, 0, -30);
    accompany(s, misty, chartB, s.bar(28));
    s.add(panFlute, a, s.bar(36));
    accompany(s, warmBed, chartA, s.bar(36));
    toll(s.bar(36));
    accompany(s, misty, outro, s.bar(44));
    s.add(vibes, parseVoice("o5 v60 d2 f4 a | b1 | a2 f | d1 |", m), s.bar(44));
    toll(s.bar(46));
    s.ritardando(s.bar(44), s.bar(48), 72, 58);
    return s.finish();
}

// Two bars of introduction, six sections of eight bars and a two-bar close, 52 bars in all. The
// tune is given to music box, flute and violins in turn, the b part to violins and then horn.
Song evergreen() {
    SongBuilder s("Evergreen", {4, 4}, 88, -2, false);
    const Meter m = s.meter();
    const int musicBox = s.part(lead("Music Box", 0, gm::MusicBox, 110, 54, 80));
    const int violins = s.part(lead("Violin", 1, gm::Violin, 98, 72, 80, 1.0));
    const int horn = s.part(lead("Horn", 2, gm::FrenchHorn, 96, 76, 80));
    const int flute = s.part(lead("Flute", 3, gm::Flute, 92, 48, 80));
    // The counterline has its own horn part, apart from the horn that leads one of the b sections,
    // so each keeps its own volume and place.
    const int counter = s.part(instrument("Horn Counterline", 4, gm::FrenchHorn, 78, 84, 80));
    const int strings = s.part(instrument("Strings", 5, gm::SlowStrings, 91, 64, 80, 1.0));
    const int harp = s.part(instrument("Harp", 6, gm::Harp, 80, 40, 70));
    const int bass = s.part(instrument("Cello", 7, gm::Cello, 88, 62, 70));
    const int celesta = s.part(instrument("Celesta", 8, gm::Celesta, 62, 30, 80));

    const Voice a = parseVoice("o5 k-2 v106 d4 f b a | c'2 a4 f | g4 b d' c' | b2 g2 |"
                               "f4 b d' f' | e'4 d' c' b | c'2 a2 | b1 |",
                               m);
    const Voice b = parseVoice("o5 k-2 v86 d'4. c'8 b4 g | g4 b e'2 | d'4. c'8 b4 f | a2 c'2 |"
                               "b4 d' g' f' | e'2 c'4 g | g4 b c' e' | f'2 e'2 |",
                               m);
    const auto chartA = parseChords("Bb | F/A | Gm | Eb | Bb/F | Eb | Cm7 F7 | Bb", m);
    const auto chartB = parseChords("Gm | Eb | Bb | F | Gm | Cm | Eb Cm | F7", m);
    const auto intro = parseChords("Bb | F7", m);
    const auto outro = parseChords("Eb | Bb", m);

    Backing bed{.pad = strings, .bass = bass, .arp = harp};
    bed.padVelocity = 46;
    bed.arpVelocity = 50;
    Backing sparkle = bed;
    sparkle.arp = celesta;
    sparkle.arpLow = 70;
    sparkle.arpPattern = {0, 1, 2, 1};
    sparkle.arpVelocity = 44;

    accompany(s, bed, intro, 0);
    Tick at = s.bar(2);
    // Adds tune, optional counterline and backing at the running position, then moves on by eight
    // bars, so each tune and chart passed in must be eight bars long.
    const auto section = [&](const Voice &tune, const std::vector<Chord> &chart, int melody,
                             int transpose, const Backing &backing, bool counterline) {
        s.add(melody, tune, at, transpose);
        if (counterline) {
            // The counterline goes down an octave whatever the melody's transposition. Under the
            // flute it therefore lies more than an octave below the tune; under the violins,
            // themselves lowered by 12, it sits directly beneath them.
            s.add(counter, harmonyBelow(tune.notes, chart, 5, 9, 20), at, -12);
        }
        accompany(s, backing, chart, at);
        at += s.bar(8);
    };
    section(a, chartA, musicBox, 0, bed, false);
    section(a, chartA, musicBox, 0, bed, true);
    section(b, chartB, violins, -12, sparkle, false);
    section(a, chartA, flute, 0, sparkle, true);
    section(b, chartB, horn, -12, bed, false);
    section(a, chartA, violins, -12, bed, true);
    // Bar 42 is the start of the sixth section, 2 + 5 * 8, so the music box sounds an octave above
    // the violins. The number is fixed: adding or removing a section before it means changing it
    // by hand.
    s.add(musicBox, a, s.bar(42), 0, -20);
    accompany(s, bed, outro, at);
    s.add(musicBox, parseVoice("o5 k-2 v64 g2 e | <d f b>1 |", m), at);
    // By now at is bar 50, so the slowing covers bars 48 to 52: the last two bars of the tune and
    // the whole close.
    s.ritardando(at - s.bar(2), at + s.bar(2), 88, 66);
    return s.finish();
}

} // namespace glimmerfall::songs
