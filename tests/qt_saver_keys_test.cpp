// Which letter a key stands for when its own symbol is no Latin letter.
#include <gtest/gtest.h>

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

} // namespace
} // namespace glimmer::qt
