// The text box as a person edits it: the editing keys, typing, undo and the exact text kept,
// through the box's wiring on the offscreen platform. Each part of the box has its own file
// beside this one.

#include "text_box_fixture.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quillorn {
namespace {

using TextBox = testing::TextBoxTest;
using testing::Eacute;
using testing::Emoji;
using testing::Lines;

TEST_F(TextBox, StandardKeysEdit) {
    const std::string two = "abcdef\nabcdef";
    const std::string words = "alpha beta gamma";
    ExpectKeys({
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
    });
}

TEST_F(TextBox, BackspaceTakesOneCharacterBack) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t anchor, caret;
        std::string expected;
        std::size_t expectedCaret;
    };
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

TEST_F(TextBox, TypingInsertsAndReplacesTheSelection) {
    Set("! header\n", 9, 9);
    QTest::keyClicks(&box, "7000000 1 2");
    EXPECT_EQ(Text(), "! header\n7000000 1 2");
    box.SetSelection(9, 16);
    QTest::keyClicks(&box, "14");
    EXPECT_EQ(Text(), "! header\n14 1 2");
    EXPECT_EQ(box.CaretPosition(), 11u);
    // Text that is not a character (a control key's) goes nowhere.
    QTest::keyClick(&box, Qt::Key_F5);
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(Text(), "! header\n14 1 2");
}

TEST_F(TextBox, UndoAndRedo) {
    Set("start\n", 6, 6);
    EXPECT_FALSE(box.CanUndo());

    // Typing merges into one step.
    QTest::keyClicks(&box, "typed words");
    Press(QKeySequence::Undo);
    EXPECT_EQ(Text(), "start\n");
    EXPECT_EQ(box.CaretPosition(), 6u);
    Press(QKeySequence::Redo);
    EXPECT_EQ(Text(), "start\ntyped words");
    Press(QKeySequence::Undo);

    // Backspaces in a row merge too; moving the caret starts a new step.
    Set("abcdef", 6, 6);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Backspace);
    Press(QKeySequence::MoveToStartOfDocument);
    QTest::keyClicks(&box, "X");
    EXPECT_EQ(Text(), "Xabcd");
    Press(QKeySequence::Undo);
    EXPECT_EQ(Text(), "abcd");
    Press(QKeySequence::Undo);
    EXPECT_EQ(Text(), "abcdef");
    EXPECT_FALSE(box.CanUndo());

    // Select All, Delete, one undo brings the whole text back; a new edit drops the redo.
    const std::string big = Lines(20000);
    Set(big, 0, 0);
    Press(QKeySequence::SelectAll);
    Press(QKeySequence::Delete);
    EXPECT_EQ(Text(), "");
    Press(QKeySequence::Undo);
    EXPECT_TRUE(Text() == big);
    EXPECT_EQ(box.SelectionStart(), 0u);
    EXPECT_EQ(box.SelectionEnd(), big.size());
    Press(QKeySequence::Redo);
    EXPECT_EQ(Text(), "");
    Press(QKeySequence::Undo);
    QTest::keyClicks(&box, "z");
    EXPECT_FALSE(box.CanRedo());

    // A new text clears the history.
    box.SetTextUtf8("fresh");
    EXPECT_FALSE(box.CanUndo());
    EXPECT_FALSE(box.CanRedo());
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
        SCOPED_TRACE(::testing::PrintToString(c));
        const std::string text = "! a" + c + "b\n# Hz\n7000000 x" + c + "y\n";
        box.SetTextUtf8(text);
        EXPECT_EQ(Text(), text);
        EXPECT_EQ(box.Buffer().Count(), 3u);
        EXPECT_EQ(box.Buffer().Line(2), "7000000 x" + c + "y");

        // The same through the clipboard, both ways.
        box.Clear();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
        box.Paste();
        EXPECT_EQ(Text(), text);
        box.SelectAll();
        box.Copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  QString::fromUtf8("! a" + c + "b\r\n# Hz\r\n7000000 x" + c + "y\r\n"));
        box.viewport()->repaint();
    }
}

} // namespace
} // namespace quillorn
