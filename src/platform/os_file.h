#pragma once
// Everything that needs the operating system's own calls lives behind these functions.

#include "core/block_memory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillorn::os {

// The system's text for an error number of the last failed file operation, trailing line break
// removed.
std::string ErrorText(int code);
// The system's text for "out of memory", trailing line break removed.
std::string OutOfMemoryText();

// Physical memory the system could give this program now without swapping, in bytes.
std::uint64_t AvailableMemory();

// A loaded file is held about one and a half times over: its text, the index of its lines and a
// result drawn from it. The largest file that fits in the memory available now.
std::uint64_t HoldableFileSize();

// Called with the size of a file once it is known, before anything is allocated or read for it.
using SizeKnown = std::function<void(std::uint64_t size)>;
// Called with each piece of a file in turn, as it is read. False: the rest is not wanted, and
// is not read.
using ChunkRead = std::function<bool(std::string_view bytes)>;

// Bytes read at a time: few enough that what is done with them finds them in the cache.
inline constexpr std::size_t ReadChunkSize = 128 * 1024;

// Reads the file named by a UTF-8 path in pieces of at most `chunkSize` bytes. Only a regular
// file is read: a folder, a pipe, a socket or a device is refused without waiting on it. A file
// larger than `maxSize` is refused before anything is allocated for it, and so is a file that
// grows past `maxSize` while it is read. Every failure throws EFOpenError with "Unable to open
// file \"<path>\": <system text>"; a std::bad_alloc or std::length_error from `sizeKnown` or
// `chunkRead` fails the same way, with the system's text for "out of memory".
void ReadFileChunks(std::string_view utf8Path, std::uint64_t maxSize, const SizeKnown& sizeKnown,
                    const ChunkRead& chunkRead, std::size_t chunkSize = ReadChunkSize);

// Reads the whole file into one string, with the refusals and messages of ReadFileChunks.
std::string ReadWholeFile(std::string_view utf8Path, std::uint64_t maxSize,
                          const SizeKnown& sizeKnown = {});
// The same, bounded by what the program can hold now.
std::string ReadWholeFile(std::string_view utf8Path);

// Memory for large arrays, which the system backs with large pages where it can: on the machines
// measured, touching fresh memory in 4 KB pages costs far more than what is written into it.
const BlockMemory& LargePageMemory();

} // namespace quillorn::os
