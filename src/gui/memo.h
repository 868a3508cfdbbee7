#pragma once
// A multi-line text box seen as lines. The box's line breaks are the document's block breaks;
// toward the program they read as '\n' (UTF-8), and on the clipboard as CR LF.

#include <QPlainTextEdit>

#include <string>
#include <string_view>

namespace quillorn {

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    // The whole text as UTF-8, every line break a single '\n', nothing else changed.
    std::string TextUtf8() const;
    // Replaces the whole text; '\n', CR LF and CR each make one line break.
    void SetTextUtf8(std::string_view text);
    // Empties the box.
    void Clear() { clear(); }
    // Selects the whole text.
    void SelectAll() { selectAll(); }
    // Puts the selected text on the clipboard, every line break as CR LF.
    void CopySelectionToClipboard() const;
    // The selected text with every line break as CR LF (what CopySelectionToClipboard puts there).
    QString SelectedTextCrLf() const;

protected:
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace quillorn
