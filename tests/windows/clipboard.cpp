// The Windows clipboard as another program meets it, for the tests.
//   quillorn_clipboard_tool          writes the clipboard's text (CF_UNICODETEXT) as UTF-8 to
//                                    standard output, so that a test sees the exact text a
//                                    Windows program would paste, line breaks included; exit
//                                    code 3 when it holds no text
//   quillorn_clipboard_tool hold MS  opens the clipboard, writes "held", keeps it open for MS
//                                    milliseconds (as a clipboard manager may), then lets go
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Another program may hold the clipboard open for a moment.
bool OpenWithRetries() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (OpenClipboard(nullptr))
            return true;
        Sleep(20);
    }
    std::fprintf(stderr, "quillorn_clipboard_tool: cannot open the clipboard, error %lu\n",
                 GetLastError());
    return false;
}

int Read() {
    if (!OpenWithRetries())
        return 1;
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data == nullptr) {
        CloseClipboard();
        return 3;
    }
    const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
    std::string utf8;
    if (text != nullptr) {
        const int length = static_cast<int>(std::wcslen(text));
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
        utf8.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), bytes, nullptr, nullptr);
        GlobalUnlock(data);
    }
    CloseClipboard();
    // Bytes as they are: no text-mode translation of line breaks on the way out.
    DWORD written = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()),
                     &written, nullptr) &&
                   written == utf8.size()
               ? 0
               : 1;
}

int Hold(DWORD milliseconds) {
    if (!OpenWithRetries())
        return 1;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    Sleep(milliseconds);
    CloseClipboard();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 1)
        return Read();
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0)
        return Hold(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    std::fputs("usage: quillorn_clipboard_tool [hold MILLISECONDS]\n", stderr);
    return 2;
}
