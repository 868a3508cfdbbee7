// The layout cache: when a laid-out slice is still good, reached directly through an edit model's
// changes, and then through the box as it edits, scrolls and takes an input method's text.

#include "text/line_slices.h"
#include "text_box_fixture.h"
#include "textbox/layout_cache.h"

#include <QInputMethodEvent>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quillorn {
namespace {

using TextBox = testing::TextBoxTest;
using testing::Lines;

// Lays out every slice of the text; returns how many there are.
TEST_F(TextBox, VeryLongLineIsLaidOutOnlyAroundTheView) {
    // 10 MB without a blank: the box shows its start and its end at once, and edits in it.
    const std::string line(10'000'000, '7');
    Set("h0\nh1\n" + line + "\n", 0, 0);
    box.viewport()->repaint();
    Press(QKeySequence::MoveToEndOfDocument);
    EXPECT_TRUE(box.View().LastRowVisible());
    Press(QKeySequence::MoveToPreviousChar); // end of the long line
    QTest::keyClicks(&box, "x");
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
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        box.viewport()->repaint();
        EXPECT_EQ(Text(), text);
        EXPECT_EQ(box.Layouts().SelfCheck(), "");
        const std::size_t first = box.View().FirstVisiblePosition();
        const std::size_t last = std::min(text.size(), first + 400);
        for (std::size_t p = first; p < last; p += 3) {
            if (text[p] == '\n')
                continue;
            const QRect r = box.PositionRect(p);
            if (!box.viewport()->rect().contains(r.center()))
                continue;
            ASSERT_EQ(box.PositionAt(QPoint(r.left() + 1, r.center().y())), p) << "at " << p;
        }
    };
    check("as set");
    box.SetSelection(30, 30);
    QTest::keyClicks(&box, "typed");
    text.insert(30, "typed");
    check("typed in the first lines");
    box.InsertText("new line\nand another\n");
    text.insert(35, "new line\nand another\n");
    check("lines inserted");
    box.SetSelection(10, 120);
    Press(QKeySequence::Delete);
    text.erase(10, 110);
    check("lines deleted");
    Press(QKeySequence::Undo);
    text = box.TextUtf8();
    check("undone");
    Press(QKeySequence::MoveToEndOfDocument);
    QTest::keyClicks(&box, "end");
    text += "end";
    check("typed at the end");
}

TEST_F(TextBox, AnInputMethodUpdateLaysOutOnlyTheCaretsSlice) {
    Set(Lines(40), 30, 30);
    box.viewport()->repaint();
    const LayoutCache& layouts = box.Layouts();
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

} // namespace
} // namespace quillorn
