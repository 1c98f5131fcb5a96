// The fonts of a window's controls at the window's DPI.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <string_view>

namespace glimmer::win32 {

// Each font is made once, on first use at a DPI, and deleted with the cache.
class Win32FontCache {
  public:
    Win32FontCache() = default;
    ~Win32FontCache();
    Win32FontCache(const Win32FontCache &) = delete;
    Win32FontCache &operator=(const Win32FontCache &) = delete;

    // The face (or the one shown in its place at that DPI) at points, bold or not.
    HFONT At(std::string_view face, double points, bool bold, int dpi);
    // Deletes the fonts made for any other DPI: once a window has moved to dpi and given its
    // controls their new fonts, nothing uses them.
    void KeepOnly(int dpi);

  private:
    struct Key {
        std::string face;
        double points = 0;
        bool bold = false;
        int dpi = 0;
        auto operator<=>(const Key &) const = default;
    };
    std::map<Key, HFONT> fonts_;
};

} // namespace glimmer::win32
