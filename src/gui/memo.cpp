#include "gui/memo.h"

#include "core/line_breaks.h"
#include "gui/byte_view.h"

namespace quillorn {

TMemo::TMemo(QWidget* parent) : TTextBox(parent) {}

void TMemo::CopySelectionToClipboard() const {
    PutSelection(QClipboard::Clipboard);
}

void TMemo::setPlainText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    SetTextUtf8(line_breaks::Fold(BytesOf(utf8)));
}

} // namespace quillorn
