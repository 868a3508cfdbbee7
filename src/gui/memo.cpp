#include "gui/memo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstring>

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

QTextOption::WrapMode WrapModeFor(std::string_view text) {
    return WordWrapTooSlow(text) ? QTextOption::WrapAnywhere
                                 : QTextOption::WrapAtWordBoundaryOrAnywhere;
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

namespace {

// UTF-8 of the box's raw text with each block separator (U+2029, E2 80 A9) as '\n'. Qt's own
// conversion is vectorised; the separators are then squeezed out in one copy. Unpaired
// surrogates come out as "?".
std::string BoxTextToUtf8(const QString& raw) {
    const QByteArray utf8 = raw.toUtf8();
    const char* p = utf8.constData();
    const char* const end = p + utf8.size();
    std::string out(static_cast<std::size_t>(utf8.size()), '\0');
    char* o = out.data();
    while (p != end) {
        const void* hit = std::memchr(p, '\xE2', static_cast<std::size_t>(end - p));
        const char* stop = hit ? static_cast<const char*>(hit) : end;
        std::memcpy(o, p, static_cast<std::size_t>(stop - p));
        o += stop - p;
        p = stop;
        if (p == end)
            break;
        if (end - p >= 3 && p[1] == '\x80' && p[2] == '\xA9') {
            *o++ = '\n';
            p += 3;
        } else {
            *o++ = *p++;
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

} // namespace

std::string TMemo::TextUtf8() const {
    // The raw text keeps every character as typed (toPlainText would turn no-break spaces into
    // blanks); only the block separators need translating.
    return BoxTextToUtf8(document()->toRawText());
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    // Pasted text gets the same guard against slow wrapping as loaded text.
    if (source != nullptr && source->hasText() && wordWrapMode() != QTextOption::WrapAnywhere) {
        const QByteArray utf8 = source->text().toUtf8();
        if (WordWrapTooSlow(
                std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))))
            setWordWrapMode(QTextOption::WrapAnywhere);
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void TMemo::SetTextUtf8(std::string_view text) {
    setWordWrapMode(WrapModeFor(text));
    setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QString TMemo::SelectedTextCrLf() const {
    const QTextCursor cursor = textCursor();
    // The whole text selected is the common case (Simplify); reading it raw is ten times faster.
    const bool all =
        cursor.selectionStart() == 0 && cursor.selectionEnd() == document()->characterCount() - 1;
    const QString selected = all ? document()->toRawText() : cursor.selectedText();
    const qsizetype breaks = selected.count(QChar::ParagraphSeparator);
    QString text(selected.size() + breaks, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(text.data());
    for (const QChar qc : selected) {
        const char16_t c = qc.unicode();
        if (c == QChar::ParagraphSeparator) {
            *o++ = u'\r';
            *o++ = u'\n';
        } else {
            *o++ = c;
        }
    }
    return text;
}

void TMemo::CopySelectionToClipboard() const {
    QGuiApplication::clipboard()->setText(SelectedTextCrLf(), QClipboard::Clipboard);
}

} // namespace quillorn
