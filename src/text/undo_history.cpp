#include "text/undo_history.h"

#include <algorithm>
#include <cassert>

namespace quillorn {
namespace {

// Appends text bytes [pos, pos + len) to `out`, back to front when `reversed`.
void AppendRemoved(const TextBuffer& text, std::size_t pos, std::size_t len, bool reversed,
                   std::string& out) {
    const std::size_t old = out.size();
    out.resize(old + len);
    text.CopyTo(pos, len, out.data() + old);
    if (reversed)
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(old), out.end());
}

} // namespace

bool UndoHistory::Joins(const Stored& last, std::size_t pos, std::size_t len,
                        std::string_view inserted, EditKind kind) const noexcept {
    // Only the newest step of a run not sealed since (a caret move, undo or redo seals it).
    if (!open_ || done_ == 0 || done_ != steps_.size() || kind != last.kind)
        return false;
    switch (kind) {
    case EditKind::Typing: // typing on where the last typing stopped
        return len == 0 && pos == last.pos + last.inserted.size();
    case EditKind::BackwardDelete: // the character just before the last one taken
        return inserted.empty() && pos + len == last.pos;
    case EditKind::ForwardDelete: // the character that moved up to where the last edit ended
        return inserted.empty() && pos == last.pos + last.inserted.size();
    case EditKind::Other:
        return false;
    }
    return false;
}

void UndoHistory::Record(const TextBuffer& text, std::size_t pos, std::size_t len,
                         std::string_view inserted, EditKind kind, Selection before) {
    if (!steps_.empty() && Joins(steps_.back(), pos, len, inserted, kind)) {
        Stored& last = steps_.back();
        switch (kind) {
        case EditKind::Typing:
            last.inserted.append(inserted);
            break;
        case EditKind::BackwardDelete:
            AppendRemoved(text, pos, len, true, last.removed);
            last.pos = pos;
            break;
        default:
            AppendRemoved(text, pos, len, false, last.removed);
            break;
        }
    } else {
        steps_.resize(done_);
        Stored& step = steps_.emplace_back();
        step.pos = pos;
        step.removedReversed = kind == EditKind::BackwardDelete;
        AppendRemoved(text, pos, len, step.removedReversed, step.removed);
        step.inserted.assign(inserted);
        step.before = before;
        step.kind = kind;
        done_ = steps_.size();
    }
    open_ = kind != EditKind::Other;
}

void UndoHistory::Clear() noexcept {
    steps_.clear();
    done_ = 0;
    open_ = false;
}

UndoHistory::Step UndoHistory::View(Stored& step) {
    if (step.removedReversed) {
        std::reverse(step.removed.begin(), step.removed.end());
        step.removedReversed = false;
    }
    return {step.pos, step.removed, step.inserted, step.before};
}

UndoHistory::Step UndoHistory::Undo() {
    assert(CanUndo());
    open_ = false;
    return View(steps_[--done_]);
}

UndoHistory::Step UndoHistory::Redo() {
    assert(CanRedo());
    open_ = false;
    return View(steps_[done_++]);
}

} // namespace quillorn
