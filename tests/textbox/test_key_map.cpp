// The key map: which command each key runs, what it needs, and which keys the box keeps from the
// window's shortcuts, asked of the table directly and then seen through the box.

#include "text_box_fixture.h"
#include "textbox/key_map.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QSignalSpy>
#include <QWidget>

#include <optional>
#include <string>

namespace quillorn {
namespace {

using TextBox = testing::TextBoxTest;
using testing::Bound;

// Builds the key press by hand and asks the table, without a widget or any delivery. The text
// matters as much as the key, because whether a press types something is decided from it. Left
// out, it is empty.
std::optional<KeyAction> ActionFor(QKeyCombination key, const QString& text = {}) {
    const QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(), text);
    return ActionForKey(press);
}

// The same kind of press, put to the question asked before the window's shortcuts get their turn.
bool KeptFromShortcuts(QKeyCombination key, const QString& text = {}) {
    const QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(), text);
    return BoxTakesShortcut(press);
}

// A standard key may have several bindings, and which ones depends on the platform, so the whole
// list is searched.
bool Binds(QKeySequence::StandardKey key, QKeyCombination combination) {
    return QKeySequence::keyBindings(key).contains(QKeySequence(combination));
}

// Covers the keys named by their key code and not through a standard key: the keypad modifier must
// make no difference, and Shift must not stop Backspace or Return from working. A case with no
// command expects no action at all, which is a different answer from an action that does nothing.
TEST(KeyMap, PhysicalKeysRunTheirCommands) {
    struct Case {
        const char* name;
        QKeyCombination key;
        QString text;
        std::optional<KeyCommand> command; // none: the key goes on to Qt
        int direction = 0;
        bool select = false;
    };
    // Shift+Delete cuts where the platform binds it so, and deletes elsewhere.
    const bool shiftDeleteCuts = Binds(QKeySequence::Cut, Qt::ShiftModifier | Qt::Key_Delete);
    // Ctrl+Alt+Q with the text "@" is typed, while Ctrl+Q with the control character 0x11 is not.
    // The two differ in modifiers as well as in text, so a rule that turned away every press with
    // Ctrl held would lose characters on keyboards that need AltGr.
    const Case cases[] = {
        {"backspace", Qt::Key_Backspace, "\b", KeyCommand::Backspace},
        {"shift backspace", Qt::ShiftModifier | Qt::Key_Backspace, "\b", KeyCommand::Backspace},
        {"delete", Qt::Key_Delete, "\x7f", KeyCommand::Delete},
        {"keypad delete", Qt::KeypadModifier | Qt::Key_Delete, "\x7f", KeyCommand::Delete},
        {"shift delete",
         Qt::ShiftModifier | Qt::Key_Delete,
         {},
         shiftDeleteCuts ? KeyCommand::Cut : KeyCommand::Delete},
        {"return", Qt::Key_Return, "\r", KeyCommand::NewLine},
        {"keypad enter", Qt::KeypadModifier | Qt::Key_Enter, "\r", KeyCommand::NewLine},
        {"shift return breaks the line too", Qt::ShiftModifier | Qt::Key_Return, "\r",
         KeyCommand::NewLine},
        {"keypad left", Qt::KeypadModifier | Qt::Key_Left, {}, KeyCommand::Character, -1},
        {"shift right", Qt::ShiftModifier | Qt::Key_Right, {}, KeyCommand::Character, 1, true},
        {"a letter", Qt::Key_X, "x", KeyCommand::Type},
        {"a capital", Qt::ShiftModifier | Qt::Key_X, "X", KeyCommand::Type},
        {"a letter from AltGr (Ctrl+Alt)", Qt::ControlModifier | Qt::AltModifier | Qt::Key_Q, "@",
         KeyCommand::Type},
        {"a control letter", Qt::ControlModifier | Qt::Key_Q, "\x11", std::nullopt},
        {"a function key", Qt::Key_F5, {}, std::nullopt},
        {"escape", Qt::Key_Escape, "\x1b", std::nullopt},
        {"tab moves the focus", Qt::Key_Tab, "\t", std::nullopt},
        {"shift tab moves it back", Qt::ShiftModifier | Qt::Key_Backtab, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<KeyAction> action = ActionFor(c.key, c.text);
        // Stops the case when only one side has a value. After it, an action that is present means
        // the expected command is present too, so both can be dereferenced below.
        ASSERT_EQ(action.has_value(), c.command.has_value());
        // Both sides are empty here, and there is nothing further to compare.
        if (!action)
            continue;
        EXPECT_EQ(action->command, *c.command);
        // Minus one is backward and one is forward. Commands without a direction are expected to
        // leave it at 0.
        EXPECT_EQ(action->direction, c.direction);
        EXPECT_EQ(action->select, c.select);
    }
}

// Plain characters are kept as well as commands, since a window may have a single letter as its
// shortcut and would otherwise take it while the user types. Ctrl with a letter that runs nothing
// here, function keys, Escape and Tab are left to the window.
TEST(KeyMap, TheBoxKeepsFromTheWindowsShortcutsTheKeysItRuns) {
    struct Case {
        const char* name;
        QKeyCombination key;
        QString text;
        bool kept;
    };
    const Case cases[] = {
        {"copy", Bound(QKeySequence::Copy), {}, true},
        {"paste", Bound(QKeySequence::Paste), {}, true},
        {"undo", Bound(QKeySequence::Undo), {}, true},
        {"select all", Bound(QKeySequence::SelectAll), {}, true},
        {"delete", Qt::Key_Delete, "\x7f", true},
        {"home", Bound(QKeySequence::MoveToStartOfLine), {}, true},
        {"word left", Bound(QKeySequence::MoveToPreviousWord), {}, true},
        {"a letter", Qt::Key_O, "o", true},
        {"a capital", Qt::ShiftModifier | Qt::Key_O, "O", true},
        {"a digit", Qt::Key_7, "7", true},
        {"a blank", Qt::Key_Space, " ", true},
        {"a control letter", Qt::ControlModifier | Qt::Key_O, "\x0f", false},
        {"a function key", Qt::Key_F5, {}, false},
        {"escape", Qt::Key_Escape, "\x1b", false},
        {"tab", Qt::Key_Tab, "\t", false},
        {"close the window", Qt::AltModifier | Qt::Key_F4, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.key.key() == Qt::Key_unknown)
            continue; // the platform has no such key
        EXPECT_EQ(KeptFromShortcuts(c.key, c.text), c.kept);
    }

    // A key kept from the window that the box then ignored would be lost to both.
    for (int k = QKeySequence::UnknownKey + 1; k <= QKeySequence::Cancel; ++k) {
        // The loop counts in int because an enum cannot be incremented, so the value is turned
        // back into a standard key here.
        const auto key = static_cast<QKeySequence::StandardKey>(k);
        for (const QKeySequence& binding : QKeySequence::keyBindings(key)) {
            SCOPED_TRACE(binding.toString().toStdString());
            // Only the first combination of a binding is asked about, and without text, so what is
            // tested is the command and not typing.
            if (KeptFromShortcuts(binding[0])) {
                // The check runs one way: a kept key must have an action. A key that has an action
                // but is not kept does not fail here.
                EXPECT_TRUE(ActionFor(binding[0]).has_value());
            }
        }
    }
}

// The whole string has to pass: "a\x01" is refused for its one control character. Joiners and
// direction marks have no shape of their own but are part of writing in some scripts, so they
// count as typed, while an unassigned code point does not. Empty text is not typing either.
TEST(KeyMap, TypedTextIsTextThatCanBeShown) {
    const struct {
        const char* name;
        QString text;
        bool typed;
    } cases[] = {
        {"a letter", "x", true},
        {"a letter with an accent", QString::fromUtf8("\xC3\xA9"), true},
        {"a surrogate pair", QString::fromUtf8("\xF0\x9F\x93\xA1"), true},
        {"a private-use character", QString(QChar(0xE000)), true},
        {"zero-width joiner and non-joiner", QString(QChar(0x200D)) + QChar(0x200C), true},
        {"left-to-right and right-to-left marks", QString(QChar(0x200E)) + QChar(0x200F), true},
        {"nothing", QString(), false},
        {"a tab", "\t", false},
        {"a carriage return", "\r", false},
        {"delete", "\x7f", false},
        {"a control character among letters", "a\x01", false},
        {"an unassigned code point", QString(QChar(0x0378)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsTypedText(c.text), c.typed);
    }
}

// ---- through the box -----------------------------------------------------------------------

TEST_F(TextBox, TheWindowsShortcutsGetOnlyTheKeysTheBoxLeavesThem) {
    QWidget window;
    // The box and the shortcuts are children of the window, which deletes them when it goes out of
    // scope.
    auto* inBox = new TTextBox(&window);
    auto* copy = new QShortcut(Bound(QKeySequence::Copy), &window);
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), &window);
    auto* letter = new QShortcut(QKeySequence(Qt::Key_O), &window);
    // Each spy counts how often its shortcut fired, so a key taken from the box shows up even if
    // the text happens to look right.
    QSignalSpy copied(copy, &QShortcut::activated);
    QSignalSpy refreshed(refresh, &QShortcut::activated);
    QSignalSpy lettered(letter, &QShortcut::activated);
    window.show();
    window.activateWindow();
    inBox->setFocus();
    // Showing, activating and focusing take effect through events. Without this turn of the loop
    // the box might not have the focus yet, and the shortcuts need an active window to fire.
    QApplication::processEvents();
    ASSERT_TRUE(inBox->hasFocus());

    inBox->SetTextUtf8("abc");
    inBox->SetSelection(0, 2);
    // Other text is placed on the clipboard first, so that finding "ab" there proves the box did
    // the copying.
    QGuiApplication::clipboard()->setText("before");
    const QKeyCombination c = Bound(QKeySequence::Copy);
    QTest::keyClick(inBox, c.key(), c.keyboardModifiers());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ab");
    EXPECT_EQ(copied.count(), 0);
    QTest::keyClick(inBox, Qt::Key_O);
    // The selection of bytes 0 to 2 is still there after copying, so the typed letter replaces
    // "ab" and leaves "oc".
    EXPECT_EQ(inBox->TextUtf8(), "oc");
    EXPECT_EQ(lettered.count(), 0);
    QTest::keyClick(inBox, Qt::Key_F5);
    // The box has no command for F5, so the window's shortcut gets it, and the text stays as it
    // was.
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(inBox->TextUtf8(), "oc");
}

// With a selection, a deleting key removes just that, whatever stretch it would otherwise take.
// Bytes 7 to 9 of "alpha beta gamma" are "et", which leaves "alpha ba gamma"; deleting a word back
// from 9 would have started at 6. The second case selects from right to left, and the caret must
// still end at 7.
TEST_F(TextBox, SelectedTextIsDeletedByTheDeletingKeysAndKeptByTheSelectingOnes) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t anchor, caret;
        QKeyCombination key;
        std::string expectedText;
        std::size_t expectedAnchor, expectedCaret;
    };
    // A selection inside a word and a line, so that deleting from the caret would differ.
    const std::string words = "alpha beta gamma";
    const std::string two = "abcdef\nabcdef";
    const Case cases[] = {
        {"delete word back", words, 7, 9, Bound(QKeySequence::DeleteStartOfWord), "alpha ba gamma",
         7, 7},
        {"delete word forward", words, 9, 7, Bound(QKeySequence::DeleteEndOfWord), "alpha ba gamma",
         7, 7},
        {"delete to line end", two, 1, 3, Bound(QKeySequence::DeleteEndOfLine), "adef\nabcdef", 1,
         1},
        {"shift right extends", two, 1, 4, Bound(QKeySequence::SelectNextChar), two, 1, 5},
        {"shift left shrinks", two, 1, 4, Bound(QKeySequence::SelectPreviousChar), two, 1, 3},
        {"shift backspace", two, 1, 4, Qt::ShiftModifier | Qt::Key_Backspace, "aef\nabcdef", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.key.key() == Qt::Key_unknown)
            continue; // the platform has no such key
        // Every case starts from its own text and selection, so a deletion does not carry over
        // into the next.
        Set(c.text, c.anchor, c.caret);
        PressCombination(c.key);
        EXPECT_EQ(Text(), c.expectedText);
        // Anchor and caret are compared separately, because extending or shrinking a selection
        // must leave the anchor where it was.
        EXPECT_EQ(box.AnchorPosition(), c.expectedAnchor);
        EXPECT_EQ(box.CaretPosition(), c.expectedCaret);
    }
    // Without a selection, Shift+Backspace is Backspace.
    Set("abc", 2, 2);
    PressCombination(Qt::ShiftModifier | Qt::Key_Backspace);
    // The caret at 2 stands after the "b", which is the character removed.
    EXPECT_EQ(Text(), "ac");
}

// Whether the box took a key is read from the event's accepted flag. Moving, selecting and copying
// are taken in both modes; keys marked as editing are taken only when the box can be edited, and
// must leave a read-only text untouched.
TEST_F(TextBox, AReadOnlyBoxLeavesTheEditingKeysToTheWindow) {
    struct Case {
        const char* name;
        QKeyCombination key;
        bool edits;
        // Empty by default, so the rows can leave it out. Only the plain letter needs it, since it
        // is the text that makes it typing.
        QString text = {};
    };
    const Case cases[] = {
        {"right", Bound(QKeySequence::MoveToNextChar), false},
        {"shift down", Bound(QKeySequence::SelectNextLine), false},
        {"end of text", Bound(QKeySequence::MoveToEndOfDocument), false},
        {"page down", Bound(QKeySequence::MoveToNextPage), false},
        {"select all", Bound(QKeySequence::SelectAll), false},
        {"copy", Bound(QKeySequence::Copy), false},
        {"cut", Bound(QKeySequence::Cut), true},
        {"paste", Bound(QKeySequence::Paste), true},
        {"undo", Bound(QKeySequence::Undo), true},
        {"redo", Bound(QKeySequence::Redo), true},
        {"delete word back", Bound(QKeySequence::DeleteStartOfWord), true},
        {"delete word forward", Bound(QKeySequence::DeleteEndOfWord), true},
        {"delete to line end", Bound(QKeySequence::DeleteEndOfLine), true},
        {"enter", Bound(QKeySequence::InsertParagraphSeparator), true},
        {"delete", Bound(QKeySequence::Delete), true},
        {"deselect", Bound(QKeySequence::Deselect), true},
        {"backspace", Qt::Key_Backspace, true},
        {"a letter", Qt::Key_X, true, QStringLiteral("x")},
    };
    // The selection from 2 to 10 used below crosses the break at 7, so copying and cutting have
    // something to work on.
    const std::string text = "one two\nthree four\n";
    QGuiApplication::clipboard()->setText("pasted");
    for (const bool readOnly : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (readOnly ? ", read-only" : ", editable"));
            if (c.key.key() == Qt::Key_unknown)
                continue; // the platform has no such key
            // Mode, text and selection are set again for every case, since in the editable round
            // the case before may have changed the text.
            box.SetReadOnly(readOnly);
            Set(text, 2, 10);
            // The event is made here and not through a helper because its accepted flag is read
            // after delivery. A new key event starts out accepted, so the box has to ignore it for
            // the flag to be false.
            QKeyEvent press(QEvent::KeyPress, c.key.key(), c.key.keyboardModifiers(), c.text);
            QApplication::sendEvent(&box, &press);
            // An editing key goes on to the window from a read-only box; every key the box
            // runs stays with it.
            EXPECT_EQ(press.isAccepted(), !(readOnly && c.edits));
            if (readOnly) {
                // Compared in the read-only round alone, as the same keys are meant to change the
                // text in the other.
                EXPECT_EQ(Text(), text);
            }
        }
    }
}

// Goes forward and back between two boxes, so a Tab that was typed would show twice: the focus
// would stay and a text would grow.
TEST_F(TextBox, TabMovesTheFocusAndLeavesTheText) {
    QWidget window;
    auto* first = new TTextBox(&window);
    // Created second, so it comes after the first in the window's tab order.
    auto* second = new TTextBox(&window);
    // A tab character may still be part of a text that is set. It is only the key that does not
    // insert one.
    first->SetTextUtf8("a\tb");
    window.show();
    window.activateWindow();
    first->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    // Qt reports Shift+Tab as a key of its own, Backtab, with the Shift modifier.
    QTest::keyClick(second, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(first->TextUtf8(), "a\tb");
    EXPECT_EQ(second->TextUtf8(), "");
}

} // namespace
} // namespace quillorn
