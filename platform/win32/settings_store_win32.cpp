// The Windows settings store over the registry's wide-character functions. The registry holds
// REG_SZ as UTF-16 whichever functions wrote it (a value written through the ANSI functions by an
// older version was converted on storage), and the core's text is UTF-8: the two meet here.
#include "settings_store_win32.hpp"

#include <windows.h>

#include <vector>

#include "settings/registry_value.hpp"
#include "text_win32.hpp"

namespace glimmer::win32 {

namespace {

// Owns an open registry key.
class Key {
  public:
    Key() = default;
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

static_assert(kRegSz == REG_SZ && kRegExpandSz == REG_EXPAND_SZ && kRegBinary == REG_BINARY &&
              kRegDword == REG_DWORD && kRegMultiSz == REG_MULTI_SZ && kRegQword == REG_QWORD &&
              kRegNone == REG_NONE);

constexpr const char *kRoot = "Software\\VB and VBA Program Settings\\";

StoreWrite Failed(LONG status) {
    StoreWrite result;
    switch (status) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        result.fault = StoreFault::DiskFull;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        result.fault = StoreFault::ReadOnly;
        break;
    default:
        result.fault = StoreFault::Other;
    }
    wchar_t text[256] = {};
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(status), 0, text, sizeof text / sizeof *text, nullptr)) {
        result.detail = WideToUtf8(text);
        while (!result.detail.empty() &&
               (result.detail.back() == '\n' || result.detail.back() == '\r' ||
                result.detail.back() == ' '))
            result.detail.pop_back();
    } else {
        result.detail = "registry error " + std::to_string(status);
    }
    return result;
}

} // namespace

std::string Win32SettingsStore::KeyPath(std::string_view application, std::string_view section) {
    std::string path = kRoot;
    path += application;
    path += '\\';
    path += section;
    return path;
}

std::optional<std::string> Win32SettingsStore::Read(std::string_view section,
                                                    std::string_view key) {
    Key section_key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Utf8ToWide(KeyPath(application_, section)).c_str(), 0,
                      KEY_QUERY_VALUE, section_key.Out()) != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring name = Utf8ToWide(key);
    DWORD type = 0, size = 0;
    LONG status = RegQueryValueExW(section_key.Get(), name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    // A string's length counts in characters, as the ANSI functions counted the bytes of an ANSI
    // string; any other type's in bytes.
    const auto length = [&type](DWORD bytes) -> DWORD {
        return type == REG_SZ ? bytes / sizeof(wchar_t) : bytes;
    };
    const auto damaged = [&](const char *why) -> std::optional<std::string> {
        trace_.Event<"settings.damaged">({{"section", section},
                                          {"key", key},
                                          {"type", RegistryTypeName(type)},
                                          {"bytes", static_cast<long long>(length(size))},
                                          {"why", why}});
        return std::string();
    };
    if (status != ERROR_SUCCESS)
        return damaged("unreadable");
    if (const char *problem = RegistryValueProblem(type, length(size)))
        return damaged(problem);
    // The value may change between the two queries; a value grown past the buffer is damaged too.
    std::vector<wchar_t> chars(size / sizeof(wchar_t) + 2, L'\0');
    DWORD got = size;
    status = RegQueryValueExW(section_key.Get(), name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE *>(chars.data()), &got);
    if (status != ERROR_SUCCESS || got > size)
        return damaged(status == ERROR_MORE_DATA ? "length" : "unreadable");
    // A string stored without its terminating zero is taken whole; one with a zero inside ends at
    // the first zero (the reading rules' own, applied to the UTF-8 text).
    const std::wstring_view wide(chars.data(), got / sizeof(wchar_t));
    std::string text = WideToUtf8(wide.substr(0, wide.find(L'\0')));
    if (type == REG_SZ)
        text.push_back('\0');
    RegistryValueText value = ReadRegistryValue(type, text);
    if (value.damaged)
        return damaged(value.damaged);
    return std::move(value.text);
}

StoreWrite Win32SettingsStore::Write(std::string_view section, std::string_view key,
                                     std::string_view value) {
    Key section_key;
    LONG status = RegCreateKeyExW(
        HKEY_CURRENT_USER, Utf8ToWide(KeyPath(application_, section)).c_str(), 0, nullptr,
        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, section_key.Out(), nullptr);
    if (status != ERROR_SUCCESS)
        return Failed(status);
    const std::wstring name = Utf8ToWide(key), text = Utf8ToWide(value);
    status = RegSetValueExW(section_key.Get(), name.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE *>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS)
        return Failed(status);
    // The registry writes its hives in its own time; a value is done only once it is on disk.
    if (status = RegFlushKey(section_key.Get()); status != ERROR_SUCCESS)
        return Failed(status);
    return {};
}

std::string Win32SettingsStore::Location() const {
    std::string path = std::string("HKEY_CURRENT_USER\\") + kRoot;
    path += application_;
    return path;
}

} // namespace glimmer::win32
