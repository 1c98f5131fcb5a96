// The snow's view of a surface's pixel buffer: reading and writing single pixels in the buffer's
// own format, and noting each write so that only what changed is presented.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ports/window.hpp"

namespace glimmer {

// A record of which pixels of an image were written, so that presenting it to the screen can copy
// just those instead of the whole image. It never allocates: past its capacity it only notes that
// it overflowed, and the whole image counts as changed.
struct PixelJournal {
    std::uint32_t *offsets = nullptr; // pixel offsets from the image's first pixel
    std::size_t capacity = 0;
    std::size_t count = 0;
    bool overflowed = false;

    void Note(std::ptrdiff_t offset) {
        if (count < capacity)
            offsets[count++] = static_cast<std::uint32_t>(offset);
        else
            overflowed = true;
    }
    void Clear() {
        count = 0;
        overflowed = false;
    }
};

// A buffer of 0xFFRRGGBB words as the snowfall's hot loop reaches it, with no call per pixel.
struct RasterView {
    std::uint32_t *pixels = nullptr;
    std::int32_t stride = 0; // in pixels
    std::int32_t clip_left = 0;
    std::int32_t clip_top = 0;
    std::int32_t clip_right = 0;
    std::int32_t clip_bottom = 0;
    PixelJournal *journal = nullptr; // when set, every write is noted in it
};

inline RasterView RasterOf(const PixelBuffer &b, PixelJournal *journal) {
    return {static_cast<std::uint32_t *>(b.pixels),
            b.stride,
            b.clip_left,
            b.clip_top,
            b.clip_right,
            b.clip_bottom,
            journal};
}

// Colour values (0x00BBGGRR) to and from the image's 0xFFRRGGBB words: the same byte swap.
// Written as a whole byte reversal and a shift, which compilers turn into two instructions.
inline std::uint32_t SwapRedBlue(std::uint32_t v) {
    const std::uint32_t reversed = v >> 24 | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | v << 24;
    return reversed >> 8;
}
inline std::uint32_t ToPixel(ColorValue color) {
    return 0xFF000000u | SwapRedBlue(static_cast<std::uint32_t>(color));
}
inline ColorValue FromPixel(std::uint32_t pixel) {
    return static_cast<ColorValue>(SwapRedBlue(pixel));
}
// A 16-bit display keeps the highest 5, 6 and 5 bits of red, green and blue, and shows the rest
// as 0: what it realises for a requested colour.
inline std::uint16_t ToRgb565(ColorValue c) {
    return static_cast<std::uint16_t>((RedOf(c) >> 3) << 11 | (GreenOf(c) >> 2) << 5 |
                                      BlueOf(c) >> 3);
}
inline ColorValue FromRgb565(std::uint16_t v) {
    return MakeColor((v >> 11) << 3, (v >> 5 & 0x3F) << 2, (v & 0x1F) << 3);
}

inline bool InClip(const RasterView &v, std::int32_t x, std::int32_t y) {
    return static_cast<std::uint32_t>(x - v.clip_left) <
               static_cast<std::uint32_t>(v.clip_right - v.clip_left) &&
           static_cast<std::uint32_t>(y - v.clip_top) <
               static_cast<std::uint32_t>(v.clip_bottom - v.clip_top);
}
inline std::uint32_t PixelAt(const RasterView &v, std::int32_t x, std::int32_t y) {
    return v.pixels[static_cast<std::ptrdiff_t>(y) * v.stride + x];
}
inline void WritePixel(const RasterView &v, std::int32_t x, std::int32_t y, std::uint32_t pixel) {
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y) * v.stride + x;
    v.pixels[offset] = pixel;
    if (v.journal)
        v.journal->Note(offset);
}

// Single pixels of a buffer in any format: -1 outside the clip, and no change there.
struct BufferPixels {
    PixelBuffer b;
    PixelJournal *journal = nullptr;

    bool Visible(std::int32_t x, std::int32_t y) const {
        return b.pixels && x >= b.clip_left && x < b.clip_right && y >= b.clip_top &&
               y < b.clip_bottom;
    }
    ColorValue Get(std::int32_t x, std::int32_t y) const {
        if (!Visible(x, y))
            return kInvalidColor;
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * b.stride + x;
        switch (b.format) {
        case PixelFormat::Xrgb8888:
            return FromPixel(static_cast<const std::uint32_t *>(b.pixels)[at]);
        case PixelFormat::Xbgr8888:
            return static_cast<ColorValue>(static_cast<const std::uint32_t *>(b.pixels)[at] &
                                           0x00FFFFFFu);
        case PixelFormat::Rgb565:
            return FromRgb565(static_cast<const std::uint16_t *>(b.pixels)[at]);
        }
        return kInvalidColor;
    }
    void Set(std::int32_t x, std::int32_t y, ColorValue c) const {
        if (!Visible(x, y))
            return;
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * b.stride + x;
        switch (b.format) {
        case PixelFormat::Xrgb8888:
            static_cast<std::uint32_t *>(b.pixels)[at] = ToPixel(c);
            break;
        case PixelFormat::Xbgr8888:
            static_cast<std::uint32_t *>(b.pixels)[at] =
                static_cast<std::uint32_t>(c) & 0x00FFFFFFu;
            break;
        case PixelFormat::Rgb565:
            static_cast<std::uint16_t *>(b.pixels)[at] = ToRgb565(c);
            break;
        }
        if (journal)
            journal->Note(at);
    }
};

// A surface over an image in memory that no window shows (the benchmarks): nothing to present.
class MemorySurface final : public PixelSurface {
  public:
    MemorySurface() = default;
    explicit MemorySurface(PixelBuffer buffer) : buffer_(buffer) {}
    PixelBuffer Pixels() override { return buffer_; }
    void Present(const std::vector<PixelRect> &) override {}
    PresentCover Cover() const override { return PresentCover::None; }

  private:
    PixelBuffer buffer_;
};

} // namespace glimmer
