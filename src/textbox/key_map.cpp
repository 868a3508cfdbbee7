/*
 * Decides what a key press means by walking one table of Qt's standard keys from the top, then
 * falling back to whether the key's text can be typed. ActionForKey gives the command for a press,
 * while BoxTakesShortcut asks the same table only about the rows flagged for it. Nothing is run
 * here, and neither the selection nor a read-only state is looked at: the action carries those
 * conditions for its caller to apply.
 */
#include "textbox/key_map.h"

#include <QKeyEvent>

namespace quillorn {
namespace {

// One row of the table. ActionForKey matches `key` or `plainKey`; BoxTakesShortcut matches `key`
// alone, and only where `takesShortcut` is set.
struct Binding {
    QKeySequence::StandardKey key;
    KeyAction action;
    // Has no say in what the key does: a row with false still gives its action in ActionForKey,
    // but BoxTakesShortcut does not claim the key for it.
    bool takesShortcut;
    // Backspace and Delete also alone or with Shift, where the platform binds no standard key.
    Qt::Key plainKey = Qt::Key_unknown;
};

using K = QKeySequence;
using C = KeyCommand;
using S = IfSelected;

// Columns: the standard key; the action (the command, its direction, whether it keeps the anchor,
// whether it needs an editable box, what it does to selected text); whether the box keeps the key
// from the window's shortcuts; and on two rows the key that also counts alone or with Shift.
// Checked in this order: the first row a press matches decides. Cut comes before Delete, as some
// platforms bind Shift+Delete to it.
// clang-format off
const Binding Bindings[] = {
    {K::MoveToNextChar,           {C::Character,        1, false, false, S::Collapse}, false},
    {K::MoveToPreviousChar,       {C::Character,       -1, false, false, S::Collapse}, false},
    {K::SelectNextChar,           {C::Character,        1, true,  false, S::Run},    false},
    {K::SelectPreviousChar,       {C::Character,       -1, true,  false, S::Run},    false},
    {K::MoveToNextWord,           {C::Word,             1, false, false, S::Run},    true},
    {K::MoveToPreviousWord,       {C::Word,            -1, false, false, S::Run},    true},
    {K::SelectNextWord,           {C::Word,             1, true,  false, S::Run},    true},
    {K::SelectPreviousWord,       {C::Word,            -1, true,  false, S::Run},    true},
    {K::MoveToNextLine,           {C::Row,              1, false, false, S::Run},    false},
    {K::MoveToPreviousLine,       {C::Row,             -1, false, false, S::Run},    false},
    {K::SelectNextLine,           {C::Row,              1, true,  false, S::Run},    false},
    {K::SelectPreviousLine,       {C::Row,             -1, true,  false, S::Run},    false},
    {K::MoveToStartOfLine,        {C::RowStart,        -1, false, false, S::Run},    true},
    {K::MoveToEndOfLine,          {C::RowEnd,           1, false, false, S::Run},    true},
    {K::SelectStartOfLine,        {C::RowStart,        -1, true,  false, S::Run},    false},
    {K::SelectEndOfLine,          {C::RowEnd,           1, true,  false, S::Run},    false},
    {K::MoveToStartOfBlock,       {C::LineStart,       -1, false, false, S::Run},    false},
    {K::MoveToEndOfBlock,         {C::LineEnd,          1, false, false, S::Run},    false},
    {K::SelectStartOfBlock,       {C::LineStart,       -1, true,  false, S::Run},    false},
    {K::SelectEndOfBlock,         {C::LineEnd,          1, true,  false, S::Run},    false},
    {K::MoveToStartOfDocument,    {C::TextStart,       -1, false, false, S::Run},    true},
    {K::MoveToEndOfDocument,      {C::TextEnd,          1, false, false, S::Run},    true},
    {K::SelectStartOfDocument,    {C::TextStart,       -1, true,  false, S::Run},    true},
    {K::SelectEndOfDocument,      {C::TextEnd,          1, true,  false, S::Run},    true},
    {K::MoveToNextPage,           {C::Page,             1, false, false, S::Run},    false},
    {K::MoveToPreviousPage,       {C::Page,            -1, false, false, S::Run},    false},
    {K::SelectNextPage,           {C::Page,             1, true,  false, S::Run},    false},
    {K::SelectPreviousPage,       {C::Page,            -1, true,  false, S::Run},    false},
    {K::SelectAll,                {C::SelectAll,        0, false, false, S::Run},    true},
    {K::Copy,                     {C::Copy,             0, false, false, S::Run},    true},
    {K::Cut,                      {C::Cut,              0, false, true,  S::Run},    true},
    {K::Paste,                    {C::Paste,            0, false, true,  S::Run},    true},
    {K::Undo,                     {C::Undo,             0, false, true,  S::Run},    true},
    {K::Redo,                     {C::Redo,             0, false, true,  S::Run},    true},
    {K::DeleteStartOfWord,        {C::DeleteWord,      -1, false, true,  S::Delete}, true},
    {K::DeleteEndOfWord,          {C::DeleteWord,       1, false, true,  S::Delete}, true},
    {K::DeleteEndOfLine,          {C::DeleteToLineEnd,  0, false, true,  S::Delete}, false},
    {K::InsertParagraphSeparator, {C::NewLine,          0, false, true,  S::Run},    false},
    {K::InsertLineSeparator,      {C::NewLine,          0, false, true,  S::Run},    false},
    {K::UnknownKey,               {C::Backspace,        0, false, true,  S::Run},    false,
     Qt::Key_Backspace},
    {K::Delete,                   {C::Delete,           0, false, true,  S::Run},    true,
     Qt::Key_Delete},
    {K::Deselect,                 {C::Deselect,         0, false, true,  S::Run},    false},
};
// clang-format on

Qt::KeyboardModifiers CommandModifiers(const QKeyEvent& key) {
    // The keypad flag tells where a key sits, not what is meant by it. Left in, it would make an
    // unmodified Delete on the keypad fail the test for a plain key.
    return key.modifiers() & ~Qt::KeypadModifier;
}

} // namespace

std::optional<KeyAction> ActionForKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = CommandModifiers(key);
    // True with no modifier or with Shift alone. Ctrl+Backspace is not plain, so it cannot match
    // the Backspace row by its key and needs a standard key that the platform binds to it.
    const bool plain = !(mods & ~Qt::ShiftModifier);
    for (const Binding& b : Bindings) {
        // The test against Key_unknown matters: a press that Qt cannot name has that same key
        // value, and would otherwise match the first row and move the caret by a character. The
        // Backspace row has no standard key, so it is matched through `plainKey` alone.
        if (key.matches(b.key) ||
            (plain && b.plainKey != Qt::Key_unknown && key.key() == b.plainKey))
            return b.action;
    }
    // Ctrl together with Alt is not taken as a command, because AltGr can arrive as that pair and
    // must still type its character. Ctrl+E alone types nothing, whatever text the event carries.
    const bool command = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    // Reached only when no row matched, so the table wins over typing. Typing needs an editable
    // box and keeps the default for selected text, which is to run the command.
    if (!command && IsTypedText(key.text()))
        return KeyAction{C::Type, 0, false, true};
    return std::nullopt;
}

// `plainKey` plays no part here, so Backspace alone is not claimed by its row. Delete is claimed
// only where it matches the platform's standard key.
bool BoxTakesShortcut(const QKeyEvent& key) {
    for (const Binding& b : Bindings) {
        if (b.takesShortcut && key.matches(b.key))
            return true;
    }
    // Stricter than ActionForKey about Ctrl: a character typed with Ctrl and Alt counts as text
    // there, but here any Ctrl leaves the key to the window's shortcuts unless a flagged row
    // claimed it above.
    return IsTypedText(key.text()) && !(CommandModifiers(key) & Qt::ControlModifier);
}

// One refused character refuses the whole text. Return, Tab and Escape give control characters, so
// they never count as typing; Return makes a new line through its table row instead.
bool IsTypedText(const QString& text) {
    if (text.isEmpty())
        return false;
    // Goes by whole code points, as a character beyond U+FFFF is two units in a QString and
    // neither half has the category of the character.
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_NotAssigned)
            return false;
        // Of the invisible format characters only the zero-width non-joiner and joiner and the
        // left-to-right and right-to-left marks pass, as some scripts need them in ordinary
        // typing.
        if (category == QChar::Other_Format && c != 0x200C && c != 0x200D && c != 0x200E &&
            c != 0x200F)
            return false;
    }
    return true;
}

} // namespace quillorn
