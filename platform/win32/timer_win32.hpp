// A timer of the saver on Windows: a window timer (SetTimer) whose WM_TIMER the window hands on.
#pragma once

#include <windows.h>

#include "ports/window.hpp"

namespace glimmer::win32 {

class Win32Timer final : public Timer {
  public:
    Win32Timer(HWND window, UINT_PTR id, UINT interval_ms)
        : window_(window), id_(id), interval_ms_(interval_ms) {}
    ~Win32Timer() override { SetEnabled(false); }
    Win32Timer(const Win32Timer &) = delete;
    Win32Timer &operator=(const Win32Timer &) = delete;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override { return enabled_; }

  private:
    HWND window_;
    UINT_PTR id_;
    UINT interval_ms_;
    bool enabled_ = false;
};

} // namespace glimmer::win32
