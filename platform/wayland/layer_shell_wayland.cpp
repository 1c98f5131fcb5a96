// The wlr layer-shell protocol's interface tables and requests.
#include "layer_shell_wayland.hpp"

namespace glimmer::wayland {

namespace {

// Argument types, one entry per argument: the interface of each object or new object, null for
// plain values and where any interface will do.
const wl_interface *const kNoTypes[] = {nullptr, nullptr, nullptr, nullptr};
const wl_interface *const kGetLayerSurfaceTypes[] = {&kLayerSurfaceInterface, &wl_surface_interface,
                                                     &wl_output_interface, nullptr, nullptr};
// get_popup takes an xdg_popup, which the saver never makes.
const wl_interface *const kGetPopupTypes[] = {nullptr};

// Requests and events in opcode order; a signature names each argument's kind (n new object,
// o object, ? nullable, u unsigned, i signed, s string), led by the version it came with when
// that is above 1.
const wl_message kShellRequests[] = {
    {"get_layer_surface", "no?ous", const_cast<const wl_interface **>(kGetLayerSurfaceTypes)},
    {"destroy", "3", const_cast<const wl_interface **>(kNoTypes)},
};

const wl_message kSurfaceRequests[] = {
    {"set_size", "uu", const_cast<const wl_interface **>(kNoTypes)},
    {"set_anchor", "u", const_cast<const wl_interface **>(kNoTypes)},
    {"set_exclusive_zone", "i", const_cast<const wl_interface **>(kNoTypes)},
    {"set_margin", "iiii", const_cast<const wl_interface **>(kNoTypes)},
    {"set_keyboard_interactivity", "u", const_cast<const wl_interface **>(kNoTypes)},
    {"get_popup", "o", const_cast<const wl_interface **>(kGetPopupTypes)},
    {"ack_configure", "u", const_cast<const wl_interface **>(kNoTypes)},
    {"destroy", "", const_cast<const wl_interface **>(kNoTypes)},
    {"set_layer", "2u", const_cast<const wl_interface **>(kNoTypes)},
};

const wl_message kSurfaceEvents[] = {
    {"configure", "uuu", const_cast<const wl_interface **>(kNoTypes)},
    {"closed", "", const_cast<const wl_interface **>(kNoTypes)},
};

enum ShellOpcode : std::uint32_t { kGetLayerSurface = 0, kShellDestroy = 1 };
enum SurfaceOpcode : std::uint32_t {
    kSetSize = 0,
    kSetAnchor = 1,
    kSetExclusiveZone = 2,
    kSetKeyboardInteractivity = 4,
    kAckConfigure = 6,
    kSurfaceDestroy = 7,
};

wl_proxy *Proxy(LayerSurface *surface) { return reinterpret_cast<wl_proxy *>(surface); }

void Marshal(LayerSurface *surface, std::uint32_t opcode, std::uint32_t a) {
    wl_proxy_marshal_flags(Proxy(surface), opcode, nullptr, wl_proxy_get_version(Proxy(surface)), 0,
                           a);
}

} // namespace

const wl_interface kLayerShellInterface = {
    "zwlr_layer_shell_v1", static_cast<int>(kLayerShellVersion), 2, kShellRequests, 0, nullptr,
};

const wl_interface kLayerSurfaceInterface = {
    "zwlr_layer_surface_v1", static_cast<int>(kLayerShellVersion), 9, kSurfaceRequests, 2,
    kSurfaceEvents,
};

LayerSurface *GetLayerSurface(LayerShell *shell, wl_surface *surface, wl_output *output,
                              Layer layer, const char *name_space) {
    auto *proxy = reinterpret_cast<wl_proxy *>(shell);
    return reinterpret_cast<LayerSurface *>(wl_proxy_marshal_flags(
        proxy, kGetLayerSurface, &kLayerSurfaceInterface, wl_proxy_get_version(proxy), 0, nullptr,
        surface, output, static_cast<std::uint32_t>(layer), name_space));
}

void DestroyLayerShell(LayerShell *shell) {
    auto *proxy = reinterpret_cast<wl_proxy *>(shell);
    // Before version 3 the request does not exist: the proxy alone goes.
    if (wl_proxy_get_version(proxy) >= 3)
        wl_proxy_marshal_flags(proxy, kShellDestroy, nullptr, wl_proxy_get_version(proxy),
                               WL_MARSHAL_FLAG_DESTROY);
    else
        wl_proxy_destroy(proxy);
}

int AddListener(LayerSurface *surface, const LayerSurfaceListener *listener, void *data) {
    return wl_proxy_add_listener(
        Proxy(surface),
        reinterpret_cast<void (**)(void)>(const_cast<LayerSurfaceListener *>(listener)), data);
}

void SetSize(LayerSurface *surface, std::uint32_t width, std::uint32_t height) {
    wl_proxy_marshal_flags(Proxy(surface), kSetSize, nullptr, wl_proxy_get_version(Proxy(surface)),
                           0, width, height);
}

void SetAnchor(LayerSurface *surface, std::uint32_t edges) { Marshal(surface, kSetAnchor, edges); }

void SetExclusiveZone(LayerSurface *surface, std::int32_t zone) {
    wl_proxy_marshal_flags(Proxy(surface), kSetExclusiveZone, nullptr,
                           wl_proxy_get_version(Proxy(surface)), 0, zone);
}

void SetKeyboardInteractivity(LayerSurface *surface, KeyboardInteractivity interactivity) {
    Marshal(surface, kSetKeyboardInteractivity, static_cast<std::uint32_t>(interactivity));
}

void AckConfigure(LayerSurface *surface, std::uint32_t serial) {
    Marshal(surface, kAckConfigure, serial);
}

void DestroyLayerSurface(LayerSurface *surface) {
    wl_proxy_marshal_flags(Proxy(surface), kSurfaceDestroy, nullptr,
                           wl_proxy_get_version(Proxy(surface)), WL_MARSHAL_FLAG_DESTROY);
}

} // namespace glimmer::wayland
