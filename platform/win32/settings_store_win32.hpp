// The Windows settings store: the current user's registry, one key per application and section.
#pragma once

#include <string>

#include "common/trace.hpp"
#include "ports/settings.hpp"
#include "settings/registry_value.hpp"
#include "settings/settings_schema.hpp"

namespace glimmer::win32 {

// Keeps section S of application A (the saver's unless told) under
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\A\S, each setting a REG_SZ value.
// A value of another type, or one longer than any setting can be, reads as damaged text (empty),
// which the settings schema takes as a value to fall back from; it is traced once and never
// overwritten behind the user's back except by a write of that very setting.
class Win32SettingsStore final : public SettingsStore {
  public:
    explicit Win32SettingsStore(const Trace &trace, std::string_view application = kApplication)
        : trace_(trace), application_(application) {}

    std::optional<std::string> Read(std::string_view section, std::string_view key) override;
    // Stored for good once the key is flushed to the user's registry hive.
    StoreWrite Write(std::string_view section, std::string_view key,
                     std::string_view value) override;
    std::string Location() const override;

    // The key below HKEY_CURRENT_USER that holds a section.
    static std::string KeyPath(std::string_view application, std::string_view section);
    // Longest value, in bytes with its terminating zero, that reads as a setting.
    static constexpr unsigned long kLongestValue = kLongestRegistryValue;

  private:
    const Trace &trace_;
    const std::string application_;
};

} // namespace glimmer::win32
