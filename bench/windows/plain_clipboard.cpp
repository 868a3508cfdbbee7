// The floor for the Windows clipboard benchmark (bench/bench_wine_clipboard.py): a plain Win32
// program that does the program's job the plainest way. It reads a sweep whole, keeps the two
// header lines and the data lines of every band, band by band, builds the result with CR LF
// after every line, converts it to UTF-16 with the system's own call into memory it hands to
// the clipboard as CF_UNICODETEXT, and ends. The text stays on the clipboard after it ends.
//
//   plain_clipboard SWEEP    prints "peak_kib N", its peak working set, as its last line
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <psapi.h>

#include "core/bands.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string ReadWhole(const wchar_t* path) {
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!ReadFile(file, bytes.data() + done, want, &read, nullptr) || read == 0)
            break;
        done += read;
    }
    CloseHandle(file);
    bytes.resize(done);
    return bytes;
}

// Lines without their breaks (CR LF, LF or CR).
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The line's first field as kHz, for the decimal sweeps the benchmark writes.
long long KHz(std::string_view line) {
    long long hz = 0;
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        hz = hz * 10 + (line[i] - '0');
    return hz / 1000;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: plain_clipboard SWEEP\n", stderr);
        return 2;
    }
    const std::string sweep = ReadWhole(argv[1]);
    const std::vector<std::string_view> lines = Lines(sweep);
    std::string result;
    for (std::size_t i = 0; i < lines.size() && i < 2; ++i)
        result.append(lines[i]).append("\r\n");
    for (const quillorn::TBand& band : quillorn::Bands) {
        for (std::size_t i = 2; i < lines.size(); ++i) {
            const long long kHz = KHz(lines[i]);
            if (band.LowKHz <= kHz && kHz <= band.HighKHz)
                result.append(lines[i]).append("\r\n");
        }
    }

    const int units = MultiByteToWideChar(CP_UTF8, 0, result.data(),
                                          static_cast<int>(result.size()), nullptr, 0);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (static_cast<SIZE_T>(units) + 1) * 2);
    auto* text = static_cast<wchar_t*>(GlobalLock(memory));
    MultiByteToWideChar(CP_UTF8, 0, result.data(), static_cast<int>(result.size()), text, units);
    text[units] = L'\0';
    GlobalUnlock(memory);

    const HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    bool put = false;
    for (int attempt = 0; attempt < 100 && !put; ++attempt) {
        if (OpenClipboard(owner)) {
            put = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory);
            CloseClipboard();
        } else {
            Sleep(10);
        }
    }
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    std::printf("lines %zu, result %zu bytes\npeak_kib %zu\n", lines.size(), result.size(),
                static_cast<std::size_t>(counters.PeakWorkingSetSize / 1024));
    return put ? 0 : 1;
}
