// Questions about X11 windows that Qt does not answer. Plain C++ types only: the Xlib headers
// clash with Qt's and stay in the source file.
#pragma once

#include <optional>
#include <string>

#include "common/types.hpp"

namespace glimmer::qt {

// Whether a top-level window (a child of the root, or of a window manager's frame) has this
// title. False when no X display can be opened.
bool TopLevelWindowTitled(const std::string &title);

// The size of a window by its id, or nothing when the id names no window.
std::optional<Size> X11WindowSize(unsigned long window_id);

} // namespace glimmer::qt
