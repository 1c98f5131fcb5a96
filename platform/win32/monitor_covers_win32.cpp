// The monitors on Windows and the black windows over the ones the saver does not run on.
#include "monitor_covers_win32.hpp"

#include <windowsx.h>

namespace glimmer::win32 {

namespace {

// Lists the desktop's monitors and keeps black popup windows over those that set_ asks to have
// covered. Plan feeds a fresh list to set_, which works through MakeCover, PlaceCover and
// DestroyCover, and turns the index it answers with into the saver's rectangle. SetShown and
// PlaceCover share shown_, so a cover made later matches those already there. Procedure uses no
// object of this class: a cover carries just the saver window's handle and passes its input there.
constexpr const char *kCoverClass = "GlimmerfallCover";

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFOEXA info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info))
        return TRUE;
    const RECT &r = info.rcMonitor;
    // Edges become sizes: a monitor left of the primary with edges -1920 and 0 gets left -1920 and
    // width 1920.
    reinterpret_cast<std::vector<NamedMonitor> *>(list)->push_back(
        {info.szDevice,
         {r.left, r.top, r.right - r.left, r.bottom - r.top,
          (info.dwFlags & MONITORINFOF_PRIMARY) != 0}});
    return TRUE;
}

RECT RectOf(const MonitorArea &a) { return {a.left, a.top, a.left + a.width, a.top + a.height}; }

HWND WindowOf(CoverWindows::Id cover) { return reinterpret_cast<HWND>(cover); }

} // namespace

std::vector<NamedMonitor> ListMonitors() {
    std::vector<NamedMonitor> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

Win32MonitorCovers::Win32MonitorCovers(HINSTANCE instance, HWND saver, bool cover_others,
                                       bool topmost, const Trace &trace)
    : instance_(instance), saver_(saver), topmost_(topmost), set_(*this, cover_others, trace) {
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // hidden as the saver's
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = kCoverClass;
    // Has to come before the first Plan, since MakeCover creates its windows from this class by
    // name.
    RegisterClassExA(&window_class);
}

// DestroyWindow works only on the thread that created the window, so this object has to end on the
// thread that called Plan.
Win32MonitorCovers::~Win32MonitorCovers() {
    for (const Id cover : set_.Covers())
        DestroyWindow(WindowOf(cover));
}

RECT Win32MonitorCovers::Plan() {
    const std::vector<NamedMonitor> monitors = ListMonitors();
    const auto saver = set_.Plan(monitors);
    if (!saver)
        return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return RectOf(monitors[*saver].area);
}

CoverWindows::Id Win32MonitorCovers::MakeCover(std::size_t, const MonitorArea &area) {
    // No taskbar button, never the keyboard's: keys stay with the saver window.
    const DWORD extended = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | (topmost_ ? WS_EX_TOPMOST : 0);
    // Created without WS_VISIBLE; saver_ travels as the creation parameter, which Procedure stores
    // at WM_NCCREATE.
    const HWND window =
        CreateWindowExA(extended, kCoverClass, "Snow", WS_POPUP, area.left, area.top, area.width,
                        area.height, nullptr, nullptr, instance_, saver_);
    if (window)
        PlaceCover(reinterpret_cast<Id>(window), area);
    return reinterpret_cast<Id>(window);
}

void Win32MonitorCovers::PlaceCover(Id cover, const MonitorArea &area) {
    // Without SWP_SHOWWINDOW the visibility stays as it is, so planning while hidden moves covers
    // but reveals none.
    SetWindowPos(WindowOf(cover), topmost_ ? HWND_TOPMOST : HWND_TOP, area.left, area.top,
                 area.width, area.height, SWP_NOACTIVATE | (shown_ ? SWP_SHOWWINDOW : 0));
}

void Win32MonitorCovers::DestroyCover(Id cover) { DestroyWindow(WindowOf(cover)); }

void Win32MonitorCovers::SetShown(bool shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    for (const Id cover : set_.Covers()) {
        if (shown)
            SetWindowPos(WindowOf(cover), topmost_ ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        else
            ShowWindow(WindowOf(cover), SW_HIDE);
    }
}

// Whatever input reaches a cover goes to the saver window, which reads it by the same rules as
// its own: each event arrives at one window only, so none counts twice.
LRESULT CALLBACK Win32MonitorCovers::Procedure(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
    // Messages sent before this one, such as WM_GETMINMAXINFO, find no handle and take the default
    // path. WM_NCCREATE itself still reaches DefWindowProcA below, whose TRUE lets the creation go
    // on.
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTA *>(lparam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    const auto saver = reinterpret_cast<HWND>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!saver)
        return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
    // Left to DefWindowProcA, this would destroy the one cover while set_ still held its id.
    case WM_CLOSE:
        return SendMessageA(saver, message, wparam, lparam);
    case WM_MOUSEMOVE: {
        // In the saver window's client coordinates, as its own moves are.
        POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        // With the cover at 0,0 and the saver's client area at 1920,0, the point 10,20 becomes
        // -1910,20; MAKELPARAM keeps the low 16 bits, from which GET_X_LPARAM recovers the sign.
        MapWindowPoints(window, saver, &point, 1);
        return SendMessageA(saver, message, wparam, MAKELPARAM(point.x, point.y));
    }
    case WM_SETCURSOR:
        return SendMessageA(saver, message, reinterpret_cast<WPARAM>(saver), lparam);
    case WM_MOUSEACTIVATE:
        // The click does not activate the cover but is not discarded either, so its button-up
        // still arrives here and is passed on.
        return MA_NOACTIVATE;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

} // namespace glimmer::win32
