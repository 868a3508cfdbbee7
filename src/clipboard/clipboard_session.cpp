#include "clipboard/clipboard.h"

#include "clipboard/wayland_keeper.h"
#include "clipboard/x11_after_exit.h"
#include "clipboard/x11_hand_over.h"

#ifdef _WIN32
#include "platform/os_clipboard.h"
#endif

namespace quillorn {

ClipboardSession::ClipboardSession(QGuiApplication& app) : pieces_(StartHandOverInPieces(app)) {}

ClipboardSession::~ClipboardSession() = default;

void ClipboardSession::AtExit() {
    // A program that is reading a large text in pieces gets the rest of it: the event loop has
    // ended, so nothing else would answer it.
    if (pieces_)
        pieces_->Finish();
#ifdef _WIN32
    // The text stays on the clipboard after the program has ended, as each platform keeps it.
    // Windows: our own texts are there as the system's text already (clipboard_text.cpp); what Qt
    // put there itself, to be made on request (a message box's Ctrl+C), is made now rather than
    // in Qt's own clean-up, which may not run at the session's end.
    os::RenderClipboardNow();
#endif
    // X11: the clipboard manager saves it, or else the keeper program serves it.
    if (KeepAfterExitOnX11())
        return;
    // Wayland: wl-copy keeps it where the compositor keeps none.
    KeepClipboardOnWayland();
}

} // namespace quillorn
