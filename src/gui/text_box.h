#pragma once
// A multi-line, editable, word-wrapping text box whose cost follows what is on screen, not the
// size of the text: the text lives in a TextBuffer, and only the rows in view are laid out.

#include "core/text_buffer.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QByteArray>
#include <QClipboard>
#include <QPoint>
#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QMenu;
class QMimeData;
class QTextLayout;

namespace quillorn {

class TTextBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TTextBox(QWidget* parent = nullptr);
    ~TTextBox() override;

    // The text: UTF-8, every line break a single '\n'. The buffer is the line source of the
    // commands; read it in place.
    const TextBuffer& Buffer() const noexcept { return text_; }
    std::string TextUtf8() const { return text_.Text(); }
    // Replaces the whole text, taking over the string; clears the undo history and puts the caret
    // at the start. '\n' is the only line break it expects (see FoldLineBreaks).
    void SetTextUtf8(std::string text);
    // Empties the box and its undo history.
    void Clear() { SetTextUtf8({}); }

    // Caret and selection as byte offsets; the selection runs between anchor and caret.
    std::size_t CaretPosition() const noexcept { return caret_; }
    std::size_t AnchorPosition() const noexcept { return anchor_; }
    std::size_t SelectionStart() const noexcept { return caret_ < anchor_ ? caret_ : anchor_; }
    std::size_t SelectionEnd() const noexcept { return caret_ < anchor_ ? anchor_ : caret_; }
    bool HasSelection() const noexcept { return caret_ != anchor_; }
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
    bool CanUndo() const noexcept { return undoDone_ > 0; }
    bool CanRedo() const noexcept { return undoDone_ < undo_.size(); }

    bool IsReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // Select All from the menu: also offered as the primary selection where there is one.
    void SelectAllAndShare();

    // The context menu with Qt's standard text actions, enabled as they apply.
    QMenu* CreateStandardContextMenu(QWidget* parent = nullptr);

    // Where the caret is drawn, in viewport coordinates (for input methods and tests).
    QRect CaretRect();
    // The box of the character at `pos` (the caret's place there when it is a line end), in
    // viewport coordinates; far outside the view when the position is not near it.
    QRect PositionRect(std::size_t pos, bool withPreedit = false);
    // The byte offset under a viewport point.
    std::size_t PositionAt(QPoint viewportPoint);

    // Screen rows that model row `line` takes at the current width (lays out the whole line).
    int RowsOfLine(std::size_t line);

    // The first byte shown at the top of the view, and whether the last row is in view.
    std::size_t FirstVisiblePosition();
    bool LastRowVisible();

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
    // A stretch of one line laid out as a unit: the whole line, or a slice of a very long one.
    struct Segment {
        std::size_t start = 0, end = 0;
        std::string bytes;
        QString text;
        std::unique_ptr<QTextLayout> layout;
        qreal height = 0; // laid-out rows, without the box's margins
        // Neighbours' starts, found once (Unknown until then); NoSegment at either end.
        mutable std::size_t next = Unknown, previous = Unknown;
    };
    // One edit, as undo and redo replay it.
    struct Edit {
        std::size_t pos = 0;
        std::string removed, inserted;
        std::size_t caretBefore = 0, anchorBefore = 0;
        enum Kind { Typing, BackwardDelete, ForwardDelete, Other } kind = Other;
    };

    static constexpr std::size_t NoSegment = static_cast<std::size_t>(-1);
    static constexpr std::size_t Unknown = static_cast<std::size_t>(-2);

    // Segments and layout.
    void SliceBounds(std::size_t pos, std::size_t& start, std::size_t& end) const;
    Segment& SegmentAt(std::size_t pos);
    std::size_t SegmentStartFor(std::size_t pos) const;
    std::size_t NextSegmentStart(const Segment& s) const;
    std::size_t PreviousSegmentStart(const Segment& s) const;
    void LayOut(Segment& s);
    qreal SegmentHeight(const Segment& s) const;
    qreal TextTop(const Segment& s) const;
    int TextWidth() const;
    void InvalidateLayouts();
    void PruneLayouts(const std::vector<std::size_t>& inView);
    int IndexInSegment(const Segment& s, std::size_t pos) const;
    std::size_t PositionInSegment(const Segment& s, int index) const;

    // Scrolling: the view's top is `topSegment_` scrolled up by `topOffset_` pixels.
    qreal ViewHeight() const;
    void Normalize();
    void ScrollByPixels(qreal dy);
    void ScrollByRows(int rows);
    int RowsPerPage() const;
    void ClampToEnd();
    void AnchorToEnd();
    bool SegmentTop(std::size_t segmentStart, qreal& y);
    void ScrollRowIntoView(std::size_t pos);
    void EnsureCaretVisible();
    void UpdateScrollBar();
    void OnScrollBarAction(int action);
    void OnScrollBarValue(int value);

    // Caret movement.
    qreal CaretX(std::size_t pos);
    std::size_t NextCursorPosition(std::size_t pos, bool words);
    std::size_t PreviousCursorPosition(std::size_t pos, bool words);
    std::size_t VerticalMove(std::size_t pos, int rows, qreal x);
    std::size_t RowStart(std::size_t pos);
    std::size_t RowEnd(std::size_t pos);
    std::size_t CharacterStart(std::size_t pos) const;
    std::size_t PositionAtY(qreal y, qreal x);
    void MoveCaret(std::size_t pos, bool keepAnchor, bool keepPreferredX = false);
    void SetCaretAndAnchor(std::size_t anchor, std::size_t caret, bool keepPreferredX,
                           bool scrollToCaret);
    void PageMove(int direction, bool keepAnchor);
    void SelectWordAt(std::size_t pos);
    void CommitPreedit();
    void DragTo(QPoint point);

    // Editing.
    void Replace(std::size_t pos, std::size_t len, std::string_view with, Edit::Kind kind);
    void ApplyEdit(std::size_t pos, std::size_t removeLen, std::string_view insert);
    void ClearUndo();
    void SetPrimarySelection();
    bool HandleKey(QKeyEvent* e);
    void RestartBlink();
    void UpdateCaretArea();

    // Assistive technology: what changed, in UTF-16 units.
    void NotifyCaretMoved();
    void NotifyTextReplaced(std::size_t at, std::size_t removedUnits, std::size_t insertedUnits);

    TextBuffer text_;
    std::size_t caret_ = 0, anchor_ = 0;
    qreal preferredX_ = -1;
    bool readOnly_ = false;

    std::unordered_map<std::size_t, Segment> layouts_;
    int layoutWidth_ = -1;
    std::size_t topSegment_ = 0;
    qreal topOffset_ = 0;
    bool settingScrollBar_ = false;
    int actionValue_ = -1;
    int wheelRemainder_ = 0;
    std::size_t lastPageTop_ = 0; // where the view's top stands when the end is in view
    std::size_t scrollScale_ = 1;

    std::vector<Edit> undo_;
    std::size_t undoDone_ = 0;
    bool mergeable_ = false;

    QString preedit_;
    int preeditCursor_ = 0;

    QBasicTimer blinkTimer_;
    bool caretShown_ = false;
    QBasicTimer dragScrollTimer_;
    QPoint lastDragPoint_;
    bool dragging_ = false;
    bool wordSelecting_ = false;
    std::size_t wordAnchorStart_ = 0, wordAnchorEnd_ = 0;
};

// Makes assistive technology see every TTextBox as an editable text; called by the box itself.
void InstallTextBoxAccessibility();
// Whether assistive technology listens for the boxes' events.
bool AssistiveTechnologyListening();

// Folds CR LF, LF and CR into single '\n' bytes, in one pass.
std::string FoldLineBreaks(std::string_view text);
// Bytes [start, end) of a text with every '\n' as CR LF, in one pass; the clipboard's form.
QByteArray CrLfBytes(const TextBuffer& text, std::size_t start, std::size_t end);
QByteArray CrLfBytes(std::string_view text);
// Copies `text` to `out` with every '\n' as CR LF; returns the end of what it wrote.
char* AppendCrLf(std::string_view text, char* out);

} // namespace quillorn
