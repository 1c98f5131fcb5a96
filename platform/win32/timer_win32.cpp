// A timer of the saver on Windows.
#include "timer_win32.hpp"

namespace glimmer::win32 {

void Win32Timer::SetEnabled(bool enabled) {
    if (enabled && !enabled_)
        enabled_ = SetTimer(window_, id_, interval_ms_, nullptr) != 0;
    else if (!enabled && enabled_) {
        KillTimer(window_, id_);
        enabled_ = false;
    }
}

} // namespace glimmer::win32
