#include "core/errors.h"
#include "core/frequency.h"
#include "oracles/line_filter_oracle.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace quillorn {
namespace {

using namespace std::string_literals;

struct GrammarCase {
    std::string text;
    std::optional<std::int32_t> value; // nothing: not an integer
};

// Every rule of the grammar with texts it takes and texts it refuses.
const GrammarCase kGrammar[] = {
    // Plain decimal, leading zeros, one sign.
    {"0", 0},
    {"7", 7},
    {"007", 7},
    {"000", 0},
    {"+7", 7},
    {"-7", -7},
    {"-0", 0},
    {"3500000", 3500000},
    {"--5", std::nullopt},
    {"+-5", std::nullopt},
    {"- 5", std::nullopt},
    {"+ 5", std::nullopt},
    // Blanks and tabs lead; nothing else does, and nothing may trail.
    {" 42", 42},
    {"\t \t-42", -42},
    {"\n5", std::nullopt},
    {"\r5", std::nullopt},
    {"\v5", std::nullopt},
    {"5 ", std::nullopt},
    {"5\t", std::nullopt},
    {"5\r", std::nullopt},
    {"1 2", std::nullopt},
    // Nothing left after blanks, sign or prefix.
    {"", std::nullopt},
    {" ", std::nullopt},
    {" \t", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"$", std::nullopt},
    {"x", std::nullopt},
    {"0x", std::nullopt},
    {"-0X", std::nullopt},
    {"%", std::nullopt},
    {"&", std::nullopt},
    // Base prefixes, upper and lower case digits.
    {"$1E6", 486},
    {"x10", 16},
    {"X10", 16},
    {"0x1f", 31},
    {"0X1F", 31},
    {"$aBc", 0xABC},
    {"-$10", -16},
    {"%101", 5},
    {"&17", 15},
    {"$0", 0},
    {"0x0", 0},
    {"0x007", 7},
    {"$$5", std::nullopt},
    {"0x0x5", std::nullopt},
    {"00x5", std::nullopt},
    {"$-5", std::nullopt},
    {"$G", std::nullopt},
    // A digit must lie below its base; exponents, points and separators are no digits.
    {"12a", std::nullopt},
    {"1E6", std::nullopt},
    {"3.5E6", std::nullopt},
    {"3500000.0", std::nullopt},
    {"1,000", std::nullopt},
    {"1_000", std::nullopt},
    {"%2", std::nullopt},
    {"&8", std::nullopt},
    // Decimal keeps to the signed 32-bit range; "-" reaches one further.
    {"2147483647", INT32_MAX},
    {"2147483648", std::nullopt},
    {"-2147483648", INT32_MIN},
    {"-2147483649", std::nullopt},
    {"4294967296", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"00000000000000000002147483647", INT32_MAX},
    // The other bases fill all 32 bits, read as signed; "-" negates modulo 2^32.
    {"$7FFFFFFF", INT32_MAX},
    {"$80000000", INT32_MIN},
    {"$FFFFFFFF", -1},
    {"0xFFFFFFFF", -1},
    {"$100000000", std::nullopt},
    {"$000000000FFFFFFFF", -1},
    {"-$FFFFFFFF", 1},
    {"-$80000000", INT32_MIN},
    {"-$1", -1},
    {"&37777777777", -1},
    {"&40000000000", std::nullopt},
    {"%11111111111111111111111111111111", -1},
    {"%100000000000000000000000000000000", std::nullopt},
    {"-%10000000000000000000000000000000", INT32_MIN},
    // A zero byte ends the number, provided some digit came before it.
    {"12\0"s, 12},
    {"12\0xyz"s, 12},
    {"1\0 2"s, 1},
    {"0\0"s, 0},
    {"-0\0"s, 0},
    {"$0\0zz"s, 0},
    {"\0"s, std::nullopt},
    {"\0"
     "5"s,
     std::nullopt},
    {"-\0"s, std::nullopt},
    {"$\0"s, std::nullopt},
    {"0x\0"s, std::nullopt},
    {" \0"s, std::nullopt},
    {"1.\0"s, std::nullopt},
    // At most 255 bytes, whatever they hold.
    {std::string(254, '0') + "7", 7},
    {std::string(255, '0') + "7", std::nullopt},
    {std::string(255, ' '), std::nullopt},
    {"7\0"s + std::string(253, 'z'), 7},
    {"7\0"s + std::string(254, 'z'), std::nullopt},
};

TEST(ParseFrequencyField, Grammar) {
    for (const GrammarCase& c : kGrammar) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        // The table itself is checked against the slow reference, so both agree on every rule.
        EXPECT_EQ(oracle::ParseInteger(c.text), c.value);
        if (c.value) {
            EXPECT_EQ(ParseFrequencyField(c.text), *c.value);
            continue;
        }
        try {
            ParseFrequencyField(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            // The message carries the text untrimmed, zero bytes included.
            EXPECT_EQ(e.Message(), oracle::InvalidIntegerMessage(c.text));
        }
    }
}

TEST(ParseFrequencyField, MessageQuotesTextUntrimmed) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view text, message;
    } cases[] = {
        {"", R"("" is an invalid integer)"},
        {" 1.5\t", "\" 1.5\t\" is an invalid integer"},
        {"!", R"("!" is an invalid integer)"},
        {"\"q\"", R"(""q"" is an invalid integer)"},
        {"\0x"sv, "\"\0x\" is an invalid integer"sv}, // a zero byte cuts nothing short
    };
    for (const auto& c : cases) {
        try {
            ParseFrequencyField(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(FrequencyKHz, TruncatesTowardZero) {
    const struct {
        std::int32_t hz, kHz;
    } cases[] = {
        {0, 0},
        {999, 0},
        {1000, 1},
        {3500999, 3500},
        {-999, 0},
        {-1000, -1},
        {-1999, -1},
        {INT32_MAX, 2147483},
        {INT32_MIN, -2147483},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrequencyKHz(c.hz), c.kHz) << c.hz;
    }
}

TEST(FirstField, CutAtFirstBlank) {
    const struct {
        std::string_view line, field;
    } cases[] = {
        {"3500000 0.1 -0.2", "3500000"},
        {"! comment", "!"},
        {"a  b", "a"},
        {"12\t3 4", "12\t3"}, // a tab does not end the field
        {"12\t3\t4", ""},     // no blank at all
        {"3500000", ""},
        {" 3500000 x", ""},
        {"", ""},
        {" ", ""},
        {"7 ", "7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstField(c.line), c.field) << '"' << c.line << '"';
        EXPECT_EQ(oracle::FirstField(c.line), c.field) << '"' << c.line << '"';
    }
}

} // namespace
} // namespace quillorn
