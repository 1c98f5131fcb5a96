// The keys of a Wayland session: xkbcommon's symbols as the saver's key table knows keys.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "wayland_keys.hpp"

namespace glimmer::wayland {
namespace {

TEST(WaylandKeys, SymbolsBecomeTheKeyTablesCodes) {
    const struct {
        std::uint32_t symbol;
        int code;
    } cases[] = {
        {XKB_KEY_Up, 38},
        {XKB_KEY_Down, 40},
        {XKB_KEY_KP_Up, 38},
        {XKB_KEY_KP_Down, 40},
        {XKB_KEY_n, 78},
        {XKB_KEY_N, 78},
        {XKB_KEY_q, 81},
        {XKB_KEY_Q, 81},
        {XKB_KEY_s, 83},
        {XKB_KEY_S, 83},
        {XKB_KEY_a, 'A'},
        {XKB_KEY_z, 'Z'},
        {XKB_KEY_0, '0'},
        {XKB_KEY_9, '9'},
        {XKB_KEY_F1, 0x70},
        {XKB_KEY_F24, 0x87},
        {XKB_KEY_Escape, 0x1B},
        {XKB_KEY_space, 0x20},
        {XKB_KEY_Return, 0x0D},
        {XKB_KEY_KP_Enter, 0x0D},
        {XKB_KEY_Shift_L, 0x10},
        {XKB_KEY_Control_R, 0x11},
        {XKB_KEY_Alt_L, 0x12},
        {XKB_KEY_Left, 0x25},
        {XKB_KEY_Right, 0x27},
        {XKB_KEY_Delete, 0x2E},
        {XKB_KEY_Super_L, 0x5B},
        // No code: a key of no row ends the saver like any other; a Cyrillic letter is looked up
        // by its place on the keyboard instead.
        {XKB_KEY_Cyrillic_te, 0},
        {XKB_KEY_Greek_nu, 0},
        {XKB_KEY_NoSymbol, 0},
        {XKB_KEY_XF86AudioPlay, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VirtualKeyOfSymbol(c.symbol), c.code) << std::hex << c.symbol;
}

} // namespace
} // namespace glimmer::wayland
