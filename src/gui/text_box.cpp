/*
 * Shows and edits a long UTF-8 text while laying out just the segments it needs; a segment is one
 * line, or one slice of a very long line. Positions are byte offsets and turn into UTF-16 indices
 * at the border to Qt's layouts. The view is a top segment plus a pixel offset into it, and the
 * scroll bar's value is derived from that pair. User edits go through Replace, which records an
 * undo step, then ApplyEdit, which changes the text and moves the cached layouts. After a change
 * the view is normalized and clamped before the bar is updated.
 */
#include "gui/text_box.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillorn {
namespace {

// A line longer than this is laid out in slices of about this many bytes, so that a very long
// line costs only the slices on screen. Each slice starts a new screen row.
constexpr std::size_t SliceBytes = 4096;
// How far back from a slice's nominal start a blank is looked for.
constexpr std::size_t SliceSearch = 256;
// Space between the frame and the text, as Qt's plain text box leaves it.
constexpr qreal Margin = 4;
// Beyond this many cached layouts, a paint keeps only those in view and on the last page: an
// edit moves every cached layout after it, so the cache stays small.
constexpr std::size_t MaxCachedSegments = 256;

// UTF-8 marks the bytes after a character's first with the top bits 10, so a position on such a
// byte lies inside a character.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// UTF-16 units of UTF-8 bytes, counted the way TextBuffer counts them.
int Utf16Units(const char* p, std::size_t n) {
    // Continuation bytes add nothing. A first byte of 0xF0 or more starts a four-byte character,
    // which takes a surrogate pair: "a", "é" and an emoji are 1 + 2 + 4 = 7 bytes and 1 + 1 + 2 =
    // 4 units.
    int units = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Whether typed text goes into the box (no control characters, as Qt's own boxes judge it).
bool IsTypedText(const QString& text) {
    if (text.isEmpty())
        return false;
    // Going through UCS-4 judges a character outside the basic plane by its own category, not as
    // two surrogate halves.
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_NotAssigned)
            return false;
        if (category == QChar::Other_Format && c != 0x200C && c != 0x200D && c != 0x200E &&
            c != 0x200F)
            return false;
    }
    return true;
}

QString ShortcutHint(QKeySequence::StandardKey key) {
    if (!QGuiApplication::styleHints()->showShortcutsInContextMenus())
        return {};
    const QKeySequence sequence(key);
    // QMenu shows what follows a tab in its shortcut column. A key with no binding on this
    // platform gets no tab at all.
    return sequence.isEmpty() ? QString()
                              : QLatin1Char('\t') + sequence.toString(QKeySequence::NativeText);
}

} // namespace

// Turns CR LF and a lone CR into '\n', which is the one line break the buffer's lines are built
// on: "a\r\nb\rc" becomes "a\nb\nc". The text between two CRs is copied as one run, and an LF
// already standing alone passes through inside such a run.
std::string FoldLineBreaks(std::string_view text) {
    std::string out;
    // Folding can shorten the text but not lengthen it, so this one reservation is enough.
    out.reserve(text.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const void* hit = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
        const char* stop = hit ? static_cast<const char*>(hit) : end;
        out.append(p, stop);
        if (stop == end)
            break;
        out.push_back('\n');
        p = stop + 1;
        // The LF of a CR LF pair is skipped because its break was already written for the CR.
        if (p != end && *p == '\n')
            ++p;
    }
    return out;
}

// Writes text to out with each '\n' widened to CR LF, and returns the place after the last byte
// written so that chunks can be chained. The caller provides text.size() bytes plus one for each
// '\n'; nothing here checks the room.
char* AppendCrLf(std::string_view text, char* out) {
    const char* p = text.data();
    const char* const stop = p + text.size();
    while (p != stop) {
        const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(stop - p));
        const char* cut = hit ? static_cast<const char*>(hit) : stop;
        std::memcpy(out, p, static_cast<std::size_t>(cut - p));
        out += cut - p;
        if (cut == stop)
            break;
        *out++ = '\r';
        *out++ = '\n';
        p = cut + 1;
    }
    return out;
}

QByteArray CrLfBytes(std::string_view text) {
    // The exact size is counted first because the array is allocated uninitialized and filled
    // once: "a\nb" has 3 bytes and 1 break, so 4 bytes are allocated.
    const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    QByteArray out(static_cast<qsizetype>(text.size() + breaks), Qt::Uninitialized);
    AppendCrLf(text, out.data());
    return out;
}

QByteArray CrLfBytes(const TextBuffer& text, std::size_t start, std::size_t end) {
    const std::size_t breaks = text.LineOf(end) - text.LineOf(start);
    QByteArray out(static_cast<qsizetype>(end - start + breaks), Qt::Uninitialized);
    char* o = out.data();
    text.ForEachChunk(start, end - start,
                      [&o](std::string_view chunk) { o = AppendCrLf(chunk, o); });
    return out;
}

TTextBox::TTextBox(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallTextBoxAccessibility();
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    // Rows wrap to the viewport's width, so no sideways scrolling is needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // Arrow and page clicks come in as actions and are carried out in rows; a drag of the thumb
    // reaches scrollContentsBy as a value instead.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            &TTextBox::OnScrollBarAction);
    // The bar counts bytes; a wheel turned over it scrolls rows like one turned over the text.
    verticalScrollBar()->installEventFilter(this);
    UpdateScrollBar();
}

TTextBox::~TTextBox() = default;

QSize TTextBox::sizeHint() const {
    return {256, 192};
}

// ---- segments ------------------------------------------------------------------------------

void TTextBox::SliceBounds(std::size_t pos, std::size_t& start, std::size_t& end) const {
    // Finds the segment holding pos. The result depends on the line's text alone, not on which
    // slices were asked for before, so a slice's start can serve as a stable cache key. A line of
    // 10000 bytes has nominal cuts at 4096 and 8192, hence three slices.
    const std::size_t line = text_.LineOf(pos);
    const std::size_t lineStart = text_.LineStart(line);
    const std::size_t lineEnd = text_.LineEnd(line);
    if (lineEnd - lineStart <= SliceBytes) {
        start = lineStart;
        end = lineEnd;
        return;
    }
    // Slice k starts just after the last blank in the stretch before lineStart + k * SliceBytes,
    // so that slices rarely cut a word; failing that, at a character boundary.
    const auto boundary = [&](std::size_t p) {
        // The search stays within the line: near its start the stretch shrinks to what is there,
        // and the subtraction can't go below lineStart.
        const std::size_t from = p - std::min<std::size_t>(SliceSearch, p - lineStart);
        const std::string before = text_.Text(from, p - from);
        const std::size_t blank = before.find_last_of(" \t");
        if (blank != std::string::npos)
            return from + blank + 1;
        // A UTF-8 character has at most three continuation bytes, so three steps back reach its
        // first byte. Cutting inside a character would give both slices broken text.
        for (int i = 0; i < 3 && p > lineStart && p < lineEnd && IsContinuation(text_.At(p)); ++i)
            --p;
        return p;
    };
    // The end of the line counts as part of its last slice. Without the "- 1", a line of exactly
    // 8192 bytes would give slice 2, which does not exist.
    std::size_t k = (pos >= lineEnd ? lineEnd - lineStart - 1 : pos - lineStart) / SliceBytes;
    for (;;) {
        start = k == 0 ? lineStart : boundary(lineStart + k * SliceBytes);
        const std::size_t cut = lineStart + (k + 1) * SliceBytes;
        end = cut >= lineEnd ? lineEnd : boundary(cut);
        // Cuts only move back from their nominal place, so the slice guessed by division can be
        // one too early but not too late. With a blank at 4080 the first cut falls at 4081;
        // position 4090 then gives k = 0, fails this test, and is found in slice 1.
        if (pos < end || end == lineEnd)
            return;
        ++k;
    }
}

// Returns the segment holding pos, laying it out on first use. Any position in the segment will
// do, the line's end included. The result belongs to the cache, so it must not be used after
// InvalidateLayouts, an edit or PruneLayouts may have dropped it.
TTextBox::Segment& TTextBox::SegmentAt(std::size_t pos) {
    // Walks go from segment start to segment start: those are the cache's keys.
    if (const auto hit = layouts_.find(pos); hit != layouts_.end())
        return hit->second;
    std::size_t start = 0, end = 0;
    SliceBounds(pos, start, end);
    // pos may lie in the middle of a segment that is already cached under its start; then nothing
    // is added and its layout is used as it is.
    auto [it, added] = layouts_.try_emplace(start);
    Segment& s = it->second;
    if (added) {
        s.start = start;
        s.end = end;
        LayOut(s);
    }
    return s;
}

std::size_t TTextBox::SegmentStartFor(std::size_t pos) const {
    std::size_t start = 0, end = 0;
    SliceBounds(pos, start, end);
    return start;
}

std::size_t TTextBox::NextSegmentStart(const Segment& s) const {
    if (s.next == Unknown) {
        const std::size_t lineEnd = text_.LineEnd(text_.LineOf(s.start));
        // Between two slices there is no byte to step over, between two lines there is the '\n'.
        // In "ab\n" the segment 0 to 2 is followed by 3, the start of an empty last line, and that
        // one by NoSegment.
        s.next = s.end < lineEnd ? s.end : lineEnd < text_.Size() ? lineEnd + 1 : NoSegment;
    }
    return s.next;
}

std::size_t TTextBox::PreviousSegmentStart(const Segment& s) const {
    // The byte before the start is either the previous line's break or the last byte of the slice
    // before, and both belong to the previous segment. The answer is remembered in the segment;
    // ApplyEdit resets or moves it when the text changes.
    if (s.previous == Unknown)
        s.previous = s.start == 0 ? NoSegment : SegmentStartFor(s.start - 1);
    return s.previous;
}

int TTextBox::TextWidth() const {
    // A viewport 200 pixels wide leaves 200 - 2 * 4 = 192 for the text. At least 1 is returned, so
    // that a collapsed box still gives the layout a usable width.
    return std::max(1, viewport()->width() - 2 * static_cast<int>(Margin));
}

// Builds the segment's QTextLayout from the buffer. The start and end have to be set already, and
// the bytes are kept beside the QString because converting between positions and indices reads
// them.
void TTextBox::LayOut(Segment& s) {
    s.bytes = text_.Text(s.start, s.end - s.start);
    s.text = QString::fromUtf8(s.bytes.data(), static_cast<qsizetype>(s.bytes.size()));
    s.layout = std::make_unique<QTextLayout>(s.text, font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    s.layout->setTextOption(option);
    s.layout->setCacheEnabled(true);
    // The composition text is shown inside the caret's segment without being in the buffer. This
    // comes after s.bytes is filled, since IndexInSegment counts in those bytes.
    if (!preedit_.isEmpty() && SegmentStartFor(caret_) == s.start)
        s.layout->setPreeditArea(IndexInSegment(s, caret_), preedit_);
    const qreal width = TextWidth();
    qreal y = 0;
    s.layout->beginLayout();
    for (;;) {
        QTextLine line = s.layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        // Rows are stacked from 0 in the segment's own coordinates; the margins are added by
        // TextTop and SegmentHeight.
        y += line.height();
    }
    s.layout->endLayout();
    s.height = y;
    // The width the layouts were made for; resizeEvent and paintEvent compare it with the current
    // one to tell whether the cache is stale.
    layoutWidth_ = TextWidth();
}

qreal TTextBox::TextTop(const Segment& s) const {
    // The first segment carries the margin above the text, so the margin scrolls away with it.
    return s.start == 0 ? Margin : 0;
}

qreal TTextBox::SegmentHeight(const Segment& s) const {
    // The last segment likewise carries the margin below. A text of a single 16-pixel row is one
    // segment of 16 + 4 + 4 = 24 pixels.
    return s.height + TextTop(s) + (NextSegmentStart(s) == NoSegment ? Margin : 0);
}

void TTextBox::InvalidateLayouts() {
    // References and pointers to segments are dead after this. topSegment_ is a byte position and
    // stays usable, but the heights may differ, so callers that change the row layout normalize
    // the view afterwards.
    layouts_.clear();
}

int TTextBox::IndexInSegment(const Segment& s, std::size_t pos) const {
    // A position outside the segment is pulled to its nearer edge. Selection painting and the
    // input method queries rely on that for selections that run past the segment.
    pos = std::clamp(pos, s.start, s.end);
    return Utf16Units(s.bytes.data(), pos - s.start);
}

std::size_t TTextBox::PositionInSegment(const Segment& s, int index) const {
    // The inverse of IndexInSegment: whole characters are consumed until the index is reached. In
    // "aé" followed by an emoji, index 2 gives byte 3 and index 4 gives byte 7. Index 3, between
    // the halves of the surrogate pair, gives 7 as well, so the result is not inside a character.
    int units = 0;
    std::size_t i = 0;
    const std::size_t n = s.bytes.size();
    while (i < n && units < index) {
        const auto b = static_cast<unsigned char>(s.bytes[i]);
        units += b >= 0xF0 ? 2 : 1;
        ++i;
        while (i < n && IsContinuation(s.bytes[i]))
            ++i;
    }
    return s.start + i;
}

// ---- scrolling -----------------------------------------------------------------------------

qreal TTextBox::ViewHeight() const {
    return viewport()->height();
}

// Restores the rule that topOffset_ lies inside topSegment_, by walking back while it is negative
// and forward while it exceeds the segment. With segments 20 pixels high, an offset of 45 becomes
// 5 in the second segment further on. Each step lays out one segment, so the cost grows with the
// distance.
void TTextBox::Normalize() {
    for (;;) {
        Segment& s = SegmentAt(topSegment_);
        if (topOffset_ < 0) {
            const std::size_t previous = PreviousSegmentStart(s);
            if (previous == NoSegment) {
                // Before the start of the text there is nothing to show, so the view stops at its
                // very top.
                topOffset_ = 0;
                return;
            }
            topSegment_ = previous;
            topOffset_ += SegmentHeight(SegmentAt(previous));
            continue;
        }
        const qreal height = SegmentHeight(s);
        if (topOffset_ < height)
            return;
        const std::size_t next = NextSegmentStart(s);
        if (next == NoSegment) {
            // Past the end the offset is held at the last segment's height; ClampToEnd then brings
            // the last page back into view.
            topOffset_ = height;
            return;
        }
        topOffset_ -= height;
        topSegment_ = next;
    }
}

void TTextBox::ScrollByPixels(qreal dy) {
    topOffset_ += dy;
    Normalize();
    // Clamping needs a normalized top, as it measures from topOffset_ inside topSegment_.
    ClampToEnd();
}

void TTextBox::ScrollByRows(int rows) {
    // Whole rows, so that the top row is never cut (a few pixels of margin aside at the start).
    for (; rows > 0; --rows) {
        const Segment& s = SegmentAt(topSegment_);
        // Rows are measured without the top margin, the offset with it, so the margin is taken off
        // before they are compared.
        const qreal local = topOffset_ - TextTop(s);
        qreal next = SegmentHeight(s); // past the last row: the next segment's top
        for (int i = 0; i < s.layout->lineCount(); ++i) {
            const QTextLine line = s.layout->lineAt(i);
            // The first row whose bottom lies below the view's top is the one to scroll past. Half
            // a pixel of tolerance keeps fractional heights from counting a row already passed.
            // With 16-pixel rows at the text's start and an offset of 20, local is 16, the second
            // row ends at 32, and the new offset is 36.
            if (line.y() + line.height() > local + 0.5) {
                next = TextTop(s) + line.y() + line.height();
                break;
            }
        }
        // Nothing is left below the last segment, so further rows are dropped.
        if (next >= SegmentHeight(s) - 0.5 && NextSegmentStart(s) == NoSegment)
            break;
        topOffset_ = next;
        Normalize();
    }
    for (; rows < 0; ++rows) {
        // At a segment's top the row above belongs to the previous segment, so the view first
        // moves to that segment's bottom edge and the search below finds its last row.
        if (topOffset_ <= 0.5) {
            const std::size_t previous = PreviousSegmentStart(SegmentAt(topSegment_));
            if (previous == NoSegment) {
                topOffset_ = 0;
                break;
            }
            topSegment_ = previous;
            topOffset_ = SegmentHeight(SegmentAt(previous));
        }
        const Segment& s = SegmentAt(topSegment_);
        const qreal local = topOffset_ - TextTop(s);
        qreal top = 0;
        for (int i = s.layout->lineCount() - 1; i >= 0; --i) {
            const QTextLine line = s.layout->lineAt(i);
            if (line.y() < local - 0.5) {
                // Reaching the first row goes to offset 0 rather than to the row's own top, so
                // that the margin at the start of the text comes into view again.
                top = i == 0 ? 0 : TextTop(s) + line.y();
                break;
            }
        }
        topOffset_ = top;
    }
    ClampToEnd();
}

void TTextBox::ClampToEnd() {
    // The view never shows empty space below the last row, unless the whole text fits.
    qreal y = -topOffset_;
    // Adds up heights from the view's top until the view is filled, so just the segments on screen
    // are laid out. Only when the text runs out first is the view moved.
    std::size_t at = topSegment_;
    const qreal height = ViewHeight();
    while (at != NoSegment) {
        const Segment& s = SegmentAt(at);
        y += SegmentHeight(s);
        if (y >= height)
            return;
        at = NextSegmentStart(s);
    }
    AnchorToEnd();
}

// Puts the end of the text at the bottom of the view by walking back from the last segment. With a
// view of 100 pixels and final segments of 50, 40 and 30, the sums are 30, 70 and 120, so the view
// starts 20 pixels into the 50-pixel one.
void TTextBox::AnchorToEnd() {
    const qreal height = ViewHeight();
    std::size_t at = SegmentStartFor(text_.Size());
    qreal below = 0;
    for (;;) {
        const Segment& s = SegmentAt(at);
        below += SegmentHeight(s);
        if (below >= height) {
            topSegment_ = at;
            topOffset_ = below - height;
            return;
        }
        const std::size_t previous = PreviousSegmentStart(s);
        if (previous == NoSegment) {
            // The whole text is shorter than the view, so it is shown from its start.
            topSegment_ = 0;
            topOffset_ = 0;
            return;
        }
        at = previous;
    }
}

// The position where the topmost row starts, even if that row is partly cut. When nothing but the
// margin below the text is left in view, the segment's end is given.
std::size_t TTextBox::FirstVisiblePosition() {
    const Segment& s = SegmentAt(topSegment_);
    const qreal local = topOffset_ - TextTop(s);
    for (int i = 0; i < s.layout->lineCount(); ++i) {
        const QTextLine line = s.layout->lineAt(i);
        if (line.y() + line.height() > local)
            return PositionInSegment(s, line.textStart());
    }
    return s.end;
}

int TTextBox::RowsOfLine(std::size_t line) {
    int rows = 0;
    const std::size_t end = text_.LineEnd(line);
    for (std::size_t at = text_.LineStart(line);;) {
        const Segment& s = SegmentAt(at);
        rows += s.layout->lineCount();
        // A long line is spread over several slices, and its rows are their sum. The slices of one
        // line touch, so the next one starts at s.end; an empty line ends in its first segment.
        if (s.end >= end)
            return rows;
        at = s.end;
    }
}

bool TTextBox::LastRowVisible() {
    qreal y = -topOffset_;
    std::size_t at = topSegment_;
    for (;;) {
        const Segment& s = SegmentAt(at);
        y += SegmentHeight(s);
        const std::size_t next = NextSegmentStart(s);
        // The bottom margin is part of the height, so the last row counts as visible once the
        // margin below it is in view too. Half a pixel allows for rounding.
        if (next == NoSegment)
            return y <= ViewHeight() + 0.5;
        if (y >= ViewHeight())
            return false;
        at = next;
    }
}

void TTextBox::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const std::size_t size = text_.Size();
    // Whole bytes up to 1 MB; beyond, coarser units, so that typing does not redraw the bar at
    // every key (its thumb moves by less than a pixel anyway).
    scrollScale_ = 1 + size / (std::size_t{1} << 20);
    // The view is moved to the end for a moment to learn where the last page starts, then put
    // back. Nothing is painted in between, and lastPageTop_ stays behind for PruneLayouts.
    const std::size_t keepSegment = topSegment_;
    const qreal keepOffset = topOffset_;
    AnchorToEnd();
    lastPageTop_ = topSegment_;
    const bool fits = topSegment_ == 0 && topOffset_ <= 0;
    const std::size_t lastPageStart = fits ? 0 : FirstVisiblePosition();
    topSegment_ = keepSegment;
    topOffset_ = keepOffset;

    int maximum = 0;
    // A text that does not fit gets a range of at least 1, even if its last page starts less than
    // one unit in; with 0 the bar would offer nothing to scroll.
    if (!fits)
        maximum = std::max(1, static_cast<int>(lastPageStart / scrollScale_));
    const int page = std::max(1, static_cast<int>((size - lastPageStart) / scrollScale_));
    int value = 0;
    if (maximum > 0) {
        // The maximum is reserved for a view that shows the last row, and other places stop one
        // short of it. OnScrollBarValue reads the maximum as "go to the end", so the two have to
        // agree.
        if (LastRowVisible() && !(topSegment_ == 0 && topOffset_ <= 0))
            value = maximum;
        else
            value = std::min(maximum - 1, static_cast<int>(FirstVisiblePosition() / scrollScale_));
    }
    // Setting the range or the value can call scrollContentsBy; the flag keeps the bar's rounded
    // value from moving the view it was just computed from.
    settingScrollBar_ = true;
    bar->setRange(0, maximum);
    bar->setPageStep(page);
    bar->setSingleStep(1);
    bar->setValue(value);
    settingScrollBar_ = false;
}

void TTextBox::OnScrollBarAction(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        ScrollByRows(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        ScrollByRows(-1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        ScrollByRows(RowsPerPage());
        break;
    case QAbstractSlider::SliderPageStepSub:
        ScrollByRows(-RowsPerPage());
        break;
    case QAbstractSlider::SliderToMinimum:
        topSegment_ = 0;
        topOffset_ = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        AnchorToEnd();
        break;
    default:
        return; // a drag: the value says where to go
    }
    // Show where rows took the view; the value that follows from this is no jump request.
    UpdateScrollBar();
    // Qt emits actionTriggered after it has moved the slider position but before it takes that
    // position over as the value. Writing the row-based value back here replaces Qt's own step,
    // which would be in bytes.
    actionValue_ = verticalScrollBar()->value();
    verticalScrollBar()->setSliderPosition(actionValue_);
    viewport()->update();
}

bool TTextBox::eventFilter(QObject* watched, QEvent* e) {
    if (watched == verticalScrollBar() && e->type() == QEvent::Wheel) {
        // The event is consumed here, since the bar would otherwise also step its value by itself.
        wheelEvent(static_cast<QWheelEvent*>(e));
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, e);
}

void TTextBox::scrollContentsBy(int, int) {
    if (settingScrollBar_)
        return;
    const int value = verticalScrollBar()->value();
    // This value was set by an action whose rows have already been scrolled, so it is swallowed
    // once. Other values, such as those of a drag, are taken as places to go to.
    if (value == actionValue_) {
        actionValue_ = -1;
        return;
    }
    actionValue_ = -1;
    OnScrollBarValue(value);
}

void TTextBox::OnScrollBarValue(int value) {
    QScrollBar* bar = verticalScrollBar();
    if (bar->maximum() > 0 && value >= bar->maximum()) {
        AnchorToEnd();
    } else {
        // Turns the bar's units back into bytes: a value of 1000 at a scale of 4 means byte 4000.
        // That byte can lie inside a character or a row, so the start of the character is taken
        // and the view put at the top of its row.
        const std::size_t target =
            std::min(text_.Size(), static_cast<std::size_t>(std::max(0, value)) * scrollScale_);
        const std::size_t pos = CharacterStart(target);
        const Segment& s = SegmentAt(pos);
        const QTextLine line = s.layout->lineForTextPosition(IndexInSegment(s, pos));
        topSegment_ = s.start;
        // For a segment's first row the offset is 0 and not TextTop, so that the margin shows at
        // the start of the text.
        topOffset_ = (!line.isValid() || line.lineNumber() == 0) ? 0 : TextTop(s) + line.y();
        ClampToEnd();
    }
    viewport()->update();
    UpdateCaretArea();
}

// Gives in y the distance from the view's top to the segment's top, negative when it lies above.
// False means it is too far away to be worth laying out what lies between, and y is then no
// result. segmentStart has to be the start of a segment, as the walk compares starts.
bool TTextBox::SegmentTop(std::size_t segmentStart, qreal& y) {
    // Walk from the top of the view toward the segment, at most a few screens either way.
    const qreal limit = 4 * std::max<qreal>(ViewHeight(), 100);
    // The top segment begins topOffset_ pixels above the view, so the sum starts there.
    y = -topOffset_;
    std::size_t at = topSegment_;
    if (segmentStart >= topSegment_) {
        while (at != NoSegment && at != segmentStart) {
            const Segment& s = SegmentAt(at);
            y += SegmentHeight(s);
            if (y > limit)
                return false;
            at = NextSegmentStart(s);
        }
        return at == segmentStart;
    }
    while (at != segmentStart) {
        const std::size_t previous = PreviousSegmentStart(SegmentAt(at));
        if (previous == NoSegment)
            return false;
        at = previous;
        y -= SegmentHeight(SegmentAt(at));
        if (y < -limit)
            return false;
    }
    return true;
}

// Scrolls by the least amount that shows the whole row holding pos. The first row brings the top
// margin with it and the last row the bottom margin, so moving the caret to either end of the text
// shows that end fully.
void TTextBox::ScrollRowIntoView(std::size_t pos) {
    Segment& s = SegmentAt(pos);
    const QTextLine line = s.layout->lineForTextPosition(IndexInSegment(s, pos));
    const qreal rowTop = line.isValid() ? TextTop(s) + line.y() : 0;
    const qreal rowBottom = line.isValid() ? rowTop + line.height() : SegmentHeight(s);
    const bool lastRow = line.isValid() && line.lineNumber() == s.layout->lineCount() - 1 &&
                         NextSegmentStart(s) == NoSegment;
    const bool firstRow = line.isValid() && line.lineNumber() == 0 && s.start == 0;
    qreal y = 0;
    if (SegmentTop(s.start, y)) {
        if (y + rowTop < 0 || firstRow) {
            if (y + (firstRow ? 0 : rowTop) < 0)
                ScrollByPixels(y + (firstRow ? 0 : rowTop));
        } else if (y + rowBottom > ViewHeight()) {
            // In a view of 100 pixels, a row whose bottom edge is at 110 scrolls the text by 10.
            ScrollByPixels(y + (lastRow ? SegmentHeight(s) : rowBottom) - ViewHeight());
        }
        return;
    }
    // Far away: put the row at the top when it lies above the view, at the bottom when below.
    const bool above = s.start < topSegment_;
    topSegment_ = s.start;
    if (above) {
        topOffset_ = firstRow ? 0 : rowTop;
    } else {
        // This can be negative: a row ending at 20 in a view of 100 gives -80, and Normalize walks
        // back 80 pixels from the row's segment to find the real top.
        topOffset_ = (lastRow ? SegmentHeight(s) : rowBottom) - ViewHeight();
    }
    Normalize();
    ClampToEnd();
}

void TTextBox::EnsureCaretVisible() {
    // Scrolling comes first because the bar's value is computed from where the view ends up.
    ScrollRowIntoView(caret_);
    UpdateScrollBar();
    viewport()->update();
}

// ---- caret movement ------------------------------------------------------------------------

std::size_t TTextBox::CharacterStart(std::size_t pos) const {
    // Clamps to the text and steps back to the first byte of the character. Positions computed
    // from scroll values or handed in by callers pass through here before they are used as a
    // caret.
    pos = std::min(pos, text_.Size());
    for (int i = 0; i < 3 && pos > 0 && pos < text_.Size() && IsContinuation(text_.At(pos)); ++i)
        --pos;
    return pos;
}

std::size_t TTextBox::NextCursorPosition(std::size_t pos, bool words) {
    if (pos >= text_.Size())
        return text_.Size();
    // A break is in no segment's text, so the layout can't step over it and it is crossed here as
    // one position. By words, too, the caret therefore stops at the end of a line.
    if (text_.At(pos) == '\n')
        return pos + 1;
    Segment& s = SegmentAt(pos);
    const int index = IndexInSegment(s, pos);
    const int next = s.layout->nextCursorPosition(index, words ? QTextLayout::SkipWords
                                                               : QTextLayout::SkipCharacters);
    // If the layout finds nothing further, the segment's end is taken. For a slice that is where
    // the next slice starts, so the caret does not stick at the cut.
    return next > index ? PositionInSegment(s, next) : s.end;
}

std::size_t TTextBox::PreviousCursorPosition(std::size_t pos, bool words) {
    if (pos == 0)
        return 0;
    if (text_.At(pos - 1) == '\n')
        return pos - 1;
    // The segment of the byte before pos is used, not that of pos: at the first position of a
    // slice the character to step back over is in the slice before.
    Segment& s = SegmentAt(pos - 1);
    const int index = IndexInSegment(s, pos);
    const int previous = s.layout->previousCursorPosition(
        index, words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
    return previous < index ? PositionInSegment(s, previous) : s.start;
}

// The x is relative to the text, without the left margin. The same coordinate is kept in
// preferredX_ and handed to VerticalMove.
qreal TTextBox::CaretX(std::size_t pos) {
    Segment& s = SegmentAt(pos);
    const int index = IndexInSegment(s, pos);
    const QTextLine line = s.layout->lineForTextPosition(index);
    return line.isValid() ? line.cursorToX(index) : 0;
}

// Walks whole rows up or down across segments, stopping at the text's first or last row, and takes
// the position nearest to x there. With rows equal to 0 it stays in the row of pos and only looks
// up x, which PageMove uses at both ends of the text.
std::size_t TTextBox::VerticalMove(std::size_t pos, int rows, qreal x) {
    Segment* s = &SegmentAt(pos);
    QTextLine line = s->layout->lineForTextPosition(IndexInSegment(*s, pos));
    int number = line.isValid() ? line.lineNumber() : 0;
    for (; rows > 0; --rows) {
        if (number + 1 < s->layout->lineCount()) {
            ++number;
            continue;
        }
        const std::size_t next = NextSegmentStart(*s);
        if (next == NoSegment)
            break;
        // s is a pointer so that it can be moved from one segment to the next as the walk goes on.
        s = &SegmentAt(next);
        number = 0;
    }
    for (; rows < 0; ++rows) {
        if (number > 0) {
            --number;
            continue;
        }
        const std::size_t previous = PreviousSegmentStart(*s);
        if (previous == NoSegment)
            break;
        s = &SegmentAt(previous);
        number = s->layout->lineCount() - 1;
    }
    line = s->layout->lineAt(number);
    if (!line.isValid())
        return s->start;
    return PositionInSegment(*s, line.xToCursor(x));
}

std::size_t TTextBox::RowStart(std::size_t pos) {
    Segment& s = SegmentAt(pos);
    const QTextLine line = s.layout->lineForTextPosition(IndexInSegment(s, pos));
    // The start of the screen row, not of the line; HandleKey takes the line's own start from the
    // buffer.
    return line.isValid() ? PositionInSegment(s, line.textStart()) : s.start;
}

std::size_t TTextBox::RowEnd(std::size_t pos) {
    Segment& s = SegmentAt(pos);
    const QTextLine line = s.layout->lineForTextPosition(IndexInSegment(s, pos));
    if (!line.isValid())
        return s.end;
    // The length includes the blank at which a row wraps. For "hello " wrapped before "world" the
    // end is 6, the blank at 5 is left out, and the caret goes to 5.
    int end = line.textStart() + line.textLength();
    // A row that wraps at a blank ends before it, or the caret would show on the next row.
    if (line.lineNumber() < s.layout->lineCount() - 1 && end > line.textStart() &&
        s.text.at(end - 1).isSpace())
        --end;
    return PositionInSegment(s, end);
}

void TTextBox::MoveCaret(std::size_t pos, bool keepAnchor, bool keepPreferredX) {
    // Without keepAnchor both ends go to pos, which drops the selection.
    SetCaretAndAnchor(keepAnchor ? anchor_ : pos, pos, keepPreferredX, true);
}

// The place where a caret or selection change without an edit is carried out: it stores the ends,
// scrolls, restarts the blink, then emits signals. Listeners thus find the new caret, selection
// and view in place.
void TTextBox::SetCaretAndAnchor(std::size_t anchor, std::size_t caret, bool keepPreferredX,
                                 bool scrollToCaret) {
    const std::size_t oldAnchor = anchor_;
    const std::size_t oldCaret = caret_;
    caret_ = CharacterStart(caret);
    anchor_ = CharacterStart(anchor);
    // A negative value means that no column is remembered. Moves by row or page keep it, so going
    // down through a short row returns to the old column in the next long one.
    if (!keepPreferredX)
        preferredX_ = -1;
    // Moving the caret closes the current undo step: letters typed after a click become a step of
    // their own.
    mergeable_ = false;
    if (scrollToCaret)
        EnsureCaretVisible();
    RestartBlink();
    // A bare caret that moves is no selection change. Going from 3 to 4 with no selection is
    // silent here, while collapsing the selection 3 to 5 onto 5 is reported, because one existed
    // before.
    const bool selectionMoved = (oldAnchor != oldCaret || anchor_ != caret_) &&
                                (oldAnchor != anchor_ || oldCaret != caret_);
    if (selectionMoved)
        emit selectionChanged();
    if (oldCaret != caret_)
        emit cursorPositionChanged();
    if (oldCaret != caret_ || selectionMoved)
        NotifyCaretMoved();
    viewport()->update();
}

void TTextBox::SetSelection(std::size_t anchor, std::size_t caret) {
    SetCaretAndAnchor(anchor, caret, false, true);
}

void TTextBox::SelectAll() {
    // Qt's boxes keep the view where it is on Select All.
    SetCaretAndAnchor(0, text_.Size(), false, false);
}

int TTextBox::RowsPerPage() const {
    // The rows that fit, less one that stays in view for context, as in Qt's boxes.
    const qreal row = std::max(1, fontMetrics().height());
    // With 16-pixel rows, a view of 100 gives (100 - 16) / 16 = 5.25, so 5 rows. At least one is
    // returned, so that paging moves even in a tiny box.
    return std::max(1, static_cast<int>((ViewHeight() - row) / row));
}

void TTextBox::PageMove(int direction, bool keepAnchor) {
    const QRect before = CaretRect();
    const qreal row = std::max(1, before.height());
    const int rows = RowsPerPage();
    // Read before scrolling, so that repeated page moves go on from the column where the first one
    // began.
    if (preferredX_ < 0)
        preferredX_ = CaretX(caret_);
    ScrollByRows(direction * rows);
    const QRect after = CaretRect();
    // Rows the view could not move (at either end of the text), the caret moves instead.
    const qreal moved = before.top() - after.top();
    // When the view scrolls the full distance, moved equals rows * row and the caret keeps its
    // height on screen. If 5 rows of 16 pixels are asked for but the view can move just 30, the
    // remaining 50 pixels are added to the caret's own y.
    const qreal target = before.center().y() + direction * rows * row - moved;
    const qreal y = std::clamp(target, 0.0, ViewHeight() - 1);
    // PositionAtY expects viewport coordinates, so the margin that preferredX_ lacks is added
    // back.
    std::size_t pos = PositionAtY(y, preferredX_ + Margin);
    // A target beyond the view with the end of the text already showing means the very last row.
    // The test below does the same for the first row.
    if (direction > 0 && target > ViewHeight() - 1 && LastRowVisible())
        pos = VerticalMove(text_.Size(), 0, preferredX_);
    if (direction < 0 && target < 0 && topSegment_ == 0 && topOffset_ <= 0)
        pos = VerticalMove(0, 0, preferredX_);
    MoveCaret(pos, keepAnchor, true);
    UpdateScrollBar();
}

// Finds the position under a point by walking down from the view's top. A y below the text falls
// into the last row of the last segment, and an x beside a row goes to the row's nearer end.
std::size_t TTextBox::PositionAtY(qreal y, qreal x) {
    qreal top = -topOffset_;
    std::size_t at = topSegment_;
    for (;;) {
        Segment& s = SegmentAt(at);
        const qreal height = SegmentHeight(s);
        const std::size_t next = NextSegmentStart(s);
        if (y < top + height || next == NoSegment) {
            const qreal local = y - top - TextTop(s);
            const int count = s.layout->lineCount();
            for (int i = 0; i < count; ++i) {
                const QTextLine line = s.layout->lineAt(i);
                if (local < line.y() + line.height() || i == count - 1)
                    return PositionInSegment(s, line.xToCursor(x - Margin));
            }
            return s.start;
        }
        top += height;
        at = next;
    }
}

std::size_t TTextBox::PositionAt(QPoint viewportPoint) {
    // A point above or below the view is brought to its edge, so a drag outside reaches the row at
    // the edge; the timer does the scrolling from there.
    const qreal y = std::clamp<qreal>(viewportPoint.y(), 0, std::max<qreal>(0, ViewHeight() - 1));
    return PositionAtY(y, viewportPoint.x());
}

QRect TTextBox::CaretRect() {
    return PositionRect(caret_, !preedit_.isEmpty());
}

QRect TTextBox::PositionRect(std::size_t pos, bool withPreedit) {
    pos = CharacterStart(pos);
    Segment& s = SegmentAt(pos);
    int index = IndexInSegment(s, pos);
    // The layout has the composition text inserted at the caret, so the caret's place in it is
    // further along by the input method's own cursor.
    if (withPreedit)
        index += preeditCursor_;
    const QTextLine line = s.layout->lineForTextPosition(index);
    qreal y = 0;
    // The segment is too far away for an exact y. Ten view heights off in the right direction
    // keeps the rectangle well outside the view and on the correct side.
    if (!SegmentTop(s.start, y))
        y = pos < topSegment_ ? -10 * ViewHeight() : 10 * ViewHeight();
    const qreal x = line.isValid() ? line.cursorToX(index) : 0;
    const qreal top = y + TextTop(s) + (line.isValid() ? line.y() : 0);
    const qreal height = line.isValid() ? line.height() : fontMetrics().height();
    int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    if (!withPreedit && pos < s.end && line.isValid()) {
        // A character's box runs to where the next one starts.
        const int next = s.layout->nextCursorPosition(index);
        // The next character may already be on the following row, and a difference of x across
        // rows means nothing, so the caret's width is kept in that case.
        if (next > index && s.layout->lineForTextPosition(next).lineNumber() == line.lineNumber())
            width = static_cast<int>(std::ceil(line.cursorToX(next) - x));
    }
    // The position is rounded down and the size up, so that a fractional row is not cut at its
    // bottom or right edge.
    return QRect(static_cast<int>(std::floor(Margin + x)), static_cast<int>(std::floor(top)),
                 std::max(1, width), static_cast<int>(std::ceil(height)));
}

void TTextBox::SelectWordAt(std::size_t pos) {
    Segment& s = SegmentAt(pos);
    const int index = IndexInSegment(s, pos);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, s.text);
    finder.setPosition(index);
    int start = index, end = index;
    // Inside a word, or where one starts, the word is taken forward; where none starts, the item
    // that ends there is taken. In "foo bar" index 5 selects "bar" and index 3, just after "foo",
    // selects "foo".
    if (!finder.isAtBoundary() || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
        if (!finder.isAtBoundary())
            start = finder.toPreviousBoundary();
        // Looking for the previous boundary has moved the finder, so it is put back before
        // searching forward.
        finder.setPosition(index);
        end = finder.toNextBoundary();
    } else {
        end = index;
        start = finder.toPreviousBoundary();
    }
    // The finder returns -1 when there is no further boundary; the segment's own edge is used
    // then.
    if (start < 0)
        start = 0;
    if (end < 0)
        end = static_cast<int>(s.text.size());
    // DragTo extends a word selection from these two ends, so they stay as the double click set
    // them while the caret moves.
    wordAnchorStart_ = PositionInSegment(s, start);
    wordAnchorEnd_ = PositionInSegment(s, end);
    SetCaretAndAnchor(wordAnchorStart_, wordAnchorEnd_, false, true);
}

// ---- editing -------------------------------------------------------------------------------

void TTextBox::SetTextUtf8(std::string text) {
    // Taken before Assign, because the notifications below describe what was there before.
    const std::size_t oldUnits = text_.Utf16Size();
    const std::size_t oldCaret = caret_;
    const std::size_t oldAnchor = anchor_;
    text_.Assign(std::move(text));
    caret_ = anchor_ = 0;
    preferredX_ = -1;
    topSegment_ = 0;
    topOffset_ = 0;
    preedit_.clear();
    InvalidateLayouts();
    // The recorded steps hold positions in the old text and would cut the new one in the wrong
    // places.
    ClearUndo();
    UpdateScrollBar();
    viewport()->update();
    // Emitted after the text, caret, view and bar agree, so a slot that reads the box finds the
    // new state.
    emit textChanged();
    NotifyTextReplaced(0, oldUnits, text_.Utf16Size());
    if (oldAnchor != oldCaret)
        emit selectionChanged();
    if (oldCaret != 0)
        emit cursorPositionChanged();
    if (oldCaret != 0 || oldAnchor != 0)
        NotifyCaretMoved();
}

void TTextBox::ClearUndo() {
    undo_.clear();
    undoDone_ = 0;
    mergeable_ = false;
}

void TTextBox::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    // A box that can't be edited takes no composition, so input methods are switched off along
    // with it.
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

// Changes the text and carries the view and the layout cache along; Replace, Undo and Redo all end
// up here. It records nothing and leaves the caret to its caller.
void TTextBox::ApplyEdit(std::size_t pos, std::size_t removeLen, std::string_view insert) {
    // Assistive technology counts in UTF-16 units; nobody else needs them.
    const bool listened = AssistiveTechnologyListening();
    // Both offsets have to be read before the text changes, since the removed part can't be
    // counted afterwards.
    const std::size_t unitsAt = listened ? text_.Utf16Offset(pos) : 0;
    const std::size_t unitsRemoved = listened ? text_.Utf16Offset(pos + removeLen) - unitsAt : 0;
    // Keep the view's top on the same text.
    std::size_t top = topSegment_;
    // A top behind the removed part moves with its text: a top at 100, with 10 bytes removed at 20
    // and 4 inserted, goes to 94. A top inside the removed part falls back to the place of the
    // edit.
    if (pos < top)
        top = pos + removeLen <= top ? top - removeLen + insert.size() : pos;
    // Layouts of the lines before and after the edited ones stay good, the latter moved: an edit
    // lays out again only its own lines.
    const std::size_t keptBefore = text_.LineStart(text_.LineOf(pos));
    const std::size_t lastLine = text_.LineOf(pos + removeLen);
    // Layouts from this position on are merely moved. If the edit reaches the last line there is
    // nothing behind it, and NoSegment makes the comparison below fail for the real positions.
    const std::size_t keptFrom =
        lastLine < text_.BreakCount() ? text_.LineStart(lastLine + 1) : NoSegment;
    if (removeLen > 0)
        text_.Erase(pos, removeLen);
    if (!insert.empty())
        text_.Insert(pos, insert);
    // Used just for positions behind the removed part, so the subtraction does not go below zero:
    // 100 with 3 bytes removed and 5 inserted becomes 102.
    const auto moved = [&](std::size_t at) { return at - removeLen + insert.size(); };
    // Moved segments are set aside until the loop is over. Put back at once under their new keys,
    // they could meet a neighbour still under its old key, or be visited and moved a second time.
    std::vector<decltype(layouts_)::node_type> shifted;
    for (auto it = layouts_.begin(); it != layouts_.end();) {
        const std::size_t start = it->first;
        Segment& segment = it->second;
        if (start < keptBefore) {
            // Its neighbour in the edited lines may be sliced anew.
            if (segment.next != NoSegment && segment.next >= keptBefore)
                segment.next = Unknown;
            ++it;
        } else if (start >= keptFrom) {
            segment.start = moved(start);
            segment.end = moved(segment.end);
            if (segment.next != Unknown && segment.next != NoSegment)
                segment.next = moved(segment.next);
            // A predecessor in the edited lines may now be cut elsewhere, so it is looked up again
            // when next needed.
            if (segment.previous != Unknown && segment.previous != NoSegment)
                segment.previous = segment.previous >= keptFrom ? moved(segment.previous) : Unknown;
            const auto next = std::next(it);
            // extract takes the node out whole, so its key can change without the finished layout
            // being copied or rebuilt.
            shifted.push_back(layouts_.extract(it));
            shifted.back().key() = shifted.back().mapped().start;
            it = next;
        } else {
            // Segments of the edited lines are dropped and laid out again when they are next asked
            // for.
            it = layouts_.erase(it);
        }
    }
    for (auto& node : shifted)
        layouts_.insert(std::move(node));
    // The cuts of a long line can shift with the edit, so the old top is mapped to the start of
    // the segment that now holds it.
    topSegment_ = SegmentStartFor(std::min(top, text_.Size()));
    Normalize();
    ClampToEnd();
    const std::size_t unitsInserted =
        listened ? text_.Utf16Offset(pos + insert.size()) - unitsAt : 0;
    emit textChanged();
    if (listened)
        NotifyTextReplaced(unitsAt, unitsRemoved, unitsInserted);
}

// The way in for typing, deleting, pasting and composed text: it records or extends an undo step,
// changes the text and puts the caret behind what was inserted. A read-only box and an edit that
// would change nothing are turned away here.
void TTextBox::Replace(std::size_t pos, std::size_t len, std::string_view with, Edit::Kind kind) {
    if (readOnly_ || (len == 0 && with.empty()))
        return;
    bool merged = false;
    // A step can grow only while it is the newest, nothing has been undone since and the caret has
    // not been moved by other means.
    if (mergeable_ && undoDone_ == undo_.size() && undoDone_ > 0) {
        Edit& last = undo_.back();
        if (kind == Edit::Typing && last.kind == Edit::Typing && len == 0 &&
            pos == last.pos + last.inserted.size()) {
            // Typing "a" at 5 and then "b" at 6 gives one step that inserted "ab" at 5, as 6 is 5
            // plus the one byte already inserted.
            last.inserted.append(with);
            merged = true;
        } else if (kind == Edit::BackwardDelete && last.kind == Edit::BackwardDelete &&
                   with.empty() && pos + len == last.pos) {
            // Backspacing goes to the left, so the new piece belongs in front. After "abc", taking
            // away "c" and then "b" leaves one step at position 1 with "bc" removed. The text is
            // read here, before ApplyEdit erases it.
            last.removed.insert(0, text_.Text(pos, len));
            last.pos = pos;
            merged = true;
        } else if (kind == Edit::ForwardDelete && last.kind == Edit::ForwardDelete &&
                   with.empty() && pos == last.pos) {
            // With the Delete key the position stays and the text moves up to it, so the pieces
            // follow one another in order.
            last.removed.append(text_.Text(pos, len));
            merged = true;
        }
    }
    if (!merged) {
        // A new edit drops the steps that were undone, because they no longer fit the text and
        // can't be redone.
        undo_.resize(undoDone_);
        Edit edit;
        edit.pos = pos;
        // The removed text and the caret are stored before the change; Undo puts both back.
        edit.removed = text_.Text(pos, len);
        edit.inserted = std::string(with);
        edit.caretBefore = caret_;
        edit.anchorBefore = anchor_;
        edit.kind = kind;
        undo_.push_back(std::move(edit));
        undoDone_ = undo_.size();
    }
    // Asked before the caret and anchor are set together below, since the answer would always be
    // no afterwards.
    const bool hadSelection = HasSelection();
    ApplyEdit(pos, len, with);
    caret_ = anchor_ = pos + with.size();
    preferredX_ = -1;
    EnsureCaretVisible();
    // An edit of kind Other, such as a paste or Enter, stands alone: the next key begins a new
    // step.
    mergeable_ = kind != Edit::Other;
    RestartBlink();
    if (hadSelection)
        emit selectionChanged();
    emit cursorPositionChanged();
    NotifyCaretMoved();
}

void TTextBox::InsertText(std::string_view utf8) {
    const std::size_t start = SelectionStart();
    // Pasted text may carry CR LF or CR, and the buffer knows lines by '\n' alone.
    Replace(start, SelectionEnd() - start, FoldLineBreaks(utf8), Edit::Other);
}

void TTextBox::DeleteSelection() {
    const std::size_t start = SelectionStart();
    Replace(start, SelectionEnd() - start, {}, Edit::Other);
}

void TTextBox::Undo() {
    if (readOnly_ || !CanUndo())
        return;
    // undo_ holds the steps in order and undoDone_ counts those in effect. Undo takes the last of
    // these and leaves it in the list for Redo.
    const Edit& edit = undo_[--undoDone_];
    // The step run backwards: as many bytes as were inserted are taken out and the removed text
    // put back.
    ApplyEdit(edit.pos, edit.inserted.size(), edit.removed);
    // The caret and anchor from before the edit come back, so a selection that was typed over is
    // selected again.
    anchor_ = std::min(edit.anchorBefore, text_.Size());
    caret_ = std::min(edit.caretBefore, text_.Size());
    mergeable_ = false;
    EnsureCaretVisible();
    emit selectionChanged();
    emit cursorPositionChanged();
    NotifyCaretMoved();
}

void TTextBox::Redo() {
    if (readOnly_ || !CanRedo())
        return;
    const Edit& edit = undo_[undoDone_++];
    ApplyEdit(edit.pos, edit.removed.size(), edit.inserted);
    // Redo leaves the caret behind the inserted text, just where Replace left it the first time.
    caret_ = anchor_ = edit.pos + edit.inserted.size();
    mergeable_ = false;
    EnsureCaretVisible();
    emit selectionChanged();
    emit cursorPositionChanged();
    NotifyCaretMoved();
}

QByteArray TTextBox::SelectedTextCrLf() const {
    return CrLfBytes(text_, SelectionStart(), SelectionEnd());
}

void TTextBox::PutSelection(QClipboard::Mode mode) const {
    // UTF-8 bytes as they are: Qt converts them only when another program asks for the text.
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QStringLiteral("text/plain"), SelectedTextCrLf());
    // The clipboard takes ownership of the data object, hence release.
    QGuiApplication::clipboard()->setMimeData(mime.release(), mode);
}

void TTextBox::Copy() {
    if (HasSelection())
        PutSelection(QClipboard::Clipboard);
}

void TTextBox::Cut() {
    if (readOnly_ || !HasSelection())
        return;
    Copy();
    DeleteSelection();
}

void TTextBox::Paste() {
    if (readOnly_)
        return;
    InsertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

void TTextBox::InsertFromMimeData(const QMimeData* source) {
    // A clipboard with no data object or no text changes nothing; the selection stays too.
    if (source == nullptr || !source->hasText())
        return;
    const QByteArray utf8 = source->text().toUtf8();
    InsertText(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void TTextBox::SetPrimarySelection() {
    // The primary selection, pasted with the middle button, exists only on some platforms. An
    // empty selection leaves what is there untouched.
    if (HasSelection() && QGuiApplication::clipboard()->supportsSelection())
        PutSelection(QClipboard::Selection);
}

// ---- keys ----------------------------------------------------------------------------------

bool TTextBox::HandleKey(QKeyEvent* e) {
    struct Move {
        QKeySequence::StandardKey key;
        enum What { Char, Word, Line, RowStart, RowEnd, LineStart, LineEnd, Start, End, Page } what;
        int direction;
        bool select;
    };
    // The table goes through QKeySequence's standard keys, so the bindings are those of the
    // platform. The first match wins.
    static const Move moves[] = {
        {QKeySequence::MoveToNextChar, Move::Char, 1, false},
        {QKeySequence::MoveToPreviousChar, Move::Char, -1, false},
        {QKeySequence::SelectNextChar, Move::Char, 1, true},
        {QKeySequence::SelectPreviousChar, Move::Char, -1, true},
        {QKeySequence::MoveToNextWord, Move::Word, 1, false},
        {QKeySequence::MoveToPreviousWord, Move::Word, -1, false},
        {QKeySequence::SelectNextWord, Move::Word, 1, true},
        {QKeySequence::SelectPreviousWord, Move::Word, -1, true},
        {QKeySequence::MoveToNextLine, Move::Line, 1, false},
        {QKeySequence::MoveToPreviousLine, Move::Line, -1, false},
        {QKeySequence::SelectNextLine, Move::Line, 1, true},
        {QKeySequence::SelectPreviousLine, Move::Line, -1, true},
        {QKeySequence::MoveToStartOfLine, Move::RowStart, -1, false},
        {QKeySequence::MoveToEndOfLine, Move::RowEnd, 1, false},
        {QKeySequence::SelectStartOfLine, Move::RowStart, -1, true},
        {QKeySequence::SelectEndOfLine, Move::RowEnd, 1, true},
        {QKeySequence::MoveToStartOfBlock, Move::LineStart, -1, false},
        {QKeySequence::MoveToEndOfBlock, Move::LineEnd, 1, false},
        {QKeySequence::SelectStartOfBlock, Move::LineStart, -1, true},
        {QKeySequence::SelectEndOfBlock, Move::LineEnd, 1, true},
        {QKeySequence::MoveToStartOfDocument, Move::Start, -1, false},
        {QKeySequence::MoveToEndOfDocument, Move::End, 1, false},
        {QKeySequence::SelectStartOfDocument, Move::Start, -1, true},
        {QKeySequence::SelectEndOfDocument, Move::End, 1, true},
        {QKeySequence::MoveToNextPage, Move::Page, 1, false},
        {QKeySequence::MoveToPreviousPage, Move::Page, -1, false},
        {QKeySequence::SelectNextPage, Move::Page, 1, true},
        {QKeySequence::SelectPreviousPage, Move::Page, -1, true},
    };
    for (const Move& move : moves) {
        if (!e->matches(move.key))
            continue;
        switch (move.what) {
        case Move::Char:
            // Without Shift, an arrow first collapses a selection to its side.
            if (!move.select && HasSelection())
                MoveCaret(move.direction > 0 ? SelectionEnd() : SelectionStart(), false);
            else
                MoveCaret(move.direction > 0 ? NextCursorPosition(caret_, false)
                                             : PreviousCursorPosition(caret_, false),
                          move.select);
            break;
        case Move::Word:
            MoveCaret(move.direction > 0 ? NextCursorPosition(caret_, true)
                                         : PreviousCursorPosition(caret_, true),
                      move.select);
            break;
        case Move::Line:
            if (preferredX_ < 0)
                preferredX_ = CaretX(caret_);
            // The last argument keeps preferredX_, which MoveCaret would otherwise clear along
            // with the move.
            MoveCaret(VerticalMove(caret_, move.direction, preferredX_), move.select, true);
            break;
        case Move::RowStart:
            MoveCaret(RowStart(caret_), move.select);
            break;
        case Move::RowEnd:
            MoveCaret(RowEnd(caret_), move.select);
            break;
        case Move::LineStart:
            MoveCaret(text_.LineStart(text_.LineOf(caret_)), move.select);
            break;
        case Move::LineEnd:
            MoveCaret(text_.LineEnd(text_.LineOf(caret_)), move.select);
            break;
        case Move::Start:
            MoveCaret(0, move.select);
            break;
        case Move::End:
            MoveCaret(text_.Size(), move.select);
            break;
        case Move::Page:
            PageMove(move.direction, move.select);
            break;
        }
        // A selection made with the keyboard is shared as the primary selection, like one made
        // with the mouse.
        if (move.select)
            SetPrimarySelection();
        return true;
    }

    if (e->matches(QKeySequence::SelectAll)) {
        SelectAll();
        SetPrimarySelection();
        return true;
    }
    if (e->matches(QKeySequence::Copy)) {
        Copy();
        return true;
    }
    // From here on the keys change the text. A read-only box leaves them unhandled, so
    // keyPressEvent passes them to the base class.
    if (readOnly_)
        return false;
    if (e->matches(QKeySequence::Cut)) {
        Cut();
        return true;
    }
    if (e->matches(QKeySequence::Paste)) {
        Paste();
        return true;
    }
    if (e->matches(QKeySequence::Undo)) {
        Undo();
        return true;
    }
    if (e->matches(QKeySequence::Redo)) {
        Redo();
        return true;
    }
    if (e->matches(QKeySequence::DeleteStartOfWord)) {
        if (HasSelection())
            DeleteSelection();
        else {
            const std::size_t from = PreviousCursorPosition(caret_, true);
            Replace(from, caret_ - from, {}, Edit::Other);
        }
        return true;
    }
    if (e->matches(QKeySequence::DeleteEndOfWord)) {
        if (HasSelection())
            DeleteSelection();
        else
            Replace(caret_, NextCursorPosition(caret_, true) - caret_, {}, Edit::Other);
        return true;
    }
    if (e->matches(QKeySequence::DeleteEndOfLine)) {
        if (HasSelection()) {
            DeleteSelection();
        } else {
            const std::size_t lineEnd = text_.LineEnd(text_.LineOf(caret_));
            // At the end of a line it joins the next, as Qt's boxes do.
            const std::size_t to = lineEnd == caret_ ? std::min(text_.Size(), caret_ + 1) : lineEnd;
            Replace(caret_, to - caret_, {}, Edit::Other);
        }
        return true;
    }
    if (e->matches(QKeySequence::InsertParagraphSeparator) ||
        e->matches(QKeySequence::InsertLineSeparator)) {
        const std::size_t start = SelectionStart();
        Replace(start, SelectionEnd() - start, "\n", Edit::Other);
        return true;
    }
    // Keys of the numeric keypad carry an extra modifier, which must not keep them from counting
    // as plain keys.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->key() == Qt::Key_Backspace && !(mods & ~Qt::ShiftModifier)) {
        if (HasSelection()) {
            DeleteSelection();
        } else if (caret_ > 0) {
            // Backspace takes one character back, not a whole cluster: an accent typed after
            // its letter goes alone.
            std::size_t from = caret_ - 1;
            // For an "é" of two bytes before a caret at 5, from starts at 4, on the continuation
            // byte, and goes back to 3.
            while (from > 0 && IsContinuation(text_.At(from)))
                --from;
            Replace(from, caret_ - from, {}, Edit::BackwardDelete);
        }
        return true;
    }
    if (e->matches(QKeySequence::Delete) ||
        (e->key() == Qt::Key_Delete && !(mods & ~Qt::ShiftModifier) &&
         !e->matches(QKeySequence::Cut))) {
        if (HasSelection())
            DeleteSelection();
        else if (caret_ < text_.Size())
            Replace(caret_, NextCursorPosition(caret_, false) - caret_, {}, Edit::ForwardDelete);
        return true;
    }
    if (e->matches(QKeySequence::Deselect)) {
        MoveCaret(caret_, false);
        return true;
    }
    const QString typed = e->text();
    // Ctrl alone marks a command and its text is not typed. Ctrl with Alt is let through, because
    // AltGr arrives that way on Windows and types characters.
    const bool command = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    if (!command && IsTypedText(typed)) {
        const QByteArray utf8 = typed.toUtf8();
        const std::size_t start = SelectionStart();
        // Typing over a selection is kind Other, so undoing it brings back the replaced text
        // without mixing it with letters typed next.
        Replace(start, SelectionEnd() - start,
                std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                HasSelection() ? Edit::Other : Edit::Typing);
        return true;
    }
    return false;
}

void TTextBox::keyPressEvent(QKeyEvent* e) {
    if (HandleKey(e)) {
        e->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

bool TTextBox::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // Keys the box handles itself are not taken away by shortcuts of the window.
        auto* key = static_cast<QKeyEvent*>(e);
        static const QKeySequence::StandardKey own[] = {
            QKeySequence::Copy,
            QKeySequence::Cut,
            QKeySequence::Paste,
            QKeySequence::Undo,
            QKeySequence::Redo,
            QKeySequence::SelectAll,
            QKeySequence::Delete,
            QKeySequence::DeleteStartOfWord,
            QKeySequence::DeleteEndOfWord,
            QKeySequence::MoveToNextWord,
            QKeySequence::MoveToPreviousWord,
            QKeySequence::SelectNextWord,
            QKeySequence::SelectPreviousWord,
            QKeySequence::MoveToStartOfDocument,
            QKeySequence::MoveToEndOfDocument,
            QKeySequence::SelectStartOfDocument,
            QKeySequence::SelectEndOfDocument,
            QKeySequence::MoveToStartOfLine,
            QKeySequence::MoveToEndOfLine,
        };
        for (const QKeySequence::StandardKey k : own) {
            // Accepting a ShortcutOverride event makes Qt deliver the key as an ordinary key press
            // instead of triggering a shortcut.
            if (key->matches(k)) {
                e->accept();
                return true;
            }
        }
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // Plain typing is claimed too, so that a window shortcut on a single letter does not take
        // that letter from the text.
        if (IsTypedText(key->text()) && !(mods & Qt::ControlModifier)) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

// ---- mouse ---------------------------------------------------------------------------------

void TTextBox::mousePressEvent(QMouseEvent* e) {
    // Comes before the position is looked up: committing can insert text and discards layouts,
    // which would make an earlier position wrong.
    CommitPreedit();
    const std::size_t pos = PositionAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton) {
        dragging_ = true;
        wordSelecting_ = false;
        // With Shift the anchor stays and the selection is extended to the click.
        MoveCaret(pos, e->modifiers() & Qt::ShiftModifier);
        e->accept();
        return;
    }
    if (e->button() == Qt::MiddleButton && !readOnly_ &&
        QGuiApplication::clipboard()->supportsSelection()) {
        // The caret goes to the click first, so the primary selection is inserted there and does
        // not replace the box's own selection.
        MoveCaret(pos, false);
        InsertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
        e->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(e);
}

void TTextBox::DragTo(QPoint point) {
    std::size_t pos = PositionAt(point);
    std::size_t anchor = anchor_;
    if (wordSelecting_) {
        // Double click and drag: extend by whole words from the word first chosen.
        if (pos < wordAnchorStart_) {
            anchor = wordAnchorEnd_;
            // Stepping one character on before searching back keeps the word whose first letter is
            // under the pointer. In "foo bar baz" with "baz" chosen, a pointer at 4 goes to 5 and
            // back to 4, so "bar" is added; without the step it would reach 0.
            pos = PreviousCursorPosition(NextCursorPosition(pos, false), true);
        } else {
            anchor = wordAnchorStart_;
            pos = std::max(pos, wordAnchorEnd_);
        }
    }
    SetCaretAndAnchor(anchor, pos, false, true);
}

void TTextBox::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_ || !(e->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(e);
        return;
    }
    lastDragPoint_ = e->position().toPoint();
    DragTo(lastDragPoint_);
    // Outside the viewport the timer goes on scrolling even when the mouse is still and sends no
    // move events. It is not restarted while active, or steady movement would keep putting off its
    // tick.
    if (viewport()->rect().contains(lastDragPoint_))
        dragScrollTimer_.stop();
    else if (!dragScrollTimer_.isActive())
        dragScrollTimer_.start(50, this);
    e->accept();
}

void TTextBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        dragScrollTimer_.stop();
        // Shared once, at the end of the drag, rather than at each move.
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
    SelectWordAt(PositionAt(e->position().toPoint()));
    // Set after SelectWordAt has stored the word's ends, so that further movement extends from
    // that word.
    wordSelecting_ = true;
    dragging_ = true;
    SetPrimarySelection();
    e->accept();
}

void TTextBox::wheelEvent(QWheelEvent* e) {
    if (!e->pixelDelta().isNull()) {
        // Devices that report pixels scroll smoothly by that amount; a positive delta moves the
        // text down, hence the sign.
        ScrollByPixels(-e->pixelDelta().y());
    } else {
        // Notches arrive in eighths of a degree, a notch 120; fine-grained wheels send parts.
        wheelRemainder_ += e->angleDelta().y() * QApplication::wheelScrollLines();
        // The part below a whole row is kept for the next event. At 3 lines per notch, a delta of
        // 15 gives 45 and no row yet; the third such event reaches 135, scrolls one row and leaves
        // 15. Division truncates toward zero, so the other direction works alike.
        const int rows = wheelRemainder_ / 120;
        wheelRemainder_ -= rows * 120;
        if (rows == 0) {
            e->accept();
            return;
        }
        ScrollByRows(-rows);
    }
    UpdateScrollBar();
    viewport()->update();
    UpdateCaretArea();
    e->accept();
}

void TTextBox::timerEvent(QTimerEvent* e) {
    if (e->timerId() == blinkTimer_.timerId()) {
        caretShown_ = !caretShown_;
        UpdateCaretArea();
        return;
    }
    if (e->timerId() == dragScrollTimer_.timerId()) {
        const qreal row = fontMetrics().lineSpacing();
        if (lastDragPoint_.y() < 0)
            ScrollByPixels(-row);
        else if (lastDragPoint_.y() >= viewport()->height())
            ScrollByPixels(row);
        UpdateScrollBar();
        // After the scroll a different row lies under the same point, so the selection is extended
        // to it.
        DragTo(lastDragPoint_);
        return;
    }
    QAbstractScrollArea::timerEvent(e);
}

void TTextBox::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* menu = CreateStandardContextMenu(this);
    // popup returns at once while the menu stays open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
    e->accept();
}

// Builds a new menu owned by parent. The enabled states are those of this moment, so a menu is
// made for each showing and not kept.
QMenu* TTextBox::CreateStandardContextMenu(QWidget* parent) {
    // Qt's own texts and their translations, so the menu reads like every other text box's.
    const auto tr = [](const char* text) {
        return QCoreApplication::translate("QWidgetTextControl", text);
    };
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled,
                         void (TTextBox::*slot)(), const char* name) {
        QAction* action = menu->addAction(tr(text) + ShortcutHint(key));
        action->setEnabled(enabled);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // A read-only box offers just Copy and Select All.
    const bool editable = !readOnly_;
    if (editable) {
        add("&Undo", QKeySequence::Undo, CanUndo(), &TTextBox::Undo, "edit-undo");
        add("&Redo", QKeySequence::Redo, CanRedo(), &TTextBox::Redo, "edit-redo");
        menu->addSeparator();
        add("Cu&t", QKeySequence::Cut, HasSelection(), &TTextBox::Cut, "edit-cut");
    }
    add("&Copy", QKeySequence::Copy, HasSelection(), &TTextBox::Copy, "edit-copy");
    if (editable) {
        const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
        add("&Paste", QKeySequence::Paste, clip != nullptr && clip->hasText(), &TTextBox::Paste,
            "edit-paste");
        add("Delete", QKeySequence::UnknownKey, HasSelection(), &TTextBox::DeleteSelection,
            "edit-delete");
    }
    menu->addSeparator();
    add("Select All", QKeySequence::SelectAll, !text_.Empty(), &TTextBox::SelectAllAndShare,
        "select-all");
    return menu;
}

void TTextBox::SelectAllAndShare() {
    SelectAll();
    SetPrimarySelection();
}

// ---- focus, caret blink, input methods -----------------------------------------------------

void TTextBox::RestartBlink() {
    // The caret is shown at once and a full interval begins, so it stays visible while the user
    // types or moves it.
    caretShown_ = true;
    blinkTimer_.stop();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers one period on and off, so the timer runs at half of it: 1000 ms
    // toggles every 500. Below 2 there is no blinking and the caret stays on.
    if (hasFocus() && flash >= 2)
        blinkTimer_.start(flash / 2, this);
    UpdateCaretArea();
}

void TTextBox::UpdateCaretArea() {
    // The rectangle is widened a little because the caret is drawn at fractional positions, which
    // could leave pixels behind at its edges.
    viewport()->update(CaretRect().adjusted(-2, -1, 2, 1));
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition |
                                               Qt::ImAnchorPosition | Qt::ImSurroundingText);
}

void TTextBox::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    RestartBlink();
    viewport()->update();
}

void TTextBox::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    blinkTimer_.stop();
    caretShown_ = false;
    viewport()->update();
}

void TTextBox::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::LayoutDirectionChange ||
        e->type() == QEvent::StyleChange) {
        // The layouts were made with the old font, direction or style. Once they are gone,
        // topOffset_ has to be fitted to the new row heights before the bar is computed.
        InvalidateLayouts();
        Normalize();
        ClampToEnd();
        UpdateScrollBar();
        viewport()->update();
    }
}

void TTextBox::inputMethodEvent(QInputMethodEvent* e) {
    if (readOnly_) {
        e->ignore();
        return;
    }
    const QString commit = e->commitString();
    if (!commit.isEmpty() || e->replacementLength() > 0) {
        std::size_t start = SelectionStart();
        std::size_t end = SelectionEnd();
        // The input method counts in UTF-16 units from the caret: with the caret at unit 10, a
        // start of -3 and a length of 3 mean units 7 to 10. Both ends are then turned into byte
        // positions, and the text between them is replaced instead of the selection.
        if (e->replacementLength() > 0 || e->replacementStart() != 0) {
            const auto caretUnits = static_cast<long long>(text_.Utf16Offset(caret_));
            const long long from = std::max(0LL, caretUnits + e->replacementStart());
            start = text_.ByteOffset(static_cast<std::size_t>(from));
            end = text_.ByteOffset(static_cast<std::size_t>(from + e->replacementLength()));
        }
        const QByteArray utf8 = commit.toUtf8();
        Replace(start, end - start,
                FoldLineBreaks(
                    std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))),
                Edit::Typing);
    }
    // The new composition text is stored after the commit has gone into the buffer. Without a
    // cursor attribute its cursor stands at the end.
    preedit_ = e->preeditString();
    preeditCursor_ = static_cast<int>(preedit_.size());
    for (const QInputMethodEvent::Attribute& a : e->attributes()) {
        if (a.type == QInputMethodEvent::Cursor)
            preeditCursor_ = a.start;
    }
    // The text was inserted into the layout of the caret's segment, so that layout has to be made
    // again, as does one that showed the composition before.
    InvalidateLayouts();
    viewport()->update();
    UpdateCaretArea();
    e->accept();
}

void TTextBox::CommitPreedit() {
    // As in Qt's own boxes: the input method commits what it has, and whatever it leaves is
    // dropped, so that nothing stays drawn where the caret no longer is.
    if (preedit_.isEmpty())
        return;
    QGuiApplication::inputMethod()->commit();
    // The input method may have answered the commit already through inputMethodEvent, which
    // empties preedit_; then there is nothing left to drop.
    if (preedit_.isEmpty())
        return;
    preedit_.clear();
    preeditCursor_ = 0;
    InvalidateLayouts();
    viewport()->update();
}

QVariant TTextBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    auto* self = const_cast<TTextBox*>(this); // layouts are a cache
    switch (query) {
    case Qt::ImEnabled:
        return !readOnly_;
    case Qt::ImCursorRectangle:
        return QRectF(self->CaretRect());
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return static_cast<int>(inputMethodHints());
    case Qt::ImAbsolutePosition:
        return static_cast<qlonglong>(text_.Utf16Offset(caret_));
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
    case Qt::ImCurrentSelection: {
        // What surrounds the caret is its slice of the line, never the whole text.
        const Segment& s = self->SegmentAt(caret_);
        const int caret = IndexInSegment(s, caret_);
        // An anchor outside the caret's slice is clamped to the slice's edge, so the indices
        // reported stay within the surrounding text that goes with them.
        const int anchor = IndexInSegment(s, anchor_);
        switch (query) {
        case Qt::ImSurroundingText:
            return s.text;
        case Qt::ImCursorPosition:
            return caret;
        case Qt::ImAnchorPosition:
            return anchor;
        case Qt::ImTextBeforeCursor:
            return s.text.left(caret);
        case Qt::ImTextAfterCursor:
            return s.text.mid(caret);
        default:
            return s.text.mid(std::min(caret, anchor), std::abs(caret - anchor));
        }
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- painting and size ---------------------------------------------------------------------

void TTextBox::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // A change of height alone leaves the wrapping as it is, so the layouts are kept and only the
    // view and the bar are adapted.
    if (layoutWidth_ != TextWidth())
        InvalidateLayouts();
    Normalize();
    ClampToEnd();
    UpdateScrollBar();
}

void TTextBox::paintEvent(QPaintEvent* e) {
    if (layoutWidth_ != TextWidth())
        InvalidateLayouts();
    Normalize();
    std::vector<std::size_t> drawn;
    QPainter painter(viewport());
    const QRect clip = e->rect();
    const std::size_t selStart = SelectionStart();
    const std::size_t selEnd = SelectionEnd();
    const QBrush highlight = palette().brush(QPalette::Highlight);
    const QBrush highlightedText = palette().brush(QPalette::HighlightedText);
    painter.setPen(palette().color(QPalette::Text));
    const bool caretHere = hasFocus() && caretShown_ && !readOnly_;
    // Worked out once before the loop; without a visible caret it is NoSegment, which matches none
    // of the segments drawn.
    const std::size_t caretSegment = caretHere ? SegmentStartFor(caret_) : NoSegment;
    const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);

    qreal y = -topOffset_;
    std::size_t at = topSegment_;
    // QRect's bottom is the last row of pixels inside the rectangle, so the area to paint ends one
    // further down.
    while (at != NoSegment && y < clip.bottom() + 1) {
        Segment& s = SegmentAt(at);
        const qreal height = SegmentHeight(s);
        const std::size_t next = NextSegmentStart(s);
        if (y + height >= clip.top()) {
            const QPointF origin(Margin, y + TextTop(s));
            QList<QTextLayout::FormatRange> selections;
            // A selection that starts exactly at the segment's end still counts, since it may hold
            // the line break that is marked below.
            if (selStart < selEnd && selStart <= s.end && selEnd > s.start) {
                QTextLayout::FormatRange range;
                // The selection is cut to this segment: for a segment from 10 to 20 and a
                // selection from 5 to 15, bytes 10 to 15 are highlighted.
                range.start = IndexInSegment(s, std::max(selStart, s.start));
                range.length = IndexInSegment(s, std::min(selEnd, s.end)) - range.start;
                range.format.setBackground(highlight);
                range.format.setForeground(highlightedText);
                if (range.length > 0)
                    selections << range;
                // A selected line break shows as a narrow mark after the row's text.
                if (selEnd > s.end && s.end < text_.Size() && text_.At(s.end) == '\n' &&
                    s.layout->lineCount() > 0) {
                    const QTextLine last = s.layout->lineAt(s.layout->lineCount() - 1);
                    const qreal x = origin.x() + last.naturalTextWidth();
                    painter.fillRect(QRectF(x, origin.y() + last.y(),
                                            fontMetrics().horizontalAdvance(QLatin1Char(' ')),
                                            last.height()),
                                     highlight);
                }
            }
            s.layout->draw(&painter, origin, selections, clip);
            if (at == caretSegment) {
                int index = IndexInSegment(s, caret_);
                // While composing, the caret is drawn inside the composition text, where the input
                // method has put it.
                if (!preedit_.isEmpty())
                    index += preeditCursor_;
                s.layout->drawCursor(&painter, origin, index, std::max(1, caretWidth));
            }
        }
        drawn.push_back(at);
        y += height;
        at = next;
    }
    // Pruned after the loop, when no reference to a drawn segment is in use any more.
    PruneLayouts(drawn);
}

void TTextBox::PruneLayouts(const std::vector<std::size_t>& inView) {
    if (layouts_.size() <= MaxCachedSegments)
        return;
    const std::size_t caretSegment = SegmentStartFor(caret_);
    for (auto it = layouts_.begin(); it != layouts_.end();) {
        const std::size_t start = it->first;
        // Besides the segments in view, the last page stays because UpdateScrollBar measures it
        // after each edit, and the caret's segment because typing and the input method need it
        // next.
        const bool keep = start >= lastPageTop_ || start == caretSegment ||
                          std::find(inView.begin(), inView.end(), start) != inView.end();
        it = keep ? std::next(it) : layouts_.erase(it);
    }
}

} // namespace quillorn
