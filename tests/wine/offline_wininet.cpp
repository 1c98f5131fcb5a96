// A stand-in for the system's wininet.dll that reports the machine offline, so that the Windows
// tests can run the feedback program's offline path unchanged: the test loads it in place of the
// system library (WINEDLLOVERRIDES=wininet=n) from a folder holding a copy of the program.
#include <windows.h>

extern "C" __declspec(dllexport) BOOL WINAPI InternetGetConnectedState(LPDWORD flags, DWORD) {
    if (flags)
        *flags = 0;
    return FALSE;
}
