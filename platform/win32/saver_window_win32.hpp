// The saver window on Windows: a borderless window covering the screen, with its persistent image
// (picture and labels) and its screen image (what the user sees, snow included), both 32-bit DIB
// sections. Its timers are Win32Timer's (timer_win32.hpp), its ticks handed on here.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <vector>

#include "common/once.hpp"
#include "common/trace.hpp"
#include "monitor_covers_win32.hpp"
#include "picture_file_win32.hpp"
#include "ports/window.hpp"

namespace glimmer {
class SaverWindow;
}

namespace glimmer::win32 {

class Win32SaverWindow final : public Window, public SaverView, public PixelSurface {
  public:
    // topmost: above every window that is not topmost itself. The window is made hidden, with
    // the caption "Snow", and covers the screen when shown.
    Win32SaverWindow(HINSTANCE instance, Picture builtin_picture, bool topmost, const Trace &trace);
    ~Win32SaverWindow() override;
    Win32SaverWindow(const Win32SaverWindow &) = delete;
    Win32SaverWindow &operator=(const Win32SaverWindow &) = delete;

    // Posted to the window when the supervising process has gone: the run ends as when the
    // window is closed from outside.
    static constexpr UINT kSupervisorGoneMessage = WM_APP + 1;

    HWND Handle() const { return window_; }
    // Where the window's input and its end go.
    void Attach(SaverWindow *core, std::function<void()> end_program);
    // What the WM_TIMER of a window timer (Win32Timer, id 1 to 4) calls.
    void SetTimerHandler(UINT_PTR id, std::function<void()> on_tick);
    // Calls into the core from an event.
    void Dispatch(const std::function<void(SaverWindow &)> &call);
    // Stops every call into the core: the program is ending.
    void Detach() { core_ = nullptr; }
    // Keeps covering the screen when the display mode changes.
    void SetCoversScreen(bool covers) { covers_screen_ = covers; }
    // Where the window goes (the saver's monitor) and the covers of the other monitors, which
    // show and hide with it and are planned again when the display changes.
    void SetMonitors(Win32MonitorCovers *monitors) { monitors_ = monitors; }
    // The saver's monitor in desktop coordinates.
    RECT SaverArea();

    // Window
    void Show() override;
    // ShowCursor counts as the core does, and the core calls only on a change: one step each.
    void SetPointerShown(bool shown) override;
    Size ClientSize() const override;
    void ProcessPendingEvents() override;
    PixelSurface *DrawingSurface() override { return this; }
    void EndProgram() override;

    // PixelSurface: the screen image, a DIB section; each rectangle presented is one BitBlt.
    PixelBuffer Pixels() override;
    void Present(const std::vector<PixelRect> &rects) override;
    PresentCover Cover() const override { return PresentCover::Bands; }

    // SaverView
    bool SetPicture(const std::string &path) override;
    void SetLabel(LabelId id, const LabelState &state) override;

    // How many characters of label text the window has drawn so far (for tests and benchmarks).
    std::uint64_t LabelCharactersDrawn() const { return label_characters_drawn_; }

  private:
    // A 32-bit top-down DIB section selected into a memory device context.
    struct Image {
        HDC dc = nullptr;
        HBITMAP bitmap = nullptr;
        HGDIOBJ previous = nullptr;
        std::uint32_t *bits = nullptr;
        int width = 0, height = 0;
        void Make(int w, int h);
        void Free();
    };
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
    void Resize(int width, int height);
    // Draws back colour, picture and labels into the persistent image inside the area, and asks
    // for a repaint there.
    void Recompose(const RECT &area);
    void Paint();

    HINSTANCE instance_;
    const Trace &trace_;
    HWND window_ = nullptr;
    HDC window_dc_ = nullptr;
    SaverWindow *core_ = nullptr;
    std::function<void()> end_program_;
    std::array<std::function<void()>, 5> timer_handlers_{};
    bool covers_screen_ = false;
    Win32MonitorCovers *monitors_ = nullptr;
    Once first_move_;
    Picture picture_;
    Image persistent_;
    Image screen_;
    std::array<LabelState, kLabelCount> labels_{};
    // How much of each label's text its rectangle shows, in UTF-16 units; kUnknown until first
    // drawn.
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    std::array<std::size_t, kLabelCount> shown_length_ = [] {
        std::array<std::size_t, kLabelCount> lengths{};
        lengths.fill(kUnknown);
        return lengths;
    }();
    std::uint64_t label_characters_drawn_ = 0;
};

// A picture of the program's resources (a BMP) as a 32-bit image.
Picture PictureFromBitmap(HBITMAP bitmap);

} // namespace glimmer::win32
