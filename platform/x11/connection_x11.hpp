// An X connection as Xlib and XCB name it, handed between the layers without their headers (whose
// macros clash with Qt's): the window toolkit's own connection, or one of the saver's.
#pragma once

struct _XDisplay;
struct xcb_connection_t;

namespace glimmer::x11 {

struct X11Connection {
    _XDisplay *display = nullptr;
    xcb_connection_t *xcb = nullptr;
};

} // namespace glimmer::x11
