// The texts of --help and --version.
#pragma once

#include <string>

namespace glimmer {

std::string UsageText();
std::string VersionText();

} // namespace glimmer
