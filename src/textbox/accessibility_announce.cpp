/*
 * Turns an edit or a selection into one Qt accessibility event and hands it over at once. Both
 * functions return before any offset is counted when nobody listens. AnnounceChange reads the
 * inserted text back from the buffer, so it must be called once the edit is applied and before
 * another edit changes the text at those offsets.
 */
#include "textbox/accessibility_announce.h"

#include <QAccessible>
#include <QString>

#include <algorithm>
#include <string>

namespace quillorn {

void AnnounceChange(QObject* box, const TextBuffer& text, const Change& change, bool listening) {
    if (!listening || !change.hasUtf16 || (change.utf16Removed == 0 && change.utf16Inserted == 0))
        return;
    // At most this much of the inserted text, cut at a character's end.
    const std::size_t insertedUnits = std::min(change.utf16Inserted, MaxAnnouncedUnits);
    // An insertion of 10000 units is cut to 4096, and its bytes run from change.pos to the byte
    // offset of unit utf16Pos + 4096. One that fits needs no lookup, as the change already holds
    // its byte count.
    const std::size_t insertedBytes =
        insertedUnits == change.utf16Inserted
            ? change.inserted
            : text.ByteOffset(change.utf16Pos + insertedUnits) - change.pos;
    const std::string bytes = text.Text(change.pos, insertedBytes);
    const QString inserted = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // The removed text is gone by now: like Qt's own boxes, report its length in blanks.
    const QString removed(static_cast<qsizetype>(std::min(change.utf16Removed, MaxAnnouncedUnits)),
                          QLatin1Char(' '));
    const int position = static_cast<int>(change.utf16Pos);
    // The early return has ruled out a change with both counts zero, so the last branch has text
    // on both sides and reports it as a single update.
    if (change.utf16Removed == 0) {
        QAccessibleTextInsertEvent event(box, position, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (change.utf16Inserted == 0) {
        QAccessibleTextRemoveEvent event(box, position, removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(box, position, removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void AnnounceSelection(QObject* box, const TextBuffer& text, const Selection& selection,
                       bool listening) {
    if (!listening)
        return;
    const int caret = static_cast<int>(text.Utf16Offset(selection.caret));
    if (!selection.Empty()) {
        QAccessibleTextSelectionEvent event(box,
                                            static_cast<int>(text.Utf16Offset(selection.Start())),
                                            static_cast<int>(text.Utf16Offset(selection.End())));
        // The event is built from start and end alone; a selection made backwards has its caret at
        // the start, so the caret is set explicitly.
        event.setCursorPosition(caret);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextCursorEvent event(box, caret);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace quillorn
