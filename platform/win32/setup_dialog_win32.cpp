// The configuration dialog on Win32: windows made and placed from the core's control table, their
// notifications forwarded to the core's dialog model, and the model's values shown in them.
#include "setup_dialog_win32.hpp"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/convert.hpp"
#include "setup/setup_dialog.hpp"
#include "system_library_win32.hpp"
#include "system_win32.hpp"
#include "text_win32.hpp"
#include "window_object_win32.hpp"

namespace glimmer::win32 {

namespace {

using setup::ControlKind;
using setup::ControlSpec;

constexpr const wchar_t *kDialogClass = L"GlimmerfallSetup";
// The windows that hold other controls: the bottom bar, the tab pages, the frames and the lines.
constexpr const wchar_t *kPartClass = L"GlimmerfallSetupPart";
// The height of the tab captions' row; the tab pages start below it.
constexpr int kTabRowTwips = 330;

COLORREF ToColor(setup::Rgb c) { return RGB(c.red, c.green, c.blue); }

// A device context of a window with a font selected, for measuring texts in that font.
class MeasuringDc {
  public:
    MeasuringDc(HWND window, HFONT font)
        : window_(window), dc_(GetDC(window)), old_(SelectObject(dc_, font)) {}
    ~MeasuringDc() {
        SelectObject(dc_, old_);
        ReleaseDC(window_, dc_);
    }
    MeasuringDc(const MeasuringDc &) = delete;
    MeasuringDc &operator=(const MeasuringDc &) = delete;

    // How wide a text is on one line, as GetTextExtentPoint32 measures it.
    int Extent(std::string_view text) const {
        const std::wstring wide = Utf8ToWide(text);
        SIZE size{};
        GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size);
        return static_cast<int>(size.cx);
    }
    // How high a text is, broken at words into lines of a width (or at its own line ends alone
    // where `width` is 0), as DrawText lays it out.
    int LinesHeight(std::string_view text, int width, UINT flags) const {
        const std::wstring wide = Utf8ToWide(text);
        RECT r{0, 0, width, 0};
        DrawTextW(dc_, wide.c_str(), static_cast<int>(wide.size()), &r, DT_CALCRECT | flags);
        return static_cast<int>(r.bottom);
    }

  private:
    HWND window_;
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace

Win32SetupWindow::~Win32SetupWindow() {
    if (dialog_)
        DestroyWindow(dialog_);
    for (const auto &[color, brush] : brushes_)
        DeleteObject(brush);
    for (HBITMAP bitmap : thumbnails_)
        DeleteObject(bitmap);
}

int Win32SetupWindow::Px(int twips) const { return TwipsToPixels(twips, dpi_); }

HFONT Win32SetupWindow::Font(const setup::FontSpec &spec) {
    return fonts_.At(spec.family, spec.points, spec.bold, dpi_);
}

HBRUSH Win32SetupWindow::Brush(setup::Rgb color) {
    const COLORREF value = ToColor(color);
    if (const auto found = brushes_.find(value); found != brushes_.end())
        return found->second;
    return brushes_[value] = CreateSolidBrush(value);
}

SIZE Win32SetupWindow::TextExtent(const ControlSpec &spec, const std::string &text) {
    SIZE size{};
    HDC dc = GetDC(dialog_);
    HGDIOBJ old = SelectObject(dc, Font(spec.font));
    RECT r{0, 0, 0, 0};
    const std::wstring wide = Utf8ToWide(text);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    size.cx = r.right - r.left;
    size.cy = r.bottom - r.top;
    SelectObject(dc, old);
    ReleaseDC(dialog_, dc);
    return size;
}

bool Win32SetupWindow::Build() {
    InitCommonControlsFromSystem(ICC_TAB_CLASSES | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES);

    WNDCLASSEXW window_class = WindowClass(instance_, Procedure, kPartClass);
    RegisterClassExW(&window_class);
    window_class.hIcon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(resources_.icon),
                                                       IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    window_class.hIconSm = static_cast<HICON>(LoadImageW(
        instance_, MAKEINTRESOURCEW(resources_.icon), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    window_class.lpszClassName = kDialogClass;
    RegisterClassExW(&window_class);

    // A fixed dialog frame with a close button, no owner; sized once the monitor's DPI is known.
    constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    constexpr DWORD kExtended = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    dialog_ = CreateWindowExW(kExtended, kDialogClass, L"", kStyle, 0, 0, 100, 100, nullptr,
                              nullptr, instance_, this);
    if (!dialog_)
        return false;
    if (const UINT dpi = GetDpiForWindow(dialog_); dpi > 0)
        dpi_ = static_cast<int>(dpi);
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0,
                               0, 0, 0, dialog_, nullptr, instance_, nullptr);
    for (const ControlSpec &spec : setup::DialogControls())
        Make(spec);
    Layout(nullptr);
    ShowPage(0);
    return true;
}

HWND Win32SetupWindow::Control(std::string_view name) const {
    const auto found = made_.find(name);
    return found == made_.end() ? nullptr : found->second.hwnd;
}

void Win32SetupWindow::Make(const ControlSpec &spec) {
    switch (spec.kind) {
    case ControlKind::Window:
        SetWindowTextW(dialog_, Utf8ToWide(spec.caption).c_str());
        made_[spec.name] = {&spec, dialog_, 0, 0};
        specs_[dialog_] = &spec;
        return;
    case ControlKind::Panel:
    case ControlKind::Frame:
    case ControlKind::Line:
        CreateControl(spec, kPartClass, 0, WS_EX_CONTROLPARENT, spec.caption);
        break;
    case ControlKind::Button: {
        const bool ok = spec.name == setup::kDefaultButton;
        HWND button =
            CreateControl(spec, WC_BUTTONW, WS_TABSTOP | (ok ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0,
                          spec.caption);
        if (ok)
            SetWindowLongPtrW(button, GWLP_ID, IDOK); // Enter presses OK
        break;
    }
    case ControlKind::TabControl:
        tabs_ = CreateControl(spec, WC_TABCONTROLW, WS_CLIPCHILDREN | TCS_TABS | TCS_FIXEDWIDTH,
                              WS_EX_CONTROLPARENT, "");
        break;
    case ControlKind::Tab:
        MakeTabPage(spec);
        break;
    case ControlKind::Label: {
        DWORD style = SS_NOPREFIX | (spec.word_wrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
        // A transparent label is painted after what lies under it, text only.
        CreateControl(spec, WC_STATICW, style, spec.transparent ? WS_EX_TRANSPARENT : 0,
                      spec.caption);
        break;
    }
    case ControlKind::CheckBox:
        CreateControl(spec, WC_BUTTONW, WS_TABSTOP | BS_AUTOCHECKBOX, 0, spec.caption);
        break;
    case ControlKind::ScrollBar: {
        HWND bar = CreateControl(spec, WC_SCROLLBARW, WS_TABSTOP | SBS_HORZ, 0, "");
        SCROLLINFO info{sizeof info,
                        SIF_RANGE | SIF_PAGE | SIF_POS,
                        spec.minimum,
                        spec.maximum,
                        0,
                        spec.minimum,
                        0};
        SetScrollInfo(bar, SB_CTL, &info, FALSE);
        break;
    }
    case ControlKind::EchoBox:
    case ControlKind::TextBox:
        CreateControl(spec, WC_EDITW,
                      WS_TABSTOP | ES_AUTOHSCROLL |
                          (spec.align == setup::TextAlign::Center ? ES_CENTER : ES_LEFT),
                      WS_EX_CLIENTEDGE, "");
        break;
    case ControlKind::ComboBox: {
        HWND combo =
            CreateControl(spec, WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, 0, "");
        for (const std::string &item : spec.items)
            SendMessageW(combo, CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(Utf8ToWide(item).c_str()));
        break;
    }
    case ControlKind::PictureBox: {
        HWND picture = CreateControl(spec, WC_STATICW, SS_BITMAP, WS_EX_CLIENTEDGE, "");
        // The thumbnail keeps its 50 x 38 pixels at any DPI; its box grows with the DPI.
        HBITMAP thumbnail = static_cast<HBITMAP>(
            LoadImageW(instance_, MAKEINTRESOURCEW(resources_.first_thumbnail + spec.scene - 1),
                       IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        if (thumbnail) {
            thumbnails_.push_back(thumbnail);
            SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(thumbnail));
        }
        break;
    }
    }
    if (!spec.tooltip.empty())
        AddTooltip(made_.at(spec.name).hwnd, spec.tooltip);
}

HWND Win32SetupWindow::CreateControl(const ControlSpec &spec, const wchar_t *window_class,
                                     DWORD style, DWORD extended, const std::string &text) {
    const int id = kSetupFirstControlId + static_cast<int>(&spec - setup::DialogControls().data());
    // Placed by Layout once every control exists.
    HWND hwnd =
        CreateWindowExW(extended, window_class, Utf8ToWide(text).c_str(),
                        WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, made_.at(spec.container).hwnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, this);
    made_[spec.name] = {&spec, hwnd, 0, 0};
    specs_[hwnd] = &spec;
    return hwnd;
}

void Win32SetupWindow::MakeTabPage(const ControlSpec &spec) {
    std::wstring caption = Utf8ToWide(spec.caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption.data();
    const int index = static_cast<int>(pages_.size());
    SendMessageW(tabs_, TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
    const int id = kSetupFirstControlId + static_cast<int>(&spec - setup::DialogControls().data());
    HWND page =
        CreateWindowExW(WS_EX_CONTROLPARENT, kPartClass, caption.c_str(), WS_CHILD, 0, 0, 0, 0,
                        tabs_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, this);
    made_[spec.name] = {&spec, page, 0, 0};
    specs_[page] = &spec;
    pages_.push_back(page);
}

void Win32SetupWindow::Layout(const RECT *window_rect) {
    // Containers come before what they hold, so each control is placed in a container that
    // already has its new size.
    for (const ControlSpec &spec : setup::DialogControls()) {
        const auto found = made_.find(spec.name);
        if (found == made_.end())
            continue;
        switch (spec.kind) {
        case ControlKind::Window:
            PlaceDialog(spec, window_rect);
            break;
        case ControlKind::Tab:
            PlaceTabPage(found->second);
            break;
        default:
            PlaceControl(spec, found->second);
            break;
        }
    }
    // The fonts made for another DPI are no longer in use.
    fonts_.KeepOnly(dpi_);
    RedrawWindow(dialog_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void Win32SetupWindow::PlaceDialog(const ControlSpec &spec, const RECT *window_rect) {
    if (window_rect) {
        TakeSuggestedRect(dialog_, *window_rect, Px(spec.width), Px(spec.height));
        return;
    }
    RECT r{0, 0, Px(spec.width), Px(spec.height)};
    AdjustWindowRectExForDpi(&r, GetWindowLongW(dialog_, GWL_STYLE), FALSE,
                             GetWindowLongW(dialog_, GWL_EXSTYLE), dpi_);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // Centred on the screen that holds the dialog.
    const POINT corner = CentredOnWorkArea(dialog_, width, height);
    SetWindowPos(dialog_, nullptr, corner.x, corner.y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32SetupWindow::PlaceControl(const ControlSpec &spec, Made &made) {
    HWND hwnd = made.hwnd;
    const Made &container = made_.at(spec.container);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font(spec.font)), FALSE);
    const MeasuringDc measure(dialog_, Font(spec.font));
    const setup::TwipsToPx px = [this](int twips) { return Px(twips); };
    int shift = 0; // how far a label moves left of its place to keep clear of what lies beside it
    std::string text = spec.caption;
    if (spec.kind == ControlKind::Label) {
        setup::RoomyCaption roomy = setup::CaptionWithRoom(
            spec, px, [&measure](std::string_view part) { return measure.Extent(part); });
        text = std::move(roomy.caption);
        shift = roomy.shift;
        SetWindowTextW(hwnd, Utf8ToWide(text).c_str());
    }
    // Edges, not sizes, are turned into pixels: at a scale of a fraction of a pixel per twip a
    // size rounded on its own would put a control's far edge a pixel past the place where the
    // table has the next control start (or its container end).
    int width = Px(spec.left + spec.width) - Px(spec.left);
    int height = Px(spec.top + spec.height) - Px(spec.top);
    if (spec.width == 0 || spec.height == 0) {
        const SIZE extent = TextExtent(spec, text);
        const setup::PixelSize fit = setup::FittedToCaption(
            spec, {width, height}, {static_cast<int>(extent.cx), static_cast<int>(extent.cy)},
            GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi_), px);
        width = fit.width;
        height = fit.height;
    }
    int left = Px(spec.left) - container.child_dx - shift;
    int top = Px(spec.top) - container.child_dy;
    switch (setup::LabelFitOf(spec)) {
    case setup::LabelFit::AsTheTableSays:
        break;
    case setup::LabelFit::KeepClear:
        left = setup::LeftKeptClear(spec, left, top, width, height, px, container.child_dx,
                                    container.child_dy);
        break;
    case setup::LabelFit::WidenForLines: {
        RECT inner;
        GetClientRect(container.hwnd, &inner);
        width = setup::WidthForLines(left, width, height, inner.right, [&](int lines_width) {
            return measure.LinesHeight(text, lines_width,
                                       DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        });
        break;
    }
    case setup::LabelFit::WidenToText:
        width = setup::WidenedToText(width, static_cast<int>(TextExtent(spec, text).cx));
        break;
    }
    if (spec.kind == ControlKind::CheckBox && spec.width == 0) {
        // A caption that would run past its container's inner edge gets the height of the lines
        // the core breaks it into and the multi-line style, whose drawing breaks it at blanks
        // within the same room; its box stays centred beside them where one line would have put
        // it.
        RECT inner;
        GetClientRect(container.hwnd, &inner);
        const setup::CheckCaption fit = setup::FitCheckCaption(
            text, inner.right, left, width, [this, &spec](std::string_view line) {
                return static_cast<int>(TextExtent(spec, std::string(line)).cx);
            });
        LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE) & ~static_cast<LONG_PTR>(BS_MULTILINE);
        if (fit.Wrapped()) {
            std::string joined;
            for (const std::string &line : fit.lines)
                joined += (joined.empty() ? "" : "\n") + line;
            const int one_line = height;
            width = fit.room;
            height = setup::CheckBoxHeight(measure.LinesHeight(joined, 0, DT_NOPREFIX), px);
            top -= setup::CheckCaptionRise(height, one_line);
            style |= BS_MULTILINE;
        }
        SetWindowLongPtrW(hwnd, GWL_STYLE, style);
    }
    if (spec.kind == ControlKind::ComboBox) {
        // The closed box is as high as the table says; the open list shows every entry.
        const int field = height;
        SendMessageW(hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field - 6);
        // A drop-down combo box's height is that of its open list.
        const int item = static_cast<int>(SendMessageW(hwnd, CB_GETITEMHEIGHT, 0, 0));
        height = field + item * static_cast<int>(spec.items.size()) + 2;
    }
    if (spec.kind == ControlKind::TabControl)
        // Three tabs share the row evenly; set before the size, whose change lays out the row,
        // so that no scroll arrows appear for tabs of the old width.
        SendMessageW(hwnd, TCM_SETITEMSIZE, 0, MAKELPARAM((width - 4) / 3, Px(kTabRowTwips)));
    SetWindowPos(hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32SetupWindow::PlaceTabPage(Made &made) {
    // The page fills the tab control's display area; its controls are placed from the tab
    // control's corner.
    RECT display;
    GetClientRect(tabs_, &display);
    SendMessageW(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    SetWindowPos(made.hwnd, nullptr, display.left, display.top, display.right - display.left,
                 display.bottom - display.top, SWP_NOZORDER | SWP_NOACTIVATE);
    made.child_dx = display.left;
    made.child_dy = display.top;
}

void Win32SetupWindow::ShowPage(int index) {
    if (index < 0 || index >= static_cast<int>(pages_.size()))
        return;
    SendMessageW(tabs_, TCM_SETCURSEL, index, 0);
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i)
        ShowWindow(pages_[i], i == index ? SW_SHOWNA : SW_HIDE);
}

void Win32SetupWindow::AddTooltip(HWND control, const std::string &text) {
    if (!tooltip_)
        return;
    std::wstring wide = Utf8ToWide(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = wide.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32SetupWindow::Show() {
    ShowWindow(dialog_, SW_SHOWNORMAL);
    SetForegroundWindow(dialog_);
    // The focus starts on the first control in the tab order.
    if (HWND first = GetNextDlgTabItem(dialog_, nullptr, FALSE))
        SetFocus(first);
}

void Win32SetupWindow::Run() {
    MSG message;
    while (IsWindow(dialog_) && GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Ctrl+Tab and Ctrl+Shift+Tab change the tab, wherever the focus is.
        if (message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
            (GetKeyState(VK_CONTROL) & 0x8000) && IsChild(dialog_, message.hwnd)) {
            const int current = static_cast<int>(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0));
            ShowPage(setup::PageAfter(current, static_cast<int>(pages_.size()),
                                      (GetKeyState(VK_SHIFT) & 0x8000) != 0));
            SetFocus(GetNextDlgTabItem(dialog_, nullptr, FALSE));
            continue;
        }
        if (IsDialogMessageW(dialog_, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

const ControlSpec *Win32SetupWindow::SpecOf(HWND hwnd) const {
    const auto found = specs_.find(hwnd);
    return found == specs_.end() ? nullptr : found->second;
}

std::string Win32SetupWindow::TextOf(HWND hwnd) const {
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
    return WideToUtf8(text);
}

void Win32SetupWindow::ShowCheck(const ControlSpec &control, int state) {
    SendMessageW(made_.at(control.name).hwnd, BM_SETCHECK, state == 1 ? BST_CHECKED : BST_UNCHECKED,
                 0);
}

void Win32SetupWindow::ShowBarValue(const ControlSpec &control, int value) {
    SetScrollPos(made_.at(control.name).hwnd, SB_CTL, value, TRUE);
}

void Win32SetupWindow::ShowText(const ControlSpec &control, std::string_view text) {
    HWND hwnd = made_.at(control.name).hwnd;
    const std::string wanted(text);
    if (TextOf(hwnd) == wanted)
        return; // typing keeps its caret
    showing_ = true;
    if (control.kind == ControlKind::ComboBox) {
        // The list follows the text, so that the arrow keys move on from the entry shown.
        const LRESULT index = SendMessageW(hwnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(Utf8ToWide(wanted).c_str()));
        SendMessageW(hwnd, CB_SETCURSEL, index == CB_ERR ? static_cast<WPARAM>(-1) : index, 0);
    }
    SetWindowTextW(hwnd, Utf8ToWide(wanted).c_str());
    showing_ = false;
}

void Win32SetupWindow::Outcome(setup::DialogOutcome outcome) {
    if (outcome == setup::DialogOutcome::Closes)
        DestroyWindow(dialog_);
}

void Win32SetupWindow::Command(HWND control, int id, int code) {
    // The dialog's keys: Escape, and Enter wherever the focus is not on another button (there
    // the system presses that button).
    if (id == IDCANCEL || (id == IDOK && code == BN_CLICKED)) {
        Outcome(model_.KeyPressed(id == IDCANCEL ? Key::Escape : Key::Enter));
        return;
    }
    const ControlSpec *spec = SpecOf(control);
    if (!spec)
        return;
    switch (spec->kind) {
    case ControlKind::Button:
        if (code != BN_CLICKED)
            return;
        Outcome(model_.ButtonPressed(spec->name));
        return;
    case ControlKind::CheckBox:
        if (code == BN_CLICKED)
            model_.CheckClicked(spec->name,
                                SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        return;
    case ControlKind::TextBox:
        // Wine reports a change of selection as a change as well; only new text is one.
        if (code == EN_CHANGE && !showing_)
            model_.TextReported(spec->name, TextOf(control));
        return;
    case ControlKind::ComboBox: {
        if (showing_)
            return;
        const bool open = SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0) != 0;
        // A choice is an entry taken from the list: with the arrow keys or the wheel on the
        // closed box, or by a click on an entry or Enter after moving through the open list.
        // Text typed into the field only moves the list's selection to the entry it names;
        // that is typing, however the field or the list is left afterwards.
        bool chosen = false;
        switch (code) {
        case CBN_DROPDOWN:
            list_moved_ = false;
            break;
        case CBN_SELCHANGE:
            if (open)
                list_moved_ = true;
            else
                chosen = true;
            break;
        case CBN_SELENDOK: {
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            POINT cursor{};
            RECT list{};
            const bool clicked = GetComboBoxInfo(control, &info) && GetCursorPos(&cursor) &&
                                 GetWindowRect(info.hwndList, &list) && PtInRect(&list, cursor) &&
                                 (GetKeyState(VK_LBUTTON) & 0x8000) == 0 &&
                                 (GetKeyState(VK_RETURN) & 0x8000) == 0;
            chosen = list_moved_ || clicked;
            list_moved_ = false;
            break;
        }
        case CBN_EDITCHANGE:
            model_.ComboEdited(TextOf(control));
            return;
        default:
            return;
        }
        if (!chosen)
            return;
        const LRESULT index = SendMessageW(control, CB_GETCURSEL, 0, 0);
        if (index == CB_ERR)
            return;
        // Wine follows the choice of a click in the open list with a change of selection once the
        // list has closed: one input, one choice.
        const LONG when = GetMessageTime();
        if (index == chosen_index_ && when == chosen_time_)
            return;
        chosen_index_ = index;
        chosen_time_ = when;
        const LRESULT length = SendMessageW(control, CB_GETLBTEXTLEN, index, 0);
        if (length < 0)
            return;
        std::wstring item(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(control, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(item.data()));
        item.resize(static_cast<std::size_t>(length));
        model_.ComboChosen(WideToUtf8(item));
        return;
    }
    default:
        return;
    }
}

void Win32SetupWindow::Scrolled(HWND bar, int code) {
    const ControlSpec *spec = SpecOf(bar);
    if (!spec || spec->kind != ControlKind::ScrollBar)
        return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(bar, SB_CTL, &info);
    setup::BarMove move;
    switch (code) {
    case SB_LINELEFT:
    case SB_PAGELEFT:
        move = setup::BarMove::Back;
        break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
        move = setup::BarMove::On;
        break;
    case SB_THUMBTRACK: // each position while the thumb is dragged
    case SB_THUMBPOSITION:
        move = setup::BarMove::To;
        break;
    case SB_LEFT:
        move = setup::BarMove::First;
        break;
    case SB_RIGHT:
        move = setup::BarMove::Last;
        break;
    default:
        return;
    }
    model_.BarMoved(spec->name, info.nPos, move, info.nTrackPos);
}

LRESULT Win32SetupWindow::ControlColor(HWND control, HDC dc) {
    const ControlSpec *spec = SpecOf(control);
    if (!spec) {
        // The combo box's own edit field.
        spec = SpecOf(GetParent(control));
        if (!spec)
            return 0;
    }
    SetTextColor(dc, ToColor(spec->fore));
    SetBkColor(dc, ToColor(spec->back));
    if (spec->transparent) {
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    return reinterpret_cast<LRESULT>(Brush(spec->back));
}

void Win32SetupWindow::PaintPart(HWND hwnd) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT r;
    GetClientRect(hwnd, &r);
    const ControlSpec *spec = SpecOf(hwnd);
    if (spec && spec->kind == ControlKind::Line) {
        FillRect(dc, &r, Brush(spec->fore));
    } else if (spec) {
        FillRect(dc, &r, Brush(spec->back));
    }
    if (spec && spec->kind == ControlKind::Frame) {
        // An etched rectangle whose top edge runs through the caption's middle.
        HGDIOBJ old_font = SelectObject(dc, Font(spec->font));
        TEXTMETRICW metrics;
        GetTextMetricsW(dc, &metrics);
        RECT edge = r;
        edge.top = metrics.tmHeight / 2;
        DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
        const SIZE extent = TextExtent(*spec, spec->caption);
        RECT text{Px(105), 0, Px(105) + extent.cx + 4, metrics.tmHeight};
        FillRect(dc, &text, Brush(spec->back));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ToColor(spec->fore));
        text.left += 2;
        const std::wstring caption = Utf8ToWide(spec->caption);
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
                  DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
        SelectObject(dc, old_font);
    }
    EndPaint(hwnd, &paint);
}

LRESULT CALLBACK Win32SetupWindow::Procedure(HWND hwnd, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
    auto *self = WindowObject<Win32SetupWindow>(hwnd, message, lparam);
    if (!self)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->Handle(hwnd, message, wparam, lparam);
}

LRESULT Win32SetupWindow::Handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The bar, the pages and the frames pass their controls' notifications on to the dialog.
    switch (message) {
    case WM_COMMAND:
        Command(reinterpret_cast<HWND>(lparam), LOWORD(wparam), HIWORD(wparam));
        return 0;
    case WM_HSCROLL:
        if (lparam)
            Scrolled(reinterpret_cast<HWND>(lparam), LOWORD(wparam));
        return 0;
    case WM_NOTIFY: {
        const auto *header = reinterpret_cast<const NMHDR *>(lparam);
        if (header->hwndFrom == tabs_ && header->code == TCN_SELCHANGE)
            ShowPage(static_cast<int>(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0)));
        return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORLISTBOX:
        if (message == WM_CTLCOLORSCROLLBAR || message == WM_CTLCOLORLISTBOX)
            break;
        return ControlColor(reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam));
    case WM_ERASEBKGND:
        return 1; // WM_PAINT fills everything
    case WM_PAINT:
        PaintPart(hwnd);
        return 0;
    default:
        break;
    }
    if (hwnd != dialog_)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    switch (message) {
    case WM_ACTIVATE:
        // Keep the focus on its control across message boxes and other windows.
        if (LOWORD(wparam) == WA_INACTIVE) {
            if (HWND focus = GetFocus(); focus && IsChild(dialog_, focus))
                focus_ = focus;
        } else if (focus_ && IsWindow(focus_)) {
            SetFocus(focus_);
            return 0;
        }
        break;
    case DM_GETDEFID:
        return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_DPICHANGED:
        FollowDpiChange(wparam, lparam, dpi_, [this](const RECT *suggested) { Layout(suggested); });
        return 0;
    case WM_CLOSE:
        DestroyWindow(dialog_);
        return 0;
    case WM_DESTROY:
        dialog_ = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

int RunSetupDialog(HINSTANCE instance, const SetupResources &resources, SettingsStore &store,
                   Win32MessageBoxes &boxes, Win32ShellOpen &shell, const Trace &trace) {
    setup::SetupDialog model(store, boxes, shell, trace);
    Win32SetupWindow window(instance, resources, model);
    if (!window.Build()) {
        trace.Event<"setup.failed">({{"why", "CreateWindowEx"}});
        return 1;
    }
    model.SetView(&window);
    boxes.SetOwner(window.Handle()); // message boxes are modal over the dialog
    shell.SetOwner(window.Handle());
    model.Load();
    window.Show();
    // What the load could not store is told over the dialog, once it is on the screen.
    model.Shown();
    window.Run();
    boxes.SetOwner(nullptr);
    shell.SetOwner(nullptr);
    return 0;
}

} // namespace glimmer::win32
