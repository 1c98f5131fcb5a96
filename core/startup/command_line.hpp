// The saver's command line: the switch that picks the mode, the host window's handle, and the
// single-instance decision.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace glimmer {

enum class StartMode {
    FullScreen, // empty command line or "/s"
    Preview,    // "/p" with the host window's handle at the end
    Configure,  // "/c"
    Password,   // "/a"
    None,       // anything else: the program ends with nothing shown
};

struct StartRequest {
    std::string normalized;  // trimmed and lower-cased
    std::string switch_text; // its first two characters
    StartMode mode = StartMode::None;
    std::int32_t host_handle = 0; // PreviewParent: 0 unless the host-handle rule finds a number
};

// Blanks removed at both ends, letters lower-cased.
std::string NormalizeCommandLine(std::string_view raw);
// The first two characters (all of a shorter text).
std::string_view SwitchOf(std::string_view normalized);
StartMode ModeOfSwitch(std::string_view switch_text);
// The longest trailing part that reads as a number, rounded (ties to even) and clamped to 32 bits;
// nothing when no trailing part down to the last character reads as one.
std::optional<std::int32_t> HostHandleOf(std::string_view normalized);
StartRequest ParseCommandLine(std::string_view raw);
// The arguments after the program name joined by single blanks, as one command line.
std::string JoinArguments(std::span<const char *const> args);

// A second full-screen instance started with "/s" ends at once, unless the platform's display
// settings dialog is open (it starts its own copy to preview the saver).
bool EndsAsSecondInstance(std::string_view switch_text, bool display_properties_open,
                          bool other_instance_running);

const char *ModeName(StartMode mode);

} // namespace glimmer
