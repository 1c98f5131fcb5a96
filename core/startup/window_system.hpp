// Which window system the programs use on a Linux desktop, and what they say when there is none
// they can use: they need X11, which a Wayland session offers through XWayland, except for the
// full-screen saver of a Wayland session, which is a Wayland client of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "startup/command_line.hpp"

namespace glimmer {

// What the session offers, as the environment and a try at the X server tell.
struct SessionFacts {
    std::optional<std::string> qt_platform;  // QT_QPA_PLATFORM, when set
    bool wayland = false;                    // WAYLAND_DISPLAY is set and not empty
    bool display_set = false;                // DISPLAY is set and not empty
    bool x11_reachable = false;              // the X server named by DISPLAY answered
    std::optional<std::string> session_type; // XDG_SESSION_TYPE, when set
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

// Whether the full-screen saver runs as a client of the session's Wayland compositor rather than
// through XWayland, where an X11 window never gets the keyboard from a Wayland program that has
// it. A session is a Wayland one when WAYLAND_DISPLAY names a compositor and XDG_SESSION_TYPE does
// not say x11 (a compositor started from a console leaves it at "tty"). Qt told to use Wayland or
// X11 changes nothing; a platform named for another purpose (offscreen) keeps the X11 choice. The
// other modes (the dialog, the preview, the password) stay on X11 windows.
bool WantsWaylandSaver(const SessionFacts &facts, StartMode mode);

// Where a Wayland saver puts its surfaces.
enum class WaylandShell {
    kNone,       // the compositor offers no shell the saver can use
    kLayerShell, // wlr layer-shell: the overlay layer, over panels, the keyboard taken exclusively
    kXdgShell,   // xdg-shell: a full-screen window on each output, the keyboard by focus
};

// The layer shell where the compositor offers it, unless forced (GLIMMERFALL_WAYLAND_SHELL) says
// "xdg-shell"; else xdg-shell where it is offered.
WaylandShell ChooseWaylandShell(bool offers_layer_shell, bool offers_xdg_shell,
                                std::optional<std::string_view> forced);

} // namespace glimmer
