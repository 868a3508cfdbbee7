#include "clipboard/clipboard.h"

#include "clipboard/x11_hand_over.h"

namespace quillorn {

ClipboardSession::ClipboardSession(QGuiApplication& app) : pieces_(StartHandOverInPieces(app)) {}

ClipboardSession::~ClipboardSession() = default;

void ClipboardSession::AtExit() {
    // A program that is reading a large text in pieces gets the rest of it: the event loop has
    // ended, so nothing else would answer it.
    if (pieces_)
        pieces_->Finish();
    // Keeping the text on the clipboard after the program has ended starts here.
}

} // namespace quillorn
