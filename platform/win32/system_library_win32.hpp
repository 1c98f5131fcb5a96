// Libraries of the system, loaded only from the system folder. The programs' import tables name
// only libraries that Windows always takes from there (its known DLLs: kernel32, user32, gdi32,
// advapi32, shell32, ole32, msvcrt); every other library is loaded here, at run time, from the
// system folder, so that a library of the same name beside the program (in a download folder, or
// an uninstaller's temporary folder) never runs inside it.
#pragma once

#include <windows.h>

#include <commctrl.h>

namespace glimmer::win32 {

// Limits the process's library search to the system folder, for the libraries loaded later by
// the program and by the system's own libraries (winmm's MCI drivers, the imaging codecs). The
// first thing each program does.
inline void LoadLibrariesOnlyFromSystemFolder() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// The system folder's library of this name, loaded once for the process's life; nullptr when
// there is none.
inline HMODULE SystemLibrary(const wchar_t *name) {
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// A function of a system library, as F, or nullptr when the library or the function is missing.
template <class F> F SystemFunction(const wchar_t *library, const char *name) {
    const HMODULE module = SystemLibrary(library);
    if (!module)
        return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

// InitCommonControlsEx of comctl32, which is no known DLL either: the programs' manifests ask for
// version 6, which the loader takes from the system's side-by-side store for a name without a
// folder; the search of the system folder only stands in where there is no manifest.
inline bool InitCommonControlsFromSystem(DWORD classes) {
    static const auto init =
        SystemFunction<decltype(&InitCommonControlsEx)>(L"comctl32.dll", "InitCommonControlsEx");
    INITCOMMONCONTROLSEX common{sizeof common, classes};
    return init && init(&common);
}

} // namespace glimmer::win32
