/*
 * Checks a conversion of UTF-8 into UTF-16 with CR LF line ends, in which the size is asked for
 * first and the writing must then be given exactly that many units. A table of texts with their
 * expected units is run with the right capacity and with capacities above and below it, which must
 * be refused. A further test builds short byte strings, well-formed or not, and holds size and
 * writing against each other. Buffers are longer than the capacity and filled with a marker, so a
 * write past the end shows.
 */
#include "text/utf16_crlf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillorn {
namespace {

// In UTF-8 this unit would be EB BB AF, and no text below holds an EB byte, so a unit that still
// has this value was not written.
constexpr char16_t Untouched = 0xBEEF;

struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// The expected units follow a count per byte: none for a continuation byte, two for a line feed or
// a lead from F0 up, one for the rest. So F8 FF expects four U+FFFD.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"empty", "", u""},
        {"a break after every line", "one\ntwo\n", u"one\r\ntwo\r\n"},
        {"a last line without one", "a\n\nb", u"a\r\n\r\nb"},
        {"a lone CR stays", "a\rb", u"a\rb"},
        {"two and three bytes", "\xC3\xA9 \xE2\x82\xAC\n", u"\u00E9 \u20AC\r\n"},
        {"beyond the BMP: a surrogate pair", "\xF0\x9D\x84\x9E\n\xF4\x8F\xBF\xBF",
         u"\U0001D11E\r\n\U0010FFFF"},
        {"a zero byte is text", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"continuation bytes without a lead are left out", "\x80\xBFx", u"x"},
        {"a three-byte character cut short", "\xE2\x82x", u"\uFFFDx"},
        {"overlong", "\xC0\x80\xE0\x80\x80", u"\uFFFD\uFFFD"},
        {"a surrogate written in UTF-8", "\xED\xA0\x80", u"\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD"},
        {"a four-byte lead cut short", "\xF0\x9D\x84\n", u"\uFFFD\uFFFD\r\n"},
        {"bytes no UTF-8 has", "\xF8\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a continuation too many", "\xC3\xA9\xA9", u"\uFFFD"},
    };
    return cases;
}

TEST(Utf16CrLf, WritesEachTextIntoExactlyItsSize) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(utf16_crlf::Size(c.utf8), c.utf16.size());
        // One unit more than needed, to see that nothing is written past the end.
        std::u16string out(c.utf16.size() + 1, Untouched);
        EXPECT_TRUE(utf16_crlf::Write(c.utf8, out.data(), c.utf16.size()));
        EXPECT_EQ(out.substr(0, c.utf16.size()), c.utf16);
        EXPECT_EQ(out.back(), Untouched);
    }
}

TEST(Utf16CrLf, RefusesAnyOtherSizeWithoutWritingPastIt) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::size_t size = c.utf16.size();
        std::vector<std::size_t> wrong = {size + 1, size + 100};
        // For an empty text, size - 1 would wrap round, and 0 is the right size.
        if (size > 0) {
            wrong.push_back(size - 1);
            wrong.push_back(0);
        }
        for (const std::size_t capacity : wrong) {
            // One unit longer than the largest wrong capacity, so the loop below has at least one
            // unit to check.
            std::u16string out(size + 101, Untouched);
            EXPECT_FALSE(utf16_crlf::Write(c.utf8, out.data(), capacity)) << capacity;
            for (std::size_t i = capacity; i < out.size(); ++i)
                ASSERT_EQ(out[i], Untouched) << "capacity " << capacity << ", unit " << i;
        }
    }
}

// The size is worked out apart from the writing: they must agree on every text, ill-formed ones
// included, or the clipboard's memory would be too small. Every string of up to four bytes drawn
// from leads, continuations and other bytes of each kind.
TEST(Utf16CrLf, SizeAndWritingAgreeOnAnyBytes) {
    const std::string alphabet = "a\n\x80\x9D\xBF\xC2\xC3\xE2\xED\xF0\xF4\xF5\xFF";
    std::vector<std::string> texts = {""};
    for (int length = 1; length <= 4; ++length) {
        std::vector<std::string> longer;
        for (const std::string& text : texts) {
            // The list still holds the shorter strings; extending them again would repeat strings
            // made in an earlier round.
            if (text.size() + 1 != static_cast<std::size_t>(length))
                continue;
            for (const char c : alphabet)
                longer.push_back(text + c);
        }
        texts.insert(texts.end(), longer.begin(), longer.end());
    }
    for (const std::string& text : texts) {
        const std::size_t size = utf16_crlf::Size(text);
        std::u16string out(size + 1, Untouched);
        ASSERT_TRUE(utf16_crlf::Write(text, out.data(), size)) << ::testing::PrintToString(text);
        ASSERT_EQ(out.back(), Untouched);
        for (std::size_t i = 0; i < size; ++i)
            ASSERT_NE(out[i], Untouched);
    }
}

} // namespace
} // namespace quillorn
