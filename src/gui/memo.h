#pragma once
// A multi-line text box seen as lines: its text is a TextBuffer whose lines the commands read in
// place; toward the program a line break is '\n' (UTF-8), on the clipboard CR LF.

#include "clipboard/clipboard.h"
#include "textbox/text_box.h"

#include <QString>

#include <string>
#include <utility>

namespace quillorn {

class TMemo : public TTextBox {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    // The box's lines, as the line filter reads them.
    const TextBuffer& Lines() const noexcept { return Buffer(); }
    // Puts the selected text on the clipboard, every line break as CR LF, and makes sure it
    // arrived: throws EClipboardError when another program kept the clipboard too long. The
    // whole of a text unedited since it was set goes there without a copy.
    void CopySelectionToClipboard() const;
    // How the copy reaches the clipboard; tests put one in place that refuses.
    void SetClipboardTry(ClipboardTry tryOnce) { clipboardTry_ = std::move(tryOnce); }

    // The form description stores a placeholder text this way.
    void setPlainText(const QString& text);

private:
    ClipboardTry clipboardTry_;
};

} // namespace quillorn
