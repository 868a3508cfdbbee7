/*
 * Keeps a text, its selection and its undo history in step, and reports each change of the text as
 * a Change. Typing and deleting end in Replace, which clamps the range, records the step and then
 * has Apply alter the text. Undo and Redo take a step from the history and run it through Apply
 * too, without recording it again. Setting a whole new text bypasses that path and empties the
 * history. Read-only mode stops Replace, Undo and Redo, but not SetText or Select.
 */
#include "text/edit_model.h"

#include "text/utf8.h"

#include <algorithm>
#include <utility>

namespace quillorn {

// The old sizes and selection are read before `assign` replaces the text. The history must go with
// the old text, as its steps hold positions in it.
template <class Assign> Change EditModel::NewText(Assign assign) {
    Change change;
    change.cause = Change::Cause::NewText;
    change.removed = text_.Size();
    change.before = selection_;
    change.hasUtf16 = true;
    change.utf16Removed = text_.Utf16Size();
    assign(text_);
    history_.Clear();
    selection_ = {};
    change.inserted = text_.Size();
    change.utf16Inserted = text_.Utf16Size();
    return change;
}

Change EditModel::SetText(std::string text) {
    return NewText([&text](TextBuffer& buffer) { buffer.Assign(std::move(text)); });
}

Change EditModel::SetText(TextStore loaded) {
    return NewText([&loaded](TextBuffer& buffer) { buffer.Assign(std::move(loaded)); });
}

SelectionChange EditModel::Select(std::size_t anchor, std::size_t caret) {
    const Selection before = selection_;
    selection_ = {utf8::CharacterStart(text_, anchor), utf8::CharacterStart(text_, caret)};
    // Sealed on every call, even when the selection ends up where it was.
    history_.Seal();
    return {before, selection_};
}

// Expects a range inside the text, and leaves recording, `selection_` and `change.after` to its
// callers.
Change EditModel::Apply(Change::Cause cause, std::size_t pos, std::size_t len,
                        std::string_view text) {
    Change change;
    change.cause = cause;
    change.pos = pos;
    change.removed = len;
    change.inserted = text.size();
    change.before = selection_;
    if (countUtf16_) {
        change.hasUtf16 = true;
        change.utf16Pos = text_.Utf16Offset(pos);
        // Must be measured before the erase, while the removed bytes are still there. Replacing
        // "é" (2 bytes) after "abc" with an emoji of 4 bytes gives position 3, removed 1 and,
        // measured after the insertion, inserted 2.
        change.utf16Removed = text_.Utf16Offset(pos + len) - change.utf16Pos;
    }
    if (len > 0)
        text_.Erase(pos, len);
    if (!text.empty())
        text_.Insert(pos, text);
    if (countUtf16_)
        change.utf16Inserted = text_.Utf16Offset(pos + text.size()) - change.utf16Pos;
    return change;
}

std::optional<Change> EditModel::Replace(std::size_t pos, std::size_t len, std::string_view text,
                                         EditKind kind) {
    pos = std::min(pos, text_.Size());
    // `pos` is clamped first, so this subtraction cannot wrap: in 10 bytes, position 8 with length
    // 5 becomes length 2.
    len = std::min(len, text_.Size() - pos);
    if (readOnly_ || (len == 0 && text.empty()))
        return std::nullopt;
    // Recorded before Apply, while the text still holds the bytes to be removed and `selection_`
    // is the one to return to.
    history_.Record(text_, pos, len, text, kind, selection_);
    Change change = Apply(Change::Cause::Edit, pos, len, text);
    selection_ = change.after = Selection::At(pos + text.size());
    return change;
}

std::optional<Change> EditModel::ReplaceSelection(std::string_view text, EditKind kind) {
    const std::size_t start = selection_.Start();
    return Replace(start, selection_.End() - start, text, kind);
}

std::optional<Change> EditModel::Type(std::string_view text) {
    return ReplaceSelection(text, selection_.Empty() ? EditKind::Typing : EditKind::Other);
}

std::optional<Change> EditModel::DeleteSelection() {
    return ReplaceSelection({}, EditKind::Other);
}

std::optional<Change> EditModel::Backspace() {
    if (!selection_.Empty())
        return DeleteSelection();
    const std::size_t caret = selection_.caret;
    if (caret == 0)
        return std::nullopt;
    const std::size_t from = utf8::PreviousCharacter(text_, caret);
    return Replace(from, caret - from, {}, EditKind::BackwardDelete);
}

std::optional<Change> EditModel::Delete(std::size_t clusterEnd) {
    if (!selection_.Empty())
        return DeleteSelection();
    const std::size_t caret = selection_.caret;
    // The second test keeps `clusterEnd - caret` from wrapping; an end beyond the text is cut back
    // in Replace.
    if (caret >= text_.Size() || clusterEnd <= caret)
        return std::nullopt;
    return Replace(caret, clusterEnd - caret, {}, EditKind::ForwardDelete);
}

std::optional<Change> EditModel::Undo() {
    if (readOnly_ || !history_.CanUndo())
        return std::nullopt;
    const UndoHistory::Step step = history_.Undo();
    // The step runs backwards: if "cat" became "horse" at 4, undoing removes 5 bytes there and
    // inserts "cat", while Redo removes 3 and inserts "horse".
    Change change = Apply(Change::Cause::Undo, step.pos, step.inserted.size(), step.removed);
    const std::size_t size = text_.Size();
    selection_ =
        change.after = {std::min(step.before.anchor, size), std::min(step.before.caret, size)};
    return change;
}

std::optional<Change> EditModel::Redo() {
    if (readOnly_ || !history_.CanRedo())
        return std::nullopt;
    const UndoHistory::Step step = history_.Redo();
    Change change = Apply(Change::Cause::Redo, step.pos, step.removed.size(), step.inserted);
    // The caret goes behind the inserted text, where Replace left it the first time.
    selection_ = change.after = Selection::At(step.pos + step.inserted.size());
    return change;
}

} // namespace quillorn
