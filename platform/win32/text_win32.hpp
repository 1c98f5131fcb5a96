// Text handed between the core's UTF-8 and the system's UTF-16, where the system's ANSI calls
// cannot carry it (such as the copyright sign in a window caption).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace glimmer::win32 {

inline std::wstring Utf8ToWide(std::string_view text) {
    if (text.empty())
        return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            length);
    return wide;
}

} // namespace glimmer::win32
