// Qt's key codes as the keys the saver window and the configuration dialog know.
#pragma once

#include <optional>

#include "common/keys.hpp"

namespace glimmer::qt {

// The key for a Qt key code (Qt::Key_*): Up, Down, N, Q, S, Escape, Enter (Return and the keypad's
// Enter), or Other for every other letter, digit, function, editing, modifier and cursor key.
// Nothing for a key Qt gives no such code, a letter that is not Latin among them: the saver then
// asks which Latin letter the key stands for (LatinLetterKeyOf).
std::optional<Key> KeyOfQtKey(int qt_key);

} // namespace glimmer::qt
