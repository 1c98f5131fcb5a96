// The line of XScreenSaver's list of programs that runs this saver, and its addition to the
// user's file of the daemon's settings, as the daemon itself writes that file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

} // namespace glimmer
