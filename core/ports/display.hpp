// The display's ports: the display modes the saver switches, the reports of each switch to the
// supervisor, the screen it gives back and the record a dead run leaves, and the black windows
// over the other monitors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimmer {

// One display mode as the platform enumerates it. The four numbers are all the catalogue reads;
// `platform` is whatever the platform needs to switch to exactly this mode again, opaque here.
struct DisplayModeRecord {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bits_per_pixel = 0;
    // Hertz; 0 and 1 stand for the hardware's default rate.
    std::int32_t refresh_rate = 0;
    std::string platform;
};

// The same four values, measured on the screen as it is now.
struct ScreenSettings {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bits_per_pixel = 0;
    std::int32_t refresh_rate = 0;
};

// The platform's side of display modes.
class DisplayModePort {
  public:
    virtual ~DisplayModePort() = default;
    // Fills record with mode number n (counted from 0 without gaps) of the saver's screen; false
    // for a number past the last mode.
    virtual bool EnumerateMode(std::int32_t n, DisplayModeRecord &record) = 0;
    virtual ScreenSettings CurrentScreen() = 0;
    // Switches the screen to the mode at once, leaving the user's stored configuration alone;
    // true when the platform confirms the mode is in force.
    virtual bool SwitchTo(const DisplayModeRecord &record) = 0;
};

// Where the saver reports each display-mode switch to its supervisor, one line at a time.
class ModeSwitchReporter {
  public:
    virtual ~ModeSwitchReporter() = default;
    virtual void Report(std::string_view line) = 0;
};

// The screen the supervisor gives back, read only when the verdict needs it.
class GuardedScreen {
  public:
    virtual ~GuardedScreen() = default;
    // The configuration in force; nothing when the screen cannot be read.
    virtual std::optional<std::string> CurrentConfiguration() = 0;
    // Sets the configuration; true when the screen shows it then.
    virtual bool Apply(const std::string &configuration) = 0;
};

// The record of a run's switches in the user's own folder, which lets the next start repair a
// display that a dead run left switched, even when its supervisor died too. Each platform keeps
// it where its rules say, replaced whole (a reader sees the old text or the new one) and never
// written through a link.
class ModeRecordFile {
  public:
    virtual ~ModeRecordFile() = default;
    // Replaces the record's text; false when it is not safely in place.
    virtual bool Write(std::string_view text) = 0;
    // The record's text; nothing when there is none, or it is not a plain file of ours.
    virtual std::optional<std::string> Read() const = 0;
    virtual void Remove() = 0;
    // Removes the record only while it still holds text, so that a record a later run wrote stays.
    void RemoveIfHolding(std::string_view text);
};

// One monitor as the platform lists it: its area in the desktop's coordinates.
struct MonitorArea {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    bool primary = false;
    friend bool operator==(const MonitorArea &, const MonitorArea &) = default;
};

// The platform's black cover windows, each shown whenever the saver window is.
class CoverWindows {
  public:
    using Id = std::uintptr_t; // the platform's window; 0 is none
    virtual ~CoverWindows() = default;
    // A new cover over monitor (its index in the list being planned); 0 when none can be made.
    virtual Id MakeCover(std::size_t monitor, const MonitorArea &area) = 0;
    virtual void PlaceCover(Id cover, const MonitorArea &area) = 0;
    virtual void DestroyCover(Id cover) = 0;
};

} // namespace glimmer
