// The box's own use of the clipboard: copy, cut and paste, and on X11 the primary selection.
// The selection goes out through the clipboard part as UTF-8 with CR LF breaks; text comes in
// with any breaks folded to '\n'.

#include "clipboard/clipboard.h"
#include "text/line_breaks.h"
#include "textbox/byte_view.h"
#include "textbox/text_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace quillorn {

QByteArray TTextBox::SelectedTextCrLf() const {
    QByteArray out(static_cast<qsizetype>(
                       line_breaks::CrLfSize(model_.Text(), SelectionStart(), SelectionEnd())),
                   Qt::Uninitialized);
    line_breaks::CopyCrLf(model_.Text(), SelectionStart(), SelectionEnd(), out.data());
    return out;
}

void TTextBox::PutSelection(QClipboard::Mode mode) const {
    PutTextOnClipboard(ClipboardText(model_.Text(), SelectionStart(), SelectionEnd()), mode);
}

void TTextBox::Copy() {
    if (HasSelection())
        PutSelection(QClipboard::Clipboard);
}

void TTextBox::Cut() {
    if (IsReadOnly() || !HasSelection())
        return;
    Copy();
    DeleteSelection();
}

void TTextBox::Paste() {
    if (IsReadOnly())
        return;
    InsertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

void TTextBox::InsertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText())
        return;
    const QByteArray utf8 = source->text().toUtf8();
    InsertText(BytesOf(utf8));
}

void TTextBox::SetPrimarySelection() {
    if (HasSelection() && QGuiApplication::clipboard()->supportsSelection())
        PutSelection(QClipboard::Selection);
}

} // namespace quillorn
