#pragma once
// What a text box tells assistive technology after an edit or a move, in UTF-16 units over the
// whole text. Nothing is counted or sent unless assistive technology listens.

#include "core/edit_model.h"

class QObject;

namespace quillorn {

// The text an edit removed and inserted.
void AnnounceChange(QObject* box, const TextBuffer& text, const Change& change, bool listening);
// Where the caret is, with the selected range when there is one.
void AnnounceSelection(QObject* box, const TextBuffer& text, const Selection& selection,
                       bool listening);

} // namespace quillorn
