#include "gui/memo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

namespace quillorn {

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves to the next control, as in the other text boxes of the platform.
    setTabChangesFocus(true);
}

std::string TMemo::TextUtf8() const {
    // The raw text keeps every character as typed (toPlainText would turn no-break spaces into
    // blanks); only the block separators need translating.
    QString raw = document()->toRawText();
    for (QChar& c : raw) {
        if (c == QChar::ParagraphSeparator)
            c = u'\n';
    }
    const QByteArray utf8 = raw.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

void TMemo::SetTextUtf8(std::string_view text) {
    setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QString TMemo::SelectedTextCrLf() const {
    const QString selected = textCursor().selectedText();
    QString text;
    text.reserve(selected.size() + selected.size() / 16);
    for (const QChar c : selected) {
        if (c == QChar::ParagraphSeparator)
            text.append(u"\r\n");
        else
            text.append(c);
    }
    return text;
}

void TMemo::CopySelectionToClipboard() const {
    QGuiApplication::clipboard()->setText(SelectedTextCrLf(), QClipboard::Clipboard);
}

} // namespace quillorn
