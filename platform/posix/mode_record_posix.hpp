// The record of a run's display-mode switches in the user's runtime folder: what lets the next
// start repair a display that a dead run left switched, even when its supervisor died too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "display/mode_guard.hpp"

namespace glimmer::posix {

// One record per user and X display, in $XDG_RUNTIME_DIR. The folder must be the user's own and
// closed to others; the record is the user's only (0600), is never written through a link or
// into a file not ours, and is replaced whole: a reader sees the old text or the new one.
class PosixModeRecord final : public ModeRecordFile {
  public:
    // Nothing, with why set, without a private runtime folder.
    static std::optional<PosixModeRecord> ForDisplay(const char *display, std::string &why);
    ~PosixModeRecord() override;
    PosixModeRecord(PosixModeRecord &&other) noexcept;
    PosixModeRecord &operator=(PosixModeRecord &&) = delete;
    PosixModeRecord(const PosixModeRecord &) = delete;

    bool Write(std::string_view text) override;
    std::optional<std::string> Read() const override;
    void Remove() override;

    const std::string &Name() const { return name_; }

  private:
    PosixModeRecord(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    int folder_;
    std::string name_;
};

} // namespace glimmer::posix
