// The saver's keyboard on X11, asked over the application's own X connection (the one its window
// events arrive on). Plain C++ types only: the Xlib headers clash with Qt's.
#pragma once

#include <cstdint>
#include <string>

#include "common/keys.hpp"
#include "connection_x11.hpp"

namespace glimmer::x11 {

// Asks the X server to repeat a held key by presses alone, instead of the release it otherwise
// sends before each repeated press, so that a release always means the key was let go. It holds
// for this program's connection only. False when the server cannot.
bool SendHeldKeysAsPresses(const X11Connection &x11);

// Sends the requests still waiting on the application's X connection, handling no event.
void FlushX11Requests(const X11Connection &x11);

// What the keyboard map says of one key, by its X keycode; the letter it stands for is the core's
// LatinLetterKeyOf, which Wayland's keyboard asks as well.
using X11KeyMap = KeyMapEntry;
using glimmer::IsLatinLetterSymbol;
using glimmer::LatinLetterKeyOf;
X11KeyMap X11KeyMapOf(const X11Connection &x11, std::uint32_t keycode);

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
