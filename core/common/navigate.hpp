// Opening a web address in the user's browser, shared by both programs.
#pragma once

#include <string_view>

#include "common/trace.hpp"
#include "ports/system.hpp"

namespace glimmer {

// Hands the address to the shell's open on behalf of the calling window. Reports nothing to the
// user when no browser can be started; the trace records the outcome.
void Navigate(ShellOpen &shell, const Trace &trace, std::string_view WebPageURL);

} // namespace glimmer
