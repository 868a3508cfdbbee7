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
    Deselect, // the caret stays, the anchor joins it
    // Commands that are not caret moves.
    SelectAll,
    Copy,
    Cut,
    Paste,
    Undo,
    Redo,
    DeleteWord,
    DeleteToLineEnd,
    NewLine,
    Backspace,
    Delete,
    Type, // the key's text
};

// What a key does instead of its command when text is selected.
enum class IfSelected {
    Run,      // its command, as without a selection
    Collapse, // the caret goes to the selection's side in the key's direction
    Delete,   // the selection is deleted
};

struct KeyAction {
    KeyCommand command;
    int direction = 0; // +1 forward or down, -1 back or up
    bool select = false;
    // A read-only box leaves the key alone.
    bool needsEditable = false;
    IfSelected ifSelected = IfSelected::Run;
};

// The command a key press runs, if any; typed text is `Type`.
std::optional<KeyAction> ActionForKey(const QKeyEvent& key);
// Whether the box keeps this key from the window's shortcuts.
bool BoxTakesShortcut(const QKeyEvent& key);
// Whether typed text goes into the box (no control characters, as Qt's own boxes judge it).
bool IsTypedText(const QString& text);

} // namespace quillorn
