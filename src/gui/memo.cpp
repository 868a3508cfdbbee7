#include "gui/memo.h"

#include "core/line_breaks.h"

#include <string_view>

namespace quillorn {

TMemo::TMemo(QWidget* parent) : TTextBox(parent) {}

void TMemo::CopySelectionToClipboard() const {
    PutSelection(QClipboard::Clipboard);
}

void TMemo::setPlainText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    SetTextUtf8(line_breaks::Fold(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))));
}

} // namespace quillorn
