// Keys on Wayland: xkbcommon's key symbols as the saver's key table knows keys.
#pragma once

#include <cstdint>

struct xkb_keymap;
struct xkb_state;

namespace glimmer::wayland {

// The virtual-key code of a key symbol (XKB_KEY_*); 0 for a symbol the table has no code for, a
// letter that is not Latin among them. Letters count alike in either case.
int VirtualKeyOfSymbol(std::uint32_t symbol);

// Whether the keymap's first layout has a Latin letter on any key (false for a Cyrillic or Greek
// layout of its own).
bool FirstLayoutHasLatinLetters(xkb_keymap *keymap);

// The virtual-key code of a key by its xkb keycode, in the keyboard's present state: its symbol's
// code, else, for a letter that is not Latin, the Latin letter it stands for, as on X11 (the
// letter of the key's first layout, or of its place on a US keyboard), so that N, Q and S act on
// every layout. 0 for a key with neither.
int VirtualKeyOfKey(xkb_keymap *keymap, xkb_state *state, bool first_layout_latin,
                    std::uint32_t keycode);

} // namespace glimmer::wayland
