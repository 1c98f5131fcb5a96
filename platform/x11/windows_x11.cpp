// X11 window questions over Xlib, on a connection of their own.
#include "windows_x11.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace glimmer::x11 {

namespace {

// Serves as the deleter of DisplayPtr, so every early return below closes its connection.
// unique_ptr skips the deleter on null, so a failed XOpenDisplay never reaches XCloseDisplay.
struct DisplayCloser {
    void operator()(Display *d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Errors such as BadWindow for a window that is gone are answers here, not faults.
int IgnoreErrors(Display *, XErrorEvent *) { return 0; }

// Xlib keeps one error handler for the whole process and its default one ends the program, so the
// old handler must come back at scope end. Declare this after the DisplayPtr: it is then destroyed
// first, before the connection closes.
struct ErrorsIgnored {
    ErrorsIgnored() : previous(XSetErrorHandler(IgnoreErrors)) {}
    ~ErrorsIgnored() { XSetErrorHandler(previous); }
    int (*previous)(Display *, XErrorEvent *);
};

// Prefers the UTF-8 _NET_WM_NAME and falls back to WM_NAME when that is missing, empty or of
// another type. The result is empty when neither gives a name.
std::string Title(Display *display, Window window) {
    // True asks for the atom only if it already exists; when it does not, no window can carry the
    // property.
    const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
    if (net_wm_name != None && utf8 != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        // The length counts 32-bit units, so at most 4096 bytes are read and a longer title is cut
        // there.
        if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            std::string title(reinterpret_cast<char *>(data), count);
            XFree(data);
            if (!title.empty())
                return title;
        }
    }
    char *name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        std::string title(name);
        XFree(name);
        return title;
    }
    return {};
}

// Searches depth first: depth 1 compares the children of parent only, depth 2 their children too.
// The first match ends the search.
bool AnyTitled(Display *display, Window parent, const std::string &title, int depth) {
    Window root = 0, parent_of = 0, *children = nullptr;
    unsigned int count = 0;
    // A window may vanish between being listed and being queried; its branch then counts as no
    // match and the search goes on.
    if (!XQueryTree(display, parent, &root, &parent_of, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = Title(display, children[i]) == title ||
                (depth > 1 && AnyTitled(display, children[i], title, depth - 1));
    if (children)
        XFree(children);
    return found;
}

} // namespace

bool X11ServerReachable() { return DisplayPtr(XOpenDisplay(nullptr)) != nullptr; }

bool TopLevelWindowTitled(const std::string &title) {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    ErrorsIgnored ignored;
    // Depth 2 reaches client windows inside a window manager's frames.
    return AnyTitled(display.get(), DefaultRootWindow(display.get()), title, 2);
}

// Opens a connection for this one question; code that needs the size repeatedly has
// X11WindowWatch, which keeps its own.
std::optional<Size> X11WindowSize(unsigned long window_id) {
    if (window_id == 0)
        return std::nullopt;
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return std::nullopt;
    ErrorsIgnored ignored;
    XWindowAttributes attributes{};
    // This call waits for the server's answer, so a BadWindow error arrives while ErrorsIgnored is
    // still in force and shows as a zero result.
    if (!XGetWindowAttributes(display.get(), static_cast<Window>(window_id), &attributes))
        return std::nullopt;
    return Size{attributes.width, attributes.height};
}

struct X11WindowWatch::Connection {
    DisplayPtr display;
};

// Each failure leaves size_ empty, which is what Watching() reports. With an id that names no
// window the connection stays open all the same, so Descriptor() is still valid.
X11WindowWatch::X11WindowWatch(unsigned long window_id) : window_(window_id) {
    if (window_id == 0)
        return;
    DisplayPtr opened(XOpenDisplay(nullptr));
    if (!opened)
        return;
    connection_ = std::make_unique<Connection>(Connection{std::move(opened)});
    Display *display = connection_->display.get();
    ErrorsIgnored ignored;
    // Selected first, then asked: a change between the two still arrives as an event.
    XSelectInput(display, static_cast<Window>(window_id), StructureNotifyMask);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, static_cast<Window>(window_id), &attributes))
        size_ = Size{attributes.width, attributes.height};
    // Waits until the server has handled the requests, so that their errors arrive under
    // ErrorsIgnored. False keeps the events already queued for Read().
    XSync(display, False);
}

// Defined here because unique_ptr needs the complete Connection to destroy it.
X11WindowWatch::~X11WindowWatch() = default;

int X11WindowWatch::Descriptor() const {
    return connection_ ? ConnectionNumber(connection_->display.get()) : -1;
}

// Compares the size before and after the whole batch: a mere move, or 800 to 900 and back to 800
// in one batch, returns false. Once the window is gone size_ is empty, so its end is reported a
// single time.
bool X11WindowWatch::Read() {
    if (!connection_ || !size_)
        return false;
    Display *display = connection_->display.get();
    const std::optional<Size> before = size_;
    // XNextEvent blocks on an empty queue, so it is called only while XPending reports events.
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == window_)
            size_ = Size{event.xconfigure.width, event.xconfigure.height};
        else if (event.type == DestroyNotify && event.xdestroywindow.window == window_)
            size_.reset();
        if (!size_)
            break;
    }
    return size_ != before;
}

struct X11DaemonStatus::Connection {
    DisplayPtr display;
    Atom status = None, lock = None;
};

// False creates the atoms if need be, so that a daemon started later uses the same ones.
X11DaemonStatus::X11DaemonStatus() {
    DisplayPtr opened(XOpenDisplay(nullptr));
    if (!opened)
        return;
    Display *display = opened.get();
    connection_ = std::make_unique<Connection>(Connection{std::move(opened)});
    connection_->status = XInternAtom(display, "_SCREENSAVER_STATUS", False);
    connection_->lock = XInternAtom(display, "LOCK", False);
}

X11DaemonStatus::~X11DaemonStatus() = default;

// Asks the server afresh on each call. A missing property, or one of another type or format,
// counts as not locked.
bool X11DaemonStatus::ScreenLocked() const {
    if (!connection_)
        return false;
    Display *display = connection_->display.get();
    ErrorsIgnored ignored;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const int got = XGetWindowProperty(display, DefaultRootWindow(display), connection_->status, 0,
                                       1, False, XA_INTEGER, &type, &format, &count, &after, &data);
    bool locked = false;
    // Format 32 comes as longs, whatever their size on the wire.
    if (got == Success && data && type == XA_INTEGER && format == 32 && count >= 1)
        locked = reinterpret_cast<const long *>(data)[0] == static_cast<long>(connection_->lock);
    if (data)
        XFree(data);
    return locked;
}

} // namespace glimmer::x11
