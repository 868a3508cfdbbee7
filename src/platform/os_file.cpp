#include "platform/os_file.h"

#include "core/errors.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillorn::os {
namespace {

std::string TrimTrailingBreaks(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

[[noreturn]] void ThrowOpenError(std::string_view path, int code) {
    std::string message = "Unable to open file \"";
    message.append(path);
    message.append("\": ");
    message.append(ErrorText(code));
    throw EFOpenError(message);
}

} // namespace

#ifdef _WIN32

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

struct HandleCloser {
    HANDLE h;
    ~HandleCloser() { CloseHandle(h); }
};
} // namespace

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
    return TrimTrailingBreaks(std::move(text));
}

std::string ReadWholeFile(std::string_view utf8Path) {
    HANDLE h =
        CreateFileW(Widen(utf8Path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        ThrowOpenError(utf8Path, static_cast<int>(GetLastError()));
    HandleCloser closer{h};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size))
        ThrowOpenError(utf8Path, static_cast<int>(GetLastError()));
    std::string data;
    data.reserve(static_cast<std::size_t>(size.QuadPart));
    char chunk[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, chunk, sizeof chunk, &got, nullptr))
            ThrowOpenError(utf8Path, static_cast<int>(GetLastError()));
        if (got == 0)
            break;
        data.append(chunk, got);
    }
    return data;
}

#else

namespace {
struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};
} // namespace

std::string ErrorText(int code) {
    return TrimTrailingBreaks(std::strerror(code));
}

std::string ReadWholeFile(std::string_view utf8Path) {
    const std::string path(utf8Path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ThrowOpenError(utf8Path, errno);
    FdCloser closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        ThrowOpenError(utf8Path, errno);
    if (S_ISDIR(info.st_mode))
        ThrowOpenError(utf8Path, EISDIR);

    std::string data;
    std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    // One byte more than the reported size lets a regular file end in a single read of zero.
    data.resize(capacity + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(data.size() * 2);
        const ssize_t got = ::read(fd, data.data() + used, data.size() - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowOpenError(utf8Path, errno);
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    data.resize(used);
    return data;
}

#endif

} // namespace quillorn::os
