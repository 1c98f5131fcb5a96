// The clock, the screen-saver flag, message boxes, the shell's open and the single-instance
// questions on Windows.
#pragma once

#include <windows.h>

#include <functional>

#include "common/trace.hpp"
#include "ports/system.hpp"
#include "ports/window.hpp"

namespace glimmer::win32 {

// Today's date and the time of day in the user's regional formats.
class Win32Clock final : public Clock {
  public:
    CivilDate Today() override;
    double SecondsSinceMidnight() override;
    std::string ShortDateText() override;
    std::string LongTimeText() override;
};

// The system's "a screen saver is running" flag, SPI_SETSCREENSAVERRUNNING. The destructor clears
// a flag this object set, so that no way out of the program leaves it on.
class Win32SaverFlag final : public ScreenSaverFlag {
  public:
    explicit Win32SaverFlag(const Trace &trace) : trace_(trace) {}
    ~Win32SaverFlag() override;
    void SetRunning(bool running) override;

  private:
    const Trace &trace_;
    bool set_ = false;
};

// Modal message boxes, owned by the given window (none: no owner).
class Win32MessageBoxes final : public MessageBoxes {
  public:
    void SetOwner(HWND owner) { owner_ = owner; }
    MessageResult Show(std::string_view text, std::string_view title, MessageIcon icon,
                       MessageButtons buttons) override;

  private:
    HWND owner_ = nullptr;
};

// The shell's open (ShellExecuteA "open") on behalf of the given window, with the address as the
// file to open: the shell picks the browser, and no command line is ever built from the text.
class Win32ShellOpen final : public ShellOpen {
  public:
    void SetOwner(HWND owner) { owner_ = owner; }
    bool Open(std::string_view address) override;

  private:
    HWND owner_ = nullptr;
};

// The previous-instance test: every instance that runs (the saver, the preview, the dialog) holds
// a named kernel object; one that finds it already there knows another one runs. The object goes
// with its last holder, so a crash leaves nothing behind.
class Win32InstanceMarker {
  public:
    Win32InstanceMarker() = default;
    ~Win32InstanceMarker();
    Win32InstanceMarker(const Win32InstanceMarker &) = delete;
    Win32InstanceMarker &operator=(const Win32InstanceMarker &) = delete;
    // Takes the marker once; true when another instance held it already.
    bool OtherInstanceRunning();

  private:
    HANDLE mutex_ = nullptr;
    bool other_ = false;
};

// A top-level window with exactly this title exists.
bool TopLevelWindowTitled(const char *title);

// Moves a window to the rectangle that WM_DPICHANGED suggests, then makes its client area the
// size given where the frame did not change as the suggestion assumed (Wine keeps the frame's
// system metrics when only the window's DPI changes), keeping the rectangle's top-left corner.
void TakeSuggestedRect(HWND window, const RECT &suggested, int client_width, int client_height);

// A window class of ours in UTF-16: its procedure and name, the arrow cursor; the caller adds the
// rest before it registers it.
WNDCLASSEXW WindowClass(HINSTANCE instance, WNDPROC procedure, const wchar_t *name);

// WM_DPICHANGED: the window moved to a monitor of another DPI, or the monitor's scale changed.
// Where the message carries the new DPI and the window rectangle the system suggests for it, the
// window takes the DPI and is laid out again in that rectangle.
void FollowDpiChange(WPARAM wparam, LPARAM lparam, int &dpi,
                     const std::function<void(const RECT *suggested)> &layout);

// The top-left corner that centres a window of this size on the work area of the monitor that
// holds it (the primary one where it is on none).
POINT CentredOnWorkArea(HWND window, int width, int height);

} // namespace glimmer::win32
