// The playlist's songs: which file each one becomes and the function that composes it.
#pragma once

#include "score.hpp"

#include <string>
#include <vector>

namespace glimmerfall::songs {

struct CatalogueEntry {
    int number;       // playlist position; 0 for the short piece beside the playlist
    std::string file; // relative to the data folder
    Song (*compose)();
    // Level correction found by rendering the songs, so that they play at similar loudness.
    double trimDb = 0.0;
};

// Songs whose melodies are still under copyright have no entry: the player skips a missing
// file, and users may put their own file in its place.
std::vector<CatalogueEntry> catalogue();

// The entry's song with its level trim, as it is written to its file.
Song compose(const CatalogueEntry &entry);

// Our own pieces.
Song chime();
Song winter();
Song tranquil();
Song ambiant();
Song orfeo();
Song rockys();
Song mystic();
Song evergreen();

// Traditional melodies in our arrangements.
Song goodKingWenceslas();
Song deckTheHalls();
Song joyToTheWorld();
Song silentNight();
Song greensleeves();
Song nutcrackerMarch();
Song harkTheHerald();
Song oHolyNight();
Song oTannenbaum();
Song jingleBells();
Song awayInAManger();
Song oLittleTown();
Song oComeAllYeFaithful();
Song godRestYe();
Song twelveDays();

} // namespace glimmerfall::songs
