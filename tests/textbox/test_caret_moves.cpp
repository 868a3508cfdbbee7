// Caret moves: the keys that move the caret, and the moves themselves reached directly over a
// laid-out text, across wrapped rows, lines and the slices of a long line.

#include "laid_out_text.h"
#include "text_box_fixture.h"
#include "textbox/caret_moves.h"

#include <string>
#include <vector>

namespace quillorn {
namespace {

using TextBox = testing::TextBoxTest;
using testing::Emoji;
using testing::LaidOutText;
using testing::Prose;

// Each row gives a name, the text, anchor and caret before the key, the key, then the text, anchor
// and caret expected after it. Offsets count UTF-8 bytes, so a step over the emoji goes from 1 to
// 5. A plain move leaves anchor and caret equal, while a selecting one moves the caret alone,
// which is why "shift left selects back" ends with the anchor at 2 and the caret at 1.
TEST_F(TextBox, StandardKeysMoveAndSelect) {
    // The break is byte 6, the second line starts at 7 and the text ends at 13. Down from 2
    // therefore lands on 7 + 2 = 9, and up from 11, column 4, lands on 4.
    const std::string two = "abcdef\nabcdef";
    const std::string words = "alpha beta gamma";
    ExpectKeys({
        {"right", two, 0, 0, QKeySequence::MoveToNextChar, two, 1, 1},
        {"left at start stays", two, 0, 0, QKeySequence::MoveToPreviousChar, two, 0, 0},
        {"right over a line break", two, 6, 6, QKeySequence::MoveToNextChar, two, 7, 7},
        {"left over a line break", two, 7, 7, QKeySequence::MoveToPreviousChar, two, 6, 6},
        {"right collapses a selection to its end", two, 1, 4, QKeySequence::MoveToNextChar, two, 4,
         4},
        {"left collapses a selection to its start", two, 4, 1, QKeySequence::MoveToPreviousChar,
         two, 1, 1},
        {"shift right selects", two, 2, 2, QKeySequence::SelectNextChar, two, 2, 3},
        {"shift left selects back", two, 2, 2, QKeySequence::SelectPreviousChar, two, 2, 1},
        {"right over a surrogate pair", "a" + Emoji + "b", 1, 1, QKeySequence::MoveToNextChar,
         "a" + Emoji + "b", 5, 5},
        {"left over a surrogate pair", "a" + Emoji + "b", 5, 5, QKeySequence::MoveToPreviousChar,
         "a" + Emoji + "b", 1, 1},
        {"next word", words, 0, 0, QKeySequence::MoveToNextWord, words, 6, 6},
        {"previous word", words, 9, 9, QKeySequence::MoveToPreviousWord, words, 6, 6},
        {"select next word", words, 6, 6, QKeySequence::SelectNextWord, words, 6, 11},
        {"down keeps the column", two, 2, 2, QKeySequence::MoveToNextLine, two, 9, 9},
        {"up keeps the column", two, 11, 11, QKeySequence::MoveToPreviousLine, two, 4, 4},
        {"shift down selects", two, 2, 2, QKeySequence::SelectNextLine, two, 2, 9},
        {"end of row", two, 2, 2, QKeySequence::MoveToEndOfLine, two, 6, 6},
        {"start of row", two, 10, 10, QKeySequence::MoveToStartOfLine, two, 7, 7},
        {"end of text", two, 2, 2, QKeySequence::MoveToEndOfDocument, two, 13, 13},
        {"start of text", two, 10, 10, QKeySequence::MoveToStartOfDocument, two, 0, 0},
        {"select to end of text", two, 2, 2, QKeySequence::SelectEndOfDocument, two, 2, 13},
        {"select all", two, 3, 3, QKeySequence::SelectAll, two, 0, 13},
    });
}

// ---- the moves, reached directly -----------------------------------------------------------

// Short lines, a line that wraps at blanks, one long enough to be cut into slices, one without
// any blank (wrapped anywhere, cut anywhere), an empty line.
std::string MixedText() {
    // The two line breaks in a row make the empty line, and "end" has no break after it, so the
    // last row ends with the text and not with a line break.
    return "short\n" + Prose(300) + "\n" + Prose(9000) + "\n" + std::string(5000, '7') + "\n\nend";
}

// The x is passed in unchanged at every step, so a short or empty row on the way cannot pull the
// caret's column to the left for the rows after it. That is what lets the way up meet the same
// positions as the way down.
TEST(CaretMoves, UpAndDownVisitEveryRowInTurn) {
    const LaidOutText t(MixedText());
    const std::vector<LaidOutText::Row> rows = t.Rows();
    // Guards the test itself: with few rows the text would not have wrapped, and the jumps of 25
    // rows below would be cut short.
    ASSERT_GT(rows.size(), 40u);
    const qreal x = 12;
    std::size_t pos = VerticalMove(t.cache, 0, 0, x); // the first row, at x
    // An x of 12 must land past the first character, otherwise every row would give its start and
    // a lost column would go unnoticed.
    EXPECT_GT(pos, 0u);
    std::vector<std::size_t> visited{pos};
    for (std::size_t i = 1; i < rows.size(); ++i) {
        pos = VerticalMove(t.cache, pos, 1, x);
        visited.push_back(pos);
        // This has to be an assertion that stops the test, because each step starts from the
        // position the one before it returned.
        ASSERT_EQ(RowStart(t.cache, pos), rows[i].start) << "down to row " << i;
    }
    // Down on the last row stays on it; up retraces the same places.
    EXPECT_EQ(RowStart(t.cache, VerticalMove(t.cache, pos, 1, x)), rows.back().start);
    // The decrement sits in the condition because the index is unsigned. With 50 rows the body
    // sees 48 down to 0 and stops before the index could wrap below zero.
    for (std::size_t i = rows.size() - 1; i-- > 0;) {
        pos = VerticalMove(t.cache, pos, -1, x);
        ASSERT_EQ(pos, visited[i]) << "up to row " << i;
    }
    // Here the position is already on the first row, so one more step up must return the same
    // place and not the text's start.
    EXPECT_EQ(VerticalMove(t.cache, pos, -1, x), visited[0]);
    // Several rows at once land where as many single rows do, across slices too.
    for (const std::size_t from : {std::size_t{0}, std::size_t{7}, rows.size() / 2}) {
        SCOPED_TRACE(from);
        // Clamped to the last row, so that the jump has a target among the visited positions. With
        // 41 rows a start at row 20 goes to row 40 and not to 45.
        const std::size_t to = std::min(from + 25, rows.size() - 1);
        EXPECT_EQ(VerticalMove(t.cache, visited[from], static_cast<int>(to - from), x),
                  visited[to]);
        // The difference is unsigned, so it is converted to int before the sign is changed.
        EXPECT_EQ(VerticalMove(t.cache, visited[to], -static_cast<int>(to - from), x),
                  visited[from]);
    }
}

// Every row the layout reports is compared with what RowStart and RowEnd work out from a position
// alone. A row ends in one of three ways: at its line's end, at a blank, or in the middle of a run
// without blanks. The end is checked for the first two.
TEST(CaretMoves, RowStartAndEndBoundEachRow) {
    const LaidOutText t(MixedText());
    const TextBuffer& text = t.Text();
    const std::vector<LaidOutText::Row> rows = t.Rows();
    int wrappedAtBlank = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i << " at " << rows[i].start);
        const std::size_t start = rows[i].start;
        // A row is the last of its line when no row follows it or when the next row starts in
        // another line. The rows of one line may come from several slices, so the line is compared
        // and not the slice.
        const bool lastOfLine =
            i + 1 == rows.size() || text.LineOf(rows[i + 1].start) != text.LineOf(start);
        // The first position that no longer belongs to the row's own characters: the line's end on
        // a last row, the next row's start on the others.
        const std::size_t next = lastOfLine ? text.LineEnd(text.LineOf(start)) : rows[i + 1].start;
        // The position at `next` is left out because on a wrapped row it is the next row's start.
        // In an empty line both positions tried are the same one.
        for (const std::size_t pos : {start, start + (next - start) / 2}) {
            EXPECT_EQ(RowStart(t.cache, pos), start) << pos;
        }
        const std::size_t end = RowEnd(t.cache, start);
        if (lastOfLine) {
            EXPECT_EQ(end, next); // the line's end, before its break
        } else if (text.At(next - 1) == ' ') {
            // Before the blank the row wrapped at, where the caret still shows on this row.
            ++wrappedAtBlank;
            // If the next row starts at 50 and byte 49 is a blank, the end is 49. Position 50
            // would put the caret at the start of the row below.
            EXPECT_EQ(end, next - 1);
            const LaidOutSlice& s = t.cache.At(end);
            // Looks the end up again in its own slice, to prove that the position RowEnd gives is
            // shown on the row it was asked for.
            EXPECT_EQ(s.RowAt(end).lineNumber(), rows[i].number);
        }
    }
    // Keeps the branch above from going untested, should the prose stop wrapping at blanks.
    EXPECT_GT(wrappedAtBlank, 20);
}

// One step must pass everything that is drawn as one character, however many code points it has.
// The accented letter takes three bytes (1 to 4), the flag and the thumb eight (1 to 9), the
// syllable nine (0 to 9). At either end of the text the position stays where it is.
TEST(CaretMoves, CharacterStepsTakeWholeClustersAndLineBreaks) {
    const std::string accent = "e\xCC\x81";                            // e + combining acute
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";       // two regional indicators
    const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";      // a thumb and a skin tone
    const std::string hangul = "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"; // three jamo, one syllable
    const struct {
        const char* name;
        std::string text;
        std::size_t from, next, previous;
    } cases[] = {
        {"a letter", "abc", 1, 2, 0},
        {"an accent joined to its letter", "x" + accent + "y", 1, 4, 0},
        {"after the accented letter", "x" + accent + "y", 4, 5, 1},
        {"a flag", "x" + flag + "y", 1, 9, 0},
        {"a thumb with its skin tone", "x" + thumb + "y", 9, 10, 1},
        {"a Hangul syllable of jamo", hangul + "!", 0, 9, 0},
        {"a line break", "ab\ncd", 2, 3, 1},
        {"after a line break", "ab\ncd", 3, 4, 2},
        {"an empty line", "a\n\nb", 2, 3, 1},
        {"the text's start", "ab", 0, 1, 0},
        {"the text's end", "ab", 2, 2, 1},
        {"a slice's end in a long line", std::string(6000, 'x'), SliceBytes, SliceBytes + 1,
         SliceBytes - 1},
    };
    // The case at SliceBytes steps across the place where two slices meet, in both directions. A
    // neighbour looked up in one slice alone would not be found there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LaidOutText t(c.text);
        // The last argument chooses the kind of step: false for characters, true for words as in
        // the next test.
        EXPECT_EQ(NextCursorPosition(t.cache, t.Text(), c.from, false), c.next);
        EXPECT_EQ(PreviousCursorPosition(t.cache, t.Text(), c.from, false), c.previous);
    }
}

// Forward goes to the next word's start, passing the blanks: from 8 inside "beta" to 11. Backward
// goes to the start of the current word, or of the one before when already at a start: 8 to 6, but
// 6 to 0. A line break is a stop of its own, so from 4 in "one\ntwo" backward gives 3 and not 0.
TEST(CaretMoves, WordStepsStopAtWordStartsAndLineBreaks) {
    const struct {
        const char* name;
        std::string text;
        std::size_t from, next, previous;
    } cases[] = {
        {"inside a word", "alpha beta gamma", 8, 11, 6},
        {"at a word's start", "alpha beta gamma", 6, 11, 0},
        {"in the blanks", "alpha   beta", 6, 8, 0},
        {"to the text's end", "alpha beta", 7, 10, 6},
        {"at a line's end", "one\ntwo", 3, 4, 0},
        {"at a line's start", "one\ntwo", 4, 7, 3},
        {"the text's start and end", "one", 0, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LaidOutText t(c.text);
        EXPECT_EQ(NextCursorPosition(t.cache, t.Text(), c.from, true), c.next);
        EXPECT_EQ(PreviousCursorPosition(t.cache, t.Text(), c.from, true), c.previous);
    }
}

// A place at a word's end still belongs to that word, so 10 in "alpha beta gamma" gives 6 to 10.
// Between blanks the whole run of blanks is taken, 5 to 8. Bounds are byte offsets at whole
// letters: the word of two accented letters around a "t" runs from 2 to 7.
TEST(CaretMoves, TheWordAtAPlace) {
    const struct {
        const char* name;
        std::string text;
        std::size_t at, start, end;
    } cases[] = {
        {"a word's start", "alpha beta gamma", 6, 6, 10},
        {"inside a word", "alpha beta gamma", 8, 6, 10},
        {"a word's end", "alpha beta gamma", 10, 6, 10},
        {"the text's first word", "alpha beta", 0, 0, 5},
        {"the text's end", "alpha beta", 10, 6, 10},
        {"between blanks", "alpha   beta", 6, 5, 8},
        {"a word of several-byte letters", "x \xC3\xA9t\xC3\xA9 y", 4, 2, 7},
        {"a word in the second line", "one\ntwo three", 6, 4, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LaidOutText t(c.text);
        const Selection word = WordAt(t.cache, c.at);
        EXPECT_EQ(word.Start(), c.start);
        EXPECT_EQ(word.End(), c.end);
        EXPECT_EQ(word.anchor, c.start); // selected from its start
    }
}

} // namespace
} // namespace quillorn
