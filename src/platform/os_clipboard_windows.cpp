// The Windows clipboard, from the calls the system documents for it.

#ifdef _WIN32

#include "core/errors.h"
#include "platform/os_clipboard.h"
#include "platform/os_file.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <ole2.h>

#include <limits>
#include <stdexcept>

namespace quillorn::os {
namespace {

// A window of ours to own the clipboard: with none, EmptyClipboard leaves the clipboard without
// an owner, and the system may then refuse SetClipboardData. It only receives messages.
HWND ClipboardOwner() {
    static const HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                              nullptr, GetModuleHandleW(nullptr), nullptr);
    return owner;
}

struct GlobalMemory {
    HGLOBAL handle = nullptr;
    ~GlobalMemory() {
        if (handle != nullptr)
            GlobalFree(handle);
    }
};

} // namespace

bool PutClipboardUtf16(std::size_t units, const Utf16Fill& fill) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    if (units >= std::numeric_limits<SIZE_T>::max() / sizeof(char16_t))
        throw EClipboardError(OutOfMemoryText());
    // Made before the clipboard is opened, so that other programs wait on it only for the
    // moment it takes to hand the memory over.
    GlobalMemory memory{GlobalAlloc(GMEM_MOVEABLE, (units + 1) * sizeof(char16_t))};
    if (memory.handle == nullptr)
        throw EClipboardError(OutOfMemoryText());
    auto* text = static_cast<char16_t*>(GlobalLock(memory.handle));
    if (text == nullptr)
        throw EClipboardError(OutOfMemoryText());
    const bool filled = fill(text, units);
    text[units] = u'\0';
    GlobalUnlock(memory.handle);
    if (!filled)
        throw std::logic_error("the clipboard's text did not fill the size worked out for it");

    if (!OpenClipboard(ClipboardOwner()))
        return false;
    const bool put = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory.handle);
    if (put)
        memory.handle = nullptr; // the system's now
    CloseClipboard();
    return put;
}

void RenderClipboardNow() {
    // Does nothing unless this program's data object is on the clipboard.
    OleFlushClipboard();
}

bool SessionEnds(const void* message) {
    const MSG* msg = static_cast<const MSG*>(message);
    // WM_ENDSESSION with FALSE: the end was called off.
    return msg->message == WM_ENDSESSION && msg->wParam != 0;
}

} // namespace quillorn::os

#endif
