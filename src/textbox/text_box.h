#pragma once
// A multi-line, editable, word-wrapping text box whose cost follows what is on screen, not the
// size of the text: the text lives in an EditModel, and only the rows in view are laid out.
//
// TTextBox is the wiring. It owns the parts (layout_cache.h, view_position.h, scroll_bar_link.h,
// text_painter.h, key_map.h, mouse_gesture.h, and the input method, context menu, clipboard and
// accessibility files), forwards Qt's events to them (keys in text_box_keys.cpp), and follows
// every change in one of two places: Apply after an edit, ApplySelection after a caret or
// selection move.

#include "text/edit_model.h"
#include "textbox/layout_cache.h"
#include "textbox/mouse_gesture.h"
#include "textbox/scroll_bar_link.h"
#include "textbox/view_position.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QByteArray>
#include <QClipboard>
#include <QPoint>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class QMenu;
class QMimeData;

namespace quillorn {

struct KeyAction;

class TTextBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TTextBox(QWidget* parent = nullptr);
    ~TTextBox() override;

    // The text: UTF-8, every line break a single '\n'. The buffer is the line source of the
    // commands; read it in place.
    const TextBuffer& Buffer() const noexcept { return model_.Text(); }
    std::string TextUtf8() const { return Buffer().Text(); }
    // Replaces the whole text, taking over the string; clears the undo history and puts the caret
    // at the start. '\n' is the only line break it expects (see line_breaks::Fold).
    void SetTextUtf8(std::string text);
    // The same, taking over a loaded file's text with its indexes as they are.
    void SetLoadedText(TextStore loaded);
    // Empties the box and its undo history.
    void Clear() { SetTextUtf8({}); }

    // Caret and selection as byte offsets; the selection runs between anchor and caret.
    std::size_t CaretPosition() const noexcept { return model_.Caret(); }
    std::size_t AnchorPosition() const noexcept { return model_.Anchor(); }
    std::size_t SelectionStart() const noexcept { return model_.Selected().Start(); }
    std::size_t SelectionEnd() const noexcept { return model_.Selected().End(); }
    bool HasSelection() const noexcept { return !model_.Selected().Empty(); }
    // Moves the caret to `caret` and the anchor to `anchor` (both clipped to the text and moved
    // back to a character start), scrolling the caret into view.
    void SetSelection(std::size_t anchor, std::size_t caret);
    void SelectAll();
    // The selected text (UTF-8) with every line break as CR LF, as the clipboard gets it.
    QByteArray SelectedTextCrLf() const;

    // Replaces the selection with `text` (line breaks CR LF, LF or CR), as typing or pasting does:
    // one undo step.
    void InsertText(std::string_view utf8);

    // Clipboard and undo commands, as the keys and the context menu run them.
    void Copy();
    void Cut();
    void Paste();
    void DeleteSelection();
    void Undo();
    void Redo();
    bool CanUndo() const noexcept { return model_.CanUndo(); }
    bool CanRedo() const noexcept { return model_.CanRedo(); }

    bool IsReadOnly() const noexcept { return model_.ReadOnly(); }
    void SetReadOnly(bool readOnly);
    // Select All from the menu: also offered as the primary selection where there is one.
    void SelectAllAndShare();

    // The context menu with Qt's standard text actions, enabled as they apply.
    QMenu* CreateStandardContextMenu(QWidget* parent = nullptr);

    // Where the caret is drawn, in viewport coordinates (for input methods and tests).
    QRect CaretRect() const;
    // The box of the character at `pos` (the caret's place there when it is a line end), in
    // viewport coordinates; far outside the view when the position is not near it.
    QRect PositionRect(std::size_t pos, bool withPreedit = false) const;
    // The byte offset under a viewport point.
    std::size_t PositionAt(QPoint viewportPoint) const;

    // Screen rows that line `line` takes at the current width (lays out the whole line).
    int RowsOfLine(std::size_t line) const { return layouts_.RowsOfLine(line); }

    // The parts, for tests and benchmarks to query.
    const LayoutCache& Layouts() const noexcept { return layouts_; }
    const ViewPosition& View() const noexcept { return view_; }

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void textChanged();
    void selectionChanged();
    void cursorPositionChanged();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Puts the selected text, line breaks as CR LF, on the clipboard or the primary selection.
    void PutSelection(QClipboard::Mode mode) const;
    // Text from the clipboard or a drop; CR LF, LF and CR each make one break.
    virtual void InsertFromMimeData(const QMimeData* source);

private:
    // The two choke points: every reaction to a change runs here, once, in a fixed order.
    void Apply(const Change& change);
    void Apply(const std::optional<Change>& change);
    void ApplySelection(const SelectionChange& change, bool scrollToCaret = true);

    // The model, told first whether edits must count UTF-16 units for assistive technology.
    EditModel& Editing();
    // Selects, then follows the move.
    void Select(std::size_t anchor, std::size_t caret, bool keepPreferredX = false);
    void MoveCaret(std::size_t pos, bool keepAnchor, bool keepPreferredX = false);
    int RowsPerPage() const;
    bool HandleKey(QKeyEvent* e);
    void RunKey(const KeyAction& action, const QString& typed);
    // Where a caret move puts the caret; nothing for a key that is not a move.
    std::optional<std::size_t> CaretTarget(const KeyAction& action);
    // Scrolls a page and says where the caret goes with it.
    std::size_t PageTarget(int direction);
    // The keys that are not caret moves: clipboard, undo and the edits.
    void RunEdit(const KeyAction& action, const QString& typed);
    // A move of the view alone (wheel, scroll bar, drag-scroll): bar, repaint, input method.
    void FollowViewMove();
    // Layout style and view height from the widget; the cache decides what that invalidates.
    void SyncGeometry();
    int TextWidth() const;
    void SetPrimarySelection();
    void CommitPreedit();
    void TellInputMethod();
    void RestartBlink();
    void UpdateCaretArea();

    EditModel model_;
    LayoutCache layouts_{model_.Text()};
    ViewPosition view_{layouts_, model_.Text()};
    ScrollBarLink scrollBar_;
    MouseGesture mouse_;
    qreal preferredX_ = -1; // the column Up, Down and the page keys keep
    int wheelRemainder_ = 0;
    QString preedit_;
    int preeditCursor_ = 0;
    QBasicTimer blinkTimer_;
    bool caretShown_ = false;
};

// Makes assistive technology see every TTextBox as an editable text; called by the box itself.
void InstallTextBoxAccessibility();
// Whether assistive technology listens for the boxes' events.
bool AssistiveTechnologyListening();

} // namespace quillorn
