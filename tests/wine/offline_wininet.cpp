// A stand-in for the system's wininet.dll that reports the machine offline, so that the Windows
// tests can run the feedback program's offline path unchanged: the test puts it in the system
// folder in place of Wine's own, loaded natively by feedback.exe only (system_library_stand_in).
#include <windows.h>

extern "C" __declspec(dllexport) BOOL WINAPI InternetGetConnectedState(LPDWORD flags, DWORD) {
    if (flags)
        *flags = 0;
    return FALSE;
}
