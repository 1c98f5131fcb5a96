// The monitors on Windows: where the saver window goes, and the black windows over the monitors
// it does not run on, which appear and go with it and pass their input on to it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/trace.hpp"
#include "display/monitors.hpp"

namespace glimmer::win32 {

// One monitor of the desktop as EnumDisplayMonitors lists it.
struct Win32Monitor {
    std::string device; // \\.\DISPLAYn
    MonitorArea area;
};

// The desktop's monitors in EnumDisplayMonitors order, the primary flagged
// (MONITORINFOF_PRIMARY).
std::vector<Win32Monitor> ListMonitors();

class Win32MonitorCovers {
  public:
    // saver: the saver window, which gets every input the covers receive. cover_others false
    // plans the saver's monitor alone. topmost as the saver window.
    Win32MonitorCovers(HINSTANCE instance, HWND saver, bool cover_others, bool topmost,
                       const Trace &trace);
    ~Win32MonitorCovers();
    Win32MonitorCovers(const Win32MonitorCovers &) = delete;
    Win32MonitorCovers &operator=(const Win32MonitorCovers &) = delete;

    // Lists and plans the monitors again, puts a cover on each monitor the plan names (keeping
    // the covers that stay) and returns the saver's monitor in desktop coordinates: the primary
    // screen's size at 0,0 when the system lists no monitor.
    RECT Plan();
    // With the saver window: the covers show without taking the keyboard from it.
    void SetShown(bool shown);

  private:
    struct Cover {
        std::string device;
        HWND window = nullptr;
        RECT area{};
    };
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    HINSTANCE instance_;
    HWND saver_;
    bool cover_others_;
    bool topmost_;
    const Trace &trace_;
    bool shown_ = false;
    std::vector<Cover> covers_;
};

} // namespace glimmer::win32
