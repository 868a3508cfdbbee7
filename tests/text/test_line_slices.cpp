/*
 * Checks how SliceAt cuts the lines of a buffer into slices of limited length, and how
 * NextSliceStart and PreviousSliceStart step between them. Two tables fix the expected offsets,
 * one for lines that fit a slice and one for lines that must be cut. The last test leaves texts
 * built from bytes to an oracle, which answers with an empty string when the slices hold.
 */
#include "oracles/line_slices_oracle.h"
#include "text/line_slices.h"
#include "text/text_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quillorn {
namespace {

const std::string Euro = "\xE2\x82\xAC";

TEST(LineSlices, ShortLinesAreWholeSlices) {
    const TextBuffer text("ab\n\n" + std::string(SliceBytes, 'x') + "\nz");
    struct Case {
        std::size_t pos;
        LineSlice slice;
        std::size_t next, previous;
    };
    // "ab\n" takes bytes 0 to 2 and the empty line's '\n' is byte 3, so the long line starts at 4.
    // Its own '\n' is at `end`, which puts 'z' at end + 1 and the text's end at end + 2.
    const std::size_t lineTwo = 4, end = 4 + SliceBytes;
    const Case cases[] = {
        {0, {0, 2}, 3, NoSlice},                     // a line
        {2, {0, 2}, 3, NoSlice},                     // its '\n' belongs to it
        {3, {3, 3}, lineTwo, 0},                     // an empty line
        {lineTwo + 100, {lineTwo, end}, end + 1, 3}, // exactly SliceBytes: still one slice
        {end + 1, {end + 1, end + 2}, NoSlice, lineTwo},
        {end + 2, {end + 1, end + 2}, NoSlice, lineTwo}, // the text's end
    };
    for (const Case& c : cases) {
        const LineSlice slice = SliceAt(text, c.pos);
        EXPECT_EQ(slice, c.slice) << c.pos;
        EXPECT_EQ(NextSliceStart(text, slice), c.next) << c.pos;
        EXPECT_EQ(PreviousSliceStart(text, slice.start), c.previous) << c.pos;
    }
}

// A cut comes at most SliceBytes into the line, and just after a blank if one lies within
// SliceSearch bytes before that. A blank at SliceBytes - 100 thus cuts at SliceBytes - 99, while
// one at SliceBytes - SliceSearch - 1 is a byte too far back.
TEST(LineSlices, LongLinesAreCutAfterABlankOrOnACharacterStart) {
    struct Case {
        const char* name;
        std::string line;
        // Counted from the line's start; the checks add 3 for the "ab\n" before it.
        std::size_t firstCut;
    };
    const Case cases[] = {
        {"no blank: at SliceBytes", std::string(SliceBytes + 10, 'x'), SliceBytes},
        {"blank near: just after it",
         std::string(SliceBytes - 100, 'x') + " " + std::string(200, 'y'), SliceBytes - 99},
        {"tab counts as a blank", std::string(SliceBytes - 5, 'x') + "\t" + std::string(200, 'y'),
         SliceBytes - 4},
        {"blank too far back: ignored",
         std::string(SliceBytes - SliceSearch - 1, 'x') + " " + std::string(SliceSearch + 200, 'y'),
         SliceBytes},
        {"blank at the edge of the search",
         std::string(SliceBytes - SliceSearch, 'x') + " " + std::string(SliceSearch + 200, 'y'),
         SliceBytes - SliceSearch + 1},
        {"a character across the cut: before it",
         std::string(SliceBytes - 1, 'x') + Euro + std::string(100, 'y'), SliceBytes - 1},
        {"blank just before the cut", std::string(SliceBytes - 1, 'x') + " " + "yyyy", SliceBytes},
    };
    for (const Case& c : cases) {
        const TextBuffer text("ab\n" + c.line + "\ncd");
        const LineSlice first = SliceAt(text, 3);
        EXPECT_EQ(first, (LineSlice{3, 3 + c.firstCut})) << c.name;
        const LineSlice second = SliceAt(text, first.end);
        EXPECT_EQ(second, (LineSlice{first.end, 3 + c.line.size()})) << c.name;
        // Slices are half-open: the byte before the cut still finds the first slice, the cut
        // itself the second.
        EXPECT_EQ(SliceAt(text, first.end - 1), first) << c.name;
        EXPECT_EQ(NextSliceStart(text, first), second.start) << c.name;
        EXPECT_EQ(PreviousSliceStart(text, second.start), first.start) << c.name;
    }
}

TEST(LineSlices, SlicesTileEveryLineAndMatchThePlainRule) {
    // Fixed inputs and random ones with a fixed seed: long lines of words, blanks and
    // multi-byte characters, some of them across stored pieces.
    EXPECT_EQ(oracle::CheckSlices(""), "");
    EXPECT_EQ(oracle::CheckSlices(std::string("\x10\x08\xff\x05\xff\x03\x40\x06\x02", 9)), "");
    std::mt19937 random(1207);
    for (int run = 0; run < 40; ++run) {
        std::string data(2 + random() % 60, '\0');
        for (char& b : data)
            b = static_cast<char>(random());
        ASSERT_EQ(oracle::CheckSlices(data), "") << "run " << run;
    }
}

} // namespace
} // namespace quillorn
