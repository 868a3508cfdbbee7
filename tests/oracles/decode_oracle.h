#pragma once
// A slow, plain decoder of source files, written straight from the contract in text_decode.h:
// bytes to code points, code points to UTF-8, then line breaks folded. Well-formed UTF-8 is
// judged by the byte ranges of the table of well-formed sequences in the Unicode standard.

#include "core/text_decode.h"
#include "support/chunked_decode.h"
#include "support/hex_dump.h"
#include "text/text_store_builder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillorn::oracle {

constexpr char32_t Replacement = '?';

struct ByteRange {
    unsigned char low, high;
    bool Holds(unsigned char b) const { return low <= b && b <= high; }
};

// The ranges each byte of a well-formed sequence must lie in, chosen by its first byte; empty
// when the byte starts no sequence longer than one.
inline std::vector<ByteRange> SequenceRanges(unsigned char lead) {
    constexpr ByteRange Tail{0x80, 0xBF};
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {{lead, lead}, Tail};
    }
    if (lead == 0xE0) {
        return {{lead, lead}, {0xA0, 0xBF}, Tail};
    }
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        return {{lead, lead}, Tail, Tail};
    }
    if (lead == 0xED) {
        return {{lead, lead}, {0x80, 0x9F}, Tail};
    }
    if (lead == 0xF0) {
        return {{lead, lead}, {0x90, 0xBF}, Tail, Tail};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {{lead, lead}, Tail, Tail, Tail};
    }
    if (lead == 0xF4) {
        return {{lead, lead}, {0x80, 0x8F}, Tail, Tail};
    }
    return {};
}

// Code points of UTF-8 bytes, up to the first zero. Each maximal subpart of an ill-formed
// sequence (the longest run that starts like a well-formed sequence, or else one byte) gives
// one replacement; a subpart that is cut off by the end of the bytes gives nothing.
inline std::vector<char32_t> CodePointsOfUtf8(std::string_view text) {
    std::vector<unsigned char> bytes(text.begin(), text.end());
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            if (lead == 0) {
                return out;
            }
            out.push_back(lead);
            i += 1;
            continue;
        }
        const std::vector<ByteRange> ranges = SequenceRanges(lead);
        if (ranges.empty()) {
            out.push_back(Replacement);
            i += 1;
            continue;
        }
        std::size_t matched = 1;
        while (matched < ranges.size() && i + matched < bytes.size() &&
               ranges[matched].Holds(bytes[i + matched])) {
            matched += 1;
        }
        if (matched == ranges.size()) {
            char32_t c = lead & (0xFFu >> (ranges.size() + 1));
            for (std::size_t k = 1; k < ranges.size(); ++k) {
                c = (c << 6) | (bytes[i + k] & 0x3Fu);
            }
            out.push_back(c);
        } else if (i + matched == bytes.size()) {
            return out;
        } else {
            out.push_back(Replacement);
        }
        i += matched;
    }
    return out;
}

// Code points of UTF-16 bytes in the given order, up to the first zero unit. An odd last byte
// is ignored; a surrogate that is not half of a high-then-low pair gives one replacement.
inline std::vector<char32_t> CodePointsOfUtf16(std::string_view text, bool bigEndian) {
    std::vector<char32_t> units;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const auto first = static_cast<unsigned char>(text[i]);
        const auto second = static_cast<unsigned char>(text[i + 1]);
        units.push_back(bigEndian ? first * 256u + second : second * 256u + first);
    }
    const auto isHigh = [](char32_t u) { return u >= 0xD800 && u <= 0xDBFF; };
    const auto isLow = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < units.size()) {
        const char32_t u = units[i];
        if (u == 0) {
            return out;
        }
        if (isHigh(u) && i + 1 < units.size() && isLow(units[i + 1])) {
            out.push_back(0x10000 + (u - 0xD800) * 0x400 + (units[i + 1] - 0xDC00));
            i += 2;
        } else if (isHigh(u) || isLow(u)) {
            out.push_back(Replacement);
            i += 1;
        } else {
            out.push_back(u);
            i += 1;
        }
    }
    return out;
}

inline std::string EncodeUtf8(const std::vector<char32_t>& codePoints) {
    std::string out;
    for (const char32_t c : codePoints) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// CR LF, LF and a lone CR each become one '\n'.
inline std::string FoldBreaks(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                i += 1;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

inline std::string DecodeSourceText(std::string_view bytes) {
    std::vector<char32_t> codePoints;
    if (bytes.substr(0, 2) == std::string_view("\xFF\xFE", 2)) {
        codePoints = CodePointsOfUtf16(bytes.substr(2), false);
    } else if (bytes.substr(0, 2) == std::string_view("\xFE\xFF", 2)) {
        codePoints = CodePointsOfUtf16(bytes.substr(2), true);
    } else if (bytes.substr(0, 3) == std::string_view("\xEF\xBB\xBF", 3)) {
        codePoints = CodePointsOfUtf8(bytes.substr(3));
    } else {
        codePoints = CodePointsOfUtf8(bytes);
    }
    return FoldBreaks(EncodeUtf8(codePoints));
}

// One fuzzer input: the first byte picks a byte order mark to put before the rest (none, or
// one of the three), so every encoding is reached often, and the size of the pieces the file is
// read in (1 to 64 bytes); the rest may carry marks of its own. The text must come out the same
// decoded whole, decoded in pieces, and loaded in pieces with its indexes, which must be those of
// the text indexed whole. Gives a description of the first difference, or "".
inline std::string CompareDecode(std::string_view input) {
    static const std::string_view marks[] = {
        {}, {"\xFF\xFE", 2}, {"\xFE\xFF", 2}, {"\xEF\xBB\xBF", 3}};
    std::string bytes;
    std::size_t piece = 1;
    if (!input.empty()) {
        const auto first = static_cast<unsigned char>(input[0]);
        bytes = marks[first % 4];
        piece = 1 + first / 4;
        bytes.append(input.substr(1));
    }
    const std::string expected = DecodeSourceText(bytes);
    const std::string got = quillorn::DecodeSourceText(std::string_view(bytes));
    const std::string inPieces = testing::DecodeInPiecesOf(bytes, piece);
    TextStoreBuilder builder;
    for (std::size_t from = 0; from < bytes.size() && builder.Add(bytes.substr(from, piece));
         from += piece) {
    }
    const TextStore loaded = builder.Finish();
    TextStore whole;
    whole.text = expected;
    whole.IndexAll();
    const auto sameIndexes = [&] {
        if (loaded.breaks.Count() != whole.breaks.Count() ||
            loaded.checkpoints.size() != whole.checkpoints.size() ||
            loaded.utf16Total != whole.utf16Total)
            return false;
        for (std::size_t i = 0; i < whole.breaks.Count(); ++i)
            if (loaded.breaks[i] != whole.breaks[i])
                return false;
        for (std::size_t k = 0; k < whole.checkpoints.size(); ++k)
            if (loaded.checkpoints[k] != whole.checkpoints[k])
                return false;
        return true;
    };
    if (got == expected && inPieces == expected && loaded.Bytes() == expected && sameIndexes()) {
        return {};
    }
    using testing::HexDump;
    return "input " + HexDump(bytes) + "gives " + HexDump(got) + "in pieces of " +
           std::to_string(piece) + " " + HexDump(inPieces) + "loaded " + HexDump(loaded.Bytes()) +
           (sameIndexes() ? "" : "(indexes differ) ") + "expected " + HexDump(expected);
}

} // namespace quillorn::oracle
