// The choice of window system.
#include "startup/window_system.hpp"

namespace glimmer {

// Decides from facts gathered beforehand, without touching the system, which window system and
// Wayland shell to use. ChooseWindowSystem and WantsWaylandSaver answer independently: on a
// Wayland session without an X server the first can say unusable while the second accepts the
// full-screen saver.
WindowSystemChoice ChooseWindowSystem(const SessionFacts &facts) {
    const bool wayland_named = facts.qt_platform && facts.qt_platform->starts_with("wayland");
    const bool xcb_named = facts.qt_platform && facts.qt_platform->starts_with("xcb");
    if (facts.qt_platform && !facts.qt_platform->empty() && !wayland_named && !xcb_named)
        return {};
    // Must precede the Wayland test below, which reports failure: with XWayland answering, "xcb"
    // is returned even if "wayland" was named.
    if (facts.x11_reachable)
        return {true, facts.wayland || wayland_named ? "xcb" : "", ""};
    if (facts.wayland || wayland_named)
        return {false, "",
                "Glimmerfall needs an X11 session: this Wayland session offers no X server. Log "
                "in to an X11 session, or turn on XWayland in your desktop's settings, and try "
                "again."};
    if (!facts.display_set)
        return {false, "",
                "Glimmerfall needs an X11 session: no X server is named (DISPLAY is not set)."};
    return {false, "",
            "Glimmerfall needs an X11 session: the X server named by DISPLAY does not answer."};
}

bool WantsWaylandSaver(const SessionFacts &facts, StartMode mode) {
    if (mode != StartMode::FullScreen || !facts.wayland)
        return false;
    if (facts.session_type && *facts.session_type == "x11")
        return false;
    // An empty name counts as unset; prefixes match, so "wayland-egl" is no other platform, but
    // "offscreen" is.
    const bool named_other = facts.qt_platform && !facts.qt_platform->empty() &&
                             !facts.qt_platform->starts_with("wayland") &&
                             !facts.qt_platform->starts_with("xcb");
    return !named_other;
}

WaylandShell ChooseWaylandShell(bool offers_layer_shell, bool offers_xdg_shell,
                                std::optional<std::string_view> forced) {
    // An unset forced value also differs from "xdg-shell". Forcing it where only the layer shell
    // is offered gives kNone.
    if (offers_layer_shell && forced != "xdg-shell")
        return WaylandShell::kLayerShell;
    return offers_xdg_shell ? WaylandShell::kXdgShell : WaylandShell::kNone;
}

} // namespace glimmer
