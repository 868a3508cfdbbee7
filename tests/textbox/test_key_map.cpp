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
        bool edits;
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
    QGuiApplication::clipboard()->setText("pasted");
    for (const bool readOnly : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (readOnly ? ", read-only" : ", editable"));
            if (c.key.key() == Qt::Key_unknown)
                continue; // the platform has no such key
            box.SetReadOnly(readOnly);
            Set(text, 2, 10);
            QKeyEvent press(QEvent::KeyPress, c.key.key(), c.key.keyboardModifiers(), c.text);
            QApplication::sendEvent(&box, &press);
            // An editing key goes on to the window from a read-only box; every key the box
            // runs stays with it.
            EXPECT_EQ(press.isAccepted(), !(readOnly && c.edits));
            if (readOnly) {
                EXPECT_EQ(Text(), text);
            }
        }
    }
}

TEST_F(TextBox, TabMovesTheFocusAndLeavesTheText) {
    QWidget window;
    auto* first = new TTextBox(&window);
    auto* second = new TTextBox(&window);
    first->SetTextUtf8("a\tb");
    window.show();
    window.activateWindow();
    first->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(first->TextUtf8(), "a\tb");
    EXPECT_EQ(second->TextUtf8(), "");
}

} // namespace
} // namespace quillorn
