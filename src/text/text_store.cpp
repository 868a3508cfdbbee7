#include "text/text_store.h"

#include <cstdint>

namespace quillorn {

// A counting pass that also sets the checkpoints, then one that records the breaks into an index
// of exactly the right size. Growing the index instead would touch fresh memory several times
// over, which costs more than the second pass.
void TextStore::IndexAll() {
    checkpoints.clear();
    checkpoints.push_back(0);
    const std::string_view all = Bytes();
    checkpoints.reserve(all.size() / CheckpointSpan + 1);
    utf16Total = 0;
    const char* const bytes = all.data();
    std::size_t breakCount = 0;
    for (std::size_t from = 0; from < all.size(); from += CheckpointSpan) {
        const std::size_t n = std::min(CheckpointSpan, all.size() - from);
        // Both counts in one flat loop, which the compiler vectorises.
        std::uint32_t units = 0;
        std::uint32_t lineBreaks = 0;
        for (std::size_t i = from; i < from + n; ++i) {
            units += utf8::Utf16Weight(bytes[i]);
            lineBreaks += static_cast<std::uint32_t>(bytes[i] == '\n');
        }
        utf16Total += units;
        breakCount += lineBreaks;
        if (n == CheckpointSpan) {
            checkpoints.push_back(utf16Total);
        }
    }
    breaks.Build(all, breakCount);
}

void TextStore::IndexFrom(std::size_t from) {
    const std::string_view all = Bytes();
    breaks.Extend(all, from);
    // Checkpoints for every span boundary the new bytes reach.
    std::size_t done = from;
    std::size_t boundary = (from / CheckpointSpan + 1) * CheckpointSpan;
    while (boundary <= all.size()) {
        utf16Total += utf8::Utf16Length(all.data() + done, boundary - done);
        checkpoints.push_back(utf16Total);
        done = boundary;
        boundary += CheckpointSpan;
    }
    utf16Total += utf8::Utf16Length(all.data() + done, all.size() - done);
}

void TextStore::Append(std::string_view bytes) {
    const std::size_t old = text.size();
    text.append(bytes);
    IndexFrom(old);
}

} // namespace quillorn
