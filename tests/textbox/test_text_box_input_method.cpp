// The box and input methods: the pre-edit text shown at the caret, commits, and a mouse press
// that ends a pre-edit.

#include "text_box_fixture.h"

#include <QImage>
#include <QInputMethodEvent>

namespace quillorn {
namespace {

using TextBox = testing::TextBoxTest;
using testing::Eacute;

TEST_F(TextBox, InputMethodPreeditShowsAndCommitInserts) {
    Set("ab", 1, 1);
    QInputMethodEvent preedit(QStringLiteral("e"), {});
    QApplication::sendEvent(&box, &preedit);
    EXPECT_EQ(Text(), "ab"); // pre-edit text is shown, not stored
    EXPECT_EQ(box.inputMethodQuery(Qt::ImSurroundingText).toString(), "ab");
    EXPECT_EQ(box.inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
    EXPECT_TRUE(box.inputMethodQuery(Qt::ImEnabled).toBool());

    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(Eacute));
    QApplication::sendEvent(&box, &commit);
    EXPECT_EQ(Text(), "a" + Eacute + "b");
    EXPECT_EQ(box.CaretPosition(), 3u);

    // A commit that replaces text before the caret (a compose sequence's first key).
    QInputMethodEvent replace;
    replace.setCommitString(QStringLiteral("E"), -1, 1);
    QApplication::sendEvent(&box, &replace);
    EXPECT_EQ(Text(), "aEb");
}

TEST_F(TextBox, AMousePressEndsThePreeditAndTheCaretIsDrawnWhereItIs) {
    Set("alpha beta\nsecond line", 2, 2);
    QInputMethodEvent preedit(QStringLiteral("xyz"), {});
    QApplication::sendEvent(&box, &preedit);
    EXPECT_NE(box.CaretRect(), box.PositionRect(2, false)); // drawn after the pre-edit text

    const QRect target = box.PositionRect(14);
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {},
                      QPoint(target.left() + 1, target.center().y()));
    EXPECT_EQ(box.CaretPosition(), 14u);
    EXPECT_EQ(Text(), "alpha beta\nsecond line"); // no input method here to commit anything
    EXPECT_EQ(box.CaretRect().topLeft(), box.PositionRect(14, false).topLeft());
    EXPECT_EQ(box.inputMethodQuery(Qt::ImSurroundingText).toString(), "second line");

    // What shows is what the same text and caret show without any pre-edit.
    const QImage after = box.viewport()->grab().toImage();
    box.SetTextUtf8("alpha beta\nsecond line");
    box.SetSelection(14, 14);
    EXPECT_EQ(after, box.viewport()->grab().toImage());
}

} // namespace
} // namespace quillorn
