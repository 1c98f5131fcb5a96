// A stand-in for the display settings dialog in the Windows tests: a window whose handle the saver
// gets with /p. It writes its handle to a file, then reports its client area and each child
// window's place there every 100 ms. A file "<report>.grow" makes its client area larger; a file
// "<report>.close" makes it destroy its window and end.
// Usage: preview_host REPORT_FILE [TITLE]
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// This path, set once in main, ties the program together: the report goes to it, and the files
// that steer the window are it plus a suffix. After a first report from main, each timer tick
// looks for those files and then reports again, until destroying the window posts the quit message
// that ends main's loop.
std::string g_report;

bool Exists(const std::string &path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

BOOL CALLBACK WriteChild(HWND child, LPARAM out) {
    char title[64] = {};
    GetWindowTextA(child, title, sizeof title);
    RECT r{};
    GetWindowRect(child, &r);
    // The RECT is mapped as two points from the screen to the child's own parent, which for a
    // nested child is not the host, since EnumChildWindows descends into children too.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT *>(&r), 2);
    std::fprintf(reinterpret_cast<FILE *>(out), "child \"%s\" %ld %ld %ld %ld visible=%d\n", title,
                 r.left, r.top, r.right - r.left, r.bottom - r.top, IsWindowVisible(child) ? 1 : 0);
    return TRUE;
}

void Report(HWND window) {
    // Written under another name, closed, then moved over the old report, so that a reader does
    // not meet a half-written one.
    const std::string temporary = g_report + ".new";
    FILE *out = std::fopen(temporary.c_str(), "w");
    if (!out)
        return;
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::fprintf(out, "host %llu client %ld %ld at %ld %ld\n",
                 static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)), client.right,
                 client.bottom, origin.x, origin.y);
    EnumChildWindows(window, WriteChild, reinterpret_cast<LPARAM>(out));
    std::fclose(out);
    MoveFileExA(temporary.c_str(), g_report.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Takes the client area's size and adds the frame: with a 3 pixel border, a width of 152 becomes
// -3 to 155, so the window is made 158 wide.
void ClientSize(HWND window, int width, int height) {
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, GetWindowLongA(window, GWL_STYLE), FALSE,
                       GetWindowLongA(window, GWL_EXSTYLE));
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_TIMER:
        // Tested first: if both files exist, the window ends without growing or reporting. This
        // file is left in place.
        if (Exists(g_report + ".close")) {
            DestroyWindow(window);
            return 0;
        }
        if (Exists(g_report + ".grow")) {
            // Removed so that one request resizes once; the report below then shows the new size
            // in the same tick.
            DeleteFileA((g_report + ".grow").c_str());
            ClientSize(window, 200, 150);
        }
        Report(window);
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
    if (argc < 2)
        return 2;
    g_report = argv[1];
    const char *title = argc > 2 ? argv[2] : "Preview Host";
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = "GlimmerfallTestHost";
    RegisterClassA(&window_class);
    HWND window = CreateWindowExA(0, window_class.lpszClassName, title,
                                  WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN, 40, 40, 300, 200,
                                  nullptr, nullptr, window_class.hInstance, nullptr);
    if (!window)
        return 1;
    // Sized while still hidden, replacing the provisional 300 x 200 outer size.
    ClientSize(window, 152, 112);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    Report(window);
    SetTimer(window, 1, 100, nullptr);
    MSG message;
    // Stops on WM_QUIT (0) and on an error (-1) alike.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
