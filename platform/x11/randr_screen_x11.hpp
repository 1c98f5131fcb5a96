// The X server's display modes through XRandR, behind plain C++ types so that Qt code may include
// this header (Xlib's macros clash with Qt's names).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display_modes.hpp"

namespace glimmer::x11 {

// One connection of our own to the X server ($DISPLAY) and the output that drives its default
// screen: the primary output, else the first connected output that is lit.
//
// A screen configuration is text: "crtc=<id> mode=<id> x=<x> y=<y> rotation=<r> outputs=<id,...>
// size=<w>x<h>;mm=<w>x<h>". The part before ';' names the mode in force; the physical size after
// it only serves to set the screen size back exactly.
class X11RandrScreen {
  public:
    // Nullptr when no X server can be reached.
    static std::unique_ptr<X11RandrScreen> Open();
    ~X11RandrScreen();
    X11RandrScreen(const X11RandrScreen &) = delete;
    X11RandrScreen &operator=(const X11RandrScreen &) = delete;

    // The output's modes in the server's order, each with the configuration that sets it as its
    // platform text. Without RandR or a lit output, one entry for the screen as it is, with an
    // empty platform text (a mode that cannot be switched to).
    std::vector<DisplayModeRecord> Modes();
    // The output's mode in force, measured as Modes() describes modes; zeros when none is lit.
    ScreenSettings Current();
    // The configuration in force, or nothing without RandR or a lit output.
    std::optional<std::string> CurrentConfiguration();
    // Sets the configuration: the CRTC's mode (growing the screen first when it must) and the
    // screen size, then waits for the server and reads back what is in force. True when that is
    // the configuration asked for. The user's stored configuration is not touched.
    bool Apply(std::string_view configuration);

  private:
    struct Impl;
    explicit X11RandrScreen(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace glimmer::x11
