#include "textbox/mouse_gesture.h"

#include "textbox/caret_moves.h"

#include <QRect>

#include <algorithm>

namespace quillorn {

Selection MouseGesture::Press(std::size_t pos, bool extend, const Selection& current) {
    dragging_ = true;
    byWords_ = false;
    return {extend ? current.anchor : pos, pos};
}

Selection MouseGesture::DoubleClick(const Selection& word) {
    dragging_ = true;
    byWords_ = true;
    word_ = word;
    return word;
}

Selection MouseGesture::DragTo(std::size_t pos, const Selection& current, const LayoutCache& cache,
                               const TextBuffer& text) const {
    if (!byWords_)
        return {current.anchor, pos};
    // Extend by whole words from the word first chosen: to the start of the word under the
    // pointer before it, to the end of the word under the pointer after it.
    if (pos < word_.Start()) {
        return {word_.End(), PreviousCursorPosition(
                                 cache, text, NextCursorPosition(cache, text, pos, false), true)};
    }
    return {word_.Start(), std::max(WordAt(cache, pos).End(), word_.End())};
}

void MouseGesture::Moved(QPoint point, const QRect& view, QObject* owner) {
    lastPoint_ = point;
    if (view.contains(point))
        scrollTimer_.stop();
    else if (!scrollTimer_.isActive())
        scrollTimer_.start(50, owner);
}

void MouseGesture::Release() {
    dragging_ = false;
    scrollTimer_.stop();
}

} // namespace quillorn
