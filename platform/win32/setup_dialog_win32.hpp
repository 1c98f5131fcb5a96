// The configuration dialog on Win32, built with CreateWindowEx from the core's control table.
#pragma once

#include <windows.h>

#include "common/ports.hpp"
#include "common/trace.hpp"
#include "system_win32.hpp"

namespace glimmer::win32 {

// The built-in resources the dialog shows: the window icon and the ten scene thumbnails, whose
// bitmap ids run from first_thumbnail (scene 1) to first_thumbnail + 9 (scene 10).
struct SetupResources {
    int icon = 0;
    int first_thumbnail = 0;
};

// Shows the configuration dialog with no owner window and returns when it closes (OK, the
// window's close button or Escape). Every change is written to the store at once; nothing is
// pending when it returns. The message boxes and the shell's open act for the dialog while it is
// up.
int RunSetupDialog(HINSTANCE instance, const SetupResources &resources, SettingsStore &store,
                   Win32MessageBoxes &boxes, Win32ShellOpen &shell, const Trace &trace);

} // namespace glimmer::win32
