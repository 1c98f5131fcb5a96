// The static preview on Windows.
#include "preview_window_win32.hpp"

#include <cstdlib>

#include "window_object_win32.hpp"

namespace glimmer::win32 {

namespace {

// Shows one fixed bitmap inside another window, the host. The constructor makes a hidden, empty
// popup; PlaceInto then turns it into a child filling the host's client area, and WM_PAINT copies
// the bitmap into it. HostSize, ClientSize and Resize let the owner follow the host's size, and
// ticks of kFollowTimer are handed to on_tick_. Once the window has been given a host, its
// destruction also ends the thread's message loop.
constexpr const char *kPreviewClass = "GlimmerfallPreview";

} // namespace

// The window keeps this object's address and paints from the bitmap's handle: the object must stay
// where it is, and the picture, which the destructor does not delete, must stay valid while the
// window can paint.
Win32PreviewWindow::Win32PreviewWindow(HINSTANCE instance, HBITMAP picture, const Trace &trace)
    : trace_(trace), picture_(picture) {
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kPreviewClass;
    RegisterClassExA(&window_class);
    window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kPreviewClass, "Form2", WS_POPUP, 0, 0, 0, 0,
                              nullptr, nullptr, instance, this);
}

Win32PreviewWindow::~Win32PreviewWindow() {
    // DestroyWindow runs the WM_DESTROY case before it returns, while the members used there still
    // exist.
    if (window_ && IsWindow(window_))
        DestroyWindow(window_);
}

bool Win32PreviewWindow::PlaceInto(HWND host) {
    if (!window_ || !host || !IsWindow(host))
        return false;
    host_ = host;
    RECT client{};
    GetClientRect(host, &client);
    SetWindowTextA(window_, "Preview");
    const LONG style = GetWindowLongA(window_, GWL_STYLE);
    // SetParent does not change these styles itself, so the popup is made a child first.
    SetWindowLongA(window_, GWL_STYLE, (style & ~static_cast<LONG>(WS_POPUP)) | WS_CHILD);
    SetParent(window_, host);
    SetWindowLongPtrA(window_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(host));
    SetWindowPos(window_, nullptr, 0, 0, client.right, client.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return true;
}

std::optional<Size> Win32PreviewWindow::HostSize() const {
    if (!IsWindow(host_))
        return std::nullopt;
    RECT client{};
    GetClientRect(host_, &client);
    return Size{client.right, client.bottom};
}

Size Win32PreviewWindow::ClientSize() const {
    RECT mine{};
    GetClientRect(window_, &mine);
    return {mine.right, mine.bottom};
}

void Win32PreviewWindow::Resize(Size size) {
    SetWindowPos(window_, nullptr, 0, 0, size.width, size.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK Win32PreviewWindow::Procedure(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
    auto *self = WindowObject<Win32PreviewWindow>(window, message, lparam);
    if (!self)
        return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(source, self->picture_);
        BITMAP info{};
        GetObjectA(self->picture_, sizeof info, &info);
        // Copied unscaled: a 150 x 110 picture in a 200 x 150 client area leaves 50 columns and 40
        // rows in the class background.
        const BOOL painted =
            BitBlt(dc, 0, 0, info.bmWidth, std::abs(info.bmHeight), source, 0, 0, SRCCOPY);
        if (painted)
            self->painted_([&] {
                self->trace_.Event<"preview.painted">(
                    {{"width", static_cast<int>(info.bmWidth)},
                     {"height", static_cast<int>(info.bmHeight)}});
            });
        // The bitmap leaves the memory context before that is deleted; it can be selected into
        // only one at a time.
        SelectObject(source, previous);
        DeleteDC(source);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_TIMER:
        if (wparam == kFollowTimer && self->on_tick_)
            self->on_tick_();
        return 0;
    case WM_DESTROY:
        // Destroyed with its host: the program has nothing left to show.
        if (self->host_) {
            self->trace_.Event<"preview.end">({{"cause", "destroyed"}});
            PostQuitMessage(0);
        }
        // Keeps the destructor and PlaceInto off a handle that no longer names a window.
        self->window_ = nullptr;
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

} // namespace glimmer::win32
