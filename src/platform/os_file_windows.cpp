// Reading a file on Windows: the path in the system's form, the handle, the memory available and
// the system's texts. The reading itself is os_file.cpp's.
#include "platform/os_file.h"

#ifdef _WIN32

#include "platform/long_path.h"
#include "platform/os_file_internal.h"

#include <algorithm>
#include <limits>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace quillorn::os {

using detail::NotAFileCode;
using detail::ThrowOpenError;

namespace {

std::wstring Widen(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

// The path as CreateFileW needs it: as it came, or in the extended-length form when the full
// path is too long for the plain one. Messages keep the path as the user gave it.
std::wstring SystemPath(std::string_view utf8Path) {
    std::wstring wide = Widen(utf8Path);
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed <= LongPathLength)
        return wide; // `needed` counts the terminator
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return wide;
    full.resize(length);
    return ExtendedLengthPath(full);
}

struct HandleCloser {
    HANDLE h;
    ~HandleCloser() { CloseHandle(h); }
};

} // namespace

// Closest of the system's texts for a handle that is not a file on a disk.
const int detail::NotAFileCode = ERROR_NOT_SUPPORTED;
const int detail::OutOfMemoryCode = ERROR_NOT_ENOUGH_MEMORY;

// Large pages on Windows need a privilege a user does not hold.
std::uint64_t detail::LargePageCapacity(std::uint64_t capacity) {
    return capacity;
}
void detail::AdviseLargePages(std::string&) {}

const BlockMemory& LargePageMemory() {
    return PlainMemory;
}

std::string ErrorText(int code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (n != 0 && buffer != nullptr) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), nullptr, 0,
                                              nullptr, nullptr);
        text.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), text.data(), bytes, nullptr,
                            nullptr);
    }
    LocalFree(buffer);
    return detail::TrimTrailingBreaks(std::move(text));
}

std::uint64_t AvailableMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return std::numeric_limits<std::uint64_t>::max();
    // A 32-bit process runs out of address space before it runs out of memory.
    return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
}

void ReadFileChunks(std::string_view utf8Path, std::uint64_t maxSize, const SizeKnown& sizeKnown,
                    const ChunkRead& chunkRead, std::size_t chunkSize) {
    // Writers are denied: a sweep that another program still has open for writing is refused
    // with the system's sharing-violation text instead of being read half-written.
    HANDLE h = CreateFileW(SystemPath(utf8Path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        ThrowOpenError(utf8Path, static_cast<int>(GetLastError()));
    HandleCloser closer{h};
    // A typed COM3, CON or NUL, or a pipe, opens a device: reading one can wait for ever.
    if (GetFileType(h) != FILE_TYPE_DISK)
        ThrowOpenError(utf8Path, NotAFileCode);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size))
        ThrowOpenError(utf8Path, static_cast<int>(GetLastError()));
    detail::ReadBounded(utf8Path, static_cast<std::uint64_t>(size.QuadPart), maxSize, sizeKnown,
                        chunkRead, chunkSize, [&](char* buffer, std::size_t room) -> std::size_t {
                            DWORD got = 0;
                            if (!ReadFile(h, buffer, static_cast<DWORD>(room), &got, nullptr))
                                ThrowOpenError(utf8Path, static_cast<int>(GetLastError()));
                            return got;
                        });
}

} // namespace quillorn::os

#endif
