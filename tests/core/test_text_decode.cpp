/*
 * Checks the decoder that turns a file's bytes, in UTF-8 or in UTF-16 with a byte order mark, into
 * UTF-8 text with LF line breaks. Tables give exact results for chosen inputs, and a slow, simple
 * model in the oracle namespace supplies them for long and random ones. The same inputs are also
 * decoded in pieces, because the decoder carries state from one call to the next and a cut must
 * not change the text. A decoder is fed with Decode and closed with Finish, each call writing
 * where the one before stopped.
 */
#include "core/text_decode.h"
#include "support/chunked_decode.h"
#include "support/hex_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quillorn {
namespace {

using namespace std::literals;

using testing::HexDump;

// Hex escapes are split ("\xE2\x82" "A") wherever a hex digit follows, so none runs on.
TEST(DecodeSourceText, Cases) {
    // The views are built from sv literals, so zero bytes inside them count and do not end the
    // case early.
    struct Case {
        std::string_view what, bytes, text;
    };
    // Ill-formed input follows one pattern. The longest start of a possible character gives a
    // single '?', so E2 82 before "A" gives "?A". A byte that cannot continue it is looked at
    // afresh: in E0 80 AF the 80 is not allowed after E0, so each byte gives its own '?'. A
    // possible start that the end of the file cuts off is dropped, and "a" E2 82 gives just "a".
    const Case cases[] = {
        {"empty file", ""sv, ""sv},
        {"plain text", "! Sweep\r\n# Hz S RI R 50\r\n"sv, "! Sweep\n# Hz S RI R 50\n"sv},
        {"LF breaks", "a\nb"sv, "a\nb"sv},
        {"CR breaks", "a\rb\r"sv, "a\nb\n"sv},
        {"CR CR is two breaks", "a\r\rb"sv, "a\n\nb"sv},
        {"LF CR is two breaks", "a\n\rb"sv, "a\n\nb"sv},
        {"mixed breaks", "a\r\n\r\rb\n\r\nc"sv, "a\n\n\nb\n\nc"sv},
        {"trailing break stays", "a\r\nb\r\n"sv, "a\nb\n"sv},
        {"two trailing breaks stay", "a\r\n\r\n"sv, "a\n\n"sv},
        {"only breaks", "\r\n\n\r"sv, "\n\n\n"sv},
        {"tabs and spaces kept", " \t1 2\t \r\n"sv, " \t1 2\t \n"sv},
        {"long ASCII lines", "1000000 0.123456 -0.654321\r\n2000000 0.1 -0.2\r\n"sv,
         "1000000 0.123456 -0.654321\n2000000 0.1 -0.2\n"sv},
        {"CR LF straddling a word", "1234567\r\n89"sv, "1234567\n89"sv},

        {"UTF-8 BOM dropped",
         "\xEF\xBB\xBF"
         "x\r\n"sv,
         "x\n"sv},
        {"UTF-8 BOM alone", "\xEF\xBB\xBF"sv, ""sv},
        {"only the first BOM is dropped", "\xEF\xBB\xBF\xEF\xBB\xBF"sv, "\xEF\xBB\xBF"sv},
        {"cut BOM is just bad UTF-8",
         "\xEF\xBB"
         "A"sv,
         "?A"sv},
        {"cut BOM at the end is dropped", "\xEF\xBB"sv, ""sv},
        {"no BOM: valid UTF-8 kept", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xA1 \xF4\x8F\xBF\xBF"sv,
         "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xA1 \xF4\x8F\xBF\xBF"sv},
        {"no BOM: Latin-1 is not converted", "caf\xE9 ok"sv, "caf? ok"sv},

        {"cut 3-byte sequence",
         "\xE2\x82"
         "A"sv,
         "?A"sv},
        {"overlong 2-byte", "\xC0\xAF"sv, "??"sv},
        {"overlong 3-byte", "\xE0\x80\xAF"sv, "???"sv},
        {"overlong 4-byte", "\xF0\x8F\xBF\xBF"sv, "????"sv},
        {"encoded surrogate",
         "\xED\xA0\x80"
         "A"sv,
         "???A"sv},
        {"above U+10FFFF", "\xF4\x90\x80\x80"sv, "????"sv},
        {"bytes that start nothing", "\xF5\xF8\xFE\xFF"sv, "????"sv},
        {"stray continuations",
         "a\x80\xBF"
         "b"sv,
         "a??b"sv},
        {"cut 4-byte before ASCII",
         "\xF0\x9F\x93"
         "A"sv,
         "?A"sv},
        {"cut sequence before a valid one", "\xC2\xC2\xA9"sv, "?\xC2\xA9"sv},
        {"cut sequence before a break", "\xE2\x82\r\n"sv, "?\n"sv},
        {"Unicode table 3-8", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64"sv,
         "a???b?c??d"sv},
        {"bad bytes inside a long ASCII run",
         "0123456\xFF"
         "89abcdef\xC0"
         "ghijklmnop"sv,
         "0123456?89abcdef?ghijklmnop"sv},

        {"cut 2-byte at the end", "a\xC3"sv, "a"sv},
        {"cut 3-byte at the end", "a\xE2\x82"sv, "a"sv},
        {"cut 4-byte at the end", "a\xF0\x9F\x93"sv, "a"sv},
        {"last byte starts nothing", "a\xC0"sv, "a?"sv},
        {"bad prefix at the end is not a cut", "a\xF4\x90"sv, "a??"sv},
        {"surrogate prefix at the end", "a\xED\xA0"sv, "a??"sv},

        {"zero byte ends the text", "ab\0cd\r\n"sv, "ab"sv},
        {"zero byte first", "\0abc"sv, ""sv},
        {"zero byte deep in a word run", "0123456789abc\0efghijklmnop"sv, "0123456789abc"sv},
        {"zero after the UTF-8 BOM", "\xEF\xBB\xBF\0x"sv, ""sv},
        {"zero cuts a sequence, which is not the file's end", "a\xE2\0b"sv, "a?"sv},

        {"UTF-16 LE",
         "\xFF\xFE"
         "a\0\r\0\n\0\xE9\0\xAC\x20\x3D\xD8\xE1\xDC"sv,
         "a\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xA1"sv},
        {"UTF-16 BE", "\xFE\xFF\0a\0\r\0b\xD8\x3D\xDC\xE1\0\n"sv, "a\nb\xF0\x9F\x93\xA1\n"sv},
        {"UTF-16 breaks", "\xFF\xFE\r\0\r\0\n\0\n\0x\0\r\0"sv, "\n\n\nx\n"sv},
        {"UTF-16 zero bytes inside units", "\xFF\xFE\0\x01\x0A\0"sv, "\xC4\x80\n"sv},
        {"UTF-16 highest BMP and highest plane", "\xFE\xFF\xFF\xFD\xDB\xFF\xDF\xFF"sv,
         "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"sv},
        {"UTF-16 unpaired high",
         "\xFF\xFE\x3D\xD8"
         "A\0"sv,
         "?A"sv},
        {"UTF-16 high, high, low", "\xFF\xFE\x3D\xD8\x3D\xD8\xE1\xDC"sv, "?\xF0\x9F\x93\xA1"sv},
        {"UTF-16 unpaired high at the end", "\xFE\xFF\0A\xD8\x3D"sv, "A?"sv},
        {"UTF-16 high before a unit above the lows", "\xFE\xFF\xD8\x3D\xE0\0"sv, "?\xEE\x80\x80"sv},
        {"UTF-16 unpaired low",
         "\xFF\xFE\xE1\xDC"
         "A\0"sv,
         "?A"sv},
        {"UTF-16 low, high is not a pair", "\xFE\xFF\xDC\xE1\xD8\x3D"sv, "??"sv},
        {"UTF-16 odd last byte",
         "\xFF\xFE"
         "A\0B"sv,
         "A"sv},
        {"UTF-16 odd byte after a CR", "\xFE\xFF\0\r\0"sv, "\n"sv},
        {"UTF-16 zero unit ends the text",
         "\xFF\xFE"
         "A\0\0\0B\0"sv,
         "A"sv},
        {"UTF-16 zero unit ends a pair", "\xFE\xFF\xD8\x3D\0\0\0A"sv, "?"sv},
        {"UTF-16 LE BOM alone", "\xFF\xFE"sv, ""sv},
        {"UTF-16 BE BOM alone", "\xFE\xFF"sv, ""sv},
        {"UTF-16 LE BOM wins over UTF-32 LE",
         "\xFF\xFE\0\0"
         "A\0"sv,
         ""sv},
        {"UTF-16 BOM after a UTF-8 BOM is text", "\xEF\xBB\xBF\xFF\xFE"sv, "??"sv},
        {"lone FF or FE is bad UTF-8",
         "\xFF"
         "A"sv,
         "?A"sv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + HexDump(c.bytes));
        // Both sides are compared as hex dumps so that a failure shows zero bytes, breaks and bad
        // bytes legibly.
        EXPECT_EQ(HexDump(DecodeSourceText(c.bytes)), HexDump(c.text));
        // As a file is read: in pieces cut anywhere, twice over, and a byte at a time.
        for (std::size_t i = 0; i <= c.bytes.size(); ++i) {
            // j starts at i, so equal cuts, which leave an empty piece between them, are tried
            // too, as are cuts at the very start and end.
            for (std::size_t j = i; j <= c.bytes.size(); ++j) {
                ASSERT_EQ(HexDump(testing::DecodeInPieces(c.bytes, {i, j})), HexDump(c.text))
                    << "cut at " << i << " and " << j;
            }
        }
        EXPECT_EQ(HexDump(testing::DecodeInPiecesOf(c.bytes, 1)), HexDump(c.text));
    }
}

// What a cut can fall inside, placed so that the word-at-a-time copy meets it at every offset
// of its word, and cut at every byte.
TEST(DecodeSourceText, PiecesCutAnywhereDecodeAsTheWhole) {
    // The two UTF-16 inputs also hold surrogates without a partner, and the last input has the
    // start of a character after its zero, which must add nothing however it is cut.
    const std::string_view cases[] = {
        "0123456789abcdef\r\n0123456789\r\n"sv,
        "01234567\xF0\x9F\x93\xA1"
        "89abcdef\xE2\x82\xAC\xC3\xA9"
        "0123456789"sv,
        "0123456\r\r\n\n\r"
        "89abcdef"sv,
        "\xEF\xBB\xBF"
        "0123456789\xF0\x9F\x93"sv,
        "\xFF\xFE"
        "0\x00"
        "1\x00"
        "\x3D\xD8\xE1\xDC"
        "\r\x00\n\x00"
        "\r\x00"
        "2\x00\x3D\xD8"
        "3\x00"
        "\xE1\xDC"
        "4"sv,
        "\xFE\xFF"
        "\x00"
        "0"
        "\xD8\x3D\xDC\xE1"
        "\x00\r\x00\n"
        "\x00\r"
        "\x00"
        "1"
        "\xD8\x3D"sv,
        "0123456789abcdef\x00\xF0\x9F"sv,
    };
    for (const std::string_view bytes : cases) {
        SCOPED_TRACE(HexDump(bytes));
        // The whole decode is only the yardstick here: this test shows that pieces agree with it,
        // while the table above checks the text itself.
        const std::string whole = DecodeSourceText(bytes);
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            ASSERT_EQ(HexDump(testing::DecodeInPieces(bytes, {cut})), HexDump(whole))
                << "cut at " << cut;
        }
        // Pieces of one size cut the same input many times, so state must survive several calls in
        // a row, which the single cut above does not show.
        for (std::size_t size = 1; size <= 9; ++size) {
            ASSERT_EQ(HexDump(testing::DecodeInPiecesOf(bytes, size)), HexDump(whole))
                << "pieces of " << size;
        }
    }
}

TEST(DecodeSourceText, ZeroCharacterEndsDecodingForGood) {
    SourceDecoder decoder;
    char out[64];
    // Decode returns the end of what it wrote, and that pointer is handed to the next call, so the
    // output of all calls lies in one run in the buffer.
    char* end = decoder.Decode("ab\0cd"sv, out);
    EXPECT_TRUE(decoder.Ended());
    // Whatever comes later, and the file's end, add nothing.
    end = decoder.Decode("ef\r\n"sv, end);
    end = decoder.Finish(end);
    EXPECT_EQ(std::string(out, end), "ab");

    SourceDecoder pending;
    // A CR at the end of a piece might be the first half of CR LF, but it does not end the text.
    // After Finish there must be exactly one break for it.
    end = pending.Decode("ab\r"sv, out);
    EXPECT_FALSE(pending.Ended());
    end = pending.Finish(end);
    EXPECT_EQ(std::string(out, end), "ab\n");
}

// An independent model: decode to code points first, then fold line breaks, then encode.
// Well-formedness is judged on code point values (which values a sequence length may carry),
// not on byte ranges.
namespace oracle {

// One of these stands for each ill-formed stretch. It is ASCII, so it passes through the encoding
// step as one byte.
constexpr char32_t Bad = '?';

struct Range {
    char32_t low, high;
};
// Indexed by sequence length, with a filler at 0. The lower bounds rule out overlong forms: C0 AF
// would carry 0x2F, which is below the 0x80 that two bytes must reach.
constexpr Range ByLength[5] = {
    {0, 0}, {0, 0x7F}, {0x80, 0x7FF}, {0x800, 0xFFFF}, {0x10000, 0x10FFFF}};

// Counts the leading one bits of the byte. None means ASCII, two to four give the length, as in E2
// = 11100010 with three. A single one marks a continuation byte, and that or five and more give 0,
// for a byte that cannot lead.
int LengthFromLead(unsigned char b) {
    int ones = 0;
    while (ones < 8 && (b & (0x80 >> ones)) != 0) {
        ++ones;
    }
    if (ones == 0) {
        return 1;
    }
    return ones >= 2 && ones <= 4 ? ones : 0;
}

// Whether the k bytes at s can begin some well-formed sequence of `length` bytes.
bool CanBegin(const unsigned char* s, int k, int length) {
    // Keeps the value bits of the lead byte: for a length of 3 the mask is 0x0F.
    char32_t v = s[0] & ((1u << (7 - length)) - 1);
    for (int i = 1; i < k; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            return false;
        }
        v = (v << 6) | (s[i] & 0x3F);
    }
    // The bytes still to come may hold anything, so the k bytes seen stand for a whole span of
    // values, which is then clipped to what the length may carry. After E0 80 the span is 0 to
    // 0x3F; the lower bound 0x800 lies above it, so nothing can follow.
    const int freeBits = 6 * (length - k);
    const char32_t low = std::max<char32_t>(v << freeBits, ByLength[length].low);
    const char32_t high =
        std::min<char32_t>((v << freeBits) | ((1u << freeBits) - 1), ByLength[length].high);
    // A span that lies wholly among the surrogates is refused. ED alone spans 0xD000 to 0xDFFF and
    // passes, but ED A0 leaves 0xD800 to 0xD83F and does not.
    return low <= high && (low < 0xD800 || high > 0xDFFF);
}

std::vector<char32_t> Utf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::vector<char32_t> cps;
    std::size_t i = 0;
    while (i < n) {
        const int length = LengthFromLead(s[i]);
        if (length == 1) {
            if (s[i] == 0) {
                break;
            }
            cps.push_back(s[i++]);
            continue;
        }
        // Catches leads that have a length but no valid value, such as C0, along with bytes that
        // lead nothing. One byte is used up, so the next is judged by itself.
        if (length == 0 || !CanBegin(s + i, 1, length)) {
            cps.push_back(Bad);
            ++i;
            continue;
        }
        int k = 1;
        // Extends the sequence while its bytes can still begin a character. In F1 80 80 E1 this
        // stops at k = 3, and E1 is then read as a new lead.
        while (k < length && i + static_cast<std::size_t>(k) < n &&
               CanBegin(s + i, k + 1, length)) {
            ++k;
        }
        if (k == length) {
            char32_t v = s[i] & ((1u << (7 - length)) - 1);
            for (int j = 1; j < length; ++j) {
                v = (v << 6) | (s[i + static_cast<std::size_t>(j)] & 0x3F);
            }
            cps.push_back(v);
        } else if (i + static_cast<std::size_t>(k) == n) {
            // The input ended inside a sequence that was valid so far, so it is dropped without a
            // '?'.
            break;
        } else {
            cps.push_back(Bad);
        }
        i += static_cast<std::size_t>(k);
    }
    return cps;
}

std::vector<char32_t> Utf16(std::string_view bytes, bool bigEndian) {
    std::vector<std::uint16_t> units;
    // The condition i + 1 < size leaves out an odd last byte, which forms no unit.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<std::uint16_t>(bigEndian ? a * 256 + b : b * 256 + a));
    }
    std::vector<char32_t> cps;
    for (std::size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        const char32_t u = units[i];
        // Comparing the top six bits picks out D800 to DBFF here, and DC00 to DFFF in the next
        // line.
        const bool high = u >> 10 == 0xD800 >> 10;
        const bool low = u >> 10 == 0xDC00 >> 10;
        if (high && i + 1 < units.size() && units[i + 1] >> 10 == 0xDC00 >> 10) {
            // Each half carries ten bits. D83D DCE1 gives 0x10000 + 0x3D * 0x400 + 0xE1 = 0x1F4E1.
            cps.push_back(0x10000 + (u & 0x3FF) * 0x400 + (units[i + 1] & 0x3FF));
            ++i;
        } else {
            // Only the lone half is replaced, and the next unit is looked at afresh. High, high,
            // low thus gives one '?' and then a character.
            cps.push_back(high || low ? Bad : u);
        }
    }
    return cps;
}

std::string Decode(std::string_view bytes) {
    std::vector<char32_t> cps;
    // The mark is taken off once, so a second one stays in the text. FF FE 00 00 counts as UTF-16
    // whose first unit is zero, which gives empty text.
    if (bytes.starts_with("\xFF\xFE"sv)) {
        cps = Utf16(bytes.substr(2), false);
    } else if (bytes.starts_with("\xFE\xFF"sv)) {
        cps = Utf16(bytes.substr(2), true);
    } else if (bytes.starts_with("\xEF\xBB\xBF"sv)) {
        cps = Utf8(bytes.substr(3));
    } else {
        cps = Utf8(bytes);
    }
    std::string text;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        char32_t c = cps[i];
        // Breaks are folded on code points, so the rule is the same for each encoding. CR LF is
        // taken together, and "\r\r\n" gives two breaks.
        if (c == '\r') {
            c = '\n';
            if (i + 1 < cps.size() && cps[i + 1] == '\n') {
                ++i;
            }
        }
        const int length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        static constexpr unsigned char leadBits[5] = {0, 0, 0xC0, 0xE0, 0xF0};
        for (int j = 0; j < length; ++j) {
            const int shift = 6 * (length - 1 - j);
            // The first byte takes the top bits and the others six each. For U+20AC the shifts 12,
            // 6 and 0 give 2, 0x02 and 0x2C, and with the marker bits E2 82 AC.
            const char32_t bits = (c >> shift) & (j == 0 ? 0x7Fu >> (length - 1) : 0x3Fu);
            text += static_cast<char>((j == 0 ? leadBits[length] : 0x80) | bits);
        }
    }
    return text;
}

} // namespace oracle

// Plain text goes 64 bytes at a time: each kind of line break at every place in such a block,
// before long runs, and a block that a character beyond ASCII, a zero or a bad byte breaks.
TEST(DecodeSourceText, LongPlainTextWithBreaksAnywhere) {
    const std::string_view breaks[] = {"\r\n"sv, "\n"sv, "\r"sv, "\r\r\n"sv, "\n\r"sv};
    const std::string_view breakers[] = {""sv, "\xC3\xA9"sv, "\0"sv, "\xFF"sv, "\xE2\x82"sv};
    // 140 starting places move the first break through two whole blocks of 64 bytes and into a
    // third.
    for (std::size_t at = 0; at < 140; ++at) {
        for (const std::string_view lineBreak : breaks) {
            for (const std::string_view breaker : breakers) {
                std::string bytes(at, 'a');
                bytes.append(lineBreak).append(150, 'b').append(lineBreak).append(60, 'c');
                // The bytes after the breaker show whether decoding resumes properly behind it,
                // or, for the zero, whether it stops for good.
                bytes.append(breaker).append(100, 'd').append(lineBreak);
                const std::string expected = oracle::Decode(bytes);
                ASSERT_EQ(HexDump(DecodeSourceText(bytes)), HexDump(expected)) << HexDump(bytes);
                ASSERT_EQ(HexDump(testing::DecodeInPieces(bytes, {bytes.size() / 2})),
                          HexDump(expected))
                    << HexDump(bytes);
            }
        }
    }
    // Characters beyond ASCII close together: the rest of each block goes a word at a time.
    std::string dense;
    // Every seventh item is a line break and the others are six bytes with one ASCII letter, so no
    // long plain run arises.
    for (int i = 0; i < 200; ++i)
        dense += i % 7 == 0 ? "\r\n" : "\xC3\xA9x\xE2\x82\xAC";
    EXPECT_EQ(HexDump(DecodeSourceText(dense)), HexDump(oracle::Decode(dense)));
}

TEST(DecodeSourceText, MatchesModelOnRandomBytes) {
    // Weighted toward bytes where decoders go wrong: continuation bytes and their narrowed
    // bounds, every lead, surrogate halves for UTF-16, CR, LF and zero.
    const std::string_view pools[] = {
        "abcdefghijklmnopqrstuvwxyz0123456789 .-"sv,
        "\x80\x8F\x90\x9F\xA0\xBF\x81\xBE"sv,
        "\xC0\xC1\xC2\xDF\xE0\xE1\xEC\xED\xEE\xEF\xF0\xF1\xF3\xF4\xF5\xF7\xF8\xFF"sv,
        "\xD8\xDB\xDC\xDF\x3D\xE1"sv,
        "\r\n\r\n\r"sv,
        "\0"sv,
    };
    // Half of these are zero, so about half of the units are below 0x100, and a low byte of CR, LF
    // or zero then forms the real control unit.
    const std::string_view highBytes = "\0\0\0\0\0\0\xD8\xDB\xDC\xDF\x20\xFF"sv;
    const std::string_view boms[] = {""sv, ""sv, "\xEF\xBB\xBF"sv, "\xFF\xFE"sv, "\xFE\xFF"sv};
    // With a fixed seed a failing round comes back on the next run with the same standard library;
    // the round's number and its input are in the message.
    const unsigned seed = 20240611;
    std::mt19937 rng(seed);
    for (int round = 0; round < 40000; ++round) {
        // Every other round is mostly ASCII, so runs long enough for the word-at-a-time path
        // are broken by a special byte at every position in the word.
        const bool mostlyAscii = round % 2 == 0;
        // The weights stand in the order of the pools and must match them in number, as the result
        // is used as an index. The first set takes plain characters 60 times in 72, the second 6
        // in 30.
        std::discrete_distribution<int> pick =
            mostlyAscii ? std::discrete_distribution<int>{60, 3, 3, 2, 3, 1}
                        : std::discrete_distribution<int>{6, 8, 8, 4, 3, 1};
        const auto randomByte = [&] {
            const std::string_view pool = pools[static_cast<std::size_t>(pick(rng))];
            return pool[rng() % pool.size()];
        };
        const std::string_view bom = boms[rng() % std::size(boms)];
        std::string bytes(bom);
        // Some inputs long enough that decoding in place has dropped many bytes before a run.
        const std::size_t length = rng() % (round % 8 == 0 ? 400 : 48);
        // The two UTF-16 marks are the ones of two bytes; the others have three or none.
        if (bom.size() == 2) {
            // UTF-16 is built unit by unit so that CR, LF, zero and surrogate units turn up.
            const bool bigEndian = bom[0] == '\xFE';
            for (std::size_t i = 0; i < length / 2; ++i) {
                const char high = highBytes[rng() % highBytes.size()];
                const char low = randomByte();
                bytes += bigEndian ? high : low;
                bytes += bigEndian ? low : high;
            }
            // An odd length adds half a unit, which the decoder must drop.
            if (length % 2 != 0) {
                bytes += randomByte();
            }
        } else {
            for (std::size_t i = 0; i < length; ++i) {
                bytes += randomByte();
            }
        }
        const std::string expected = oracle::Decode(bytes);
        ASSERT_EQ(HexDump(DecodeSourceText(bytes)), HexDump(expected))
            << "seed " << seed << ", round " << round << ", input " << HexDump(bytes);
        // Cut where a read might cut it.
        std::vector<std::size_t> cuts;
        // The cuts rise by 1 to 24, so they are in order and none repeats. A short input may get
        // none and is then decoded in one piece.
        for (std::size_t cut = rng() % 12; cut < bytes.size(); cut += 1 + rng() % 24) {
            cuts.push_back(cut);
        }
        ASSERT_EQ(HexDump(testing::DecodeInPieces(bytes, cuts)), HexDump(expected))
            << "in pieces; seed " << seed << ", round " << round << ", input " << HexDump(bytes);
    }
}

} // namespace
} // namespace quillorn
