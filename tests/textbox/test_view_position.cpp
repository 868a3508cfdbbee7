// The view position: where the view's top stands, how it moves and what it answers, reached
// directly over a laid-out text, and then through the box's page and caret keys.

#include "laid_out_text.h"
#include "text_box_fixture.h"
#include "textbox/caret_moves.h"
#include "textbox/view_position.h"

#include <optional>
#include <string>
#include <vector>

namespace quillorn {
namespace {

using TextBox = testing::TextBoxTest;
using testing::LaidOutText;
using testing::Lines;
using testing::Prose;

// Short lines, lines that wrap, a long line cut into slices, empty lines.
std::string MixedText() {
    return Lines(12) + Prose(700) + "\n" + Prose(9500) + "\n\n" + Lines(30, "tail ");
}

// Where the view's top stands when row `row` of the text is the first one in view, whole.
ViewPosition::Top TopAtRow(const LaidOutText& t, const LaidOutText::Row& row) {
    const LaidOutSlice& s = t.cache.At(row.slice);
    return {row.slice, row.number == 0 ? 0 : t.cache.TextTop(s) + s.layout->lineAt(row.number).y()};
}

void ExpectTop(const ViewPosition::Top& got, const ViewPosition::Top& expected) {
    EXPECT_EQ(got.slice, expected.slice);
    EXPECT_NEAR(got.offset, expected.offset, 0.01);
}

TEST(ViewPosition, ScrollingByRowsStepsOverWholeRowsBothWays) {
    const LaidOutText t(MixedText());
    const std::vector<LaidOutText::Row> rows = t.Rows();
    ViewPosition view(t.cache, t.Text());
    view.SetHeight(150);
    const ViewPosition::Top last = view.LastPageTop();

    // Down a row at a time: each row in turn is the first in view, whole, until the last page.
    std::size_t row = 0;
    for (;;) {
        view.ScrollByRows(1);
        if (view.LastRowVisible())
            break;
        ++row;
        SCOPED_TRACE(::testing::Message() << "down to row " << row);
        ASSERT_LT(row, rows.size());
        ExpectTop(view.Current(), TopAtRow(t, rows[row]));
        ASSERT_EQ(view.FirstVisiblePosition(), rows[row].start);
    }
    ExpectTop(view.Current(), last);
    EXPECT_GT(row, rows.size() / 2);
    view.ScrollByRows(1);
    ExpectTop(view.Current(), last);

    // Up again: the row cut at the top of the last page first, then every row back to the start.
    for (std::size_t i = row + 1; i-- > 0;) {
        view.ScrollByRows(-1);
        SCOPED_TRACE(::testing::Message() << "up to row " << i);
        ExpectTop(view.Current(), TopAtRow(t, rows[i]));
    }
    EXPECT_TRUE(view.AtStart());
    view.ScrollByRows(-1);
    EXPECT_TRUE(view.AtStart());

    // Many rows at once land where as many single rows do.
    view.ScrollByRows(20);
    ExpectTop(view.Current(), TopAtRow(t, rows[20]));
    view.ScrollByRows(-13);
    ExpectTop(view.Current(), TopAtRow(t, rows[7]));
}

TEST(ViewPosition, TheLastPageIsAskedWithoutMovingTheView) {
    const LaidOutText t(MixedText());
    ViewPosition view(t.cache, t.Text());
    view.SetHeight(150);
    view.ScrollByRows(5);
    const ViewPosition::Top before = view.Current();
    const ViewPosition::Top last = view.LastPageTop();
    ExpectTop(view.Current(), before);
    EXPECT_FALSE(view.LastRowVisible());

    view.ToEnd();
    ExpectTop(view.Current(), last);
    EXPECT_TRUE(view.LastRowVisible());
    EXPECT_EQ(view.FirstVisiblePosition(), view.FirstVisiblePosition(last));
    // Scrolled back one pixel, the last row is cut.
    view.ScrollByPixels(-1);
    EXPECT_FALSE(view.LastRowVisible());
    // No empty space below the last row: scrolling further down stays on the last page.
    view.ScrollByPixels(500);
    ExpectTop(view.Current(), last);

    // A text that fits is its own last page.
    const LaidOutText small("two\nlines");
    ViewPosition fits(small.cache, small.Text());
    fits.SetHeight(150);
    ExpectTop(fits.LastPageTop(), {});
    EXPECT_TRUE(fits.LastRowVisible());
    fits.ScrollByRows(3);
    EXPECT_TRUE(fits.AtStart());
}

TEST(ViewPosition, ShowAtTopPutsTheRowThereUnlessTheEndIsNear) {
    const LaidOutText t(MixedText());
    const TextBuffer& text = t.Text();
    ViewPosition view(t.cache, t.Text());
    view.SetHeight(150);
    const std::size_t longLine = text.LineStart(13);
    for (const std::size_t pos : {std::size_t{0}, text.LineStart(5) + 3, text.LineStart(12) + 250,
                                  longLine + 4093, longLine + 4200, longLine + 9000}) {
        SCOPED_TRACE(pos);
        view.ShowAtTop(pos);
        EXPECT_EQ(view.FirstVisiblePosition(), RowStart(t.cache, pos));
        EXPECT_FALSE(view.LastRowVisible());
    }
    view.ShowAtTop(text.Size() - 3);
    ExpectTop(view.Current(), view.LastPageTop());
}

TEST(ViewPosition, AnEditKeepsTheSameTextAtTheTop) {
    const std::string text = Lines(200);
    struct Case {
        const char* name;
        std::size_t pos, removed;
        std::string inserted;
        std::string expectedTop; // the text the view starts with after the edit
    };
    const std::size_t line50 = text.find("line 50\n");
    const std::size_t line60 = text.find("line 60\n");
    const Case cases[] = {
        {"lines inserted above", text.find("line 10\n"), 0, "new\nlines\nhere\n", "line 50\n"},
        {"lines removed above",
         text.find("line 10\n"),
         text.find("line 20\n") - text.find("line 10\n"),
         {},
         "line 50\n"},
        {"the top line's start typed into", line50, 0, "x", "xline 50\n"},
        {"an edit below the top", line60, 8, "changed\n", "line 50\n"},
        {"the top's line removed with those above it",
         text.find("line 40\n"),
         text.find("line 52\n") - text.find("line 40\n"),
         {},
         "line 52\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaidOutText t(text);
        ViewPosition view(t.cache, t.Text());
        view.SetHeight(150);
        view.ShowAtTop(line50);
        ASSERT_EQ(view.FirstVisiblePosition(), line50);
        const std::optional<Change> change =
            t.model.Replace(c.pos, c.removed, c.inserted, EditKind::Other);
        ASSERT_TRUE(change.has_value());
        // As the box follows an edit: the cache first, then the view.
        t.cache.Shift(*change);
        view.FollowChange(*change);
        EXPECT_EQ(t.Text().Text(view.FirstVisiblePosition(), c.expectedTop.size()), c.expectedTop);
    }
}

TEST(ViewPosition, ARowComesIntoViewWithAsLittleMovementAsItTakes) {
    const LaidOutText t(MixedText());
    const std::vector<LaidOutText::Row> rows = t.Rows();
    ViewPosition view(t.cache, t.Text());
    view.SetHeight(150);
    view.ScrollByRows(10);
    const ViewPosition::Top at10 = view.Current();
    const auto box = [&](std::size_t row) {
        return view.CaretBox(rows[row].start, 0, false, 1, 10);
    };
    // Rows in view stay where they are.
    std::size_t lastWhole = 10;
    while (box(lastWhole + 1).bottom() < 150)
        ++lastWhole;
    for (const std::size_t row : {std::size_t{10}, lastWhole}) {
        view.ScrollRowIntoView(rows[row].start);
        ExpectTop(view.Current(), at10);
    }
    // The row below the view comes in at the bottom: the view moves down by less than a row.
    const int below = box(lastWhole + 1).bottom();
    view.ScrollRowIntoView(rows[lastWhole + 1].start);
    EXPECT_LE(box(lastWhole + 1).bottom(), 150);
    EXPECT_GE(box(lastWhole + 1).bottom(), 150 - 2);
    EXPECT_LT(below - box(lastWhole + 1).bottom(), box(lastWhole + 1).height() + 1);
    // The row above comes in at the top.
    view.ScrollRowIntoView(rows[9].start);
    ExpectTop(view.Current(), TopAtRow(t, rows[9]));
}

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
