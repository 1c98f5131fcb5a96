// Keys on Wayland: xkbcommon's key symbols as the keys the saver knows.
#pragma once

#include <cstdint>
#include <optional>

#include "common/keys.hpp"

struct xkb_keymap;
struct xkb_state;

namespace glimmer::wayland {

// The key of a key symbol (XKB_KEY_*): Up and Down (the keypad's too), N, Q, S, Escape, Enter
// (Return and the keypad's Enter), or Other for every other Latin letter, digit, function,
// editing, modifier and cursor key. Nothing for a symbol of none of these, a letter that is not
// Latin among them. Letters count alike in either case.
std::optional<Key> KeyOfSymbol(std::uint32_t symbol);

// Whether the keymap's first layout has a Latin letter on any key (false for a Cyrillic or Greek
// layout of its own).
bool FirstLayoutHasLatinLetters(xkb_keymap *keymap);

// The key of a key by its xkb keycode, in the keyboard's present state: its symbol's key, else,
// for a letter that is not Latin, the Latin letter it stands for, as on X11 (the letter of the
// key's first layout, or of its place on a US keyboard), so that N, Q and S act on every layout.
// Other for a key with neither, and before any keymap.
Key KeyOfKey(xkb_keymap *keymap, xkb_state *state, bool first_layout_latin, std::uint32_t keycode);

} // namespace glimmer::wayland
