// Drives the pointer of a wlroots compositor for the tests, through its virtual-pointer protocol
// (zwlr_virtual_pointer_manager_v1), bound by hand from the documented interface.
//   virtual_pointer move N   N small moves, 20 ms apart
//   virtual_pointer click    a left click
//   virtual_pointer hold MS  one small move, then the pointer stays for MS milliseconds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <wayland-client.h>

namespace {

// Creates a virtual pointer in the running compositor and sends it the motion or button events
// chosen on the command line. The constant tables describe the protocol to libwayland, which
// encodes requests from them. The registry callback fills Globals during the first roundtrip; main
// then creates the pointer, sends its events in frames and takes everything down.
extern const wl_interface kPointerInterface;
// libwayland looks up one type entry per argument, so this shared table needs as many nulls as the
// longest object-free signature has arguments: the five of "uuuuu".
const wl_interface *const kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_interface *const kCreateTypes[] = {&wl_seat_interface, &kPointerInterface};
const wl_interface *const kCreateWithOutputTypes[] = {&wl_seat_interface, &wl_output_interface,
                                                      &kPointerInterface};
auto Types(const wl_interface *const *types) { return const_cast<const wl_interface **>(types); }

// A request's position is its opcode, so create_virtual_pointer is the 0 that main sends. In a
// signature "o" is an object, "n" a new one, "?" allows null, and a leading number is the version
// that introduced the request.
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", Types(kCreateTypes)},
    {"destroy", "", Types(kNoTypes)},
    {"create_virtual_pointer_with_output", "2?o?on", Types(kCreateWithOutputTypes)},
};
const wl_message kPointerRequests[] = {
    {"motion", "uff", Types(kNoTypes)},   {"motion_absolute", "uuuuu", Types(kNoTypes)},
    {"button", "uuu", Types(kNoTypes)},   {"axis", "uuf", Types(kNoTypes)},
    {"frame", "", Types(kNoTypes)},       {"axis_source", "u", Types(kNoTypes)},
    {"axis_stop", "uu", Types(kNoTypes)}, {"axis_discrete", "uufi", Types(kNoTypes)},
    {"destroy", "", Types(kNoTypes)},
};
const wl_interface kManagerInterface = {
    "zwlr_virtual_pointer_manager_v1", 2, 3, kManagerRequests, 0, nullptr};
const wl_interface kPointerInterface = {"zwlr_virtual_pointer_v1", 2, 9,
                                        kPointerRequests,          0, nullptr};

// Positions in kPointerRequests, so reordering that table changes what these send.
enum : std::uint32_t { kMotion = 0, kButton = 2, kFrame = 4, kDestroy = 8 };
constexpr std::uint32_t kLeftButton = 0x110; // BTN_LEFT

struct Globals {
    wl_seat *seat = nullptr;
    wl_proxy *manager = nullptr;
};

// Runs for each announced global. The first seat is kept, and both objects are bound at version 1,
// which rules out the version 2 request that names an output.
void Global(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
            std::uint32_t) {
    auto &g = *static_cast<Globals *>(data);
    if (std::strcmp(interface, "wl_seat") == 0 && !g.seat)
        g.seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, kManagerInterface.name) == 0)
        g.manager =
            static_cast<wl_proxy *>(wl_registry_bind(registry, name, &kManagerInterface, 1));
}
// libwayland aborts on a null listener entry, so even an ignored event needs a function.
void GlobalRemove(void *, wl_registry *, std::uint32_t) {}
const wl_registry_listener kRegistry{Global, GlobalRemove};

std::uint32_t Now() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

} // namespace

int main(int argc, char **argv) {
    const std::string_view what = argc >= 2 ? argv[1] : "";
    if (!(what == "click" || ((what == "move" || what == "hold") && argc >= 3))) {
        std::fprintf(stderr, "usage: %s move N | click | hold MS\n", argv[0]);
        return 2;
    }
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland compositor\n");
        return 1;
    }
    Globals g;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &g);
    // The globals arrive before this roundtrip's reply, so g.manager can be judged as soon as it
    // returns.
    wl_display_roundtrip(display);
    if (!g.manager) {
        std::fprintf(stderr, "the compositor offers no virtual pointer\n");
        return 1;
    }
    // The final nullptr holds the place of the new object's id, which libwayland fills in. A
    // missing seat may be passed as null.
    auto *pointer = wl_proxy_marshal_flags(g.manager, 0, &kPointerInterface, 1, 0, g.seat, nullptr);
    wl_display_roundtrip(display);
    // The clients hear of the new pointer first, and take theirs.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A frame groups the events before it. The flush sends them now; otherwise they would wait in
    // the client's buffer through the sleeps that follow.
    const auto frame = [&] {
        wl_proxy_marshal_flags(pointer, kFrame, nullptr, 1, 0);
        wl_display_flush(display);
    };
    if (what == "hold") {
        wl_proxy_marshal_flags(pointer, kMotion, nullptr, 1, 0, Now(), wl_fixed_from_int(1),
                               wl_fixed_from_int(1));
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    } else if (what == "move") {
        const int moves = std::atoi(argv[2]);
        for (int i = 0; i < moves; ++i) {
            // Alternating steps keep the pointer near its start: three moves go +5, -5, +5 and end
            // 5 away on each axis.
            const wl_fixed_t step = wl_fixed_from_int(i % 2 == 0 ? 5 : -5);
            wl_proxy_marshal_flags(pointer, kMotion, nullptr, 1, 0, Now(), step, step);
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } else {
        wl_proxy_marshal_flags(pointer, kButton, nullptr, 1, 0, Now(), kLeftButton, 1u);
        frame();
        wl_proxy_marshal_flags(pointer, kButton, nullptr, 1, 0, Now(), kLeftButton, 0u);
        frame();
    }
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The flag also frees the client-side proxy, so pointer must not be used after this call.
    wl_proxy_marshal_flags(pointer, kDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    wl_display_roundtrip(display);
    wl_proxy_destroy(g.manager);
    if (g.seat)
        wl_seat_destroy(g.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
