#include "platform/os_file.h"

#include "core/errors.h"
#include "platform/long_path.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#endif

namespace quillorn::os {
namespace {

#ifdef _WIN32
// Closest of the system's texts for a handle that is not a file on a disk.
constexpr int NotAFileCode = ERROR_NOT_SUPPORTED;
constexpr int OutOfMemoryCode = ERROR_NOT_ENOUGH_MEMORY;
#else
// Closest of the system's texts for a pipe, a socket or a device; a folder has its own.
constexpr int NotAFileCode = ENOTSUP;
constexpr int OutOfMemoryCode = ENOMEM;
#endif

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

std::uint64_t LargePageCapacity(std::uint64_t capacity);
void AdviseLargePages(std::string& data);

// Makes room for at least `capacity` bytes; a failure is the file's error, in the system's words.
void Reserve(std::string& data, std::uint64_t capacity, std::string_view path) {
    capacity = LargePageCapacity(capacity);
    if (capacity > data.max_size())
        ThrowOpenError(path, OutOfMemoryCode);
    try {
        data.reserve(static_cast<std::size_t>(capacity));
    } catch (const std::bad_alloc&) {
        ThrowOpenError(path, OutOfMemoryCode);
    } catch (const std::length_error&) {
        ThrowOpenError(path, OutOfMemoryCode);
    }
    AdviseLargePages(data);
}

// What `work` gives; its running out of memory is the file's error, in the system's words.
template <class Work> auto OrOutOfMemory(std::string_view path, Work work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        ThrowOpenError(path, OutOfMemoryCode);
    } catch (const std::length_error&) {
        ThrowOpenError(path, OutOfMemoryCode);
    }
}

// Memory for the chunks as they are read, in one block from LargePageMemory: at least its
// smallest large block, so that the buffers do not cost a fault every 4 KB when first used.
class ChunkBuffers {
public:
    explicit ChunkBuffers(std::size_t bytes)
        : bytes_(std::max<std::size_t>(bytes, 256 * 1024)),
          data_(static_cast<char*>(LargePageMemory().allocate(bytes_))) {}
    ~ChunkBuffers() { LargePageMemory().release(data_, bytes_); }
    ChunkBuffers(const ChunkBuffers&) = delete;
    ChunkBuffers& operator=(const ChunkBuffers&) = delete;
    char* Data() const noexcept { return data_; }

private:
    std::size_t bytes_;
    char* data_;
};

// Reads a file's chunks on a thread of its own, a few ahead of the caller, who takes them in
// order with Next(). Whatever the read throws reaches the caller from Next(), in its turn.
template <class ReadSome> class ReadAhead {
public:
    ReadAhead(std::size_t chunkSize, ReadSome& readSome)
        : chunkSize_(chunkSize), readSome_(readSome), buffers_(Slots * chunkSize) {
        for (std::size_t i = 0; i < Slots; ++i)
            slots_[i].bytes = buffers_.Data() + i * chunkSize;
        reader_ = std::thread([this] { Run(); });
    }
    ~ReadAhead() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        reader_.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next chunk, valid until the next call; empty at the end of the file.
    std::string_view Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (taken_ > 0) {
            slots_[(taken_ - 1) % Slots].full = false;
            changed_.notify_all();
        }
        Slot& slot = slots_[taken_ % Slots];
        changed_.wait(lock, [&] { return slot.full; });
        ++taken_;
        if (slot.error)
            std::rethrow_exception(slot.error);
        return {slot.bytes, slot.got};
    }

private:
    static constexpr std::size_t Slots = 4;
    struct Slot {
        char* bytes = nullptr;
        std::size_t got = 0;
        std::exception_ptr error;
        bool full = false;
    };

    void Run() {
        for (std::size_t k = 0;; ++k) {
            Slot& slot = slots_[k % Slots];
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || !slot.full; });
                if (stop_)
                    return;
            }
            std::size_t got = 0;
            std::exception_ptr error;
            try {
                got = readSome_(slot.bytes, chunkSize_);
            } catch (...) {
                error = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                slot.got = got;
                slot.error = error;
                slot.full = true;
            }
            changed_.notify_all();
            if (got == 0)
                return;
        }
    }

    const std::size_t chunkSize_;
    ReadSome& readSome_;
    ChunkBuffers buffers_;
    Slot slots_[Slots];
    std::size_t taken_ = 0; // chunks handed to the caller
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread reader_;
};

// A file this large is read on a second thread, where there is a second core; below it, starting
// the thread costs more than it saves.
constexpr std::uint64_t ReadAheadFrom = 4 << 20;

// Hands on what `readSome(buffer, room)` delivers until it returns 0 or `chunkRead` wants no
// more, never more than `maxSize` bytes in all. `size` is what the system reported before the
// read. The bytes go through buffers of `chunkSize` bytes, which stay in the cache.
template <class ReadSome>
void ReadBounded(std::string_view path, std::uint64_t size, std::uint64_t maxSize,
                 const SizeKnown& sizeKnown, const ChunkRead& chunkRead, std::size_t chunkSize,
                 ReadSome readSome) {
    if (size > maxSize)
        ThrowOpenError(path, OutOfMemoryCode);
    if (sizeKnown)
        OrOutOfMemory(path, [&] { sizeKnown(size); });
    chunkSize = std::max<std::size_t>(chunkSize, 1);
    std::uint64_t total = 0;
    // False once the file has ended or no more of it is wanted.
    const auto handOn = [&](std::string_view bytes) {
        if (bytes.empty())
            return false;
        // A file still being written: it may grow as far as the memory allows, no further.
        if (bytes.size() > maxSize - total)
            ThrowOpenError(path, OutOfMemoryCode);
        total += bytes.size();
        return OrOutOfMemory(path, [&] { return chunkRead(bytes); });
    };
    if (size >= ReadAheadFrom && std::thread::hardware_concurrency() > 1) {
        std::unique_ptr<ReadAhead<ReadSome>> ahead;
        try {
            ahead = std::make_unique<ReadAhead<ReadSome>>(chunkSize, readSome);
        } catch (const std::system_error&) {
            // No thread to be had: the file is read on this one.
        } catch (const std::bad_alloc&) {
        }
        if (ahead) {
            while (handOn(ahead->Next())) {
            }
            return;
        }
    }
    const auto chunk =
        OrOutOfMemory(path, [&] { return std::make_unique<ChunkBuffers>(chunkSize); });
    while (handOn({chunk->Data(), readSome(chunk->Data(), chunkSize)})) {
    }
}

} // namespace

std::string OutOfMemoryText() {
    return ErrorText(OutOfMemoryCode);
}

std::uint64_t HoldableFileSize() {
    return AvailableMemory() / 3 * 2;
}

std::string ReadWholeFile(std::string_view utf8Path, std::uint64_t maxSize,
                          const SizeKnown& sizeKnown) {
    std::string data;
    ReadFileChunks(
        utf8Path, maxSize,
        [&](std::uint64_t size) {
            if (sizeKnown)
                sizeKnown(size);
            Reserve(data, size, utf8Path);
        },
        [&](std::string_view bytes) {
            if (bytes.size() > data.capacity() - data.size())
                Reserve(data,
                        std::min<std::uint64_t>(
                            std::max(2 * data.capacity(), data.size() + bytes.size()), maxSize),
                        utf8Path);
            data.append(bytes);
            return true;
        });
    return data;
}

std::string ReadWholeFile(std::string_view utf8Path) {
    return ReadWholeFile(utf8Path, HoldableFileSize());
}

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

// Large pages on Windows need a privilege a user does not hold.
std::uint64_t LargePageCapacity(std::uint64_t capacity) {
    return capacity;
}
void AdviseLargePages(std::string&) {}
} // namespace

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
    return TrimTrailingBreaks(std::move(text));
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
    ReadBounded(utf8Path, static_cast<std::uint64_t>(size.QuadPart), maxSize, sizeKnown, chunkRead,
                chunkSize, [&](char* buffer, std::size_t room) -> std::size_t {
                    DWORD got = 0;
                    if (!ReadFile(h, buffer, static_cast<DWORD>(room), &got, nullptr))
                        ThrowOpenError(utf8Path, static_cast<int>(GetLastError()));
                    return got;
                });
}

#else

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

// A capacity that the allocator maps as a whole number of large pages, with room for its own
// header and the string's terminator; Linux places such a mapping on a large-page boundary, so
// that its first pages can be large too.
std::uint64_t LargePageCapacity(std::uint64_t capacity) {
    constexpr std::uint64_t Overhead = 64;
    if (capacity < LargePage)
        return capacity;
    return (capacity + Overhead + LargePage - 1) / LargePage * LargePage - Overhead;
}

void AdviseLargePages(std::string& data) {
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

std::string ErrorText(int code) {
    return TrimTrailingBreaks(std::strerror(code));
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
    ReadBounded(utf8Path, size, maxSize, sizeKnown, chunkRead, chunkSize,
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

#endif

} // namespace quillorn::os
