#pragma once
// A loaded file's text built as its bytes arrive, in one pass: each chunk is decoded straight
// into the store's own memory and indexed (breaks, UTF-16 counts) while it is still in the cache,
// so that the box takes over text and indexes as they are.

#include "core/block_memory.h"
#include "core/text_decode.h"
#include "text/text_store.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillorn {

class TextStoreBuilder {
public:
    // The text and its indexes are kept in `memory`.
    explicit TextStoreBuilder(const BlockMemory& memory = PlainMemory);

    // The file's size, when it is known before its bytes arrive: the text's memory is then
    // taken at once. Throws std::bad_alloc when there is none.
    void Expect(std::uint64_t fileBytes);
    // The next bytes of the file, in order, in chunks of any size. False once a zero character
    // has ended the text: later bytes would change nothing. Throws std::bad_alloc.
    bool Add(std::string_view fileBytes);
    // The file has ended: the finished store, with the rules of DecodeSourceText.
    TextStore Finish();

private:
    // Room for `n` more text bytes, with the break index sized for what the file may still hold.
    char* Room(std::size_t n);
    void Written(char* end);

    TextStore store_;
    SourceDecoder decoder_;
    std::uint64_t expected_ = 0; // the file's size, or 0
    bool indexSized_ = false;
};

} // namespace quillorn
