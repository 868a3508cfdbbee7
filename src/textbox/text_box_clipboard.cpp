// The box and the clipboard: the selection goes out as UTF-8 with CR LF breaks, text comes in
// with any breaks folded to '\n'. On X11 a selection is also offered as the primary selection.

#include "textbox/text_box_clipboard.h"

#include "text/line_breaks.h"
#include "textbox/byte_view.h"
#include "textbox/text_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <memory>
#include <string>

namespace quillorn {

namespace {

const QString PlainText = QStringLiteral("text/plain");

} // namespace

ClipboardText::ClipboardText(const TextBuffer& text, std::size_t start, std::size_t end)
    : crlfSize_(line_breaks::CrLfSize(text, start, end)) {
    if (start == 0 && end == text.Size()) {
        if (std::optional<SharedText> whole = text.Shared()) {
            text_ = std::move(*whole);
            return;
        }
    }
    auto copy = std::make_shared<const std::string>(text.Text(start, end - start));
    text_ = SharedText{copy, *copy};
}

QByteArray ClipboardText::CrLfBytes() const {
    QByteArray out(static_cast<qsizetype>(crlfSize_), Qt::Uninitialized);
    line_breaks::AppendCrLf(text_.text, out.data());
    return out;
}

QStringList ClipboardMimeData::formats() const {
    return {PlainText};
}

bool ClipboardMimeData::hasFormat(const QString& mimeType) const {
    return mimeType == PlainText;
}

QVariant ClipboardMimeData::retrieveData(const QString& mimeType, QMetaType) const {
    // UTF-8 bytes; Qt converts them further only when the one who asks wants another form.
    if (mimeType != PlainText)
        return {};
    return text_.CrLfBytes();
}

bool PutTextOnClipboard(const ClipboardText& text, QClipboard::Mode mode) {
    auto mime = std::make_unique<ClipboardMimeData>(text);
    // Qt deletes the data when the system refuses it; the pointer then reads null.
    const QPointer<QMimeData> ours(mime.get());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(mime.release(), mode);
    // Qt hands back our own data only while the clipboard is ours.
    return ours != nullptr && clipboard->mimeData(mode) == ours.data();
}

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
