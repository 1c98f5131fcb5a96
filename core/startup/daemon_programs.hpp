// The line of XScreenSaver's list of programs that runs this saver, and its addition to the
// user's file of the daemon's settings, as the daemon itself writes that file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/trace.hpp"
#include "ports/startup.hpp"

namespace glimmer {

// The entry: the name the daemon's list shows (without it, the daemon takes a name starting with
// "gl" for an OpenGL program's and shows "GLImmerfall"), then the command.
inline constexpr std::string_view kDaemonProgramName = "Glimmerfall";
inline constexpr std::string_view kDaemonProgramEntry = "\"Glimmerfall\"  glimmerfall --root";

struct DaemonFileEdit {
    std::string text;
    bool changed = false;
};

// The user's file with Glimmerfall among its programs. An entry that already runs glimmerfall is
// kept, and given the list name if it has none; otherwise the entry becomes the list's first.
// Every other line stays byte for byte. With no user file, the new one starts from the daemon's
// defaults (its app-defaults file: each "*name: value" resource becomes "name: value").
DaemonFileEdit AddToDaemonPrograms(std::optional<std::string_view> user_file,
                                   std::string_view app_defaults);

// The daemon's defaults, which a user file it has not yet written starts from.
inline constexpr std::string_view kDaemonDefaultsFile = "/etc/X11/app-defaults/XScreenSaver";
// Far more than the daemon's own file (about 10 KB) ever holds.
inline constexpr std::size_t kMostDaemonFile = 1 << 20;

// Adds the program to ~/.xscreensaver (to the file a link there leads to): the old text is kept
// as ".bak" beside it, safely on the disk, before the file is replaced; a file that has the
// program already is left alone. What happened is printed for the user (complaints as such) and
// traced; false when it could not be done.
bool AddToUserDaemonFile(DaemonFiles &files,
                         const std::function<void(std::string_view text, bool complaint)> &print,
                         const Trace &trace);

} // namespace glimmer
