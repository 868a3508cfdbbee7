#pragma once
// The edits of a text as undo and redo replay them, and the one rule for when an edit joins the
// one before it rather than making a step of its own.

#include "text/selection.h"
#include "text/text_buffer.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillorn {

// What made an edit: its kind decides whether it may join the edit before it.
enum class EditKind {
    Typing,         // characters typed with nothing selected, or committed by an input method
    BackwardDelete, // one character taken back by Backspace
    ForwardDelete,  // one character taken by Delete
    Other,          // anything else: paste, cut, Enter, word deletes, replacing a selection
};

class UndoHistory {
public:
    // One step to replay: the text [pos, pos + inserted.size()) replaced [pos, pos +
    // removed.size()), with the selection `before` standing before it. The views stay valid
    // until the next call that changes the history.
    struct Step {
        std::size_t pos = 0;
        std::string_view removed;
        std::string_view inserted;
        Selection before;
    };

    // Records an edit about to replace bytes [pos, pos + len) of `text` with `inserted`, while
    // `before` is selected; call it before changing the text. Steps undone are dropped. The edit
    // joins the last step when the rule in Joins allows, at a cost that follows the edit's own
    // size: a run of Backspaces costs the same per key however long it grows.
    void Record(const TextBuffer& text, std::size_t pos, std::size_t len, std::string_view inserted,
                EditKind kind, Selection before);
    // Ends the current run: the next edit makes a step of its own. The caret moving does this.
    void Seal() noexcept { open_ = false; }
    void Clear() noexcept;

    bool CanUndo() const noexcept { return done_ > 0; }
    bool CanRedo() const noexcept { return done_ < steps_.size(); }
    // The step to revert, and the one to apply again; each seals the run. Only when
    // CanUndo() / CanRedo().
    Step Undo();
    Step Redo();

private:
    struct Stored {
        std::size_t pos = 0;
        // A Backspace run grows at its front; its removed bytes are kept back to front until
        // the step is replayed, so that each key only appends.
        std::string removed;
        std::string inserted;
        Selection before;
        EditKind kind = EditKind::Other;
        bool removedReversed = false;
    };

    bool Joins(const Stored& last, std::size_t pos, std::size_t len, std::string_view inserted,
               EditKind kind) const noexcept;
    static Step View(Stored& step);

    std::vector<Stored> steps_;
    std::size_t done_ = 0; // steps_[0, done_) are applied
    bool open_ = false;    // the last step may take the next edit
};

} // namespace quillorn
