// The saver's parts on Windows.
#include "saver_parts_win32.hpp"

#include <string>

#include "mode_guard_win32.hpp"
#include "setup_dialog_win32.hpp"
#include "sound_player_win32.hpp"
#include "system_library_win32.hpp"
#include "text_win32.hpp"
#include "timer_win32.hpp"

namespace glimmer::win32 {

namespace {

// On a thread of the system's pool: the window's own thread handles the end.
VOID CALLBACK SupervisorGone(PVOID window, BOOLEAN) {
    // Posting does not wait for the window's thread. That matters because the destructor of
    // Win32SaverParts waits for this callback to finish.
    PostMessageA(static_cast<HWND>(window), Win32SaverWindow::kSupervisorGoneMessage, 0, 0);
}

// The zero sizes keep the resource's own dimensions. The caller owns the handle, which is null
// when loading fails.
HBITMAP LoadBuiltinBitmap(HINSTANCE instance, int id) {
    return static_cast<HBITMAP>(
        LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

// The path of this program's file; empty when the system does not say.
std::string ProgramPath() {
    // The module's path may be longer than MAX_PATH: the buffer grows until it holds it.
    std::wstring module(MAX_PATH, L'\0');
    for (;;) {
        // When the buffer is too small the call returns the buffer's full size, so only a smaller
        // result is a complete path. A path of 300 characters fills the first 260, is not
        // accepted, and fits after the doubling to 520.
        const DWORD length =
            GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
        if (length == 0)
            return {};
        if (length < module.size()) {
            module.resize(length);
            return WideToUtf8(module);
        }
        module.resize(module.size() * 2);
    }
}

} // namespace

Win32SaverParts::Win32SaverParts(HINSTANCE instance, const SaverResources &resources,
                                 const Trace &trace, ModeSwitchReporter *mode_reporter,
                                 HANDLE supervisor)
    : instance_(instance), resources_(resources), trace_(trace), mode_reporter_(mode_reporter),
      supervisor_(supervisor), store_(trace), flag_(trace) {}

// INVALID_HANDLE_VALUE makes the call wait for a running callback. This body runs before the
// members are destroyed, so no callback can still be using the window's handle when window_ goes.
Win32SaverParts::~Win32SaverParts() {
    if (supervisor_wait_)
        UnregisterWaitEx(supervisor_wait_, INVALID_HANDLE_VALUE);
    if (preview_picture_)
        DeleteObject(preview_picture_);
}

bool Win32SaverParts::DisplayPropertiesOpen() {
    return TopLevelWindowTitled(kDisplayPropertiesTitle);
}

// The qualification picks the free function; without it the member would be looked up instead.
void Win32SaverParts::RepairLeftMode() { win32::RepairLeftMode(trace_); }

// In UTF-16 from the system, whatever letters the folder's names hold; UTF-8 for the core. The
// data lie in the folder of the .scr, whether or not it is there.
DataFolderFacts Win32SaverParts::DataFolderPlaces() {
    DataFolderFacts facts;
    wchar_t named[MAX_PATH * 4];
    // The result is 0 for an unset or empty variable and the size needed when the buffer is too
    // small. Only a length between the two means that named holds the whole value.
    if (const DWORD length = GetEnvironmentVariableW(L"GLIMMERFALL_DATA_DIR", named, MAX_PATH * 4);
        length > 0 && length < MAX_PATH * 4)
        facts.from_environment = WideToUtf8(std::wstring_view(named, length));
    std::string folder = ProgramPath();
    const std::size_t separator = folder.find_last_of("\\/");
    // The last separator stays: C:\Saver\a.scr becomes C:\Saver\. Without a separator, or with an
    // empty path, the folder is empty.
    folder.erase(separator == std::string::npos ? 0 : separator + 1);
    facts.candidates = {folder};
    facts.separators = "\\/";
    return facts;
}

// Must run before the methods that use window_ unchecked: MakeTimer, Attach and
// PlaceSaverFullScreen. The window comes first because the covers and the supervisor wait both
// need its handle.
SaverWindowParts Win32SaverParts::CreateSaverWindow(const ModeRules &rules) {
    HBITMAP start = LoadBuiltinBitmap(instance_, resources_.start_picture);
    // The pixels are copied out, so the bitmap can be deleted at once. If it failed to load, the
    // picture is simply empty and the window shows its background colour.
    Picture builtin = PictureFromBitmap(start);
    if (start)
        DeleteObject(start);
    const bool topmost = rules.placement == WindowPlacement::CoverScreenOnTop;
    window_ = std::make_unique<Win32SaverWindow>(instance_, std::move(builtin), topmost, trace_);
    boxes_.SetOwner(nullptr);
    const HWND hwnd = window_->Handle();
    monitors_ = std::make_unique<Win32MonitorCovers>(instance_, hwnd, rules.cover_other_monitors,
                                                     topmost, trace_);
    window_->SetMonitors(monitors_.get());
    // A process handle stays signalled once the process has ended, so without WT_EXECUTEONLYONCE
    // the callback would fire again and again.
    if (supervisor_)
        RegisterWaitForSingleObject(&supervisor_wait_, supervisor_, SupervisorGone, hwnd, INFINITE,
                                    WT_EXECUTEONLYONCE);
    return {*window_, *window_, flag_};
}

std::unique_ptr<Timer> Win32SaverParts::MakeTimer(std::size_t index, int period_ms,
                                                  std::function<void()> on_tick) {
    const UINT_PTR id = index + 1; // the timer's id on the window: 1 to 4
    // The handler is in place before the timer is made, so the first tick already finds it. The id
    // comes back as the wparam of WM_TIMER.
    window_->SetTimerHandler(id, std::move(on_tick));
    return std::make_unique<Win32Timer>(window_->Handle(), id, static_cast<UINT>(period_ms));
}

std::unique_ptr<SoundPlayer> Win32SaverParts::MakeSoundPlayer() {
    return std::make_unique<Win32SoundPlayer>(trace_);
}

std::unique_ptr<DisplayModePort> Win32SaverParts::MakeDisplayModes() {
    return std::make_unique<Win32DisplayModes>(mode_reporter_, &trace_);
}

void Win32SaverParts::Attach(SaverWindow &core, std::function<void()> end_program) {
    window_->Attach(&core, std::move(end_program));
}

// Before a saver window exists the call is dropped.
void Win32SaverParts::Dispatch(const std::function<void(SaverWindow &)> &call) {
    if (window_)
        window_->Dispatch(call);
}

// Works in two steps: a usable host first takes the saver in as a child, then the saver is placed
// over its monitor's area. With host 0, or a handle that is no window, only the second step runs.
void Win32SaverParts::PlaceSaverFullScreen(std::int32_t host) {
    const HWND saver = window_->Handle();
    // Window handles carry 32 significant bits even in 64-bit programs, so the number is widened
    // with its sign to make the handle.
    const auto host_window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(host));
    SetWindowTextA(saver, "Preview");
    // Inside the host first, where one was named: a child sized to its client area.
    if (host != 0 && IsWindow(host_window)) {
        RECT client{};
        GetClientRect(host_window, &client);
        // The present style is read first so that WS_CHILD is added and the other bits stay.
        const LONG style = GetWindowLongA(saver, GWL_STYLE);
        SetWindowLongA(saver, GWL_STYLE, style | WS_CHILD);
        SetParent(saver, host_window);
        SetWindowLongPtrA(saver, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(host_window));
        SetWindowPos(saver, nullptr, 0, 0, client.right, client.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    // Over the saver's monitor, wherever the desktop has it after the switch; the other
    // monitors have their covers.
    const RECT area = window_->SaverArea();
    SetWindowPos(saver, HWND_TOPMOST, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_SHOWWINDOW);
    window_->SetCoversScreen(true);
    trace_.Event<"saver.placed">({{"width", static_cast<int>(area.right - area.left)},
                                  {"height", static_cast<int>(area.bottom - area.top)},
                                  {"x", static_cast<int>(area.left)},
                                  {"y", static_cast<int>(area.top)}});
}

// Returns false, with the same trace, both when the host is no window and when the preview cannot
// be placed in it. MakePreviewTimer and the preview's size methods use preview_ unchecked, so they
// may follow only a call that got as far as making it.
bool Win32SaverParts::ShowPreview(std::int32_t host) {
    const auto host_window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(host));
    if (host == 0 || !IsWindow(host_window)) {
        trace_.Event<"preview.nohost">({{"host", host}});
        return false;
    }
    // The handle is kept in a member because this class deletes the bitmap in its destructor.
    preview_picture_ = LoadBuiltinBitmap(instance_, resources_.preview_picture);
    preview_ = std::make_unique<Win32PreviewWindow>(instance_, preview_picture_, trace_);
    if (!preview_->PlaceInto(host_window)) {
        trace_.Event<"preview.nohost">({{"host", host}});
        return false;
    }
    RECT client{};
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    GetClientRect(host_window, &client);
    trace_.Event<"preview.shown">({{"host", host},
                                   {"width", static_cast<int>(client.right)},
                                   {"height", static_cast<int>(client.bottom)}});
    return true;
}

std::unique_ptr<Timer> Win32SaverParts::MakePreviewTimer(int period_ms,
                                                         std::function<void()> on_tick) {
    preview_->SetTimerHandler(std::move(on_tick));
    return std::make_unique<Win32Timer>(preview_->Handle(), Win32PreviewWindow::kFollowTimer,
                                        static_cast<UINT>(period_ms));
}

void Win32SaverParts::RunSetupDialog() {
    // Lives on the stack, so it lasts exactly as long as the call to the dialog.
    Win32ShellOpen shell;
    win32::RunSetupDialog(instance_, {resources_.icon, resources_.first_thumbnail}, store_, boxes_,
                          shell, trace_);
}

// The function is looked up at run time, so the program still starts on a system that lacks it. A
// missing library or a missing function leaves a trace and shows no dialog.
void Win32SaverParts::ShowPasswordDialog() {
    using ChangePassword = DWORD(WINAPI *)(LPCSTR, HWND, DWORD, PVOID);
    HMODULE library = SystemLibrary(L"mpr.dll");
    if (!library) {
        trace_.Event<"password.unavailable">({{"why", "no mpr.dll"}});
        return;
    }
    const auto change = reinterpret_cast<ChangePassword>(
        reinterpret_cast<void *>(GetProcAddress(library, "PwdChangePasswordA")));
    if (!change) {
        trace_.Event<"password.unavailable">({{"why", "no PwdChangePasswordA in mpr.dll"}});
    } else {
        trace_.Event<"password.dialog">();
        // The saver window is the dialog's parent when there is one.
        change("SCRSAVE", window_ ? window_->Handle() : nullptr, 0, nullptr);
        trace_.Event<"password.closed">();
    }
    // Only after the call has returned, since its code lies in this library.
    FreeLibrary(library);
}

int Win32SaverParts::RunEventLoop() {
    MSG message;
    // GetMessage gives 0 for WM_QUIT and -1 for an error; the comparison ends the loop on both.
    // The quit code is not passed on.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

void Win32SaverParts::StopEvents() {
    if (window_)
        window_->Detach();
}

// Ends the process without unwinding the stack, so the destructors of objects still alive in the
// callers do not run.
void Win32SaverParts::ExitProgram() { ExitProcess(0); }

} // namespace glimmer::win32
