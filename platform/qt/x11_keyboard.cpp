// The saver's keyboard over Xlib, on the application's own connection.
#include "x11_keyboard.hpp"

// Qt's headers come before Xlib's, whose macros (Bool, KeyPress) would break them.
#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstring>

namespace glimmer::qt {

namespace {

QNativeInterface::QX11Application *X11App() {
    return qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

Display *AppDisplay() {
    auto *x11 = X11App();
    return x11 ? x11->display() : nullptr;
}

} // namespace

bool SendHeldKeysAsPresses() {
    Display *display = AppDisplay();
    if (!display)
        return false;
    Bool supported = False;
    return XkbSetDetectableAutoRepeat(display, True, &supported) && supported;
}

void FlushX11Requests() {
    if (auto *x11 = X11App(); x11 && x11->connection())
        xcb_flush(x11->connection());
}

X11KeyMap X11KeyMapOf(std::uint32_t keycode) {
    X11KeyMap result;
    Display *display = AppDisplay();
    if (!display)
        return result;
    // Asked afresh for each key: the user may have changed the layouts while the saver runs.
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb)
        return result;
    const auto first_symbol = [xkb](int code) -> std::uint32_t {
        if (XkbKeyNumGroups(xkb, code) == 0 || XkbKeyGroupWidth(xkb, code, 0) == 0)
            return 0;
        return static_cast<std::uint32_t>(XkbKeySymEntry(xkb, code, 0, 0));
    };
    for (int code = xkb->min_key_code; code <= xkb->max_key_code && !result.first_group_latin;
         ++code)
        result.first_group_latin = IsLatinLetterSymbol(first_symbol(code));
    if (keycode >= xkb->min_key_code && keycode <= xkb->max_key_code) {
        const auto code = static_cast<KeyCode>(keycode);
        result.first_group_symbol = first_symbol(code);
        if (XkbGetNames(display, XkbKeyNamesMask, xkb) == Success && xkb->names &&
            xkb->names->keys) {
            const char *name = xkb->names->keys[code].name;
            result.place.assign(name, strnlen(name, XkbKeyNameLength));
        }
    }
    XkbFreeKeyboard(xkb, 0, True);
    return result;
}

} // namespace glimmer::qt
