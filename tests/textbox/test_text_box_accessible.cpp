// The text box as assistive technology reads and edits it: counts, ranges, characters, words and
// lines around an offset, caret and selection in UTF-16 units, edits, geometry, large texts.

#include "accessible_box_fixture.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillorn {
namespace {

using AccessibilityTextBox = testing::AccessibleBoxTest;
using testing::Clef;
using testing::Q;

// Texts with characters of every UTF-8 length and the characters that other tools take for
// line breaks or blanks: each must come back exactly, in its own line.
const std::string TextSamples[] = {
    "",
    "plain ascii",
    "caf\xC3\xA9 na\xC3\xAFve",                               // 2 bytes
    "\xE2\x82\xAC 5 \xE2\x82\xAC",                            // 3 bytes
    "\xF0\x9D\x84\x9E clef \xF0\x90\x90\x80\xF0\x90\x90\x81", // 4 bytes: two units each
    "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\nb\n\n\xF0\x9D\x84\x9E\n",
    "sep\xE2\x80\xA8line\xE2\x80\xA9para\xC2\x85nel\xC2\xA0nbsp\ttab\vvt\fff\xEF\xB7\x90nonchar\n"
    "next line",
    "\n\n",
};

// Tries each pair of start and end that does not cut a surrogate pair, so the work grows with the
// square of the sample's length: samples added to the list should stay short.
TEST_F(AccessibilityTextBox, CountAndAnyRangeOfTheText) {
    for (const std::string& sample : TextSamples) {
        SCOPED_TRACE(sample);
        Show(sample);
        const QString whole = Q(sample);
        // An assertion that ends the test, because the ranges below take their limits from the
        // expected string and mean nothing if the two lengths differ.
        ASSERT_EQ(text->characterCount(), whole.size());
        EXPECT_EQ(text->text(0, text->characterCount()), whole);
        for (int start = 0; start <= whole.size(); ++start) {
            // A start on the low half would split a pair, and this test sets no expectation for
            // that. In the sample that begins with the clef, start 1 is skipped.
            if (start < whole.size() && whole[start].isLowSurrogate())
                continue;
            for (int end = start; end <= whole.size(); ++end) {
                // The size is compared first, since end may equal whole.size(), where there is no
                // character to index. An end equal to start stays in: an empty range must give an
                // empty string, and for the empty sample 0..0 is the one range tried.
                if (end < whole.size() && whole[end].isLowSurrogate())
                    continue;
                EXPECT_EQ(text->text(start, end), whole.mid(start, end - start))
                    << start << ".." << end;
            }
        }
    }
}

// Asks for the line and the character at each offset of two lines that are parted by a single
// '\n'. If one of the other separators were taken for a break, the reported start or end would
// fall inside a line.
TEST_F(AccessibilityTextBox, SeparatorsAndControlsStayInsideTheirLine) {
    const std::string line1 = "sep\xE2\x80\xA8line\xE2\x80\xA9para\xC2\x85nel\xC2\xA0nbsp\t"
                              "tab\vvt\fff\xEF\xB7\x90nonchar\n";
    const std::string line2 = "x\xE2\x80\xA8y";
    Show(line1 + line2);
    const QString first = Q(line1);
    const QString second = Q(line2);
    const int count = static_cast<int>(first.size() + second.size());
    for (int offset = 0; offset < count; ++offset) {
        SCOPED_TRACE(offset);
        const bool inFirst = offset < first.size();
        int start = -1, end = -1;
        // The '\n' belongs to the line it ends, so the end of the first line is also the start of
        // the second. The second line has no break and ends at the count.
        EXPECT_EQ(text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end),
                  inFirst ? first : second);
        EXPECT_EQ(start, inFirst ? 0 : first.size());
        EXPECT_EQ(end, inFirst ? first.size() : count);
        // Taking one unit is enough here because neither line holds a surrogate pair; a four-byte
        // character added to them would break both this and the offset + 1 below.
        const QString expectedChar =
            (inFirst ? first : second).mid(inFirst ? offset : offset - first.size(), 1);
        EXPECT_EQ(text->textAtOffset(offset, QAccessible::CharBoundary, &start, &end),
                  expectedChar);
        EXPECT_EQ(start, offset);
        EXPECT_EQ(end, offset + 1);
    }
}

// Sets each position through one interface and reads it through the other. The literal is split
// before the b because a hex escape takes in all hex digits that follow, so \x9Eb would be read as
// one escape.
TEST_F(AccessibilityTextBox, CaretAndSelectionInUnitsMatchTheBoxInBytes) {
    // a € 𝄞 b \n c: units 0 1 2-3 4 5 6, bytes 0 1 4 8 9 10.
    const std::string sample = "a\xE2\x82\xAC\xF0\x9D\x84\x9E"
                               "b\nc";
    Show(sample);
    // Holds character boundaries only, which is why unit 3 is absent: it lies inside the pair and
    // is tried separately below. The pair moves units by 2 and bytes by 4, from {2, 4} to {4, 8};
    // the last row is the end of the text.
    const struct {
        int units;
        std::size_t bytes;
    } places[] = {{0, 0}, {1, 1}, {2, 4}, {4, 8}, {5, 9}, {6, 10}, {7, 11}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.units);
        text->setCursorPosition(p.units);
        EXPECT_EQ(box->CaretPosition(), p.bytes);
        EXPECT_EQ(text->cursorPosition(), p.units);
        EXPECT_EQ(text->selectionCount(), 0);

        // Equal ends make an empty selection, which is just a caret, so the same place must be
        // read back in units.
        box->SetSelection(p.bytes, p.bytes);
        EXPECT_EQ(text->cursorPosition(), p.units);
    }

    // Never a caret between the halves of a surrogate pair.
    text->setCursorPosition(3);
    // Either side of the pair is accepted, in units here and in bytes below; a change in which way
    // the caret snaps does not fail this test.
    EXPECT_TRUE(text->cursorPosition() == 2 || text->cursorPosition() == 4)
        << text->cursorPosition();
    EXPECT_TRUE(box->CaretPosition() == 4 || box->CaretPosition() == 8) << box->CaretPosition();

    // start and end are in the order the selection is made, while the byte columns run from low to
    // high. The row {4, 2, 4, 8} is the backward one: it covers the pair but is extended towards
    // the front.
    const struct {
        int start, end;
        std::size_t startBytes, endBytes;
    } selections[] = {{0, 7, 0, 11}, {2, 4, 4, 8}, {4, 2, 4, 8}, {1, 6, 1, 10}, {5, 6, 9, 10}};
    for (const auto& s : selections) {
        SCOPED_TRACE(::testing::Message() << s.start << ".." << s.end);
        text->setSelection(0, s.start, s.end);
        EXPECT_EQ(box->SelectionStart(), s.startBytes);
        EXPECT_EQ(box->SelectionEnd(), s.endBytes);
        ASSERT_EQ(text->selectionCount(), 1);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        // Reading a selection gives its ends in rising order, so 4..2 comes back as 2..4. The
        // direction can be told only from the caret.
        EXPECT_EQ(start, std::min(s.start, s.end));
        EXPECT_EQ(end, std::max(s.start, s.end));
        // The caret is where the selection was extended to.
        EXPECT_EQ(text->cursorPosition(), s.end);
        // For the backward row the caret stands at the low end, unit 2, which is byte 4.
        EXPECT_EQ(box->CaretPosition(), s.start < s.end ? s.endBytes : s.startBytes);

        // Dropping the selection must leave the caret at the end it was extended to, not move it
        // to the other end.
        text->removeSelection(0);
        EXPECT_EQ(text->selectionCount(), 0);
        EXPECT_FALSE(box->HasSelection());
        EXPECT_EQ(text->cursorPosition(), s.end);
    }

    // A selection made in the box is seen in units.
    box->SetSelection(9, 1);
    // Byte 9 is unit 5 and byte 1 is unit 1. The second argument carries the caret, so the range
    // reads 1..5 while the cursor is at 1.
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(text->cursorPosition(), 1);
}

// One question about the text around an offset and its full answer. Where there is nothing to
// return, the row expects an empty string with -1 for both start and end.
struct BoundaryCase {
    int offset;
    QAccessible::TextBoundaryType type;
    int direction; // -1 before, 0 at, 1 after
    // In UTF-8, whereas offset, start and end count UTF-16 units.
    const char* expected;
    int start, end;
};

// Runs the rows with expectations that do not stop the test, so one wrong row does not hide the
// next; the trace names the row that failed.
void CheckBoundaries(QAccessibleTextInterface* text, const std::vector<BoundaryCase>& cases) {
    for (const BoundaryCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.direction < 0   ? "before "
                                              : c.direction > 0 ? "after "
                                                                : "at ")
                                          << c.offset << " boundary " << c.type);
        // -7 is neither an offset nor the -1 that stands for no result, so a call that leaves its
        // outputs untouched fails even in rows that expect -1.
        int start = -7, end = -7;
        const QString got = c.direction < 0 ? text->textBeforeOffset(c.offset, c.type, &start, &end)
                            : c.direction > 0
                                ? text->textAfterOffset(c.offset, c.type, &start, &end)
                                : text->textAtOffset(c.offset, c.type, &start, &end);
        EXPECT_EQ(got, QString::fromUtf8(c.expected));
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

constexpr auto Char = QAccessible::CharBoundary;
constexpr auto Word = QAccessible::WordBoundary;
constexpr auto Line = QAccessible::LineBoundary;

TEST_F(AccessibilityTextBox, CharactersAroundAnOffset) {
    // a b ' ' 𝄞 x \n c d: units 0 1 2 3-4 5 6 7 8, 9 in all.
    Show("ab \xF0\x9D\x84\x9Ex\ncd");
    // Offsets 3 and 4 are the two halves of one pair and must give the same character, 3..5. At
    // the end, offset 9, there is no character to return, but the one before it is still "d";
    // offset 10 is past the end and gives nothing.
    CheckBoundaries(text, {
                              {0, Char, 0, "a", 0, 1},
                              {0, Char, -1, "", -1, -1},
                              {0, Char, 1, "b", 1, 2},
                              {3, Char, 0, "\xF0\x9D\x84\x9E", 3, 5},
                              {4, Char, 0, "\xF0\x9D\x84\x9E", 3, 5},
                              {2, Char, 1, "\xF0\x9D\x84\x9E", 3, 5},
                              {5, Char, -1, "\xF0\x9D\x84\x9E", 3, 5},
                              {3, Char, 1, "x", 5, 6},
                              {3, Char, -1, " ", 2, 3},
                              {6, Char, 0, "\n", 6, 7},
                              {5, Char, 1, "\n", 6, 7},
                              {6, Char, 1, "c", 7, 8},
                              {7, Char, -1, "\n", 6, 7},
                              {8, Char, 0, "d", 8, 9},
                              {8, Char, 1, "", -1, -1},
                              {9, Char, 0, "", -1, -1},
                              {9, Char, -1, "d", 8, 9},
                              {10, Char, 0, "", -1, -1},
                          });
}

TEST_F(AccessibilityTextBox, WordsAroundAnOffset) {
    // one ' ' 𐐀𐐁z ' ' two \n three: units 0-2 3 4-8 9 10-12 13 14-18, 19 in all.
    Show("one \xF0\x90\x90\x80\xF0\x90\x90\x81z two\nthree");
    // Two pairs and a z make five units, 4..9. Offset 5 is the low half of the first pair, so the
    // word is found only if pairs are read as whole letters.
    const char* deseret = "\xF0\x90\x90\x80\xF0\x90\x90\x81z";
    // Blanks and line breaks are pieces of their own, and before and after step to the
    // neighbouring piece rather than to the next word of letters: after "two" comes "\n" at
    // 13..14, and only from there "three".
    CheckBoundaries(text, {
                              {0, Word, 0, "one", 0, 3},
                              {1, Word, 0, "one", 0, 3},
                              {0, Word, -1, "", -1, -1},
                              {3, Word, 0, " ", 3, 4},
                              {5, Word, 0, deseret, 4, 9},
                              {4, Word, -1, " ", 3, 4},
                              {6, Word, 1, " ", 9, 10},
                              {9, Word, -1, deseret, 4, 9},
                              {12, Word, 0, "two", 10, 13},
                              {12, Word, 1, "\n", 13, 14},
                              {13, Word, 1, "three", 14, 19},
                              {15, Word, -1, "\n", 13, 14},
                              {19, Word, -1, "three", 14, 19},
                              {16, Word, 1, "", -1, -1},
                          });
}

TEST_F(AccessibilityTextBox, LinesAroundAnOffset) {
    // first \n | second ' ' 𝄞 \n | \n | last: units 0-5 | 6-15 | 16 | 17-20, 21 in all.
    Show("first\nsecond \xF0\x9D\x84\x9E\n\nlast");
    const char* second = "second \xF0\x9D\x84\x9E\n";
    // The empty line consists of its '\n' alone, 16..17. Unlike a character, a line is also found
    // at the very end of the text: offset 21 still answers "last", so a caret standing there has a
    // line.
    CheckBoundaries(text, {
                              {0, Line, 0, "first\n", 0, 6},
                              {0, Line, -1, "", -1, -1},
                              {0, Line, 1, second, 6, 16},
                              {5, Line, 0, "first\n", 0, 6},
                              {6, Line, 0, second, 6, 16},
                              {14, Line, 0, second, 6, 16},
                              {14, Line, -1, "first\n", 0, 6},
                              {14, Line, 1, "\n", 16, 17},
                              {16, Line, 0, "\n", 16, 17},
                              {16, Line, 1, "last", 17, 21},
                              {21, Line, 0, "last", 17, 21},
                              {21, Line, -1, "\n", 16, 17},
                              {21, Line, 1, "", -1, -1},
                          });
}

// One edit of EditBase with the whole text expected after it. Offsets are in units of the unedited
// text.
struct EditCase {
    // Both picks the call in ApplyEdit and labels the trace, so its spelling matters.
    const char* what;
    int start, end; // insertText uses start only
    const char* with;
    const char* expected;
};

// a € 𝄞 b \n c: units 0 1 2-3 4 5 6, 7 in all.
const std::string EditBase = "a\xE2\x82\xAC\xF0\x9D\x84\x9E"
                             "b\nc";
// Shared by the test that edits and the one that must be refused. Replacing 2..5 takes out the
// pair and the b, which leaves a, two euro signs, '\n' and c. Inserted "\r\n" is expected back as
// a plain '\n'. No offset here falls inside the pair.
const EditCase EditCases[] = {
    {"insert", 0, 0, "X",
     "Xa\xE2\x82\xAC\xF0\x9D\x84\x9E"
     "b\nc"},
    {"insert", 4, 4, "\xC3\xA9",
     "a\xE2\x82\xAC\xF0\x9D\x84\x9E\xC3\xA9"
     "b\nc"},
    {"insert", 7, 7, "\n\xF0\x9D\x84\x9E",
     "a\xE2\x82\xAC\xF0\x9D\x84\x9E"
     "b\nc\n\xF0\x9D\x84\x9E"},
    {"insert", 6, 6, "x\r\ny",
     "a\xE2\x82\xAC\xF0\x9D\x84\x9E"
     "b\nx\nyc"},
    {"delete", 2, 4, "",
     "a\xE2\x82\xAC"
     "b\nc"},
    {"delete", 4, 6, "",
     "a\xE2\x82\xAC\xF0\x9D\x84\x9E"
     "c"},
    {"delete", 0, 7, "", ""},
    {"replace", 1, 2, "EUR",
     "aEUR\xF0\x9D\x84\x9E"
     "b\nc"},
    {"replace", 2, 5, "\xE2\x82\xAC", "a\xE2\x82\xAC\xE2\x82\xAC\nc"},
    {"replace", 0, 7, "", ""},
};

// Comparing through string_view compares the characters, not the pointers. A name other than
// "insert" or "delete" ends up as a replace.
void ApplyEdit(QAccessibleEditableTextInterface* edit, const EditCase& c) {
    const QString with = QString::fromUtf8(c.with);
    if (std::string_view(c.what) == "insert")
        edit->insertText(c.start, with);
    else if (std::string_view(c.what) == "delete")
        edit->deleteText(c.start, c.end);
    else
        edit->replaceText(c.start, c.end, with);
}

TEST_F(AccessibilityTextBox, EditingChangesTheBoxText) {
    for (const EditCase& c : EditCases) {
        SCOPED_TRACE(::testing::Message() << c.what << " " << c.start << ".." << c.end);
        // The text is set anew for each case, since the offsets hold for EditBase and not for the
        // result of the case before.
        Show(EditBase);
        ApplyEdit(edit, c);
        EXPECT_EQ(box->TextUtf8(), c.expected);
        // The count is read again after the edit, so a length kept from the old text would show:
        // inserting "X" must turn 7 into 8.
        EXPECT_EQ(text->characterCount(), Q(c.expected).size());
        EXPECT_EQ(text->text(0, text->characterCount()), Q(c.expected));
    }
}

TEST_F(AccessibilityTextBox, EditingIsRefusedWhenReadOnly) {
    // Set before the loop, so the comparison with EditBase also needs Show to fill a box that is
    // read-only.
    box->SetReadOnly(true);
    for (const EditCase& c : EditCases) {
        SCOPED_TRACE(::testing::Message() << c.what << " " << c.start << ".." << c.end);
        Show(EditBase);
        // Puts the caret at a known place, so that an edit which is refused but still moves the
        // caret or selects something is noticed.
        box->SetSelection(1, 1);
        ApplyEdit(edit, c);
        EXPECT_EQ(box->TextUtf8(), EditBase);
        EXPECT_EQ(box->CaretPosition(), 1u);
        EXPECT_FALSE(box->HasSelection());
    }
}

// ---- geometry ------------------------------------------------------------------------------

TEST_F(AccessibilityTextBox, CharacterRectanglesAndOffsetsAtPointsAgree) {
    const std::string sample = "ab" + Clef + "W\xE2\x82\xAC i\nsecond line\n\nlast";
    Show(sample);
    QWidget* viewport = box->viewport();
    // Character rectangles and points are in screen coordinates, so the viewport is mapped to them
    // before comparing.
    const QRect view(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const QString whole = Q(sample);
    for (int offset = 0; offset < whole.size(); ++offset) {
        if (whole[offset].isLowSurrogate() || whole[offset] == u'\n')
            continue;
        SCOPED_TRACE(offset);
        const QRect r = text->characterRect(offset);
        EXPECT_FALSE(r.isEmpty());
        // The whole rectangle must be visible, so the sample has to stay small enough to fit the
        // view without scrolling.
        EXPECT_TRUE(view.contains(r))
            << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        // For the clef this must give the first unit of the pair, offset 2, not 3.
        EXPECT_EQ(text->offsetAtPoint(r.center()), offset);
        // Its right half too is that character, not the next one.
        if (r.width() >= 4) {
            // With a width of 8 and a left edge at 10 the points are at 12 and 15. Below a width
            // of 4 the quarter would be 0 and the points would sit on the very edges.
            const int quarter = r.width() / 4;
            EXPECT_EQ(text->offsetAtPoint(QPoint(r.left() + quarter, r.center().y())), offset);
            EXPECT_EQ(text->offsetAtPoint(QPoint(r.right() - quarter, r.center().y())), offset);
        }
    }
    // The rows follow each other down the view.
    EXPECT_LT(text->characterRect(0).bottom(), text->characterRect(whole.indexOf(u's')).top() + 1);
    // Nothing of the text lies outside the view.
    EXPECT_EQ(text->offsetAtPoint(view.topLeft() - QPoint(5, 5)), -1);
    EXPECT_EQ(text->offsetAtPoint(view.bottomRight() + QPoint(5, 5)), -1);
}

// ---- a large text --------------------------------------------------------------------------

TEST_F(AccessibilityTextBox, SmallRangesOfALargeText) {
    // Every line "𝄞€" + seven digits + '\n': 15 bytes, 11 units.
    constexpr std::size_t Lines = 3'000'000;
    constexpr int LineUnits = 2 + 1 + 7 + 1;
    // Zero padding keeps all lines the same length, as line numbers stay below ten million. Any
    // line can thus be rebuilt from its number and found by multiplication, without a search.
    const auto lineText = [](std::size_t i) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%07zu", i);
        return Clef + "\xE2\x82\xAC" + digits + "\n";
    };
    std::string big;
    big.reserve(Lines * 15);
    for (std::size_t i = 0; i < Lines; ++i)
        big += lineText(i);
    // All offsets below rest on this length, so the test stops if a line is not 15 bytes. The text
    // is moved away next, and the later checks use the product instead.
    ASSERT_EQ(big.size(), Lines * 15);
    box->SetTextUtf8(std::move(big));

    // 33,000,000 units, which fits an int.
    const int count = static_cast<int>(Lines) * LineUnits;
    ASSERT_EQ(text->characterCount(), count);
    for (const std::size_t i : {std::size_t{0}, Lines / 2 + 7, Lines - 1}) {
        SCOPED_TRACE(i);
        const int at = static_cast<int>(i) * LineUnits;
        const QString line = Q(lineText(i));
        EXPECT_EQ(text->text(at, at + LineUnits), line);
        // From inside the euro sign's line to past the next line's pair.
        if (i + 1 < Lines) {
            // Unit 3 is the first digit, after the pair and the euro sign, so the range holds the
            // digits, the '\n' and both halves of the next clef. The last line has no successor
            // and is left out.
            EXPECT_EQ(text->text(at + 3, at + LineUnits + 2), line.mid(3) + Q(Clef));
        }
        int start = -1, end = -1;
        EXPECT_EQ(text->textAtOffset(at + 5, QAccessible::LineBoundary, &start, &end), line);
        EXPECT_EQ(start, at);
        EXPECT_EQ(end, at + LineUnits);
        EXPECT_EQ(text->textAtOffset(at + 1, QAccessible::CharBoundary, &start, &end), Q(Clef));
        EXPECT_EQ(start, at);
        EXPECT_EQ(end, at + 2);
    }
    // The last number is 2999999, so the tail is "99\n".
    EXPECT_EQ(text->text(count - 3, count), Q(lineText(Lines - 1)).right(3));
    // Just before the final '\n', which is one unit and one byte long, so both counts are one
    // short of their totals.
    text->setCursorPosition(count - 1);
    EXPECT_EQ(box->CaretPosition(), Lines * 15 - 1);
    EXPECT_EQ(text->cursorPosition(), count - 1);
}

TEST_F(AccessibilityTextBox, CharactersAndWordsOfOneVeryLongLine) {
    // "𝄞word " again and again without a break: 7 units a round.
    constexpr int Rounds = 300'000;
    // Two units for the clef, four for "word" and one for the blank.
    constexpr int RoundUnits = 7;
    std::string line;
    for (int i = 0; i < Rounds; ++i)
        line += Clef + "word ";
    box->SetTextUtf8(std::move(line));
    ASSERT_EQ(text->characterCount(), Rounds * RoundUnits);
    for (const int round : {0, 1234, Rounds / 2, Rounds - 1}) {
        SCOPED_TRACE(round);
        const int at = round * RoundUnits;
        int start = -1, end = -1;
        EXPECT_EQ(text->textAtOffset(at + 1, QAccessible::CharBoundary, &start, &end), Q(Clef));
        EXPECT_EQ(start, at);
        EXPECT_EQ(end, at + 2);
        // Offset at + 4 is the r; the word runs from at + 2 up to the blank at at + 6.
        EXPECT_EQ(text->textAtOffset(at + 4, QAccessible::WordBoundary, &start, &end), "word");
        EXPECT_EQ(start, at + 2);
        EXPECT_EQ(end, at + 6);
        // The clef is a piece of its own although no blank parts it from "word", unlike the
        // four-byte letters in the word test above, which join the z after them.
        EXPECT_EQ(text->textBeforeOffset(at + 3, QAccessible::WordBoundary, &start, &end), Q(Clef));
        EXPECT_EQ(start, at);
        EXPECT_EQ(end, at + 2);
        EXPECT_EQ(text->textAfterOffset(at + 5, QAccessible::CharBoundary, &start, &end), " ");
        EXPECT_EQ(start, at + 6);
        EXPECT_EQ(end, at + 7);
    }
}

} // namespace
} // namespace quillorn
