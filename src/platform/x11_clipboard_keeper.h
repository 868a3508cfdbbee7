#pragma once
// Keeping a text on the X11 clipboard after the program that put it there has ended, the way
// `xclip` does: a small process of its own owns the clipboard and answers every reader, in
// pieces for large texts (x11_selection.h), until another program takes the clipboard or the X
// server goes away (the session ends). Built on X11 systems only (QUILLORN_X11).

#include <functional>
#include <string_view>

namespace quillorn::os {

// Takes the clipboard of the display named by DISPLAY on a connection of its own and serves
// `text` (the clipboard's bytes, exactly) from it. Calls `owned` once the clipboard is ours.
// Returns when another program has taken the clipboard and every transfer already started has
// ended, or at once when the server goes away: 0, or 1 when the clipboard could not be taken.
int KeepX11Clipboard(std::string_view text, const std::function<void()>& owned);

} // namespace quillorn::os
