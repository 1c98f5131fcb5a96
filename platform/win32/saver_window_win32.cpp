// The saver window on Windows.
#include "saver_window_win32.hpp"

#include "keys_win32.hpp"
#include "text_win32.hpp"
#include "window_object_win32.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "saver/saver_window.hpp"
#include "scenes/scenes.hpp"

namespace glimmer::win32 {

namespace {

constexpr const char *kSaverClass = "GlimmerfallSaver";

// The saver runs at the scenes' own size here, so a label sits at its layout's place unscaled.
RECT LabelRect(const OverlayLayout &layout) {
    // Turns a place and size into the edges GDI wants: left 10 and width 100 give right 110.
    const PixelRect place = OverlayRect(layout, OverlayScale{});
    return {place.left, place.top, place.left + place.width, place.top + place.height};
}

// How much of a text a label's rectangle shows, broken at words as DrawText breaks it: a first
// part that fills every line the rectangle shows and two more, so that the lines shown are broken
// as in the whole text, however long that is.
std::size_t ShownLength(HDC dc, const std::wstring &text, const RECT &rect, UINT flags) {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The extra two lines are what keeps the break of the last visible line the same as in the
    // whole text. A height of 40 with lines of 13 needs 40 + 2 * 13 = 66 pixels.
    const int needed = height + 2 * std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
    // Starts at a generous count, so that ordinary texts are never measured. A 200 x 40 label
    // gives 64 + 200 * (10 + 2) = 2464 characters: a shorter text skips the loop, a longer one is
    // measured at 2464, then 4928, until it is tall enough.
    std::size_t guess = 64 + static_cast<std::size_t>(std::max(width, 1)) * (height / 4 + 2);
    while (guess < text.size() && guess < static_cast<std::size_t>(INT_MAX / 2)) {
        RECT measure{0, 0, width, 0};
        // DT_CALCRECT draws nothing and sets measure.bottom to the height of the wrapped text.
        DrawTextW(dc, text.data(), static_cast<int>(guess), &measure, flags | DT_CALCRECT);
        if (measure.bottom >= needed)
            return guess;
        guess *= 2;
    }
    // DrawTextW takes its count as an int, hence the upper bound.
    return std::min(text.size(), static_cast<std::size_t>(INT_MAX));
}

// The negative height puts the top row first in memory, so pixel x, y lies at y * width + x. At 32
// bits a row needs no padding, and BI_RGB needs no colour table here.
BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

} // namespace

// Returns an empty picture for a null handle, a handle that is no bitmap, or a read that does not
// deliver every row. The bitmap stays the caller's.
Picture PictureFromBitmap(HBITMAP bitmap) {
    Picture picture;
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info) || info.bmWidth <= 0 ||
        info.bmHeight <= 0)
        return picture;
    picture.width = info.bmWidth;
    picture.height = std::abs(info.bmHeight);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    BITMAPINFO format = TopDown32(picture.width, picture.height);
    HDC dc = GetDC(nullptr);
    const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(picture.height),
                               picture.pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (rows != picture.height)
        return {};
    // GDI gives the top byte no meaning in this format, so it is set to make every pixel opaque:
    // 0x00123456 becomes 0xFF123456.
    for (std::uint32_t &pixel : picture.pixels)
        pixel |= 0xFF000000u;
    return picture;
}

// Leaves either a complete image or an empty one, never half of one, so the other methods need to
// test only dc or bits. A size of zero gives the empty image.
void Win32SaverWindow::Image::Make(int w, int h) {
    Free();
    if (w <= 0 || h <= 0)
        return;
    BITMAPINFO info = TopDown32(w, h);
    void *memory = nullptr;
    // The section's memory can be written directly and is also the bitmap GDI draws on; Pixels()
    // and Present() rely on both.
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    if (!bitmap || !dc || !memory) {
        Free();
        return;
    }
    // The bitmap the context came with is kept, because Free() must select it back.
    previous = SelectObject(dc, bitmap);
    bits = static_cast<std::uint32_t *>(memory);
    width = w;
    height = h;
}

// The order matters: a bitmap still selected into a context cannot be deleted, so it is taken out
// first. Resetting all fields afterwards makes a second call harmless.
void Win32SaverWindow::Image::Free() {
    if (dc && previous)
        SelectObject(dc, previous);
    if (dc)
        DeleteDC(dc);
    if (bitmap)
        DeleteObject(bitmap);
    *this = Image{};
}

Win32SaverWindow::Win32SaverWindow(HINSTANCE instance, Picture builtin_picture, bool topmost,
                                   const Trace &trace)
    : instance_(instance), trace_(trace), picture_(std::move(builtin_picture)) {
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    // CS_OWNDC gives the window one device context for its whole life, so window_dc_ can be
    // fetched once and used by every Present().
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    window_class.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // the arrow
    window_class.lpszClassName = kSaverClass;
    RegisterClassExA(&window_class);
    const DWORD extended = WS_EX_TOOLWINDOW | (topmost ? WS_EX_TOPMOST : 0);
    // Created hidden, since WS_VISIBLE is not given; Show() brings it up. The last argument lets
    // Procedure find this object while the window is still being created.
    window_ = CreateWindowExA(extended, kSaverClass, "Snow", WS_POPUP, 0, 0,
                              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                              nullptr, instance, this);
    if (window_)
        window_dc_ = GetDC(window_);
}

Win32SaverWindow::~Win32SaverWindow() {
    // Destroying the window sends it messages; with core_ cleared first, Dispatch() drops whatever
    // they would pass on.
    core_ = nullptr;
    if (window_) {
        ReleaseDC(window_, window_dc_);
        DestroyWindow(window_);
    }
    persistent_.Free();
    screen_.Free();
}

void Win32SaverWindow::Attach(SaverWindow *core, std::function<void()> end_program) {
    core_ = core;
    end_program_ = std::move(end_program);
}

// An id outside the table is ignored without a sign, and its timer would then tick without effect.
void Win32SaverWindow::SetTimerHandler(UINT_PTR id, std::function<void()> on_tick) {
    if (id < timer_handlers_.size())
        timer_handlers_[id] = std::move(on_tick);
}

// Input that arrives before Attach() or after EndProgram() is dropped here.
void Win32SaverWindow::Dispatch(const std::function<void(SaverWindow &)> &call) {
    if (!core_)
        return;
    call(*core_);
}

RECT Win32SaverWindow::SaverArea() {
    if (monitors_)
        return monitors_->Plan();
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void Win32SaverWindow::Show() {
    // Maximized over its monitor, in the mode the load sequence has switched to.
    const RECT area = SaverArea();
    // The resulting size change reaches Resize() by way of WM_WINDOWPOSCHANGED and WM_SIZE.
    // Activation is left to the two calls below.
    SetWindowPos(window_, nullptr, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetForegroundWindow(window_);
    SetFocus(window_);
}

// ShowCursor counts: every call moves the system's counter by one, so two hides need two shows
// before the pointer is back.
void Win32SaverWindow::SetPointerShown(bool shown) { ShowCursor(shown ? TRUE : FALSE); }

Size Win32SaverWindow::ClientSize() const {
    RECT client{};
    GetClientRect(window_, &client);
    return {client.right - client.left, client.bottom - client.top};
}

// Runs the waiting messages and returns without blocking, so the handlers, timers included, can
// run inside this call.
void Win32SaverWindow::ProcessPendingEvents() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessage has taken the quit message out of the queue, so it is posted again with its
        // code or RunEventLoop would never end. Returning at once matters too: going on would
        // fetch the same message forever.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam)); // for the loop that waits for it
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void Win32SaverWindow::EndProgram() {
    // Cleared first, so that no event reaches the core while end_program_ runs.
    core_ = nullptr;
    if (end_program_)
        end_program_();
}

bool Win32SaverWindow::SetPicture(const std::string &path) {
    std::string why;
    // Decoded into a local first: a file that fails leaves the current picture and the image on
    // screen as they were.
    Picture picture = DecodePicture(path, why);
    if (picture.Empty()) {
        trace_.Event<"picture.failed">({{"file", path}, {"why", why}});
        return false;
    }
    picture_ = std::move(picture);
    Recompose({0, 0, persistent_.width, persistent_.height});
    return true;
}

void Win32SaverWindow::SetLabel(LabelId id, const LabelState &state) {
    labels_[static_cast<std::size_t>(id)] = state;
    // The cached length belongs to the old text, so the next drawing measures again. Only this
    // label's rectangle is recomposed, along with the parts of others that overlap it.
    shown_length_[static_cast<std::size_t>(id)] = kUnknown;
    Recompose(LabelRect(OverlayLayoutOf(id)));
}

void Win32SaverWindow::Resize(int width, int height) {
    // A repeated WM_SIZE with the same size must not throw away the images, which would also wipe
    // the flakes.
    if (width == screen_.width && height == screen_.height)
        return;
    persistent_.Make(width, height);
    screen_.Make(width, height);
    Recompose({0, 0, width, height});
}

// Builds background, picture and labels, in that order, into the persistent image only. The
// invalidation at the end leads to Paint(), which carries the area on to the screen image and the
// window.
void Win32SaverWindow::Recompose(const RECT &area) {
    if (!persistent_.dc)
        return;
    HDC dc = persistent_.dc;
    // The clip only ever shrinks by intersection. Without the matching RestoreDC the next area
    // would be cut by this one, and soon nothing could be drawn.
    SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    HBRUSH back = CreateSolidBrush(static_cast<COLORREF>(kWindowBackColor)); // laid out alike
    FillRect(dc, &area, back);
    DeleteObject(back);
    if (!picture_.Empty()) {
        BITMAPINFO info = TopDown32(picture_.width, picture_.height);
        // Unscaled from the top-left corner; the whole picture is offered and the clip limits what
        // changes.
        SetDIBitsToDevice(
            dc, 0, 0, static_cast<DWORD>(picture_.width), static_cast<DWORD>(picture_.height), 0, 0,
            0, static_cast<UINT>(picture_.height), picture_.pixels.data(), &info, DIB_RGB_COLORS);
    }
    SetBkMode(dc, TRANSPARENT);
    // In the core's order, at the scenes' own scale; -1 is the system's label text colour.
    const auto system_text = static_cast<ColorValue>(GetSysColor(COLOR_BTNTEXT));
    for (const OverlayDraw &draw : OverlayDrawList(labels_, OverlayScale{}, system_text)) {
        // A label outside the damage is not laid out again: the clock changes every second.
        RECT rect{draw.rect.left, draw.rect.top, draw.rect.left + draw.rect.width,
                  draw.rect.top + draw.rect.height};
        RECT overlap{};
        if (!IntersectRect(&overlap, &rect, &area))
            continue;
        // Points to pixels as at 96 dots per inch, the scale of the labels' places.
        const int height = -static_cast<int>(std::lround(draw.font_points * 96.0 / 72.0));
        // A negative height asks for the size of the characters without the internal leading: 9
        // points give 9 * 96 / 72 = 12, passed as -12.
        HFONT font = CreateFontW(height, 0, 0, 0, draw.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                                 FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
        HGDIOBJ previous = SelectObject(dc, font);
        SetTextColor(dc, static_cast<COLORREF>(draw.color));
        // Plain text: no '&' prefixes; broken at words, cut off at the label's edges.
        const UINT flags =
            DT_WORDBREAK | DT_NOPREFIX | DT_TOP | (draw.centred ? DT_CENTER : DT_LEFT);
        const std::wstring text = Utf8ToWide(draw.text);
        std::size_t &shown = shown_length_[static_cast<std::size_t>(draw.id)];
        // Measured once after each SetLabel() and then reused. This must come after the font is
        // selected, since the measure depends on it.
        if (shown == kUnknown)
            shown = ShownLength(dc, text, rect, flags);
        DrawTextW(dc, text.c_str(), static_cast<int>(shown), &rect, flags);
        label_characters_drawn_ += shown;
        // The font has to leave the context before it can be deleted.
        SelectObject(dc, previous);
        DeleteObject(font);
    }
    RestoreDC(dc, -1);
    GdiFlush();
    // FALSE because the background needs no erasing: Paint() covers the area completely.
    InvalidateRect(window_, &area, FALSE);
}

void Win32SaverWindow::Paint() {
    PAINTSTRUCT paint;
    // BeginPaint also marks the damage as dealt with; without it WM_PAINT would keep coming.
    // EndPaint must follow even when there is no image to show.
    HDC dc = BeginPaint(window_, &paint);
    const RECT &r = paint.rcPaint;
    if (screen_.dc && r.right > r.left && r.bottom > r.top) {
        // A repaint puts the persistent image back where it was damaged, wiping the flakes there,
        // as the window's own repaint does; then shows that part.
        BitBlt(screen_.dc, r.left, r.top, r.right - r.left, r.bottom - r.top, persistent_.dc,
               r.left, r.top, SRCCOPY);
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, screen_.dc, r.left, r.top,
               SRCCOPY);
        GdiFlush(); // the snow writes the screen image's memory directly
    }
    EndPaint(window_, &paint);
}

// The memory belongs to screen_, so a buffer obtained here must not be used after a Resize() that
// replaces the image. Without an image the buffer is empty.
PixelBuffer Win32SaverWindow::Pixels() {
    if (!screen_.bits)
        return {};
    return WholeImage(screen_.bits, screen_.width, {screen_.width, screen_.height});
}

// Copies the changed rectangles straight to the window, outside WM_PAINT and without touching the
// persistent image. The flush completes the copies before the caller writes to the pixels again.
void Win32SaverWindow::Present(const std::vector<PixelRect> &rects) {
    if (!screen_.dc)
        return;
    for (const PixelRect &r : rects)
        BitBlt(window_dc_, r.left, r.top, r.width, r.height, screen_.dc, r.left, r.top, SRCCOPY);
    GdiFlush();
}

LRESULT CALLBACK Win32SaverWindow::Procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
    auto *self = WindowObject<Win32SaverWindow>(window, message, lparam);
    if (!self)
        return DefWindowProcA(window, message, wparam, lparam);
    self->window_ = window; // known before CreateWindowEx returns
    return self->Handle(message, wparam, lparam);
}

LRESULT Win32SaverWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
        Resize(LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_ERASEBKGND:
        return 1; // the window paints every pixel itself
    case WM_PAINT:
        Paint();
        return 0;
    case WM_TIMER:
        // The id comes from the message, so it is checked against the table before use.
        if (wparam < timer_handlers_.size() && timer_handlers_[wparam])
            timer_handlers_[wparam]();
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        // A held key repeats its WM_KEYDOWN only: the one release is the key's one action.
        const Key key = KeyOfVirtualKey(static_cast<unsigned>(wparam));
        Dispatch([key](SaverWindow &core) { core.OnKeyUp(key); });
        return 0;
    }
    // Kept from DefWindowProc, which would also turn Alt+F4 into a request to close.
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
        return 0; // no menu to open, and keys act on their release
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
        Dispatch([](SaverWindow &core) { core.OnMouseUp(); });
        return 0;
    case WM_MOUSEMOVE:
        first_move_([&] {
            // The coordinates are signed 16-bit values, so 65526 in the low word means x = -10;
            // without the cast to short it would be read as a large positive number.
            trace_.Event<"input.first_move">(
                {{"x", static_cast<int>(static_cast<short>(LOWORD(lparam)))},
                 {"y", static_cast<int>(static_cast<short>(HIWORD(lparam)))}});
        });
        Dispatch([](SaverWindow &core) { core.OnMouseMove(); });
        return 0;
    case WM_SETCURSOR:
        SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
        // TRUE tells the system that the pointer is set and stops further handling, so the arrow
        // is not replaced.
        return TRUE;
    case WM_WINDOWPOSCHANGED: {
        const auto *position = reinterpret_cast<const WINDOWPOS *>(lparam);
        // The covers appear and vanish together with this window; a plain move or resize carries
        // neither flag and leaves them alone.
        if (monitors_ && (position->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)))
            monitors_->SetShown((position->flags & SWP_SHOWWINDOW) != 0);
        // Must be passed on: without the WM_SIZE that follows, Resize() would not run and there
        // would be no images.
        return DefWindowProcA(window_, message, wparam, lparam); // it sends WM_SIZE
    }
    case WM_DISPLAYCHANGE: {
        // The monitors may have moved with the mode: the covers follow them in any case.
        const RECT area = monitors_ ? monitors_->Plan()
                                    : RECT{0, 0, static_cast<LONG>(LOWORD(lparam)),
                                           static_cast<LONG>(HIWORD(lparam))};
        // The window itself follows the new area only while it covers the screen; the new size
        // then arrives through WM_SIZE.
        if (covers_screen_)
            SetWindowPos(window_, nullptr, area.left, area.top, area.right - area.left,
                         area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    // Not passed to DefWindowProc, which would destroy the window at once; the core is told and
    // decides what follows.
    case WM_CLOSE:
        Dispatch([](SaverWindow &core) { core.OnClosedFromOutside("closed"); });
        return 0;
    // Posted by the wait callback on the supervisor's process, and handled here on the window's
    // own thread like any other message.
    case kSupervisorGoneMessage:
        Dispatch([](SaverWindow &core) { core.OnClosedFromOutside("supervisor-gone"); });
        return 0;
    default:
        return DefWindowProcA(window_, message, wparam, lparam);
    }
}

} // namespace glimmer::win32
