// A pixel surface over a 32-bit image in memory.
#include "snow/raster_surface.hpp"

namespace glimmer {

ColorValue RasterSurface::GetPixel(std::int32_t x, std::int32_t y) {
    if (!Visible(x, y))
        return kInvalidColor;
    return FromPixel(PixelAt(view_, x, y));
}

ColorValue RasterSurface::SetPixel(std::int32_t x, std::int32_t y, ColorValue color) {
    if (!Visible(x, y))
        return kInvalidColor;
    WritePixel(view_, x, y, ToPixel(color));
    // The top byte is dropped, as ToPixel drops it: 0x12345678 is stored as 0xFF785634 and
    // returned as 0x00345678, which GetPixel would also read back.
    return color & 0x00FFFFFF;
}

void RasterSurface::SetPixelV(std::int32_t x, std::int32_t y, ColorValue color) {
    SetPixel(x, y, color);
}

std::optional<RasterView> RasterSurface::Raster() {
    // Without pixels there is no view to give, and Snowfall::WithPixels falls back to the virtual
    // calls.
    if (!view_.pixels)
        return std::nullopt;
    return view_;
}

} // namespace glimmer
