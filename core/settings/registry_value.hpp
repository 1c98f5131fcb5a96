// How a value found in the Windows registry becomes a setting's text: the reading rules, kept apart
// from the registry calls so that they can be tested and fuzzed on any platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace glimmer {

// The registry's value types, with the numbers the registry gives them.
enum RegistryType : std::uint32_t {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegMultiSz = 7,
    kRegQword = 11,
};

// Longest value, in bytes with its terminating zero, that reads as a setting.
inline constexpr std::size_t kLongestRegistryValue = 32768;

// A setting as read from one registry value: its text, or why the value is damaged ("type",
// "length"), in which case the text is empty and the settings schema falls back from it.
struct RegistryValueText {
    std::string text;
    const char *damaged = nullptr;
};

// Why a value of this type and size cannot hold a setting, or nullptr when it can: only REG_SZ
// holds one, and no longer than kLongestRegistryValue bytes.
const char *RegistryValueProblem(std::uint32_t type, std::size_t bytes);

// The setting held by a value of this type and these bytes. A string stored without its
// terminating zero is taken whole; one with a zero inside ends at the first zero.
RegistryValueText ReadRegistryValue(std::uint32_t type, std::string_view bytes);

// The type's name as the registry's tools spell it, "other" for one not listed above.
const char *RegistryTypeName(std::uint32_t type);

} // namespace glimmer
