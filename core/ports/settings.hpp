// The settings store's port: text values under section and key, and what became of a write.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace glimmer {

// Why a value did not reach the settings store's lasting storage.
enum class StoreFault {
    None,
    DiskFull, // no room left where the settings live
    ReadOnly, // the settings, their folder or their file system may not be changed
    Damaged,  // the stored settings cannot be read and could not be set aside: they are left alone
    Other,
};

// What became of one write: stored for good, or not and why.
struct StoreWrite {
    StoreFault fault = StoreFault::None;
    std::string detail; // the system's own words for the cause, when it has any
    bool ok() const { return fault == StoreFault::None; }
};

// The per-user settings store of one application: text values under section and key. Each
// platform's store is made for its application (the saver's is kApplication, "GlimmerQ"), so
// no call names it.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> Read(std::string_view section, std::string_view key) = 0;
    // Stores the value for good, or reports why it could not; never reports a write that did not
    // reach lasting storage as done. Whether a failed value reads back is the store's own affair.
    virtual StoreWrite Write(std::string_view section, std::string_view key,
                             std::string_view value) = 0;
    // Where the settings live (a file, a registry key), as a user would look for them; empty
    // when there is nothing to show.
    virtual std::string Location() const { return {}; }
    // Writes made between BeginBatch and CommitBatch may be held back and stored together, in one
    // change of the lasting storage; reads in between see them. Such a Write reports only a
    // failure it already knows of; CommitBatch reports whether the rest reached lasting storage.
    // A store that writes each value at once needs neither.
    virtual void BeginBatch() {}
    virtual StoreWrite CommitBatch() { return {}; }
    // When Read cannot give the whole of the text held under the key (a value the store reads
    // only in part), the length in bytes of what is held; nothing when Read gives it whole.
    virtual std::optional<std::size_t> HeldInPart(std::string_view /*section*/,
                                                  std::string_view /*key*/) {
        return std::nullopt;
    }
};

} // namespace glimmer
