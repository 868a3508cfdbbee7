#pragma once
// What the file reading shared by every system (os_file.cpp) and each system's own part
// (os_file_posix.cpp, os_file_windows.cpp) give each other. Not for use outside them.

#include "platform/os_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillorn::os::detail {

// The system's error numbers for "out of memory" and for a handle that is not a file on a disk;
// each system's part defines them.
extern const int OutOfMemoryCode;
extern const int NotAFileCode;

std::string TrimTrailingBreaks(std::string text);

// Throws EFOpenError with "Unable to open file \"<path>\": <the system's text for `code`>".
[[noreturn]] void ThrowOpenError(std::string_view path, int code);

// A capacity of at least `capacity` that the allocator can back with large pages, and the hint
// that it should, on the string's memory; each system's part defines them.
std::uint64_t LargePageCapacity(std::uint64_t capacity);
void AdviseLargePages(std::string& data);

// Reads up to `room` bytes of the open file into `buffer`; 0 at its end. Throws the file's error.
using ReadSome = std::function<std::size_t(char* buffer, std::size_t room)>;

// Hands on what `readSome` delivers until it returns 0 or `chunkRead` wants no more, never more
// than `maxSize` bytes in all. `size` is what the system reported before the read. The bytes go
// through buffers of `chunkSize` bytes, which stay in the cache; a large file is read ahead on a
// second thread.
void ReadBounded(std::string_view path, std::uint64_t size, std::uint64_t maxSize,
                 const SizeKnown& sizeKnown, const ChunkRead& chunkRead, std::size_t chunkSize,
                 const ReadSome& readSome);

} // namespace quillorn::os::detail
