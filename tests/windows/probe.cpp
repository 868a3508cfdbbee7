// Looks at a program from outside, the way Windows sees it, for the tests of the package.
//   quillorn_probe manifest <program.exe>
//       writes the program file's application manifest to standard output, read the way Windows
//       reads it when it starts the program: resource 1 of type RT_MANIFEST (24); exit code 3
//       when the file has none
//   quillorn_probe window <title>
//       writes "left top right bottom client-left client-top" of the visible top-level window
//       with that caption, in the screen's own pixels; exit code 3 when there is none
//   quillorn_probe texts <title>
//       writes the text of each visible control of the visible top-level window with that
//       caption, blanks at its end aside (an installer's pages add one), in UTF-8, each followed
//       by a NUL byte; exit code 3 when there is no such window
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

int Manifest(const wchar_t* file) {
    const HMODULE program =
        LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (program == nullptr) {
        std::fprintf(stderr, "quillorn_probe: cannot load, error %lu\n", GetLastError());
        return 1;
    }
    int code = 3;
    if (const HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const HGLOBAL loaded = LoadResource(program, found);
        const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
        const DWORD size = SizeofResource(program, found);
        DWORD written = 0;
        code = bytes != nullptr &&
                       WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, size, &written, nullptr) &&
                       written == size
                   ? 0
                   : 1;
    }
    FreeLibrary(program);
    return code;
}

int Window(const wchar_t* title) {
    // Aware of every monitor's density, so that the system reports real pixels, not pixels
    // scaled for a program written before such screens.
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (const HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
        if (const auto set = reinterpret_cast<SetContext>(
                reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext"))))
            set(reinterpret_cast<HANDLE>(-4)); // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    }
    const HWND window = FindWindowW(nullptr, title);
    if (window == nullptr || !IsWindowVisible(window))
        return 3;
    RECT frame{};
    POINT client{0, 0};
    if (!GetWindowRect(window, &frame) || !ClientToScreen(window, &client))
        return 1;
    std::printf("%ld %ld %ld %ld %ld %ld\n", frame.left, frame.top, frame.right, frame.bottom,
                client.x, client.y);
    return 0;
}

// The control's text as another process asks for it: WM_GETTEXT, which the system carries
// across processes, with a deadline, so that a hung program cannot hang the probe.
std::wstring ControlText(HWND control) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length) ||
        length == 0)
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]),
                             SMTO_ABORTIFHUNG, 5000, &copied))
        return {};
    text.resize(copied);
    return text;
}

BOOL CALLBACK WriteText(HWND control, LPARAM) {
    if (!IsWindowVisible(control))
        return TRUE;
    const std::wstring text = ControlText(control);
    if (text.empty())
        return TRUE;
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size,
                        nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fputc('\0', stdout);
    return TRUE;
}

struct Search {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM search) {
    auto& wanted = *reinterpret_cast<Search*>(search);
    wchar_t text[256] = {};
    const int length = GetWindowTextW(window, text, 256);
    std::wstring title(text, static_cast<size_t>(length > 0 ? length : 0));
    title.erase(title.find_last_not_of(L' ') + 1);
    if (title != wanted.title || !IsWindowVisible(window))
        return TRUE;
    wanted.found = window;
    return FALSE;
}

int Texts(const wchar_t* title) {
    Search search{title};
    EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
    const HWND window = search.found;
    if (window == nullptr)
        return 3;
    _setmode(_fileno(stdout), _O_BINARY); // the texts' own line breaks, unchanged
    EnumChildWindows(window, WriteText, 0);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"manifest") == 0)
        return Manifest(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"window") == 0)
        return Window(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"texts") == 0)
        return Texts(argv[2]);
    std::fputs("usage: quillorn_probe manifest <program.exe> | window <title> | texts <title>\n",
               stderr);
    return 2;
}
