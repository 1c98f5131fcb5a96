// The saver window in a Wayland session: a surface on every output, on the compositor's overlay
// layer where it offers wlr layer-shell (all edges anchored, no exclusive zone, the keyboard taken
// exclusively), else a full-screen xdg-shell window on each output. The saver's own surface shows
// the persistent image and the snow; the others are black. Input on any of them reaches the core.
#pragma once

#include <QImage>
#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/trace.hpp"
#include "ports/window.hpp"
#include "saver_canvas_qt.hpp"
#include "startup/mode_rules.hpp"

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_pointer;
struct wl_keyboard;
struct xdg_wm_base;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace glimmer {
class SaverWindow;
}

namespace glimmer::wayland {

struct LayerShell;
struct Listeners;

// Whether the compositor named by WAYLAND_DISPLAY takes a connection.
bool CompositorAnswers();

class WaylandSaverWindow final : public Window,
                                 public SaverView,
                                 public ScreenSaverFlag,
                                 public PixelSurface {
  public:
    // Connects to the compositor named by WAYLAND_DISPLAY and makes a surface on the saver's
    // output and on every other output, each configured but not yet shown. nullptr, and the
    // reason traced, when no compositor answers or it offers too little to cover the screen.
    static std::unique_ptr<WaylandSaverWindow> Create(std::function<QImage()> builtin_picture,
                                                      const ModeRules &rules, const Trace &trace);
    ~WaylandSaverWindow() override;
    WaylandSaverWindow(const WaylandSaverWindow &) = delete;
    WaylandSaverWindow &operator=(const WaylandSaverWindow &) = delete;

    // Where the window's input and its end go.
    void Attach(SaverWindow *core, std::function<void()> end_program);
    // From now on no event reaches the core.
    void Detach() { core_ = nullptr; }
    // Calls into the core from an event, then puts what changed on the screen.
    void Dispatch(const std::function<void(SaverWindow &)> &call);
    // Takes every surface off the screen at once.
    void Withdraw();

    // Window
    void Show() override;
    void SetPointerShown(bool shown) override;
    // In buffer pixels: an output scaled by 2 gets buffers of its full resolution.
    Size ClientSize() const override;
    void ProcessPendingEvents() override;
    PixelSurface *DrawingSurface() override { return this; }
    void EndProgram() override;

    // PixelSurface: the screen image; what is presented goes with the next frame.
    PixelBuffer Pixels() override;
    void Present(const std::vector<PixelRect> &rects) override;
    PresentCover Cover() const override { return PresentCover::Cells; }

    // SaverView
    bool SetPicture(const std::string &path) override;
    void SetLabel(LabelId id, const LabelState &state) override;

    // ScreenSaverFlag: the surfaces hold the keyboard and pointer from the moment they show; the
    // flag only reports it.
    void SetRunning(bool running) override;

    struct Output;
    struct Surface;
    struct Buffer;

  private:
    friend struct Listeners;
    WaylandSaverWindow(std::function<QImage()> builtin_picture, const ModeRules &rules,
                       const Trace &trace);
    bool Connect();
    void MakeSurface(Output &output, bool saver);
    void Configured(Surface &surface, std::int32_t width, std::int32_t height);
    void SizeSaverImages();
    void ShowCover(Surface &surface);
    void DropSurface(Surface &surface);
    // Reads and handles whatever the compositor sent, without waiting.
    void Pump();
    // Puts the persistent image's changes into the screen image, and the screen image's changes
    // on the saver's surface.
    void Present();
    Buffer *FreeBuffer(Surface &surface, bool reuse_only);
    void Flush();

    const Trace &trace_;
    const ModeRules rules_;
    SaverWindow *core_ = nullptr;
    std::function<void()> end_program_;

    wl_display *display_ = nullptr;
    wl_registry *registry_ = nullptr;
    wl_compositor *compositor_ = nullptr;
    std::uint32_t compositor_version_ = 0;
    wl_shm *shm_ = nullptr;
    wl_seat *seat_ = nullptr;
    wl_pointer *pointer_ = nullptr;
    wl_keyboard *keyboard_ = nullptr;
    LayerShell *layer_shell_ = nullptr;
    xdg_wm_base *wm_base_ = nullptr;
    bool use_layer_shell_ = false;
    bool ready_ = false; // the first surfaces are made: outputs that come later get covers
    bool shown_ = false;
    bool keyboard_focus_traced_ = false;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<std::unique_ptr<Surface>> surfaces_;
    Surface *saver_surface_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool resize_pending_ = false;

    xkb_context *xkb_context_ = nullptr;
    xkb_keymap *xkb_keymap_ = nullptr;
    xkb_state *xkb_state_ = nullptr;
    bool keymap_latin_ = false;

    bool pointer_hidden_ = false;
    std::uint32_t pointer_serial_ = 0;
    bool pointer_inside_ = false;

    qt::QtSaverCanvas canvas_;
    QImage screen_;
    // What the core presented of the screen image since the last frame.
    std::vector<PixelRect> presented_;
    // What the compositor has not been told of yet: rectangles of the screen image.
    std::vector<PixelRect> damage_;
    bool damage_all_ = false;
};

} // namespace glimmer::wayland
