// The box and the clipboard: the selection goes out as UTF-8 with CR LF breaks, text comes in
// with any breaks folded to '\n'. On X11 a selection is also offered as the primary selection.

#include "text/line_breaks.h"
#include "textbox/byte_view.h"
#include "textbox/text_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <memory>

namespace quillorn {

QByteArray CrLfBytes(const TextBuffer& text, std::size_t start, std::size_t end) {
    QByteArray out(static_cast<qsizetype>(line_breaks::CrLfSize(text, start, end)),
                   Qt::Uninitialized);
    line_breaks::CopyCrLf(text, start, end, out.data());
    return out;
}

bool PutTextOnClipboard(const QByteArray& text, QClipboard::Mode mode) {
    // UTF-8 bytes as they are: Qt converts them only when another program asks for the text.
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QStringLiteral("text/plain"), text);
    // Qt deletes the data when the system refuses it; the pointer then reads null.
    const QPointer<QMimeData> ours(mime.get());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(mime.release(), mode);
    // Qt hands back our own data only while the clipboard is ours.
    return ours != nullptr && clipboard->mimeData(mode) == ours.data();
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
