// DPMS over Xlib, on the application's own connection.
#include "power_x11.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace glimmer::x11 {

bool X11MonitorsPoweredDown(const X11Connection &x11) {
    Display *display = x11.display;
    if (!display)
        return false;
    // Asked once: a server has the extension for its whole life or never.
    static const bool has_dpms = [display] {
        int event_base = 0, error_base = 0;
        return DPMSQueryExtension(display, &event_base, &error_base) && DPMSCapable(display);
    }();
    if (!has_dpms)
        return false;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    return DPMSInfo(display, &level, &enabled) && enabled && level != DPMSModeOn;
}

} // namespace glimmer::x11
