// The box and the clipboard: copy, cut and paste with CR LF, a read-only box that copies, and
// the X11 primary selection.

#include "text_box_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <functional>
#include <string>

namespace quillorn {
namespace {

using TextBox = testing::TextBoxTest;
using testing::Emoji;

// Sends simulated key and mouse events to the box and compares what reaches the system clipboard
// with what stays in the text. Offsets count UTF-8 bytes, and lines in the box end in a lone LF,
// which becomes CR LF on the way out. The clipboard outlives each press, so several checks first
// write a marker there, and a result left by an earlier step cannot pass for a new one.
TEST_F(TextBox, ClipboardKeysCopyCutAndPasteWithCrLf) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const QKeySequence& copy : QKeySequence::keyBindings(QKeySequence::Copy)) {
        SCOPED_TRACE(copy.toString().toStdString());
        Set("one\ntwo\n" + Emoji, 2, 9 + 4);
        clipboard->setText("before");
        PressCombination(copy[0]);
        EXPECT_EQ(clipboard->text(), QString::fromUtf8("e\r\ntwo\r\n" + Emoji));
        EXPECT_EQ(Text(), "one\ntwo\n" + Emoji);
    }
    for (const QKeySequence& cut : QKeySequence::keyBindings(QKeySequence::Cut)) {
        SCOPED_TRACE(cut.toString().toStdString());
        // Bytes 2 to 5 hold "e", LF and "t"; cutting them joins "on" to "wo".
        Set("one\ntwo", 2, 5);
        PressCombination(cut[0]);
        EXPECT_EQ(clipboard->text(), "e\r\nt");
        EXPECT_EQ(Text(), "onwo");
    }
    for (const QKeySequence& paste : QKeySequence::keyBindings(QKeySequence::Paste)) {
        SCOPED_TRACE(paste.toString().toStdString());
        // The caret stands between the brackets. CR LF, LF and a lone CR each come in as one LF,
        // so seven bytes go in and the caret moves from 1 to 8.
        Set("[]", 1, 1);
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
        bool editFirst;
        std::size_t anchor, caret;
        QString copied;
    };
    const Case cases[] = {
        {"the whole text, unedited", false, 0, 13, "one\r\ntwo\r\nthree"},
        {"the whole text, edited", true, 0, 14, "Xone\r\ntwo\r\nthree"},
        {"a part", false, 2, 9, "e\r\ntwo\r\nt"},
    };
    const std::function<void()> afterwards[] = {
        [this] { QTest::keyClicks(&box, "typed over"); },
        [this] { box.SetTextUtf8("a new text\n"); },
        [this] { box.Clear(); },
    };
    for (const Case& c : cases) {
        // Each case meets each step on a freshly set text, since the step before has changed the
        // box.
        for (std::size_t then = 0; then < std::size(afterwards); ++then) {
            SCOPED_TRACE(std::string(c.name) + ", then step " + std::to_string(then));
            box.SetTextUtf8("one\ntwo\nthree");
            if (c.editFirst) {
                // The caret goes to the start so that X lands before "one"; the text grows from 13
                // to 14 bytes, hence that case's caret of 14.
                box.SetSelection(0, 0);
                QTest::keyClicks(&box, "X");
            }
            box.SetSelection(c.anchor, c.caret);
            Press(QKeySequence::Copy);
            afterwards[then]();
            // Made afresh each time it is asked for, and the same each time.
            EXPECT_EQ(clipboard->text(), c.copied);
            EXPECT_EQ(clipboard->mimeData()->data("text/plain"), c.copied.toUtf8());
        }
    }
}

TEST_F(TextBox, ReadOnlyBoxCopiesButDoesNotChange) {
    Set("fixed", 0, 5);
    box.SetReadOnly(true);
    // Differs from the selected text, so finding "fixed" afterwards proves that Copy works in a
    // read-only box.
    QGuiApplication::clipboard()->setText("x");
    Press(QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "fixed");
    QTest::keyClicks(&box, "typed");
    Press(QKeySequence::Paste);
    Press(QKeySequence::Delete);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(Text(), "fixed");
}

TEST_F(TextBox, SelectingSetsThePrimarySelectionAndMiddleClickPastesIt) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "this platform has no primary selection";
    Set("pick me\n", 0, 0);
    Press(QKeySequence::SelectNextWord);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), "pick ");
    // The click falls near the bottom of the viewport, below the two rows, and so pastes at the
    // end of the text, after the LF.
    QTest::mouseClick(box.viewport(), Qt::MiddleButton, {},
                      QPoint(100, box.viewport()->height() - 2));
    EXPECT_EQ(Text(), "pick me\npick ");
}

} // namespace
} // namespace quillorn
