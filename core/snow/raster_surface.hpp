// A pixel surface over a 32-bit true-colour image in memory, such as a window's screen image.
#pragma once

#include "common/ports.hpp"

namespace glimmer {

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

class RasterSurface : public PixelSurface {
  public:
    RasterSurface() = default;
    explicit RasterSurface(RasterView view) : view_(view) {}
    // Points the surface at another image, for example after the window was resized.
    void SetView(RasterView view) { view_ = view; }
    const RasterView &View() const { return view_; }

    ColorValue GetPixel(std::int32_t x, std::int32_t y) override;
    // A 32-bit image shows every colour: the realised colour is the requested one's 24 bits.
    ColorValue SetPixel(std::int32_t x, std::int32_t y, ColorValue color) override;
    void SetPixelV(std::int32_t x, std::int32_t y, ColorValue color) override;
    std::optional<RasterView> Raster() override;

  private:
    bool Visible(std::int32_t x, std::int32_t y) const {
        return view_.pixels && InClip(view_, x, y);
    }
    RasterView view_;
};

} // namespace glimmer
