// The saver's keyboard on X11, asked over the application's own X connection (the one its window
// events arrive on). Plain C++ types only: the Xlib headers clash with Qt's.
#pragma once

#include <cstdint>
#include <string>

#include "connection_x11.hpp"

namespace glimmer::x11 {

// Asks the X server to repeat a held key by presses alone, instead of the release it otherwise
// sends before each repeated press, so that a release always means the key was let go. It holds
// for this program's connection only. False when the server cannot.
bool SendHeldKeysAsPresses(const X11Connection &x11);

// Sends the requests still waiting on the application's X connection, handling no event.
void FlushX11Requests(const X11Connection &x11);

// What the keyboard map says of one key, by its X keycode: the symbol of its first level in the
// first layout group (0 for none), the name of its place on the keyboard ("AB06" is the place of
// N on a US keyboard; empty when unnamed), and whether the first layout group has any Latin
// letter on any key (false on a Cyrillic or Greek layout of its own).
struct X11KeyMap {
    std::uint32_t first_group_symbol = 0;
    std::string place;
    bool first_group_latin = false;
};

// Whether a key symbol is a Latin letter, A to Z in either case.
inline bool IsLatinLetterSymbol(std::uint32_t symbol) {
    return (symbol >= 'A' && symbol <= 'Z') || (symbol >= 'a' && symbol <= 'z');
}
X11KeyMap X11KeyMapOf(const X11Connection &x11, std::uint32_t keycode);

// The Latin letter, 'A' to 'Z', that a key stands for, so that N, Q and S act on every layout, as
// Windows gives letter keys the same codes on Cyrillic, Greek and Latin layouts alike: the key's
// letter in the first layout group; where that group has no Latin letters at all, the letter in
// the key's place on a US keyboard. 0 when there is none. Wayland's keyboard follows the same rule.
int LatinLetterKeyOf(const X11KeyMap &map);

// What the X server answered to a grab of the keyboard or the pointer for a window.
enum class X11Grab {
    Taken,
    Busy,        // another client holds it (a screen locker, an open menu), or froze it
    NotViewable, // the window is not mapped yet
    Failed,      // no X connection, or no answer
};
X11Grab GrabX11Keyboard(const X11Connection &x11, unsigned long window);
X11Grab GrabX11Pointer(const X11Connection &x11, unsigned long window);
void UngrabX11Keyboard(const X11Connection &x11);
void UngrabX11Pointer(const X11Connection &x11);

} // namespace glimmer::x11
