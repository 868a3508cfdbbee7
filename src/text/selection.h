#pragma once
// The selection as a value: the anchor where it began and the caret where it ends, byte offsets
// into the text. An empty selection is just the caret.

#include <algorithm>
#include <cstddef>

namespace quillorn {

struct Selection {
    std::size_t anchor = 0;
    std::size_t caret = 0;

    static constexpr Selection At(std::size_t pos) noexcept { return {pos, pos}; }

    constexpr std::size_t Start() const noexcept { return std::min(anchor, caret); }
    constexpr std::size_t End() const noexcept { return std::max(anchor, caret); }
    constexpr bool Empty() const noexcept { return anchor == caret; }
    friend constexpr bool operator==(const Selection&, const Selection&) = default;
};

// A selection before and after a move or an edit.
struct SelectionChange {
    Selection before;
    Selection after;

    constexpr bool Moved() const noexcept { return before != after; }
    constexpr bool CaretMoved() const noexcept { return before.caret != after.caret; }
    // Whether what is selected changed: some text is or was selected, and anchor or caret
    // moved. A caret moving with nothing selected changes no selection.
    constexpr bool SelectedRangeChanged() const noexcept {
        return (!before.Empty() || !after.Empty()) && before != after;
    }
};

} // namespace quillorn
