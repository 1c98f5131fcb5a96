// Keys on Wayland: xkbcommon's key symbols as the saver's key table knows keys.
#pragma once

#include <cstdint>

namespace glimmer::wayland {

// The virtual-key code of a key symbol (XKB_KEY_*); 0 for a symbol the table has no code for, a
// letter that is not Latin among them. Letters count alike in either case.
int VirtualKeyOfSymbol(std::uint32_t symbol);

} // namespace glimmer::wayland
