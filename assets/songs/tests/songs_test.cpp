// Checks the songs as composed: traditional lines as they are sung, and the committed files
// being exactly what the generator writes.
#include "catalogue.hpp"
#include "score.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gs = glimmerfall::songs;

namespace {

const gs::Part &partNamed(const gs::Song &song, const std::string &name) {
    const auto found = std::find_if(song.parts.begin(), song.parts.end(),
                                    [&](const gs::Part &part) { return part.setup.name == name; });
    if (found == song.parts.end()) {
        throw std::runtime_error("no part " + name + " in " + song.title);
    }
    return *found;
}

// The notes of a part that start within [from, to), in order.
std::vector<gs::Note> notesBetween(const gs::Part &part, gs::Tick from, gs::Tick to) {
    std::vector<gs::Note> out;
    std::copy_if(part.notes.begin(), part.notes.end(), std::back_inserter(out),
                 [&](const gs::Note &note) { return note.start >= from && note.start < to; });
    return out;
}

} // namespace

TEST(SongsDeckTheHalls, EveryVerseClosesOnTheDescendingFaLaLa) {
    const gs::Song song = gs::deckTheHalls();
    const gs::Tick bar = song.meter.barTicks();
    const gs::Tick eighth = gs::kTicksPerQuarter / 2;
    // "Fa la la la la, la la la la": scale degrees 6 6 6 6 5 4 3 2 1, in G major E E E E D C B A
    // G, in eighths, a dotted quarter, an eighth, two quarters and a half.
    const std::vector<int> pitchClasses = {4, 4, 4, 4, 2, 0, 11, 9, 7};
    const std::vector<int> steps = {0, 0, 0, -2, -2, -1, -2, -2};
    const std::vector<gs::Tick> lengths = {eighth, eighth,     eighth,     eighth,    3 * eighth,
                                           eighth, 2 * eighth, 2 * eighth, 4 * eighth};
    struct Case {
        std::string part;
        gs::Tick lineStart; // the bar where the line begins
    };
    // The bells' introduction, then the tune's last line in each of the three verses.
    const std::vector<Case> cases = {
        {"Bells", 0},
        {"Flute", bar * (2 + 14)},
        {"Oboe", bar * (2 + 16 + 14)},
        {"Trumpet", bar * (2 + 32 + 14)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.part + " from bar " + std::to_string(c.lineStart / bar));
        const auto notes =
            notesBetween(partNamed(song, c.part), c.lineStart, c.lineStart + 2 * bar);
        ASSERT_EQ(notes.size(), pitchClasses.size());
        std::vector<int> gotClasses;
        std::vector<int> gotSteps;
        std::vector<gs::Tick> gotLengths;
        for (std::size_t n = 0; n < notes.size(); ++n) {
            gotClasses.push_back(notes[n].key % 12);
            gotLengths.push_back(notes[n].length);
            if (n > 0) {
                gotSteps.push_back(notes[n].key - notes[n - 1].key);
            }
        }
        EXPECT_EQ(gotClasses, pitchClasses);
        EXPECT_EQ(gotSteps, steps);
        EXPECT_EQ(gotLengths, lengths);
    }
}

TEST(SongsCommittedFiles, AreWhatTheGeneratorWrites) {
    // A song changed in the source but not written again would ship the old song.
    const std::filesystem::path data = std::filesystem::path(GLIMMERFALL_REPO_ROOT) / "data";
    for (const auto &entry : gs::catalogue()) {
        SCOPED_TRACE(entry.file);
        std::ifstream in(data / entry.file, std::ios::binary);
        const gs::Bytes committed{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
        EXPECT_TRUE(committed == gs::renderSmf(gs::compose(entry)))
            << "differs from the generator's output: run assets/songs/generate.sh";
    }
}

TEST(SongsPadChords, HeldVoicingsKeepNeighboursMoreThanASemitoneApart) {
    const gs::Meter fourFour{4, 4};
    struct Case {
        const char *chart;
        int low;
        int high;
    };
    // Major sevenths and ninth chords, the ones that hold a semitone, in ranges wide enough for
    // a voicing without one, each after a chord that pulls the voice-leading towards a cluster.
    const std::vector<Case> cases = {
        {"Am9 | Fmaj7 | Cmaj7 | G", 52, 72}, {"Dm9 | Am9 | Fmaj7 | E", 52, 72},
        {"Am9 | Fmaj7 | Cmaj7", 64, 84},     {"Dmaj7 | Asus4 A", 55, 74},
        {"C | Cmaj7 | Fmaj7", 52, 72},       {"Bbmaj7 | Ebmaj9 | Gmadd9", 55, 79},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chart);
        const auto notes = gs::padChords(gs::parseChords(c.chart, fourFour), c.low, c.high, 60);
        ASSERT_FALSE(notes.empty());
        std::vector<std::vector<int>> chords;
        for (std::size_t n = 0; n < notes.size(); ++n) {
            if (n == 0 || notes[n].start != notes[n - 1].start) {
                chords.emplace_back();
            }
            EXPECT_GE(notes[n].key, c.low);
            EXPECT_LE(notes[n].key, c.high);
            chords.back().push_back(notes[n].key);
        }
        for (auto keys : chords) {
            std::sort(keys.begin(), keys.end());
            for (std::size_t n = 1; n < keys.size(); ++n) {
                EXPECT_GT(keys[n] - keys[n - 1], 1) << "keys " << keys[n - 1] << " " << keys[n];
            }
        }
    }
}
