// The clipboard's keeper: started by the program as it ends, it keeps serving the text the
// program left on the clipboard until another program takes the clipboard or the session ends.
//
// Its input: the text's size in bytes (8 bytes, least significant first), then the text, exactly
// as the clipboard carries it. Its output: one byte once the clipboard is its own, then nothing.
// It holds the text once, in memory, and writes no file.

#include "platform/x11_clipboard_keeper.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

int main() {
    unsigned char header[8];
    if (std::fread(header, 1, sizeof header, stdin) != sizeof header)
        return 1;
    std::uint64_t size = 0;
    for (int i = 7; i >= 0; --i)
        size = size << 8 | header[i];
    std::string text;
    try {
        text.resize(size);
    } catch (const std::exception&) {
        return 1;
    }
    // The whole text or nothing: a program that ended midway leaves no part of its text behind.
    if (std::fread(text.data(), 1, text.size(), stdin) != text.size() || std::fgetc(stdin) != EOF)
        return 1;
    std::fclose(stdin);
    return quillorn::os::KeepX11Clipboard(text, [] {
        std::fputc('1', stdout);
        std::fclose(stdout);
    });
}
