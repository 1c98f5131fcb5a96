// The monitors on Windows: where the saver window goes, and the black windows over the monitors
// it does not run on, which appear and go with it and pass their input on to it.
#pragma once

#include <windows.h>

#include <vector>

#include "common/trace.hpp"
#include "display/monitors.hpp"

namespace glimmer::win32 {

// The desktop's monitors in EnumDisplayMonitors order, each named by its device (\\.\DISPLAYn),
// the primary flagged (MONITORINFOF_PRIMARY).
std::vector<NamedMonitor> ListMonitors();

// The cover windows the core's MonitorCoverSet asks for.
class Win32MonitorCovers final : private CoverWindows {
  public:
    // saver: the saver window, which gets every input the covers receive. cover_others false
    // plans the saver's monitor alone. topmost as the saver window.
    Win32MonitorCovers(HINSTANCE instance, HWND saver, bool cover_others, bool topmost,
                       const Trace &trace);
    ~Win32MonitorCovers() override;
    Win32MonitorCovers(const Win32MonitorCovers &) = delete;
    Win32MonitorCovers &operator=(const Win32MonitorCovers &) = delete;

    // Lists and plans the monitors again and returns the saver's monitor in desktop coordinates:
    // the primary screen's size at 0,0 when the system lists no monitor.
    RECT Plan();
    // With the saver window: the covers show without taking the keyboard from it.
    void SetShown(bool shown);

  private:
    Id MakeCover(std::size_t monitor, const MonitorArea &area) override;
    void PlaceCover(Id cover, const MonitorArea &area) override;
    void DestroyCover(Id cover) override;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    HINSTANCE instance_;
    HWND saver_;
    bool topmost_;
    bool shown_ = false;
    MonitorCoverSet set_;
};

} // namespace glimmer::win32
