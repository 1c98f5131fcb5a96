// Value types shared by every subsystem: 16-bit Booleans, colour values, sizes and rectangles.
#pragma once

#include <cstdint>

namespace glimmer {

// A Boolean as the saver stores and compares it: True is -1, False is 0.
using Bool16 = std::int16_t;
inline constexpr Bool16 kTrue = -1;
inline constexpr Bool16 kFalse = 0;

constexpr Bool16 ToBool16(bool b) { return b ? kTrue : kFalse; }

// A colour laid out 0x00BBGGRR, red in the lowest byte. -1 means no colour: a pixel that could
// not be read or painted.
using ColorValue = std::int32_t;
inline constexpr ColorValue kInvalidColor = -1;

constexpr ColorValue MakeColor(int red, int green, int blue) {
    return static_cast<ColorValue>((blue & 0xFF) << 16 | (green & 0xFF) << 8 | (red & 0xFF));
}
constexpr int RedOf(ColorValue c) { return c & 0xFF; }
constexpr int GreenOf(ColorValue c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(ColorValue c) { return (c >> 16) & 0xFF; }

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const Size &, const Size &) = default;
};

// A rectangle of pixels: its top-left pixel and its size.
struct PixelRect {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect &, const PixelRect &) = default;
};

} // namespace glimmer
