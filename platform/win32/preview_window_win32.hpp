// The static preview on Windows, inside a host window (the display settings dialog's little
// screen): the built-in picture at its top-left corner, unscaled, over the default background.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "common/once.hpp"
#include "common/trace.hpp"
#include "common/types.hpp"

namespace glimmer::win32 {

class Win32PreviewWindow {
  public:
    Win32PreviewWindow(HINSTANCE instance, HBITMAP picture, const Trace &trace);
    ~Win32PreviewWindow();
    Win32PreviewWindow(const Win32PreviewWindow &) = delete;
    Win32PreviewWindow &operator=(const Win32PreviewWindow &) = delete;

    // The id of the preview's window timer (Win32Timer), whose WM_TIMER calls the tick handler.
    static constexpr UINT_PTR kFollowTimer = 1;

    HWND Handle() const { return window_; }
    // Puts the preview inside host, fitted to its client area; the message loop ends (WM_QUIT)
    // when the preview is destroyed with its host. False when host is no window.
    bool PlaceInto(HWND host);
    void SetTimerHandler(std::function<void()> on_tick) { on_tick_ = std::move(on_tick); }
    // The host's client size; nothing once it is no window.
    std::optional<Size> HostSize() const;
    Size ClientSize() const;
    void Resize(Size size);

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    const Trace &trace_;
    HWND window_ = nullptr;
    HWND host_ = nullptr;
    HBITMAP picture_;
    Once painted_;
    std::function<void()> on_tick_;
};

} // namespace glimmer::win32
