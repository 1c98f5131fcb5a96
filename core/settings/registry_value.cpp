// The reading rules of registry values.
#include "settings/registry_value.hpp"

namespace glimmer {

// The type is judged first, so a value wrong in both ways reports "type". Null means readable; a
// value of exactly the longest length still is.
const char *RegistryValueProblem(std::uint32_t type, std::size_t bytes) {
    if (type != kRegSz)
        return "type";
    if (bytes > kLongestRegistryValue)
        return "length";
    return nullptr;
}

RegistryValueText ReadRegistryValue(std::uint32_t type, std::string_view bytes) {
    if (const char *problem = RegistryValueProblem(type, bytes.size()))
        return {std::string(), problem};
    // The text ends at the first NUL, so bytes after it are dropped; with no NUL, find gives npos
    // and substr takes everything.
    return {std::string(bytes.substr(0, bytes.find('\0'))), nullptr};
}

const char *RegistryTypeName(std::uint32_t type) {
    switch (type) {
    case kRegSz:
        return "REG_SZ";
    case kRegExpandSz:
        return "REG_EXPAND_SZ";
    case kRegMultiSz:
        return "REG_MULTI_SZ";
    case kRegDword:
        return "REG_DWORD";
    case kRegQword:
        return "REG_QWORD";
    case kRegBinary:
        return "REG_BINARY";
    case kRegNone:
        return "REG_NONE";
    default:
        return "other";
    }
}

} // namespace glimmer
