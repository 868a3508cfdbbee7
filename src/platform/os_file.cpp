// The reading of a file that every system shares: the bounds, the chunks, the read-ahead thread.
// What differs, opening the file and the system's memory and texts, is in os_file_posix.cpp and
// os_file_windows.cpp.
#include "platform/os_file.h"
#include "platform/os_file_internal.h"

#include "core/errors.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace quillorn::os {
namespace detail {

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

} // namespace detail

namespace {

using detail::OutOfMemoryCode;
using detail::ReadSome;
using detail::ThrowOpenError;

// Makes room for at least `capacity` bytes; a failure is the file's error, in the system's words.
void Reserve(std::string& data, std::uint64_t capacity, std::string_view path) {
    capacity = detail::LargePageCapacity(capacity);
    if (capacity > data.max_size())
        ThrowOpenError(path, OutOfMemoryCode);
    try {
        data.reserve(static_cast<std::size_t>(capacity));
    } catch (const std::bad_alloc&) {
        ThrowOpenError(path, OutOfMemoryCode);
    } catch (const std::length_error&) {
        ThrowOpenError(path, OutOfMemoryCode);
    }
    detail::AdviseLargePages(data);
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
class ReadAhead {
public:
    ReadAhead(std::size_t chunkSize, const ReadSome& readSome)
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
    const ReadSome& readSome_;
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

} // namespace

void detail::ReadBounded(std::string_view path, std::uint64_t size, std::uint64_t maxSize,
                         const SizeKnown& sizeKnown, const ChunkRead& chunkRead,
                         std::size_t chunkSize, const ReadSome& readSome) {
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
        std::unique_ptr<ReadAhead> ahead;
        try {
            ahead = std::make_unique<ReadAhead>(chunkSize, readSome);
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

} // namespace quillorn::os
