#include "gui/memo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace quillorn {

TMemo::TMemo(QWidget* parent) : TTextBox(parent) {}

void TMemo::CopySelectionToClipboard() const {
    // UTF-8 bytes as they are: Qt converts them only when another program asks for the text.
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QStringLiteral("text/plain"), SelectedTextCrLf());
    QGuiApplication::clipboard()->setMimeData(mime.release(), QClipboard::Clipboard);
}

void TMemo::setPlainText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    SetTextUtf8(
        FoldLineBreaks(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))));
}

} // namespace quillorn
