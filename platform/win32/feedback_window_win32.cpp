// The feedback prompt's form and the connection state on Win32.
#include "feedback_window_win32.hpp"

#include <commctrl.h>
#include <wininet.h>

#include "common/convert.hpp"
#include "system_library_win32.hpp"
#include "system_win32.hpp"
#include "text_win32.hpp"
#include "window_object_win32.hpp"

namespace glimmer::win32 {

namespace {

// Builds a form from a layout of labels and buttons, runs its message loop and hands button
// presses and closing to the attached form; a separate class asks wininet whether the machine is
// online. The constructor creates the window and its controls, and Layout gives them size, place
// and font at the current DPI, again after each DPI change. A pressed button's control id leads
// through buttons_ to the name the form is told. The form must be attached before Run for presses
// to have an effect. Destroying the window clears window_ and sets ended_, which ends Run.
constexpr const wchar_t *kFeedbackClass = L"GlimmerfallFeedback";
// Used both to create the window and to work out its outer size in Layout; the two must agree or
// the client area comes out wrong. There is no sizing border, so the user cannot resize the form.
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExtendedStyle = WS_EX_CONTROLPARENT;

} // namespace

bool Win32ConnectionState::Connected() {
    // wininet is no known DLL: it is taken from the system folder only.
    static const auto connected = SystemFunction<decltype(&InternetGetConnectedState)>(
        L"wininet.dll", "InternetGetConnectedState");
    // Without the function the machine counts as offline. The lookup is static, so it is made once
    // and a failure stays for the life of the process.
    if (!connected)
        return false;
    DWORD flags = 0;
    // Only the answer's low word counts; the flags are not looked at.
    return (connected(&flags, 0) & 0xFFFF) != 0;
}

// Keeps a reference to layout and views of its control names, so the layout must outlive this
// object. If the window cannot be made, window_ stays null and the other methods allow for that.
Win32FeedbackWindow::Win32FeedbackWindow(HINSTANCE instance, int icon, const FeedbackLayout &layout)
    : layout_(layout) {
    InitCommonControlsFromSystem(ICC_STANDARD_CLASSES);
    background_ = CreateSolidBrush(static_cast<COLORREF>(layout.background));

    WNDCLASSEXW window_class = WindowClass(instance, Procedure, kFeedbackClass);
    window_class.hbrBackground = background_;
    window_class.hIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(icon), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    window_class.hIconSm = window_class.hIcon;
    RegisterClassExW(&window_class);

    const std::wstring caption = Utf8ToWide(layout.caption);
    // The size of 100 by 100 is provisional until Layout runs. Without WS_VISIBLE the window stays
    // hidden until Show.
    window_ = CreateWindowExW(kExtendedStyle, kFeedbackClass, caption.c_str(), kStyle, 0, 0, 100,
                              100, nullptr, nullptr, instance, this);
    if (!window_)
        return;
    if (const UINT dpi = GetDpiForWindow(window_); dpi > 0)
        dpi_ = static_cast<int>(dpi);

    // Labels use up ids as well, so an id always follows the position in the layout: the control
    // at index 3 gets 103.
    int id = kFeedbackFirstControlId;
    for (const FeedbackControl &c : layout.controls) {
        const bool label = c.kind == FeedbackControl::Kind::Label;
        const std::wstring text = Utf8ToWide(c.caption);
        HWND control = CreateWindowExW(
            0, label ? WC_STATICW : WC_BUTTONW, text.c_str(),
            WS_CHILD | WS_VISIBLE | (label ? SS_LEFT | SS_NOPREFIX : WS_TABSTOP | BS_PUSHBUTTON), 0,
            0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        // Added even if creation failed, because Layout pairs controls_[i] with
        // layout_.controls[i].
        controls_.push_back(control);
        if (c.name == kStatusLabel)
            status_ = control;
        if (!label)
            buttons_[id] = c.name;
        ++id;
    }
    Layout(nullptr);
}

void Win32FeedbackWindow::Layout(const RECT *window_rect) {
    if (window_rect) {
        TakeSuggestedRect(window_, *window_rect, Px(layout_.client_width),
                          Px(layout_.client_height));
    } else {
        // Starts from the client size and grows it by caption and borders at this DPI. The left
        // and top edges can become negative, so the outer size is taken from the differences.
        RECT r{0, 0, Px(layout_.client_width), Px(layout_.client_height)};
        AdjustWindowRectExForDpi(&r, kStyle, FALSE, kExtendedStyle, dpi_);
        SetWindowPos(window_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const FeedbackControl &c = layout_.controls[i];
        const FeedbackFont face = FontOf(layout_, c);
        const HFONT font = Font(face.face, face.points, face.bold);
        // A control uses the font without owning it, so each must have its new one before KeepOnly
        // deletes the old. No redraw is asked for here; the call at the end repaints everything
        // together.
        SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SetWindowPos(controls_[i], nullptr, Px(c.left), Px(c.top), Px(c.width), Px(c.height),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The fonts made for another DPI are no longer in use.
    fonts_.KeepOnly(dpi_);
    RedrawWindow(window_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// The window and its controls go first; fonts_, a member, is destroyed after this body, when no
// control uses its fonts.
Win32FeedbackWindow::~Win32FeedbackWindow() {
    if (window_)
        DestroyWindow(window_);
    if (background_)
        DeleteObject(background_);
}

int Win32FeedbackWindow::Px(int twips) const { return TwipsToPixels(twips, dpi_); }

HFONT Win32FeedbackWindow::Font(std::string_view face, double points, bool bold) {
    return fonts_.At(face, points, bold, dpi_);
}

void Win32FeedbackWindow::SetStatusText(std::string_view text) {
    if (status_)
        SetWindowTextW(status_, Utf8ToWide(text).c_str());
}

void Win32FeedbackWindow::Show() {
    if (!window_)
        return;
    // Centred on the screen.
    RECT r;
    GetWindowRect(window_, &r);
    const POINT corner = CentredOnWorkArea(window_, r.right - r.left, r.bottom - r.top);
    SetWindowPos(window_, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    // Only buttons carry WS_TABSTOP, so the focus goes to the first button that can take it.
    if (HWND first = GetNextDlgTabItem(window_, nullptr, FALSE))
        SetFocus(first);
}

// DestroyWindow delivers WM_DESTROY before it returns, so window_ is already null afterwards.
void Win32FeedbackWindow::EndProgram() {
    ended_ = true;
    if (window_)
        DestroyWindow(window_);
}

int Win32FeedbackWindow::Run() {
    MSG message;
    // The test for > 0 ends the loop on WM_QUIT, which gives 0, and on an error, which gives -1.
    while (!ended_ && window_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Handles Tab, the arrow keys and Enter among the buttons. A message it has taken must not
        // be dispatched a second time.
        if (IsDialogMessageW(window_, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

LRESULT CALLBACK Win32FeedbackWindow::Procedure(HWND hwnd, UINT message, WPARAM wparam,
                                                LPARAM lparam) {
    auto *self = WindowObject<Win32FeedbackWindow>(hwnd, message, lparam);
    // While CreateWindowExW is still running window_ is null, and after WM_DESTROY it is null
    // again; messages at those times get the default handling.
    if (!self || self->window_ != hwnd)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->Handle(message, wparam, lparam);
}

LRESULT Win32FeedbackWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CTLCOLORSTATIC: {
        // The labels are transparent: the form's white shows through.
        const HDC dc = reinterpret_cast<HDC>(wparam);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        return reinterpret_cast<LRESULT>(background_);
    }
    case WM_COMMAND: {
        // Enter presses the button that has the focus.
        if (LOWORD(wparam) == IDOK && GetFocus())
            wparam = MAKEWPARAM(GetDlgCtrlID(GetFocus()), BN_CLICKED);
        const auto found = buttons_.find(LOWORD(wparam));
        // Escape arrives as IDCANCEL, which is not in buttons_, and so does nothing.
        if (HIWORD(wparam) == BN_CLICKED && found != buttons_.end() && form_)
            form_->ButtonPressed(found->second);
        return 0;
    }
    case WM_DPICHANGED:
        FollowDpiChange(wparam, lparam, dpi_, [this](const RECT *suggested) { Layout(suggested); });
        return 0;
    // Does not reach DefWindowProcW, which would destroy the window: with a form attached, the
    // form decides what a close does.
    case WM_CLOSE:
        if (form_)
            form_->Closed();
        else
            EndProgram();
        return 0;
    case WM_DESTROY:
        window_ = nullptr;
        ended_ = true;
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window_, message, wparam, lparam);
    }
}

} // namespace glimmer::win32
