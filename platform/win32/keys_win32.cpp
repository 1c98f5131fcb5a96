// Virtual-key codes to the core's keys.
#include "keys_win32.hpp"

#include <windows.h>

namespace glimmer::win32 {

// Maps four named keys directly and the codes 'A' to 'Z' through KeyOfLetter; other codes, such as
// digits and function keys, become Key::Other.
Key KeyOfVirtualKey(unsigned virtual_key) {
    switch (virtual_key) {
    case VK_UP:
        return Key::Up;
    case VK_DOWN:
        return Key::Down;
    case VK_ESCAPE:
        return Key::Escape;
    case VK_RETURN:
        return Key::Enter;
    default:
        if (virtual_key >= 'A' && virtual_key <= 'Z')
            return KeyOfLetter(static_cast<char32_t>(virtual_key));
        return Key::Other;
    }
}

} // namespace glimmer::win32
