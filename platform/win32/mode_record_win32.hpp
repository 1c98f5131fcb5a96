// The record of a run's display-mode switches in the user's local application-data folder: what
// lets the next start repair a display that a dead run left switched, even when its supervisor
// died with it (the end of the whole process tree).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glimmer::win32 {

// "<local app data>\Glimmerfall\display.record", the user's own folder. The record is replaced
// whole (a reader sees the old text or the new one) and never written through a link.
class Win32ModeRecord {
  public:
    // Nothing, with why set, when the folder cannot be had.
    static std::optional<Win32ModeRecord> InLocalAppData(std::string &why);

    bool Write(std::string_view text);
    // The record's text; nothing when there is none or it is not a plain file.
    std::optional<std::string> Read() const;
    void Remove();
    // Removes the record only while it still holds text, so that a record a later run wrote stays.
    void RemoveIfHolding(std::string_view text);
    const std::string &Path() const { return path_; }

  private:
    explicit Win32ModeRecord(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

} // namespace glimmer::win32
