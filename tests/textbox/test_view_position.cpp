// The view position: where the view's top stands, how it moves and what it answers, reached
// directly over a laid-out text, and then through the box's page and caret keys.

#include "text_box_fixture.h"
#include "textbox/caret_moves.h"
#include "textbox/view_position.h"

#include <optional>
#include <string>
#include <vector>

namespace quillorn {
namespace {

using TextBox = testing::TextBoxTest;
using testing::Lines;

// Short lines, lines that wrap, a long line cut into slices, empty lines.
TEST_F(TextBox, PageKeysCrossTheWholeText) {
    struct Case {
        const char* name;
        std::string text;
    };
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
        while (box.CaretPosition() != end && presses < 2000) {
            Press(QKeySequence::MoveToNextPage);
            ++presses;
        }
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
    EXPECT_GT(below.bottom(), box.viewport()->height() - below.height() - 2);
    EXPECT_LE(below.bottom(), box.viewport()->height());
    // Far above: the caret's row becomes the first one in view.
    box.SetSelection(text.LineStart(1000), text.LineStart(1000));
    EXPECT_EQ(box.View().FirstVisiblePosition(), text.LineStart(1000));
    EXPECT_LT(box.CaretRect().top(), 2);
}

TEST_F(TextBox, CaretKeysKeepTheCaretInView) {
    Set(Lines(1000), 0, 0);
    Press(QKeySequence::MoveToEndOfDocument);
    EXPECT_TRUE(box.View().LastRowVisible());
    EXPECT_TRUE(box.viewport()->rect().contains(box.CaretRect().center()));
    for (int i = 0; i < 40; ++i)
        Press(QKeySequence::MoveToPreviousLine);
    EXPECT_TRUE(box.viewport()->rect().contains(box.CaretRect().center()));
    Press(QKeySequence::MoveToStartOfDocument);
    EXPECT_EQ(box.View().FirstVisiblePosition(), 0u);
}

} // namespace
} // namespace quillorn
