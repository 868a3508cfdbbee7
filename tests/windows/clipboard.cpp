// The Windows clipboard as another program meets it, for the tests.
//   quillorn_clipboard_tool            writes the clipboard's text (CF_UNICODETEXT) as UTF-8 to
//                                      standard output, so that a test sees the exact text a
//                                      Windows program would paste, line breaks included; exit
//                                      code 3 when it holds no text
//   quillorn_clipboard_tool hold MS    opens the clipboard, writes "held", keeps it open for MS
//                                      milliseconds (as a clipboard manager may), then lets go
//   quillorn_clipboard_tool set TEXT   puts TEXT on the clipboard (a marker), and ends
//   quillorn_clipboard_tool watch      writes "ready", then, each time the clipboard changes,
//                                      reads its text whole and writes one line: its UTF-8 bytes
//                                      and their FNV-1a hash (64 bits, hex), or "none"; runs
//                                      until ended (the benchmark's second program)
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

// The clipboard's text as UTF-8; false when it holds none.
bool ReadText(std::string& utf8) {
    utf8.clear();
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data == nullptr)
        return false;
    const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
    if (text != nullptr) {
        const int length = static_cast<int>(std::wcslen(text));
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
        utf8.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), bytes, nullptr, nullptr);
        GlobalUnlock(data);
    }
    return true;
}

int Read() {
    if (!OpenWithRetries())
        return 1;
    std::string utf8;
    const bool held = ReadText(utf8);
    CloseClipboard();
    if (!held)
        return 3;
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

int Set(const char* text) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(units) * 2);
    if (memory == nullptr)
        return 1;
    MultiByteToWideChar(CP_UTF8, 0, text, -1, static_cast<wchar_t*>(GlobalLock(memory)), units);
    GlobalUnlock(memory);
    if (!OpenWithRetries()) {
        GlobalFree(memory);
        return 1;
    }
    const bool put = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    if (!put)
        GlobalFree(memory);
    return put ? 0 : 1;
}

// Reads the clipboard's text whole and writes what it found.
void Report() {
    std::string utf8;
    if (!OpenWithRetries())
        std::exit(1);
    const bool held = ReadText(utf8);
    CloseClipboard();
    if (!held) {
        std::puts("none");
    } else {
        unsigned long long hash = 14695981039346656037ull;
        for (const char c : utf8)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        std::printf("%zu %016llx\n", utf8.size(), hash);
    }
    std::fflush(stdout);
}

LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLIPBOARDUPDATE) {
        Report();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int Watch() {
    WNDCLASSW type{};
    type.lpfnWndProc = WatchProc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"quillorn_clipboard_watch";
    RegisterClassW(&type);
    const HWND window = CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, type.hInstance, nullptr);
    if (window == nullptr || !AddClipboardFormatListener(window))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 1)
        return Read();
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0)
        return Hold(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    if (argc == 3 && std::strcmp(argv[1], "set") == 0)
        return Set(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "watch") == 0)
        return Watch();
    std::fputs("usage: quillorn_clipboard_tool [hold MILLISECONDS | set TEXT | watch]\n", stderr);
    return 2;
}
