#pragma once
// Inside the clipboard part: what Qt's clipboard holds for a ClipboardText.

#include "clipboard/clipboard.h"

#include <QMimeData>
#include <QString>
#include <QStringList>

#include <utility>

namespace quillorn {

// "text/plain", UTF-8 with CR LF breaks, made afresh each time someone asks for it, so that
// nothing stays behind between requests.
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

// The text on the clipboard or the primary selection while it is one this part put there;
// null once another program, or another text through Qt, has taken its place.
const ClipboardText* OurClipboardText(QClipboard::Mode mode);

} // namespace quillorn
