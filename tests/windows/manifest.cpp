// Writes the application manifest of a program file to standard output, read the way Windows
// reads it when it starts the program: resource 1 of type RT_MANIFEST. Exit code 3 when the
// file has none.
//   quillorn_manifest <program.exe>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: quillorn_manifest <program.exe>\n", stderr);
        return 2;
    }
    const HMODULE program =
        LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (program == nullptr) {
        std::fprintf(stderr, "quillorn_manifest: cannot load, error %lu\n", GetLastError());
        return 1;
    }
    int code = 3;
    if (const HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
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
