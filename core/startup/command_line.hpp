// The saver's command line: the switch that picks the mode, the host window's handle, the words
// of the X11 screen-saver daemons, and the single-instance decision.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace glimmer {

enum class StartMode {
    FullScreen,  // empty command line or "/s"
    Preview,     // "/p" with the host window's handle at the end
    Configure,   // "/c"
    Password,    // "/a"
    Hack,        // started by a screen-saver daemon: "--root" or "--window-id <id>"
    Window,      // "--window": the saver in an ordinary window, to try it
    Help,        // "--help" or "-h": the usage text
    Version,     // "--version"
    AddToDaemon, // "--add-to-xscreensaver": the programs line added to the user's daemon file
    None,        // anything else: the program ends with nothing shown
};

// What a platform's command lines may hold beyond the four switches.
struct CommandLineDialect {
    // The daemons' words, each a whole argument: "--root" and "-root" (the window named by
    // XSCREENSAVER_WINDOW, else one covering the root window), "--window-id <id>" and
    // "-window-id <id>" (a settings tool's preview), "--music".
    bool daemon_words = false;
    // A host handle may be written 0x... in hexadecimal, as X window ids usually are.
    bool hex_handles = false;
    // The usual options of a program started from a shell, each a whole argument: "--help"
    // ("-h"), "--version", "--window" (with "--music" if wanted), "--add-to-xscreensaver".
    bool program_options = false;
};
inline constexpr CommandLineDialect kClassicDialect{};
inline constexpr CommandLineDialect kX11Dialect{true, true, true};

struct StartRequest {
    std::string normalized;  // trimmed and lower-cased
    std::string switch_text; // its first two characters
    StartMode mode = StartMode::None;
    std::int32_t host_handle = 0; // PreviewParent: 0 unless the host-handle rule finds a number;
                                  // in hack mode the window to draw in, 0 for one of its own
    bool music = false;           // hack mode: the songs play only when asked for
    // Mode None from arguments that look like long options ("--..."), which the program
    // complains about where its dialect has options; a strange switch such as "-s" still ends
    // quietly.
    bool bad_usage = false;
};

// Blanks removed at both ends, letters lower-cased.
std::string NormalizeCommandLine(std::string_view raw);
// The first two characters (all of a shorter text).
std::string_view SwitchOf(std::string_view normalized);
StartMode ModeOfSwitch(std::string_view switch_text);
// The longest trailing part that reads as a number, rounded (ties to even) and clamped to 32 bits;
// nothing when no trailing part down to the last character reads as one. With hex_handles a part
// "0x" followed by hexadecimal digits (blanks in front allowed) reads as a number too.
std::optional<std::int32_t> HostHandleOf(std::string_view normalized, bool hex_handles = false);
StartRequest ParseCommandLine(std::string_view raw,
                              const CommandLineDialect &dialect = kClassicDialect);
// An X window id as the daemons write it: decimal digits, or 0x and hexadecimal digits; nothing
// for anything else, 0, or a value past 32-bit signed.
std::optional<std::int32_t> WindowIdOf(std::string_view text);
// The program's arguments (after its name). Arguments that are all daemon words, with a
// "--root" or a "--window-id", start hack mode; anything else is one command line for the
// switches. xscreensaver_window: the XSCREENSAVER_WINDOW variable, when it is set.
StartRequest ParseArguments(std::span<const char *const> args, const CommandLineDialect &dialect,
                            std::optional<std::string_view> xscreensaver_window);
// The arguments after the program name joined by single blanks, as one command line.
std::string JoinArguments(std::span<const char *const> args);

// A second full-screen instance started with "/s" ends at once, unless the platform's display
// settings dialog is open (it starts its own copy to preview the saver).
bool EndsAsSecondInstance(std::string_view switch_text, bool display_properties_open,
                          bool other_instance_running);

// Whether a run in this mode is an instance that a later "/s" counts: every mode that shows a
// window (the saver, the preview, the dialog, the password dialog, the daemon's hack, the saver
// in an ordinary window) does; the options that only print or edit a file do not.
bool CountsAsInstance(StartMode mode);

const char *ModeName(StartMode mode);

} // namespace glimmer
