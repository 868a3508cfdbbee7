/*
 * Runs sweep texts through SimplifyLines and compares the lines that reach the sink, and the
 * conversion error if one stopped the run. The fixed cases spell out band edges, output order,
 * short sources and bad fields. The last test feeds random sources to the filter and to a plain
 * reference in the oracle namespace, and wants the same lines and the same error from both.
 */
#include "core/errors.h"
#include "core/line_filter.h"
#include "oracles/line_filter_oracle.h"
#include "oracles/text_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace quillorn {
namespace {

using Selection = oracle::TickedBands;
using VectorSink = oracle::CollectingSink;

// Ticks the listed bands by table index; at() throws for an index outside the table instead of
// writing past it.
Selection Only(std::initializer_list<std::size_t> bands) {
    Selection s;
    for (std::size_t b : bands) {
        s.ticked.at(b) = true;
    }
    return s;
}

Selection All() {
    Selection s;
    s.ticked.fill(true);
    return s;
}

// Lines kept as given, so that a source may end in empty lines; past the end reads as empty.
struct VectorSource {
    std::vector<std::string> lines;
    std::size_t Count() const { return lines.size(); }
    // The view points into `lines`, so it holds only while the source lives unchanged. The empty
    // answer past the end lets the two header reads work on a source of no or one line.
    std::string_view Line(std::size_t j) const {
        return j < lines.size() ? std::string_view(lines[j]) : std::string_view{};
    }
};

// Both kinds of source and the test's selection and sink must meet the filter's concepts; a
// mismatch fails here at compile time.
static_assert(LineSource<TextLines> && LineSource<VectorSource>);
static_assert(BandSelection<Selection> && LineSink<VectorSink>);

// The sink's lines and the conversion error's message, if the run stopped on one.
oracle::Outcome Filter(std::string_view text, const Selection& selection) {
    return oracle::RunSimplify(TextLines(text), selection);
}

using Lines = std::vector<std::string>;

// Neither line starts with a number, so a filter that parsed the header would stop with an error.
constexpr std::string_view kHeader = "! sweep\n# Hz S RI R 50\n";

TEST(SimplifyLines, BandEdgesAreInclusiveToTheHz) {
    for (std::size_t b = 0; b < BandCount; ++b) {
        SCOPED_TRACE(b);
        const std::int64_t low = std::int64_t{Bands[b].LowKHz} * 1000;
        // Hz are cut down to whole kHz, so a band reaches 999 Hz past its upper limit: for band 0,
        // 3800999 gives 3800 and is kept, while 3801000 gives 3801 and is dropped.
        const std::int64_t high = std::int64_t{Bands[b].HighKHz} * 1000 + 999;
        const std::string below = std::to_string(low - 1) + " 0.1 0.2";
        const std::string first = std::to_string(low) + " 0.1 0.2";
        const std::string last = std::to_string(high) + " 0.1 0.2";
        const std::string above = std::to_string(high + 1) + " 0.1 0.2";
        const std::string text =
            std::string(kHeader) + below + '\n' + first + '\n' + last + '\n' + above + '\n';
        const Lines expected = {"! sweep", "# Hz S RI R 50", first, last};
        // The neighbours just outside lie in no band at all, so ticking every band changes nothing.
        EXPECT_EQ(Filter(text, Only({b})).lines, expected);
        EXPECT_EQ(Filter(text, All()).lines, expected);
    }
}

TEST(SimplifyLines, OrderIsBandThenSource) {
    // Descending, as a sweep from the top: 28 MHz lines come first in the source.
    const std::string text = std::string(kHeader) +
                             "29000000 a\n"
                             "28000000 b\n"
                             "10120000 c\n" // band 3, not ticked
                             "5000000 d\n"  // band 1 although its caption names 5260-5410 kHz
                             "3700000 e\n"
                             "3600000 f\n"
                             "1000000 g\n"; // in no band
    // The result follows the table's order, not the source's, so the 28 MHz lines move to the end.
    // Within band 0, 3700000 stays ahead of 3600000 because the source has it first; nothing is
    // sorted by frequency.
    const oracle::Outcome out = Filter(text, Only({0, 1, 8}));
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.lines, (Lines{"! sweep", "# Hz S RI R 50", "3700000 e", "3600000 f", "5000000 d",
                                "29000000 a", "28000000 b"}));
}

TEST(SimplifyLines, ShortSources) {
    // The result has two header lines even when the source has fewer, the absent ones coming out
    // empty. A final line break starts no further line: "! a\n# b\n" ends without an error, which
    // an empty third line would cause.
    const struct {
        std::string_view text;
        Lines expected;
    } cases[] = {
        {"! a\n# b\n", {"! a", "# b"}}, {"! a\n# b", {"! a", "# b"}},
        {"! a\n", {"! a", ""}},         {"", {"", ""}},
        {"\n\n\n", {"", ""}}, // a third line, empty, would be a bad data line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const oracle::Outcome out = Filter(c.text, All());
        EXPECT_EQ(out.lines, c.expected);
        EXPECT_EQ(out.error.has_value(), c.text == "\n\n\n");
    }
}

// A source that reports no lines still has its two header lines read.
TEST(SimplifyLines, HeaderLinesAreReadWhateverTheCount) {
    struct Missing {
        std::size_t Count() const { return 0; }
        std::string_view Line(std::size_t j) const { return j == 0 ? "zero" : "other"; }
    };
    // Called directly, since the point is a Count() of 0 together with lines that can still be
    // read.
    VectorSink sink;
    SimplifyLines(Missing{}, All(), sink);
    EXPECT_EQ(sink.lines, (Lines{"zero", "other"}));
}

TEST(SimplifyLines, BadFieldStopsTheRunWithPartialOutput) {
    // The first field ends at the first blank, so a leading blank, or no blank at all, leaves it
    // empty and the message quotes nothing. In the last case the carriage return is part of the
    // field and is quoted with it.
    const struct {
        std::string_view line, message;
    } cases[] = {
        {"", R"("" is an invalid integer)"},
        {" 3650000 0.1 0.2", R"("" is an invalid integer)"},
        {"3650000\t0.1\t0.2", R"("" is an invalid integer)"},
        {"3650000", R"("" is an invalid integer)"},
        {"! comment", R"("!" is an invalid integer)"},
        {"3650000.0 0.1 0.2", R"("3650000.0" is an invalid integer)"},
        {"3.65E6 0.1 0.2", R"("3.65E6" is an invalid integer)"},
        {"2147483648 0.1 0.2", R"("2147483648" is an invalid integer)"},
        {"3650000\r 0.1", "\"3650000\r\" is an invalid integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Lines of the first ticked band before the bad line come out; a later band's line before
        // it and the first band's line after it do not.
        const std::string text = "! sweep\n# Hz S RI R 50\n"
                                 "3600000 early\n"
                                 "7100000 early\n"
                                 "28500000 early\n" +
                                 std::string(c.line) +
                                 "\n"
                                 "3700000 late\n"
                                 "7150000 late\n";
        // The 7100000 line is absent although it precedes the bad line: the output is that of one
        // pass per band, and band 0's pass stops before band 2's begins.
        const oracle::Outcome all = Filter(text, All());
        EXPECT_EQ(all.error, std::string(c.message));
        EXPECT_EQ(all.lines, (Lines{"! sweep", "# Hz S RI R 50", "3600000 early"}));

        // With bands 2 and 8 ticked, band 2 comes first, so its early line is kept and 28500000 is
        // lost.
        const oracle::Outcome later = Filter(text, Only({2, 8}));
        EXPECT_EQ(later.error, std::string(c.message));
        EXPECT_EQ(later.lines, (Lines{"! sweep", "# Hz S RI R 50", "7100000 early"}));

        // With no band ticked the bad line goes unreported and the header still comes out.
        const oracle::Outcome none = Filter(text, Selection{});
        EXPECT_FALSE(none.error);
        EXPECT_EQ(none.lines, (Lines{"! sweep", "# Hz S RI R 50"}));
    }
}

// Random sources, with bad lines, short ones and odd spellings, against one pass per band.
TEST(SimplifyLines, MatchesOnePassPerBand) {
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 rng(20240611);
    auto pick = [&](std::size_t n) {
        // Gives 0 to n - 1; n must not be 0, or n - 1 would wrap to the largest value.
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    auto hzIn = [&](std::size_t band) {
        // Edges are the interesting spots, so they come up often.
        const std::int32_t low = std::int32_t{Bands[band].LowKHz} * 1000;
        const std::int32_t high = std::int32_t{Bands[band].HighKHz} * 1000 + 999;
        switch (pick(5)) {
        case 0:
            return low - 1;
        case 1:
            return low;
        case 2:
            return high;
        case 3:
            return high + 1;
        default:
            return std::uniform_int_distribution<std::int32_t>(low, high)(rng);
        }
    };
    const std::string_view bad[] = {"",      " 3600000 x", "3600000\tx",   "3600000", "! c",
                                    "1E6 x", "3.6E6 x",    "2147483648 x", "abc x",   "- 5 x"};
    auto dataLine = [&]() -> std::string {
        // A quarter of the values come from a wide range that includes negative ones; the rest lie
        // in or just beside a band.
        const std::int32_t hz =
            pick(4) == 0 ? std::uniform_int_distribution<std::int32_t>(-40000000, 40000000)(rng)
                         : hzIn(pick(BandCount));
        const std::string tail = pick(3) == 0 ? " 0.5" : " 0.123456 -0.654321";
        char hex[16];
        switch (pick(8)) {
        case 0:
            // A negative value is written as its 32-bit pattern, -1 as $FFFFFFFF, which the parser
            // reads back as -1. The longest text, "$" with eight digits and the ending zero, takes
            // 10 of the 16 bytes.
            std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(hz));
            return hex + tail;
        case 1:
            // A negative value gives a bad field here and in the next case, such as "000-5" or
            // "+-5", so errors also turn up in rounds without `withBad`.
            return "000" + std::to_string(hz) + tail;
        case 2:
            return "\t+" + std::to_string(hz) + tail;
        default:
            return std::to_string(hz) + tail;
        }
    };

    for (int round = 0; round < 4000; ++round) {
        VectorSource source;
        // One round in four has at most three lines, to exercise missing headers and sources with
        // hardly any data.
        const std::size_t count = pick(4) == 0 ? pick(4) : pick(40);
        const bool withBad = pick(3) == 0;
        for (std::size_t j = 0; j < count; ++j) {
            if (j < 2) {
                source.lines.push_back(j == 0 ? "! h" : "# Hz S RI R 50");
            } else if (withBad && pick(15) == 0) {
                source.lines.emplace_back(bad[pick(std::size(bad))]);
            } else {
                source.lines.push_back(dataLine());
            }
        }
        Selection selection;
        std::vector<bool> ticked(BandCount);
        // Each bit ticks one band: with nine bands the mask runs from 0, nothing ticked, to 511,
        // all ticked. Both forms of the selection are filled from the same bit.
        const std::size_t mask = pick(1u << BandCount);
        for (std::size_t b = 0; b < BandCount; ++b) {
            selection.ticked[b] = ticked[b] = ((mask >> b) & 1u) != 0;
        }

        const oracle::Outcome got = oracle::RunSimplify(source, selection);
        const oracle::Outcome expected = oracle::Simplify(source.lines, ticked);
        // Stops at the first differing round, whose number is in the message.
        ASSERT_EQ(got.lines, expected.lines) << "round " << round;
        ASSERT_EQ(got.error, expected.error) << "round " << round;
    }
}

} // namespace
} // namespace quillorn
