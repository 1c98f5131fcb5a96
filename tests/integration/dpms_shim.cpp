// Test-only stand-in for the X server's DPMS extension, loaded with LD_PRELOAD: the monitor's power
// level is read from the file named by DPMS_SHIM_STATE ("on", "standby", "suspend", "off", or
// "disabled" for DPMS switched off while the monitor is on), so a test can power the monitor down
// on a server that has no DPMS.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct PowerState {
    CARD16 level = DPMSModeOn;
    BOOL enabled = True;
};

PowerState ReadState() {
    PowerState state;
    const char *path = std::getenv("DPMS_SHIM_STATE");
    std::FILE *file = path ? std::fopen(path, "r") : nullptr;
    if (!file)
        return state;
    char word[16] = {};
    if (std::fscanf(file, "%15s", word) == 1) {
        if (std::strcmp(word, "standby") == 0)
            state.level = DPMSModeStandby;
        else if (std::strcmp(word, "suspend") == 0)
            state.level = DPMSModeSuspend;
        else if (std::strcmp(word, "off") == 0)
            state.level = DPMSModeOff;
        else if (std::strcmp(word, "disabled") == 0)
            state.enabled = False;
    }
    std::fclose(file);
    return state;
}

} // namespace

extern "C" {

Bool DPMSQueryExtension(Display *, int *event_base, int *error_base) {
    *event_base = 0;
    *error_base = 0;
    return True;
}

Bool DPMSCapable(Display *) { return True; }

Status DPMSInfo(Display *, CARD16 *power_level, BOOL *state) {
    const PowerState now = ReadState();
    *power_level = now.level;
    *state = now.enabled;
    return 1;
}
}
