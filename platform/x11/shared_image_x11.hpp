// A window's screen image in memory shared with the X server (MIT-SHM), presented to the window
// rectangle by rectangle. Plain C++ types only: the X headers stay in the source file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/types.hpp"

namespace glimmer::x11 {

class X11SharedImage {
  public:
    // An image of the given size for the window, on the application's X connection; nothing when
    // the server cannot share memory with us (a remote display, no MIT-SHM) or the window's
    // pixels are not 24-bit true colour in 32-bit words laid out as the image's.
    static std::unique_ptr<X11SharedImage> Create(void *xcb_connection, unsigned long window,
                                                  Size size);
    ~X11SharedImage();
    X11SharedImage(const X11SharedImage &) = delete;
    X11SharedImage &operator=(const X11SharedImage &) = delete;

    // 0xFFRRGGBB words, row after row.
    std::uint32_t *Pixels() const { return pixels_; }
    std::int32_t Stride() const { return size_.width; }
    Size ImageSize() const { return size_; }

    // Copies these parts of the image (disjoint, ordered by rows then columns) to the window, and
    // returns once the server has read them, so that the image may be written again at once.
    void Present(const std::vector<PixelRect> &rects);

  private:
    struct ClipRect { // laid out as the protocol's rectangle
        std::int16_t x, y;
        std::uint16_t width, height;
    };
    X11SharedImage() = default;
    std::vector<ClipRect> clip_;
    void *connection_ = nullptr;
    unsigned long window_ = 0;
    std::uint32_t gc_ = 0;
    std::uint32_t segment_ = 0;
    std::uint8_t depth_ = 0;
    std::uint32_t *pixels_ = nullptr;
    Size size_;
};

} // namespace glimmer::x11
