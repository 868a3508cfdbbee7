// The box and input methods: pre-edit text shown at the caret in the caret's slice, commits
// inserted as typing, and what surrounds the caret answered from its slice, never the whole text.

#include "text/line_breaks.h"
#include "textbox/byte_view.h"
#include "textbox/text_box.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>

#include <algorithm>
#include <cstdlib>

namespace quillorn {

void TTextBox::inputMethodEvent(QInputMethodEvent* e) {
    if (IsReadOnly()) {
        e->ignore();
        return;
    }
    const QString commit = e->commitString();
    if (!commit.isEmpty() || e->replacementLength() > 0) {
        const TextBuffer& text = model_.Text();
        std::size_t start = SelectionStart();
        std::size_t end = SelectionEnd();
        if (e->replacementLength() > 0 || e->replacementStart() != 0) {
            const auto caretUnits = static_cast<long long>(text.Utf16Offset(CaretPosition()));
            const long long from = std::max(0LL, caretUnits + e->replacementStart());
            start = text.ByteOffset(static_cast<std::size_t>(from));
            end = text.ByteOffset(static_cast<std::size_t>(from + e->replacementLength()));
        }
        const QByteArray utf8 = commit.toUtf8();
        Apply(Editing().Replace(start, end - start, line_breaks::Fold(BytesOf(utf8)),
                                EditKind::Typing));
    }
    preedit_ = e->preeditString();
    preeditCursor_ = static_cast<int>(preedit_.size());
    for (const QInputMethodEvent::Attribute& a : e->attributes()) {
        if (a.type == QInputMethodEvent::Cursor)
            preeditCursor_ = a.start;
    }
    // Only the caret's slice shows the pre-edit: it alone is laid out again.
    layouts_.SetPreedit(CaretPosition(), preedit_);
    viewport()->update();
    TellInputMethod();
    e->accept();
}

void TTextBox::CommitPreedit() {
    // As in Qt's own boxes: the input method commits what it has, and whatever it leaves is
    // dropped, so that nothing stays drawn where the caret no longer is.
    if (preedit_.isEmpty())
        return;
    QGuiApplication::inputMethod()->commit();
    if (preedit_.isEmpty())
        return;
    preedit_.clear();
    preeditCursor_ = 0;
    layouts_.SetPreedit(CaretPosition(), {});
    viewport()->update();
}

void TTextBox::TellInputMethod() {
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition |
                                               Qt::ImAnchorPosition | Qt::ImSurroundingText);
}

QVariant TTextBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return !IsReadOnly();
    case Qt::ImCursorRectangle:
        return QRectF(CaretRect());
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return static_cast<int>(inputMethodHints());
    case Qt::ImAbsolutePosition:
        return static_cast<qlonglong>(model_.Text().Utf16Offset(CaretPosition()));
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
    case Qt::ImCurrentSelection: {
        // What surrounds the caret is its slice of the line, never the whole text.
        const LaidOutSlice& s = layouts_.At(CaretPosition());
        const int caret = s.IndexOf(CaretPosition());
        const int anchor = s.IndexOf(AnchorPosition());
        switch (query) {
        case Qt::ImSurroundingText:
            return s.text;
        case Qt::ImCursorPosition:
            return caret;
        case Qt::ImAnchorPosition:
            return anchor;
        case Qt::ImTextBeforeCursor:
            return s.text.left(caret);
        case Qt::ImTextAfterCursor:
            return s.text.mid(caret);
        default:
            return s.text.mid(std::min(caret, anchor), std::abs(caret - anchor));
        }
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace quillorn
