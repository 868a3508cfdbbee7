#pragma once
// Draws the rows on screen with the selection and the caret. It reads the text, the laid-out
// slices and the view's position and changes none of them.

#include "text/selection.h"
#include "textbox/view_position.h"

#include <QBrush>
#include <QColor>

#include <cstddef>
#include <vector>

class QPainter;
class QRect;

namespace quillorn {

struct PaintStyle {
    QColor text;
    QBrush highlight, highlightedText;
    qreal breakMarkWidth = 0; // how wide a selected line break shows
    int caretWidth = 1;
};

struct CaretToDraw {
    bool shown = false;
    std::size_t pos = 0;
    int preeditUnits = 0; // the pre-edit's cursor, UTF-16 units after the caret
};

// Paints the rows that meet `clip` and returns the starts of the slices it passed, for the
// cache to keep.
std::vector<std::size_t> PaintRows(QPainter& painter, const QRect& clip, const TextBuffer& text,
                                   const LayoutCache& cache, const ViewPosition& view,
                                   const Selection& selection, const CaretToDraw& caret,
                                   const PaintStyle& style);

} // namespace quillorn
