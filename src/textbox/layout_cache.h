#pragma once
// The slices of the text laid out for the screen, and every rule of when one is still good: an
// edit drops the slices of the lines it touched and moves those after it; a new width, font or
// direction drops them all; the input method's pre-edit text lives in the caret's slice alone.
//
// Words: a *line* runs between '\n' in the text, a *slice* is what is laid out at once (a whole
// line, or about 4 KB of a long one), a *row* is one QTextLine on screen.

#include "text/line_slices.h"
#include "text/text_buffer.h"

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QPaintDevice;

namespace quillorn {

struct Change;

// Space between the frame and the text, as Qt's plain text box leaves it.
inline constexpr qreal TextMargin = 4;

// One slice laid out: its bytes, the same text as Qt's UTF-16, and its rows.
struct LaidOutSlice {
    // A neighbour not looked up yet.
    static constexpr std::size_t Unknown = static_cast<std::size_t>(-2);

    std::size_t start = 0, end = 0;
    std::string bytes;
    QString text;
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0; // its rows, without the box's margins
    // Neighbours' starts, found once; NoSlice before the first and after the last.
    mutable std::size_t next = Unknown, previous = Unknown;

    // The UTF-16 index in `text` of byte offset `pos` (clipped to the slice), and back.
    int IndexOf(std::size_t pos) const;
    std::size_t PositionOf(int index) const;
    // The row that holds `pos`.
    QTextLine RowAt(std::size_t pos) const { return layout->lineForTextPosition(IndexOf(pos)); }
};

class LayoutCache {
public:
    explicit LayoutCache(const TextBuffer& text) : text_(text) {}

    // What slices are laid out with. A change of any of them lays every slice out again.
    void SetStyle(const QFont& font, Qt::LayoutDirection direction, int width,
                  QPaintDevice* device);

    // The slice that holds `pos`, laid out now when it is not cached. Laying out only fills the
    // cache, so it counts as reading.
    const LaidOutSlice& At(std::size_t pos) const;
    std::size_t StartOf(std::size_t pos) const { return SliceAt(text_, pos).start; }
    std::size_t Next(const LaidOutSlice& s) const;
    std::size_t Previous(const LaidOutSlice& s) const;
    // Where the slice's text starts below its top: the box's margin above the first slice.
    qreal TextTop(const LaidOutSlice& s) const { return s.start == 0 ? TextMargin : 0; }
    // Its height on screen, margins above the first slice and below the last included.
    qreal Height(const LaidOutSlice& s) const;
    // Rows that line `line` takes at the current width (lays out the whole line).
    int RowsOfLine(std::size_t line) const;

    // Follows an edit: the slices of the lines it touched go, those after them move.
    void Shift(const Change& change);
    // Drops every slice.
    void Clear() { slices_.clear(); }
    // The input method's pre-edit text, shown at `pos` (empty: none). Only the slice it leaves
    // and the one it enters are laid out again.
    void SetPreedit(std::size_t pos, const QString& text);

    // Keeps the cache small: beyond a few hundred slices, only those starting in `inView`, at or
    // after `lastPageTop` and the caret's stay.
    bool NeedsPruning() const noexcept;
    void Prune(const std::vector<std::size_t>& inView, std::size_t lastPageTop,
               std::size_t caretSlice);

    // Every cached slice beside one cut and laid out afresh: empty when all agree, otherwise the
    // first difference. For tests and debugging.
    std::string SelfCheck() const;
    // How many slices were laid out so far.
    std::size_t LayoutsMade() const noexcept { return layoutsMade_; }

private:
    void LayOut(LaidOutSlice& s) const;

    const TextBuffer& text_;
    QFont font_;
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
    int width_ = -1;
    QPaintDevice* device_ = nullptr;
    QString preedit_;
    std::size_t preeditPos_ = 0;
    mutable std::unordered_map<std::size_t, LaidOutSlice> slices_;
    mutable std::size_t layoutsMade_ = 0;
};

} // namespace quillorn
