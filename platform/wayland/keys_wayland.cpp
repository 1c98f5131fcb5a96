// Key symbols to virtual-key codes.
#include "keys_wayland.hpp"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "keyboard_x11.hpp"
#include "saver_window_qt.hpp" // LatinLetterKeyOf

namespace glimmer::wayland {

int VirtualKeyOfSymbol(std::uint32_t symbol) {
    if (symbol >= XKB_KEY_a && symbol <= XKB_KEY_z)
        return 'A' + static_cast<int>(symbol - XKB_KEY_a);
    if (symbol >= XKB_KEY_A && symbol <= XKB_KEY_Z)
        return 'A' + static_cast<int>(symbol - XKB_KEY_A);
    if (symbol >= XKB_KEY_0 && symbol <= XKB_KEY_9)
        return '0' + static_cast<int>(symbol - XKB_KEY_0);
    if (symbol >= XKB_KEY_F1 && symbol <= XKB_KEY_F24)
        return 0x70 + static_cast<int>(symbol - XKB_KEY_F1);
    switch (symbol) {
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left:
        return 0x25;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up:
        return 0x26;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right:
        return 0x27;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down:
        return 0x28;
    case XKB_KEY_BackSpace:
        return 0x08;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab:
        return 0x09;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
        return 0x0D;
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
        return 0x10;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
        return 0x11;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
        return 0x12;
    case XKB_KEY_Pause:
        return 0x13;
    case XKB_KEY_Caps_Lock:
        return 0x14;
    case XKB_KEY_Escape:
        return 0x1B;
    case XKB_KEY_space:
        return 0x20;
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior:
        return 0x21;
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next:
        return 0x22;
    case XKB_KEY_End:
    case XKB_KEY_KP_End:
        return 0x23;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home:
        return 0x24;
    case XKB_KEY_Insert:
    case XKB_KEY_KP_Insert:
        return 0x2D;
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete:
        return 0x2E;
    case XKB_KEY_Super_L:
    case XKB_KEY_Meta_L:
        return 0x5B;
    default:
        return 0; // a key the table has no row for: it ends the saver like any other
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
            if (x11::IsLatinLetterSymbol(FirstLevelSymbol(map, key)))
                *static_cast<bool *>(found) = true;
        },
        &latin);
    return latin;
}

int VirtualKeyOfKey(xkb_keymap *keymap, xkb_state *state, bool first_layout_latin,
                    std::uint32_t keycode) {
    if (!keymap || !state)
        return 0;
    if (const int code = VirtualKeyOfSymbol(xkb_state_key_get_one_sym(state, keycode)))
        return code;
    x11::X11KeyMap map;
    map.first_group_symbol = FirstLevelSymbol(keymap, keycode);
    if (const char *place = xkb_keymap_key_get_name(keymap, keycode))
        map.place = place;
    map.first_group_latin = first_layout_latin;
    return qt::LatinLetterKeyOf(map);
}

} // namespace glimmer::wayland
