#pragma once
// Where the view stands: the slice at its top and how far that slice is scrolled up, in pixels.
// It moves by rows, pixels or to a place, and answers where things are on screen; the queries
// change nothing, so where the last page starts is asked, never tried out.

#include "textbox/layout_cache.h"

#include <QRect>

#include <cstddef>

namespace quillorn {

struct Change;

class ViewPosition {
public:
    // The view's top: slice `slice` scrolled up by `offset` pixels.
    struct Top {
        std::size_t slice = 0;
        qreal offset = 0;
    };

    ViewPosition(const LayoutCache& cache, const TextBuffer& text) : cache_(cache), text_(text) {}

    void SetHeight(qreal height) noexcept { height_ = height; }
    qreal Height() const noexcept { return height_; }
    const Top& Current() const noexcept { return top_; }
    bool AtStart() const noexcept { return top_.slice == 0 && top_.offset <= 0; }

    // ---- moves
    void ToStart() noexcept { top_ = {}; }
    // The last row at the bottom (or the whole text, when it fits).
    void ToEnd() { top_ = LastPageTop(); }
    // The row holding `pos` at the top, as far as the end allows.
    void ShowAtTop(std::size_t pos);
    void ScrollByPixels(qreal dy);
    // Whole rows, so that the top row is never cut (the first slice's margin aside).
    void ScrollByRows(int rows);
    // Brings the row holding `pos` into view with as little movement as it takes; from far away
    // it comes in at the edge it came from.
    void ScrollRowIntoView(std::size_t pos);
    // After an edit: the same text stays at the top, the offset within its slice kept.
    void FollowChange(const Change& change);
    // Back to a valid top after the cache or the size changed: the offset within its slice, and
    // no empty space below the last row unless the whole text fits.
    void Settle();
    // The offset within the top slice, without the clamp at the end (a paint's).
    void Normalize();

    // ---- queries
    // Where the top stands when the last row is at the bottom.
    Top LastPageTop() const;
    // The first byte shown with the top at `top`.
    std::size_t FirstVisiblePosition(const Top& top) const;
    std::size_t FirstVisiblePosition() const { return FirstVisiblePosition(top_); }
    bool LastRowVisible() const;
    // The top of slice `sliceStart` relative to the view's top, when it lies within a few screens.
    bool SliceTop(std::size_t sliceStart, qreal& y) const;
    // The position nearest to point (x, y) of the view.
    std::size_t PositionAtY(qreal y, qreal x) const;
    // The box of the caret at `pos`, `extraUnits` UTF-16 units into the slice further (the
    // pre-edit's cursor); far outside the view when the position is not near it. With
    // `characterWidth`, as wide as the character there.
    QRect CaretBox(std::size_t pos, int extraUnits, bool characterWidth, int caretWidth,
                   int emptyHeight) const;

private:
    void ClampToEnd();

    const LayoutCache& cache_;
    const TextBuffer& text_;
    Top top_;
    qreal height_ = 0;
};

} // namespace quillorn
