// The saver window's ports: the window the core runs in, its screen image, what it shows besides
// the snow, its timers and the system's screen-saver flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.hpp"

namespace glimmer {

// How the words of a pixel buffer hold a colour.
enum class PixelFormat : std::uint8_t {
    Xrgb8888, // 32-bit words 0xFFRRGGBB: the usual X11, Qt, Wayland and Windows DIB layout
    Xbgr8888, // 32-bit words 0x00BBGGRR, a colour value's own layout
    Rgb565,   // 16-bit words, 5 bits of red (the highest), 6 of green, 5 of blue
};

// An image in memory that the core reads and writes pixel by pixel. Only the clip rectangle
// [clip_left, clip_right) x [clip_top, clip_bottom), which lies inside the image, is visible.
struct PixelBuffer {
    void *pixels = nullptr;  // nullptr: no image, so nothing can be read or painted
    std::int32_t stride = 0; // in pixels
    std::int32_t width = 0, height = 0;
    std::int32_t clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;
    PixelFormat format = PixelFormat::Xrgb8888;
};

// A whole image, all of it visible.
inline PixelBuffer WholeImage(void *pixels, std::int32_t stride, Size size,
                              PixelFormat format = PixelFormat::Xrgb8888) {
    return {pixels, stride, size.width, size.height, 0, 0, size.width, size.height, format};
}

// How the rectangles that present the written pixels are best cut for the window system.
enum class PresentCover : std::uint8_t {
    None,  // an image that no window shows: nothing is presented
    Cells, // many small rectangles in one request (an X11 clip, Wayland damage)
    Bands, // a few long ones, one copy each (Windows GDI)
};

// The saver window's screen image, as SDL offers a window's surface: a pixel buffer that the
// core draws on directly, and "present these rectangles" to put what it drew on the window.
class PixelSurface {
  public:
    virtual ~PixelSurface() = default;
    // Asked afresh for every pass over the image and never kept: a window may move its image (a
    // new size, memory shared with the display server).
    virtual PixelBuffer Pixels() = 0;
    // Puts these rectangles of the image on the window. They lie inside the image and do not
    // overlap; the list is valid only during the call.
    virtual void Present(const std::vector<PixelRect> &rects) = 0;
    virtual PresentCover Cover() const = 0;
};

// What the core needs of the window it runs in.
class Window {
  public:
    virtual ~Window() = default;
    virtual void Show() = 0;
    // Shows or hides the pointer over the window.
    virtual void SetPointerShown(bool shown) = 0;
    virtual Size ClientSize() const = 0;
    // Runs whatever input, timer and paint events are waiting, on this thread; they may call
    // back into the core.
    virtual void ProcessPendingEvents() = 0;
    // The screen image of the client area, which the snow draws on; nullptr when there is none.
    virtual PixelSurface *DrawingSurface() = 0;
    // Ends the program at once, from wherever it is. Does not return in a real program.
    virtual void EndProgram() = 0;
    // Whether the monitor the window is on is powered down (standby, suspend or off) by the
    // display's own power saving; a platform that cannot tell says no.
    virtual bool ScreenPoweredDown() { return false; }
};

// The saver window's overlay labels: each text is drawn twice, a front copy over a shadow.
enum class LabelId { Msg0, Msg1, Cal0, Cal1, Days0, Days1 };
inline constexpr int kLabelCount = 6;

struct LabelState {
    bool visible = false;
    std::string text;
    double font_points = 0; // 0: the label's own size
    friend bool operator==(const LabelState &, const LabelState &) = default;
};

// What the saver window shows besides the snow: its background picture and overlay labels.
// Changes are drawn into the window's persistent image and reach the screen with its next repaint.
class SaverView {
  public:
    virtual ~SaverView() = default;
    // Decodes a picture file and makes it the background, drawn at its own size from the top-left
    // corner. False, and the previous picture kept, when the file is missing or cannot be decoded.
    virtual bool SetPicture(const std::string &path) = 0;
    // Called only when the label changes.
    virtual void SetLabel(LabelId id, const LabelState &state) = 0;
};

// The system-wide "a screen saver is running" state; on X11 the saver's keyboard and pointer
// grabs stand for it.
class ScreenSaverFlag {
  public:
    virtual ~ScreenSaverFlag() = default;
    virtual void SetRunning(bool running) = 0;
};

// A window timer with a fixed period; its ticks arrive as calls into the core on the UI thread.
class Timer {
  public:
    virtual ~Timer() = default;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
};

} // namespace glimmer
