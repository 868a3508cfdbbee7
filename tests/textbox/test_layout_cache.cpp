// The layout cache: when a laid-out slice is still good, reached directly through an edit model's
// changes, and then through the box as it edits, scrolls and takes an input method's text.

#include "laid_out_text.h"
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
using testing::LaidOutText;
using testing::Lines;
using testing::Prose;

// Lays out every slice of the text; returns how many there are.
std::size_t LayOutAll(const LaidOutText& t) {
    // Asking the cache for a position lays out the slice there if it is not laid out yet, and Next
    // gives the following slice's start, or NoSlice after the last. Slices that are still good are
    // only passed over, so the change in LayoutsMade around a call tells how many were not.
    std::size_t count = 0;
    for (std::size_t at = 0; at != NoSlice; ++count)
        at = t.cache.Next(t.cache.At(at));
    return count;
}

// The slices of lines `first` to `last` of a text, as cut now.
std::size_t SlicesOfLines(const TextBuffer& text, std::size_t first, std::size_t last) {
    // Counts by cutting the text alone, without the cache, so that the result can serve as the
    // expected number for it.
    std::size_t count = 0;
    const std::size_t end = text.LineEnd(last);
    // The comparison includes the end because an empty line starts and ends at the same position
    // and still has a slice. The next line starts one byte further on and is not counted.
    for (std::size_t at = text.LineStart(first); at != NoSlice && at <= end; ++count)
        at = NextSliceStart(text, SliceAt(text, at));
    return count;
}

// Forty short lines, a line long enough for three slices, ten short lines.
const std::string Sample = Lines(40) + Prose(10000) + "\n" + Lines(10, "end ");
const std::size_t LongLine = Sample.find(Prose(20));

// After an edit the cache must lay out every slice of the lines that now hold the change, and none
// besides. Too many would mean wasted work, too few a stale slice. The cases join, split and move
// cuts, where the lines and slices after the edit are not those from before.
TEST(LayoutCache, AnEditLaysOutAgainOnlyTheLinesItTouched) {
    const struct {
        const char* name;
        std::size_t pos, removed;
        std::string inserted;
    } cases[] = {
        {"a letter typed in a line", Sample.find("line 7"), 0, "x"},
        {"a line broken in two", Sample.find("line 7") + 3, 0, "\n"},
        {"three lines joined",
         Sample.find("line 7") + 2,
         Sample.find("line 10") - Sample.find("line 7"),
         {}},
        {"a word typed into the long line", LongLine + 5000, 0, "word "},
        {"the long line's blanks gone near a cut", LongLine + 4000, 300, std::string(300, 'x')},
        {"a line joined to the long line", LongLine - 1, 1, {}},
        {"the long line split in the middle", LongLine + 6000, 0, "\n"},
        {"the text's start", 0, 0, "start "},
        {"the text's end", Sample.size(), 0, "\nand more"},
        {"every line", 0, Sample.size(), "all new\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaidOutText t(Sample);
        const std::size_t slicesBefore = LayOutAll(t);
        const std::size_t made = t.cache.LayoutsMade();
        // From an empty cache each slice is laid out exactly once, which makes the later
        // difference meaningful.
        ASSERT_EQ(made, slicesBefore);
        const std::optional<Change> change =
            t.model.Replace(c.pos, c.removed, c.inserted, EditKind::Other);
        ASSERT_TRUE(change.has_value());
        // Has to follow the edit at once, before the cache is asked for any position: the slices
        // it holds are still placed by the old text.
        t.cache.Shift(*change);
        // An empty answer means no fault was found. It is asked here, before anything is laid out
        // again, to check the slices that were kept.
        EXPECT_EQ(t.cache.SelfCheck(), "");
        LayOutAll(t);
        const TextBuffer& text = t.Text();
        // The lines are taken from the reported change in the new text. Breaking a line inserts
        // one byte, so the change starts in the first half and ends at the start of the second:
        // two lines, each with its slice. In the long line all of its slices count, not just the
        // one edited.
        EXPECT_EQ(t.cache.LayoutsMade() - made,
                  SlicesOfLines(text, text.LineOf(change->pos),
                                text.LineOf(change->pos + change->inserted)));
        EXPECT_EQ(t.cache.SelfCheck(), "");
    }
}

// The other tests lean on SelfCheck, so it is tested in turn. Four letters replaced by four others
// keep every position and length, and can be found only by comparing the characters themselves.
TEST(LayoutCache, SelfCheckFindsASliceThatAnEditLeftBehind) {
    const struct {
        const char* name;
        std::size_t pos, removed;
        std::string inserted;
    } cases[] = {
        {"other letters, the same length", Sample.find("line 7"), 4, "LINE"},
        {"a letter typed", Sample.find("line 7"), 0, "x"},
        {"a line broken in two", Sample.find("line 7") + 3, 0, "\n"},
        {"a cut moved in the long line", LongLine + 4000, 300, std::string(300, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaidOutText t(Sample);
        LayOutAll(t);
        // The check must be silent before the edit, or its complaint afterwards would prove
        // nothing.
        ASSERT_EQ(t.cache.SelfCheck(), "");
        // The text changes and the cache is not told.
        ASSERT_TRUE(t.model.Replace(c.pos, c.removed, c.inserted, EditKind::Other).has_value());
        EXPECT_NE(t.cache.SelfCheck(), "");
    }
}

// Width, direction and font are changed one at a time, each on top of the last, so a part of the
// style that the cache failed to compare would show as zero slices laid out again.
TEST(LayoutCache, ANewStyleLaysEverySliceOutAgainAndTheSameStyleNone) {
    LaidOutText t(Sample, 200);
    const std::size_t slices = LayOutAll(t);
    const QFont font;
    const auto relaidAfter = [&](const QFont& f, Qt::LayoutDirection direction, int width) {
        t.cache.SetStyle(f, direction, width, nullptr);
        // Read after the style is set, so the difference counts what the walk over the slices had
        // to lay out.
        const std::size_t made = t.cache.LayoutsMade();
        LayOutAll(t);
        return t.cache.LayoutsMade() - made;
    };
    EXPECT_EQ(relaidAfter(font, Qt::LeftToRight, 200), 0u);
    const int rowsAt200 = t.cache.RowsOfLine(40);
    EXPECT_EQ(relaidAfter(font, Qt::LeftToRight, 100), slices);
    EXPECT_GT(t.cache.RowsOfLine(40), rowsAt200);
    EXPECT_EQ(relaidAfter(font, Qt::RightToLeft, 100), slices);
    QFont bold = font;
    // Turned to the opposite of what the default font has, so the two fonts differ in any setup.
    bold.setBold(!font.bold());
    EXPECT_EQ(relaidAfter(bold, Qt::RightToLeft, 100), slices);
    EXPECT_EQ(relaidAfter(bold, Qt::RightToLeft, 100), 0u);
    EXPECT_EQ(t.cache.SelfCheck(), "");
}

// Follows one preedit from a short line to the long one, through an edit, a cleared cache and its
// removal. Only slices that gain or lose it should be laid out again.
TEST(LayoutCache, ThePreeditLivesInTheSliceItIsShownIn) {
    LaidOutText t(Sample);
    LayOutAll(t);
    const auto relaid = [&](auto&& step) {
        const std::size_t made = t.cache.LayoutsMade();
        step();
        LayOutAll(t);
        return t.cache.LayoutsMade() - made;
    };
    // The layout counts in its own indexes and the text in bytes, so the position is converted by
    // the slice before the two are compared.
    const auto preeditAt = [&](std::size_t pos) {
        const LaidOutSlice& s = t.cache.At(pos);
        return s.layout->preeditAreaText() == "xyz" &&
               s.layout->preeditAreaPosition() == s.IndexOf(pos);
    };
    const std::size_t inLine3 = Sample.find("line 3") + 2;
    const std::size_t inLongLine = LongLine + 7000;
    EXPECT_EQ(relaid([&] { t.cache.SetPreedit(inLine3, "xyz"); }), 1u);
    EXPECT_TRUE(preeditAt(inLine3));
    EXPECT_EQ(relaid([&] { t.cache.SetPreedit(inLongLine, "xyz"); }), 2u); // left one, entered one
    EXPECT_TRUE(preeditAt(inLongLine));
    EXPECT_TRUE(t.cache.At(inLine3).layout->preeditAreaText().isEmpty());

    // An edit before it moves it with the text.
    const std::optional<Change> typed =
        t.model.Replace(Sample.find("line 1"), 0, "typed\n", EditKind::Other);
    ASSERT_TRUE(typed.has_value());
    // "typed\n" is six bytes and goes in before the preedit, which is why it is looked for at its
    // old position plus 6 from here on.
    t.cache.Shift(*typed);
    EXPECT_TRUE(preeditAt(inLongLine + 6));
    t.cache.Clear(); // laid out afresh, where the cache now puts it
    EXPECT_TRUE(preeditAt(inLongLine + 6));
    LayOutAll(t);

    // An empty preedit takes the old one away, and the slice that showed it is laid out once more
    // without it.
    EXPECT_EQ(relaid([&] { t.cache.SetPreedit(0, {}); }), 1u);
    EXPECT_TRUE(t.cache.At(inLongLine + 6).layout->preeditAreaText().isEmpty());
    // With none shown, taking it away again must cost nothing.
    EXPECT_EQ(relaid([&] { t.cache.SetPreedit(0, {}); }), 0u);
}

// Pruning is told what to keep by position: the slices in view, everything from the last page's
// start, and the caret's slice. Whether a slice survived is seen by asking for it and watching the
// layout count.
TEST(LayoutCache, PruningKeepsTheViewTheLastPageAndTheCaret) {
    LaidOutText t(Lines(600));
    LayOutAll(t);
    // Makes sure that 600 lines are enough for the cache to want pruning.
    ASSERT_TRUE(t.cache.NeedsPruning());
    const TextBuffer& text = t.Text();
    std::vector<std::size_t> inView;
    for (std::size_t line = 100; line < 110; ++line)
        inView.push_back(text.LineStart(line));
    const std::size_t caret = text.LineStart(300);
    t.cache.Prune(inView, text.LineStart(590), caret);
    EXPECT_FALSE(t.cache.NeedsPruning());

    // Gives 0 for a slice that was kept and 1 for one that was dropped. Asking also puts a dropped
    // slice back, so each line is asked about once.
    const auto relaid = [&](std::size_t line) {
        const std::size_t made = t.cache.LayoutsMade();
        t.cache.At(text.LineStart(line));
        return t.cache.LayoutsMade() - made;
    };
    for (const std::size_t kept : {100, 109, 300, 590, 595, 600}) {
        SCOPED_TRACE(kept);
        EXPECT_EQ(relaid(kept), 0u);
    }
    // Mostly the direct neighbours of what was kept, where a range off by one would show.
    for (const std::size_t dropped : {0, 99, 110, 299, 301, 589}) {
        SCOPED_TRACE(dropped);
        EXPECT_EQ(relaid(dropped), 1u);
    }
    EXPECT_EQ(t.cache.SelfCheck(), "");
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
    // Looks at the line in the buffer directly, avoiding a comparison of the whole text.
    EXPECT_EQ(box.Buffer().Line(2).size(), line.size() + 1);
    EXPECT_EQ(box.Buffer().Line(2).back(), 'x');
    EXPECT_GT(box.RowsOfLine(0), 0);
    // Slices cut from the long line, moved and laid out again around the edit, are all still right.
    Press(QKeySequence::MoveToStartOfDocument);
    // A letter typed at the very start pushes every slice behind it one byte further, including
    // those laid out at the far end.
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
    // Compares the box with `text`, which each step below changes in the same way by hand. An
    // ASSERT that fails in here leaves the lambda only, so the later steps still run.
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        box.viewport()->repaint();
        EXPECT_EQ(Text(), text);
        EXPECT_EQ(box.Layouts().SelfCheck(), "");
        const std::size_t first = box.View().FirstVisiblePosition();
        // Only the part near the view is probed, at every third byte. The text is plain ASCII, so
        // any byte is a character's start.
        const std::size_t last = std::min(text.size(), first + 400);
        for (std::size_t p = first; p < last; p += 3) {
            // A line break has no character of its own to point at.
            if (text[p] == '\n')
                continue;
            const QRect r = box.PositionRect(p);
            if (!box.viewport()->rect().contains(r.center()))
                continue;
            // Goes from a position to its rectangle and back. One pixel right of the left edge is
            // nearer to this character's start than to the next one's, so the answer must be the
            // same position.
            ASSERT_EQ(box.PositionAt(QPoint(r.left() + 1, r.center().y())), p) << "at " << p;
        }
    };
    check("as set");
    box.SetSelection(30, 30);
    QTest::keyClicks(&box, "typed");
    text.insert(30, "typed");
    check("typed in the first lines");
    box.InsertText("new line\nand another\n");
    // Typing five letters at 30 left the caret at 35, which is where the box inserts these lines.
    text.insert(35, "new line\nand another\n");
    check("lines inserted");
    box.SetSelection(10, 120);
    Press(QKeySequence::Delete);
    // The selection from 10 to 120 is 110 bytes long.
    text.erase(10, 110);
    check("lines deleted");
    Press(QKeySequence::Undo);
    // Taken from the box, since how much one undo brings back is not what this test is about. The
    // step checks the layout of whatever text is there now.
    text = box.TextUtf8();
    check("undone");
    Press(QKeySequence::MoveToEndOfDocument);
    QTest::keyClicks(&box, "end");
    text += "end";
    check("typed at the end");
}

// The three updates start a preedit, lengthen it and take it away. Each changes the caret's slice
// only, so each may cost one layout however many lines are in view.
TEST_F(TextBox, AnInputMethodUpdateLaysOutOnlyTheCaretsSlice) {
    Set(Lines(40), 30, 30);
    // Lays out what is in view beforehand, so that the counts below hold only what the updates
    // caused.
    box.viewport()->repaint();
    const LayoutCache& layouts = box.Layouts();
    std::size_t before = layouts.LayoutsMade();
    for (const char* preedit : {"x", "xy", ""}) {
        SCOPED_TRACE(preedit);
        QInputMethodEvent update(QString::fromLatin1(preedit), {});
        QApplication::sendEvent(&box, &update);
        // The slice is needed again when the box paints, so the count is complete only after this.
        box.viewport()->repaint();
        EXPECT_EQ(layouts.LayoutsMade() - before, 1u);
        EXPECT_EQ(layouts.SelfCheck(), "");
        // Moved up each time, so every update is measured by itself.
        before = layouts.LayoutsMade();
    }
    // A preedit is shown but not entered: without a commit the text stays what it was.
    EXPECT_EQ(Text(), Lines(40));
}

} // namespace
} // namespace quillorn
