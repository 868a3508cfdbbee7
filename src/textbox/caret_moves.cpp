/*
 * Finds where a caret move lands by asking the Qt layout of the slice that holds the caret. A byte
 * offset becomes a UTF-16 index in that slice, Qt works on the index or the row, and the result is
 * turned back into a byte offset. A layout knows nothing beyond its own slice, so steps over line
 * breaks and slice edges are handled here.
 */
#include "textbox/caret_moves.h"

#include <QTextBoundaryFinder>

namespace quillorn {

std::size_t NextCursorPosition(const LayoutCache& cache, const TextBuffer& text, std::size_t pos,
                               bool words) {
    if (pos >= text.Size())
        return text.Size();
    // A line break is one byte and is stepped over without a layout.
    if (text.At(pos) == '\n')
        return pos + 1;
    const LaidOutSlice& s = cache.At(pos);
    const int index = s.IndexOf(pos);
    const int next = s.layout->nextCursorPosition(index, words ? QTextLayout::SkipWords
                                                               : QTextLayout::SkipCharacters);
    // When Qt finds no later position in this slice, the caret goes to the slice's end; one call
    // never goes past it.
    return next > index ? s.PositionOf(next) : s.end;
}

std::size_t PreviousCursorPosition(const LayoutCache& cache, const TextBuffer& text,
                                   std::size_t pos, bool words) {
    if (pos == 0)
        return 0;
    if (text.At(pos - 1) == '\n')
        return pos - 1;
    // Looks up the byte before the caret, since at a slice's start the move belongs to the slice
    // before. With slices 0..4096 and 4096..8000, a caret at 4096 is the end of the first, not
    // index 0 of the second.
    const LaidOutSlice& s = cache.At(pos - 1);
    const int index = s.IndexOf(pos);
    const int previous = s.layout->previousCursorPosition(
        index, words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
    return previous < index ? s.PositionOf(previous) : s.start;
}

qreal CaretX(const LayoutCache& cache, std::size_t pos) {
    const LaidOutSlice& s = cache.At(pos);
    const int index = s.IndexOf(pos);
    const QTextLine row = s.layout->lineForTextPosition(index);
    return row.isValid() ? row.cursorToX(index) : 0;
}

std::size_t VerticalMove(const LayoutCache& cache, std::size_t pos, int rows, qreal x) {
    const LaidOutSlice* s = &cache.At(pos);
    QTextLine row = s->RowAt(pos);
    int number = row.isValid() ? row.lineNumber() : 0;
    // From row 1 of a three-row slice, three rows down are its row 2, then rows 0 and 1 of the
    // next slice. At the end of the text the walk stops on the last row, and `x` is still applied
    // there.
    for (; rows > 0; --rows) {
        if (number + 1 < s->layout->lineCount()) {
            ++number;
            continue;
        }
        const std::size_t next = cache.Next(*s);
        if (next == NoSlice)
            break;
        s = &cache.At(next);
        number = 0;
    }
    // Runs only when `rows` came in negative, as the loop above stops at zero or higher.
    for (; rows < 0; ++rows) {
        if (number > 0) {
            --number;
            continue;
        }
        const std::size_t previous = cache.Previous(*s);
        if (previous == NoSlice)
            break;
        s = &cache.At(previous);
        number = s->layout->lineCount() - 1;
    }
    row = s->layout->lineAt(number);
    if (!row.isValid())
        return s->start;
    return s->PositionOf(row.xToCursor(x));
}

std::size_t RowStart(const LayoutCache& cache, std::size_t pos) {
    const LaidOutSlice& s = cache.At(pos);
    const QTextLine row = s.RowAt(pos);
    return row.isValid() ? s.PositionOf(row.textStart()) : s.start;
}

std::size_t RowEnd(const LayoutCache& cache, std::size_t pos) {
    const LaidOutSlice& s = cache.At(pos);
    const QTextLine row = s.RowAt(pos);
    if (!row.isValid())
        return s.end;
    int end = row.textStart() + row.textLength();
    // A row that wraps at a blank ends before it, or the caret would show on the next row; so
    // does a slice's last row where its line goes on in the next slice.
    const bool wraps = row.lineNumber() < s.layout->lineCount() - 1 || cache.Next(s) == s.end;
    // A wrapped row holding "abc " ends after the c. An empty row has no last character to look
    // at, hence the test against its start.
    if (wraps && end > row.textStart() && s.text.at(end - 1).isSpace())
        --end;
    return s.PositionOf(end);
}

Selection WordAt(const LayoutCache& cache, std::size_t pos) {
    const LaidOutSlice& s = cache.At(pos);
    const int index = s.IndexOf(pos);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, s.text);
    finder.setPosition(index);
    int start = index, end = index;
    // In "foo bar", index 1 is inside a word and looks both ways, 4 starts "bar" and looks
    // forward, and 3 only ends "foo" and looks back.
    if (!finder.isAtBoundary() || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
        if (!finder.isAtBoundary())
            start = finder.toPreviousBoundary();
        // The search backwards moved the finder, so it is put back before searching forwards.
        finder.setPosition(index);
        end = finder.toNextBoundary();
    } else {
        start = finder.toPreviousBoundary();
    }
    // The finder gives -1 when there is no boundary that way; the slice's edge stands in for it.
    if (start < 0)
        start = 0;
    if (end < 0)
        end = static_cast<int>(s.text.size());
    return {s.PositionOf(start), s.PositionOf(end)};
}

} // namespace quillorn
