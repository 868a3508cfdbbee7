// The box and the clipboard: the selection goes out as UTF-8 with CR LF breaks, text comes in
// with any breaks folded to '\n'. On X11 a selection is also offered as the primary selection.

#include "core/line_breaks.h"
#include "gui/byte_view.h"
#include "gui/checked_clipboard.h"
#include "gui/text_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace quillorn {

QByteArray CrLfBytes(const TextBuffer& text, std::size_t start, std::size_t end) {
    QByteArray out(static_cast<qsizetype>(line_breaks::CrLfSize(text, start, end)),
                   Qt::Uninitialized);
    line_breaks::CopyCrLf(text, start, end, out.data());
    return out;
}

QByteArray TTextBox::SelectedTextCrLf() const {
    return CrLfBytes(model_.Text(), SelectionStart(), SelectionEnd());
}

void TTextBox::PutSelection(QClipboard::Mode mode) const {
    PutTextOnClipboard(SelectedTextCrLf(), mode);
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
