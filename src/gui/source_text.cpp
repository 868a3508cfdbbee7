/*
 * Streams a file's chunks into a text builder and returns the finished text.
 */
#include "gui/source_text.h"

#include "text/text_store_builder.h"

namespace quillorn {

TextStore LoadSourceText(std::string_view utf8Path, const os::SizeKnown& sizeKnown,
                         std::size_t chunkSize) {
    TextStoreBuilder builder(os::LargePageMemory());
    os::ReadFileChunks(
        utf8Path, os::HoldableFileSize(),
        [&](std::uint64_t size) {
            // The callback is optional: by default it is empty, so it is tested first.
            if (sizeKnown)
                sizeKnown(size);
            builder.Expect(size);
        },
        [&](std::string_view bytes) { return builder.Add(bytes); }, chunkSize);
    return builder.Finish();
}

} // namespace quillorn
