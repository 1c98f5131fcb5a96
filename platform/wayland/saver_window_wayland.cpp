// The saver window in a Wayland session.
#include "saver_window_wayland.hpp"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "display/monitors.hpp"
#include "keys_wayland.hpp"
#include "layer_shell_wayland.hpp"
#include "saver/saver_window.hpp"
#include "startup/window_system.hpp"
#include "xdg-shell-client-protocol.h"

namespace glimmer::wayland {

namespace {

constexpr std::size_t kMostBuffers = 3;  // the compositor may hold two while a third is drawn
constexpr std::size_t kMostDamage = 512; // beyond this many rectangles the whole surface counts
constexpr int kConfigureRoundTrips = 20;

} // namespace

bool CompositorAnswers() {
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    wl_display_disconnect(display);
    return true;
}

struct WaylandSaverWindow::Output {
    WaylandSaverWindow *owner = nullptr;
    wl_output *output = nullptr;
    std::uint32_t global = 0;
    std::string name;
    std::int32_t x = 0, y = 0, width = 0, height = 0; // the current mode, in pixels
    std::int32_t scale = 1;
    bool done = false;
    Surface *surface = nullptr;
};

struct WaylandSaverWindow::Buffer {
    Surface *surface = nullptr;
    wl_buffer *buffer = nullptr;
    std::uint32_t *pixels = nullptr;
    std::size_t bytes = 0;
    bool busy = false;
    // What of the screen image this buffer still lacks.
    bool stale_all = true;
    std::vector<PixelRect> stale_rects;
};

struct WaylandSaverWindow::Surface {
    WaylandSaverWindow *owner = nullptr;
    Output *output = nullptr;
    bool saver = false;
    wl_surface *surface = nullptr;
    LayerSurface *layer = nullptr;
    xdg_surface *xdg = nullptr;
    xdg_toplevel *toplevel = nullptr;
    bool configured = false;
    bool committed = false;                         // has shown a buffer
    std::int32_t width = 0, height = 0;             // in surface coordinates
    std::int32_t asked_width = 0, asked_height = 0; // a toplevel's size until its configure ends
    std::int32_t scale = 1;
    std::vector<std::unique_ptr<Buffer>> buffers;

    std::int32_t PixelWidth() const { return width * scale; }
    std::int32_t PixelHeight() const { return height * scale; }
};

// The compositor's events, each translated into a call of the saver.
struct Listeners {
    static void Global(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
                       std::uint32_t version) {
        auto &self = *static_cast<WaylandSaverWindow *>(data);
        const std::string_view what(interface);
        if (what == wl_compositor_interface.name) {
            self.compositor_version_ = std::min<std::uint32_t>(version, 4);
            self.compositor_ = static_cast<wl_compositor *>(wl_registry_bind(
                registry, name, &wl_compositor_interface, self.compositor_version_));
        } else if (what == wl_shm_interface.name) {
            self.shm_ =
                static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (what == wl_seat_interface.name && !self.seat_) {
            self.seat_ = static_cast<wl_seat *>(wl_registry_bind(
                registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
            wl_seat_add_listener(self.seat_, &kSeat, &self);
        } else if (what == wl_output_interface.name) {
            auto output = std::make_unique<WaylandSaverWindow::Output>();
            output->owner = &self;
            output->global = name;
            output->output = static_cast<wl_output *>(wl_registry_bind(
                registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 4)));
            output->name = "output-" + std::to_string(name);
            wl_output_add_listener(output->output, &kOutput, output.get());
            self.outputs_.push_back(std::move(output));
        } else if (what == kLayerShellInterface.name) {
            self.layer_shell_ = static_cast<LayerShell *>(wl_registry_bind(
                registry, name, &kLayerShellInterface, std::min(version, kLayerShellVersion)));
        } else if (what == xdg_wm_base_interface.name) {
            self.wm_base_ = static_cast<xdg_wm_base *>(
                wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
            xdg_wm_base_add_listener(self.wm_base_, &kWmBase, &self);
        }
    }
    static void GlobalRemove(void *, wl_registry *, std::uint32_t) {
        // An output that goes takes its layer surface with it (closed); a full-screen window moves
        // to another output.
    }
    static constexpr wl_registry_listener kRegistry{Global, GlobalRemove};

    static void Ping(void *, xdg_wm_base *base, std::uint32_t serial) {
        xdg_wm_base_pong(base, serial);
    }
    static constexpr xdg_wm_base_listener kWmBase{Ping};

    static void OutputGeometry(void *data, wl_output *, std::int32_t x, std::int32_t y,
                               std::int32_t, std::int32_t, std::int32_t, const char *, const char *,
                               std::int32_t) {
        auto &output = *static_cast<WaylandSaverWindow::Output *>(data);
        output.x = x;
        output.y = y;
    }
    static void OutputMode(void *data, wl_output *, std::uint32_t flags, std::int32_t width,
                           std::int32_t height, std::int32_t) {
        auto &output = *static_cast<WaylandSaverWindow::Output *>(data);
        if (flags & WL_OUTPUT_MODE_CURRENT) {
            output.width = width;
            output.height = height;
        }
    }
    static void OutputDone(void *data, wl_output *) {
        auto &output = *static_cast<WaylandSaverWindow::Output *>(data);
        using Surface = WaylandSaverWindow::Surface;
        output.done = true;
        WaylandSaverWindow &self = *output.owner;
        // An output plugged in while the saver runs is covered as well.
        if (self.ready_ && !output.surface && self.rules_.cover_other_monitors) {
            self.MakeSurface(output, false);
            self.Flush();
        }
        // A new scale gets buffers of the output's new resolution.
        Surface *surface = output.surface;
        if (surface && surface->surface && self.compositor_version_ >= 3 &&
            surface->scale != output.scale) {
            surface->scale = output.scale;
            wl_surface_set_buffer_scale(surface->surface, surface->scale);
            const std::int32_t width = surface->width, height = surface->height;
            surface->width = surface->height = 0; // so that the buffers are made afresh
            if (surface->configured)
                self.Configured(*surface, width, height);
        }
    }
    static void OutputScale(void *data, wl_output *, std::int32_t factor) {
        static_cast<WaylandSaverWindow::Output *>(data)->scale = factor > 0 ? factor : 1;
    }
    static void OutputName(void *data, wl_output *, const char *name) {
        static_cast<WaylandSaverWindow::Output *>(data)->name = name;
    }
    static void OutputDescription(void *, wl_output *, const char *) {}
    static constexpr wl_output_listener kOutput{OutputGeometry, OutputMode, OutputDone,
                                                OutputScale,    OutputName, OutputDescription};

    static void LayerConfigure(void *data, LayerSurface *layer, std::uint32_t serial,
                               std::uint32_t width, std::uint32_t height) {
        auto &surface = *static_cast<WaylandSaverWindow::Surface *>(data);
        AckConfigure(layer, serial);
        surface.owner->Configured(surface, static_cast<std::int32_t>(width),
                                  static_cast<std::int32_t>(height));
    }
    static void LayerClosed(void *data, LayerSurface *) {
        auto &surface = *static_cast<WaylandSaverWindow::Surface *>(data);
        surface.owner->trace_.Event<"wayland.closed">(
            {{"output", surface.output ? surface.output->name : ""}, {"saver", surface.saver}});
        WaylandSaverWindow &self = *surface.owner;
        if (surface.saver)
            self.Dispatch([](SaverWindow &core) { core.OnClosedFromOutside("closed"); });
        else
            self.DropSurface(surface);
    }
    static constexpr LayerSurfaceListener kLayerSurface{LayerConfigure, LayerClosed};

    static void ToplevelConfigure(void *data, xdg_toplevel *, std::int32_t width,
                                  std::int32_t height, wl_array *) {
        auto &surface = *static_cast<WaylandSaverWindow::Surface *>(data);
        surface.asked_width = width;
        surface.asked_height = height;
    }
    static void ToplevelClose(void *data, xdg_toplevel *) {
        auto &surface = *static_cast<WaylandSaverWindow::Surface *>(data);
        surface.owner->Dispatch([](SaverWindow &core) { core.OnClosedFromOutside("closed"); });
    }
    static constexpr xdg_toplevel_listener kToplevel{ToplevelConfigure, ToplevelClose, nullptr,
                                                     nullptr};
    static void XdgConfigure(void *data, xdg_surface *xdg, std::uint32_t serial) {
        auto &surface = *static_cast<WaylandSaverWindow::Surface *>(data);
        xdg_surface_ack_configure(xdg, serial);
        surface.owner->Configured(surface, surface.asked_width, surface.asked_height);
    }
    static constexpr xdg_surface_listener kXdgSurface{XdgConfigure};

    static void BufferRelease(void *data, wl_buffer *) {
        static_cast<WaylandSaverWindow::Buffer *>(data)->busy = false;
    }
    static constexpr wl_buffer_listener kBuffer{BufferRelease};

    static void SeatCapabilities(void *data, wl_seat *seat, std::uint32_t capabilities) {
        auto &self = *static_cast<WaylandSaverWindow *>(data);
        const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
        const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
        if (pointer && !self.pointer_) {
            self.pointer_ = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(self.pointer_, &kPointer, &self);
        } else if (!pointer && self.pointer_) {
            wl_pointer_destroy(self.pointer_);
            self.pointer_ = nullptr;
        }
        if (keyboard && !self.keyboard_) {
            self.keyboard_ = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(self.keyboard_, &kKeyboard, &self);
        } else if (!keyboard && self.keyboard_) {
            wl_keyboard_destroy(self.keyboard_);
            self.keyboard_ = nullptr;
        }
        self.trace_.Event<"wayland.seat">({{"pointer", pointer}, {"keyboard", keyboard}});
    }
    static void SeatName(void *, wl_seat *, const char *) {}
    static constexpr wl_seat_listener kSeat{SeatCapabilities, SeatName};

    static void PointerEnter(void *data, wl_pointer *pointer, std::uint32_t serial, wl_surface *,
                             wl_fixed_t, wl_fixed_t) {
        auto &self = *static_cast<WaylandSaverWindow *>(data);
        self.pointer_serial_ = serial;
        self.pointer_inside_ = true;
        // The pointer over the saver's surfaces is hidden by giving them no cursor image; the
        // compositor shows its own again wherever the pointer leaves them, and once they go.
        if (self.pointer_hidden_)
            wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    }
    static void PointerLeave(void *data, wl_pointer *, std::uint32_t, wl_surface *) {
        static_cast<WaylandSaverWindow *>(data)->pointer_inside_ = false;
    }
    static void PointerMotion(void *data, wl_pointer *, std::uint32_t, wl_fixed_t, wl_fixed_t) {
        static_cast<WaylandSaverWindow *>(data)->Dispatch(
            [](SaverWindow &core) { core.OnMouseMove(); });
    }
    static void PointerButton(void *data, wl_pointer *, std::uint32_t, std::uint32_t, std::uint32_t,
                              std::uint32_t state) {
        if (state == WL_POINTER_BUTTON_STATE_RELEASED)
            static_cast<WaylandSaverWindow *>(data)->Dispatch(
                [](SaverWindow &core) { core.OnMouseUp(); });
    }
    static void PointerAxis(void *, wl_pointer *, std::uint32_t, std::uint32_t, wl_fixed_t) {}
    static void PointerFrame(void *, wl_pointer *) {}
    static void PointerAxisSource(void *, wl_pointer *, std::uint32_t) {}
    static void PointerAxisStop(void *, wl_pointer *, std::uint32_t, std::uint32_t) {}
    static void PointerAxisDiscrete(void *, wl_pointer *, std::uint32_t, std::int32_t) {}
    static void PointerAxisValue120(void *, wl_pointer *, std::uint32_t, std::int32_t) {}
    static constexpr wl_pointer_listener kPointer{
        PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
        PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, PointerAxisValue120};

    static void KeyboardKeymap(void *data, wl_keyboard *, std::uint32_t format, std::int32_t fd,
                               std::uint32_t size) {
        auto &self = *static_cast<WaylandSaverWindow *>(data);
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
            void *text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (text != MAP_FAILED) {
                xkb_keymap *keymap = xkb_keymap_new_from_buffer(
                    self.xkb_context_, static_cast<const char *>(text),
                    strnlen(static_cast<const char *>(text), size), XKB_KEYMAP_FORMAT_TEXT_V1,
                    XKB_KEYMAP_COMPILE_NO_FLAGS);
                munmap(text, size);
                if (keymap) {
                    xkb_state_unref(self.xkb_state_);
                    xkb_keymap_unref(self.xkb_keymap_);
                    self.xkb_keymap_ = keymap;
                    self.xkb_state_ = xkb_state_new(keymap);
                    self.keymap_latin_ = FirstLayoutHasLatinLetters(keymap);
                }
            }
        }
        close(fd);
    }
    static void KeyboardEnter(void *data, wl_keyboard *, std::uint32_t, wl_surface *, wl_array *) {
        auto &self = *static_cast<WaylandSaverWindow *>(data);
        if (!self.keyboard_focus_traced_) {
            self.keyboard_focus_traced_ = true;
            self.trace_.Event<"wayland.keyboard">({{"focus", true}});
        }
    }
    static void KeyboardLeave(void *data, wl_keyboard *, std::uint32_t, wl_surface *) {
        static_cast<WaylandSaverWindow *>(data)->trace_.Event<"wayland.keyboard">(
            {{"focus", false}});
    }
    static void KeyboardKey(void *data, wl_keyboard *, std::uint32_t, std::uint32_t,
                            std::uint32_t key, std::uint32_t state) {
        auto &self = *static_cast<WaylandSaverWindow *>(data);
        if (state != WL_KEYBOARD_KEY_STATE_RELEASED)
            return; // keys act on their release; a held key repeats nothing on Wayland
        // Evdev codes, as xkbcommon numbers them; a key with no keymap yet ends the saver.
        const Key pressed =
            KeyOfKey(self.xkb_keymap_, self.xkb_state_, self.keymap_latin_, key + 8);
        self.Dispatch([pressed](SaverWindow &core) { core.OnKeyUp(pressed); });
    }
    static void KeyboardModifiers(void *data, wl_keyboard *, std::uint32_t, std::uint32_t depressed,
                                  std::uint32_t latched, std::uint32_t locked,
                                  std::uint32_t group) {
        auto &self = *static_cast<WaylandSaverWindow *>(data);
        if (self.xkb_state_)
            xkb_state_update_mask(self.xkb_state_, depressed, latched, locked, 0, 0, group);
    }
    static void KeyboardRepeat(void *, wl_keyboard *, std::int32_t, std::int32_t) {}
    static constexpr wl_keyboard_listener kKeyboard{KeyboardKeymap,    KeyboardEnter,
                                                    KeyboardLeave,     KeyboardKey,
                                                    KeyboardModifiers, KeyboardRepeat};
};

WaylandSaverWindow::WaylandSaverWindow(std::function<QImage()> builtin_picture,
                                       const ModeRules &rules, const Trace &trace)
    : trace_(trace), rules_(rules), canvas_(std::move(builtin_picture), rules.fit) {}

WaylandSaverWindow::~WaylandSaverWindow() {
    notifier_.reset();
    Withdraw();
    for (auto &output : outputs_)
        wl_output_destroy(output->output);
    if (pointer_)
        wl_pointer_destroy(pointer_);
    if (keyboard_)
        wl_keyboard_destroy(keyboard_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (layer_shell_)
        DestroyLayerShell(layer_shell_);
    if (wm_base_)
        xdg_wm_base_destroy(wm_base_);
    if (shm_)
        wl_shm_destroy(shm_);
    if (compositor_)
        wl_compositor_destroy(compositor_);
    if (registry_)
        wl_registry_destroy(registry_);
    xkb_state_unref(xkb_state_);
    xkb_keymap_unref(xkb_keymap_);
    xkb_context_unref(xkb_context_);
    if (display_)
        wl_display_disconnect(display_);
}

std::unique_ptr<WaylandSaverWindow>
WaylandSaverWindow::Create(std::function<QImage()> builtin_picture, const ModeRules &rules,
                           const Trace &trace) {
    std::unique_ptr<WaylandSaverWindow> saver(
        new WaylandSaverWindow(std::move(builtin_picture), rules, trace));
    if (!saver->Connect())
        return nullptr;
    return saver;
}

bool WaylandSaverWindow::Connect() {
    const auto unavailable = [this](const char *reason) {
        trace_.Event<"wayland.unavailable">({{"reason", reason}});
        return false;
    };
    display_ = wl_display_connect(nullptr);
    if (!display_)
        return unavailable("no-compositor");
    xkb_context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &Listeners::kRegistry, this);
    // The first round lists the globals, the second brings the outputs' and the seat's details.
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0)
        return unavailable("connection-lost");
    if (!compositor_ || !shm_)
        return unavailable("no-shared-memory-buffers");
    const char *forced = std::getenv("GLIMMERFALL_WAYLAND_SHELL");
    const WaylandShell shell =
        ChooseWaylandShell(layer_shell_ != nullptr, wm_base_ != nullptr,
                           forced ? std::optional<std::string_view>(forced) : std::nullopt);
    if (shell == WaylandShell::kNone)
        return unavailable("no-shell");
    use_layer_shell_ = shell == WaylandShell::kLayerShell;

    // A Wayland compositor shows a surface on one output only: a mirror is an output as well.
    std::vector<MonitorArea> areas;
    for (const auto &output : outputs_)
        areas.push_back(
            {0, 0, output->width / output->scale, output->height / output->scale, false});
    const MonitorPlan plan = PlanOutputs(areas, rules_.cover_other_monitors);
    if (!plan.saver)
        return unavailable("no-output");
    trace_.Event<"wayland.shell">({{"shell", use_layer_shell_ ? "layer-shell" : "xdg-shell"},
                                   {"outputs", static_cast<int>(outputs_.size())}});
    MakeSurface(*outputs_[*plan.saver], true);
    for (const std::size_t i : plan.covered)
        MakeSurface(*outputs_[i], false);
    for (int round = 0; round < kConfigureRoundTrips; ++round) {
        const bool all = std::all_of(surfaces_.begin(), surfaces_.end(),
                                     [](const auto &s) { return s->configured; });
        if (all)
            break;
        if (wl_display_roundtrip(display_) < 0)
            return unavailable("connection-lost");
    }
    if (!saver_surface_ || !saver_surface_->configured)
        return unavailable("not-configured");
    ready_ = true;
    notifier_ =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Pump(); });
    return true;
}

void WaylandSaverWindow::MakeSurface(Output &output, bool saver) {
    auto made = std::make_unique<Surface>();
    Surface &surface = *made;
    surface.owner = this;
    surface.output = &output;
    surface.saver = saver;
    surface.scale = compositor_version_ >= 3 ? output.scale : 1;
    surface.surface = wl_compositor_create_surface(compositor_);
    if (surface.scale != 1)
        wl_surface_set_buffer_scale(surface.surface, surface.scale);
    if (use_layer_shell_) {
        surface.layer = GetLayerSurface(layer_shell_, surface.surface, output.output,
                                        Layer::Overlay, "glimmerfall");
        AddListener(surface.layer, &Listeners::kLayerSurface, &surface);
        SetAnchor(surface.layer, kAnchorAll);
        SetExclusiveZone(surface.layer, -1); // over the panels and bars, not beside them
        SetKeyboardInteractivity(surface.layer, KeyboardInteractivity::Exclusive);
        SetSize(surface.layer, 0, 0);
    } else {
        surface.xdg = xdg_wm_base_get_xdg_surface(wm_base_, surface.surface);
        xdg_surface_add_listener(surface.xdg, &Listeners::kXdgSurface, &surface);
        surface.toplevel = xdg_surface_get_toplevel(surface.xdg);
        xdg_toplevel_add_listener(surface.toplevel, &Listeners::kToplevel, &surface);
        xdg_toplevel_set_title(surface.toplevel, std::string(kSaverWindowName).c_str());
        xdg_toplevel_set_app_id(surface.toplevel, "glimmerfall");
        xdg_toplevel_set_fullscreen(surface.toplevel, output.output);
    }
    wl_surface_commit(surface.surface); // no buffer yet: asks for the first configure
    output.surface = &surface;
    if (saver)
        saver_surface_ = &surface;
    surfaces_.push_back(std::move(made));
}

void WaylandSaverWindow::Configured(Surface &surface, std::int32_t width, std::int32_t height) {
    // A size of 0 leaves it to the client: the output's own.
    if (width <= 0 || height <= 0) {
        width = surface.output->width / surface.scale;
        height = surface.output->height / surface.scale;
    }
    const bool first = !surface.configured;
    const bool changed = width != surface.width || height != surface.height;
    surface.configured = true;
    if (!changed)
        return;
    surface.width = width;
    surface.height = height;
    trace_.Event<"wayland.surface">({{"output", surface.output->name},
                                     {"role", surface.saver ? "saver" : "cover"},
                                     {"width", surface.PixelWidth()},
                                     {"height", surface.PixelHeight()},
                                     {"scale", surface.scale}});
    // Buffers of the old size are of no more use; the compositor keeps what it shows meanwhile.
    for (auto &buffer : surface.buffers) {
        wl_buffer_destroy(buffer->buffer);
        munmap(buffer->pixels, buffer->bytes);
    }
    surface.buffers.clear();
    if (!surface.saver) {
        if (shown_)
            ShowCover(surface);
        return;
    }
    SizeSaverImages();
    if (shown_)
        Present();
    // The core hears of the new size once the resizing has settled, outside this event.
    if (!first && core_ && !resize_pending_) {
        resize_pending_ = true;
        QTimer::singleShot(0, [this] {
            resize_pending_ = false;
            Dispatch([](SaverWindow &core) { core.OnResized(); });
        });
    }
}

void WaylandSaverWindow::SizeSaverImages() {
    const QSize size(saver_surface_->PixelWidth(), saver_surface_->PixelHeight());
    screen_ = QImage(size, QImage::Format_RGB32);
    canvas_.Resize(size);
    // The whole screen image comes from the persistent one at the next present.
    presented_.clear();
    damage_.clear();
    damage_all_ = true;
}

PixelBuffer WaylandSaverWindow::Pixels() {
    if (screen_.isNull())
        return {};
    return WholeImage(screen_.bits(), static_cast<std::int32_t>(screen_.bytesPerLine() / 4),
                      {screen_.width(), screen_.height()});
}

void WaylandSaverWindow::Present(const std::vector<PixelRect> &rects) {
    presented_.insert(presented_.end(), rects.begin(), rects.end());
    Present();
}

Size WaylandSaverWindow::ClientSize() const { return {screen_.width(), screen_.height()}; }

void WaylandSaverWindow::Attach(SaverWindow *core, std::function<void()> end_program) {
    core_ = core;
    end_program_ = std::move(end_program);
}

void WaylandSaverWindow::Dispatch(const std::function<void(SaverWindow &)> &call) {
    if (!core_)
        return;
    call(*core_);
    Present();
}

void WaylandSaverWindow::Show() {
    shown_ = true;
    for (auto &surface : surfaces_)
        if (!surface->saver && surface->configured)
            ShowCover(*surface);
    damage_all_ = true;
    Present();
    trace_.Event<"wayland.shown">({{"surfaces", static_cast<int>(surfaces_.size())}});
}

void WaylandSaverWindow::ShowCover(Surface &surface) {
    Buffer *buffer = FreeBuffer(surface, false);
    if (!buffer)
        return;
    std::fill(buffer->pixels, buffer->pixels + buffer->bytes / 4, 0xFF000000u);
    wl_surface_attach(surface.surface, buffer->buffer, 0, 0);
    wl_surface_damage(surface.surface, 0, 0, surface.width, surface.height);
    wl_surface_commit(surface.surface);
    buffer->busy = true;
    surface.committed = true;
    Flush();
}

void WaylandSaverWindow::DropSurface(Surface &surface) {
    for (auto &buffer : surface.buffers) {
        wl_buffer_destroy(buffer->buffer);
        munmap(buffer->pixels, buffer->bytes);
    }
    surface.buffers.clear();
    if (surface.layer)
        DestroyLayerSurface(surface.layer);
    if (surface.toplevel)
        xdg_toplevel_destroy(surface.toplevel);
    if (surface.xdg)
        xdg_surface_destroy(surface.xdg);
    wl_surface_destroy(surface.surface);
    surface.layer = nullptr;
    surface.toplevel = nullptr;
    surface.xdg = nullptr;
    surface.surface = nullptr;
    if (surface.output)
        surface.output->surface = nullptr;
    if (saver_surface_ == &surface)
        saver_surface_ = nullptr;
    // The record goes later, outside the event that may still refer to it.
    Surface *gone = &surface;
    QTimer::singleShot(0, [this, gone] {
        std::erase_if(surfaces_, [gone](const auto &s) { return s.get() == gone; });
    });
    Flush();
}

void WaylandSaverWindow::Withdraw() {
    shown_ = false;
    for (auto &surface : surfaces_) {
        if (!surface->surface)
            continue;
        if (surface->layer)
            DestroyLayerSurface(surface->layer);
        if (surface->toplevel)
            xdg_toplevel_destroy(surface->toplevel);
        if (surface->xdg)
            xdg_surface_destroy(surface->xdg);
        wl_surface_destroy(surface->surface);
        surface->layer = nullptr;
        surface->toplevel = nullptr;
        surface->xdg = nullptr;
        surface->surface = nullptr;
    }
    saver_surface_ = nullptr;
    Flush();
}

void WaylandSaverWindow::SetPointerShown(bool shown) {
    pointer_hidden_ = !shown;
    if (pointer_hidden_ && pointer_ && pointer_inside_)
        wl_pointer_set_cursor(pointer_, pointer_serial_, nullptr, 0, 0);
    // Shown again, the pointer gets the compositor's cursor back as soon as the surfaces go,
    // which ending the saver does at once.
}

void WaylandSaverWindow::ProcessPendingEvents() {
    QCoreApplication::processEvents();
    // Qt does not call a socket notifier again while its handler runs: the compositor's events
    // are read here as well, so that a key still ends the saver in the middle of a restart.
    Pump();
    Present();
}

void WaylandSaverWindow::EndProgram() {
    if (end_program_)
        end_program_();
}

bool WaylandSaverWindow::SetPicture(const std::string &path) { return canvas_.SetPicture(path); }

void WaylandSaverWindow::SetLabel(LabelId id, const LabelState &state) {
    canvas_.SetLabel(id, state);
}

void WaylandSaverWindow::SetRunning(bool running) {
    if (running)
        trace_.Event<"saver.grab">(
            {{"keyboard", use_layer_shell_ ? "exclusive" : "focus"}, {"pointer", true}});
}

void WaylandSaverWindow::Pump() {
    if (!display_)
        return;
    while (wl_display_prepare_read(display_) != 0)
        wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)))
        wl_display_read_events(display_);
    else
        wl_display_cancel_read(display_);
    wl_display_dispatch_pending(display_);
    Flush();
    if (wl_display_get_error(display_) != 0) {
        // The compositor is gone: so are the surfaces, and nothing holds the session any more.
        if (notifier_)
            notifier_->setEnabled(false);
        trace_.Event<"wayland.lost">({{"error", wl_display_get_error(display_)}});
        Dispatch([](SaverWindow &core) { core.OnClosedFromOutside("compositor-gone"); });
    }
}

void WaylandSaverWindow::Flush() {
    if (display_)
        wl_display_flush(display_);
}

WaylandSaverWindow::Buffer *WaylandSaverWindow::FreeBuffer(Surface &surface, bool reuse_only) {
    for (auto &buffer : surface.buffers)
        if (!buffer->busy)
            return buffer.get();
    if (reuse_only || surface.buffers.size() >= kMostBuffers)
        return nullptr;
    const std::int32_t width = surface.PixelWidth(), height = surface.PixelHeight();
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (bytes == 0)
        return nullptr;
    const int fd = memfd_create("glimmerfall", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    void *pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    wl_shm_pool *pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes));
    auto buffer = std::make_unique<Buffer>();
    buffer->surface = &surface;
    buffer->buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer->pixels = static_cast<std::uint32_t *>(pixels);
    buffer->bytes = bytes;
    wl_buffer_add_listener(buffer->buffer, &Listeners::kBuffer, buffer.get());
    surface.buffers.push_back(std::move(buffer));
    return surface.buffers.back().get();
}

void WaylandSaverWindow::Present() {
    if (screen_.isNull())
        return;
    const int width = screen_.width(), height = screen_.height();
    const auto stride = static_cast<std::size_t>(screen_.bytesPerLine() / 4);
    auto *screen = reinterpret_cast<std::uint32_t *>(screen_.bits());
    // A change of the persistent image wipes the flakes there, as a real window's repaint does.
    const QRegion repainted = canvas_.TakeDamage();
    if (!repainted.isEmpty()) {
        QPainter restore(&screen_);
        restore.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &r : repainted)
            restore.drawImage(r, canvas_.Image(), r);
    }
    std::vector<PixelRect> changed;
    for (const QRect &r : repainted)
        changed.push_back({r.x(), r.y(), r.width(), r.height()});
    changed.insert(changed.end(), presented_.begin(), presented_.end());
    presented_.clear();
    Surface *surface = saver_surface_;
    if (!surface || !surface->surface)
        return;
    // Every buffer learns what it now lacks; the compositor, what changed since the last frame.
    for (auto &buffer : surface->buffers) {
        if (buffer->stale_all)
            continue;
        if (buffer->stale_rects.size() + changed.size() > kMostDamage) {
            buffer->stale_all = true;
            buffer->stale_rects.clear();
            continue;
        }
        buffer->stale_rects.insert(buffer->stale_rects.end(), changed.begin(), changed.end());
    }
    if (damage_.size() + changed.size() > kMostDamage) {
        damage_all_ = true;
        damage_.clear();
    } else if (!damage_all_) {
        damage_.insert(damage_.end(), changed.begin(), changed.end());
    }
    if (!shown_ || (!damage_all_ && damage_.empty()))
        return;
    Buffer *buffer = FreeBuffer(*surface, false);
    if (!buffer)
        return; // the compositor holds them all: this frame's changes go with the next one
    if (buffer->stale_all) {
        for (int y = 0; y < height; ++y)
            std::memcpy(buffer->pixels + static_cast<std::size_t>(y) * width,
                        screen + static_cast<std::size_t>(y) * stride,
                        static_cast<std::size_t>(width) * 4);
    } else {
        for (const PixelRect &r : buffer->stale_rects)
            for (int y = r.top; y < r.top + r.height; ++y)
                std::memcpy(buffer->pixels + static_cast<std::size_t>(y) * width + r.left,
                            screen + static_cast<std::size_t>(y) * stride + r.left,
                            static_cast<std::size_t>(r.width) * 4);
    }
    buffer->stale_all = false;
    buffer->stale_rects.clear();
    wl_surface_attach(surface->surface, buffer->buffer, 0, 0);
    const bool buffer_damage = compositor_version_ >= 4;
    const auto damage = [&](const PixelRect &r) {
        if (buffer_damage)
            wl_surface_damage_buffer(surface->surface, r.left, r.top, r.width, r.height);
        else // in surface coordinates, rounded outwards
            wl_surface_damage(surface->surface, r.left / surface->scale, r.top / surface->scale,
                              (r.width + 2 * surface->scale - 1) / surface->scale,
                              (r.height + 2 * surface->scale - 1) / surface->scale);
    };
    if (damage_all_)
        damage({0, 0, width, height});
    else
        for (const PixelRect &r : damage_)
            damage(r);
    wl_surface_commit(surface->surface);
    buffer->busy = true;
    surface->committed = true;
    damage_.clear();
    damage_all_ = false;
    Flush();
}

} // namespace glimmer::wayland
