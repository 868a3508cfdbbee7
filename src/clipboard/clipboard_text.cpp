#include "clipboard/clipboard_mime_data.h"

#ifdef _WIN32
#include "platform/os_clipboard.h"
#include "text/utf16_crlf.h"
#endif

#include <QGuiApplication>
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

#ifdef _WIN32
namespace {

// Qt's Windows platform, as against the offscreen one of the tests, whose clipboard is Qt's own.
bool OnWindowsDesktop() {
    static const bool windows = QGuiApplication::platformName() == QLatin1String("windows");
    return windows;
}

// Qt would offer the text through OLE, to be made only when a program asks, and make every form
// of it again in its own clean-up at the end, if that runs. The system's own text stays without
// any work at the end: UTF-16 with CR LF, written once from the box's UTF-8 into the memory the
// system keeps.
bool PutOnWindowsClipboard(const ClipboardText& text) {
    const std::string_view utf8 = text.Utf8();
    return os::PutClipboardUtf16(utf16_crlf::Size(utf8), [utf8](char16_t* out, std::size_t units) {
        return utf16_crlf::Write(utf8, out, units);
    });
}

} // namespace
#endif

bool PutTextOnClipboard(const ClipboardText& text, QClipboard::Mode mode) {
#ifdef _WIN32
    if (mode == QClipboard::Clipboard && OnWindowsDesktop())
        return PutOnWindowsClipboard(text);
#endif
    auto mime = std::make_unique<ClipboardMimeData>(text);
    // Qt deletes the data when the system refuses it; the pointer then reads null.
    const QPointer<QMimeData> ours(mime.get());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(mime.release(), mode);
    // Qt hands back our own data only while the clipboard is ours.
    return ours != nullptr && clipboard->mimeData(mode) == ours.data();
}

const ClipboardText* OurClipboardText(QClipboard::Mode mode) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return nullptr;
    // Qt hands back our own data only while the clipboard is ours; otherwise its own object that
    // reads the other program's.
    const auto* mime = qobject_cast<const ClipboardMimeData*>(clipboard->mimeData(mode));
    return mime != nullptr ? &mime->Text() : nullptr;
}

} // namespace quillorn
