// The configuration dialog on Qt Widgets, built from the core's control table.
#pragma once

#include "common/trace.hpp"
#include "ports/settings.hpp"
#include "ports/system.hpp"
#include "ports/window.hpp"

namespace glimmer::qt {

// Shows the configuration dialog modally, with no owner window, and returns when it closes (its OK
// button or the window's close button). A QApplication must exist. Every change is written to the
// store at once; nothing is pending when it returns.
int RunSetupDialog(SettingsStore &store, MessageBoxes &boxes, ShellOpen &shell, const Trace &trace);

} // namespace glimmer::qt
