#pragma once
// What the left button is doing in the box: a press places the caret (Shift extends), a drag
// extends the selection and scrolls when it leaves the box, a double click selects a word and a
// drag after it extends by whole words. It works out selections; the box sets them.

#include "text/selection.h"
#include "textbox/layout_cache.h"

#include <QBasicTimer>
#include <QPoint>

#include <cstddef>

class QObject;
class QRect;

namespace quillorn {

class MouseGesture {
public:
    // A left press at `pos`.
    Selection Press(std::size_t pos, bool extend, const Selection& current);
    // A left double click on `word`.
    Selection DoubleClick(const Selection& word);
    // The pointer dragged to `pos`.
    Selection DragTo(std::size_t pos, const Selection& current, const LayoutCache& cache,
                     const TextBuffer& text) const;
    // The pointer moved to `point` while dragging: drag-scrolling starts outside `view`, stops
    // inside. Ticks go to `owner`'s timerEvent.
    void Moved(QPoint point, const QRect& view, QObject* owner);
    // The left button went up.
    void Release();

    bool Dragging() const noexcept { return dragging_; }
    QPoint LastPoint() const noexcept { return lastPoint_; }
    int ScrollTimerId() const noexcept { return scrollTimer_.timerId(); }

private:
    bool dragging_ = false;
    bool byWords_ = false;
    Selection word_; // the word the double click chose
    QPoint lastPoint_;
    QBasicTimer scrollTimer_;
};

} // namespace quillorn
