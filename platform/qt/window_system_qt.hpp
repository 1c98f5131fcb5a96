// The window system the Qt programs run on: X11, told to Qt before its application object exists.
#pragma once

#include "common/trace.hpp"

namespace glimmer::qt {

// Chooses the window system from the environment and a try at the X server, and tells Qt. When
// there is none the programs can use, says why on standard error and in the trace and returns
// false: the program then ends with a non-zero status, as no window can show the message.
bool PrepareWindowSystem(const Trace &trace);

} // namespace glimmer::qt
