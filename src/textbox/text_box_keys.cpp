// The box's keys: each press looked up in the key map and run as a caret move, a selection, a
// clipboard or undo command, or an edit of the model.

#include "textbox/byte_view.h"
#include "textbox/caret_moves.h"
#include "textbox/key_map.h"
#include "textbox/text_box.h"

#include <QKeyEvent>

#include <algorithm>

namespace quillorn {

bool TTextBox::event(QEvent* e) {
    // Keys the box handles itself are not taken away by shortcuts of the window.
    if (e->type() == QEvent::ShortcutOverride && BoxTakesShortcut(*static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return QAbstractScrollArea::event(e);
}

void TTextBox::keyPressEvent(QKeyEvent* e) {
    if (HandleKey(e)) {
        e->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

bool TTextBox::HandleKey(QKeyEvent* e) {
    const std::optional<KeyAction> action = ActionForKey(*e);
    if (!action || (NeedsEditable(action->command) && IsReadOnly()))
        return false;
    RunKey(*action, e->text());
    return true;
}

void TTextBox::RunKey(const KeyAction& a, const QString& typed) {
    const TextBuffer& text = Buffer();
    const std::size_t caret = CaretPosition();
    const bool forward = a.direction > 0;
    switch (a.command) {
    case KeyCommand::Character:
        // Without Shift, an arrow first collapses a selection to its side.
        if (!a.select && HasSelection())
            MoveCaret(forward ? SelectionEnd() : SelectionStart(), false);
        else
            MoveCaret(forward ? NextCursorPosition(layouts_, text, caret, false)
                              : PreviousCursorPosition(layouts_, text, caret, false),
                      a.select);
        break;
    case KeyCommand::Word:
        MoveCaret(forward ? NextCursorPosition(layouts_, text, caret, true)
                          : PreviousCursorPosition(layouts_, text, caret, true),
                  a.select);
        break;
    case KeyCommand::Row:
        if (preferredX_ < 0)
            preferredX_ = CaretX(layouts_, caret);
        MoveCaret(VerticalMove(layouts_, caret, a.direction, preferredX_), a.select, true);
        break;
    case KeyCommand::RowStart:
        MoveCaret(RowStart(layouts_, caret), a.select);
        break;
    case KeyCommand::RowEnd:
        MoveCaret(RowEnd(layouts_, caret), a.select);
        break;
    case KeyCommand::LineStart:
        MoveCaret(text.LineStart(text.LineOf(caret)), a.select);
        break;
    case KeyCommand::LineEnd:
        MoveCaret(text.LineEnd(text.LineOf(caret)), a.select);
        break;
    case KeyCommand::TextStart:
        MoveCaret(0, a.select);
        break;
    case KeyCommand::TextEnd:
        MoveCaret(text.Size(), a.select);
        break;
    case KeyCommand::Page:
        PageMove(a.direction, a.select);
        break;
    case KeyCommand::SelectAll:
        SelectAllAndShare();
        break;
    case KeyCommand::Copy:
        Copy();
        break;
    case KeyCommand::Cut:
        Cut();
        break;
    case KeyCommand::Paste:
        Paste();
        break;
    case KeyCommand::Undo:
        Undo();
        break;
    case KeyCommand::Redo:
        Redo();
        break;
    case KeyCommand::DeleteWordBack:
        if (HasSelection()) {
            DeleteSelection();
        } else {
            const std::size_t from = PreviousCursorPosition(layouts_, text, caret, true);
            Apply(Editing().Replace(from, caret - from, {}, EditKind::Other));
        }
        break;
    case KeyCommand::DeleteWordForward:
        if (HasSelection())
            DeleteSelection();
        else
            Apply(Editing().Replace(caret, NextCursorPosition(layouts_, text, caret, true) - caret,
                                    {}, EditKind::Other));
        break;
    case KeyCommand::DeleteToLineEnd:
        if (HasSelection()) {
            DeleteSelection();
        } else {
            const std::size_t lineEnd = text.LineEnd(text.LineOf(caret));
            // At the end of a line it joins the next, as Qt's boxes do.
            const std::size_t to = lineEnd == caret ? std::min(text.Size(), caret + 1) : lineEnd;
            Apply(Editing().Replace(caret, to - caret, {}, EditKind::Other));
        }
        break;
    case KeyCommand::NewLine:
        Apply(Editing().ReplaceSelection("\n"));
        break;
    case KeyCommand::Backspace:
        Apply(Editing().Backspace());
        break;
    case KeyCommand::Delete:
        Apply(Editing().Delete(NextCursorPosition(layouts_, text, caret, false)));
        break;
    case KeyCommand::Deselect:
        MoveCaret(caret, false);
        break;
    case KeyCommand::Type: {
        const QByteArray utf8 = typed.toUtf8();
        Apply(Editing().Type(BytesOf(utf8)));
        break;
    }
    }
    if (a.select)
        SetPrimarySelection();
}

void TTextBox::PageMove(int direction, bool keepAnchor) {
    const QRect before = CaretRect();
    const qreal row = std::max(1, before.height());
    const int rows = RowsPerPage();
    if (preferredX_ < 0)
        preferredX_ = CaretX(layouts_, CaretPosition());
    view_.ScrollByRows(direction * rows);
    const QRect after = CaretRect();
    // Rows the view could not move (at either end of the text), the caret moves instead.
    const qreal moved = before.top() - after.top();
    const qreal target = before.center().y() + direction * rows * row - moved;
    const qreal y = std::clamp(target, 0.0, view_.Height() - 1);
    std::size_t pos = view_.PositionAtY(y, preferredX_ + TextMargin);
    if (direction > 0 && target > view_.Height() - 1 && view_.LastRowVisible())
        pos = VerticalMove(layouts_, Buffer().Size(), 0, preferredX_);
    if (direction < 0 && target < 0 && view_.AtStart())
        pos = VerticalMove(layouts_, 0, 0, preferredX_);
    MoveCaret(pos, keepAnchor, true);
}

} // namespace quillorn
