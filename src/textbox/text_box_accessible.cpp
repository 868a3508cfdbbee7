// The text box as assistive technology sees it: an editable, multi-line text that answers for
// any range of characters without converting the whole text. Offsets are UTF-16 units over the
// whole text, as Qt's own text widgets count them.

#include "text/utf8.h"
#include "textbox/byte_view.h"
#include "textbox/text_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>

namespace quillorn {
namespace {

class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit TextBoxAccessible(TTextBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !Box()->IsReadOnly();
        s.readOnly = Box()->IsReadOnly();
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    // The value of a text box would be its whole text; the text interface serves it in ranges.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return {};
        return QAccessibleWidget::text(t);
    }

    // ---- QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !Box()->HasSelection())
            return;
        *startOffset = Units(Box()->SelectionStart());
        *endOffset = Units(Box()->SelectionEnd());
    }
    int selectionCount() const override { return Box()->HasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            Box()->SetSelection(Box()->CaretPosition(), Box()->CaretPosition());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0)
            Box()->SetSelection(Bytes(startOffset), Bytes(endOffset));
    }
    int cursorPosition() const override { return Units(Box()->CaretPosition()); }
    void setCursorPosition(int position) override {
        const std::size_t pos = Bytes(position);
        Box()->SetSelection(pos, pos);
    }
    QString text(int startOffset, int endOffset) const override {
        const std::size_t start = Bytes(startOffset);
        const std::size_t end = Bytes(endOffset);
        if (end <= start)
            return {};
        const std::string bytes = Box()->Buffer().Text(start, end - start);
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    int characterCount() const override { return Clip(Box()->Buffer().Utf16Size()); }
    QRect characterRect(int offset) const override {
        TTextBox* box = Box();
        const QRect local = box->PositionRect(Bytes(offset));
        return QRect(box->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        TTextBox* box = Box();
        const QPoint local = box->viewport()->mapFromGlobal(point);
        if (!box->viewport()->rect().contains(local))
            return -1;
        // PositionAt finds the nearest caret place, which is past the character under the
        // point when the point is in the character's right half.
        std::size_t pos = box->PositionAt(local);
        if (pos > 0) {
            const std::size_t before = utf8::PreviousCharacter(box->Buffer(), pos);
            if (box->PositionRect(before).contains(local))
                pos = before;
        }
        return Units(pos);
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        TTextBox* box = Box();
        const std::size_t anchor = box->AnchorPosition();
        const std::size_t caret = box->CaretPosition();
        // Moving the caret there and back scrolls the range into view, end first.
        box->SetSelection(Bytes(endIndex), Bytes(endIndex));
        box->SetSelection(Bytes(startIndex), Bytes(startIndex));
        box->SetSelection(anchor, caret);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        // One font and colour throughout.
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override {
        return Around(offset, boundaryType, 0, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override {
        return Around(offset, boundaryType, -1, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override {
        return Around(offset, boundaryType, 1, startOffset, endOffset);
    }

    // ---- QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        TTextBox* box = Box();
        if (box->IsReadOnly())
            return;
        box->SetSelection(Bytes(startOffset), Bytes(endOffset));
        const QByteArray utf8 = text.toUtf8();
        box->InsertText(BytesOf(utf8));
    }

private:
    // Units read either side of an offset to find its character, word or sentence: far more
    // than any of them takes in a text of this kind.
    static constexpr int Reach = 4096;

    TTextBox* Box() const { return static_cast<TTextBox*>(widget()); }
    static int Clip(std::size_t units) {
        return static_cast<int>(std::min<std::size_t>(units, 0x7fffffff));
    }
    int Units(std::size_t pos) const { return Clip(Box()->Buffer().Utf16Offset(pos)); }
    std::size_t Bytes(int units) const {
        return Box()->Buffer().ByteOffset(static_cast<std::size_t>(std::max(0, units)));
    }

    // The unit of text at, before or after `offset`: a character, a word or sentence of its
    // line, its line, or the whole text. Before and after cross into the neighbouring lines.
    QString Around(int offset, QAccessible::TextBoundaryType type, int direction, int* startOffset,
                   int* endOffset) const {
        *startOffset = *endOffset = -1;
        const int count = characterCount();
        if (offset == -2) // the caret, by convention
            offset = cursorPosition();
        if (offset < 0 || offset > count)
            return {};
        if (type == QAccessible::NoBoundary) {
            if (direction != 0)
                return {};
            *startOffset = 0;
            *endOffset = count;
            return this->text(0, count);
        }
        int start = 0, end = 0;
        QString unit = UnitAt(offset, type, start, end);
        if (direction < 0) {
            if (start == 0)
                return {};
            unit = UnitAt(start - 1, type, start, end);
        } else if (direction > 0) {
            if (end >= count)
                return {};
            unit = UnitAt(end, type, start, end);
        }
        if (end <= start)
            return {};
        *startOffset = start;
        *endOffset = end;
        return unit;
    }

    // The unit that holds `offset` (0 <= offset <= count), as [start, end); empty at the very
    // end of the text. Only the offset's line is read, and of a long line only the stretch of
    // Reach units either side of the offset.
    QString UnitAt(int offset, QAccessible::TextBoundaryType type, int& start, int& end) const {
        const TextBuffer& buffer = Box()->Buffer();
        const std::size_t line = buffer.LineOf(Bytes(offset));
        const std::size_t lineStart = buffer.LineStart(line);
        // The line with its break, as Qt's text widgets report it.
        const std::size_t lineEnd = std::min(buffer.Size(), buffer.LineEnd(line) + 1);
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
            start = Units(lineStart);
            end = Units(lineEnd);
            return this->text(start, end);
        }
        const int windowStart = Units(std::max(lineStart, Bytes(offset - Reach)));
        const int windowEnd =
            Units(std::min(lineEnd, Bytes(std::min(offset, INT_MAX - Reach) + Reach)));
        const QString lineText = this->text(windowStart, windowEnd);
        const QTextBoundaryFinder::BoundaryType finderType =
            type == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
            : type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                : QTextBoundaryFinder::Sentence;
        QTextBoundaryFinder finder(finderType, lineText);
        const int at = offset - windowStart;
        finder.setPosition(at);
        int from = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
        finder.setPosition(at);
        int to = finder.toNextBoundary();
        if (from < 0)
            from = 0;
        if (to < 0)
            to = static_cast<int>(lineText.size());
        start = windowStart + from;
        end = windowStart + to;
        return lineText.mid(from, to - from);
    }
};

// Whether anyone listens for events. QAccessible::setActive, the way the platform's bridge and
// test tools switch accessibility on, reaches only activation observers; on a platform without a
// bridge QAccessible::isActive() never turns true.
class ActivationWatch : public QAccessible::ActivationObserver {
public:
    ActivationWatch() : active_(QAccessible::isActive()) {
        QAccessible::installActivationObserver(this);
    }
    ~ActivationWatch() override { QAccessible::removeActivationObserver(this); }
    ActivationWatch(const ActivationWatch&) = delete;
    ActivationWatch& operator=(const ActivationWatch&) = delete;

    void accessibilityActiveChanged(bool active) override { active_ = active; }
    bool Active() const { return active_ || QAccessible::isActive(); }

    static ActivationWatch& Instance() {
        static ActivationWatch watch;
        return watch;
    }

private:
    bool active_;
};

QAccessibleInterface* TextBoxFactory(const QString& className, QObject* object) {
    Q_UNUSED(className);
    if (auto* box = qobject_cast<TTextBox*>(object))
        return new TextBoxAccessible(box);
    return nullptr;
}

} // namespace

void InstallTextBoxAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(TextBoxFactory);
        ActivationWatch::Instance();
        return true;
    }();
    Q_UNUSED(installed);
}

bool AssistiveTechnologyListening() {
    return ActivationWatch::Instance().Active();
}

} // namespace quillorn
