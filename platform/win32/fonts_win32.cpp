// The fonts of a window's controls at the window's DPI.
#include "fonts_win32.hpp"

#include "common/convert.hpp"
#include "text_win32.hpp"

namespace glimmer::win32 {

// Makes fonts on demand and keeps them by face, size, weight and DPI, so equal requests share one
// handle. The cache owns the handles: callers must not delete them.
Win32FontCache::~Win32FontCache() {
    for (const auto &[key, font] : fonts_)
        DeleteObject(font);
}

HFONT Win32FontCache::At(std::string_view face, double points, bool bold, int dpi) {
    Key key{std::string(face), points, bold, dpi};
    if (const auto found = fonts_.find(key); found != fonts_.end())
        return found->second;
    LOGFONTW font{};
    // A negative height asks for the character height without internal leading: 12 points at 96
    // DPI give 12 * 96 / 72 = 16, so -16.
    font.lfHeight = -NearestInt(points * dpi / 72.0);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(font.lfFaceName, Utf8ToWide(FaceAtDpi(face, dpi)).c_str(), LF_FACESIZE);
    return fonts_[std::move(key)] = CreateFontIndirectW(&font);
}

void Win32FontCache::KeepOnly(int dpi) {
    for (auto font = fonts_.begin(); font != fonts_.end();) {
        if (font->first.dpi != dpi) {
            DeleteObject(font->second);
            font = fonts_.erase(font);
        } else {
            ++font;
        }
    }
}

} // namespace glimmer::win32
