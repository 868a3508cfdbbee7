// Reading a file on POSIX systems (Linux): refusing what is not a regular file without waiting on
// it, large pages, the memory available and the system's texts. The reading itself is
// os_file.cpp's.
#include "platform/os_file.h"

#ifndef _WIN32

#include "platform/os_file_internal.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace quillorn::os {

using detail::NotAFileCode;
using detail::ThrowOpenError;

namespace {

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

void RefuseUnlessRegular(std::string_view path, mode_t mode) {
    if (S_ISDIR(mode))
        ThrowOpenError(path, EISDIR);
    if (!S_ISREG(mode))
        ThrowOpenError(path, NotAFileCode);
}

// On these machines the first touch of each fresh 4 KB page costs far more than reading the
// bytes into it; 2 MB pages cut that by 512. Only hints: where the system has none, nothing
// changes.
constexpr std::uint64_t LargePage = 2 << 20;

// Blocks from this size on are mappings of their own that start on a large-page boundary,
// advised for large pages: even 800 KB cost several ms in 4 KB pages here, against a fraction of
// a ms in one large page. Smaller ones come from the free store.
constexpr std::size_t LargeBlock = 256 * 1024;

void* AllocateLargePages(std::size_t bytes) {
    if (bytes < LargeBlock)
        return ::operator new(bytes);
    const std::size_t length = (bytes + LargePage - 1) / LargePage * LargePage;
    // One large page more than needed, so that an aligned start lies inside; the rest is given
    // back at once.
    void* const mapped = ::mmap(nullptr, length + LargePage, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + LargePage - 1) / LargePage * LargePage;
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const std::uintptr_t tail = aligned + length; start + length + LargePage > tail)
        ::munmap(reinterpret_cast<void*>(tail), start + length + LargePage - tail);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void ReleaseLargePages(void* block, std::size_t bytes) noexcept {
    if (bytes < LargeBlock)
        ::operator delete(block);
    else
        ::munmap(block, (bytes + LargePage - 1) / LargePage * LargePage);
}

constexpr BlockMemory LargePages{AllocateLargePages, ReleaseLargePages};

// /proc/meminfo's MemAvailable: free memory plus what the caches would give back.
std::uint64_t MemAvailableKiB() {
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    FdCloser closer{fd};
    char text[4096];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    if (got <= 0)
        return 0;
    text[got] = '\0';
    const char* field = std::strstr(text, "MemAvailable:");
    if (field == nullptr)
        return 0;
    return std::strtoull(field + std::strlen("MemAvailable:"), nullptr, 10);
}
} // namespace

// Closest of the system's texts for a pipe, a socket or a device; a folder has its own.
const int detail::NotAFileCode = ENOTSUP;
const int detail::OutOfMemoryCode = ENOMEM;

// A capacity that the allocator maps as a whole number of large pages, with room for its own
// header and the string's terminator; Linux places such a mapping on a large-page boundary, so
// that its first pages can be large too.
std::uint64_t detail::LargePageCapacity(std::uint64_t capacity) {
    constexpr std::uint64_t Overhead = 64;
    if (capacity < LargePage)
        return capacity;
    return (capacity + Overhead + LargePage - 1) / LargePage * LargePage - Overhead;
}

void detail::AdviseLargePages(std::string& data) {
#ifdef MADV_HUGEPAGE
    if (data.capacity() < LargePage)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data.data());
    const std::uintptr_t begin = start & ~(page - 1);
    const std::uintptr_t end = (start + data.capacity() + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
#endif
}

std::string ErrorText(int code) {
    return detail::TrimTrailingBreaks(std::strerror(code));
}

const BlockMemory& LargePageMemory() {
    return LargePages;
}

std::uint64_t AvailableMemory() {
    if (const std::uint64_t kib = MemAvailableKiB(); kib != 0)
        return kib * 1024;
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return std::numeric_limits<std::uint64_t>::max();
    return (static_cast<std::uint64_t>(info.freeram) + info.bufferram) * info.mem_unit;
}

void ReadFileChunks(std::string_view utf8Path, std::uint64_t maxSize, const SizeKnown& sizeKnown,
                    const ChunkRead& chunkRead, std::size_t chunkSize) {
    const std::string path(utf8Path);
    struct stat info {};
    // Looked at before opening: opening a pipe waits for a writer, and opening a device can act
    // on it (a serial port raises its modem lines). When this fails, open() tells why.
    if (::stat(path.c_str(), &info) == 0)
        RefuseUnlessRegular(utf8Path, info.st_mode);
    // Without blocking, as what is opened may no longer be what was looked at.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        ThrowOpenError(utf8Path, errno);
    FdCloser closer{fd};
    if (::fstat(fd, &info) != 0)
        ThrowOpenError(utf8Path, errno);
    RefuseUnlessRegular(utf8Path, info.st_mode);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        ThrowOpenError(utf8Path, errno);

    const std::uint64_t size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    detail::ReadBounded(utf8Path, size, maxSize, sizeKnown, chunkRead, chunkSize,
                        [&](char* buffer, std::size_t room) -> std::size_t {
                            for (;;) {
                                const ssize_t got = ::read(fd, buffer, room);
                                if (got >= 0)
                                    return static_cast<std::size_t>(got);
                                if (errno != EINTR)
                                    ThrowOpenError(utf8Path, errno);
                            }
                        });
}

} // namespace quillorn::os

#endif
