#include "clipboard/wayland_keeper.h"

#include "clipboard/clipboard_mime_data.h"
#include "platform/child_process.h"
#include "platform/wayland_globals.h"

#include <QGuiApplication>

#include <algorithm>
#include <string_view>

namespace quillorn {

bool ClipboardNeedsKeeper(const std::vector<std::string>& globals) {
    // wlroots' protocol and the one it became; wl-copy serves the clipboard through it.
    constexpr std::string_view dataControl[] = {"zwlr_data_control_manager_v1",
                                                "ext_data_control_manager_v1"};
    return std::any_of(globals.begin(), globals.end(), [&](const std::string& name) {
        return std::find(std::begin(dataControl), std::end(dataControl), name) !=
               std::end(dataControl);
    });
}

void KeepClipboardOnWayland() {
#ifdef QUILLORN_WAYLAND
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    const ClipboardText* ours = OurClipboardText(QClipboard::Clipboard);
    if (ours == nullptr)
        return;
    const std::optional<std::vector<std::string>> globals = os::WaylandGlobals();
    if (!globals || !ClipboardNeedsKeeper(*globals))
        return;
    // The text's one type, which wl-copy also offers under the other names a paste asks for
    // (text/plain, UTF8_STRING, ...); named here so that it never guesses the type from the bytes.
    const os::ChildCommand keeper{"wl-copy", "--type", "text/plain;charset=utf-8"};
    line_breaks::CrLfReader reader = ours->Reader();
    // Nothing is left to tell the user when it fails: the window is gone.
    os::RunWithInput(
        keeper, [&reader](char* out, std::size_t capacity) { return reader.Read(out, capacity); },
        ClipboardKeeperPatience);
#endif
}

} // namespace quillorn
