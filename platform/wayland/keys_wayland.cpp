// Key symbols to the core's keys.
#include "keys_wayland.hpp"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "common/keys.hpp"

namespace glimmer::wayland {

std::optional<Key> KeyOfSymbol(std::uint32_t symbol) {
    if (symbol >= XKB_KEY_a && symbol <= XKB_KEY_z)
        return KeyOfLetter(static_cast<char32_t>('a' + (symbol - XKB_KEY_a)));
    if (symbol >= XKB_KEY_A && symbol <= XKB_KEY_Z)
        return KeyOfLetter(static_cast<char32_t>('A' + (symbol - XKB_KEY_A)));
    if ((symbol >= XKB_KEY_0 && symbol <= XKB_KEY_9) ||
        (symbol >= XKB_KEY_F1 && symbol <= XKB_KEY_F24))
        return Key::Other;
    switch (symbol) {
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up:
        return Key::Up;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down:
        return Key::Down;
    case XKB_KEY_Escape:
        return Key::Escape;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
        return Key::Enter;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left:
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right:
    case XKB_KEY_BackSpace:
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab:
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Pause:
    case XKB_KEY_Caps_Lock:
    case XKB_KEY_space:
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior:
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next:
    case XKB_KEY_End:
    case XKB_KEY_KP_End:
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home:
    case XKB_KEY_Insert:
    case XKB_KEY_KP_Insert:
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete:
    case XKB_KEY_Super_L:
    case XKB_KEY_Meta_L:
        return Key::Other;
    default:
        return std::nullopt;
    }
}

namespace {

std::uint32_t FirstLevelSymbol(xkb_keymap *keymap, xkb_keycode_t key) {
    const xkb_keysym_t *symbols = nullptr;
    return xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &symbols) > 0 ? symbols[0] : 0;
}

} // namespace

bool FirstLayoutHasLatinLetters(xkb_keymap *keymap) {
    bool latin = false;
    xkb_keymap_key_for_each(
        keymap,
        [](xkb_keymap *map, xkb_keycode_t key, void *found) {
            if (IsLatinLetterSymbol(FirstLevelSymbol(map, key)))
                *static_cast<bool *>(found) = true;
        },
        &latin);
    return latin;
}

Key KeyOfKey(xkb_keymap *keymap, xkb_state *state, bool first_layout_latin, std::uint32_t keycode) {
    if (!keymap || !state)
        return Key::Other;
    if (const std::optional<Key> key = KeyOfSymbol(xkb_state_key_get_one_sym(state, keycode)))
        return *key;
    KeyMapEntry map;
    map.first_group_symbol = FirstLevelSymbol(keymap, keycode);
    if (const char *place = xkb_keymap_key_get_name(keymap, keycode))
        map.place = place;
    map.first_group_latin = first_layout_latin;
    return KeyOfLetter(static_cast<char32_t>(LatinLetterKeyOf(map)));
}

} // namespace glimmer::wayland
