// The display-mode port on Windows.
#include "display_modes_win32.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "display/mode_guard.hpp"

namespace glimmer::win32 {

namespace {

// The record's classic size: every field up to and including dmDisplayFrequency.
constexpr WORD kRecordSize = 124;
// Ties the 124 to the structure's real layout: dmDisplayFrequency starts at byte 120 and is 4
// bytes long. If the layout differed, the build would stop here instead of cutting records at the
// wrong field.
static_assert(offsetof(DEVMODEA, dmDisplayFrequency) + sizeof(DWORD) == kRecordSize);
// Switch at once without writing the user's stored display settings (not CDS_UPDATEREGISTRY).
constexpr DWORD kSwitchFlags = 0x80000000;

// dmSize has to be set before the system fills the record. The zeroed dmDriverExtra says that no
// room for driver data follows the structure.
DEVMODEA EmptyRecord() {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = kRecordSize;
    return mode;
}

// The length is passed explicitly because the record holds zero bytes, at which a plain C string
// would end.
std::string RecordBytes(const DEVMODEA &mode) {
    return std::string(reinterpret_cast<const char *>(&mode), kRecordSize);
}

// Takes exactly 124 bytes; at another length it returns false and leaves mode untouched.
bool RecordFromBytes(std::string_view bytes, DEVMODEA &mode) {
    if (bytes.size() != kRecordSize)
        return false;
    mode = EmptyRecord();
    std::memcpy(&mode, bytes.data(), kRecordSize);
    // The copy has just overwritten both size fields with what the text held. They are set again
    // so that the record never claims driver data, which is not kept in it.
    mode.dmSize = kRecordSize;
    mode.dmDriverExtra = 0;
    return true;
}

// The mode's key (what the guard compares) and its record.
std::string Configuration(const DEVMODEA &mode,
                          std::vector<std::pair<std::string, std::string>> others = {}) {
    // A mode of 1024 by 768 at 32 bits and 60 Hz gives "1024x768x32@60". Position and orientation
    // are not part of the key.
    const std::string key =
        std::to_string(mode.dmPelsWidth) + "x" + std::to_string(mode.dmPelsHeight) + "x" +
        std::to_string(mode.dmBitsPerPel) + "@" + std::to_string(mode.dmDisplayFrequency);
    return ConfigurationText(key, {RecordBytes(mode), std::move(others)});
}

// Where a monitor is and what it shows, as far as the layout is concerned.
std::string Placement(const DEVMODEA &mode) {
    // For example "1920x1080x32@60+1920+0r0" for a monitor to the right of a primary 1920 wide.
    // PutBack compares these texts, so records that differ in other fields count as equal.
    return std::to_string(mode.dmPelsWidth) + "x" + std::to_string(mode.dmPelsHeight) + "x" +
           std::to_string(mode.dmBitsPerPel) + "@" + std::to_string(mode.dmDisplayFrequency) + "+" +
           std::to_string(mode.dmPosition.x) + "+" + std::to_string(mode.dmPosition.y) + "r" +
           std::to_string(mode.dmDisplayOrientation);
}

// The monitors of the desktop other than the primary, with their modes in force.
std::vector<std::pair<std::string, std::string>> OtherDevices() {
    std::vector<std::pair<std::string, std::string>> devices;
    DISPLAY_DEVICEA device{};
    device.cb = sizeof device;
    for (DWORD n = 0; EnumDisplayDevicesA(nullptr, n, &device, 0); ++n) {
        // Devices that are not part of the desktop have no place in the layout, and the primary is
        // set by its own call.
        if (!(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) ||
            (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE))
            continue;
        DEVMODEA mode = EmptyRecord();
        // A monitor whose mode cannot be read is left out, so it is not put back later either.
        if (EnumDisplaySettingsExA(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode, 0))
            devices.emplace_back(device.DeviceName, RecordBytes(mode));
    }
    return devices;
}

std::optional<DEVMODEA> DeviceInForce(const std::string &device) {
    DEVMODEA mode = EmptyRecord();
    if (!EnumDisplaySettingsExA(device.c_str(), ENUM_CURRENT_SETTINGS, &mode, 0))
        return std::nullopt;
    return mode;
}

// One monitor set again to its record, when it differs; traced when it had to be.
bool PutBack(const std::string &device, const std::string &bytes, const Trace *trace) {
    DEVMODEA wanted;
    if (!RecordFromBytes(bytes, wanted))
        return false;
    const auto before = DeviceInForce(device);
    // A monitor already in place is not set again and leaves no trace event. One whose mode cannot
    // be read does not count as in place, so the change is still tried.
    if (before && Placement(*before) == Placement(wanted))
        return true;
    // The position is part of the record: set it explicitly so that it counts.
    wanted.dmFields |= DM_POSITION | DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG result =
        ChangeDisplaySettingsExA(device.c_str(), &wanted, nullptr, kSwitchFlags, nullptr);
    // Success is judged by reading the monitor again, not by the call's result, which goes to the
    // trace only.
    const auto after = DeviceInForce(device);
    const bool ok = after && Placement(*after) == Placement(wanted);
    if (trace)
        trace->Event<"display.layout">({{"monitor", device},
                                        {"was", Placement(wanted)},
                                        {"found", before ? Placement(*before) : "none"},
                                        {"result", static_cast<long long>(result)},
                                        {"now", after ? Placement(*after) : "none"},
                                        {"ok", ok}});
    return ok;
}

} // namespace

bool Win32DisplayModes::EnumerateMode(std::int32_t n, DisplayModeRecord &record) {
    DEVMODEA mode = EmptyRecord();
    // A negative n must be turned away before the cast: -1 would become ENUM_CURRENT_SETTINGS and
    // return the mode in force instead of ending the enumeration.
    if (n < 0 || !EnumDisplaySettingsA(nullptr, static_cast<DWORD>(n), &mode))
        return false;
    record.width = static_cast<std::int32_t>(mode.dmPelsWidth);
    record.height = static_cast<std::int32_t>(mode.dmPelsHeight);
    record.bits_per_pixel = static_cast<std::int32_t>(mode.dmBitsPerPel);
    record.refresh_rate = static_cast<std::int32_t>(mode.dmDisplayFrequency);
    record.platform = RecordBytes(mode);
    return true;
}

ScreenSettings Win32DisplayModes::CurrentScreen() {
    ScreenSettings screen;
    HDC dc = GetDC(nullptr);
    if (!dc)
        return screen;
    screen.width = GetDeviceCaps(dc, HORZRES);
    screen.height = GetDeviceCaps(dc, VERTRES);
    screen.bits_per_pixel = GetDeviceCaps(dc, BITSPIXEL);
    screen.refresh_rate = GetDeviceCaps(dc, VREFRESH);
    ReleaseDC(nullptr, dc);
    return screen;
}

bool Win32DisplayModes::SwitchTo(const DisplayModeRecord &record) {
    DEVMODEA mode;
    if (!RecordFromBytes(record.platform, mode))
        return false;
    // Read before the change, since afterwards it would describe the new mode. If it cannot be
    // read, the switch still goes ahead but neither report line is written.
    const auto from = CurrentConfiguration();
    // Taken once only: by a second switch the first may already have moved these monitors, and
    // that layout must not become the one to return to.
    if (!others_)
        others_ = OtherDevices();
    if (reporter_ && from)
        reporter_->Report(ModeSwitchLedger::StartingLine(*from, Configuration(mode)));
    const bool ok = ChangeDisplaySettingsA(&mode, kSwitchFlags) == DISP_CHANGE_SUCCESSFUL;
    if (reporter_ && from)
        reporter_->Report(ModeSwitchLedger::FinishedLine(ok));
    // Runs after a refused switch too. Its outcome does not change the answer, which is about the
    // primary alone.
    PutOthersBack();
    return ok;
}

// others_ must hold a value here; SwitchTo fills it before calling.
void Win32DisplayModes::PutOthersBack() {
    for (const auto &[device, bytes] : *others_)
        PutBack(device, bytes, trace_);
}

std::optional<std::string> Win32DisplayModes::CurrentConfiguration() {
    DEVMODEA mode = EmptyRecord();
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        return std::nullopt;
    return Configuration(mode, OtherDevices());
}

bool Win32DisplayModes::ApplyConfiguration(const std::string &configuration) {
    // Every record is read before anything is set: a damaged text changes nothing.
    const auto records = ReadMonitorRecords(configuration);
    // scratch only receives the trial reading of the other monitors' records; its contents are not
    // used.
    DEVMODEA mode, scratch;
    if (!records || !RecordFromBytes(records->primary, mode) ||
        !std::all_of(records->others.begin(), records->others.end(), [&scratch](const auto &other) {
            return RecordFromBytes(other.second, scratch);
        }))
        return false;
    bool ok = ChangeDisplaySettingsA(&mode, kSwitchFlags) == DISP_CHANGE_SUCCESSFUL;
    // PutBack stands before && so that it runs for each monitor even when the primary or an
    // earlier monitor has failed.
    for (const auto &[device, bytes] : records->others)
        ok = PutBack(device, bytes, nullptr) && ok;
    return ok;
}

} // namespace glimmer::win32
