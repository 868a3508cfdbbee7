#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace quillorn::os {

// The system's text for a clipboard that another program holds open, trailing line break
// removed.
std::string ClipboardBusyText();

#ifdef _WIN32
// Writes a text's `units` UTF-16 units to `out`; true when it wrote exactly that many.
using Utf16Fill = std::function<bool(char16_t* out, std::size_t units)>;

// Puts a text on the clipboard as the system's own text (CF_UNICODETEXT): `fill` writes its
// `units` units once, straight into memory that the system keeps, and that stays on the
// clipboard after the program has ended; the system makes the other text forms from it when a
// program asks. True when the clipboard holds it, false when another program held the clipboard
// open. Throws EClipboardError when there is no memory for it.
bool PutClipboardUtf16(std::size_t units, const Utf16Fill& fill);

// What Qt put on the clipboard to be made only when asked (OLE's delayed rendering), made now,
// so that it stays after the program has ended. Call before Qt's clipboard goes away.
void RenderClipboardNow();

// True when `message` (a MSG, as a native event filter gets it) tells a window that the session
// is ending: Windows ends the process once its windows have been told, without another turn of
// its event loop.
bool SessionEnds(const void* message);
#endif

} // namespace quillorn::os
