// Text handed between the core's UTF-8 and the system's UTF-16: every text the programs give the
// system or get from it (paths, settings, captions, the message) crosses here, so that letters
// outside the ANSI code page (a user folder "Łukasz", a message "Снег") survive.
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

inline std::string WideToUtf8(std::wstring_view text) {
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                            length, nullptr, nullptr);
    return narrow;
}

// The face a font of the dialogs is made in at a DPI. "MS Sans Serif" is a bitmap face drawn for
// 96 dots per inch: above that its few larger strikes break the proportions of a caption to the
// twips it was laid out in (the blanks that make room for the "Stop sound after" box come out
// narrower than the box). Its outline successor of the same metrics, "Microsoft Sans Serif",
// takes its place there, as in the system's own dialogs.
inline std::string FaceAtDpi(std::string_view family, int dpi) {
    if (dpi > 96 && family == "MS Sans Serif")
        return "Microsoft Sans Serif";
    return std::string(family);
}

} // namespace glimmer::win32
