// Presenting a window's screen image through shared memory with the X server.
#include "shared_image_x11.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace glimmer::x11 {

namespace {

// Rectangles in one clip request of the core protocol's largest size (256 KB, 8 bytes each).
constexpr std::size_t kMostClipRects = 32000;

template <class T> struct Freed {
    T *reply;
    ~Freed() { std::free(reply); }
    T *operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

// Whether the window's pixels are 32-bit words with red, green and blue where the image keeps
// them (0x00RRGGBB in the host's byte order).
bool PixelsLikeImage(xcb_connection_t *c, xcb_window_t window, std::uint8_t &depth) {
    const Freed<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)};
    const Freed<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)};
    if (!geometry || !attributes)
        return false;
    depth = geometry->depth;
    const xcb_setup_t *setup = xcb_get_setup(c);
    const std::uint16_t one = 1;
    const bool little_endian = *reinterpret_cast<const std::uint8_t *>(&one) == 1;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != little_endian)
        return false;
    bool words = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            words = f.data->bits_per_pixel == 32;
    if (!words)
        return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != depth)
                continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == attributes->visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                           v.data->blue_mask == 0xFF;
        }
    return false;
}

} // namespace

std::unique_ptr<X11SharedImage> X11SharedImage::Create(void *xcb_connection, unsigned long window,
                                                       Size size) {
    auto *c = static_cast<xcb_connection_t *>(xcb_connection);
    if (!c || size.width <= 0 || size.height <= 0)
        return nullptr;
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(c, &xcb_shm_id);
    std::uint8_t depth = 0;
    if (!shm || !shm->present || !PixelsLikeImage(c, static_cast<xcb_window_t>(window), depth))
        return nullptr;
    const std::size_t bytes =
        static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return nullptr;
    void *memory = shmat(id, nullptr, 0);
    std::unique_ptr<X11SharedImage> image(new X11SharedImage);
    const std::uint32_t segment = xcb_generate_id(c);
    xcb_generic_error_t *error = nullptr;
    if (memory != reinterpret_cast<void *>(-1))
        error = xcb_request_check(c, xcb_shm_attach_checked(c, segment, id, 0));
    // Marked for removal at once: the segment goes when both sides have let go of it, even if
    // the program is killed.
    shmctl(id, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void *>(-1))
        return nullptr;
    if (error) { // a server on another machine, for one
        std::free(error);
        shmdt(memory);
        return nullptr;
    }
    image->connection_ = c;
    image->window_ = window;
    image->segment_ = segment;
    image->depth_ = depth;
    image->pixels_ = static_cast<std::uint32_t *>(memory);
    image->size_ = size;
    image->gc_ = xcb_generate_id(c);
    const std::uint32_t no_exposures = 0;
    xcb_create_gc(c, image->gc_, static_cast<xcb_window_t>(window), XCB_GC_GRAPHICS_EXPOSURES,
                  &no_exposures);
    return image;
}

X11SharedImage::~X11SharedImage() {
    auto *c = static_cast<xcb_connection_t *>(connection_);
    xcb_free_gc(c, gc_);
    xcb_shm_detach(c, segment_);
    xcb_flush(c);
    shmdt(pixels_);
}

void X11SharedImage::Present(const std::vector<PixelRect> &rects) {
    static_assert(sizeof(ClipRect) == sizeof(xcb_rectangle_t));
    if (rects.empty())
        return;
    auto *c = static_cast<xcb_connection_t *>(connection_);
    // One request per rectangle would cost the server more than copying a few hundred pixels
    // each; instead the rectangles become the clip of one copy of the area that holds them all.
    clip_.clear();
    std::int32_t left = size_.width, top = size_.height, right = 0, bottom = 0;
    for (const PixelRect &r : rects) {
        clip_.push_back({static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top),
                         static_cast<std::uint16_t>(r.width),
                         static_cast<std::uint16_t>(r.height)});
        left = std::min(left, r.left);
        top = std::min(top, r.top);
        right = std::max(right, r.left + r.width);
        bottom = std::max(bottom, r.top + r.height);
    }
    if (left >= right || top >= bottom)
        return;
    if (clip_.size() <= kMostClipRects) {
        // The cover comes in bands: the server takes the rectangles as they are, without
        // sorting them into bands itself, its largest single cost per frame otherwise.
        xcb_set_clip_rectangles(c, XCB_CLIP_ORDERING_YX_BANDED, gc_, 0, 0,
                                static_cast<std::uint32_t>(clip_.size()),
                                reinterpret_cast<const xcb_rectangle_t *>(clip_.data()));
    } else { // more than one plain request holds: the whole area, unclipped
        const std::uint32_t none = XCB_NONE;
        xcb_change_gc(c, gc_, XCB_GC_CLIP_MASK, &none);
    }
    xcb_shm_put_image(
        c, static_cast<xcb_window_t>(window_), gc_, static_cast<std::uint16_t>(size_.width),
        static_cast<std::uint16_t>(size_.height), static_cast<std::uint16_t>(left),
        static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(right - left),
        static_cast<std::uint16_t>(bottom - top), static_cast<std::int16_t>(left),
        static_cast<std::int16_t>(top), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    // The server reads the segment when it gets to the request; a round trip means it has.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace glimmer::x11
