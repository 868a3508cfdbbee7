#pragma once
// One stored text of TextBuffer's piece table (the text it was given, or the text typed since)
// with its indexes: where its breaks are, and UTF-16 counts every CheckpointSpan bytes, so that
// a piece's break count and UTF-16 length cost two binary searches and a short scan.

#include "text/break_index.h"
#include "text/utf8.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillorn {

// UTF-16 checkpoints sit this many bytes apart, so a count is one checkpoint plus a short scan.
inline constexpr std::size_t CheckpointSpan = 1024;

struct TextStore {
    std::string text;
    BreakIndex breaks;
    // UTF-16 units in [0, k * CheckpointSpan), for every k * CheckpointSpan <= text.size().
    std::vector<std::size_t> checkpoints{0};
    std::size_t utf16Total = 0;

    // UTF-16 units in [0, pos).
    std::size_t Utf16Before(std::size_t pos) const noexcept {
        const std::size_t k = pos / CheckpointSpan;
        const std::size_t from = k * CheckpointSpan;
        return checkpoints[k] + utf8::Utf16Length(text.data() + from, pos - from);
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
        while (count < units)
            count += utf8::Utf16Weight(text[pos++]);
        return pos;
    }

    // Indexes the whole text.
    void IndexAll();
    // Appends bytes and extends the indexes over them.
    void Append(std::string_view bytes);
};

} // namespace quillorn
