#pragma once
// What the program put on the clipboard stays there after it ends, as a user who pastes after
// Exit expects.

namespace quillorn {

// Called once the event loop has ended and before the application object goes, with the
// window still on screen. Hands the clipboard's text to whoever keeps it on this platform and
// waits for that (bounded, the wait cursor shown beyond a second); does nothing when the
// clipboard is not the program's.
//   X11 with a clipboard manager: the manager saves it (SAVE_TARGETS), read in pieces.
//   X11 without one, or when the manager does not answer: the keeper program serves it.
void KeepClipboardAfterExit() noexcept;

} // namespace quillorn
