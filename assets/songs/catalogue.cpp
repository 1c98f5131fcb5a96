// The playlist's songs: which file each one becomes and the function that composes it.
#include "catalogue.hpp"

#include <exception>
#include <stdexcept>

namespace glimmerfall::songs {

std::vector<CatalogueEntry> catalogue() {
    return {
        {0, "midi1.mid", chime, 15.5},
        {1, "Music/midi1.mid", winter, 6.9},
        {2, "Music/midi2.mid", tranquil, 10.5},
        {3, "Music/midi3.mid", ambiant, 11.5},
        {4, "Music/midi4.mid", orfeo, 0.9},
        {5, "Music/midi5.mid", rockys, 1.5},
        {6, "Music/midi6.mid", mystic, 5.3},
        {7, "Music/midi7.mid", evergreen, -4.6},
        {8, "Music/midi8.mid", goodKingWenceslas, -0.6},
        {10, "Music/midi10.mid", deckTheHalls, 2.4},
        {11, "Music/midi11.mid", joyToTheWorld, 2.2},
        {12, "Music/midi12.mid", silentNight, 4.0},
        {13, "Music/midi13.mid", greensleeves, -3.3},
        {14, "Music/midi14.mid", nutcrackerMarch, 0.3},
        {15, "Music/midi15.mid", harkTheHerald, -2.1},
        {16, "Music/midi16.mid", oHolyNight, 2.4},
        {20, "Music/midi20.mid", oTannenbaum, -4.1},
        {21, "Music/midi21.mid", jingleBells, -2.3},
        {22, "Music/midi22.mid", awayInAManger, 4.9},
        {23, "Music/midi23.mid", oLittleTown, 3.7},
        {24, "Music/midi24.mid", oComeAllYeFaithful, -1.0},
        {26, "Music/midi26.mid", godRestYe, -6.0},
        {29, "Music/midi29.mid", twelveDays, 3.1},
    };
}

Song compose(const CatalogueEntry &entry) {
    try {
        Song song = entry.compose();
        song.trimDb = entry.trimDb;
        return song;
    } catch (const std::exception &error) {
        throw std::runtime_error(entry.file + ": " + error.what());
    }
}

} // namespace glimmerfall::songs
