/*
 * Keeps slices of the text laid out by Qt, stored under the byte offset where each starts. At cuts
 * and lays out a slice on first request, and Next and Previous remember a neighbour's offset in
 * the slice once it is looked up. As the keys are offsets into a text that changes, every edit
 * must be passed to Shift after the buffer has changed and before the cache is read again.
 * SetStyle, SetPreedit and Prune drop slices too, and a reference got from At ends when its slice
 * is dropped.
 */
#include "textbox/layout_cache.h"

#include "text/edit_model.h"
#include "text/utf8.h"

#include <QTextOption>

#include <algorithm>
#include <cstdio>

namespace quillorn {
namespace {

// Beyond this many cached slices, a paint keeps only those in view and on the last page: an edit
// moves every cached slice after it, so the cache stays small.
constexpr std::size_t MaxCachedSlices = 256;

} // namespace

// Counts UTF-16 units in the bytes before `pos`. In a slice starting at 100 with "éa", offset 102
// is index 1, as é takes two bytes but one unit; PositionOf(1) leads back to 102.
int LaidOutSlice::IndexOf(std::size_t pos) const {
    pos = std::clamp(pos, start, end);
    return static_cast<int>(utf8::Utf16Length(bytes.data(), pos - start));
}

// A negative index counts as 0; cast as it is, it would become a huge one.
std::size_t LaidOutSlice::PositionOf(int index) const {
    return start + utf8::OffsetOfUtf16(bytes, static_cast<std::size_t>(std::max(0, index)));
}

void LayoutCache::SetStyle(const QFont& font, Qt::LayoutDirection direction, int width,
                           QPaintDevice* device) {
    // Setting the same style again keeps all slices, so repeated calls cost no layout.
    if (width == width_ && direction == direction_ && device == device_ && font == font_)
        return;
    font_ = font;
    direction_ = direction;
    width_ = width;
    device_ = device;
    slices_.clear();
}

// The reference outlives later calls that add slices, since an unordered_map does not move its
// elements when it grows.
const LaidOutSlice& LayoutCache::At(std::size_t pos) const {
    // Walks go from slice start to slice start: those are the keys.
    if (const auto hit = slices_.find(pos); hit != slices_.end())
        return hit->second;
    // A position inside a slice misses above even when the slice is cached. With 100..180 cached,
    // 130 is not a key; the cut gives 100, try_emplace finds the entry there and nothing is laid
    // out again.
    const LineSlice bounds = SliceAt(text_, pos);
    auto [it, added] = slices_.try_emplace(bounds.start);
    LaidOutSlice& s = it->second;
    if (added) {
        s.start = bounds.start;
        s.end = bounds.end;
        LayOut(s);
    }
    return s;
}

std::size_t LayoutCache::Next(const LaidOutSlice& s) const {
    if (s.next == LaidOutSlice::Unknown)
        s.next = NextSliceStart(text_, {s.start, s.end});
    return s.next;
}

std::size_t LayoutCache::Previous(const LaidOutSlice& s) const {
    if (s.previous == LaidOutSlice::Unknown)
        s.previous = PreviousSliceStart(text_, s.start);
    return s.previous;
}

// A lone slice with 20 px of rows is 28 px high, as it is both first and last and gets both
// margins.
qreal LayoutCache::Height(const LaidOutSlice& s) const {
    return s.height + TextTop(s) + (Next(s) == NoSlice ? TextMargin : 0);
}

int LayoutCache::RowsOfLine(std::size_t line) const {
    int rows = 0;
    const std::size_t end = text_.LineEnd(line);
    for (std::size_t at = text_.LineStart(line);;) {
        const LaidOutSlice& s = At(at);
        rows += s.layout->lineCount();
        // Tested after the slice is counted, so an empty line still adds the one empty row its
        // layout has.
        if (s.end >= end)
            return rows;
        at = s.end;
    }
}

// The caller sets `start` and `end` first. The bytes are filled before the pre-edit step, because
// IndexOf counts in them.
void LayoutCache::LayOut(LaidOutSlice& s) const {
    s.bytes = text_.Text(s.start, s.end - s.start);
    s.text = QString::fromUtf8(s.bytes.data(), static_cast<qsizetype>(s.bytes.size()));
    s.layout = std::make_unique<QTextLayout>(s.text, font_, device_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction_);
    s.layout->setTextOption(option);
    // Keeps the shaped text after endLayout, so that drawing need not shape it again.
    s.layout->setCacheEnabled(true);
    // Goes into the layout only; `bytes` and `text` stay as the buffer has them, so offsets do not
    // count the pre-edit text.
    if (!preedit_.isEmpty() && StartOf(preeditPos_) == s.start)
        s.layout->setPreeditArea(s.IndexOf(preeditPos_), preedit_);
    // The width is -1 until a style is set, and rows need a positive one.
    const qreal width = std::max(1, width_);
    qreal y = 0;
    s.layout->beginLayout();
    for (;;) {
        QTextLine row = s.layout->createLine();
        if (!row.isValid())
            break;
        row.setLineWidth(width);
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    s.layout->endLayout();
    s.height = y;
    ++layoutsMade_;
}

void LayoutCache::Shift(const Change& change) {
    if (change.cause == Change::Cause::NewText) {
        slices_.clear();
        preedit_.clear();
        return;
    }
    // Slices of the lines before and after the edited ones stay good, the latter moved: an edit
    // lays out again only its own lines. Found in the text after the edit, in offsets before it.
    const std::size_t keptBefore = text_.LineStart(text_.LineOf(change.pos));
    const std::size_t lastLine = text_.LineOf(change.pos + change.inserted);
    // Typing X at 3 in "ab\ncd\nef" makes the last line start at 7, and 7 - 1 + 0 gives 6, its
    // start before the edit. So slice 0 stays, slice 3 is dropped and slice 6 is moved.
    const std::size_t keptFrom =
        lastLine < text_.BreakCount()
            ? text_.LineStart(lastLine + 1) - change.inserted + change.removed
            : NoSlice;
    const auto moved = [&](std::size_t at) { return change.Moved(at); };
    std::vector<decltype(slices_)::node_type> shifted;
    for (auto it = slices_.begin(); it != slices_.end();) {
        const std::size_t start = it->first;
        LaidOutSlice& s = it->second;
        if (start < keptBefore) {
            // Its neighbour in the edited lines may be cut anew.
            if (s.next != NoSlice && s.next >= keptBefore)
                s.next = LaidOutSlice::Unknown;
            ++it;
        } else if (start >= keptFrom) {
            // Keys and offsets still count as before the edit. Unknown and NoSlice are marks, not
            // offsets, and must not be moved with them.
            s.start = moved(start);
            s.end = moved(s.end);
            if (s.next != LaidOutSlice::Unknown && s.next != NoSlice)
                s.next = moved(s.next);
            // A neighbour before `keptFrom` lay in the edited lines, which may now be cut
            // elsewhere, so it is looked up again when needed.
            if (s.previous != LaidOutSlice::Unknown && s.previous != NoSlice)
                s.previous = s.previous >= keptFrom ? moved(s.previous) : LaidOutSlice::Unknown;
            // Taken before extract, which makes `it` invalid.
            const auto next = std::next(it);
            // Moving the map node keeps the finished layout and changes only its key.
            shifted.push_back(slices_.extract(it));
            shifted.back().key() = shifted.back().mapped().start;
            it = next;
        } else {
            it = slices_.erase(it);
        }
    }
    // Put back only after the walk. With slices at 6 and 7 both moving by one, the first would
    // find key 7 still taken, and the insert would be refused.
    for (auto& node : shifted)
        slices_.insert(std::move(node));
    // A pre-edit position inside removed text falls back to the edit: with 10..15 removed, 12
    // becomes 10. One before the edit stays.
    if (preeditPos_ >= change.pos + change.removed)
        preeditPos_ = moved(preeditPos_);
    else if (preeditPos_ > change.pos)
        preeditPos_ = change.pos;
}

void LayoutCache::SetPreedit(std::size_t pos, const QString& text) {
    if (preedit_.isEmpty() && text.isEmpty())
        return;
    // Must come before `preeditPos_` is overwritten, as the slice that showed the old text is
    // found through it.
    if (!preedit_.isEmpty())
        slices_.erase(StartOf(preeditPos_));
    preedit_ = text;
    preeditPos_ = pos;
    if (!preedit_.isEmpty())
        slices_.erase(StartOf(pos));
}

bool LayoutCache::NeedsPruning() const noexcept {
    return slices_.size() > MaxCachedSlices;
}

void LayoutCache::Prune(const std::vector<std::size_t>& inView, std::size_t lastPageTop,
                        std::size_t caretSlice) {
    for (auto it = slices_.begin(); it != slices_.end();) {
        const std::size_t start = it->first;
        const bool keep = start >= lastPageTop || start == caretSlice ||
                          std::find(inView.begin(), inView.end(), start) != inView.end();
        // Slices know their neighbours by offset, not by pointer, so dropping one leaves the
        // others' `next` and `previous` right.
        it = keep ? std::next(it) : slices_.erase(it);
    }
}

std::string LayoutCache::SelfCheck() const {
    char what[160];
    for (const auto& [key, s] : slices_) {
        const LineSlice fresh = SliceAt(text_, key);
        if (key != s.start || fresh.start != s.start || fresh.end != s.end) {
            std::snprintf(what, sizeof what, "slice %zu..%zu cached under %zu, cut now %zu..%zu",
                          s.start, s.end, key, fresh.start, fresh.end);
            return what;
        }
        if (s.bytes != text_.Text(s.start, s.end - s.start)) {
            std::snprintf(what, sizeof what, "slice %zu..%zu holds other bytes than the text",
                          s.start, s.end);
            return what;
        }
        // A neighbour never looked up has nothing to compare.
        if (s.next != LaidOutSlice::Unknown && s.next != NextSliceStart(text_, fresh)) {
            std::snprintf(what, sizeof what, "slice %zu: next %zu, now %zu", s.start, s.next,
                          NextSliceStart(text_, fresh));
            return what;
        }
        if (s.previous != LaidOutSlice::Unknown &&
            s.previous != PreviousSliceStart(text_, s.start)) {
            std::snprintf(what, sizeof what, "slice %zu: previous %zu, now %zu", s.start,
                          s.previous, PreviousSliceStart(text_, s.start));
            return what;
        }
        // Laid out apart from the map, so the loop over it is not disturbed, and with the same
        // style and pre-edit text as the cached slices should have.
        LaidOutSlice again;
        again.start = s.start;
        again.end = s.end;
        LayOut(again);
        --layoutsMade_; // a check is no layout of the view
        if (again.layout->lineCount() != s.layout->lineCount() || again.height != s.height) {
            std::snprintf(what, sizeof what, "slice %zu: %d rows, %g px; laid out now %d, %g",
                          s.start, s.layout->lineCount(), s.height, again.layout->lineCount(),
                          again.height);
            return what;
        }
    }
    return {};
}

} // namespace quillorn
