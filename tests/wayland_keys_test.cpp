// The keys of a Wayland session: xkbcommon's symbols as the keys the saver knows.
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "keys_wayland.hpp"

namespace glimmer::wayland {
namespace {

TEST(WaylandKeys, SymbolsBecomeTheSaversKeys) {
    const struct {
        std::uint32_t symbol;
        std::optional<Key> key;
    } cases[] = {
        {XKB_KEY_Up, Key::Up},
        {XKB_KEY_Down, Key::Down},
        {XKB_KEY_KP_Up, Key::Up},
        {XKB_KEY_KP_Down, Key::Down},
        {XKB_KEY_n, Key::N},
        {XKB_KEY_N, Key::N},
        {XKB_KEY_q, Key::Q},
        {XKB_KEY_Q, Key::Q},
        {XKB_KEY_s, Key::S},
        {XKB_KEY_S, Key::S},
        {XKB_KEY_a, Key::Other},
        {XKB_KEY_z, Key::Other},
        {XKB_KEY_0, Key::Other},
        {XKB_KEY_9, Key::Other},
        {XKB_KEY_F1, Key::Other},
        {XKB_KEY_F24, Key::Other},
        {XKB_KEY_Escape, Key::Escape},
        {XKB_KEY_space, Key::Other},
        {XKB_KEY_Return, Key::Enter},
        {XKB_KEY_KP_Enter, Key::Enter},
        {XKB_KEY_Shift_L, Key::Other},
        {XKB_KEY_Control_R, Key::Other},
        {XKB_KEY_Alt_L, Key::Other},
        {XKB_KEY_Left, Key::Other},
        {XKB_KEY_Right, Key::Other},
        {XKB_KEY_Delete, Key::Other},
        {XKB_KEY_Super_L, Key::Other},
        // None: a key of no row ends the saver like any other; a Cyrillic letter is looked up by
        // its place on the keyboard instead.
        {XKB_KEY_Cyrillic_te, std::nullopt},
        {XKB_KEY_Greek_nu, std::nullopt},
        {XKB_KEY_NoSymbol, std::nullopt},
        {XKB_KEY_XF86AudioPlay, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeyOfSymbol(c.symbol), c.key) << std::hex << c.symbol;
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
    Key KeyOf(std::uint32_t evdev_code) {
        return KeyOfKey(keymap_.get(), state_.get(), FirstLayoutHasLatinLetters(keymap_.get()),
                        evdev_code + 8);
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
        std::uint32_t evdev;
        Key key;
    } cases[] = {
        {"us", 0, kN, Key::N},     {"us", 0, kQ, Key::Q},    {"us", 0, kS, Key::S},
        {"us", 0, kX, Key::Other}, {"us", 0, kUp, Key::Up},  {"ru", 0, kN, Key::N},
        {"ru", 0, kQ, Key::Q},     {"ru", 0, kS, Key::S},    {"ru", 0, kX, Key::Other},
        {"ru", 0, kUp, Key::Up},   {"gr", 0, kN, Key::N},    {"gr", 0, kQ, Key::Q},
        {"us,ru", 1, kN, Key::N},  {"us,ru", 1, kQ, Key::Q}, {"us,ru", 1, kS, Key::S},
        {"fr", 0, kQ, Key::Other}, {"fr", 0, kA, Key::Q},    {"fr", 0, kSemicolon, Key::Other},
    };
    for (const auto &c : cases) {
        Keyboard keyboard(c.layouts);
        ASSERT_TRUE(keyboard.Ready()) << c.layouts << ": xkeyboard-config (xkb-data) is missing";
        keyboard.ChooseLayout(c.group);
        EXPECT_EQ(keyboard.KeyOf(c.evdev), c.key) << c.layouts << " " << c.group << " " << c.evdev;
    }
}

TEST(WaylandKeys, AKeyBeforeAnyKeymapIsOther) {
    EXPECT_EQ(KeyOfKey(nullptr, nullptr, false, 57), Key::Other);
}

} // namespace
} // namespace glimmer::wayland
