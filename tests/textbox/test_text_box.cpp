// The text box as a person uses it: keys, mouse, undo, clipboard, context menu, scrolling and
// input methods, on the offscreen platform.

#include "textbox/text_box.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillorn {
namespace {

// A box of the size the window gives it at 96 dpi, shown and focused.
class TextBox : public ::testing::Test {
protected:
    // Showing and activating a window take effect through events, so they are processed here,
    // before a test sends its first key or reads a rectangle. The fixed size matters too: the
    // tests on wrapping, paging and the scroll bar count on a view that is narrow and holds a few
    // dozen rows at most.
    void SetUp() override {
        box.resize(240, 322);
        box.show();
        box.activateWindow();
        box.setFocus();
        QApplication::processEvents();
    }
    // Positions are byte offsets into the UTF-8 text, and the anchor may lie after the caret for a
    // selection made backwards. The text goes in first, since the selection refers to it. Setting
    // a text also clears the undo history, so a table of cases can reuse one box without steps
    // left over from the case before.
    void Set(const std::string& text, std::size_t anchor, std::size_t caret) {
        box.SetTextUtf8(text);
        box.SetSelection(anchor, caret);
    }
    // Presses the first key the platform binds to `key`.
    void Press(QKeySequence::StandardKey key) {
        // A platform may bind several sequences to a standard key, or none. The assertion keeps
        // first() from running on an empty list. It returns from this helper alone, so the calling
        // test goes on with the failure recorded; tests that may meet an unbound key go through
        // Bound and skip the case instead.
        const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
        ASSERT_FALSE(bindings.isEmpty()) << "no binding for standard key " << key;
        PressCombination(bindings.first()[0]);
    }
    void PressCombination(QKeyCombination combination) {
        // The click goes straight to the box as a press and a release, with whatever modifiers the
        // combination holds.
        QTest::keyClick(&box, combination.key(), combination.keyboardModifiers());
    }
    std::string Text() const { return box.TextUtf8(); }

    // GoogleTest builds a new fixture for each test, so read-only mode, text and history do not
    // carry over from one test to the next. The clipboard belongs to the application and does
    // carry over, which is why tests put a known text on it first.
    TTextBox box;
};

std::string Lines(int count, const std::string& prefix = "line ") {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += prefix + std::to_string(i) + "\n";
    return text;
}

// ---- keys ----------------------------------------------------------------------------------

struct KeyCase {
    // The name goes into the trace, so that a failure in the shared loop tells which row of the
    // table it came from.
    const char* name;
    std::string text;
    // Byte offsets, not characters. The anchor is the end that stays and the caret the end that
    // moves, so {2, 1} is a selection made to the left.
    std::size_t anchor, caret;
    QKeySequence::StandardKey key;
    std::string expectedText;
    std::size_t expectedAnchor, expectedCaret;
};

// Four bytes in UTF-8, so one caret step over it goes from 1 to 5 in "a" + Emoji + "b". A step
// that stopped at 2, 3 or 4 would split the character.
const std::string Emoji = "\xF0\x9F\x93\xA1"; // U+1F4E1, two UTF-16 units
// Two bytes in UTF-8 but one UTF-16 unit, which tells byte offsets apart from the character counts
// Qt uses.
const std::string Eacute = "\xC3\xA9";

TEST_F(TextBox, StandardKeysMoveSelectAndEdit) {
    // The line break is byte 6, the second line starts at 7 and the text ends at 13. Column 2 is
    // therefore 2 in the first line and 7 + 2 = 9 in the second, which are the numbers in the up
    // and down cases.
    const std::string two = "abcdef\nabcdef";
    // The words start at 0, 6 and 11. Moving by word stops at these starts, so a forward step
    // takes the blank with it: from 6 it selects 6..11, and deleting forward from 6 removes "beta
    // " whole.
    const std::string words = "alpha beta gamma";
    // Each row gives the state before the key and the state after it. Deleting a word back from 9
    // removes "bet" and leaves the "a" of beta, while deleting the selection 1..8 takes "bcdef",
    // the line break and the next "a", which joins the two lines into "abcdef".
    const KeyCase cases[] = {
        {"right", two, 0, 0, QKeySequence::MoveToNextChar, two, 1, 1},
        {"left at start stays", two, 0, 0, QKeySequence::MoveToPreviousChar, two, 0, 0},
        {"right over a line break", two, 6, 6, QKeySequence::MoveToNextChar, two, 7, 7},
        {"left over a line break", two, 7, 7, QKeySequence::MoveToPreviousChar, two, 6, 6},
        {"right collapses a selection to its end", two, 1, 4, QKeySequence::MoveToNextChar, two, 4,
         4},
        {"left collapses a selection to its start", two, 4, 1, QKeySequence::MoveToPreviousChar,
         two, 1, 1},
        {"shift right selects", two, 2, 2, QKeySequence::SelectNextChar, two, 2, 3},
        {"shift left selects back", two, 2, 2, QKeySequence::SelectPreviousChar, two, 2, 1},
        {"right over a surrogate pair", "a" + Emoji + "b", 1, 1, QKeySequence::MoveToNextChar,
         "a" + Emoji + "b", 5, 5},
        {"left over a surrogate pair", "a" + Emoji + "b", 5, 5, QKeySequence::MoveToPreviousChar,
         "a" + Emoji + "b", 1, 1},
        {"next word", words, 0, 0, QKeySequence::MoveToNextWord, words, 6, 6},
        {"previous word", words, 9, 9, QKeySequence::MoveToPreviousWord, words, 6, 6},
        {"select next word", words, 6, 6, QKeySequence::SelectNextWord, words, 6, 11},
        {"down keeps the column", two, 2, 2, QKeySequence::MoveToNextLine, two, 9, 9},
        {"up keeps the column", two, 11, 11, QKeySequence::MoveToPreviousLine, two, 4, 4},
        {"shift down selects", two, 2, 2, QKeySequence::SelectNextLine, two, 2, 9},
        {"end of row", two, 2, 2, QKeySequence::MoveToEndOfLine, two, 6, 6},
        {"start of row", two, 10, 10, QKeySequence::MoveToStartOfLine, two, 7, 7},
        {"end of text", two, 2, 2, QKeySequence::MoveToEndOfDocument, two, 13, 13},
        {"start of text", two, 10, 10, QKeySequence::MoveToStartOfDocument, two, 0, 0},
        {"select to end of text", two, 2, 2, QKeySequence::SelectEndOfDocument, two, 2, 13},
        {"select all", two, 3, 3, QKeySequence::SelectAll, two, 0, 13},
        {"delete", two, 1, 1, QKeySequence::Delete, "acdef\nabcdef", 1, 1},
        {"delete joins lines", two, 6, 6, QKeySequence::Delete, "abcdefabcdef", 6, 6},
        {"delete at end does nothing", two, 13, 13, QKeySequence::Delete, two, 13, 13},
        {"delete removes the selection", two, 1, 8, QKeySequence::Delete, "abcdef", 1, 1},
        {"delete a surrogate pair whole", "a" + Emoji + "b", 1, 1, QKeySequence::Delete, "ab", 1,
         1},
        {"delete word back", words, 9, 9, QKeySequence::DeleteStartOfWord, "alpha a gamma", 6, 6},
        {"delete word forward", words, 6, 6, QKeySequence::DeleteEndOfWord, "alpha gamma", 6, 6},
        {"enter breaks the line", "ab", 1, 1, QKeySequence::InsertParagraphSeparator, "a\nb", 2, 2},
        {"enter replaces the selection", "abcd", 1, 3, QKeySequence::InsertParagraphSeparator,
         "a\nd", 2, 2},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Text and selection are set again for each case, so no case depends on what the one
        // before it left behind.
        Set(c.text, c.anchor, c.caret);
        Press(c.key);
        EXPECT_EQ(Text(), c.expectedText);
        // Both ends are compared, because a caret in the right place can still have a wrong
        // anchor: a move must bring the anchor along, a selecting key must leave it.
        EXPECT_EQ(box.AnchorPosition(), c.expectedAnchor);
        EXPECT_EQ(box.CaretPosition(), c.expectedCaret);
    }
}

TEST_F(TextBox, BackspaceTakesOneCharacterBack) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t anchor, caret;
        std::string expected;
        std::size_t expectedCaret;
    };
    // The caret is expected right after what is left, so the bytes removed can be read off: 3 to 1
    // for the two-byte letter, 5 to 1 for the surrogate pair. The accent case is an e followed by
    // a combining mark of two bytes; Backspace takes the mark and keeps the letter.
    const Case cases[] = {
        {"a letter", "abc", 2, 2, "ac", 1},
        {"at the start nothing", "abc", 0, 0, "abc", 0},
        {"a line break", "ab\ncd", 3, 3, "abcd", 2},
        {"a two-byte letter", "x" + Eacute, 3, 3, "x", 1},
        {"a surrogate pair", "x" + Emoji, 5, 5, "x", 1},
        {"an accent typed after its letter goes alone", "e\xCC\x81", 3, 3, "e", 1},
        {"the selection", "abcdef", 1, 4, "aef", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(c.text, c.anchor, c.caret);
        QTest::keyClick(&box, Qt::Key_Backspace);
        EXPECT_EQ(Text(), c.expected);
        EXPECT_EQ(box.CaretPosition(), c.expectedCaret);
    }
}

// The first combination the platform binds to `key`; Qt::Key_unknown where it binds none.
QKeyCombination Bound(QKeySequence::StandardKey key) {
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    // A default-built combination holds Qt::Key_unknown. The tables below are filled with such
    // values without failing, and their loops check for the key before they press anything.
    return bindings.isEmpty() ? QKeyCombination() : bindings.first()[0];
}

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
    // With 1..3 selected, deleting to the line end must take "bc" and leave "adef". Working from
    // the caret at 3 instead would leave "abc" in the first line.
    const std::string two = "abcdef\nabcdef";
    // In the word cases 7..9 covers the "et" of beta, so both keys leave "ba". Deleting back from
    // a caret at 9 would have taken "bet" and left "a". The second word case has its caret at the
    // front, which shows that the direction of the selection makes no difference.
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
        Set(c.text, c.anchor, c.caret);
        PressCombination(c.key);
        EXPECT_EQ(Text(), c.expectedText);
        EXPECT_EQ(box.AnchorPosition(), c.expectedAnchor);
        EXPECT_EQ(box.CaretPosition(), c.expectedCaret);
    }
    // Without a selection, Shift+Backspace is Backspace.
    Set("abc", 2, 2);
    PressCombination(Qt::ShiftModifier | Qt::Key_Backspace);
    EXPECT_EQ(Text(), "ac");
}

TEST_F(TextBox, AReadOnlyBoxLeavesTheEditingKeysToTheWindow) {
    struct Case {
        const char* name;
        QKeyCombination key;
        // Tells whether a read-only box must turn the key down, not whether the key changes the
        // text in this test: Deselect alters no text and Undo has nothing to undo here, yet both
        // are marked.
        bool edits;
        // The text a key press carries. The event is built by hand below, so a typed letter has to
        // bring its own; the other keys need none.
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
    const std::string text = "one two\nthree four\n";
    // Gives Paste something to insert in the editable round.
    QGuiApplication::clipboard()->setText("pasted");
    // The same keys run in both modes. The editable round shows that the box does take the marked
    // keys, so that turning them down comes from the mode and not from a key it does not know.
    for (const bool readOnly : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (readOnly ? ", read-only" : ", editable"));
            if (c.key.key() == Qt::Key_unknown)
                continue; // the platform has no such key
            box.SetReadOnly(readOnly);
            // Setting text and selection from code works in a read-only box as well. The selection
            // 2..10 runs across the line break, so there is something to copy, cut or replace.
            Set(text, 2, 10);
            // Built by hand instead of through QTest, since the test has to read back from the
            // event whether the box accepted it. The box is a window of its own, so there is no
            // parent widget to take the key after it.
            QKeyEvent press(QEvent::KeyPress, c.key.key(), c.key.keyboardModifiers(), c.text);
            // sendEvent returns after the box has handled the event, so the accepted flag can be
            // read right away.
            QApplication::sendEvent(&box, &press);
            // An editing key goes on to the window from a read-only box; every key the box
            // runs stays with it.
            EXPECT_EQ(press.isAccepted(), !(readOnly && c.edits));
            // In the editable round the marked keys may change the text, so it is compared in the
            // read-only round alone.
            if (readOnly) {
                EXPECT_EQ(Text(), text);
            }
        }
    }
}

TEST_F(TextBox, TypingInsertsAndReplacesTheSelection) {
    // The header line takes bytes 0..8 and its line break is byte 8, so 9 is the start of the
    // empty row after it.
    Set("! header\n", 9, 9);
    QTest::keyClicks(&box, "7000000 1 2");
    EXPECT_EQ(Text(), "! header\n7000000 1 2");
    // Selects "7000000", seven bytes from 9. Typing "14" replaces it, which puts the caret at 9 +
    // 2 = 11: the first letter takes the place of the selection and the second follows it.
    box.SetSelection(9, 16);
    QTest::keyClicks(&box, "14");
    EXPECT_EQ(Text(), "! header\n14 1 2");
    EXPECT_EQ(box.CaretPosition(), 11u);
    // Text that is not a character (a control key's) goes nowhere.
    QTest::keyClick(&box, Qt::Key_F5);
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(Text(), "! header\n14 1 2");
}

TEST_F(TextBox, TabMovesTheFocusAndLeavesTheText) {
    // The fixture's box has no neighbour to hand the focus to, so this test builds a window with
    // two boxes. The window owns them and deletes them when it goes out of scope.
    QWidget window;
    auto* first = new TTextBox(&window);
    auto* second = new TTextBox(&window);
    // The text holds a tab character, which shows that the box keeps tabs it is given although the
    // Tab key inserts none.
    first->SetTextUtf8("a\tb");
    window.show();
    window.activateWindow();
    first->setFocus();
    QApplication::processEvents();
    // The keys below are sent to a named box whether or not it has the focus, so the starting
    // point has to be checked before a change of focus can mean anything.
    ASSERT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    // Shift+Tab reaches a widget as Key_Backtab with the Shift modifier, not as Key_Tab.
    QTest::keyClick(second, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(first->TextUtf8(), "a\tb");
    EXPECT_EQ(second->TextUtf8(), "");
}

// ---- undo ----------------------------------------------------------------------------------

TEST_F(TextBox, UndoAndRedo) {
    Set("start\n", 6, 6);
    // Neither setting a text nor selecting in it counts as a step to undo.
    EXPECT_FALSE(box.CanUndo());

    // Typing merges into one step.
    QTest::keyClicks(&box, "typed words");
    Press(QKeySequence::Undo);
    EXPECT_EQ(Text(), "start\n");
    // Undo brings back the caret as well as the text: 6 is where the typing began.
    EXPECT_EQ(box.CaretPosition(), 6u);
    Press(QKeySequence::Redo);
    EXPECT_EQ(Text(), "start\ntyped words");
    Press(QKeySequence::Undo);

    // Backspaces in a row merge too; moving the caret starts a new step.
    Set("abcdef", 6, 6);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Backspace);
    // The caret move is what separates the two steps. The backspaces turn "abcdef" into "abcd" as
    // one step and the X becomes another, so the first undo removes the X and the second brings
    // back both letters.
    Press(QKeySequence::MoveToStartOfDocument);
    QTest::keyClicks(&box, "X");
    EXPECT_EQ(Text(), "Xabcd");
    Press(QKeySequence::Undo);
    EXPECT_EQ(Text(), "abcd");
    Press(QKeySequence::Undo);
    EXPECT_EQ(Text(), "abcdef");
    // Nothing is left after two undos, which shows that the three edits made exactly two steps.
    EXPECT_FALSE(box.CanUndo());

    // Select All, Delete, one undo brings the whole text back; a new edit drops the redo.
    const std::string big = Lines(20000);
    Set(big, 0, 0);
    Press(QKeySequence::SelectAll);
    Press(QKeySequence::Delete);
    EXPECT_EQ(Text(), "");
    Press(QKeySequence::Undo);
    // Compared inside EXPECT_TRUE because the text is 208,890 bytes long, and EXPECT_EQ would
    // print both sides on a failure.
    EXPECT_TRUE(Text() == big);
    // Undo restores the selection that the deletion replaced, here the whole text.
    EXPECT_EQ(box.SelectionStart(), 0u);
    EXPECT_EQ(box.SelectionEnd(), big.size());
    Press(QKeySequence::Redo);
    EXPECT_EQ(Text(), "");
    Press(QKeySequence::Undo);
    // The undo before it has selected the whole text again, so the z replaces all of it. That is a
    // new edit made while a redo was waiting, and the redo has to go.
    QTest::keyClicks(&box, "z");
    EXPECT_FALSE(box.CanRedo());

    // A new text clears the history.
    box.SetTextUtf8("fresh");
    EXPECT_FALSE(box.CanUndo());
    EXPECT_FALSE(box.CanRedo());
}

// ---- clipboard -----------------------------------------------------------------------------

TEST_F(TextBox, ClipboardKeysCopyCutAndPasteWithCrLf) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Goes through all the bindings of the platform, not just the first, since Copy, Cut and Paste
    // often have a second one such as Ctrl+Insert.
    for (const QKeySequence& copy : QKeySequence::keyBindings(QKeySequence::Copy)) {
        SCOPED_TRACE(copy.toString().toStdString());
        Set("one\ntwo\n" + Emoji, 2, 9 + 4);
        // A known text on the clipboard makes a binding that copies nothing fail. Without it the
        // second binding would pass on what the first one had copied.
        clipboard->setText("before");
        PressCombination(copy[0]);
        // Line breaks are a single LF in the box and CR LF on the clipboard, and the four-byte
        // character comes through whole.
        EXPECT_EQ(clipboard->text(), QString::fromUtf8("e\r\ntwo\r\n" + Emoji));
        EXPECT_EQ(Text(), "one\ntwo\n" + Emoji);
    }
    for (const QKeySequence& cut : QKeySequence::keyBindings(QKeySequence::Cut)) {
        SCOPED_TRACE(cut.toString().toStdString());
        // Bytes 2..5 are "e", the line break and "t". Cutting them joins what is left of the two
        // lines into "onwo".
        Set("one\ntwo", 2, 5);
        PressCombination(cut[0]);
        EXPECT_EQ(clipboard->text(), "e\r\nt");
        EXPECT_EQ(Text(), "onwo");
    }
    for (const QKeySequence& paste : QKeySequence::keyBindings(QKeySequence::Paste)) {
        SCOPED_TRACE(paste.toString().toStdString());
        Set("[]", 1, 1);
        // Holds all three kinds of line break. Each becomes one LF, so seven bytes go in at 1 and
        // the caret ends at 8; a CR LF counted as two breaks would give an extra empty line.
        clipboard->setText("a\r\nb\nc\rd");
        PressCombination(paste[0]);
        EXPECT_EQ(Text(), "[a\nb\nc\nd]");
        EXPECT_EQ(box.CaretPosition(), 8u);
    }
    // Copying nothing leaves the clipboard alone.
    Set("abc", 1, 1);
    clipboard->setText("kept");
    Press(QKeySequence::Copy);
    EXPECT_EQ(clipboard->text(), "kept");
}

// What was copied stays on the clipboard as it was, whether the box shares its text with the
// clipboard (the whole of an unedited text) or the clipboard took a copy.
TEST_F(TextBox, CopiedTextStaysAsCopiedWhateverTheBoxDoesNext) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    struct Case {
        const char* name;
        // When set, an X is typed at the front before copying, so that the text is no longer the
        // one that was set.
        bool editFirst;
        std::size_t anchor, caret;
        QString copied;
    };
    // The text "one\ntwo\nthree" is 13 bytes long and 14 with the X in front, so the first two
    // cases select all of it. Bytes 2..9 in the last case run from the "e" of one to the "t" of
    // three.
    const Case cases[] = {
        {"the whole text, unedited", false, 0, 13, "one\r\ntwo\r\nthree"},
        {"the whole text, edited", true, 0, 14, "Xone\r\ntwo\r\nthree"},
        {"a part", false, 2, 9, "e\r\ntwo\r\nt"},
    };
    // Three ways to change the text after the copy: typing over what is still selected, setting
    // another text, and clearing the box. Each would show in the clipboard if the copy still
    // followed the box.
    const std::function<void()> afterwards[] = {
        [this] { QTest::keyClicks(&box, "typed over"); },
        [this] { box.SetTextUtf8("a new text\n"); },
        [this] { box.Clear(); },
    };
    for (const Case& c : cases) {
        for (std::size_t then = 0; then < std::size(afterwards); ++then) {
            SCOPED_TRACE(std::string(c.name) + ", then step " + std::to_string(then));
            box.SetTextUtf8("one\ntwo\nthree");
            if (c.editFirst) {
                // Selects nothing at the front, so that the X goes in before the text and replaces
                // none of it.
                box.SetSelection(0, 0);
                QTest::keyClicks(&box, "X");
            }
            box.SetSelection(c.anchor, c.caret);
            Press(QKeySequence::Copy);
            afterwards[then]();
            // Made afresh each time it is asked for, and the same each time.
            EXPECT_EQ(clipboard->text(), c.copied);
            // Asks for the same content a second way, as raw bytes, which have to be the UTF-8 of
            // the copied text with its CR LF breaks.
            EXPECT_EQ(clipboard->mimeData()->data("text/plain"), c.copied.toUtf8());
        }
    }
}

TEST_F(TextBox, ReadOnlyBoxCopiesButDoesNotChange) {
    // The whole text stays selected to the end of the test, so a typed letter, Delete or Backspace
    // that got through would visibly remove it.
    Set("fixed", 0, 5);
    box.SetReadOnly(true);
    // A different text first, so that finding "fixed" on the clipboard proves that the copy took
    // place.
    QGuiApplication::clipboard()->setText("x");
    Press(QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "fixed");
    QTest::keyClicks(&box, "typed");
    Press(QKeySequence::Paste);
    Press(QKeySequence::Delete);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(Text(), "fixed");
}

// ---- context menu --------------------------------------------------------------------------

TEST_F(TextBox, ContextMenuOffersQtsTextActionsEnabledAsTheyApply) {
    struct Case {
        const char* name;
        bool selection, undo, clipboardText;
        // Pairs of an action's object name and whether it must be enabled. Looking actions up by
        // name keeps the table independent of their order and their translated texts.
        std::vector<std::pair<const char*, bool>> enabled;
    };
    const Case cases[] = {
        {"nothing selected, nothing to undo, nothing to paste",
         false,
         false,
         false,
         {{"edit-undo", false},
          {"edit-redo", false},
          {"edit-cut", false},
          {"edit-copy", false},
          {"edit-paste", false},
          {"edit-delete", false},
          {"select-all", true}}},
        {"a selection after an edit, text to paste",
         true,
         true,
         true,
         {{"edit-undo", true},
          {"edit-redo", false},
          {"edit-cut", true},
          {"edit-copy", true},
          {"edit-paste", true},
          {"edit-delete", true},
          {"select-all", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of the set-up counts. Setting the text clears the history, the typed x then
        // gives one step to undo, and the selection comes last because typing would have replaced
        // it.
        Set("some text", 0, 0);
        if (c.undo)
            QTest::keyClicks(&box, "x");
        if (c.selection)
            box.SetSelection(0, 4);
        if (c.clipboardText)
            QGuiApplication::clipboard()->setText("clip");
        else
            QGuiApplication::clipboard()->clear();
        // The caller owns the menu it gets, and the unique_ptr deletes it at the end of each turn.
        // It is made after text, history, selection and clipboard are in place, so that its
        // actions reflect them.
        std::unique_ptr<QMenu> menu(box.CreateStandardContextMenu());
        for (const auto& [name, enabled] : c.enabled) {
            SCOPED_TRACE(name);
            auto* action = menu->findChild<QAction*>(QString::fromLatin1(name));
            // A missing action ends the test here, before the pointer is used on the next line.
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->isEnabled(), enabled);
        }
    }

    // Qt's texts with their underlined letters and shortcut hints, in Qt's order.
    std::unique_ptr<QMenu> menu(box.CreateStandardContextMenu());
    // An action's text may carry its shortcut after a tab, as in "&Copy\tCtrl+C". Keeping the part
    // before the tab makes the list the same on platforms with different shortcuts.
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text().section('\t', 0, 0));
    EXPECT_EQ(texts, QStringList({"&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste", "Delete", "-",
                                  "Select All"}));
    auto* copy = menu->findChild<QAction*>("edit-copy");
    ASSERT_NE(copy, nullptr);
    // The platform decides whether context menus show shortcuts, so the hint is checked only where
    // it is to be expected.
    if (QGuiApplication::styleHints()->showShortcutsInContextMenus()) {
        EXPECT_TRUE(copy->text().endsWith(
            QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText)));
    }

    // The actions do what they say.
    Set("keep drop", 4, 9);
    // Each action is taken from a menu made for the current state: reset deletes the old menu, and
    // the undo below needs one made after the deletion. Bytes 4..9 are " drop", so Delete leaves
    // "keep".
    menu.reset(box.CreateStandardContextMenu());
    menu->findChild<QAction*>("edit-delete")->trigger();
    EXPECT_EQ(Text(), "keep");
    menu.reset(box.CreateStandardContextMenu());
    menu->findChild<QAction*>("edit-undo")->trigger();
    EXPECT_EQ(Text(), "keep drop");
    menu.reset(box.CreateStandardContextMenu());
    menu->findChild<QAction*>("select-all")->trigger();
    EXPECT_EQ(box.SelectionEnd() - box.SelectionStart(), 9u);

    // A read-only box offers only Copy and Select All.
    box.SetReadOnly(true);
    menu.reset(box.CreateStandardContextMenu());
    // In a read-only box the action is absent, not merely disabled.
    EXPECT_EQ(menu->findChild<QAction*>("edit-paste"), nullptr);
    EXPECT_NE(menu->findChild<QAction*>("edit-copy"), nullptr);
}

// ---- mouse ---------------------------------------------------------------------------------

TEST_F(TextBox, MousePlacesSelectsAndExtends) {
    // The second line starts at 17, so position 20 used below is the "o" of second, and the
    // Shift+click extends the selection across the line break.
    Set("alpha beta gamma\nsecond line", 0, 0);
    QWidget* view = box.viewport();
    const auto leftOf = [&](std::size_t pos) {
        // The point is one pixel inside the character's left edge and halfway down its row. A
        // point in the right half could be taken for the position after the character. The
        // rectangle is asked for at each call, so it fits the current layout.
        const QRect r = box.PositionRect(pos);
        return QPoint(r.left() + 1, r.center().y());
    };

    QTest::mouseClick(view, Qt::LeftButton, {}, leftOf(6));
    EXPECT_EQ(box.CaretPosition(), 6u);
    EXPECT_FALSE(box.HasSelection());

    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, leftOf(20));
    EXPECT_EQ(box.AnchorPosition(), 6u);
    EXPECT_EQ(box.CaretPosition(), 20u);

    // A drag from one place to another selects between them.
    QTest::mousePress(view, Qt::LeftButton, {}, leftOf(2));
    QTest::mouseMove(view, leftOf(8));
    // Built by hand to say plainly that the left button is held: the event's own button is
    // NoButton, as a move presses none, while its set of held buttons contains LeftButton. That is
    // what makes the move a drag.
    QMouseEvent move(QEvent::MouseMove, leftOf(8), view->mapToGlobal(leftOf(8)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, leftOf(8));
    EXPECT_EQ(box.AnchorPosition(), 2u);
    EXPECT_EQ(box.CaretPosition(), 8u);

    // A double click selects the word under the pointer.
    QTest::mouseDClick(view, Qt::LeftButton, {}, leftOf(8));
    // The word alone is selected, 6..10, without the blank that moving by word would include.
    EXPECT_EQ(box.SelectionStart(), 6u);
    EXPECT_EQ(box.SelectionEnd(), 10u);

    // Below the last row the click lands at the end.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, view->height() - 2));
    EXPECT_EQ(box.CaretPosition(), box.Buffer().Size());
}

TEST_F(TextBox, ADoubleClickAnywhereInAWordAnnouncesTheNewSelectionOnce) {
    const struct {
        const char* where;
        // Position 10 is the blank just after beta. A double click there still selects the word
        // that ends at it.
        std::size_t at;
    } places[] = {{"start", 6}, {"middle", 8}, {"end", 10}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.where);
        // The caret already stands where the pointer will be, so a press that places it there
        // changes nothing, and going from no selection to the word is the one change to announce.
        Set("alpha beta gamma", place.at, place.at);
        const QRect r = box.PositionRect(place.at);
        // Connected after the text and selection are set, so that whatever Set announces is not
        // counted.
        QSignalSpy selectionChanged(&box, &TTextBox::selectionChanged);
        QTest::mouseDClick(box.viewport(), Qt::LeftButton, {},
                           QPoint(r.left() + 1, r.center().y()));
        EXPECT_EQ(box.AnchorPosition(), 6u);
        EXPECT_EQ(box.CaretPosition(), 10u);
        EXPECT_EQ(selectionChanged.count(), 1);
    }
}

TEST_F(TextBox, DragBelowTheBoxScrollsAndSelects) {
    Set(Lines(500), 0, 0);
    QWidget* view = box.viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(1, 10)); // left of the first character
    // Thirty pixels below the view. Moving the pointer once and then holding it still means that
    // any further scrolling has to come from the box itself.
    const QPoint below(10, view->height() + 30);
    QMouseEvent move(QEvent::MouseMove, below, view->mapToGlobal(below), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    // Read after the move, which may itself have scrolled, so that the comparison below measures
    // what happens during the wait.
    const std::size_t first = box.View().FirstVisiblePosition();
    // qWait runs the event loop, without which no timer would fire.
    QTest::qWait(400);
    QTest::mouseRelease(view, Qt::LeftButton, {}, below);
    EXPECT_GT(box.View().FirstVisiblePosition(), first); // the drag timer scrolled on
    // The anchor stays at the start of the text although that place has scrolled out of view.
    EXPECT_EQ(box.AnchorPosition(), 0u);
    EXPECT_GT(box.CaretPosition(), first);
}

TEST_F(TextBox, WheelScrollsByRows) {
    Set(Lines(300), 0, 0);
    EXPECT_EQ(box.View().FirstVisiblePosition(), 0u);
    // Qt counts wheel turns in eighths of a degree, and 120 is one notch of a usual mouse wheel; a
    // negative value scrolls towards the end. The pixel delta is left empty, so the angle is all
    // the box has to go by.
    QWheelEvent down(QPointF(20, 20), box.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box.viewport(), &down);
    // One notch is the platform's number of rows, each a line here.
    const std::size_t rows = static_cast<std::size_t>(QApplication::wheelScrollLines());
    // Lines and rows match here, so scrolling by n rows puts the start of line n at the top. With
    // three rows to a notch that is byte 21, as the first lines take seven bytes each.
    EXPECT_EQ(box.View().FirstVisiblePosition(), box.Buffer().LineStart(rows));
    EXPECT_EQ(box.CaretPosition(), 0u); // the caret stays
    QWheelEvent up(QPointF(20, 20), box.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                   QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box.viewport(), &up);
    EXPECT_EQ(box.View().FirstVisiblePosition(), 0u);

    // Over the scroll bar the wheel scrolls rows too, though the bar counts bytes.
    QScrollBar* bar = box.verticalScrollBar();
    // The position is in the bar's own coordinates, since this event goes to the bar and not to
    // the viewport.
    QWheelEvent overBar(QPointF(2, 20), bar->mapToGlobal(QPointF(2, 20)), QPoint(), QPoint(0, -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &overBar);
    EXPECT_EQ(box.View().FirstVisiblePosition(), box.Buffer().LineStart(rows));

    // The bar's arrows step one row, its track a page.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(box.View().FirstVisiblePosition(), box.Buffer().LineStart(rows + 1));
    // Two steps back from rows + 1 lead to rows - 1, so both arrows are checked, each moving by a
    // whole row.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(box.View().FirstVisiblePosition(), box.Buffer().LineStart(rows - 1));
    // A page is compared in lines and within wide limits, because the number of rows in view
    // depends on the font.
    const std::size_t before = box.Buffer().LineOf(box.View().FirstVisiblePosition());
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const std::size_t after = box.Buffer().LineOf(box.View().FirstVisiblePosition());
    EXPECT_GT(after, before + 5);
    EXPECT_LT(after, before + 30);
    // The bar's thumb follows where the rows took the view.
    EXPECT_EQ(bar->value(), static_cast<int>(box.View().FirstVisiblePosition()));
}

TEST_F(TextBox, SelectingSetsThePrimarySelectionAndMiddleClickPastesIt) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only some platforms, such as X11, keep a primary selection beside the clipboard; elsewhere
    // there is nothing to test.
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "this platform has no primary selection";
    Set("pick me\n", 0, 0);
    // Selecting to the next word from 0 reaches its start at 5, so the blank belongs to the
    // selection.
    Press(QKeySequence::SelectNextWord);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), "pick ");
    // A point below the last row stands for the end of the text, so the paste lands after the
    // final line break.
    QTest::mouseClick(box.viewport(), Qt::MiddleButton, {},
                      QPoint(100, box.viewport()->height() - 2));
    EXPECT_EQ(Text(), "pick me\npick ");
}

// ---- scrolling -----------------------------------------------------------------------------

// The bar comes and goes with the text itself, before any event is handled, so that nothing is
// laid out or painted at a width the box is about to lose.
TEST_F(TextBox, ScrollBarShowsOnlyWhenTheTextDoesNotFit) {
    QScrollBar* bar = box.verticalScrollBar();
    // Measured while the box is still empty and the bar hidden, so this is the width without the
    // bar.
    const int fullWidth = box.viewport()->width();
    struct Case {
        const char* name;
        std::string text;
        bool bar;
    };
    // The order matters: cases with and without the bar alternate from the second on, so the box
    // has to bring the bar in and take it away again, not just start out right.
    const Case cases[] = {
        {"a few lines", "a few\nlines\n", false},
        {"many lines", Lines(200), true},
        {"emptied", "", false},
        // One line that wraps into more rows than fit needs the bar too.
        {"one long line", std::string(5000, 'w'), true},
        {"one short line", "w", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(c.text, 0, 0);
        // Checked before events are processed. A bar that waited for a later event would fail
        // here, and so would the width below, which must shrink by exactly the bar's width.
        EXPECT_EQ(bar->isVisible(), c.bar);
        EXPECT_EQ(bar->maximum() > 0, c.bar);
        EXPECT_EQ(box.viewport()->width(), c.bar ? fullWidth - bar->width() : fullWidth);
        // Handling the resize that comes with the bar must not change the decision, so it is
        // checked once more afterwards.
        QApplication::processEvents();
        EXPECT_EQ(bar->isVisible(), c.bar) << "after the events";
    }
}

TEST_F(TextBox, DraggingTheBarToTheBottomShowsTheLastLine) {
    // Lines of very different lengths, so that bytes and rows do not match; the larger text is
    // counted by the bar in coarser units than bytes.
    for (const int lines : {3000, 60000}) {
        SCOPED_TRACE(lines);
        // Each fiftieth line starts with 3,000 x's and the rest are a few bytes long. The two
        // texts come to about 212 kB and 4.3 MB.
        std::string text;
        for (int i = 0; i < lines; ++i)
            text +=
                (i % 50 == 0 ? std::string(3000, 'x') + " " : "short ") + std::to_string(i) + "\n";
        text += "the last line";
        Set(text, 0, 0);
        QScrollBar* bar = box.verticalScrollBar();
        // Marks the thumb as held, so that the positions set below count as a drag and not as a
        // jump to a value.
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum() / 2);
        // Half the bar has to mean half the bytes, not half the lines. The view starts at a row,
        // so it may be off, but by less than 4,000 bytes, a little more than one of the long
        // lines.
        const std::size_t middle = box.View().FirstVisiblePosition();
        EXPECT_GT(middle, text.size() / 2 - 4000);
        EXPECT_LT(middle, text.size() / 2 + 4000);
        bar->setSliderPosition(bar->maximum());
        bar->setSliderDown(false);
        EXPECT_TRUE(box.View().LastRowVisible());
        const std::size_t firstShown = box.View().FirstVisiblePosition();
        // The text ends in 49 short lines and the last one, so the top of the final page is close
        // to the end in bytes as well.
        EXPECT_GT(firstShown, text.size() - 2000);
        // The view stays put until asked to move: painting and resizing lay out more text.
        box.viewport()->repaint();
        EXPECT_EQ(box.View().FirstVisiblePosition(), firstShown);

        bar->setValue(0);
        EXPECT_EQ(box.View().FirstVisiblePosition(), 0u);
    }
}

TEST_F(TextBox, PageKeysCrossTheWholeText) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Long lines among short ones, so that a page may begin or end inside a line that wraps into
    // many rows.
    std::string mixed;
    for (int i = 0; i < 400; ++i)
        mixed +=
            (i % 37 == 0 ? std::string(2500, 'y') + " " : "") + "row " + std::to_string(i) + "\n";
    const Case cases[] = {{"short lines", Lines(1000)}, {"long lines among short", mixed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(c.text, 0, 0);
        const std::size_t end = box.Buffer().Size();
        int presses = 0;
        // The limit of 2,000 presses ends the loop if a page key stops moving the caret; the check
        // after the loop then fails instead of the test hanging.
        while (box.CaretPosition() != end && presses < 2000) {
            Press(QKeySequence::MoveToNextPage);
            ++presses;
        }
        // The last page must take the caret to the very end of the text, not just into the last
        // row. The way back likewise has to end at 0, with the view at the top.
        EXPECT_EQ(box.CaretPosition(), end);
        EXPECT_TRUE(box.View().LastRowVisible());
        presses = 0;
        while (box.CaretPosition() != 0 && presses < 2000) {
            Press(QKeySequence::MoveToPreviousPage);
            ++presses;
        }
        EXPECT_EQ(box.CaretPosition(), 0u);
        EXPECT_EQ(box.View().FirstVisiblePosition(), 0u);
    }
}

TEST_F(TextBox, PageKeysMoveTheViewAndKeepTheCaretsPlaceOnScreen) {
    Set(Lines(1000), 0, 0);
    for (int i = 0; i < 10; ++i)
        Press(QKeySequence::MoveToNextLine);
    const QRect before = box.CaretRect();
    const std::size_t line = box.Buffer().LineOf(box.CaretPosition());
    Press(QKeySequence::MoveToNextPage);
    // Whole rows scroll, so only the box's top margin may differ.
    EXPECT_NEAR(box.CaretRect().top(), before.top(), 4);
    const std::size_t moved = box.Buffer().LineOf(box.CaretPosition()) - line;
    EXPECT_GT(moved, 5u); // a page of rows, whatever the font
    EXPECT_EQ(box.View().FirstVisiblePosition(), box.Buffer().LineStart(moved));
    Press(QKeySequence::MoveToPreviousPage);
    // Back at the top the match has to be exact, as the view is where it was when the rectangle
    // was taken.
    EXPECT_EQ(box.CaretRect().top(), before.top());
    EXPECT_EQ(box.View().FirstVisiblePosition(), 0u);
    EXPECT_EQ(box.Buffer().LineOf(box.CaretPosition()), line);
}

TEST_F(TextBox, ACaretFarAwayComesIntoViewAtTheEdgeItCameFrom) {
    Set(Lines(5000), 0, 0);
    const TextBuffer& text = box.Buffer();
    // Far below: the caret's row becomes the last one in view.
    box.SetSelection(text.LineStart(2500), text.LineStart(2500));
    const QRect below = box.CaretRect();
    // The caret's bottom must lie within one caret height and two pixels of the lower edge. In a
    // view 320 pixels high with a caret of 16, that is above 302 and at most 320.
    EXPECT_GT(below.bottom(), box.viewport()->height() - below.height() - 2);
    EXPECT_LE(below.bottom(), box.viewport()->height());
    // Far above: the caret's row becomes the first one in view.
    box.SetSelection(text.LineStart(1000), text.LineStart(1000));
    EXPECT_EQ(box.View().FirstVisiblePosition(), text.LineStart(1000));
    // The caret may sit a pixel below the upper edge, but no further down.
    EXPECT_LT(box.CaretRect().top(), 2);
}

TEST_F(TextBox, CaretKeysKeepTheCaretInView) {
    Set(Lines(1000), 0, 0);
    Press(QKeySequence::MoveToEndOfDocument);
    EXPECT_TRUE(box.View().LastRowVisible());
    EXPECT_TRUE(box.viewport()->rect().contains(box.CaretRect().center()));
    // Forty rows are more than a page, which the wheel test puts below 30 lines, so the view has
    // to scroll back up along with the caret.
    for (int i = 0; i < 40; ++i)
        Press(QKeySequence::MoveToPreviousLine);
    EXPECT_TRUE(box.viewport()->rect().contains(box.CaretRect().center()));
    Press(QKeySequence::MoveToStartOfDocument);
    EXPECT_EQ(box.View().FirstVisiblePosition(), 0u);
}

TEST_F(TextBox, VeryLongLineIsLaidOutOnlyAroundTheView) {
    // 10 MB without a blank: the box shows its start and its end at once, and edits in it.
    const std::string line(10'000'000, '7');
    Set("h0\nh1\n" + line + "\n", 0, 0);
    box.viewport()->repaint();
    Press(QKeySequence::MoveToEndOfDocument);
    EXPECT_TRUE(box.View().LastRowVisible());
    Press(QKeySequence::MoveToPreviousChar); // end of the long line
    QTest::keyClicks(&box, "x");
    // The line is one byte longer and ends in x, so the letter went in before the line break and
    // not after it.
    EXPECT_EQ(box.Buffer().Line(2).size(), line.size() + 1);
    EXPECT_EQ(box.Buffer().Line(2).back(), 'x');
    EXPECT_GT(box.RowsOfLine(0), 0);
    // Slices cut from the long line, moved and laid out again around the edit, are all still right.
    Press(QKeySequence::MoveToStartOfDocument);
    QTest::keyClicks(&box, "y");
    box.viewport()->repaint();
    EXPECT_EQ(box.Layouts().SelfCheck(), "");
}

TEST_F(TextBox, EditsKeepTheLayoutOfEveryLineRight) {
    // Lines of different lengths, some wrapping, so that a layout left over from before an edit
    // would put characters in the wrong place.
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += std::string(static_cast<std::size_t>(i * 7 % 45), static_cast<char>('a' + i % 26)) +
                " " + std::to_string(i) + "\n";
    Set(text, 0, 0);
    box.viewport()->repaint();
    // The string text is the model of what the box should hold. Each step below makes the same
    // edit in both, then calls this to compare them and to check the layouts; an edit made in one
    // of them alone would fail here.
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        box.viewport()->repaint();
        EXPECT_EQ(Text(), text);
        EXPECT_EQ(box.Layouts().SelfCheck(), "");
        const std::size_t first = box.View().FirstVisiblePosition();
        // Looks at no more than 400 bytes from the first visible one, which keeps the check quick.
        const std::size_t last = std::min(text.size(), first + 400);
        for (std::size_t p = first; p < last; p += 3) {
            if (text[p] == '\n')
                continue;
            // Goes from position to rectangle and back to position. A layout left from before an
            // edit would bring back another position. The text is plain ASCII, so each byte is a
            // place the caret can stand.
            const QRect r = box.PositionRect(p);
            // Positions outside the view are passed over, as a point there does not stand for a
            // character on screen.
            if (!box.viewport()->rect().contains(r.center()))
                continue;
            ASSERT_EQ(box.PositionAt(QPoint(r.left() + 1, r.center().y())), p) << "at " << p;
        }
    };
    check("as set");
    box.SetSelection(30, 30);
    QTest::keyClicks(&box, "typed");
    // Five bytes typed at 30 leave the caret at 35, which is why the next insertion goes into the
    // model at 35.
    text.insert(30, "typed");
    check("typed in the first lines");
    box.InsertText("new line\nand another\n");
    text.insert(35, "new line\nand another\n");
    check("lines inserted");
    box.SetSelection(10, 120);
    Press(QKeySequence::Delete);
    // The selection 10..120 is 110 bytes long; erase takes a start and a length.
    text.erase(10, 110);
    check("lines deleted");
    Press(QKeySequence::Undo);
    // Taken afresh from the box, so that the layouts are checked against the text the undo left.
    text = box.TextUtf8();
    check("undone");
    Press(QKeySequence::MoveToEndOfDocument);
    QTest::keyClicks(&box, "end");
    text += "end";
    check("typed at the end");
}

// ---- input methods and exact text ----------------------------------------------------------

TEST_F(TextBox, InputMethodPreeditShowsAndCommitInserts) {
    Set("ab", 1, 1);
    // Stands for a composition in progress: a pre-edit text and nothing committed yet.
    QInputMethodEvent preedit(QStringLiteral("e"), {});
    QApplication::sendEvent(&box, &preedit);
    EXPECT_EQ(Text(), "ab"); // pre-edit text is shown, not stored
    // The input method is told the stored text and the caret in it, without the pre-edit text that
    // it supplied itself.
    EXPECT_EQ(box.inputMethodQuery(Qt::ImSurroundingText).toString(), "ab");
    EXPECT_EQ(box.inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
    EXPECT_TRUE(box.inputMethodQuery(Qt::ImEnabled).toBool());

    QInputMethodEvent commit;
    // The committed letter is two bytes long, so the caret goes from 1 to 3.
    commit.setCommitString(QString::fromUtf8(Eacute));
    QApplication::sendEvent(&box, &commit);
    EXPECT_EQ(Text(), "a" + Eacute + "b");
    EXPECT_EQ(box.CaretPosition(), 3u);

    // A commit that replaces text before the caret (a compose sequence's first key).
    QInputMethodEvent replace;
    // Replaces one unit that starts one before the caret. Input methods count in UTF-16 units, so
    // this 1 covers the accented letter, which is two bytes in the box; taking it as a byte count
    // would cut the letter in half.
    replace.setCommitString(QStringLiteral("E"), -1, 1);
    QApplication::sendEvent(&box, &replace);
    EXPECT_EQ(Text(), "aEb");
}

TEST_F(TextBox, AMousePressEndsThePreeditAndTheCaretIsDrawnWhereItIs) {
    // The second line starts at 11, so position 14, where the click goes, is the "o" of second. It
    // is outside the line that holds the pre-edit text.
    Set("alpha beta\nsecond line", 2, 2);
    QInputMethodEvent preedit(QStringLiteral("xyz"), {});
    QApplication::sendEvent(&box, &preedit);
    EXPECT_NE(box.CaretRect(), box.PositionRect(2, false)); // drawn after the pre-edit text

    const QRect target = box.PositionRect(14);
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {},
                      QPoint(target.left() + 1, target.center().y()));
    EXPECT_EQ(box.CaretPosition(), 14u);
    EXPECT_EQ(Text(), "alpha beta\nsecond line"); // no input method here to commit anything
    // With the pre-edit gone the caret is drawn at its stored position again, without the shift
    // seen above.
    EXPECT_EQ(box.CaretRect().topLeft(), box.PositionRect(14, false).topLeft());
    // The surrounding text is the caret's own line, so it follows the caret to the second one.
    EXPECT_EQ(box.inputMethodQuery(Qt::ImSurroundingText).toString(), "second line");

    // What shows is what the same text and caret show without any pre-edit.
    const QImage after = box.viewport()->grab().toImage();
    box.SetTextUtf8("alpha beta\nsecond line");
    box.SetSelection(14, 14);
    EXPECT_EQ(after, box.viewport()->grab().toImage());
}

TEST_F(TextBox, AnInputMethodUpdateLaysOutOnlyTheCaretsSlice) {
    Set(Lines(40), 30, 30);
    // Painting first lays out all that is in view, so the count below starts from a settled state.
    box.viewport()->repaint();
    const LayoutCache& layouts = box.Layouts();
    // A running total of layouts made. It is read again at the end of each turn, so that each
    // update is measured by itself.
    std::size_t before = layouts.LayoutsMade();
    for (const char* preedit : {"x", "xy", ""}) {
        SCOPED_TRACE(preedit);
        QInputMethodEvent update(QString::fromLatin1(preedit), {});
        QApplication::sendEvent(&box, &update);
        box.viewport()->repaint();
        EXPECT_EQ(layouts.LayoutsMade() - before, 1u);
        EXPECT_EQ(layouts.SelfCheck(), "");
        before = layouts.LayoutsMade();
    }
    EXPECT_EQ(Text(), Lines(40));
}

TEST_F(TextBox, EveryCharacterStaysInsideItsLine) {
    // Characters other text boxes take for line or paragraph breaks, or change on the way out.
    const std::string special[] = {
        "\xE2\x80\xA8", // line separator
        "\xE2\x80\xA9", // paragraph separator
        "\xC2\x85",     // next line
        "\xC2\xA0",     // no-break space
        "\t",           "\v", "\f",
        "\xEF\xB7\x90", // noncharacter U+FDD0
        Emoji,
    };
    for (const std::string& c : special) {
        // Several of these characters are invisible, so the trace prints them in escaped form.
        SCOPED_TRACE(::testing::PrintToString(c));
        // The character stands inside the first and the third line, with a plain line between
        // them.
        const std::string text = "! a" + c + "b\n# Hz\n7000000 x" + c + "y\n";
        box.SetTextUtf8(text);
        EXPECT_EQ(Text(), text);
        // A character taken for a line break would split both lines that hold it and make the
        // count 5.
        EXPECT_EQ(box.Buffer().Count(), 3u);
        EXPECT_EQ(box.Buffer().Line(2), "7000000 x" + c + "y");

        // The same through the clipboard, both ways.
        box.Clear();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
        box.Paste();
        EXPECT_EQ(Text(), text);
        box.SelectAll();
        box.Copy();
        // Just the three real line breaks become CR LF; the special character passes through as it
        // was.
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  QString::fromUtf8("! a" + c + "b\r\n# Hz\r\n7000000 x" + c + "y\r\n"));
        // Makes the box lay out and draw these characters as well, not just store them.
        box.viewport()->repaint();
    }
}

} // namespace
} // namespace quillorn
