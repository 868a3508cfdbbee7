#pragma once
// A multi-line text box seen as lines: its text is a TextBuffer whose lines the commands read in
// place; toward the program a line break is '\n' (UTF-8), on the clipboard CR LF.

#include "gui/text_box.h"

#include <QString>

#include <string>

namespace quillorn {

class TMemo : public TTextBox {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    // The box's lines, as the line filter reads them.
    const TextBuffer& Lines() const noexcept { return Buffer(); }
    // Puts the selected text on the clipboard, every line break as CR LF.
    void CopySelectionToClipboard() const;

    // The form description stores a placeholder text this way.
    void setPlainText(const QString& text);
};

} // namespace quillorn
