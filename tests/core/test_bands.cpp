/*
 * Checks the band table against fixed captions and limits, then probes which band a kHz value
 * falls in. The probing tests go through one helper that searches the whole table, so a value
 * claimed by two bands fails there as well as in the test's own comparison.
 */
#include "core/bands.h"

#include <gtest/gtest.h>

#include <optional>

namespace quillorn {
namespace {

std::optional<std::size_t> BandOf(std::int32_t kHz) {
    std::optional<std::size_t> found;
    // The loop runs on after a match so that an overlap is noticed; with one, the later band's
    // index is returned.
    for (std::size_t i = 0; i < Bands.size(); ++i) {
        if (BandContains(Bands[i], kHz)) {
            EXPECT_FALSE(found.has_value()) << kHz << " kHz lies in two bands";
            found = i;
        }
    }
    return found;
}

TEST(BandTable, EntriesInOrder) {
    struct Expected {
        std::string_view caption;
        std::uint16_t low, high;
    };
    const Expected expected[BandCount] = {
        {"3500kHz - 3800kHz", 3500, 3800},     {"5260kHz - 5410kHz", 4000, 6000},
        {"7000kHz - 7200kHz", 7000, 7200},     {"10100kHz - 10150kHz", 10100, 10150},
        {"14000kHz - 14350kHz", 14000, 14350}, {"18068kHz - 18168kHz", 18068, 18168},
        {"21000kHz - 21450kHz", 21000, 21450}, {"24890kHz - 24990kHz", 24890, 24990},
        {"28000kHz - 29700kHz", 28000, 29700},
    };
    // Stops the test on a wrong size, before the loop indexes the table.
    ASSERT_EQ(Bands.size(), 9u);
    for (std::size_t i = 0; i < BandCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Bands[i].Caption, expected[i].caption);
        EXPECT_EQ(Bands[i].LowKHz, expected[i].low);
        EXPECT_EQ(Bands[i].HighKHz, expected[i].high);
    }
}

TEST(BandTable, MembershipEdges) {
    struct Case {
        std::int32_t kHz;
        std::optional<std::size_t> band;
    };
    // Limits are inclusive: 3800 is in band 0, 3801 in none. 65535 is what -1 becomes in 16 bits,
    // so a narrowed comparison would confuse the two.
    const Case cases[] = {
        {3499, std::nullopt},
        {3500, 0},
        {3800, 0},
        {3801, std::nullopt},
        {3999, std::nullopt},
        {4000, 1},
        {5000, 1}, // wider than the caption "5260kHz - 5410kHz" says
        {6000, 1},
        {6001, std::nullopt},
        {29700, 8},
        {29701, std::nullopt},
        {0, std::nullopt},
        {-1, std::nullopt},
        {-3500, std::nullopt},
        {INT32_MIN, std::nullopt},
        {INT32_MAX, std::nullopt},
        {65535, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kHz);
        EXPECT_EQ(BandOf(c.kHz), c.band);
    }
}

TEST(BandTable, EveryBoundIsInsideItsOwnBandOnly) {
    for (std::size_t i = 0; i < BandCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(BandOf(Bands[i].LowKHz), i);
        EXPECT_EQ(BandOf(Bands[i].HighKHz), i);
        // The 16-bit limit is promoted to int before the subtraction, so nothing wraps.
        EXPECT_EQ(BandOf(Bands[i].LowKHz - 1), std::nullopt);
        EXPECT_EQ(BandOf(Bands[i].HighKHz + 1), std::nullopt);
    }
}

} // namespace
} // namespace quillorn
