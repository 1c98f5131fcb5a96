// The playlist's songs: which file each one becomes and the function that composes it.
#include "catalogue.hpp"

#include <exception>
#include <stdexcept>

namespace glimmerfall::songs {

// Pairs playlist numbers and output files with the functions that compose them, and turns a chosen
// entry into a finished song. The list only stores function pointers, so nothing is composed until
// compose is called with an entry. Numbers are written out because the playlist has gaps, such as
// 9 and 17 to 19, so an entry's index is not its number.
std::vector<CatalogueEntry> catalogue() {
    return {
        {0, "midi1.mid", chime, 1.4},
        {1, "Music/midi1.mid", winter, 1.0},
        {2, "Music/midi2.mid", tranquil, 4.8},
        {3, "Music/midi3.mid", ambiant, 10.3},
        {4, "Music/midi4.mid", orfeo, -0.9},
        {5, "Music/midi5.mid", rockys, 4.2},
        {6, "Music/midi6.mid", mystic, 2.2},
        {7, "Music/midi7.mid", evergreen, -0.6},
        {8, "Music/midi8.mid", goodKingWenceslas, -1.9},
        {10, "Music/midi10.mid", deckTheHalls, -0.3},
        {11, "Music/midi11.mid", joyToTheWorld, 1.2},
        {12, "Music/midi12.mid", silentNight, 0.4},
        {13, "Music/midi13.mid", greensleeves, -1.2},
        {14, "Music/midi14.mid", nutcrackerMarch, 7.5},
        {15, "Music/midi15.mid", harkTheHerald, -0.2},
        {16, "Music/midi16.mid", oHolyNight, -1.0},
        {20, "Music/midi20.mid", oTannenbaum, -0.3},
        {21, "Music/midi21.mid", jingleBells, 0.9},
        {22, "Music/midi22.mid", awayInAManger, 2.0},
        {23, "Music/midi23.mid", oLittleTown, 1.4},
        {24, "Music/midi24.mid", oComeAllYeFaithful, -2.0},
        {26, "Music/midi26.mid", godRestYe, -0.3},
        {29, "Music/midi29.mid", twelveDays, 1.3},
    };
}

Song compose(const CatalogueEntry &entry) {
    try {
        Song song = entry.compose();
        // Set after composing, so the catalogue's trim replaces any value the composing function
        // left there.
        song.trimDb = entry.trimDb;
        return song;
    } catch (const std::exception &error) {
        // Puts the file name in front, since the inner message need not say which song failed.
        throw std::runtime_error(entry.file + ": " + error.what());
    }
}

} // namespace glimmerfall::songs
