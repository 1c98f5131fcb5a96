// The start's ports: what the start-up routine needs of the platform to start each mode, and the
// user's files that adding the program to the screen-saver daemon's list reads and replaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimmer {

// The title of the system's display settings window, whose open preview keeps a second instance.
inline constexpr char kDisplayPropertiesTitle[] = "Display Properties";

// What the start-up routine needs of the platform to start each mode.
class StartupShell {
  public:
    virtual ~StartupShell() = default;
    // A top-level window titled kDisplayPropertiesTitle exists.
    virtual bool DisplayPropertiesOpen() = 0;
    // Takes this instance's previous-instance marker, so that later instances see this one, and
    // answers whether another instance of this program held it already. Called once, at the
    // start of every mode that counts as a running instance.
    virtual bool OtherInstanceRunning() = 0;
    // Creates the saver window; its whole load sequence runs before this returns.
    virtual void LoadSaverWindow() = 0;
    // Hack mode: creates the saver window inside the host window (host 0: a window of its own,
    // placed as the mode's rules say: covering the root window, or an ordinary window), placed
    // before its load sequence shows it, and runs that sequence. False when the host is no window,
    // and nothing is shown. Platforms without the screen-saver daemons never get here.
    virtual bool LoadSaverWindowIn(std::int32_t /*host*/) { return false; }
    // Places the loaded saver window for a full-screen run: (inside the host window first, where
    // the platform has such hosts,) then above all other windows, covering the whole screen.
    virtual void PlaceSaverFullScreen(std::int32_t host) = 0;
    virtual void SetScreenSaverRunning(bool running) = 0;
    // Puts the static preview into the host window, fitted to its client area. False when the
    // host is no window, and nothing is shown.
    virtual bool ShowPreview(std::int32_t host) = 0;
    // Shows the configuration dialog modally and returns when it closes.
    virtual void RunSetupDialog() = 0;
    // The platform's dialog for the screen-saver password, over the running saver window.
    virtual void ShowPasswordDialog() = 0;
    // Writes a text for the user who started the program from a shell: on standard output, or
    // on standard error for a complaint. Platforms without a shell's streams ignore it.
    virtual void Print(std::string_view /*text*/, bool /*complaint*/) {}
    // Adds the program to the user's list of the screen-saver daemon's programs; false, with
    // the reason printed, when that could not be done.
    virtual bool AddToDaemonPrograms() { return false; }
};

// What adding the program to the user's file needs of the system's files.
class DaemonFiles {
  public:
    virtual ~DaemonFiles() = default;
    // The user's home folder; empty when there is none.
    virtual std::string HomeFolder() = 0;
    // The file a path names, a link followed to its end (path itself when it is no link); nothing
    // when a link leads nowhere.
    virtual std::optional<std::string> ResolvedPath(const std::string &path) = 0;
    // The text of a file of at most limit bytes: nothing with why empty when there is no such
    // file, nothing with why set when it cannot be read.
    virtual std::optional<std::string> ReadText(const std::string &path, std::size_t limit,
                                                std::string &why) = 0;
    // The file's permission bits; otherwise when they cannot be had.
    virtual unsigned Permissions(const std::string &path, unsigned otherwise) = 0;
    // Replaces the file by text, with the permission bits, so that it is never half written;
    // true once the text is on the disk under that name, else false with why.
    virtual bool ReplaceText(const std::string &path, const std::string &text, unsigned mode,
                             std::string &why) = 0;
};

} // namespace glimmer
