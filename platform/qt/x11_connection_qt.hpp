// The X connection Qt opened for the application, the one its window events arrive on.
#pragma once

#include "connection_x11.hpp"

namespace glimmer::qt {

// Empty pointers when the application runs on no X server (offscreen, Wayland) or has not started.
x11::X11Connection AppX11Connection();

} // namespace glimmer::qt
