#pragma once
// What a text box tells assistive technology after an edit or a move, in UTF-16 units over the
// whole text. Nothing is counted or sent unless assistive technology listens.

#include "text/edit_model.h"

class QObject;

#include <cstddef>

namespace quillorn {

// Qt's AT-SPI bridge puts an event's whole removed and inserted strings on the bus, as the data
// of "object:text-changed:delete" and ":insert", with their lengths as the counts; UI Automation
// on Windows sends no text at all. A larger change is told with this many units of each: the
// screen reader learns that the text changed and where, at a bounded cost, and reads the text
// by ranges as it does for any text.
constexpr std::size_t MaxAnnouncedUnits = 4096;

// The text an edit removed and inserted, each cut to MaxAnnouncedUnits.
void AnnounceChange(QObject* box, const TextBuffer& text, const Change& change, bool listening);
// Where the caret is, with the selected range when there is one.
void AnnounceSelection(QObject* box, const TextBuffer& text, const Selection& selection,
                       bool listening);

} // namespace quillorn
