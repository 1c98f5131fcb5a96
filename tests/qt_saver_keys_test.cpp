// Which letter a key stands for when its own symbol is no Latin letter.
#include <gtest/gtest.h>

#include "keys_qt.hpp"
#include "saver_window_qt.hpp"

namespace glimmer::qt {
namespace {

TEST(QtSaverKeys, LatinLetterOfAKeyOnAnyLayout) {
    constexpr std::uint32_t kCyrillicTe = 0x6d4, kCyrillicShortI = 0x6ca, kCyrillicZhe = 0x6d6;
    const struct {
        const char *what;
        x11::X11KeyMap map;
        int code;
    } cases[] = {
        {"the first group's letter", {'n', "AB06", true}, 'N'},
        {"... in either case", {'S', "AC02", true}, 'S'},
        {"... wherever it is (AZERTY)", {'q', "AC01", true}, 'Q'},
        {"a Cyrillic layout alone: the US place", {kCyrillicTe, "AB06", false}, 'N'},
        {"... Q's place", {kCyrillicShortI, "AD01", false}, 'Q'},
        {"a Greek layout alone: the semicolon in Q's place", {';', "AD01", false}, 'Q'},
        {"... the last letter of the top row", {0x7f0, "AD10", false}, 'P'},
        {"a place with no US letter", {kCyrillicZhe, "AC10", false}, 0},
        {"... past a row's end", {kCyrillicZhe, "AB08", false}, 0},
        {"... no column", {kCyrillicZhe, "AD00", false}, 0},
        {"an unnamed place", {kCyrillicTe, "", false}, 0},
        {"a strange name", {kCyrillicTe, "ABx6", false}, 0},
        {"punctuation on a Latin layout (Dvorak) keeps no code", {'\'', "AD01", true}, 0},
        {"no keyboard map", {}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LatinLetterKeyOf(c.map), c.code) << c.what;
}

// Qt's key codes as the saver's keys: letters by their letter, and for keys Qt has no code of
// the table for (a letter that is not Latin, a media key) nothing, so that the saver asks for the
// Latin letter the key stands for.
TEST(QtSaverKeys, QtKeysBecomeTheSaversKeys) {
    const struct {
        int qt_key;
        std::optional<Key> key;
    } cases[] = {
        {Qt::Key_Up, Key::Up},
        {Qt::Key_Down, Key::Down},
        {Qt::Key_N, Key::N},
        {Qt::Key_Q, Key::Q},
        {Qt::Key_S, Key::S},
        {Qt::Key_Escape, Key::Escape},
        {Qt::Key_Return, Key::Enter},
        {Qt::Key_Enter, Key::Enter},
        {Qt::Key_A, Key::Other},
        {Qt::Key_Z, Key::Other},
        {Qt::Key_0, Key::Other},
        {Qt::Key_F1, Key::Other},
        {Qt::Key_F24, Key::Other},
        {Qt::Key_Left, Key::Other},
        {Qt::Key_Right, Key::Other},
        {Qt::Key_Space, Key::Other},
        {Qt::Key_Tab, Key::Other},
        {Qt::Key_Shift, Key::Other},
        {Qt::Key_Delete, Key::Other},
        {Qt::Key_Super_L, Key::Other},
        {0x41D, std::nullopt} /* Cyrillic En */,
        {Qt::Key_MediaPlay, std::nullopt},
        {Qt::Key_unknown, std::nullopt},
        {0, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeyOfQtKey(c.qt_key), c.key) << std::hex << c.qt_key;
}

} // namespace
} // namespace glimmer::qt
