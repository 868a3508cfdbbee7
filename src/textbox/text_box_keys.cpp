// The box's keys: each press looked up in the key map, then run either as a caret move (where it
// puts the caret) or as a selection, clipboard or undo command or an edit of the model.

#include "textbox/byte_view.h"
#include "textbox/caret_moves.h"
#include "textbox/key_map.h"
#include "textbox/text_box.h"

#include <QKeyEvent>

#include <algorithm>

namespace quillorn {

// Qt sends ShortcutOverride before it tries shortcuts. Accepting it makes the key arrive as an
// ordinary key press, which then goes through keyPressEvent.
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

// False means the box did nothing and the base class gets the key. That covers keys without an
// action and editing keys in a read-only box; moves and copying still work there.
bool TTextBox::HandleKey(QKeyEvent* e) {
    const std::optional<KeyAction> action = ActionForKey(*e);
    if (!action || (action->needsEditable && IsReadOnly()))
        return false;
    RunKey(*action, e->text());
    return true;
}

// CaretTarget decides which kind of command this is: a position means a caret move, no value means
// RunEdit. The primary selection is set last, so that it carries the selection as the command left
// it.
void TTextBox::RunKey(const KeyAction& a, const QString& typed) {
    if (const std::optional<std::size_t> to = CaretTarget(a)) {
        // Up, Down and the page keys keep the column they started from.
        const bool keepColumn = a.command == KeyCommand::Row || a.command == KeyCommand::Page;
        MoveCaret(*to, a.select, keepColumn);
    } else {
        RunEdit(a, typed);
    }
    if (a.select)
        SetPrimarySelection();
}

// Besides finding the target this may set preferredX_ and, for the page keys, scroll the view, so
// call it once per key press. Position 0 is a valid target, which is why "not a move" is an empty
// optional.
std::optional<std::size_t> TTextBox::CaretTarget(const KeyAction& a) {
    const TextBuffer& text = Buffer();
    const std::size_t caret = CaretPosition();
    const bool forward = a.direction > 0;
    // Collapsing replaces the step instead of preceding it: with bytes 3 to 8 selected, a forward
    // key goes to 8 and a backward key to 3, wherever the caret is.
    if (a.ifSelected == IfSelected::Collapse && HasSelection())
        return forward ? SelectionEnd() : SelectionStart();
    switch (a.command) {
    case KeyCommand::Character:
    case KeyCommand::Word: {
        const bool word = a.command == KeyCommand::Word;
        return forward ? NextCursorPosition(layouts_, text, caret, word)
                       : PreviousCursorPosition(layouts_, text, caret, word);
    }
    case KeyCommand::Row:
        // A negative value means no column is remembered. The first vertical move takes the
        // caret's x, and later ones reuse it, so passing through a short row does not lose the
        // column.
        if (preferredX_ < 0)
            preferredX_ = CaretX(layouts_, caret);
        return VerticalMove(layouts_, caret, a.direction, preferredX_);
    case KeyCommand::RowStart:
        return RowStart(layouts_, caret);
    case KeyCommand::RowEnd:
        return RowEnd(layouts_, caret);
    case KeyCommand::LineStart:
        return text.LineStart(text.LineOf(caret));
    case KeyCommand::LineEnd:
        return text.LineEnd(text.LineOf(caret));
    case KeyCommand::TextStart:
        return 0;
    case KeyCommand::TextEnd:
        return text.Size();
    case KeyCommand::Page:
        return PageTarget(a.direction);
    // The target is the caret's own place, so this runs through MoveCaret like any other move and
    // not through RunEdit.
    case KeyCommand::Deselect:
        return caret;
    default:
        return std::nullopt;
    }
}

// Scrolls by a page and picks the position that keeps the caret at its old height on screen. The
// caret's box must be measured both before and after scrolling, since the difference tells how far
// the view really went.
std::size_t TTextBox::PageTarget(int direction) {
    const QRect before = CaretRect();
    const qreal row = std::max(1, before.height());
    const int rows = RowsPerPage();
    if (preferredX_ < 0)
        preferredX_ = CaretX(layouts_, CaretPosition());
    view_.ScrollByRows(direction * rows);
    const QRect after = CaretRect();
    // Rows the view could not move (at either end of the text), the caret moves instead.
    const qreal moved = before.top() - after.top();
    // With 20-pixel rows, 10 rows a page and the caret's centre at 109, a full scroll down moves
    // 200 and the target stays 109. If the view could move only 60, the target is 109 + 200 - 60 =
    // 249.
    const qreal target = before.center().y() + direction * rows * row - moved;
    const qreal y = std::clamp(target, 0.0, view_.Height() - 1);
    // preferredX_ is measured from the text's left edge, while PositionAtY expects a view
    // coordinate and takes the margin off again.
    std::size_t pos = view_.PositionAtY(y, preferredX_ + TextMargin);
    // The clamped y could hit a row short of the last one. When the target lies past the view and
    // the text ends in it, the caret goes to the text's last row instead, at the kept column; the
    // next test mirrors this at the start.
    if (direction > 0 && target > view_.Height() - 1 && view_.LastRowVisible())
        pos = VerticalMove(layouts_, Buffer().Size(), 0, preferredX_);
    if (direction < 0 && target < 0 && view_.AtStart())
        pos = VerticalMove(layouts_, 0, 0, preferredX_);
    return pos;
}

void TTextBox::RunEdit(const KeyAction& a, const QString& typed) {
    // With a selection, a deleting key removes just that and stops; going on would also take the
    // character or word beside it.
    if (a.ifSelected == IfSelected::Delete && HasSelection()) {
        DeleteSelection();
        return;
    }
    const TextBuffer& text = Buffer();
    const std::size_t caret = CaretPosition();
    switch (a.command) {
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
    case KeyCommand::DeleteWord: {
        const std::size_t end = a.direction > 0
                                    ? NextCursorPosition(layouts_, text, caret, true)
                                    : PreviousCursorPosition(layouts_, text, caret, true);
        // The word's other end may lie on either side of the caret. Caret 10 with a previous word
        // start at 6 removes 4 bytes from 6; a next one at 15 removes 5 bytes from 10.
        const std::size_t from = std::min(caret, end);
        Apply(Editing().Replace(from, std::max(caret, end) - from, {}, EditKind::Other));
        break;
    }
    case KeyCommand::DeleteToLineEnd: {
        const std::size_t lineEnd = text.LineEnd(text.LineOf(caret));
        // At the end of a line it joins the next, as Qt's boxes do.
        const std::size_t to = lineEnd == caret ? std::min(text.Size(), caret + 1) : lineEnd;
        Apply(Editing().Replace(caret, to - caret, {}, EditKind::Other));
        break;
    }
    case KeyCommand::NewLine:
        Apply(Editing().ReplaceSelection("\n"));
        break;
    case KeyCommand::Backspace:
        Apply(Editing().Backspace());
        break;
    case KeyCommand::Delete:
        // The layout tells where the next character ends, so one press can remove several bytes.
        Apply(Editing().Delete(NextCursorPosition(layouts_, text, caret, false)));
        break;
    case KeyCommand::Type: {
        const QByteArray utf8 = typed.toUtf8();
        Apply(Editing().Type(BytesOf(utf8)));
        break;
    }
    default:
        break; // caret moves
    }
}

} // namespace quillorn
