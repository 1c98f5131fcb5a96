// DPMS over Xlib, on the application's own connection.
#include "x11_power.hpp"

// Qt's headers come before Xlib's, whose macros (Bool, KeyPress) would break them.
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace glimmer::qt {

bool X11MonitorsPoweredDown() {
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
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

} // namespace glimmer::qt
