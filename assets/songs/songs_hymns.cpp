// Carols sung as hymns, in our own arrangements; the hymn-book melodies note for note.
#include "arrange.hpp"
#include "catalogue.hpp"

namespace glimmerfall::songs {

// Builds each carol as a Song from text: a melody string becomes a Voice, a chord string becomes a
// chart, and both are laid on a bar grid counted from zero. Parts are registered first, because
// the ids they return are what Backing and s.add refer to. The melody goes to lead parts through
// s.add, while accompany turns the chart and a Backing into pads, bass and figuration. Verse
// starts are the running sum of intro and chart lengths, so melody, chart and offsets must change
// together. Each function owns its SongBuilder, shares no state with the others, and calls finish
// last.
Song harkTheHerald() {
    SongBuilder s("Hark the Herald Angel", {4, 4}, 100, 1, false);
    const Meter m = s.meter();
    const int horn = s.part(lead("Horn", 0, gm::FrenchHorn, 84, 60));
    const int trumpet = s.part(lead("Trumpet", 1, gm::Trumpet, 86, 66));
    const int bells = s.part(lead("Bells", 2, gm::TubularBells, 62, 40, 80));
    const int clarinet = s.part(instrument("Clarinet", 3, gm::Clarinet, 84, 78));
    const int strings = s.part(instrument("Strings", 4, gm::SlowStrings, 96, 70, 70, 1.0));
    const int choir = s.part(instrument("Choir", 5, gm::ChoirAahs, 70, 54, 80, 1.0));
    const int bass = s.part(instrument("Cello", 6, gm::Cello, 94, 64));
    const int timpani = s.part(instrument("Timpani", 7, gm::Timpani, 70, 64, 50));

    // No pickup here, so written bar n starts at s.bar(n). Note lengths carry over until changed:
    // "d4 g g4. f8" is 1 + 1 + 1.5 + 0.5 beats. With k1 an unmarked f is F sharp. The five rows of
    // four bars give the 20 bars that the verse offsets below rely on.
    const Voice tune = parseVoice(R"(o4 k1 v92
        d4 g g4. f8 | g4 b b a | d'4 d' d'4. c'8 | b4 a b2 |
        d4 g g4. f8 | g4 b b a | d'4 a a4. f8 | f4 e d2 |
        d'4 d' d' g | c'4 b b a | d'4 d' d' g | c'4 b b a |
        e'4 e' e' d' | c'4 b c'2 | a4 b8 c' d'4. g8 | g4 a b2 |
        e'4. e'8 e'4 d' | c'4 b c'2 | a4 b8 c' d'4. g8 | g4 a g2 |)",
                                  m);
    // Must cover the same 20 bars as the tune. A chord without a length takes what the timed ones
    // leave: in "G Em:4 D:4" the G gets two beats and the others one each.
    const auto chart =
        parseChords("G | G Em:4 D:4 | G D7 | G:4 D:4 G:2 | G | G Em:4 D:4 | Bm D | A7 D |"
                    "G | C:4 G:4 Em:4 D:4 | G | C:4 G:4 Em:4 D:4 |"
                    "C Am:4 G/B:4 | Am:4 G:4 C:2 | D/F#:4 G:4 D:2 | C:4 D:4 G:2 |"
                    "C Am:4 D:4 | Am:4 G/B:4 C:2 | D/F#:4 G:4 D:2 | C:4 D7:4 G:2",
                    m);
    const auto finalChart = parseChords("G", m);

    Backing hymn{.pad = strings, .bass = bass};
    hymn.padVelocity = 80;
    hymn.bassStep = kTicksPerQuarter;
    hymn.bassPattern = "R";
    Backing festive{.pad = choir, .bass = bass};
    festive.bassStep = kTicksPerQuarter * 2;
    festive.bassPattern = "R5";

    // Intro: the closing line on bells.
    const Tick closing = s.bar(16);
    // The slice is bars 16 to 19, the last row of the tune, moved to the very start. It follows
    // any edit to the melody by itself.
    s.add(bells, slice(tune.notes, closing, s.bar(20)), 0);
    // These four bars are typed again from the end of the chart, not taken from it, so a chord
    // changed there has to be changed here as well.
    accompany(s, hymn,
              parseChords("C Am:4 D:4 | Am:4 G/B:4 C:2 | D/F#:4 G:4 D:2 | C:4 D7:4 G:2", m), 0);
    // Bar 4 follows the four-bar intro; 4 + 20 gives bar 24 for the second verse, and 24 + 20
    // gives bar 44 for the closing chord.
    const Tick v1 = s.bar(4);
    s.add(horn, tune, v1);
    s.add(clarinet, harmonyBelow(tune.notes, chart, 3, 9, 14), v1);
    accompany(s, hymn, chart, v1);
    const Tick v2 = s.bar(24);
    s.add(trumpet, tune, v2);
    // The horn hands the melody to the trumpet and drops to a line derived from tune and chart, so
    // an edit to either one also moves this harmony.
    s.add(horn, harmonyBelow(tune.notes, chart, 3, 9, 10), v2);
    s.add(bells, tune, v2, 0, -16);
    accompany(s, festive, chart, v2);
    accompany(s, hymn, chart, v2);
    const Tick end = s.bar(44);
    accompany(s, hymn, finalChart, end);
    // Fills one bar exactly: four sixteenths, four sixteenths, then a half note, or 1 + 1 + 2
    // beats. It is all the timpani play in this song.
    s.add(timpani, parseVoice("o2 v90 [g16]4 [g16]4 g2 |", m), end);
    // The slowing covers three bars, 42 to 44, so the held final chord is still inside it. Its
    // opening 100 repeats the tempo given to the builder; a different number would make the speed
    // jump at bar 42.
    s.ritardando(end - s.bar(2), end + s.bar(1), 100, 72);
    return s.finish();
}

// Plays a two-bar intro and then a single 24-bar verse, split at bar 12 where both the lead and
// the backing change. The melody begins half a bar early, so melody times and chart times have
// different zero points: a note at tick t in the tune belongs to chart tick t - pickup.
Song oHolyNight() {
    SongBuilder s("Holy Night", {12, 8}, 66, 0, false);
    const Meter m = s.meter();
    const int oboe = s.part(lead("Oboe", 0, gm::Oboe, 100, 58));
    const int violins = s.part(lead("Violin", 1, gm::Violin, 108, 70, 80, 1.0));
    const int flute = s.part(lead("Flute", 2, gm::Flute, 80, 48));
    const int choir = s.part(instrument("Choir", 3, gm::ChoirAahs, 74, 80, 90, 1.0));
    const int piano = s.part(instrument("Piano", 4, gm::Piano, 86, 44, 70, 1.0));
    const int strings = s.part(instrument("Strings", 5, gm::SlowStrings, 88, 66, 80, 1.0));
    const int bass = s.part(instrument("Cello", 6, gm::Cello, 92, 62, 70));

    // A 12/8 bar lasts six quarters, so this is half a bar. It equals the opening "e4. e4 e8", 1.5
    // + 1 + 0.5 quarters, and must be kept equal to it.
    const Tick pickup = kTicksPerQuarter * 3;
    const Voice tune = parseVoice(R"(o4 v88
        e4. e4 e8 | g4.~ g4 g8 a4 a8 f4 a8 | c'2. g4 g8 e4 d8 | c4. e4 f8 g4. f4 d8 |
        c2. e4. e4 e8 | g4.~ g4 g8 a4 a8 f4 a8 | c'2. g4 g8 f#4 e8 | b4. g4 a8 b4. c'4 b8 |
        e1 r4. g8 | g4. a4. d4. g4. | a4 g8 c'4 e8 a4. g4 g8 | g4. a4. d4. g4. |
        a4 g8 c'4 e8 g2. | c'2.~ c'4. b4 a8 | b2.~ b4.~ b4 b8 | d'2.~ d'4 a8 a4 a8 |
        c'2. c'4. c'4. | e'2. d'4.~ d'4 g8 | c'2.~ c'4. b4 a8 | g2.~ g4 g8 a4 g8 |
        g2.~ g4. c'4. | d'2.~ d'4. g4. | g'2.~ g'8 f' e' d'4. | c'2. b4. c'4 d'8 | c'1. |)",
                                  m, pickup);
    const auto chart = parseChords(
        "C F | C:2. Em:4. G:4. | C G7 | C | C F | Am:2. Em:4. B7:4. | Em B7 |"
        "Em:2. Em:4. G7:4. | C Dm G C | F C Dm C | C Dm G C | F C C G7 |"
        "Am | Em | Dm F | C | C G | C:2. C:4. G/B:4. | C:2. C:4. F:4. | C:2. G7:4. C:4. |"
        "G | C:2. C:4. G:4. | F:2. G:4. G7:4. | C",
        m);
    const auto introChart = parseChords("C | F:2. C:2.", m);

    // Designated initialisers have to follow the order in which the members are declared, so a new
    // one cannot be put just anywhere in the list.
    Backing flowing{.pad = strings, .bass = bass, .arp = piano};
    flowing.arpPattern = kArpSix;
    flowing.arpRing = 3;
    flowing.padVelocity = 44;
    flowing.arpVelocity = 54;
    // A separate copy, taken after flowing is fully set up, so grand keeps its bass, piano and
    // arpeggio settings. Anything set on flowing below this point would not reach grand.
    Backing grand = flowing;
    // Moving the pad to the choir leaves the strings free for the harmony line added at the end.
    grand.pad = choir;
    grand.padVelocity = 56;
    grand.arpVelocity = 62;

    accompany(s, flowing, introChart, 0);
    const Tick barLine = s.bar(2);
    // Starts the tune half a bar before bar 2, so its first full bar meets the first chord of the
    // chart while the pickup sounds over the end of the intro.
    const Tick origin = barLine - pickup;
    // The verse on oboe; from "Fall on your knees" the strings and choir take over.
    const Tick refrain = pickup + s.bar(12);
    s.add(oboe, slice(tune.notes, 0, refrain), origin);
    const auto climax = slice(tune.notes, refrain, tune.length);
    // The slice starts again from zero, so its offset in the tune is added back to put it where it
    // was.
    s.add(violins, climax, origin + refrain);
    s.add(flute, climax, origin + refrain, 12, -20);
    std::vector<Chord> first;
    std::vector<Chord> second;
    // Sorts chords by start time but leaves the times as they are. That is why both halves are
    // laid down at barLine and the second is not shifted by twelve bars.
    for (const auto &chord : chart) {
        (chord.start < s.bar(12) ? first : second).push_back(chord);
    }
    accompany(s, flowing, first, barLine);
    accompany(s, grand, second, barLine);
    // Slicing from the pickup puts the notes on the same zero as the chords, which harmonyBelow
    // needs to pair them, and so the result goes to barLine and not to origin.
    s.add(strings, harmonyBelow(slice(tune.notes, pickup, tune.length), second, 3, 9, 20), barLine);
    const Tick end = barLine + s.bar(24);
    // Ends at the last bar line instead of a bar later as in the other carols, because the tune's
    // own final "c'1." is the closing note and no extra chord follows.
    s.ritardando(end - s.bar(2), end, 66, 48);
    return s.finish();
}

// Sets a four-bar intro, three 16-bar verses and one closing bar. The verses share one tune and
// one chart; only the lead instrument and the Backing change, so the loop picks a scoring for each
// pass.
Song awayInAManger() {
    SongBuilder s("Away in the Manger", {3, 4}, 84, -1, false);
    const Meter m = s.meter();
    const int musicBox = s.part(lead("Music Box", 0, gm::MusicBox, 100, 54, 80));
    const int flute = s.part(lead("Flute", 1, gm::Flute, 94, 60));
    const int violins = s.part(lead("Violin", 2, gm::Violin, 104, 70, 80, 1.0));
    const int clarinet = s.part(instrument("Clarinet", 3, gm::Clarinet, 80, 80));
    const int celesta = s.part(instrument("Celesta", 4, gm::Celesta, 74, 40, 80));
    const int harp = s.part(instrument("Harp", 5, gm::Harp, 82, 44));
    const int strings = s.part(instrument("Strings", 6, gm::SlowStrings, 88, 66, 80, 1.0));
    const int choir = s.part(instrument("Choir", 7, gm::ChoirAahs, 66, 84, 90, 1.0));
    const int bass = s.part(instrument("Cello", 8, gm::Cello, 86, 62, 70));

    const Voice tune = parseVoice(R"(o4 k-1 v88
        c'4 | c'4. b8 a4 | a g f | f e d | c2 c4 | c4. d8 c4 | c g e | d c f | a2 c'4 |
        c'4. b8 a4 | a g f | f e d | c2 c4 | b4. a8 g4 | a g f | g d e | f2 r4 |)",
                                  m, kTicksPerQuarter);
    const auto chart = parseChords("F | F C7 Dm | Bb C Bb | F | C7 | C7 | Bb:4 F:2 | F:2 C7:4 |"
                                   "F | F C7 Dm | Bb C Bb | F:2 C7:4 | C7 | F C7 Dm | Gm Bb C7 | F",
                                   m);
    const auto introChart = parseChords("F C7 Dm | Gm Bb C7 | F | C7", m);
    const auto finalChart = parseChords("F", m);

    Backing harpBed{.pad = strings, .bass = bass, .arp = harp};
    harpBed.arpPattern = kArpThree;
    harpBed.padVelocity = 44;
    Backing celestaBed{.pad = choir, .bass = bass, .arp = celesta};
    celestaBed.arpPattern = {0, 2, 4, 3, 2, 1};
    celestaBed.arpLow = 67;
    celestaBed.arpVelocity = 46;

    // The extra quarter skips the one-beat pickup, which makes every written bar line fall a beat
    // late in the tune. The slice holds "a g f | g d e | f2" and stops before the final rest,
    // matching the first three bars of introChart; the fourth, C7, leads into the verse.
    s.add(musicBox, slice(tune.notes, s.bar(13) + kTicksPerQuarter, s.bar(16)), 0, 12, -12);
    accompany(s, harpBed, introChart, 0);
    // Must equal the bar count of the chart. Verses then start at bars 4, 20 and 36.
    const int verseBars = 16;
    for (int verse = 0; verse < 3; ++verse) {
        const Tick at = s.bar(4 + verse * verseBars);
        if (verse == 0) {
            s.add(musicBox, tune, at, 12, -6);
            accompany(s, harpBed, chart, at);
        } else if (verse == 1) {
            s.add(flute, tune, at, 12, -6);
            s.add(clarinet, harmonyBelow(tune.notes, chart, 3, 9, 18), at);
            accompany(s, celestaBed, chart, at);
        } else {
            s.add(violins, tune, at);
            accompany(s, harpBed, chart, at);
            // Adds the choir above the strings. It names no bass or arpeggio part, so the cello
            // and harp lines come from harpBed alone.
            accompany(s, Backing{.pad = choir, .padVelocity = 40}, chart, at);
        }
    }
    // The 3 repeats the loop bound, so a change in the number of verses has to be made in both
    // places. Now it gives 4 + 48 = bar 52.
    const Tick end = s.bar(4 + 3 * verseBars);
    accompany(s, harpBed, finalChart, end);
    s.add(musicBox, parseVoice("o5 k-1 v60 <f a c'>2.", m), end);
    s.ritardando(end - s.bar(2), end + s.bar(1), 84, 60);
    return s.finish();
}

// Two verses of 16 bars after a two-bar intro, at bars 2 and 18, with the closing chord at bar 34.
// The strings hold the pad throughout and in the second verse also carry the harmony line, which
// the second piano part had before.
Song oLittleTown() {
    SongBuilder s("Lit'l Town of Bethlehem", {4, 4}, 80, 1, false);
    const Meter m = s.meter();
    const int piano = s.part(lead("Piano", 0, gm::Piano, 100, 56, 70));
    const int pianoHarmony = s.part(instrument("Piano Harmony", 1, gm::Piano, 84, 56, 70));
    const int oboe = s.part(lead("Oboe", 2, gm::Oboe, 104, 66));
    const int strings = s.part(instrument("Strings", 3, gm::SlowStrings, 91, 72, 80, 1.0));
    const int harp = s.part(instrument("Harp", 4, gm::Harp, 80, 40));
    const int bass = s.part(instrument("Cello", 5, gm::Cello, 88, 62, 70));

    // The sharp in "a#" is written out because k1 covers only F.
    const Voice tune = parseVoice(R"(o4 k1 v88
        b4 | b b a# b | d' c' e a | g f8 g a4 d | b2. b4 | b b e' d' | d' c' e a |
        g f8 g b4. a8 | g2. b4 | b b a g | f2 f4 f | e f g a | b2. b4 |
        b b a# b | d' c' e e' | d' g b4. a8 | g2. r4 |)",
                                  m, kTicksPerQuarter);
    const auto chart = parseChords(
        "G | C Am | G/D:4 D:4 D7:2 | G | G E:4 E7:4 | Am | G/D D7 | G |"
        "G D7:4 A7:4 | B | Em Em:4 A7:4 | B7 | G | C Am:4 C:4 | G:4 A7:4 G/D:4 D7:4 | G",
        m);
    const auto introChart = parseChords("G | C D7", m);
    const auto finalChart = parseChords("G", m);

    Backing quiet{.pad = strings, .bass = bass};
    quiet.padVelocity = 48;
    Backing harpBed{.pad = strings, .bass = bass, .arp = harp};
    harpBed.padVelocity = 44;

    accompany(s, harpBed, introChart, 0);
    s.add(piano, tune, s.bar(2));
    s.add(pianoHarmony, harmonyBelow(tune.notes, chart, 3, 9, 16), s.bar(2));
    accompany(s, quiet, chart, s.bar(2));
    s.add(oboe, tune, s.bar(18));
    s.add(strings, harmonyBelow(tune.notes, chart, 3, 9, 12), s.bar(18));
    accompany(s, harpBed, chart, s.bar(18));
    const Tick end = s.bar(34);
    accompany(s, harpBed, finalChart, end);
    s.add(piano, parseVoice("o4 k1 v64 <g b d' g'>1", m), end);
    s.ritardando(end - s.bar(2), end + s.bar(1), 80, 60);
    return s.finish();
}

// Two verses of 20 bars after a two-bar intro, at bars 2 and 22, with the last chord at bar 42.
// The second verse grows by handing the tune to the trumpet with bells, moving the horn to harmony
// and bringing in choir and brass.
Song oComeAllYeFaithful() {
    SongBuilder s("O Come all ye Faithful", {4, 4}, 96, 1, false);
    const Meter m = s.meter();
    const int horn = s.part(lead("Horn", 0, gm::FrenchHorn, 104, 62));
    const int trumpet = s.part(lead("Trumpet", 1, gm::Trumpet, 86, 66));
    const int clarinet = s.part(instrument("Clarinet", 2, gm::Clarinet, 82, 78));
    const int brass = s.part(instrument("Brass", 3, gm::Brass, 66, 52, 60, 0.9));
    const int strings = s.part(instrument("Strings", 4, gm::SlowStrings, 93, 70, 80, 1.0));
    const int choir = s.part(instrument("Choir", 5, gm::ChoirAahs, 68, 84, 90, 1.0));
    const int bass = s.part(instrument("Cello", 6, gm::Cello, 92, 60));
    const int bells = s.part(lead("Glockenspiel", 7, gm::Glockenspiel, 56, 40, 70));

    const Voice tune = parseVoice(R"(o4 k1 v90
        g4 | g2 d4 g | a2 d | b4 a b c' | b2 a4 g | g2 f4 e | f g a b | f2 e4. d8 | d2. r4 |
        d'2 c'4 b | c'2 b | a4 b g a | f4. e8 d4 g | g f g a | g2 d4 b | b a b c' |
        b2 a4 b | c' b a g | f2 g4 c' | b2 a4. g8 | g2. r4 |)",
                                  m, kTicksPerQuarter);
    const auto chart = parseChords(
        "G | D | G:4 D:4 G:4 C:4 | G D:4 Em:4 | C D:4 Am:4 | D:4 Em:4 D:4 G:4 | D A7 | D |"
        "G Am:4 G:4 | C G | D:4 G:4 Em:4 D:4 | D7 G | G C:4 D:4 | G | G:4 D:4 G:4 C:4 |"
        "G D:4 G:4 | C:4 G:4 D:4 Em:4 | D Em:4 C:4 | G/D D7 | G",
        m);
    const auto introChart = parseChords("G | D7", m);
    const auto finalChart = parseChords("G", m);

    Backing hymn{.pad = strings, .bass = bass};
    hymn.bassStep = kTicksPerQuarter;
    Backing festive{.pad = choir, .bass = bass, .comp = brass};
    // The bass moves in half notes here against quarters in hymn, and the brass uses the same
    // step, so the two change together.
    festive.bassStep = kTicksPerQuarter * 2;
    festive.bassPattern = "R5";
    festive.compStep = kTicksPerQuarter * 2;
    festive.compPattern = "x";
    festive.compVelocity = 52;

    accompany(s, hymn, introChart, 0);
    s.add(horn, tune, s.bar(2));
    s.add(clarinet, harmonyBelow(tune.notes, chart, 3, 9, 14), s.bar(2));
    accompany(s, hymn, chart, s.bar(2));
    s.add(trumpet, tune, s.bar(22));
    s.add(horn, harmonyBelow(tune.notes, chart, 3, 9, 12), s.bar(22));
    s.add(bells, tune, s.bar(22), 12, -16);
    accompany(s, festive, chart, s.bar(22));
    // Keeps the strings under the choir. With no bass named, the cello plays just the half-note
    // line of festive and not a second one on top.
    accompany(s, Backing{.pad = strings, .padVelocity = 46}, chart, s.bar(22));
    const Tick end = s.bar(42);
    accompany(s, hymn, finalChart, end);
    s.ritardando(end - s.bar(2), end + s.bar(1), 96, 70);
    return s.finish();
}

// The one carol here in a minor key: one sharp with the last builder argument true, fitting the Em
// chords that open and close it. A two-bar intro leads to three verses that alternate the brisk
// and broad backings.
Song godRestYe() {
    SongBuilder s("God Rest ye Merry Gents", {4, 4}, 108, 1, true);
    const Meter m = s.meter();
    const int oboe = s.part(lead("Oboe", 0, gm::Oboe, 98, 58));
    const int violins = s.part(lead("Violin", 1, gm::Violin, 100, 70, 60, 0.95));
    const int flute = s.part(lead("Flute", 2, gm::Flute, 90, 48));
    const int bells = s.part(lead("Glockenspiel", 3, gm::Glockenspiel, 58, 36, 70));
    const int horns = s.part(instrument("Horns", 4, gm::FrenchHorn, 84, 80));
    const int pizz = s.part(instrument("Pizzicato", 5, gm::Pizzicato, 88, 84, 40, 0.6));
    const int strings = s.part(instrument("Strings", 6, gm::SlowStrings, 86, 64, 70, 1.0));
    const int bass = s.part(instrument("Basses", 7, gm::Contrabass, 94, 64, 40, 0.8));

    const Voice tune = parseVoice(R"(o4 k1 v90
        e4 | e b b a | g f e d | e f g a | b2. e4 | e b b a | g f e d | e f g a | b2. b4 |
        c' a b c' | d' e' b a | g e f g | a2 g4 a | b2 c'4 b | b a g f |
        e2 g8 f e4 | a2 g4 a | b c' d' e' | b a g f | e2. r4 |)",
                                  m, kTicksPerQuarter);
    const auto chart =
        parseChords("Em B/D#:4 B7:4 | Em:4 Bm:4 C:4 G:4 | C:4 B7:4 Em:4 Am:4 | B |"
                    "Em B/D#:4 B7:4 | Em:4 Bm:4 C:4 G:4 | C:4 B7:4 Em:4 Am:4 | B |"
                    "Am G:4 C:4 | G7:4 C:4 G:4 B7:4 | Em:4 A7:4 D:4 G:4 | D G:4 D7:4 | G C:4 G:4 |"
                    "Em:4 Am:4 Em:4 B7:4 | Em Em:4 A7:4 | D C:4 D:4 | G G:4 C:4 |"
                    "Em:4 Am:4 Em:4 B7:4 | Em",
                    m);
    const auto introChart = parseChords("Em | B7", m);
    const auto finalChart = parseChords("Em", m);

    Backing brisk{.pad = strings, .bass = bass, .comp = pizz};
    brisk.bassStep = kTicksPerQuarter;
    brisk.bassPattern = "R5";
    // Both backings set the same value, so the bass keeps its register when the verses switch
    // between them.
    brisk.bassLow = 31;
    brisk.compPattern = ".x";
    brisk.padVelocity = 40;
    Backing broad{.pad = strings, .bass = bass};
    broad.bassStep = kTicksPerQuarter * 2;
    broad.bassPattern = "R5";
    broad.bassLow = 31;

    accompany(s, brisk, introChart, 0);
    // The tune is an uneven 19 bars, not 16 or 20, and the chart has the same count. Verses start
    // at bars 2, 21 and 40.
    const int verseBars = 19;
    for (int verse = 0; verse < 3; ++verse) {
        const Tick at = s.bar(2 + verse * verseBars);
        if (verse == 0) {
            s.add(oboe, tune, at);
            accompany(s, brisk, chart, at);
        } else if (verse == 1) {
            s.add(violins, tune, at);
            s.add(horns, harmonyBelow(tune.notes, chart, 3, 9, 12), at);
            accompany(s, broad, chart, at);
        } else {
            s.add(flute, tune, at, 12, -6);
            s.add(bells, tune, at, 12, -14);
            // The violins led the previous verse and now sit below the flute, so one part serves
            // both roles.
            s.add(violins, harmonyBelow(tune.notes, chart, 3, 9, 14), at);
            accompany(s, brisk, chart, at);
        }
    }
    // 2 + 3 * 19 = bar 59. The last verse is the else branch, so a higher loop bound would repeat
    // that scoring, and the 3 here would have to rise with it.
    const Tick end = s.bar(2 + 3 * verseBars);
    accompany(s, broad, finalChart, end);
    s.ritardando(end - s.bar(2), end + s.bar(1), 108, 76);
    return s.finish();
}

} // namespace glimmerfall::songs
