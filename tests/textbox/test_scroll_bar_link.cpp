// The scroll bar in bytes: when it shows, where dragging it takes the view, and its arrows, track
// and the wheel stepping whole rows.

#include "text_box_fixture.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <string>

namespace quillorn {
namespace {

using TextBox = testing::TextBoxTest;
using testing::Lines;

TEST_F(TextBox, WheelScrollsByRows) {
    Set(Lines(300), 0, 0);
    EXPECT_EQ(box.View().FirstVisiblePosition(), 0u);
    QWheelEvent down(QPointF(20, 20), box.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box.viewport(), &down);
    // One notch is the platform's number of rows, each a line here.
    const std::size_t rows = static_cast<std::size_t>(QApplication::wheelScrollLines());
    EXPECT_EQ(box.View().FirstVisiblePosition(), box.Buffer().LineStart(rows));
    EXPECT_EQ(box.CaretPosition(), 0u); // the caret stays
    QWheelEvent up(QPointF(20, 20), box.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                   QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box.viewport(), &up);
    EXPECT_EQ(box.View().FirstVisiblePosition(), 0u);

    // Over the scroll bar the wheel scrolls rows too, though the bar counts bytes.
    QScrollBar* bar = box.verticalScrollBar();
    QWheelEvent overBar(QPointF(2, 20), bar->mapToGlobal(QPointF(2, 20)), QPoint(), QPoint(0, -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &overBar);
    EXPECT_EQ(box.View().FirstVisiblePosition(), box.Buffer().LineStart(rows));

    // The bar's arrows step one row, its track a page.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(box.View().FirstVisiblePosition(), box.Buffer().LineStart(rows + 1));
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(box.View().FirstVisiblePosition(), box.Buffer().LineStart(rows - 1));
    const std::size_t before = box.Buffer().LineOf(box.View().FirstVisiblePosition());
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const std::size_t after = box.Buffer().LineOf(box.View().FirstVisiblePosition());
    EXPECT_GT(after, before + 5);
    EXPECT_LT(after, before + 30);
    // The bar's thumb follows where the rows took the view.
    EXPECT_EQ(bar->value(), static_cast<int>(box.View().FirstVisiblePosition()));
}

// The bar comes and goes with the text itself, before any event is handled, so that nothing is
// laid out or painted at a width the box is about to lose.
TEST_F(TextBox, ScrollBarShowsOnlyWhenTheTextDoesNotFit) {
    QScrollBar* bar = box.verticalScrollBar();
    const int fullWidth = box.viewport()->width();
    struct Case {
        const char* name;
        std::string text;
        bool bar;
    };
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
        EXPECT_EQ(bar->isVisible(), c.bar);
        EXPECT_EQ(bar->maximum() > 0, c.bar);
        EXPECT_EQ(box.viewport()->width(), c.bar ? fullWidth - bar->width() : fullWidth);
        QApplication::processEvents();
        EXPECT_EQ(bar->isVisible(), c.bar) << "after the events";
    }
}

TEST_F(TextBox, DraggingTheBarToTheBottomShowsTheLastLine) {
    // Lines of very different lengths, so that bytes and rows do not match; the larger text is
    // counted by the bar in coarser units than bytes.
    for (const int lines : {3000, 60000}) {
        SCOPED_TRACE(lines);
        std::string text;
        for (int i = 0; i < lines; ++i)
            text +=
                (i % 50 == 0 ? std::string(3000, 'x') + " " : "short ") + std::to_string(i) + "\n";
        text += "the last line";
        Set(text, 0, 0);
        QScrollBar* bar = box.verticalScrollBar();
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum() / 2);
        const std::size_t middle = box.View().FirstVisiblePosition();
        EXPECT_GT(middle, text.size() / 2 - 4000);
        EXPECT_LT(middle, text.size() / 2 + 4000);
        bar->setSliderPosition(bar->maximum());
        bar->setSliderDown(false);
        EXPECT_TRUE(box.View().LastRowVisible());
        const std::size_t firstShown = box.View().FirstVisiblePosition();
        EXPECT_GT(firstShown, text.size() - 2000);
        // The view stays put until asked to move: painting and resizing lay out more text.
        box.viewport()->repaint();
        EXPECT_EQ(box.View().FirstVisiblePosition(), firstShown);

        bar->setValue(0);
        EXPECT_EQ(box.View().FirstVisiblePosition(), 0u);
    }
}

} // namespace
} // namespace quillorn
