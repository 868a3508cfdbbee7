#include "support/utf8_bytes.h"
#include "text/text_buffer.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillorn {
namespace {

// One character of each length: a, é (2), € (3), 𝄞 (4, two UTF-16 units), then a break.
const std::string Mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\nz";
const std::vector<std::size_t> MixedStarts = {0, 1, 3, 6, 10, 11, 12};

struct StepCase {
    std::size_t pos;
    std::size_t start, previous, next;
};

TEST(Utf8, StepsLandOnCharacterStartsInStringsAndBuffers) {
    const StepCase cases[] = {
        // pos  start  previous  next
        {0, 0, 0, 1},     {1, 1, 0, 3},     {2, 1, 1, 3},     {3, 3, 1, 6},  {4, 3, 3, 6},
        {5, 3, 3, 6},     {6, 6, 3, 10},    {7, 6, 6, 10},    {9, 6, 6, 10}, {10, 10, 6, 11},
        {11, 11, 10, 12}, {12, 12, 11, 12}, {99, 12, 11, 12},
    };
    // A buffer whose characters lie across stored pieces reads the same.
    TextBuffer buffer(Mixed.substr(0, 5));
    buffer.Insert(5, Mixed.substr(5));
    const utf8::Bytes bytes{Mixed};
    for (const StepCase& c : cases) {
        EXPECT_EQ(utf8::CharacterStart(bytes, c.pos), c.start) << c.pos;
        EXPECT_EQ(utf8::CharacterStart(buffer, c.pos), c.start) << c.pos;
        EXPECT_EQ(utf8::PreviousCharacter(bytes, c.pos), c.previous) << c.pos;
        EXPECT_EQ(utf8::PreviousCharacter(buffer, c.pos), c.previous) << c.pos;
        EXPECT_EQ(utf8::NextCharacter(bytes, c.pos), c.next) << c.pos;
        EXPECT_EQ(utf8::NextCharacter(buffer, c.pos), c.next) << c.pos;
    }
}

TEST(Utf8, StepsForwardAndBackVisitEveryCharacterOnce) {
    const utf8::Bytes bytes{Mixed};
    std::vector<std::size_t> forward{0};
    while (forward.back() < Mixed.size())
        forward.push_back(utf8::NextCharacter(bytes, forward.back()));
    EXPECT_EQ(forward, MixedStarts);
    std::vector<std::size_t> back{Mixed.size()};
    for (std::size_t pos = Mixed.size(); pos > 0;)
        back.insert(back.begin(), pos = utf8::PreviousCharacter(bytes, pos));
    EXPECT_EQ(back, MixedStarts);
}

TEST(Utf8, CharacterStartStopsAtTheLowBound) {
    // "é" cut so that its continuation byte opens a line: the line's start is as far back as
    // a slice may go.
    const utf8::Bytes bytes{std::string_view("\xC3\n\xA9\xA9x", 5)};
    EXPECT_EQ(utf8::CharacterStart(bytes, 3, 2), 2u);
    EXPECT_EQ(utf8::CharacterStart(bytes, 3, 0), 1u);
}

TEST(Utf8, StrayContinuationBytesCostAtMostThreeSteps) {
    // Not UTF-8 a box ever holds, but no step may walk it or leave it.
    std::string stray(11, '\x80');
    stray[0] = 'a';
    const utf8::Bytes bytes{stray};
    EXPECT_EQ(utf8::CharacterStart(bytes, 9), 6u);
    EXPECT_EQ(utf8::PreviousCharacter(bytes, 11), 7u);
    EXPECT_EQ(utf8::NextCharacter(bytes, 0), 4u);
    EXPECT_EQ(utf8::NextCharacter(bytes, 10), 11u);
    EXPECT_EQ(utf8::CharacterStart(utf8::Bytes{std::string_view("\x80\x80", 2)}, 1), 0u);
}

TEST(Utf8, CountsUtf16UnitsAndFindsTheirOffsets) {
    struct Case {
        std::string text;
        std::size_t units;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9", 1},
        {"\xE2\x82\xAC", 1},
        {"\xF0\x9D\x84\x9E", 2},
        {Mixed, 7},
        {std::string(5000, 'x').append("\xF0\x9D\x84\x9E"), 5002}, // past one counting block
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::Utf16Length(c.text), c.units) << c.text;
        std::size_t weights = 0;
        for (const char b : c.text)
            weights += utf8::Utf16Weight(b);
        EXPECT_EQ(weights, c.units) << c.text;
    }
    // Units 0..8 in Mixed: a=1, é=1, €=1, 𝄞=2, \n=1, z=1. A count inside the pair gives the
    // offset after the character.
    const std::size_t offsets[] = {0, 1, 3, 6, 10, 10, 11, 12, 12};
    for (std::size_t u = 0; u < std::size(offsets); ++u)
        EXPECT_EQ(utf8::OffsetOfUtf16(Mixed, u), offsets[u]) << u;
    for (const std::size_t start : MixedStarts)
        EXPECT_EQ(utf8::OffsetOfUtf16(Mixed, utf8::Utf16Length(Mixed.data(), start)), start);
}

} // namespace
} // namespace quillorn
