#include "gui/memo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>

namespace quillorn {
namespace {

// Qt's word-boundary wrapping lays out a run of text without a break opportunity in time that
// grows with the square of the run's length: a 300 KB run takes seconds, a 10 MB one hours.
// Wrapping anywhere stays linear, so text whose long runs would cost more than this gets it.
constexpr std::uint64_t MaxWordWrapCost = std::uint64_t{1} << 28;
// Runs this short fit on a row or two and cost next to nothing.
constexpr std::size_t ShortRun = 256;

bool WordWrapTooSlow(std::string_view text) {
    std::uint64_t cost = 0;
    std::uint64_t run = 0;
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\n') {
            ++run;
            continue;
        }
        if (run > ShortRun)
            cost += run * run;
        if (cost > MaxWordWrapCost)
            return true;
        run = 0;
    }
    if (run > ShortRun)
        cost += run * run;
    return cost > MaxWordWrapCost;
}

} // namespace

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
    setWordWrapMode(WordWrapTooSlow(text) ? QTextOption::WrapAnywhere
                                          : QTextOption::WrapAtWordBoundaryOrAnywhere);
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
