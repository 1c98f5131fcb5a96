// The Windows settings store over the registry's ANSI functions.
#include "registry_store.hpp"

#include <windows.h>

#include <vector>

namespace glimmer::win32 {

namespace {

// Owns an open registry key.
class Key {
  public:
    // A Key holds at most one handle: Out() hands its address to one opening call, and a second
    // opening through the same Key would overwrite the first handle without closing it.
    Key() = default;
    // After a failed open key_ is still null, so there is nothing to close.
    ~Key() {
        if (key_)
            RegCloseKey(key_);
    }
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;
    HKEY *Out() { return &key_; }
    HKEY Get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

const char *TypeName(DWORD type) {
    switch (type) {
    case REG_SZ:
        return "REG_SZ";
    case REG_EXPAND_SZ:
        return "REG_EXPAND_SZ";
    case REG_MULTI_SZ:
        return "REG_MULTI_SZ";
    case REG_DWORD:
        return "REG_DWORD";
    case REG_QWORD:
        return "REG_QWORD";
    case REG_BINARY:
        return "REG_BINARY";
    case REG_NONE:
        return "REG_NONE";
    default:
        return "other";
    }
}

} // namespace

// The path is relative to HKEY_CURRENT_USER and follows the place where Visual Basic's SaveSetting
// keeps its values. Application "A" and section "B" give Software\VB and VBA Program Settings\A\B.
std::string RegistrySettingsStore::KeyPath(std::string_view application, std::string_view section) {
    std::string path = "Software\\VB and VBA Program Settings\\";
    path += application;
    path += '\\';
    path += section;
    return path;
}

// The result tells two cases apart: nothing when the section's key cannot be opened or holds no
// such value, and an empty string when a value is there but cannot be used.
std::optional<std::string> RegistrySettingsStore::Read(std::string_view application,
                                                       std::string_view section,
                                                       std::string_view key) {
    Key section_key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(application, section).c_str(), 0, KEY_QUERY_VALUE,
                      section_key.Out()) != ERROR_SUCCESS)
        return std::nullopt;
    // A string_view need not end in a zero, which the registry functions require, hence the copy.
    const std::string name(key);
    DWORD type = 0, size = 0;
    // With no buffer this query only reports the type and the size in bytes.
    LONG status = RegQueryValueExA(section_key.Get(), name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    // The captures are by reference, so the trace shows type and size as they stand when the
    // damage is found.
    const auto damaged = [&](const char *why) -> std::optional<std::string> {
        trace_.Event("settings.damaged", {{"section", section},
                                          {"key", key},
                                          {"type", TypeName(type)},
                                          {"bytes", static_cast<long long>(size)},
                                          {"why", why}});
        return std::string();
    };
    if (status != ERROR_SUCCESS)
        return damaged("unreadable");
    if (type != REG_SZ)
        return damaged("type");
    // The limit is checked before the buffer is allocated, so a huge value costs no memory.
    if (size > kLongestValue)
        return damaged("length");
    // The value may change between the two queries; a value grown past the buffer is damaged too.
    std::vector<char> bytes(size + 1, '\0');
    // Goes in as the room available and comes back as the bytes delivered. For "abc" stored with
    // its zero, size and got are both 4, and the cut below leaves 3 characters.
    DWORD got = size;
    status = RegQueryValueExA(section_key.Get(), name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE *>(bytes.data()), &got);
    if (status != ERROR_SUCCESS || type != REG_SZ || got > size)
        return damaged(status == ERROR_MORE_DATA ? "length" : "unreadable");
    // A string stored without its terminating zero, or with one inside, ends at the first zero.
    std::string text(bytes.data(), got);
    if (const auto zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return text;
}

// Creates the section's key if it is missing. A failure at either step ends up in the trace only;
// the caller is not told.
void RegistrySettingsStore::Write(std::string_view application, std::string_view section,
                                  std::string_view key, std::string_view value) {
    Key section_key;
    LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath(application, section).c_str(), 0,
                                  nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                                  section_key.Out(), nullptr);
    if (status == ERROR_SUCCESS) {
        const std::string name(key), text(value);
        // REG_SZ data include the terminating zero, so "abc" is written as 4 bytes.
        status = RegSetValueExA(section_key.Get(), name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE *>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1));
    }
    if (status != ERROR_SUCCESS)
        trace_.Event(
            "settings.write_failed",
            {{"section", section}, {"key", key}, {"error", static_cast<long long>(status)}});
}

} // namespace glimmer::win32
