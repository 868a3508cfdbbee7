#pragma once
// What the Wayland compositor of this session offers: the interfaces its registry announces
// (wl_seat, xdg_wm_base, zwlr_data_control_manager_v1, ...). Built where libwayland-client is
// (QUILLORN_WAYLAND).

#include <optional>
#include <string>
#include <vector>

namespace quillorn::os {

// The names of the compositor's global interfaces, asked over a connection of its own to the
// compositor that WAYLAND_DISPLAY names (as Qt's does); nothing when none answers.
std::optional<std::vector<std::string>> WaylandGlobals();

} // namespace quillorn::os
