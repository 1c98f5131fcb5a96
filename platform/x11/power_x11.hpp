// The monitors' power state (DPMS) on the application's X connection.
#pragma once

#include "connection_x11.hpp"

namespace glimmer::x11 {

// Whether the X server has put its monitors into standby, suspend or off. False when the server
// has no DPMS (Xvfb, the dummy driver), when DPMS is disabled, or outside X11.
bool X11MonitorsPoweredDown(const X11Connection &x11);

} // namespace glimmer::x11
