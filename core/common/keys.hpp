// The keys the saver window and the configuration dialog act on, in the core's own words: each
// platform maps its key events straight into these.
#pragma once

#include <cstdint>
#include <string>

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

// What a keyboard map (X11's, or the xkb keymap a Wayland compositor sends) says of one key: the
// symbol of its first level in the first layout group (0 for none), the name of its place on the
// keyboard ("AB06" is the place of N on a US keyboard; empty when unnamed), and whether the first
// layout group has any Latin letter on any key (false on a Cyrillic or Greek layout of its own).
struct KeyMapEntry {
    std::uint32_t first_group_symbol = 0;
    std::string place;
    bool first_group_latin = false;
};

// Whether a key symbol is a Latin letter, A to Z in either case.
constexpr bool IsLatinLetterSymbol(std::uint32_t symbol) {
    return (symbol >= 'A' && symbol <= 'Z') || (symbol >= 'a' && symbol <= 'z');
}

// The Latin letter, 'A' to 'Z', that a key stands for, so that N, Q and S act on every layout, as
// Windows gives letter keys the same codes on Cyrillic, Greek and Latin layouts alike: the key's
// letter in the first layout group; where that group has no Latin letters at all, the letter in
// the key's place on a US keyboard. 0 when there is none.
int LatinLetterKeyOf(const KeyMapEntry &map);

} // namespace glimmer
