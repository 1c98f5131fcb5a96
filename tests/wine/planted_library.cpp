// A library planted beside the Windows programs under the name of a system library (winmm.dll,
// wininet.dll, ...), as a download folder or an uninstaller's temporary folder may hold one. It
// exports nothing; loaded into a process, it leaves a marker file beside itself, named after it
// with ".loaded" added, holding the loading program's path.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t path[MAX_PATH + 8] = {};
    const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return TRUE;
    lstrcatW(path, L".loaded");
    HANDLE marker = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker != INVALID_HANDLE_VALUE) {
        wchar_t program[MAX_PATH] = {};
        const DWORD got = GetModuleFileNameW(nullptr, program, MAX_PATH);
        DWORD written = 0;
        WriteFile(marker, program, got * sizeof(wchar_t), &written, nullptr);
        CloseHandle(marker);
    }
    return TRUE;
}
