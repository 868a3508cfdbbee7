/*
 * Holds TextBuffer, which keeps its text in pieces, against plain strings that get the same edits.
 * Tables cover lines, edits and UTF-16 counts, mostly through oracle::Compare, which answers with
 * an empty string when buffer and plain text agree. Other tests look at what a plain string cannot
 * show: how many pieces there are, how long a line's view holds, and what a shared text keeps
 * after later changes. Random edits and a run of SimplifyLines over a buffer cut into many pieces
 * close the file.
 */
#include "core/errors.h"
#include "core/line_filter.h"
#include "oracles/line_filter_oracle.h"
#include "oracles/text_buffer_oracle.h"
#include "oracles/text_lines.h"
#include "text/text_buffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quillorn {
namespace {

// Stops the build, with a plain message, if TextBuffer no longer offers what the line filter needs
// from a source.
static_assert(LineSource<TextBuffer>);

// Copies each line, because the view Line() gives for a line across pieces holds only until the
// next call.
std::vector<std::string> LinesOf(const TextBuffer& buffer, std::size_t n) {
    std::vector<std::string> lines;
    for (std::size_t j = 0; j < n; ++j) {
        lines.emplace_back(buffer.Line(j));
    }
    return lines;
}

// Looks at the number of calls alone, so tests can tell how the text is stored as well as what it
// says.
std::size_t ChunkCount(const TextBuffer& buffer) {
    std::size_t n = 0;
    buffer.ForEachChunk(0, buffer.Size(), [&n](std::string_view) { ++n; });
    return n;
}

// The two line counts differ when the text ends in a break: "a\n" has the lines "a" and "" but a
// `count` of 1. The empty text has one empty line and a `count` of 0.
struct LinesCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines; // BreakCount() + 1 of them
    std::size_t count;              // lines as the commands see them
};

class TextBufferLines : public testing::TestWithParam<LinesCase> {};

TEST_P(TextBufferLines, LinesAndCommandLinesDifferOnlyInTheTrailingEmptyLine) {
    const LinesCase& c = GetParam();
    const TextBuffer buffer(c.text);
    EXPECT_EQ(buffer.BreakCount() + 1, c.lines.size());
    EXPECT_EQ(LinesOf(buffer, c.lines.size()), c.lines);
    EXPECT_EQ(buffer.Count(), c.count);
    EXPECT_EQ(buffer.Line(c.lines.size()), "") << "past the end reads as empty";
    EXPECT_EQ(buffer.Line(c.lines.size() + 5), "");
    EXPECT_EQ(buffer.LineStart(0), 0u);
    EXPECT_EQ(buffer.LineEnd(buffer.BreakCount()), c.text.size());
    EXPECT_EQ(buffer.LineOf(c.text.size()), buffer.BreakCount());
    EXPECT_EQ(oracle::Compare(buffer, oracle::PlainText{c.text}), "");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextBufferLines,
    testing::Values(LinesCase{"Empty", "", {""}, 0}, LinesCase{"OneLetter", "a", {"a"}, 1},
                    LinesCase{"LetterBreak", "a\n", {"a", ""}, 1},
                    LinesCase{"LetterTwoBreaks", "a\n\n", {"a", "", ""}, 2},
                    LinesCase{"BreakOnly", "\n", {"", ""}, 1},
                    LinesCase{"TwoLines", "ab\ncd", {"ab", "cd"}, 2},
                    LinesCase{"CarriageReturnIsNoBreak", "a\rb\n", {"a\rb", ""}, 1}),
    [](const testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

// One edit for both the buffer and the plain text, by byte offset. `insert` decides whether
// `bytes` or `len` is read.
struct Edit {
    bool insert;
    std::size_t pos;
    std::string bytes; // inserted
    std::size_t len;   // erased
};

Edit Ins(std::size_t pos, std::string bytes) {
    return {true, pos, std::move(bytes), 0};
}
Edit Del(std::size_t pos, std::size_t len) {
    return {false, pos, {}, len};
}

struct EditCase {
    const char* name;
    std::string start;
    std::vector<Edit> edits;
    std::string expected;
};

class TextBufferEdits : public testing::TestWithParam<EditCase> {};

// Comparing after every edit, not just at the end, names the first edit that goes wrong and
// catches errors that a later erase would hide.
TEST_P(TextBufferEdits, MatchesThePlainTextAfterEveryEdit) {
    const EditCase& c = GetParam();
    TextBuffer buffer(c.start);
    oracle::PlainText plain{c.start};
    for (std::size_t i = 0; i < c.edits.size(); ++i) {
        const Edit& e = c.edits[i];
        if (e.insert) {
            buffer.Insert(e.pos, e.bytes);
            plain.Insert(e.pos, e.bytes);
        } else {
            buffer.Erase(e.pos, e.len);
            plain.Erase(e.pos, e.len);
        }
        ASSERT_EQ(oracle::Compare(buffer, plain), "") << "after edit " << i;
    }
    EXPECT_EQ(buffer.Text(), c.expected);
}

// EraseAcrossPieceBoundaries step by step: the first insert gives "01AB\nC23\n5678\n", the second
// puts "xy" at 9, before the '5', and erasing 9 bytes from 1 takes everything from '1' through
// 'x', leaving "0y5678\n". In EraseIsClippedToTheText the first erase leaves 3 bytes, so the one
// at 9 starts past the end and does nothing.
INSTANTIATE_TEST_SUITE_P(
    Edits, TextBufferEdits,
    testing::Values(
        EditCase{"InsertAtStart", "ab\ncd", {Ins(0, "x\n")}, "x\nab\ncd"},
        EditCase{"InsertInMiddle", "ab\ncd", {Ins(1, "x\ny")}, "ax\nyb\ncd"},
        EditCase{"InsertAtEnd", "ab\ncd", {Ins(5, "\n")}, "ab\ncd\n"},
        EditCase{"InsertIntoEmpty", "", {Ins(0, "a\nb")}, "a\nb"},
        EditCase{"EraseAtStart", "ab\ncd", {Del(0, 1)}, "b\ncd"},
        EditCase{"EraseTheBreakJoinsLines", "ab\ncd", {Del(2, 1)}, "abcd"},
        EditCase{"EraseAcrossBreaks", "a\nb\nc\nd", {Del(1, 4)}, "a\nd"},
        EditCase{"EraseAtEnd", "ab\ncd\n", {Del(5, 1)}, "ab\ncd"},
        EditCase{"EraseIsClippedToTheText", "ab\ncd", {Del(3, 100), Del(9, 2)}, "ab\n"},
        EditCase{"EraseEverythingThenType", "ab\ncd", {Del(0, 5), Ins(0, "z")}, "z"},
        EditCase{"EraseAcrossPieceBoundaries",
                 "0123\n5678\n",
                 {Ins(2, "AB\nC"), Ins(9, "xy"), Del(1, 9)},
                 "0y5678\n"},
        EditCase{"EraseWholePiecesOnly", "abcd", {Ins(2, "XY"), Del(2, 2)}, "abcd"},
        EditCase{
            "InsertAtPieceBoundary", "abcd", {Ins(2, "XY"), Ins(2, "1"), Ins(5, "2")}, "ab1XY2cd"},
        EditCase{"TypingOnAfterAnEditElsewhere",
                 "ab\ncd",
                 {Ins(1, "x"), Ins(5, "y"), Ins(2, "z"), Ins(8, "\n")},
                 "axzb\ncyd\n"},
        EditCase{"EmptyInsertAndEmptyEraseChangeNothing", "ab", {Ins(1, ""), Del(1, 0)}, "ab"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(TextBuffer, TypingOnAtOnePlaceLengthensOnePiece) {
    TextBuffer buffer(std::string("ab\ncd"));
    for (char c : std::string("xyz\nw")) {
        // The text starts with 5 bytes, so size minus 5 is what has been typed so far: the offsets
        // are 1, 2, 3 and so on, each right behind the last byte typed. Any other place would
        // start a new piece.
        buffer.Insert(buffer.Size() == 5 ? 1 : 1 + buffer.Size() - 5, std::string(1, c));
    }
    EXPECT_EQ(buffer.Text(), "axyz\nwb\ncd");
    EXPECT_EQ(ChunkCount(buffer), 3u) << "before, typed, after";
}

TEST(TextBuffer, LineSpanningPiecesIsAssembledAndStaysValidUntilTheNextLine) {
    TextBuffer buffer(std::string("abc\ndef\nghi\n"));
    buffer.Insert(5, "X");  // "dXef": three pieces
    buffer.Insert(10, "Y"); // "ghYi"
    const std::string_view line1 = buffer.Line(1);
    EXPECT_EQ(line1, "dXef");
    EXPECT_EQ(buffer.Line(2), "gYhi");
    EXPECT_EQ(buffer.Line(0), "abc");
    EXPECT_EQ(buffer.Line(1), "dXef");
}

TEST(TextBuffer, InsertingItsOwnLineCopiesItFirst) {
    TextBuffer buffer(std::string("ab\n"));
    buffer.Insert(3, "typed line");
    for (int i = 0; i < 20; ++i) { // enough to make the added text grow and move
        buffer.Insert(buffer.Size(), buffer.Line(1));
    }
    EXPECT_EQ(buffer.Line(1).size(), std::size_t{10} << 20);
    EXPECT_EQ(buffer.Line(1).substr(0, 20), "typed linetyped line");
}

struct Utf16Case {
    const char* name;
    std::string text;
    std::size_t units;
};

class TextBufferUtf16 : public testing::TestWithParam<Utf16Case> {};

TEST_P(TextBufferUtf16, CountsUnitsTheWayQtDoes) {
    const Utf16Case& c = GetParam();
    const TextBuffer buffer(c.text);
    EXPECT_EQ(buffer.Utf16Size(), c.units);
    EXPECT_EQ(buffer.Utf16Offset(c.text.size()), c.units);
    EXPECT_EQ(oracle::Compare(buffer, oracle::PlainText{c.text}), "");
}

// The expected counts go byte by byte: a continuation byte adds nothing, a byte from F0 up adds
// two, and the others add one, even in broken sequences. TruncatedFourByte is thus 2 + 0 + 1 = 3.
// The literals are split after an escape because a following '1' or 'a' would be read as more hex
// digits.
INSTANTIATE_TEST_SUITE_P(
    Characters, TextBufferUtf16,
    testing::Values(Utf16Case{"Ascii", "ab\n", 3}, Utf16Case{"TwoByte", "\xC3\xA9t\xC3\xA9", 3},
                    Utf16Case{"ThreeByte",
                              "\xE2\x82\xAC"
                              "1",
                              2},
                    Utf16Case{"FourByteIsASurrogatePair", "\xF0\x9F\x98\x80", 2},
                    Utf16Case{"LoneContinuationCountsNothing", "a\x80\xBF", 1},
                    Utf16Case{"LoneLeadCountsOne", "\xC3", 1},
                    Utf16Case{"BytesAboveF4CountTwo", "\xF8\xFF", 4},
                    Utf16Case{"TruncatedFourByte",
                              "\xF0\x9F"
                              "a",
                              3}),
    [](const testing::TestParamInfo<Utf16Case>& info) { return std::string(info.param.name); });

TEST(TextBuffer, ByteOffsetInsideASurrogatePairGivesThePositionAfterTheCharacter) {
    // In bytes, 'a' is at 0, the four-byte character at 1 to 5, 'b' at 5 and the last character at
    // 6 to 8. Unit 2 is the middle of the pair and goes forward to byte 5, and units past the end,
    // such as 99, give the size, 8.
    const TextBuffer buffer(std::string("a\xF0\x9F\x98\x80"
                                        "b\xC3\xA9"));
    // units:                           0 1               3  4
    EXPECT_EQ(buffer.ByteOffset(0), 0u);
    EXPECT_EQ(buffer.ByteOffset(1), 1u);
    EXPECT_EQ(buffer.ByteOffset(2), 5u);
    EXPECT_EQ(buffer.ByteOffset(3), 5u);
    EXPECT_EQ(buffer.ByteOffset(4), 6u);
    EXPECT_EQ(buffer.ByteOffset(5), 8u);
    EXPECT_EQ(buffer.ByteOffset(99), 8u);
    EXPECT_EQ(buffer.Utf16Offset(3), 3u) << "the lead byte carries both units of the pair";
}

TEST(TextBuffer, Utf16CountsHoldAcrossCheckpointsAndEdits) {
    // Long enough for many checkpoints, with characters of every length straddling them.
    std::string text;
    const char* const pieces[] = {"a",  "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                  "\n", "\x80"};
    for (std::size_t i = 0; text.size() < 5000; ++i) {
        // The i / 3 shifts the cycle as it goes: the picks run 0, 1, 2, 4, 5, 0, 2, so the pattern
        // does not simply repeat every six.
        text += pieces[(i * 7 + i / 3) % 6];
    }
    TextBuffer buffer(text);
    oracle::PlainText plain{text};
    buffer.Insert(1500, "\xF0\x9F\x98\x80x");
    plain.Insert(1500, "\xF0\x9F\x98\x80x");
    buffer.Erase(3000, 1100);
    plain.Erase(3000, 1100);
    // Steps of 37 bytes, and of 13 units below, sample the text instead of trying every position.
    for (std::size_t pos = 0; pos <= plain.text.size(); pos += 37) {
        ASSERT_EQ(buffer.Utf16Offset(pos), plain.Utf16Offset(pos)) << pos;
        ASSERT_EQ(buffer.LineOf(pos), plain.LineOf(pos)) << pos;
    }
    const std::size_t units = plain.Utf16Offset(plain.text.size());
    ASSERT_EQ(buffer.Utf16Size(), units);
    for (std::size_t u = 0; u <= units; u += 13) {
        ASSERT_EQ(buffer.ByteOffset(u), plain.ByteOffset(u)) << u;
    }
}

// Moving from a buffer must leave it empty and usable, not merely destructible: the insert into
// `first` checks that it takes text again.
TEST(TextBuffer, MovedFromAndClearedBuffersReadAsEmptyAndTakeNewText) {
    TextBuffer first(std::string("a\nb"));
    TextBuffer second(std::move(first));
    EXPECT_EQ(second.Text(), "a\nb");
    EXPECT_EQ(first.Size(), 0u);  // NOLINT(bugprone-use-after-move): the state is defined
    EXPECT_EQ(first.Count(), 0u); // NOLINT(bugprone-use-after-move)
    first.Insert(0, "x\n");
    EXPECT_EQ(oracle::Compare(first, oracle::PlainText{"x\n"}), "");
    second.Clear();
    EXPECT_EQ(oracle::Compare(second, oracle::PlainText{""}), "");
    second.Assign("c\n\nd");
    EXPECT_EQ(oracle::Compare(second, oracle::PlainText{"c\n\nd"}), "");
}

TEST(TextBuffer, SharedTextOutlivesTheBufferAndIgnoresEveryLaterChange) {
    // Declared outside the inner block so that it is still there once the buffer is destroyed.
    std::optional<SharedText> kept;
    {
        TextBuffer buffer(std::string("one\ntwo\n"));
        kept = buffer.Shared();
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->text, "one\ntwo\n");
        // Shared, not copied: the same bytes the buffer reads its lines from.
        EXPECT_EQ(kept->text.data(), buffer.Line(0).data());

        buffer.Insert(4, "X");
        EXPECT_FALSE(buffer.Shared().has_value()) << "no longer the text as assigned";
        buffer.Erase(4, 1);
        EXPECT_EQ(buffer.Text(), "one\ntwo\n");
        EXPECT_FALSE(buffer.Shared().has_value()) << "an edit undone leaves it in pieces";
        // Assigning puts the text back into one whole, so it can be shared again; clearing does
        // the same with an empty text.
        buffer.Assign("other");
        EXPECT_EQ(buffer.Shared()->text, "other");
        buffer.Clear();
        EXPECT_EQ(buffer.Shared()->text, "");
    }
    EXPECT_EQ(kept->text, "one\ntwo\n");
}

// Random edits, held against a std::string after each one; fixed seed, so any failure repeats.
TEST(TextBuffer, RandomEditsMatchAPlainString) {
    std::mt19937 random(20240611);
    // '\n' is in twice, so about one byte in five is a break. Lead and continuation bytes are
    // drawn on their own, which yields whole characters as well as broken ones.
    const char alphabet[] = {'a', 'b', '\n', '\n', '\xC3', '\xA9', '\xF0', '\x9F', '\x80', 'z'};
    auto randomBytes = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) {
            s.push_back(alphabet[random() % sizeof alphabet]);
        }
        return s;
    };
    TextBuffer buffer;
    oracle::PlainText plain;
    for (int step = 0; step < 3000; ++step) {
        // Of 20 values, 0 assigns a new text, 1 to 11 insert and 12 to 19 erase; an empty text
        // gets an insert in place of an erase. Values 1 to 5 insert a single byte, the others up
        // to 8.
        const unsigned op = random() % 20;
        const std::size_t size = plain.text.size();
        std::string what;
        if (op == 0) {
            plain.text = randomBytes(random() % 40);
            buffer.Assign(plain.text);
            what = "Assign";
        } else if (op < 12 || size == 0) {
            const std::size_t pos = random() % (size + 1);
            const std::string bytes = randomBytes(1 + random() % (op < 6 ? 1 : 8));
            buffer.Insert(pos, bytes);
            plain.Insert(pos, bytes);
            what = "Insert at " + std::to_string(pos);
        } else {
            // Reaches one past the end, and `len` may be 0, so clipped and empty erases come up as
            // well.
            const std::size_t pos = random() % (size + 2);
            const std::size_t len = random() % 6;
            buffer.Erase(pos, len);
            plain.Erase(pos, len);
            what = "Erase at " + std::to_string(pos);
        }
        // Keeps the text short, as each step compares all of it; both sides lose the same 150
        // bytes.
        if (plain.text.size() > 300) {
            buffer.Erase(0, 150);
            plain.Erase(0, 150);
        }
        ASSERT_EQ(oracle::Compare(buffer, plain), "") << "step " << step << ", " << what;
    }
}

// SimplifyLines reads a buffer whose lines lie across pieces exactly as it reads TextLines.
oracle::Outcome FilterSource(const auto& source, const oracle::TickedBands& selection) {
    return oracle::RunSimplify(source, selection);
}

TEST(TextBuffer, SimplifyLinesOverAnEditedBufferMatchesTextLines) {
    std::string text = "! sweep\n# Hz S RI R 50\n";
    for (int i = 0; i < 400; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%d 0.%d -0.%d\n", 1700000 + i * 70000, i, i * 3);
        text += line;
    }
    // The second tail ends with a line that opens with a word and one whose first number, 7100000,
    // falls below the 29630000 reached before it. The error is compared along with the lines.
    for (const std::string tail : {"", "oops 1 2\n7100000 1 2\n"}) {
        const std::string full = text + tail;
        // Every 97th byte taken out and typed back in: lines then span pieces everywhere.
        std::string sparse;
        std::vector<std::pair<std::size_t, char>> taken;
        for (std::size_t i = 0; i < full.size(); ++i) {
            if (i % 97 == 50) {
                taken.emplace_back(i, full[i]);
            } else {
                sparse.push_back(full[i]);
            }
        }
        TextBuffer buffer(sparse);
        // Relies on `taken` being in ascending order: when byte i goes in, all those before it are
        // back, so its offset in `full` is right for the buffer too.
        for (const auto& [pos, byte] : taken) {
            buffer.Insert(pos, std::string(1, byte));
        }
        ASSERT_EQ(buffer.Text(), full);
        // Makes sure the text really lies in many pieces; otherwise the comparison below would
        // prove little.
        ASSERT_GT(ChunkCount(buffer), taken.size());
        const TextLines lines(full);
        oracle::TickedBands all;
        all.ticked.fill(true);
        oracle::TickedBands some;
        some.ticked[1] = some.ticked[4] = some.ticked[8] = true;
        for (const auto& selection : {all, some}) {
            const oracle::Outcome expected = FilterSource(lines, selection);
            const oracle::Outcome got = FilterSource(buffer, selection);
            EXPECT_EQ(got.lines, expected.lines);
            EXPECT_EQ(got.error, expected.error);
            // Two empty results would also be equal, so more than two lines must come out.
            EXPECT_GT(expected.lines.size(), 2u);
        }
    }
}

} // namespace
} // namespace quillorn
