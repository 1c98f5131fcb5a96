// The playlist's songs: which file each one becomes and the function that composes it.
#include "catalogue.hpp"

namespace glimmerfall::songs {

std::vector<CatalogueEntry> catalogue() {
    return {
        {0, "midi1.mid", chime},
        {1, "Music/midi1.mid", winter},
        {2, "Music/midi2.mid", tranquil},
        {3, "Music/midi3.mid", ambiant},
        {4, "Music/midi4.mid", orfeo},
        {5, "Music/midi5.mid", rockys},
        {6, "Music/midi6.mid", mystic},
        {7, "Music/midi7.mid", evergreen},
        {8, "Music/midi8.mid", goodKingWenceslas},
        {10, "Music/midi10.mid", deckTheHalls},
        {11, "Music/midi11.mid", joyToTheWorld},
        {12, "Music/midi12.mid", silentNight},
        {13, "Music/midi13.mid", greensleeves},
        {14, "Music/midi14.mid", nutcrackerMarch},
        {15, "Music/midi15.mid", harkTheHerald},
        {16, "Music/midi16.mid", oHolyNight},
        {20, "Music/midi20.mid", oTannenbaum},
        {21, "Music/midi21.mid", jingleBells},
        {22, "Music/midi22.mid", awayInAManger},
        {23, "Music/midi23.mid", oLittleTown},
        {24, "Music/midi24.mid", oComeAllYeFaithful},
        {26, "Music/midi26.mid", godRestYe},
        {29, "Music/midi29.mid", twelveDays},
    };
}

} // namespace glimmerfall::songs
