// Windows' virtual-key codes as the keys the saver window knows.
#pragma once

#include "common/keys.hpp"

namespace glimmer::win32 {

// The key of a virtual-key code (VK_*, or 'A' to 'Z' for the letter keys, which Windows codes
// alike on every layout): Up, Down, N, Q, S, Escape, Enter, or Other for every other key.
Key KeyOfVirtualKey(unsigned virtual_key);

} // namespace glimmer::win32
