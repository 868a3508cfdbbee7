/*
 * Checks the two directions of line break conversion: folding CR LF and lone CR into '\n', and
 * writing '\n' out as CR LF. The writing side is used in two steps, first asking for the size,
 * then filling a buffer of just that size and comparing the end pointer that comes back. The same
 * form is then read in pieces through CrLfReader and taken from ranges of a TextBuffer.
 */
#include "text/line_breaks.h"
#include "text/text_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace quillorn {
namespace {

TEST(LineBreaks, FoldMakesEveryBreakOneNewline) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"a", "a"},
        {"a\r\nb", "a\nb"},
        {"a\rb", "a\nb"},
        {"a\nb", "a\nb"},
        {"\r\n\r\n", "\n\n"},
        {"\n\r", "\n\n"},   // LF then a lone CR: two breaks
        {"\r\r\n", "\n\n"}, // a lone CR then CR LF
        {"a\r", "a\n"},     // CR at the very end
        {"x\r\n\ry\n", "x\n\ny\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(line_breaks::Fold(c.in), c.out) << c.in;
}

TEST(LineBreaks, CrLfFormWritesEveryNewlineAsCrLf) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""}, {"a", "a"}, {"\n", "\r\n"}, {"a\nb\n", "a\r\nb\r\n"}, {"\n\nx", "\r\n\r\nx"},
    };
    for (const Case& c : cases) {
        // Must stop the test on a mismatch: `out` below has the expected size, and a longer form
        // would be written past its end.
        ASSERT_EQ(line_breaks::CrLfSize(c.in), c.out.size()) << c.in;
        std::string out(c.out.size(), '?');
        EXPECT_EQ(line_breaks::AppendCrLf(c.in, out.data()), out.data() + out.size());
        EXPECT_EQ(out, c.out);
    }
}

// Every piece size, so that a piece ends at every place, a CR LF's middle included.
TEST(LineBreaks, CrLfReaderGivesTheWholeFormInPiecesOfAnySize) {
    const std::string texts[] = {"", "a", "\n", "\n\n\n", "ab\ncd\n", "\nx\n\ny", "no break"};
    for (const std::string& text : texts) {
        std::string whole(line_breaks::CrLfSize(text), '?');
        line_breaks::AppendCrLf(text, whole.data());
        // Goes one past the full size, so a buffer larger than the whole form is tried too. For
        // "\n" the form has 2 bytes: pieces of 1 part the CR from its LF, 2 fits exactly and 3
        // comes short.
        for (std::size_t piece = 1; piece <= whole.size() + 1; ++piece) {
            line_breaks::CrLfReader reader(text);
            std::string read;
            std::string buffer(piece, '?');
            for (std::size_t n; (n = reader.Read(buffer.data(), piece)) != 0;) {
                ASSERT_LE(n, piece);
                read.append(buffer, 0, n);
                // Only the last piece may come short.
                if (read.size() < whole.size()) {
                    ASSERT_EQ(n, piece) << text << " in pieces of " << piece;
                }
            }
            EXPECT_EQ(read, whole) << "pieces of " << piece;
            EXPECT_EQ(reader.Read(buffer.data(), piece), 0u) << "stays at its end";
        }
    }
}

TEST(LineBreaks, CrLfFormOfABufferRangeAcrossPieces) {
    TextBuffer buffer("one\ntwo\nthree");
    buffer.Insert(5, "X\nY"); // "one\ntX\nYwo\nthree": a break in each of three pieces
    const std::string text = buffer.Text();
    // Every range of the text, the empty ones (start == end) included, so ranges begin and end
    // inside pieces as well as on their borders.
    for (std::size_t start = 0; start <= text.size(); ++start) {
        for (std::size_t end = start; end <= text.size(); ++end) {
            std::string expected;
            for (std::size_t i = start; i < end; ++i)
                expected += text[i] == '\n' ? std::string("\r\n") : std::string(1, text[i]);
            ASSERT_EQ(line_breaks::CrLfSize(buffer, start, end), expected.size());
            std::string out(expected.size(), '?');
            EXPECT_EQ(line_breaks::CopyCrLf(buffer, start, end, out.data()),
                      out.data() + out.size());
            EXPECT_EQ(out, expected) << start << ".." << end;
        }
    }
}

} // namespace
} // namespace quillorn
