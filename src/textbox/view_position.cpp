/*
 * Keeps the scroll position as a slice and a pixel offset into it, so that the height of the whole
 * text is never needed. Scrolling changes that pair, then walks neighbouring slices to bring the
 * offset back inside its slice and to avoid empty space after the last row. Queries such as hit
 * testing and the caret's box start at the same pair and add up slice heights from the cache. All
 * y values are relative to the top of the view.
 */
#include "textbox/view_position.h"

#include "text/edit_model.h"
#include "text/utf8.h"

#include <algorithm>
#include <cmath>

namespace quillorn {

// Moves the top across slices until the offset lies within one. An offset of -10 above a slice of
// height 50 becomes 40 in that slice; an offset of 130 over slices of height 50 becomes 80, then
// 30.
void ViewPosition::Normalize() {
    for (;;) {
        const LaidOutSlice& s = cache_.At(top_.slice);
        if (top_.offset < 0) {
            const std::size_t previous = cache_.Previous(s);
            if (previous == NoSlice) {
                top_.offset = 0;
                return;
            }
            top_.slice = previous;
            top_.offset += cache_.Height(cache_.At(previous));
            continue;
        }
        const qreal height = cache_.Height(s);
        if (top_.offset < height)
            return;
        const std::size_t next = cache_.Next(s);
        if (next == NoSlice) {
            // Past the end of the text the offset stops at the last slice's bottom. That shows
            // nothing of the text, so ClampToEnd has to follow.
            top_.offset = height;
            return;
        }
        top_.offset -= height;
        top_.slice = next;
    }
}

// Adds up heights downward only until the view is filled. With height 300, offset 20 and slices of
// 100 and 150 left, y ends at 230, so the view goes to the end.
void ViewPosition::ClampToEnd() {
    // The view never shows empty space below the last row, unless the whole text fits.
    qreal y = -top_.offset;
    for (std::size_t at = top_.slice; at != NoSlice;) {
        const LaidOutSlice& s = cache_.At(at);
        y += cache_.Height(s);
        if (y >= height_)
            return;
        at = cache_.Next(s);
    }
    ToEnd();
}

// The order matters: ClampToEnd walks only downward and needs a top that already lies in the right
// slice.
void ViewPosition::Settle() {
    Normalize();
    ClampToEnd();
}

// Walks up from the end until a view's height is filled. For height 300 and slices of 120, 100 and
// 130 from the bottom, the sum reaches 350, so the page starts 50 pixels into the third. A text
// shorter than the view gives the default top.
ViewPosition::Top ViewPosition::LastPageTop() const {
    std::size_t at = cache_.StartOf(text_.Size());
    qreal below = 0;
    for (;;) {
        const LaidOutSlice& s = cache_.At(at);
        below += cache_.Height(s);
        if (below >= height_)
            return {at, below - height_};
        const std::size_t previous = cache_.Previous(s);
        if (previous == NoSlice)
            return {};
        at = previous;
    }
}

void ViewPosition::ShowAtTop(std::size_t pos) {
    pos = utf8::CharacterStart(text_, pos);
    const LaidOutSlice& s = cache_.At(pos);
    const QTextLine row = s.RowAt(pos);
    top_.slice = s.start;
    // The first row of a slice is shown from the slice's own top, so the space above it stays
    // visible; other rows start exactly at their own top.
    top_.offset = (!row.isValid() || row.lineNumber() == 0) ? 0 : cache_.TextTop(s) + row.y();
    ClampToEnd();
}

void ViewPosition::ScrollByPixels(qreal dy) {
    top_.offset += dy;
    Settle();
}

// Goes from row edge to row edge, so a partly hidden top row counts as one step. Rows may differ
// in height, which is why this does not multiply a row height.
void ViewPosition::ScrollByRows(int rows) {
    for (; rows > 0; --rows) {
        const LaidOutSlice& s = cache_.At(top_.slice);
        const qreal local = top_.offset - cache_.TextTop(s);
        qreal next = cache_.Height(s); // past the last row: the next slice's top
        for (int i = 0; i < s.layout->lineCount(); ++i) {
            const QTextLine row = s.layout->lineAt(i);
            // The half pixel absorbs rounding. At offset 19.8 with 20-pixel rows, the first row
            // counts as passed and the step goes to 40, not a mere 0.2 pixels on.
            if (row.y() + row.height() > local + 0.5) {
                next = cache_.TextTop(s) + row.y() + row.height();
                break;
            }
        }
        if (next >= cache_.Height(s) - 0.5 && cache_.Next(s) == NoSlice)
            break;
        // When the row was the slice's last, the offset equals the slice's height, and Normalize
        // turns that into the top of the next slice before the next step.
        top_.offset = next;
        Normalize();
    }
    for (; rows < 0; ++rows) {
        if (top_.offset <= 0.5) {
            const std::size_t previous = cache_.Previous(cache_.At(top_.slice));
            if (previous == NoSlice) {
                top_.offset = 0;
                break;
            }
            top_.slice = previous;
            // Starts at the previous slice's bottom, so the search below finds its last row.
            top_.offset = cache_.Height(cache_.At(previous));
        }
        const LaidOutSlice& s = cache_.At(top_.slice);
        const qreal local = top_.offset - cache_.TextTop(s);
        qreal rowTop = 0;
        for (int i = s.layout->lineCount() - 1; i >= 0; --i) {
            const QTextLine row = s.layout->lineAt(i);
            // Takes the last row that starts above the current top. With rows at 0, 20 and 40,
            // offset 40 goes to 20, while offset 45 first aligns to 40.
            if (row.y() < local - 0.5) {
                rowTop = i == 0 ? 0 : cache_.TextTop(s) + row.y();
                break;
            }
        }
        top_.offset = rowTop;
    }
    ClampToEnd();
}

// Scrolls as little as possible: nothing when the row is already in view, otherwise just enough to
// bring it to the nearer edge. Being cut off at the top is tested first, so a row taller than the
// view shows its beginning.
void ViewPosition::ScrollRowIntoView(std::size_t pos) {
    const LaidOutSlice& s = cache_.At(pos);
    const QTextLine row = s.RowAt(pos);
    const qreal rowTop = row.isValid() ? cache_.TextTop(s) + row.y() : 0;
    const qreal rowBottom = row.isValid() ? rowTop + row.height() : cache_.Height(s);
    const bool lastRow =
        row.isValid() && row.lineNumber() == s.layout->lineCount() - 1 && cache_.Next(s) == NoSlice;
    const bool firstRow = row.isValid() && row.lineNumber() == 0 && s.start == 0;
    // The text's first and last rows come into view with the margin beyond them.
    const qreal shownTop = firstRow ? 0 : rowTop;
    const qreal shownBottom = lastRow ? cache_.Height(s) : rowBottom;
    qreal y = 0;
    if (SliceTop(s.start, y)) {
        if (y + shownTop < 0)
            ScrollByPixels(y + shownTop);
        else if (!firstRow && y + rowBottom > height_)
            ScrollByPixels(y + shownBottom - height_);
        return;
    }
    // Far away: the row at the top when it lies above the view, at the bottom when below.
    const bool above = s.start < top_.slice;
    top_.slice = s.start;
    // For a slice below, this is usually negative, such as 20 - 300 = -280. Settle then walks up
    // to the slice that really is at the top.
    top_.offset = above ? shownTop : shownBottom - height_;
    Settle();
}

// Keeps the same text at the top when an edit happens above it. Removing 10 bytes at 40 with the
// top at 100 shifts the top along with its text; removing 30 bytes at 90 takes the top's start
// away, so it falls back to 90.
void ViewPosition::FollowChange(const Change& change) {
    if (change.cause == Change::Cause::NewText) {
        top_ = {};
        return;
    }
    std::size_t top = top_.slice;
    if (change.pos < top)
        top = change.pos + change.removed <= top ? change.Moved(top) : change.pos;
    // The edit may have changed where slices begin, so the position is mapped to a slice start
    // again. The pixel offset is kept, and Settle corrects it if the slice became shorter.
    top_.slice = cache_.StartOf(std::min(top, text_.Size()));
    Settle();
}

// Takes the top as an argument, so it can answer for a place the view is not at. A row counts even
// when only its lower part shows; if the offset is past all rows, the result is the slice's end.
std::size_t ViewPosition::FirstVisiblePosition(const Top& top) const {
    const LaidOutSlice& s = cache_.At(top.slice);
    const qreal local = top.offset - cache_.TextTop(s);
    for (int i = 0; i < s.layout->lineCount(); ++i) {
        const QTextLine row = s.layout->lineAt(i);
        if (row.y() + row.height() > local)
            return s.PositionOf(row.textStart());
    }
    return s.end;
}

bool ViewPosition::LastRowVisible() const {
    qreal y = -top_.offset;
    for (std::size_t at = top_.slice;;) {
        const LaidOutSlice& s = cache_.At(at);
        y += cache_.Height(s);
        const std::size_t next = cache_.Next(s);
        // Tested before the early exit, so a last slice that ends exactly at the view's bottom
        // counts as visible; half a pixel more is put down to rounding.
        if (next == NoSlice)
            return y <= height_ + 0.5;
        if (y >= height_)
            return false;
        at = next;
    }
}

// Finds a slice's y by walking, and gives up beyond the limit: 1200 pixels for a view 300 high,
// never less than 400. sliceStart must be the exact start of a slice. On false, y is just where
// the walk stopped and must not be used.
bool ViewPosition::SliceTop(std::size_t sliceStart, qreal& y) const {
    // Walk from the top of the view toward the slice, at most a few screens either way.
    const qreal limit = 4 * std::max<qreal>(height_, 100);
    y = -top_.offset;
    std::size_t at = top_.slice;
    if (sliceStart >= top_.slice) {
        while (at != NoSlice && at != sliceStart) {
            const LaidOutSlice& s = cache_.At(at);
            y += cache_.Height(s);
            if (y > limit)
                return false;
            at = cache_.Next(s);
        }
        return at == sliceStart;
    }
    while (at != sliceStart) {
        const std::size_t previous = cache_.Previous(cache_.At(at));
        if (previous == NoSlice)
            return false;
        at = previous;
        // Going up, the height to take off is that of the slice just entered; going down, it is
        // that of the slice being left.
        y -= cache_.Height(cache_.At(at));
        if (y < -limit)
            return false;
    }
    return true;
}

// Always finds a position: a y above the view gives the first row of the top slice, and one below
// the text gives the last row of the last slice.
std::size_t ViewPosition::PositionAtY(qreal y, qreal x) const {
    qreal top = -top_.offset;
    for (std::size_t at = top_.slice;;) {
        const LaidOutSlice& s = cache_.At(at);
        const qreal height = cache_.Height(s);
        const std::size_t next = cache_.Next(s);
        if (y < top + height || next == NoSlice) {
            const qreal local = y - top - cache_.TextTop(s);
            const int count = s.layout->lineCount();
            for (int i = 0; i < count; ++i) {
                const QTextLine row = s.layout->lineAt(i);
                if (local < row.y() + row.height() || i == count - 1)
                    return s.PositionOf(row.xToCursor(x - TextMargin));
            }
            return s.start;
        }
        top += height;
        at = next;
    }
}

QRect ViewPosition::CaretBox(std::size_t pos, int extraUnits, bool characterWidth, int caretWidth,
                             int emptyHeight) const {
    pos = utf8::CharacterStart(text_, pos);
    const LaidOutSlice& s = cache_.At(pos);
    const int index = s.IndexOf(pos) + extraUnits;
    const QTextLine row = s.layout->lineForTextPosition(index);
    qreal y = 0;
    // Too far away to measure, the box is put well outside the view, on the side where the
    // position lies.
    if (!SliceTop(s.start, y))
        y = pos < top_.slice ? -10 * height_ : 10 * height_;
    const qreal x = row.isValid() ? row.cursorToX(index) : 0;
    const qreal top = y + cache_.TextTop(s) + (row.isValid() ? row.y() : 0);
    const qreal height = row.isValid() ? row.height() : emptyHeight;
    int width = caretWidth;
    if (characterWidth && pos < s.end && row.isValid()) {
        // A character's box runs to where the next one starts.
        const int next = s.layout->nextCursorPosition(index);
        // If the next character starts on another row, its x says nothing about this one's width,
        // so the plain caret width stays.
        if (next > index && s.layout->lineForTextPosition(next).lineNumber() == row.lineNumber())
            width = static_cast<int>(std::ceil(row.cursorToX(next) - x));
    }
    // Left and top round down, while width and height round up, so a fractional size is not cut
    // short: 7.7 becomes 8.
    return QRect(static_cast<int>(std::floor(TextMargin + x)), static_cast<int>(std::floor(top)),
                 std::max(1, width), static_cast<int>(std::ceil(height)));
}

} // namespace quillorn
