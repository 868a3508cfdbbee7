// Holds a file open until its standard input ends, so that a test can read a file another
// process holds. Writes "held" once the file is open.
//   quillorn_hold_file <path>          read access, no sharing at all
//   quillorn_hold_file <path> writing  write access, others may read (a program saving a sweep)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    const bool writing = argc == 3 && std::wcscmp(argv[2], L"writing") == 0;
    if (argc != 2 && !writing) {
        std::fputs("usage: quillorn_hold_file <path> [writing]\n", stderr);
        return 2;
    }
    const HANDLE file = writing ? CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                                : CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "quillorn_hold_file: cannot open, error %lu\n", GetLastError());
        return 1;
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    char byte = 0;
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got != 0) {
    }
    CloseHandle(file);
    return 0;
}
