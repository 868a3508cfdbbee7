/*
 * Turns mouse, wheel, timer, resize, focus and paint events into changes of the model or of the
 * view, then brings the rest of the widget into line. An edit runs on the model that Editing hands
 * out, and the change it returns goes to Apply; a caret or selection move goes through Select to
 * ApplySelection. Scrolling leaves the model alone and touches only the view, the bar and the
 * repaint. Drawing waits for paintEvent, which reads the state those paths left behind. After a
 * new size, font or style, SyncGeometry has to run before the view or the bar is worked out again.
 */
#include "textbox/text_box.h"

#include "text/line_breaks.h"
#include "textbox/accessibility_announce.h"
#include "textbox/caret_moves.h"
#include "textbox/text_painter.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>

namespace quillorn {

// scrollBar_ keeps references to view_ and to the model's text, so both members must stay declared
// before it in the class.
TTextBox::TTextBox(QWidget* parent)
    : QAbstractScrollArea(parent), scrollBar_(verticalScrollBar(), view_, model_.Text()) {
    InstallTextBoxAccessibility();
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // OnAction returns false for a drag of the thumb; that move arrives as a new value in
    // scrollContentsBy instead.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (scrollBar_.OnAction(action, RowsPerPage()))
            viewport()->update();
    });
    // The bar counts bytes; a wheel turned over it scrolls rows like one turned over the text.
    verticalScrollBar()->installEventFilter(this);
    // The bar's range comes from where the last page starts, which depends on the width and height
    // set here, so this goes first.
    SyncGeometry();
    scrollBar_.Update();
}

TTextBox::~TTextBox() = default;

QSize TTextBox::sizeHint() const {
    return {256, 192};
}

// ---- the two choke points ------------------------------------------------------------------

void TTextBox::Apply(const Change& change) {
    const bool newText = change.cause == Change::Cause::NewText;
    if (newText) {
        preedit_.clear();
        preeditCursor_ = 0;
    }
    // An edit drops the column that Up and Down were keeping; -1 means none is held.
    preferredX_ = -1;
    // 1. The cache: the edited lines' slices go, those after them move.
    layouts_.Shift(change);
    // 2. The view's top stays on the same text.
    view_.FollowChange(change);
    // 3. The caret into view; a new text shows its start.
    if (!newText)
        view_.ScrollRowIntoView(CaretPosition());
    // 4. The scroll bar, once. Qt shows or hides it when its queued reaction to the new range
    // comes round; taken now, the box has its final width before anything is laid out or
    // painted at the old one.
    scrollBar_.Update();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // 5. One repaint, with the caret shown.
    viewport()->update();
    RestartBlink();
    // 6. The input method.
    TellInputMethod();
    // 7. Signals. An edit moves the text under the caret even where the caret stays.
    const SelectionChange moved = change.Selections();
    emit textChanged();
    if (moved.SelectedRangeChanged())
        emit selectionChanged();
    if (!newText || moved.CaretMoved())
        emit cursorPositionChanged();
    // 8. Assistive technology, in UTF-16 units only when it listens.
    const bool listening = AssistiveTechnologyListening();
    // The listening flag is read once, so both announcements of one edit act on the same answer.
    AnnounceChange(this, Buffer(), change, listening);
    if (!newText || moved.Moved())
        AnnounceSelection(this, Buffer(), model_.Selected(), listening);
}

// An empty optional is an edit that changed nothing: no signal, repaint or announcement follows.
void TTextBox::Apply(const std::optional<Change>& change) {
    if (change)
        Apply(*change);
}

void TTextBox::ApplySelection(const SelectionChange& change, bool scrollToCaret) {
    // 1, 2. A move leaves the cache and the view's top as they are.
    // 3, 4. The caret into view, and the scroll bar once.
    if (scrollToCaret) {
        view_.ScrollRowIntoView(CaretPosition());
        scrollBar_.Update();
    }
    // 5. One repaint, with the caret shown.
    viewport()->update();
    RestartBlink();
    // 6. The input method.
    TellInputMethod();
    // 7. Signals.
    if (change.SelectedRangeChanged())
        emit selectionChanged();
    if (change.CaretMoved())
        emit cursorPositionChanged();
    // 8. Assistive technology, in UTF-16 units only when it listens.
    if (change.CaretMoved() || change.SelectedRangeChanged())
        AnnounceSelection(this, Buffer(), model_.Selected(), AssistiveTechnologyListening());
}

// Edits start here so that the counting is set before the change is made. Selection moves use
// model_ directly.
EditModel& TTextBox::Editing() {
    model_.CountUtf16(AssistiveTechnologyListening());
    return model_;
}

// ---- the text and the selection ------------------------------------------------------------

void TTextBox::SetTextUtf8(std::string text) {
    Apply(Editing().SetText(std::move(text)));
}

// Besides blocking edits in the model, this switches off the input method; paintEvent and the
// middle-button paste ask IsReadOnly themselves.
void TTextBox::SetReadOnly(bool readOnly) {
    model_.SetReadOnly(readOnly);
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

// Vertical moves pass keepPreferredX so that crossing a short line does not lose the column; any
// other move forgets it.
void TTextBox::Select(std::size_t anchor, std::size_t caret, bool keepPreferredX) {
    if (!keepPreferredX)
        preferredX_ = -1;
    ApplySelection(model_.Select(anchor, caret));
}

void TTextBox::MoveCaret(std::size_t pos, bool keepAnchor, bool keepPreferredX) {
    Select(keepAnchor ? AnchorPosition() : pos, pos, keepPreferredX);
}

void TTextBox::SetSelection(std::size_t anchor, std::size_t caret) {
    Select(anchor, caret);
}

void TTextBox::SelectAll() {
    // Qt's boxes keep the view where it is on Select All.
    preferredX_ = -1;
    ApplySelection(model_.SelectAll(), false);
}

void TTextBox::SelectAllAndShare() {
    // The selection has to be made first, since it is what gets shared.
    SelectAll();
    SetPrimarySelection();
}

void TTextBox::InsertText(std::string_view utf8) {
    // Folding turns CR LF and CR into '\n', the one line break the buffer holds.
    Apply(Editing().ReplaceSelection(line_breaks::Fold(utf8)));
}

void TTextBox::DeleteSelection() {
    Apply(Editing().DeleteSelection());
}

void TTextBox::Undo() {
    Apply(Editing().Undo());
}

void TTextBox::Redo() {
    Apply(Editing().Redo());
}

// ---- geometry ------------------------------------------------------------------------------

int TTextBox::TextWidth() const {
    // A viewport narrower than its two margins would give a zero or negative width, so the layout
    // gets at least 1.
    return std::max(1, viewport()->width() - 2 * static_cast<int>(TextMargin));
}

void TTextBox::SyncGeometry() {
    layouts_.SetStyle(font(), layoutDirection(), TextWidth(), viewport());
    view_.SetHeight(viewport()->height());
}

int TTextBox::RowsPerPage() const {
    // The rows that fit, less one that stays in view for context, as in Qt's boxes.
    const qreal row = std::max(1, fontMetrics().height());
    // With a view 200 high and rows of 16, (200 - 16) / 16 is 11.5, so a page is 11 rows. A view
    // lower than two rows still moves by one.
    return std::max(1, static_cast<int>((view_.Height() - row) / row));
}

QRect TTextBox::CaretRect() const {
    return PositionRect(CaretPosition(), !preedit_.isEmpty());
}

QRect TTextBox::PositionRect(std::size_t pos, bool withPreedit) const {
    // With a composition in progress the caret stands preeditCursor_ units into the uncommitted
    // text, which has no byte offsets of its own; otherwise that shift is 0.
    return view_.CaretBox(pos, withPreedit ? preeditCursor_ : 0, !withPreedit,
                          style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this),
                          fontMetrics().height());
}

std::size_t TTextBox::PositionAt(QPoint viewportPoint) const {
    // A point above or below the view counts as its first or last pixel line: in a view 300 high,
    // y = 340 becomes 299 and y = -12 becomes 0. The inner max keeps the upper bound from falling
    // below 0 when the height is 0, which std::clamp does not allow.
    const qreal y = std::clamp<qreal>(viewportPoint.y(), 0, std::max<qreal>(0, view_.Height() - 1));
    return view_.PositionAtY(y, viewportPoint.x());
}

void TTextBox::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    SyncGeometry();
    // The view settles against the new width and height before the bar measures it.
    view_.Settle();
    scrollBar_.Update();
}

void TTextBox::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::LayoutDirectionChange ||
        e->type() == QEvent::StyleChange) {
        layouts_.Clear();
        SyncGeometry();
        view_.Settle();
        scrollBar_.Update();
        viewport()->update();
    }
}

void TTextBox::paintEvent(QPaintEvent* e) {
    SyncGeometry();
    view_.Normalize();
    QPainter painter(viewport());
    PaintStyle style;
    style.text = palette().color(QPalette::Text);
    style.highlight = palette().brush(QPalette::Highlight);
    style.highlightedText = palette().brush(QPalette::HighlightedText);
    style.breakMarkWidth = fontMetrics().horizontalAdvance(QLatin1Char(' '));
    style.caretWidth = this->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    CaretToDraw caret;
    // All three must hold, so RestartBlink may set caretShown_ in a box without focus and nothing
    // is drawn.
    caret.shown = hasFocus() && caretShown_ && !IsReadOnly();
    caret.pos = CaretPosition();
    caret.preeditUnits = preedit_.isEmpty() ? 0 : preeditCursor_;
    const std::vector<std::size_t> passed =
        PaintRows(painter, e->rect(), Buffer(), layouts_, view_, model_.Selected(), caret, style);
    // Pruning waits until the rows are painted, so no layout goes while PaintRows still uses it.
    if (layouts_.NeedsPruning())
        layouts_.Prune(passed, view_.LastPageTop().slice, layouts_.StartOf(CaretPosition()));
}

// ---- scrolling -----------------------------------------------------------------------------

void TTextBox::FollowViewMove() {
    scrollBar_.Update();
    viewport()->update();
    UpdateCaretArea();
}

bool TTextBox::eventFilter(QObject* watched, QEvent* e) {
    if (watched == verticalScrollBar() && e->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(e));
        // Returning true keeps the event from the bar, which would otherwise scroll a second time
        // in its own units.
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, e);
}

// The deltas are in units of the bar, not pixels, so the value is read instead. OnValue returns
// false for values that Update or OnAction set, and the view then stays put.
void TTextBox::scrollContentsBy(int, int) {
    if (scrollBar_.OnValue(verticalScrollBar()->value())) {
        viewport()->update();
        UpdateCaretArea();
    }
}

void TTextBox::wheelEvent(QWheelEvent* e) {
    e->accept();
    if (!e->pixelDelta().isNull()) {
        // A positive delta moves towards the start of the text, hence the minus sign here and for
        // the rows below.
        view_.ScrollByPixels(-e->pixelDelta().y());
    } else {
        // Notches arrive in eighths of a degree, a notch 120; fine-grained wheels send parts.
        wheelRemainder_ += e->angleDelta().y() * QApplication::wheelScrollLines();
        // At 3 lines a notch, a wheel that sends 15 at a time adds 45: the sums 45 and 90 give no
        // row, 135 gives one and leaves 15. Division rounds towards zero, so turning back works
        // the same with negative sums.
        const int rows = wheelRemainder_ / 120;
        wheelRemainder_ -= rows * 120;
        if (rows == 0)
            return;
        view_.ScrollByRows(-rows);
    }
    FollowViewMove();
}

// ---- mouse ---------------------------------------------------------------------------------

void TTextBox::mousePressEvent(QMouseEvent* e) {
    const bool pastesSelection = e->button() == Qt::MiddleButton && !IsReadOnly() &&
                                 QGuiApplication::clipboard()->supportsSelection();
    if (e->button() != Qt::LeftButton && !pastesSelection) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    // Before the place is looked up: a commit may insert text.
    CommitPreedit();
    const std::size_t pos = PositionAt(e->position().toPoint());
    if (pastesSelection) {
        // The anchor moves along, so the paste goes in at the click and does not replace the old
        // selection.
        MoveCaret(pos, false);
        InsertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
    } else {
        const Selection s =
            mouse_.Press(pos, e->modifiers() & Qt::ShiftModifier, model_.Selected());
        Select(s.anchor, s.caret);
    }
    e->accept();
}

void TTextBox::mouseMoveEvent(QMouseEvent* e) {
    // The button state is checked too, so a drag whose release never arrived here does not go on
    // selecting.
    if (!mouse_.Dragging() || !(e->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(e);
        return;
    }
    const QPoint point = e->position().toPoint();
    // A plain drag keeps the anchor of the current selection, so each move can start from the
    // result of the last; after a double click DragTo measures from the chosen word instead.
    const Selection s = mouse_.DragTo(PositionAt(point), model_.Selected(), layouts_, Buffer());
    Select(s.anchor, s.caret);
    mouse_.Moved(point, viewport()->rect(), this);
    e->accept();
}

void TTextBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && mouse_.Dragging()) {
        mouse_.Release();
        SetPrimarySelection();
        e->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void TTextBox::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(e);
        return;
    }
    // Qt sends this event in place of the second press, so DoubleClick starts the drag that the
    // move and release handlers look for.
    const Selection word =
        mouse_.DoubleClick(WordAt(layouts_, PositionAt(e->position().toPoint())));
    Select(word.anchor, word.caret);
    SetPrimarySelection();
    e->accept();
}

// ---- timers and focus ----------------------------------------------------------------------

void TTextBox::timerEvent(QTimerEvent* e) {
    if (e->timerId() == blinkTimer_.timerId()) {
        caretShown_ = !caretShown_;
        UpdateCaretArea();
        return;
    }
    // A pointer held still outside the box sends no move events, so each tick repeats the drag
    // from the last point. Below the box the view goes down a line and PositionAt clamps the point
    // to the last row, which carries the selection along. Beside the box nothing scrolls. Select
    // then updates the bar and repaints.
    if (e->timerId() == mouse_.ScrollTimerId()) {
        const qreal row = fontMetrics().lineSpacing();
        const QPoint point = mouse_.LastPoint();
        if (point.y() < 0)
            view_.ScrollByPixels(-row);
        else if (point.y() >= viewport()->height())
            view_.ScrollByPixels(row);
        const Selection s = mouse_.DragTo(PositionAt(point), model_.Selected(), layouts_, Buffer());
        Select(s.anchor, s.caret);
        return;
    }
    QAbstractScrollArea::timerEvent(e);
}

void TTextBox::RestartBlink() {
    caretShown_ = true;
    blinkTimer_.stop();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers a full cycle: 1000 ms toggles the caret every 500. A time of 0 means
    // no blinking, and 1 would halve to 0, so the caret then stays shown without a timer.
    if (hasFocus() && flash >= 2)
        blinkTimer_.start(flash / 2, this);
}

void TTextBox::UpdateCaretArea() {
    // The margin around the caret's box also clears pixels that rounding puts just outside it.
    viewport()->update(CaretRect().adjusted(-2, -1, 2, 1));
    TellInputMethod();
}

void TTextBox::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    RestartBlink();
    viewport()->update();
    TellInputMethod();
}

void TTextBox::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    // Without focus the caret is not drawn, so ticks would only cause idle repaints; focusInEvent
    // starts them again.
    blinkTimer_.stop();
    caretShown_ = false;
    viewport()->update();
}

} // namespace quillorn
