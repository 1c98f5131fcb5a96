// The keys the saver window and the configuration dialog act on, in the core's own words: each
// platform maps its key events straight into these.
#pragma once

#include <cstdint>

namespace glimmer {

// Up and Down change the flake count, N, Q and S act on the playlist, Escape and Enter close the
// dialog; every other key is Other (which ends the saver, and which the dialog ignores).
enum class Key : std::uint8_t { Other, Up, Down, N, Q, S, Escape, Enter };

// The key of a Latin letter, 'A' to 'Z' in either case; Other for any other letter or code.
constexpr Key KeyOfLetter(char32_t letter) {
    switch (letter) {
    case 'N':
    case 'n':
        return Key::N;
    case 'Q':
    case 'q':
        return Key::Q;
    case 'S':
    case 's':
        return Key::S;
    default:
        return Key::Other;
    }
}

} // namespace glimmer
