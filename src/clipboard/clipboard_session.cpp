#include "clipboard/clipboard.h"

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
    // Keeping the text on the clipboard after the program has ended starts here.
#ifdef _WIN32
    // Our own texts are on the clipboard as the system's text already (clipboard_text.cpp). What
    // Qt put there itself, to be made on request (a message box's Ctrl+C), is made now rather
    // than in Qt's own clean-up, which may not run at the session's end.
    os::RenderClipboardNow();
#endif
}

} // namespace quillorn
