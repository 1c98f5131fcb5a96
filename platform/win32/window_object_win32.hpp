// The object a window of ours was made for, kept in the window's user data.
#pragma once

#include <windows.h>

namespace glimmer::win32 {

// The object a window was created for (CreateWindowEx's last argument), kept in its user data from
// WM_NCCREATE on; nullptr for the few messages before it.
template <class T> T *WindowObject(HWND window, UINT message, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTA *>(lparam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<T *>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

} // namespace glimmer::win32
