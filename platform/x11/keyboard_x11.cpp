// The saver's keyboard over Xlib, on the application's own connection.
#include "keyboard_x11.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace glimmer::x11 {

bool SendHeldKeysAsPresses(const X11Connection &x11) {
    Display *display = x11.display;
    if (!display)
        return false;
    Bool supported = False;
    return XkbSetDetectableAutoRepeat(display, True, &supported) && supported;
}

void FlushX11Requests(const X11Connection &x11) {
    if (x11.xcb)
        xcb_flush(x11.xcb);
}

X11KeyMap X11KeyMapOf(const X11Connection &x11, std::uint32_t keycode) {
    X11KeyMap result;
    Display *display = x11.display;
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

namespace {

template <typename Reply> X11Grab GrabAnswer(Reply *reply) {
    if (!reply)
        return X11Grab::Failed;
    const auto status = reply->status;
    std::free(reply);
    switch (status) {
    case XCB_GRAB_STATUS_SUCCESS:
        return X11Grab::Taken;
    case XCB_GRAB_STATUS_ALREADY_GRABBED:
    case XCB_GRAB_STATUS_FROZEN:
        return X11Grab::Busy;
    case XCB_GRAB_STATUS_NOT_VIEWABLE:
        return X11Grab::NotViewable;
    default:
        return X11Grab::Failed;
    }
}

} // namespace

// Core grabs, whose answers tell the truth: the server says whether another client holds the
// device. Events still reach the saver's windows as they select them (owner_events).
X11Grab GrabX11Keyboard(const X11Connection &x11, unsigned long window) {
    xcb_connection_t *connection = x11.xcb;
    if (!connection)
        return X11Grab::Failed;
    const auto cookie =
        xcb_grab_keyboard(connection, 1, static_cast<xcb_window_t>(window), XCB_CURRENT_TIME,
                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    return GrabAnswer(xcb_grab_keyboard_reply(connection, cookie, nullptr));
}

X11Grab GrabX11Pointer(const X11Connection &x11, unsigned long window) {
    xcb_connection_t *connection = x11.xcb;
    if (!connection)
        return X11Grab::Failed;
    const std::uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                 XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                 XCB_EVENT_MASK_LEAVE_WINDOW;
    const auto cookie = xcb_grab_pointer(connection, 1, static_cast<xcb_window_t>(window), events,
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                         XCB_NONE, XCB_CURRENT_TIME);
    return GrabAnswer(xcb_grab_pointer_reply(connection, cookie, nullptr));
}

void UngrabX11Keyboard(const X11Connection &x11) {
    if (xcb_connection_t *connection = x11.xcb) {
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
}

void UngrabX11Pointer(const X11Connection &x11) {
    if (xcb_connection_t *connection = x11.xcb) {
        xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
}

} // namespace glimmer::x11
