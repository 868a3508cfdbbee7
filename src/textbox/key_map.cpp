#include "textbox/key_map.h"

#include <QKeyEvent>

namespace quillorn {
namespace {

struct Binding {
    QKeySequence::StandardKey key;
    KeyAction action;
    bool takesShortcut; // kept from the window's shortcuts
};

using K = QKeySequence;
using C = KeyCommand;

// Checked in this order: the first standard key a press matches decides.
const Binding Bindings[] = {
    {K::MoveToNextChar, {C::Character, 1, false}, false},
    {K::MoveToPreviousChar, {C::Character, -1, false}, false},
    {K::SelectNextChar, {C::Character, 1, true}, false},
    {K::SelectPreviousChar, {C::Character, -1, true}, false},
    {K::MoveToNextWord, {C::Word, 1, false}, true},
    {K::MoveToPreviousWord, {C::Word, -1, false}, true},
    {K::SelectNextWord, {C::Word, 1, true}, true},
    {K::SelectPreviousWord, {C::Word, -1, true}, true},
    {K::MoveToNextLine, {C::Row, 1, false}, false},
    {K::MoveToPreviousLine, {C::Row, -1, false}, false},
    {K::SelectNextLine, {C::Row, 1, true}, false},
    {K::SelectPreviousLine, {C::Row, -1, true}, false},
    {K::MoveToStartOfLine, {C::RowStart, -1, false}, true},
    {K::MoveToEndOfLine, {C::RowEnd, 1, false}, true},
    {K::SelectStartOfLine, {C::RowStart, -1, true}, false},
    {K::SelectEndOfLine, {C::RowEnd, 1, true}, false},
    {K::MoveToStartOfBlock, {C::LineStart, -1, false}, false},
    {K::MoveToEndOfBlock, {C::LineEnd, 1, false}, false},
    {K::SelectStartOfBlock, {C::LineStart, -1, true}, false},
    {K::SelectEndOfBlock, {C::LineEnd, 1, true}, false},
    {K::MoveToStartOfDocument, {C::TextStart, -1, false}, true},
    {K::MoveToEndOfDocument, {C::TextEnd, 1, false}, true},
    {K::SelectStartOfDocument, {C::TextStart, -1, true}, true},
    {K::SelectEndOfDocument, {C::TextEnd, 1, true}, true},
    {K::MoveToNextPage, {C::Page, 1, false}, false},
    {K::MoveToPreviousPage, {C::Page, -1, false}, false},
    {K::SelectNextPage, {C::Page, 1, true}, false},
    {K::SelectPreviousPage, {C::Page, -1, true}, false},
    {K::SelectAll, {C::SelectAll}, true},
    {K::Copy, {C::Copy}, true},
    {K::Cut, {C::Cut}, true},
    {K::Paste, {C::Paste}, true},
    {K::Undo, {C::Undo}, true},
    {K::Redo, {C::Redo}, true},
    {K::DeleteStartOfWord, {C::DeleteWordBack}, true},
    {K::DeleteEndOfWord, {C::DeleteWordForward}, true},
    {K::DeleteEndOfLine, {C::DeleteToLineEnd}, false},
    {K::InsertParagraphSeparator, {C::NewLine}, false},
    {K::InsertLineSeparator, {C::NewLine}, false},
    {K::Delete, {C::Delete}, true},
    {K::Deselect, {C::Deselect}, false},
};

Qt::KeyboardModifiers CommandModifiers(const QKeyEvent& key) {
    return key.modifiers() & ~Qt::KeypadModifier;
}

} // namespace

std::optional<KeyAction> ActionForKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = CommandModifiers(key);
    // Backspace and Delete with or without Shift, where the platform binds no standard key.
    const bool plain = !(mods & ~Qt::ShiftModifier);
    for (const Binding& b : Bindings) {
        if (b.action.command == C::Delete && key.key() == Qt::Key_Backspace && plain)
            return KeyAction{C::Backspace};
        if (key.matches(b.key))
            return b.action;
        if (b.action.command == C::Delete && key.key() == Qt::Key_Delete && plain &&
            !key.matches(K::Cut))
            return b.action;
    }
    const bool command = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    if (!command && IsTypedText(key.text()))
        return KeyAction{C::Type};
    return std::nullopt;
}

bool NeedsEditable(KeyCommand command) {
    return command >= C::Cut;
}

bool BoxTakesShortcut(const QKeyEvent& key) {
    for (const Binding& b : Bindings) {
        if (b.takesShortcut && key.matches(b.key))
            return true;
    }
    return IsTypedText(key.text()) && !(CommandModifiers(key) & Qt::ControlModifier);
}

bool IsTypedText(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_NotAssigned)
            return false;
        if (category == QChar::Other_Format && c != 0x200C && c != 0x200D && c != 0x200E &&
            c != 0x200F)
            return false;
    }
    return true;
}

} // namespace quillorn
