/*
 * Paints by walking the slices downward from the view's top until one starts below the clip. The
 * layout cache supplies each slice's layout and height, and a running y places it, so the cost
 * depends on what is on screen and not on the length of the text. Text, selection background, line
 * break mark and caret are drawn slice by slice, and the starts of the slices walked go back to
 * the caller.
 */
#include "textbox/text_painter.h"

#include <QPainter>

#include <algorithm>

namespace quillorn {

std::vector<std::size_t> PaintRows(QPainter& painter, const QRect& clip, const TextBuffer& text,
                                   const LayoutCache& cache, const ViewPosition& view,
                                   const Selection& selection, const CaretToDraw& caret,
                                   const PaintStyle& style) {
    std::vector<std::size_t> passed;
    const std::size_t selStart = selection.Start();
    const std::size_t selEnd = selection.End();
    painter.setPen(style.text);
    // Compared with each slice's start below. NoSlice never matches there, because the loop ends
    // on it, so a hidden caret is never drawn.
    const std::size_t caretSlice = caret.shown ? cache.StartOf(caret.pos) : NoSlice;

    // The top slice may begin above the view: an offset of 30 puts it at y = -30.
    qreal y = -view.Current().offset;
    std::size_t at = view.Current().slice;
    // QRect::bottom() is the last pixel inside, so the clip's lower edge is one further: top 0 and
    // height 100 give bottom 99.
    while (at != NoSlice && y < clip.bottom() + 1) {
        const LaidOutSlice& s = cache.At(at);
        const qreal height = cache.Height(s);
        const std::size_t next = cache.Next(s);
        if (y + height >= clip.top()) {
            const QPointF origin(TextMargin, y + cache.TextTop(s));
            QList<QTextLayout::FormatRange> selections;
            // "<=" lets in a selection that starts exactly at the slice's end, on its line break.
            // For a slice 0 to 5 and a selection 5 to 6 the text range is empty, but the break
            // mark is still drawn.
            if (selStart < selEnd && selStart <= s.end && selEnd > s.start) {
                QTextLayout::FormatRange range;
                range.start = s.IndexOf(std::max(selStart, s.start));
                range.length = s.IndexOf(std::min(selEnd, s.end)) - range.start;
                range.format.setBackground(style.highlight);
                range.format.setForeground(style.highlightedText);
                if (range.length > 0)
                    selections << range;
                // A selected line break shows as a narrow mark after the row's text.
                if (selEnd > s.end && s.end < text.Size() && text.At(s.end) == '\n' &&
                    s.layout->lineCount() > 0) {
                    const QTextLine last = s.layout->lineAt(s.layout->lineCount() - 1);
                    const qreal x = origin.x() + last.naturalTextWidth();
                    painter.fillRect(
                        QRectF(x, origin.y() + last.y(), style.breakMarkWidth, last.height()),
                        style.highlight);
                }
            }
            s.layout->draw(&painter, origin, selections, clip);
            // The layout includes the pre-edit text, so its cursor units are added to the caret's
            // index.
            if (at == caretSlice)
                s.layout->drawCursor(&painter, origin, s.IndexOf(caret.pos) + caret.preeditUnits,
                                     std::max(1, style.caretWidth));
        }
        // Slices above the clip are listed too: they had to be measured to find y.
        passed.push_back(at);
        y += height;
        at = next;
    }
    return passed;
}

} // namespace quillorn
