/*
 * Lists the interfaces a Wayland compositor announces: it connects, listens to the registry for
 * one round trip and disconnects again. The C callback fills a result on the caller's stack, and
 * an exception caught there becomes a flag that is read after the trip.
 */
#include "platform/wayland_globals.h"

#ifdef QUILLORN_WAYLAND

#include <wayland-client.h>

#include <cstdint>
#include <memory>

namespace quillorn::os {
namespace {

struct Announced {
    std::vector<std::string> names;
    bool failed = false;
};

void OnGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    auto* announced = static_cast<Announced*>(data);
    try {
        announced->names.emplace_back(interface);
    } catch (...) {
        // No exception may unwind through libwayland's C code.
        announced->failed = true;
    }
}

// A removal during the round trip is ignored, so its name stays in the list.
void OnGlobalRemoved(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener Listener{OnGlobal, OnGlobalRemoved};

} // namespace

std::optional<std::vector<std::string>> WaylandGlobals() {
    const std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(
        wl_display_connect(nullptr), &wl_display_disconnect);
    if (!display)
        return std::nullopt;
    // Declared after the display so that it is destroyed first: the registry's proxy must go
    // before its connection is closed.
    const std::unique_ptr<wl_registry, decltype(&wl_registry_destroy)> registry(
        wl_display_get_registry(display.get()), &wl_registry_destroy);
    if (!registry)
        return std::nullopt;
    Announced announced;
    wl_registry_add_listener(registry.get(), &Listener, &announced);
    // The compositor announces every global before it answers the round trip.
    if (wl_display_roundtrip(display.get()) < 0 || announced.failed)
        return std::nullopt;
    return std::move(announced.names);
}

} // namespace quillorn::os

#else

namespace quillorn::os {

// Without Wayland support built in, callers get the same answer as when no compositor can be
// reached.
std::optional<std::vector<std::string>> WaylandGlobals() {
    return std::nullopt;
}

} // namespace quillorn::os

#endif
