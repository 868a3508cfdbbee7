#pragma once
// The chosen file's text, as the source box takes it over: read, decoded and indexed in one pass.

#include "platform/os_file.h"
#include "text/text_store.h"

#include <cstddef>
#include <string_view>

namespace quillorn {

// Reads the file named by a UTF-8 path a chunk at a time, each chunk decoded (DecodeSourceText's
// rules) into the text's own memory and indexed while it is in the cache; stops reading where a
// zero character ends the text. Refuses what os::ReadFileChunks refuses, bounded by what the
// program can hold now, with the same messages. `sizeKnown` as there.
TextStore LoadSourceText(std::string_view utf8Path, const os::SizeKnown& sizeKnown = {},
                         std::size_t chunkSize = os::ReadChunkSize);

} // namespace quillorn
