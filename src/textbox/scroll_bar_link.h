#pragma once
// The vertical scroll bar, in bytes of the text: where the view stands is known exactly without
// laying out the text above it. Its arrows and the wheel step whole rows, its track whole pages;
// dragging it moves the view to a byte offset. The guards keep the bar's own echoes of what the
// box set from moving the view again.

#include "textbox/view_position.h"

#include <cstddef>

class QScrollBar;

namespace quillorn {

class ScrollBarLink {
public:
    ScrollBarLink(QScrollBar* bar, ViewPosition& view, const TextBuffer& text)
        : bar_(bar), view_(view), text_(text) {}

    // Range, page and value from the text and the view.
    void Update();
    // A step, page or end action of the bar: moves the view by rows or pages and shows where
    // that took it. False for a drag, where the value says where to go.
    bool OnAction(int action, int rowsPerPage);
    // The bar's value changed: moves the view there, unless the box set the value itself.
    bool OnValue(int value);

private:
    QScrollBar* bar_;
    ViewPosition& view_;
    const TextBuffer& text_;
    bool setting_ = false;  // the box is setting the bar
    int actionValue_ = -1;  // the value an action just showed
    std::size_t scale_ = 1; // bytes per unit of the bar
};

} // namespace quillorn
