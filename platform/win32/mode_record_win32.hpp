// The record of a run's display-mode switches in the user's local application-data folder: what
// lets the next start repair a display that a dead run left switched, even when its supervisor
// died with it (the end of the whole process tree).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "display/mode_guard.hpp"

namespace glimmer::win32 {

// "<local app data>\Glimmerfall\display.record", the user's own folder.
class Win32ModeRecord final : public ModeRecordFile {
  public:
    // Nothing, with why set, when the folder cannot be had.
    static std::optional<Win32ModeRecord> InLocalAppData(std::string &why);

    bool Write(std::string_view text) override;
    std::optional<std::string> Read() const override;
    void Remove() override;
    const std::string &Path() const { return path_; }

  private:
    explicit Win32ModeRecord(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

} // namespace glimmer::win32
