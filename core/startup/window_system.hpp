// Which window system the programs use on a Linux desktop, and what they say when there is none
// they can use: they need X11, which a Wayland session offers through XWayland.
#pragma once

#include <optional>
#include <string>

namespace glimmer {

// What the session offers, as the environment and a try at the X server tell.
struct SessionFacts {
    std::optional<std::string> qt_platform; // QT_QPA_PLATFORM, when set
    bool wayland = false;                   // WAYLAND_DISPLAY is set and not empty
    bool display_set = false;               // DISPLAY is set and not empty
    bool x11_reachable = false;             // the X server named by DISPLAY answered
};

struct WindowSystemChoice {
    bool usable = true;
    // The Qt platform to set before any window is made; empty to leave Qt's own choice.
    std::string qt_platform;
    // Why the programs cannot run here, for standard error (no window can be shown).
    std::string message;
    friend bool operator==(const WindowSystemChoice &, const WindowSystemChoice &) = default;
};

// Grabs, display modes and window placement work through X11 only: where a Wayland session also
// offers XWayland, X11 is used explicitly, even when Qt was told to use Wayland. A platform
// named for another purpose (offscreen, for instance) is left alone.
WindowSystemChoice ChooseWindowSystem(const SessionFacts &facts);

} // namespace glimmer
