#pragma once
// One stored text of TextBuffer's piece table (the text it was given, or the text typed since)
// with its indexes: where its breaks are, and UTF-16 counts every CheckpointSpan bytes, so that
// a piece's break count and UTF-16 length cost two binary searches and a short scan.

#include "core/block_memory.h"
#include "text/break_index.h"
#include "text/pod_array.h"
#include "text/utf8.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace quillorn {

// UTF-16 checkpoints sit this many bytes apart, so a count is one checkpoint plus a short scan.
inline constexpr std::size_t CheckpointSpan = 1024;

struct TextStore {
    // The bytes: a string taken over whole (a text given to TextBuffer, or the typed text,
    // appended to), or, for a loaded file, an array written as the file was read
    // (TextStoreBuilder).
    std::string text;
    PodArray<char> loaded;
    BreakIndex breaks;
    // UTF-16 units in [0, k * CheckpointSpan), for every k * CheckpointSpan <= Size().
    PodArray<std::size_t> checkpoints;
    std::size_t utf16Total = 0;

    TextStore() { checkpoints.push_back(0); }
    // A loaded file's store, its indexes in `memory`.
    explicit TextStore(const BlockMemory& memory)
        : loaded(memory), breaks(memory), checkpoints(memory) {
        checkpoints.push_back(0);
    }

    std::string_view Bytes() const noexcept {
        return loaded.empty() ? std::string_view(text)
                              : std::string_view(loaded.data(), loaded.size());
    }
    const char* Data() const noexcept { return loaded.empty() ? text.data() : loaded.data(); }
    std::size_t Size() const noexcept { return loaded.empty() ? text.size() : loaded.size(); }

    // UTF-16 units in [0, pos).
    std::size_t Utf16Before(std::size_t pos) const noexcept {
        const std::size_t k = pos / CheckpointSpan;
        const std::size_t from = k * CheckpointSpan;
        return checkpoints[k] + utf8::Utf16Length(Data() + from, pos - from);
    }

    // The smallest pos with Utf16Before(pos) >= units, given that one exists in the text and
    // that Utf16Before(low) == lowUnits < units.
    std::size_t PosOfUnits(std::size_t units, std::size_t low, std::size_t lowUnits) const {
        // The last checkpoint below the target: the answer lies past it, within one span.
        const auto after = std::lower_bound(checkpoints.begin(), checkpoints.end(), units);
        const std::size_t k = static_cast<std::size_t>(after - checkpoints.begin()) - 1;
        std::size_t pos = k * CheckpointSpan;
        std::size_t count = checkpoints[k];
        if (pos < low) {
            pos = low;
            count = lowUnits;
        }
        const char* const bytes = Data();
        while (count < units)
            count += utf8::Utf16Weight(bytes[pos++]);
        return pos;
    }

    // Indexes the whole text.
    void IndexAll();
    // Appends bytes to the text and extends the indexes over them.
    void Append(std::string_view bytes);
    // Extends the indexes over Bytes()[from, Size()), given that they cover [0, from).
    void IndexFrom(std::size_t from);
};

} // namespace quillorn
