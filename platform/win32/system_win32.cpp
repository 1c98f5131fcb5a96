// The clock, the screen-saver flag, message boxes, the shell's open and the single-instance
// questions on Windows.
#include "system_win32.hpp"

#include <shellapi.h>

#include <string>

#include "text_win32.hpp"

namespace glimmer::win32 {

namespace {

// The "Local\" prefix keeps the name within one logon session, so a copy run by another session is
// not found.
constexpr const char *kInstanceName = "Local\\GlimmerfallSaverInstance";

// Takes GetDateFormatW or GetTimeFormatW, which share this signature. With a null picture string
// the flags and the user's locale decide the format; a failed call, such as a text too long for
// the buffer, gives an empty string.
std::string Formatted(int (*format)(LCID, DWORD, const SYSTEMTIME *, LPCWSTR, LPWSTR, int),
                      DWORD flags) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t text[128] = {};
    if (format(LOCALE_USER_DEFAULT, flags, &now, nullptr, text, sizeof text / sizeof *text) <= 0)
        return {};
    return WideToUtf8(text);
}

} // namespace

CivilDate Win32Clock::Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
}

double Win32Clock::SecondsSinceMidnight() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Local time, so the value falls back at midnight and jumps when the clock is changed.
    // 13:30:15.500 gives 46800 + 1800 + 15 + 0.5 = 48615.5.
    return now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds / 1000.0;
}

std::string Win32Clock::ShortDateText() { return Formatted(GetDateFormatW, DATE_SHORTDATE); }

std::string Win32Clock::LongTimeText() { return Formatted(GetTimeFormatW, 0); }

Win32SaverFlag::~Win32SaverFlag() {
    if (set_)
        SetRunning(false);
}

void Win32SaverFlag::SetRunning(bool running) {
    UINT previous = 0; // the previous state is not used
    const BOOL ok =
        SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0);
    // Recorded whatever the call answered, so the destructor still clears the flag after a set
    // that reported failure.
    set_ = running;
    trace_.Event<"saver.flag">({{"running", running}, {"ok", ok != FALSE}});
}

MessageResult Win32MessageBoxes::Show(std::string_view text, std::string_view title,
                                      MessageIcon icon, MessageButtons buttons) {
    UINT style = buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK;
    switch (icon) {
    case MessageIcon::None:
        break;
    case MessageIcon::Stop:
        style |= MB_ICONSTOP;
        break;
    case MessageIcon::Exclamation:
        style |= MB_ICONEXCLAMATION;
        break;
    case MessageIcon::Information:
        style |= MB_ICONINFORMATION;
        break;
    case MessageIcon::Question:
        style |= MB_ICONQUESTION;
        break;
    }
    // Above the saver's topmost window, which would hide it otherwise.
    style |= MB_TOPMOST | MB_SETFOREGROUND;
    const int answer =
        MessageBoxW(owner_, Utf8ToWide(text).c_str(), Utf8ToWide(title).c_str(), style);
    // Any answer but IDYES counts as No, including the 0 of a box that could not be shown.
    if (buttons == MessageButtons::YesNo)
        return answer == IDYES ? MessageResult::Yes : MessageResult::No;
    return MessageResult::Ok;
}

bool Win32ShellOpen::Open(std::string_view address) {
    const HINSTANCE result =
        ShellExecuteW(owner_, L"open", Utf8ToWide(address).c_str(), L"", L"", SW_SHOWNORMAL);
    // The shell answers above 32 when it started something.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

Win32InstanceMarker::~Win32InstanceMarker() {
    if (mutex_)
        CloseHandle(mutex_);
}

// The mutex is never locked; its existence is the marker. The first successful creation fixes the
// answer for this object's life, while a failed one returns false and is tried again at the next
// call.
bool Win32InstanceMarker::OtherInstanceRunning() {
    if (!mutex_) {
        mutex_ = CreateMutexA(nullptr, FALSE, kInstanceName);
        // CreateMutexA also returns a valid handle when the name exists, so only the last error
        // tells the cases apart; no other call may come between.
        other_ = mutex_ && GetLastError() == ERROR_ALREADY_EXISTS;
    }
    return other_;
}

bool TopLevelWindowTitled(const char *title) { return FindWindowA(nullptr, title) != nullptr; }

WNDCLASSEXW WindowClass(HINSTANCE instance, WNDPROC procedure, const wchar_t *name) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
    window_class.lpszClassName = name;
    return window_class;
}

void FollowDpiChange(WPARAM wparam, LPARAM lparam, int &dpi,
                     const std::function<void(const RECT *suggested)> &layout) {
    const int changed = LOWORD(wparam);
    if (changed <= 0 || !lparam)
        return;
    // Stored before the callback runs, so a layout that reads the caller's variable already scales
    // by the new DPI.
    dpi = changed;
    layout(reinterpret_cast<const RECT *>(lparam));
}

POINT CentredOnWorkArea(HWND window, int width, int height) {
    MONITORINFO monitor{sizeof monitor, {}, {}, 0};
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT &work = monitor.rcWork;
    // An 800 by 600 window on a work area from (0, 0) to (1920, 1040) goes to (560, 220). One
    // larger than the work area overhangs it equally on both sides.
    return {work.left + (work.right - work.left - width) / 2,
            work.top + (work.bottom - work.top - height) / 2};
}

void TakeSuggestedRect(HWND window, const RECT &suggested, int client_width, int client_height) {
    int width = suggested.right - suggested.left, height = suggested.bottom - suggested.top;
    constexpr UINT kFlags = SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(window, nullptr, suggested.left, suggested.top, width, height, kFlags);
    RECT client{};
    GetClientRect(window, &client);
    if (client.right == client_width && client.bottom == client_height)
        return;
    // The client rectangle starts at 0, so right and bottom are its size. If 816 by 639 outside
    // gave 796 by 598 inside and 800 by 600 is wanted, the window becomes 820 by 641; a client
    // area too large shrinks it instead.
    width += client_width - client.right;
    height += client_height - client.bottom;
    SetWindowPos(window, nullptr, suggested.left, suggested.top, width, height, kFlags);
}

} // namespace glimmer::win32
