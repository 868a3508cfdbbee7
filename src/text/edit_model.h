#pragma once
// What a text box edits, without the screen: the text, the selection, the undo history and
// whether editing is allowed. Every edit answers with a Change and every selection move with a
// SelectionChange, which is all a view needs to follow. Nothing here walks the text: a key costs
// what its edit costs.

#include "text/selection.h"
#include "text/text_buffer.h"
#include "text/text_store.h"
#include "text/undo_history.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillorn {

// One edit done: bytes [pos, pos + removed) of the text before became [pos, pos + inserted).
struct Change {
    enum class Cause { Edit, Undo, Redo, NewText };
    Cause cause = Cause::Edit;
    std::size_t pos = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
    Selection before;
    Selection after;
    // The same edit in UTF-16 units, for assistive technology; filled only while the model
    // counts them (see CountUtf16), and always for a new text.
    bool hasUtf16 = false;
    std::size_t utf16Pos = 0;
    std::size_t utf16Removed = 0;
    std::size_t utf16Inserted = 0;

    // Where an offset at or after the removed bytes stands after the edit.
    constexpr std::size_t Moved(std::size_t at) const noexcept { return at - removed + inserted; }
    constexpr SelectionChange Selections() const noexcept { return {before, after}; }
};

class EditModel {
public:
    const TextBuffer& Text() const noexcept { return text_; }
    const Selection& Selected() const noexcept { return selection_; }
    std::size_t Caret() const noexcept { return selection_.caret; }
    std::size_t Anchor() const noexcept { return selection_.anchor; }

    bool ReadOnly() const noexcept { return readOnly_; }
    // A read-only model still takes a new text and moves its selection; it refuses edits,
    // undo and redo.
    void SetReadOnly(bool readOnly) noexcept { readOnly_ = readOnly; }
    // Whether edits count their UTF-16 units into the Change (a few look-ups each); only
    // assistive technology needs them.
    void CountUtf16(bool on) noexcept { countUtf16_ = on; }

    // Replaces the whole text, taking over the string; the selection goes to the start and the
    // undo history is emptied. '\n' is the only line break it expects (see line_breaks::Fold).
    Change SetText(std::string text);
    // The same, taking over a loaded text with its indexes (TextStoreBuilder).
    Change SetText(TextStore loaded);

    // Selects from `anchor` to `caret`, both clipped to the text and moved back to a character
    // start. Ends the current run of typing or deleting, even when nothing moves.
    SelectionChange Select(std::size_t anchor, std::size_t caret);
    SelectionChange SelectAll() { return Select(0, text_.Size()); }

    // Replaces bytes [pos, pos + len) with `text` (both ends on character starts) as one edit of
    // `kind`, and leaves the caret after it with nothing selected. Nothing happens (nullopt) when
    // read-only or when nothing would change.
    std::optional<Change> Replace(std::size_t pos, std::size_t len, std::string_view text,
                                  EditKind kind);
    // Replaces the selection with `text` (line breaks already folded): pasting, Enter.
    std::optional<Change> ReplaceSelection(std::string_view text, EditKind kind = EditKind::Other);
    // Typed text: it joins the typing before it unless it replaces a selection.
    std::optional<Change> Type(std::string_view text);
    std::optional<Change> DeleteSelection();
    // The selection, or else one character back: not a whole cluster, so an accent typed after
    // its letter goes alone.
    std::optional<Change> Backspace();
    // The selection, or else from the caret to `clusterEnd` (where the view's next cursor
    // position is).
    std::optional<Change> Delete(std::size_t clusterEnd);

    bool CanUndo() const noexcept { return history_.CanUndo(); }
    bool CanRedo() const noexcept { return history_.CanRedo(); }
    // Undo puts back the selection the edit found; redo leaves the caret after the edit.
    std::optional<Change> Undo();
    std::optional<Change> Redo();

private:
    // Replaces the whole text through `assign` and fills the Change for a new text.
    template <class Assign> Change NewText(Assign assign);
    // Replaces the bytes and fills the Change, but for the selection after.
    Change Apply(Change::Cause cause, std::size_t pos, std::size_t len, std::string_view text);

    TextBuffer text_;
    Selection selection_;
    UndoHistory history_;
    bool readOnly_ = false;
    bool countUtf16_ = false;
};

} // namespace quillorn
