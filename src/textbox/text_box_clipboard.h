#pragma once
// Text on its way to the clipboard. It stays as the box holds it (UTF-8, '\n' breaks), shared with
// the box where it can be, and is turned into the clipboard's form, CR LF after every line, only
// when a program asks for it: in one piece, or piece by piece.

#include "text/line_breaks.h"
#include "text/text_buffer.h"

#include <QByteArray>
#include <QClipboard>
#include <QMimeData>
#include <QStringList>

#include <cstddef>
#include <utility>

namespace quillorn {

class ClipboardText {
public:
    // Bytes [start, end) of a text (start <= end <= Size()). The whole of a text that is still as
    // it was assigned is shared without a copy; any other range is copied. Either way, what the
    // box does next leaves it as it is.
    ClipboardText(const TextBuffer& text, std::size_t start, std::size_t end);

    // Bytes in the clipboard's form.
    std::size_t CrLfSize() const noexcept { return crlfSize_; }
    // The clipboard's form in one piece.
    QByteArray CrLfBytes() const;
    // The clipboard's form piece by piece. It reads bytes that this text, and every copy of it,
    // keeps alive.
    line_breaks::CrLfReader Reader() const noexcept { return line_breaks::CrLfReader(text_.text); }

private:
    SharedText text_;
    std::size_t crlfSize_ = 0;
};

// What the clipboard holds for a ClipboardText: "text/plain", UTF-8 with CR LF breaks, made
// afresh each time someone asks for it, so that nothing stays behind between requests.
class ClipboardMimeData : public QMimeData {
    Q_OBJECT
public:
    explicit ClipboardMimeData(ClipboardText text) : text_(std::move(text)) {}

    const ClipboardText& Text() const noexcept { return text_; }
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    ClipboardText text_;
};

// Puts text on the clipboard or the primary selection; true when the clipboard holds it
// afterwards.
bool PutTextOnClipboard(const ClipboardText& text, QClipboard::Mode mode);

} // namespace quillorn
