// The wlr layer-shell protocol (zwlr_layer_shell_v1, up to version 4), bound by hand from its
// documented interface: no Debian 12 package ships its description. Only what the saver uses is
// wrapped; the interface tables list every request and event, so that a compositor's messages
// are all understood.
#pragma once

#include <cstdint>
#include <wayland-client.h>

namespace glimmer::wayland {

struct LayerShell;   // zwlr_layer_shell_v1
struct LayerSurface; // zwlr_layer_surface_v1

extern const wl_interface kLayerShellInterface;
extern const wl_interface kLayerSurfaceInterface;

inline constexpr std::uint32_t kLayerShellVersion = 4;

// The layers, bottom to top.
enum class Layer : std::uint32_t { Background = 0, Bottom = 1, Top = 2, Overlay = 3 };

// Anchor edges, combined as a bit mask.
inline constexpr std::uint32_t kAnchorTop = 1, kAnchorBottom = 2, kAnchorLeft = 4, kAnchorRight = 8;
inline constexpr std::uint32_t kAnchorAll = kAnchorTop | kAnchorBottom | kAnchorLeft | kAnchorRight;

// Keyboard interactivity: exclusive gives the surface every key while it is mapped on a layer
// above the shell's windows.
enum class KeyboardInteractivity : std::uint32_t { None = 0, Exclusive = 1, OnDemand = 2 };

struct LayerSurfaceListener {
    // Size in surface coordinates; 0 leaves the choice to the client. Answer with AckConfigure
    // before the next commit.
    void (*configure)(void *data, LayerSurface *surface, std::uint32_t serial, std::uint32_t width,
                      std::uint32_t height);
    // The compositor will not show the surface any more (its output went, for one).
    void (*closed)(void *data, LayerSurface *surface);
};

// The output may be null: the compositor chooses one.
LayerSurface *GetLayerSurface(LayerShell *shell, wl_surface *surface, wl_output *output,
                              Layer layer, const char *name_space);
void DestroyLayerShell(LayerShell *shell);

int AddListener(LayerSurface *surface, const LayerSurfaceListener *listener, void *data);
void SetSize(LayerSurface *surface, std::uint32_t width, std::uint32_t height);
void SetAnchor(LayerSurface *surface, std::uint32_t edges);
void SetExclusiveZone(LayerSurface *surface, std::int32_t zone);
void SetKeyboardInteractivity(LayerSurface *surface, KeyboardInteractivity interactivity);
void AckConfigure(LayerSurface *surface, std::uint32_t serial);
void DestroyLayerSurface(LayerSurface *surface);

} // namespace glimmer::wayland
