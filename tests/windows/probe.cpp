// Looks at a program from outside, the way Windows sees it, for the tests of the package.
//   quillorn_probe manifest <program.exe>
//       writes the program file's application manifest to standard output, read the way Windows
//       reads it when it starts the program: resource 1 of type RT_MANIFEST (24); exit code 3
//       when the file has none
//   quillorn_probe window <title>
//       writes "left top right bottom client-left client-top" of the visible top-level window
//       with that caption, in the screen's own pixels; exit code 3 when there is none
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>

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

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"manifest") == 0)
        return Manifest(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"window") == 0)
        return Window(argv[2]);
    std::fputs("usage: quillorn_probe manifest <program.exe> | window <title>\n", stderr);
    return 2;
}
