#pragma once
// Inside the clipboard part: on Wayland, the clipboard after the program ends. Compositors that
// keep the clipboard themselves (Weston, GNOME's) copy what a program offers as it ends. Those
// that offer the data-control protocol (the wlroots ones such as sway, labwc and wayfire, and
// KDE's) leave that to a clipboard manager, and with none running the text would go with the
// program: there it is handed to wl-copy (wl-clipboard), which keeps serving it until another
// program takes the clipboard or the session ends, and then ends.

#include <chrono>
#include <string>
#include <vector>

namespace quillorn {

// How long the program waits, at most, while it hands the text over as it ends.
inline constexpr std::chrono::milliseconds ClipboardKeeperPatience{5000};

// True when a compositor that announces these globals leaves the clipboard to a manager.
bool ClipboardNeedsKeeper(const std::vector<std::string>& globals);

// Hands the text the program holds on the clipboard to a keeper, where the compositor needs one.
// Called as the program ends, while its connection to the compositor is still open; does nothing
// elsewhere, or when the clipboard is no longer the program's.
void KeepClipboardOnWayland();

} // namespace quillorn
