#pragma once
// Inside the clipboard part: on X11, what the program put on the clipboard stays there after it
// ends. A running clipboard manager is asked to save it (SAVE_TARGETS) and reads it in pieces
// while the event loop still runs; without one, or when it does not answer, the keeper program
// (quillorn-keep-clipboard) gets the text through a pipe and serves it.

namespace quillorn {

// For the program's end, after the event loop and before Qt's clipboard goes away, the window
// still on screen: waits for the manager or the keeper (bounded, the wait cursor shown beyond a
// second). Does nothing when the clipboard is not the program's. False when the program does
// not run on X11.
bool KeepAfterExitOnX11() noexcept;

} // namespace quillorn
