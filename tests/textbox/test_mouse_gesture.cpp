// The mouse in the box: a click places the caret, Shift+click and a drag extend the selection, a
// drag beyond the box scrolls, a double click selects a word and a drag after it goes by words.

#include "laid_out_text.h"
#include "text_box_fixture.h"
#include "textbox/caret_moves.h"
#include "textbox/mouse_gesture.h"

#include <QMouseEvent>
#include <QSignalSpy>

namespace quillorn {
namespace {

using TextBox = testing::TextBoxTest;
using testing::LaidOutText;
using testing::Lines;

TEST(MouseGesture, ADragAfterADoubleClickGoesByWholeWords) {
    // alpha 0..5, beta 6..10, gamma 11..16, delta 17..22
    const LaidOutText t("alpha beta gamma delta");
    const struct {
        const char* name;
        std::size_t to;
        Selection expected;
    } cases[] = {
        {"within the word", 8, {6, 10}},           {"into the next word", 13, {6, 16}},
        {"to the next word's start", 11, {6, 16}}, {"into a word two on", 19, {6, 22}},
        {"to the text's end", 22, {6, 22}},        {"into the word before", 2, {10, 0}},
        {"to the text's start", 0, {10, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MouseGesture mouse;
        ASSERT_EQ(mouse.DoubleClick(WordAt(t.cache, 8)), (Selection{6, 10}));
        EXPECT_EQ(mouse.DragTo(c.to, {6, 10}, t.cache, t.Text()), c.expected);
        EXPECT_TRUE(mouse.Dragging());
    }
    // A press starts a drag by characters again.
    MouseGesture mouse;
    mouse.DoubleClick(WordAt(t.cache, 8));
    EXPECT_EQ(mouse.Press(3, false, {6, 10}), Selection::At(3));
    EXPECT_EQ(mouse.DragTo(13, Selection::At(3), t.cache, t.Text()), (Selection{3, 13}));
    EXPECT_EQ(mouse.Press(19, true, {3, 13}), (Selection{3, 19}));
    mouse.Release();
    EXPECT_FALSE(mouse.Dragging());
}

TEST_F(TextBox, MousePlacesSelectsAndExtends) {
    Set("alpha beta gamma\nsecond line", 0, 0);
    QWidget* view = box.viewport();
    const auto leftOf = [&](std::size_t pos) {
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
    QMouseEvent move(QEvent::MouseMove, leftOf(8), view->mapToGlobal(leftOf(8)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, leftOf(8));
    EXPECT_EQ(box.AnchorPosition(), 2u);
    EXPECT_EQ(box.CaretPosition(), 8u);

    // A double click selects the word under the pointer.
    QTest::mouseDClick(view, Qt::LeftButton, {}, leftOf(8));
    EXPECT_EQ(box.SelectionStart(), 6u);
    EXPECT_EQ(box.SelectionEnd(), 10u);

    // Below the last row the click lands at the end.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, view->height() - 2));
    EXPECT_EQ(box.CaretPosition(), box.Buffer().Size());
}

TEST_F(TextBox, ADoubleClickAnywhereInAWordAnnouncesTheNewSelectionOnce) {
    const struct {
        const char* where;
        std::size_t at;
    } places[] = {{"start", 6}, {"middle", 8}, {"end", 10}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.where);
        Set("alpha beta gamma", place.at, place.at);
        const QRect r = box.PositionRect(place.at);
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
    const QPoint below(10, view->height() + 30);
    QMouseEvent move(QEvent::MouseMove, below, view->mapToGlobal(below), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    const std::size_t first = box.View().FirstVisiblePosition();
    QTest::qWait(400);
    QTest::mouseRelease(view, Qt::LeftButton, {}, below);
    EXPECT_GT(box.View().FirstVisiblePosition(), first); // the drag timer scrolled on
    EXPECT_EQ(box.AnchorPosition(), 0u);
    EXPECT_GT(box.CaretPosition(), first);
}

} // namespace
} // namespace quillorn
