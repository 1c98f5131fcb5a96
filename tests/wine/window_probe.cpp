// Looks at the windows of the programs under test from outside, as the Windows tests need it:
// where a window's client area is on the screen, which control has the keyboard focus, and what
// its controls say. Input itself comes from the X server (xdotool), as a user's would.
// Usage:
//   window_probe client TITLE   client area of the visible top-level window titled TITLE (a
//                               title ending in * matches by its beginning), then the whole
//                               window's: "x y width height wx wy wwidth wheight"
//   window_probe focus TITLE    the focused control: "class x y text", x and y in the client area
//   window_probe texts TITLE    every child window, one a line: "class text", CR and LF as \r \n
//   window_probe gone TITLE     waits until no such window is visible
//   window_probe item N         the screen point in the middle of entry N of the open drop-down
//                               list of a combo box: "x y"
//   window_probe layout TITLE setup|feedback
//                               the layout checks of layout_check.hpp against the core's table
//                               of the configuration dialog or of the feedback form: a line
//                               "dpi D controls N texts M table_fonts F", one line per fault,
//                               then "ink NAME x y width height text_width" per visible
//                               single-line label; exits with 1 when there is a fault
//   window_probe click CLASS    posts a left button's release to the visible window of that class
//   window_probe move CLASS     posts a mouse move to it (for windows that the X server's pointer
//                               cannot reach: Wine confines it to a full-screen window)
// Each waits up to 10 s for the window and exits with 1 when it never comes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "layout_check.hpp"

namespace {

std::wstring Wide(const char *text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

std::string Utf8(const std::wstring &text) {
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), length, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Asked of the window itself: another process's edit control keeps its text to itself, and
// GetWindowText would only see the window's caption.
std::wstring TextOf(HWND hwnd) {
    wchar_t text[4096] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        2000, &copied);
    return text;
}

std::string Escaped(const std::wstring &text) {
    std::string out;
    for (char c : Utf8(text)) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

struct Search {
    std::wstring title;
    bool prefix = false;
    HWND found = nullptr;
};

BOOL CALLBACK Match(HWND hwnd, LPARAM param) {
    auto *search = reinterpret_cast<Search *>(param);
    if (!IsWindowVisible(hwnd))
        return TRUE;
    const std::wstring title = TextOf(hwnd);
    const bool matches =
        search->prefix ? title.rfind(search->title, 0) == 0 : title == search->title;
    if (matches) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND Find(const char *pattern) {
    Search search;
    search.title = Wide(pattern);
    if (!search.title.empty() && search.title.back() == L'*') {
        search.title.pop_back();
        search.prefix = true;
    }
    EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND Await(const char *pattern) {
    for (int i = 0; i < 100; ++i) {
        if (HWND hwnd = Find(pattern))
            return hwnd;
        Sleep(100);
    }
    return nullptr;
}

std::string ClassOf(HWND hwnd) {
    char name[128] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
    std::printf("%s %s\n", ClassOf(child).c_str(), Escaped(TextOf(child)).c_str());
    return TRUE;
}

} // namespace

int main(int argc, char **argv) {
    // Another program's windows in their own pixels, whatever the DPI.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (argc == 4 && std::strcmp(argv[1], "layout") == 0) {
        HWND window = Await(argv[2]);
        if (!window) {
            std::fprintf(stderr, "no window titled %s\n", argv[2]);
            return 1;
        }
        const bool setup = std::strcmp(argv[3], "setup") == 0;
        const int dpi = static_cast<int>(GetDpiForWindow(window));
        const auto report = glimmer::test::CheckLayout(window, dpi,
                                                       setup ? glimmer::test::SetupDialogRules()
                                                             : glimmer::test::FeedbackRules());
        std::printf("dpi %d controls %d texts %d table_fonts %d\n", dpi, report.controls,
                    report.texts, report.table_fonts);
        for (const std::string &problem : report.problems)
            std::printf("%s\n", problem.c_str());
        for (const auto &ink : report.ink)
            std::printf("ink %s %ld %ld %ld %ld %d\n", ink.name.c_str(), ink.screen.left,
                        ink.screen.top, ink.screen.right - ink.screen.left,
                        ink.screen.bottom - ink.screen.top, ink.text_width);
        std::fflush(stdout);
        return report.problems.empty() ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_probe client|focus|texts|gone TITLE, item N, "
                             "click|move CLASS, or layout TITLE setup|feedback\n");
        return 2;
    }
    const std::string command = argv[1];
    if (command == "item") {
        HWND list = nullptr;
        for (int i = 0; i < 100 && !list; ++i) {
            list = FindWindowA("ComboLBox", nullptr);
            if (list && !IsWindowVisible(list))
                list = nullptr;
            if (!list)
                Sleep(100);
        }
        if (!list) {
            std::fprintf(stderr, "no open list\n");
            return 1;
        }
        // Asked by value: another process's list cannot fill in a rectangle of ours.
        const int index = std::atoi(argv[2]);
        const auto top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
        const auto height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, index, 0));
        RECT client{};
        GetClientRect(list, &client);
        POINT point{client.right / 2, (index - top) * height + height / 2};
        ClientToScreen(list, &point);
        std::printf("%ld %ld\n", point.x, point.y);
        return 0;
    }
    if (command == "click" || command == "move") {
        HWND target = nullptr;
        for (int i = 0; i < 100 && !target; ++i) {
            target = FindWindowA(argv[2], nullptr);
            if (target && !IsWindowVisible(target))
                target = nullptr;
            if (!target)
                Sleep(100);
        }
        if (!target) {
            std::fprintf(stderr, "no visible window of class %s\n", argv[2]);
            return 1;
        }
        // A different place each time, as a moving pointer's.
        const auto spot = static_cast<WORD>(10 + GetTickCount() % 200);
        const BOOL posted = command == "click"
                                ? PostMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(spot, spot))
                                : PostMessageA(target, WM_MOUSEMOVE, 0, MAKELPARAM(spot, spot));
        return posted ? 0 : 1;
    }
    if (command == "gone") {
        for (int i = 0; i < 100; ++i) {
            if (!Find(argv[2]))
                return 0;
            Sleep(100);
        }
        return 1;
    }
    HWND window = Await(argv[2]);
    if (!window) {
        std::fprintf(stderr, "no window titled %s\n", argv[2]);
        return 1;
    }
    if (command == "client") {
        RECT client{};
        GetClientRect(window, &client);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        RECT frame{};
        GetWindowRect(window, &frame);
        std::printf("%ld %ld %ld %ld %ld %ld %ld %ld\n", origin.x, origin.y, client.right,
                    client.bottom, frame.left, frame.top, frame.right - frame.left,
                    frame.bottom - frame.top);
    } else if (command == "focus") {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ||
            !info.hwndFocus) {
            std::printf("none\n");
            return 0;
        }
        RECT r{};
        GetWindowRect(info.hwndFocus, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&r), 2);
        std::printf("%s %ld %ld %s\n", ClassOf(info.hwndFocus).c_str(), r.left, r.top,
                    Escaped(TextOf(info.hwndFocus)).c_str());
    } else if (command == "texts") {
        EnumChildWindows(window, PrintChild, 0);
    } else {
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
