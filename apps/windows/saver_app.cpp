// The saver program on Windows.
#include "saver_app.hpp"

#include <cstdlib>

#include "display/saver_display_modes.hpp"
#include "mode_guard_win32.hpp"
#include "resource_ids.h"
#include "setup_dialog_win32.hpp"
#include "startup/mode_rules.hpp"
#include "system_library_win32.hpp"
#include "text_win32.hpp"

namespace glimmer::windows_saver {

namespace {

// On a thread of the system's pool: the window's own thread handles the end.
VOID CALLBACK SupervisorGone(PVOID window, BOOLEAN) {
    // Posting returns at once. A sent message would wait for the window's thread, which may itself
    // be waiting in the destructor for this callback to finish.
    PostMessageA(static_cast<HWND>(window), win32::Win32SaverWindow::kSupervisorGoneMessage, 0, 0);
}

HBITMAP LoadBuiltinBitmap(HINSTANCE instance, int id) {
    // Zero width and height keep the picture's stored size, and the DIB section keeps its own
    // colour format instead of the screen's. The result is null on failure; otherwise the caller
    // must delete it.
    return static_cast<HBITMAP>(
        LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

} // namespace

SaverApp::SaverApp(HINSTANCE instance, const Trace &trace, StartMode mode,
                   win32::ModeSwitchReporter *mode_reporter, HANDLE supervisor)
    : instance_(instance), trace_(trace), mode_(mode), mode_reporter_(mode_reporter),
      supervisor_(supervisor), store_(trace), flag_(trace), random_(FastRandom::FreshSeed()) {}

SaverApp::~SaverApp() {
    // INVALID_HANDLE_VALUE makes this call wait for a callback already under way. The members are
    // still alive in the destructor's body, so that callback posts to a window that exists.
    if (supervisor_wait_)
        UnregisterWaitEx(supervisor_wait_, INVALID_HANDLE_VALUE);
    if (preview_picture_)
        DeleteObject(preview_picture_);
}

std::string SaverApp::DataFolder() {
    // In UTF-16 from the system, whatever letters the folder's names hold; UTF-8 for the core.
    std::string folder;
    wchar_t named[MAX_PATH * 4];
    if (const DWORD length = GetEnvironmentVariableW(L"GLIMMERFALL_DATA_DIR", named, MAX_PATH * 4);
        length > 0 && length < MAX_PATH * 4) {
        folder = win32::WideToUtf8(std::wstring_view(named, length));
    } else {
        // The module's path may be longer than MAX_PATH: the buffer grows until it holds it.
        std::wstring module(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length =
                GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
            if (length == 0) {
                module.clear();
                break;
            }
            if (length < module.size()) {
                module.resize(length);
                break;
            }
            module.resize(module.size() * 2);
        }
        folder = win32::WideToUtf8(module);
        folder.erase(
            folder.find_last_of("\\/") == std::string::npos ? 0 : folder.find_last_of("\\/") + 1);
    }
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
        folder += '\\';
    return folder;
}

bool SaverApp::DisplayPropertiesOpen() { return win32::TopLevelWindowTitled("Display Properties"); }

bool SaverApp::OtherInstanceRunning() { return instance_marker_.OtherInstanceRunning(); }

void SaverApp::LoadSaverWindow() {
    // The start took the instance marker already; its answer is kept. A run that died with its
    // supervisor may have left the screen in its mode: put the user's back before anything
    // measures the screen. Never under another copy that runs now.
    if (mode_ == StartMode::FullScreen && !instance_marker_.OtherInstanceRunning())
        win32::RepairLeftMode(trace_);
    HBITMAP start = LoadBuiltinBitmap(instance_, IDB_START);
    win32::Picture builtin = win32::PictureFromBitmap(start);
    if (start)
        DeleteObject(start);
    const bool topmost = mode_ == StartMode::FullScreen;
    window_ =
        std::make_unique<win32::Win32SaverWindow>(instance_, std::move(builtin), topmost, trace_);
    boxes_.SetOwner(nullptr);
    const HWND hwnd = window_->Handle();
    StartRequest request;
    request.mode = mode_;
    monitors_ = std::make_unique<win32::Win32MonitorCovers>(
        instance_, hwnd, RulesFor(request).cover_other_monitors, topmost, trace_);
    window_->SetMonitors(monitors_.get());
    if (supervisor_)
        RegisterWaitForSingleObject(&supervisor_wait_, supervisor_, SupervisorGone, hwnd, INFINITE,
                                    WT_EXECUTEONLYONCE);
    for (std::size_t i = 0; i < kSaverTimerCount; ++i) {
        const UINT_PTR id = i + 1; // the timer's id on the window: 1 to 4
        const auto handler = kSaverTimers[i].handler;
        timers_[i] = std::make_unique<win32::Win32Timer>(
            hwnd, id, static_cast<UINT>(kSaverTimers[i].period_ms));
        window_->SetTimerHandler(id, [handler](SaverWindow &s) { (s.*handler)(); });
    }
    sound_ = std::make_unique<win32::Win32SoundPlayer>(trace_);
    display_port_ = std::make_unique<win32::Win32DisplayModes>(mode_reporter_, &trace_);
    display_ = std::make_unique<SaverDisplayModes>(*display_port_, boxes_, trace_);
    const SaverPorts ports{*window_,    *window_,       *timers_[0], *timers_[1], *timers_[2],
                           *timers_[3], store_,         random_,     clock_,      *sound_,
                           flag_,       display_.get(), trace_};
    saver_ = std::make_unique<SaverWindow>(ports, DataFolder());
    window_->Attach(saver_.get(), [this] { EndNow(); });
    window_->Dispatch([](SaverWindow &s) { s.Load(); });
}

void SaverApp::PlaceSaverFullScreen(std::int32_t host) {
    const HWND saver = window_->Handle();
    // Window handles carry only 32 significant bits, even in a 64-bit process, so widening the
    // number restores the handle.
    const auto host_window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(host));
    SetWindowTextA(saver, "Preview");
    // Inside the host first, where one was named: a child sized to its client area.
    if (host != 0 && IsWindow(host_window)) {
        RECT client{};
        GetClientRect(host_window, &client);
        const LONG style = GetWindowLongA(saver, GWL_STYLE);
        // The child style has to be set before SetParent, which does not change it itself.
        SetWindowLongA(saver, GWL_STYLE, style | WS_CHILD);
        SetParent(saver, host_window);
        SetWindowLongPtrA(saver, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(host_window));
        SetWindowPos(saver, nullptr, 0, 0, client.right, client.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    // Over the saver's monitor, wherever the desktop has it after the switch; the other
    // monitors have their covers.
    const RECT area = window_->SaverArea();
    // Right and bottom lie just outside the area, so the differences are its size: a monitor from
    // x 1920 to 3840 gives a width of 1920.
    SetWindowPos(saver, HWND_TOPMOST, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_SHOWWINDOW);
    window_->SetCoversScreen(true);
    trace_.Event("saver.placed", {{"width", static_cast<int>(area.right - area.left)},
                                  {"height", static_cast<int>(area.bottom - area.top)},
                                  {"x", static_cast<int>(area.left)},
                                  {"y", static_cast<int>(area.top)}});
}

void SaverApp::SetScreenSaverRunning(bool running) { flag_.SetRunning(running); }

bool SaverApp::ShowPreview(std::int32_t host) {
    const auto host_window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(host));
    if (host == 0 || !IsWindow(host_window)) {
        trace_.Event("preview.nohost", {{"host", host}});
        return false;
    }
    // Kept in a member because the preview window is handed this same bitmap; the destructor
    // deletes it, also when placing fails.
    preview_picture_ = LoadBuiltinBitmap(instance_, IDB_PREVIEW);
    preview_ = std::make_unique<win32::Win32PreviewWindow>(instance_, preview_picture_, trace_);
    if (!preview_->PlaceInto(host_window)) {
        trace_.Event("preview.nohost", {{"host", host}});
        return false;
    }
    RECT client{};
    GetClientRect(host_window, &client);
    trace_.Event("preview.shown", {{"host", host},
                                   {"width", static_cast<int>(client.right)},
                                   {"height", static_cast<int>(client.bottom)}});
    return true;
}

void SaverApp::RunSetupDialog() {
    win32::Win32ShellOpen shell;
    win32::RunSetupDialog(instance_, {IDI_GLIMMERFALL, IDB_THUMB1}, store_, boxes_, shell, trace_);
}

void SaverApp::ShowPasswordDialog() {
    using ChangePassword = DWORD(WINAPI *)(LPCSTR, HWND, DWORD, PVOID);
    HMODULE library = win32::SystemLibrary(L"mpr.dll");
    if (!library) {
        trace_.Event("password.unavailable", {{"why", "no mpr.dll"}});
        return;
    }
    const auto change = reinterpret_cast<ChangePassword>(
        reinterpret_cast<void *>(GetProcAddress(library, "PwdChangePasswordA")));
    if (!change) {
        trace_.Event("password.unavailable", {{"why", "no PwdChangePasswordA in mpr.dll"}});
    } else {
        trace_.Event("password.dialog");
        change("SCRSAVE", window_ ? window_->Handle() : nullptr, 0, nullptr);
        trace_.Event("password.closed");
    }
    FreeLibrary(library);
}

int SaverApp::Exec() {
    MSG message;
    // GetMessageA gives 0 for WM_QUIT and -1 for an error; the comparison ends the loop on both.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

void SaverApp::EndNow() {
    // Nothing of the saver runs once it has begun giving things back; what it took goes back
    // here (the song's device) or went back in CloseDown (pointer, mode, flag).
    if (window_)
        window_->Detach();
    // ExitProcess runs no destructors of this object, so the player has to be released by hand,
    // after Detach has cut the window off from the saver that uses it.
    sound_.reset();
    ExitProcess(0);
}

} // namespace glimmer::windows_saver
