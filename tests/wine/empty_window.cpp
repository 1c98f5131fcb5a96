// The baseline of the Windows speed figures: a full-screen black window that does nothing else, so
// that what Wine, its wineserver and the X server cost for a window that only sits there is known.
// It ends on a key or when it is closed. Given a number of milliseconds, it also runs a timer of
// that period whose ticks do nothing: what the ticks alone cost under Wine.
// Usage: empty_window [period_ms]
#include <windows.h>

#include <cstdlib>

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_TIMER:
        return 0;
    case WM_KEYDOWN:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

} // namespace

int main(int argc, char **argv) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA type{};
    type.lpfnWndProc = Procedure;
    type.hInstance = instance;
    type.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    type.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    type.lpszClassName = "EmptyWindow";
    if (!RegisterClassA(&type))
        return 1;
    const HWND window =
        CreateWindowExA(WS_EX_TOPMOST, type.lpszClassName, "Empty window", WS_POPUP | WS_VISIBLE, 0,
                        0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                        nullptr, instance, nullptr);
    if (!window)
        return 1;
    if (argc > 1 && std::atoi(argv[1]) > 0)
        SetTimer(window, 1, static_cast<UINT>(std::atoi(argv[1])), nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
