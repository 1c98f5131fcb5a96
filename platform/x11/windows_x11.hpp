// Questions about X11 windows that Qt does not answer. Plain C++ types only: the Xlib headers
// clash with Qt's and stay in the source file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/types.hpp"

namespace glimmer::x11 {

// Whether the X server named by DISPLAY accepts a connection.
bool X11ServerReachable();

// Whether a top-level window (a child of the root, or of a window manager's frame) has this
// title. False when no X display can be opened.
bool TopLevelWindowTitled(const std::string &title);

// The size of a window by its id, or nothing when the id names no window.
std::optional<Size> X11WindowSize(unsigned long window_id);

// Watches another client's window, on an X connection of its own, for changes of its size and
// for its end. Its connection's descriptor becomes readable when something may have arrived.
class X11WindowWatch {
  public:
    explicit X11WindowWatch(unsigned long window_id);
    ~X11WindowWatch();
    X11WindowWatch(const X11WindowWatch &) = delete;
    X11WindowWatch &operator=(const X11WindowWatch &) = delete;

    // False when no display could be opened or the id names no window.
    bool Watching() const { return size_.has_value(); }
    // The window's size as last heard; nothing once it is gone.
    std::optional<Size> CurrentSize() const { return size_; }
    int Descriptor() const;
    // Takes in whatever arrived; true when the size changed or the window went away.
    bool Read();

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    unsigned long window_ = 0;
    std::optional<Size> size_;
};

// What a screen-saver daemon tells about the screen on the root window, on an X connection of its
// own: XScreenSaver keeps _SCREENSAVER_STATUS there, its first word the atom LOCK while the
// screen is locked.
class X11DaemonStatus {
  public:
    X11DaemonStatus();
    ~X11DaemonStatus();
    X11DaemonStatus(const X11DaemonStatus &) = delete;
    X11DaemonStatus &operator=(const X11DaemonStatus &) = delete;

    // False when no display could be opened or no daemon says so.
    bool ScreenLocked() const;

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace glimmer::x11
