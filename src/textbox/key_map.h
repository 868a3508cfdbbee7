#pragma once
// One table from Qt's standard keys to the box's commands. It answers both which command a key
// runs and which keys the box keeps from the window's shortcuts, so the two cannot drift apart.

#include <QKeySequence>
#include <QString>

#include <optional>

class QKeyEvent;

namespace quillorn {

enum class KeyCommand {
    // Caret moves; `select` keeps the anchor.
    Character,
    Word,
    Row,       // up or down a row on screen
    RowStart,  // Home
    RowEnd,    // End
    LineStart, // start of the line in the text
    LineEnd,
    TextStart,
    TextEnd,
    Page,
    SelectAll,
    Copy,
    // Commands that change the text (or, for Deselect, only run in an editable box).
    Cut,
    Paste,
    Undo,
    Redo,
    DeleteWordBack,
    DeleteWordForward,
    DeleteToLineEnd,
    NewLine,
    Backspace,
    Delete,
    Deselect,
    Type, // the key's text
};

struct KeyAction {
    KeyCommand command;
    int direction = 0; // +1 forward or down, -1 back or up
    bool select = false;
};

// The command a key press runs, if any; typed text is `Type`.
std::optional<KeyAction> ActionForKey(const QKeyEvent& key);
// Whether a command changes the text, so that a read-only box leaves its key alone.
bool NeedsEditable(KeyCommand command);
// Whether the box keeps this key from the window's shortcuts.
bool BoxTakesShortcut(const QKeyEvent& key);
// Whether typed text goes into the box (no control characters, as Qt's own boxes judge it).
bool IsTypedText(const QString& text);

} // namespace quillorn
