// The window system for the Qt programs.
#include "window_system_qt.hpp"

#include <cstdio>
#include <cstdlib>

#include "startup/window_system.hpp"
#include "windows_x11.hpp"

namespace glimmer::qt {

namespace {

// A variable set to the empty string counts as unset, so DISPLAY="" gives false just as a missing
// DISPLAY does.
bool Named(const char *variable) {
    const char *value = std::getenv(variable);
    return value && *value;
}

} // namespace

bool PrepareWindowSystem(const Trace &trace) {
    SessionFacts facts;
    if (const char *platform = std::getenv("QT_QPA_PLATFORM"))
        facts.qt_platform = platform;
    facts.wayland = Named("WAYLAND_DISPLAY");
    facts.display_set = Named("DISPLAY");
    facts.x11_reachable = facts.display_set && x11::X11ServerReachable();
    const WindowSystemChoice choice = ChooseWindowSystem(facts);
    if (!choice.usable) {
        trace.Event<"session.unusable">({{"wayland", facts.wayland}, {"x11", false}});
        std::fprintf(stderr, "%s\n", choice.message.c_str());
        std::fflush(stderr);
        return false;
    }
    if (!choice.qt_platform.empty()) {
        setenv("QT_QPA_PLATFORM", choice.qt_platform.c_str(), 1);
        trace.Event<"session.platform">(
            {{"platform", choice.qt_platform}, {"wayland", facts.wayland}});
    }
    return true;
}

} // namespace glimmer::qt
