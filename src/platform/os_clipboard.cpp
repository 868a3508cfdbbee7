#include "platform/os_clipboard.h"

#include "platform/os_file.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#endif

namespace quillorn::os {

std::string ClipboardBusyText() {
#ifdef _WIN32
    // What the system reports when the clipboard cannot be opened; where its message table
    // lacks that text, the reason OpenClipboard itself gives for it.
    if (std::string text = ErrorText(static_cast<int>(CLIPBRD_E_CANT_OPEN)); !text.empty())
        return text;
    return ErrorText(ERROR_ACCESS_DENIED);
#else
    return ErrorText(EBUSY);
#endif
}

} // namespace quillorn::os
