// The texts of --help and --version, and what the Linux saver says where a mode cannot be had.
#pragma once

#include <string>

namespace glimmer {

std::string UsageText();
std::string VersionText();

// The password mode's message on Linux, which has no screen-saver password of its own.
std::string NoPasswordText();
// Standard error's line when the Wayland compositor does not let the saver cover the screen.
std::string WaylandRefusedText();

} // namespace glimmer
