// Qt key codes to the core's keys.
#include "keys_qt.hpp"

#include <Qt>

namespace glimmer::qt {

// Sorts Qt key codes into the core's keys without any state, by range tests for letters, digits
// and function keys and then by a switch for the named keys.
std::optional<Key> KeyOfQtKey(int qt_key) {
    // Qt numbers the letter keys in alphabetical order, so the offset from Key_A gives the capital
    // letter: Key_C is 2 past it and becomes 'C'.
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z)
        return KeyOfLetter(static_cast<char32_t>('A' + (qt_key - Qt::Key_A)));
    if ((qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) ||
        (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24))
        return Key::Other;
    switch (qt_key) {
    case Qt::Key_Up:
        return Key::Up;
    case Qt::Key_Down:
        return Key::Down;
    case Qt::Key_Escape:
        return Key::Escape;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::Enter;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Pause:
    case Qt::Key_CapsLock:
    case Qt::Key_Space:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return Key::Other;
    // An unlisted code gives no key rather than Other, so the caller can tell it from a known key.
    default:
        return std::nullopt;
    }
}

} // namespace glimmer::qt
