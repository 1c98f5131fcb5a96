// The playlist's songs: which file each one becomes and the function that composes it.
#include "catalogue.hpp"

namespace glimmerfall::songs {

std::vector<CatalogueEntry> catalogue() {
    return {
        {0, "midi1.mid", chime, 12.1},
        {1, "Music/midi1.mid", winter, 4.4},
        {2, "Music/midi2.mid", tranquil, 7.1},
        {3, "Music/midi3.mid", ambiant, 9.3},
        {4, "Music/midi4.mid", orfeo, 0.6},
        {5, "Music/midi5.mid", rockys, 3.3},
        {6, "Music/midi6.mid", mystic, 6.1},
        {7, "Music/midi7.mid", evergreen, -1.1},
        {8, "Music/midi8.mid", goodKingWenceslas, -1.7},
        {10, "Music/midi10.mid", deckTheHalls, 1.1},
        {11, "Music/midi11.mid", joyToTheWorld, -0.7},
        {12, "Music/midi12.mid", silentNight, 2.4},
        {13, "Music/midi13.mid", greensleeves, -1.3},
        {14, "Music/midi14.mid", nutcrackerMarch, 2.9},
        {15, "Music/midi15.mid", harkTheHerald, -1.8},
        {16, "Music/midi16.mid", oHolyNight, 1.8},
        {20, "Music/midi20.mid", oTannenbaum, -2.0},
        {21, "Music/midi21.mid", jingleBells, -0.4},
        {22, "Music/midi22.mid", awayInAManger, 3.5},
        {23, "Music/midi23.mid", oLittleTown, 1.6},
        {24, "Music/midi24.mid", oComeAllYeFaithful, -0.6},
        {26, "Music/midi26.mid", godRestYe, -4.1},
        {29, "Music/midi29.mid", twelveDays, 2.7},
    };
}

} // namespace glimmerfall::songs
