/*
 * Adds a checked clipboard copy and a QString setter to the text box; both work on UTF-8, and the
 * clipboard attempt is a replaceable function.
 */
#include "gui/memo.h"

#include "text/line_breaks.h"
#include "textbox/byte_view.h"

namespace quillorn {

TMemo::TMemo(QWidget* parent)
    : TTextBox(parent), clipboardTry_([](const ClipboardText& text) {
          return PutTextOnClipboard(text, QClipboard::Clipboard);
      }) {}

void TMemo::CopySelectionToClipboard() const {
    PutOnClipboardChecked(ClipboardText(Buffer(), SelectionStart(), SelectionEnd()), clipboardTry_);
}

void TMemo::setPlainText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    SetTextUtf8(line_breaks::Fold(BytesOf(utf8)));
}

} // namespace quillorn
