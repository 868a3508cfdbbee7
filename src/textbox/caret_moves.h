#pragma once
// Caret moves that need the text shaped: by cluster, by word, by row on screen. They read the
// laid-out slices and change nothing; plain character steps are in text/utf8.h.

#include "text/selection.h"
#include "textbox/layout_cache.h"

#include <QtGlobal>

#include <cstddef>

namespace quillorn {

// The next or previous cursor position: after or before a whole cluster, or at a word's edge.
std::size_t NextCursorPosition(const LayoutCache& cache, const TextBuffer& text, std::size_t pos,
                               bool words);
std::size_t PreviousCursorPosition(const LayoutCache& cache, const TextBuffer& text,
                                   std::size_t pos, bool words);
// The caret's x within its row.
qreal CaretX(const LayoutCache& cache, std::size_t pos);
// `rows` rows down (up when negative) from `pos`, at x `x` in the row reached.
std::size_t VerticalMove(const LayoutCache& cache, std::size_t pos, int rows, qreal x);
// Start and end of the row holding `pos` (a row that wraps at a blank ends before it).
std::size_t RowStart(const LayoutCache& cache, std::size_t pos);
std::size_t RowEnd(const LayoutCache& cache, std::size_t pos);
// The word at `pos` (or the blanks, when it is between words), as a selection from its start.
Selection WordAt(const LayoutCache& cache, std::size_t pos);

} // namespace quillorn
