#pragma once
// Putting text on the clipboard and making sure it got there. Another program (a clipboard
// manager, a remote-desktop client) may hold the clipboard open for a moment, and Qt gives up
// after a few quick tries without telling its caller.

#include "textbox/text_box_clipboard.h"

#include <chrono>
#include <functional>

namespace quillorn {

// One try at putting text on the clipboard, true when it arrived. A seam: tests pass one that
// refuses.
using ClipboardTry = std::function<bool(const ClipboardText& text)>;

// About a second in all: long enough to outwait a program that holds the clipboard for a
// moment, short enough not to leave the user wondering.
inline constexpr std::chrono::milliseconds ClipboardPatience{1000};

// Tries until the clipboard holds `text` or `patience` has passed, the window still drawing
// between tries. When the text never arrives, throws EClipboardError with the system's text.
void PutOnClipboardChecked(const ClipboardText& text, const ClipboardTry& tryOnce,
                           std::chrono::milliseconds patience = ClipboardPatience);

} // namespace quillorn
