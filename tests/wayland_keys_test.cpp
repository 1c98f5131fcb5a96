// The keys of a Wayland session: xkbcommon's symbols as the saver's key table knows keys.
#include <gtest/gtest.h>
#include <memory>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "keys_wayland.hpp"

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

// A keyboard of xkeyboard-config's layouts, as a compositor would send its keymap.
class Keyboard {
  public:
    explicit Keyboard(const char *layouts) {
        context_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
        const xkb_rule_names names{"evdev", "pc105", layouts, nullptr, nullptr};
        keymap_.reset(
            xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (keymap_)
            state_.reset(xkb_state_new(keymap_.get()));
    }
    bool Ready() const { return state_ != nullptr; }
    void ChooseLayout(std::uint32_t group) {
        xkb_state_update_mask(state_.get(), 0, 0, 0, 0, 0, group);
    }
    int Code(std::uint32_t evdev_code) {
        return VirtualKeyOfKey(keymap_.get(), state_.get(),
                               FirstLayoutHasLatinLetters(keymap_.get()), evdev_code + 8);
    }

  private:
    struct Unref {
        void operator()(xkb_context *c) const { xkb_context_unref(c); }
        void operator()(xkb_keymap *k) const { xkb_keymap_unref(k); }
        void operator()(xkb_state *s) const { xkb_state_unref(s); }
    };
    std::unique_ptr<xkb_context, Unref> context_;
    std::unique_ptr<xkb_keymap, Unref> keymap_;
    std::unique_ptr<xkb_state, Unref> state_;
};

TEST(WaylandKeys, NQAndSActOnEveryLayoutLikeTheirLatinLetters) {
    // Evdev codes: the keys in the places of N, Q, S, X, A and M on a US keyboard, and Up. On
    // Greek, the key in the place of Q types a semicolon: its place counts, as on X11.
    constexpr std::uint32_t kN = 49, kQ = 16, kS = 31, kX = 45, kA = 30, kSemicolon = 39, kUp = 103;
    const struct {
        const char *layouts;
        std::uint32_t group; // the layout in use
        std::uint32_t key;
        int code;
    } cases[] = {
        {"us", 0, kN, 78},    {"us", 0, kQ, 81},          {"us", 0, kS, 83},    {"us", 0, kX, 'X'},
        {"us", 0, kUp, 38},   {"ru", 0, kN, 78},          {"ru", 0, kQ, 81},    {"ru", 0, kS, 83},
        {"ru", 0, kX, 'X'},   {"ru", 0, kUp, 38},         {"gr", 0, kN, 78},    {"gr", 0, kQ, 81},
        {"us,ru", 1, kN, 78}, {"us,ru", 1, kQ, 81},       {"us,ru", 1, kS, 83}, {"fr", 0, kQ, 'A'},
        {"fr", 0, kA, 'Q'},   {"fr", 0, kSemicolon, 'M'},
    };
    for (const auto &c : cases) {
        Keyboard keyboard(c.layouts);
        ASSERT_TRUE(keyboard.Ready()) << c.layouts << ": xkeyboard-config (xkb-data) is missing";
        keyboard.ChooseLayout(c.group);
        EXPECT_EQ(keyboard.Code(c.key), c.code) << c.layouts << " " << c.group << " " << c.key;
    }
}

TEST(WaylandKeys, AKeyBeforeAnyKeymapHasNoCode) {
    EXPECT_EQ(VirtualKeyOfKey(nullptr, nullptr, false, 57), 0);
}

} // namespace
} // namespace glimmer::wayland
