#include "core/text_decode.h"

#include "core/word_load.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quillorn {
namespace {

using Byte = unsigned char;

// What a lead byte promises: the length of the whole sequence and the range its second byte
// must lie in. The narrowed second-byte ranges are what rule out overlong forms, encoded
// surrogates and code points above U+10FFFF. Length 0: the byte starts no sequence.
struct Lead {
    std::uint8_t length, low, high;
};

constexpr std::array<Lead, 256> MakeLeads() {
    std::array<Lead, 256> t{};
    for (int b = 0; b < 0x80; ++b) {
        t[static_cast<std::size_t>(b)] = {1, 0, 0};
    }
    for (int b = 0xC2; b <= 0xDF; ++b) {
        t[static_cast<std::size_t>(b)] = {2, 0x80, 0xBF};
    }
    for (int b = 0xE1; b <= 0xEF; ++b) {
        t[static_cast<std::size_t>(b)] = {3, 0x80, 0xBF};
    }
    t[0xE0] = {3, 0xA0, 0xBF};
    t[0xED] = {3, 0x80, 0x9F};
    for (int b = 0xF1; b <= 0xF3; ++b) {
        t[static_cast<std::size_t>(b)] = {4, 0x80, 0xBF};
    }
    t[0xF0] = {4, 0x90, 0xBF};
    t[0xF4] = {4, 0x80, 0x8F};
    return t;
}

constexpr std::array<Lead, 256> Leads = MakeLeads();

constexpr std::uint64_t Ones = 0x0101010101010101u;
constexpr std::uint64_t Highs = 0x8080808080808080u;

// Sets the high bit of every byte that a plain copy cannot handle: zero, CR and non-ASCII.
// The zero test may also mark bytes above a true zero, never below one, so the lowest mark is
// exact.
constexpr std::uint64_t MarkSpecial(std::uint64_t w) noexcept {
    const auto zeros = [](std::uint64_t v) { return (v - Ones) & ~v & Highs; };
    return (w & Highs) | zeros(w) | zeros(w ^ (Ones * '\r'));
}

// Copies plain ASCII eight bytes at a time, CR LF folded into '\n' on the way, up to the first
// byte that needs a closer look or the last seven bytes. Only the bytes read are written back,
// so that decoding in place never overwrites input it has yet to read.
void CopyPlainRun(const Byte*& p, const Byte* const end, char*& out) noexcept {
    while (end - p >= 8) {
        const std::uint64_t marks = MarkSpecial(LoadWord(p));
        if (marks == 0) {
            std::memmove(out, p, 8);
            p += 8;
            out += 8;
            continue;
        }
        const auto clean = static_cast<std::size_t>(std::countr_zero(marks) / 8);
        // The whole word in one store is cheaper than copying a few bytes, and safe unless
        // it would overwrite input not yet read: in place, after fewer than 8 bytes were
        // dropped. (A separate output has room: it is as long as the input.)
        const auto dropped =
            reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(out);
        if (std::endian::native == std::endian::little && (dropped == 0 || dropped >= 8)) {
            std::memmove(out, p, 8);
        } else {
            std::memmove(out, p, clean);
        }
        p += clean;
        out += clean;
        // CR LF, the usual line break of a sweep, without leaving the fast loop.
        if (*p == '\r' && end - p >= 2 && p[1] == '\n') {
            *out++ = '\n';
            p += 2;
            continue;
        }
        return;
    }
}

// One ASCII byte: a line break folded into '\n', or the byte itself. False at a zero byte,
// which ends the text.
bool DecodeAsciiByte(const Byte*& p, const Byte* const end, char*& out) noexcept {
    const Byte b = *p;
    if (b == 0) {
        return false;
    }
    ++p;
    if (b == '\r') {
        *out++ = '\n';
        if (p != end && *p == '\n') {
            ++p;
        }
    } else {
        *out++ = static_cast<char>(b);
    }
    return true;
}

// The sequence a byte of 0x80 or above begins: copied when well-formed, else its maximal
// subpart becomes one '?' and the byte that broke it starts afresh. False at a character cut
// short by the end of the file, which is dropped.
bool DecodeSequence(const Byte*& p, const Byte* const end, char*& out) noexcept {
    const Lead lead = Leads[*p];
    if (lead.length == 0) {
        *out++ = '?';
        ++p;
        return true;
    }
    const auto avail = static_cast<std::size_t>(end - p);
    std::size_t k = 1;
    if (k < avail && p[1] >= lead.low && p[1] <= lead.high) {
        ++k;
        while (k < lead.length && k < avail && (p[k] & 0xC0) == 0x80) {
            ++k;
        }
    }
    if (k == lead.length) {
        std::memmove(out, p, k);
        out += k;
    } else if (k == avail) {
        return false;
    } else {
        *out++ = '?';
    }
    p += k;
    return true;
}

// Writes the decoded text at `out`, which must have room for as many bytes as the input has.
// Output never outruns input, so `out` may also be the input itself (decoding in place).
char* DecodeUtf8(const Byte* p, const Byte* const end, char* out) noexcept {
    for (;;) {
        CopyPlainRun(p, end, out);
        if (p == end) {
            return out;
        }
        const bool more = *p < 0x80 ? DecodeAsciiByte(p, end, out) : DecodeSequence(p, end, out);
        if (!more) {
            return out;
        }
    }
}

char* PutCodePoint(char32_t c, char* out) noexcept {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Writes the decoded text at `out`, which must have room for 3 bytes per 2 input bytes: a
// BMP unit gives at most 3 bytes, a surrogate pair exactly 4.
template <bool BigEndian> char* DecodeUtf16(const Byte* p, const Byte* end, char* out) noexcept {
    end -= (end - p) % 2; // an odd last byte is dropped
    const auto unit = [](const Byte* q) -> char32_t {
        return BigEndian ? (char32_t{q[0]} << 8) | q[1] : (char32_t{q[1]} << 8) | q[0];
    };
    while (p != end) {
        const char32_t u = unit(p);
        p += 2;
        if (u == 0) {
            break;
        }
        if (u == '\r') {
            *out++ = '\n';
            if (p != end && unit(p) == '\n') {
                p += 2;
            }
        } else if (u < 0xD800 || u > 0xDFFF) {
            out = PutCodePoint(u, out);
        } else if (u < 0xDC00 && p != end && unit(p) >= 0xDC00 && unit(p) <= 0xDFFF) {
            out = PutCodePoint(0x10000 + ((u - 0xD800) << 10) + (unit(p) - 0xDC00), out);
            p += 2;
        } else {
            *out++ = '?'; // an unpaired surrogate; the unit after it starts afresh
        }
    }
    return out;
}

enum class Encoding { Utf8, Utf16LE, Utf16BE };

struct MarkedText {
    Encoding encoding;
    std::string_view body; // the bytes after the mark
};

// The encoding a leading byte order mark picks, and the bytes after it; without a mark the
// bytes are UTF-8.
MarkedText SplitByteOrderMark(std::string_view bytes) noexcept {
    using namespace std::string_view_literals;
    if (bytes.starts_with("\xFF\xFE"sv)) {
        return {Encoding::Utf16LE, bytes.substr(2)};
    }
    if (bytes.starts_with("\xFE\xFF"sv)) {
        return {Encoding::Utf16BE, bytes.substr(2)};
    }
    if (bytes.starts_with("\xEF\xBB\xBF"sv)) {
        return {Encoding::Utf8, bytes.substr(3)};
    }
    return {Encoding::Utf8, bytes};
}

// DecodeUtf8 over a view of the bytes; gives the length written at `out`.
std::size_t DecodeUtf8Text(std::string_view body, char* out) noexcept {
    const auto* p = reinterpret_cast<const Byte*>(body.data());
    return static_cast<std::size_t>(DecodeUtf8(p, p + body.size(), out) - out);
}

// UTF-16 may grow into more UTF-8 bytes than it had: it always gets a buffer of its own.
std::string DecodeUtf16Text(Encoding encoding, std::string_view body) {
    const auto* p = reinterpret_cast<const Byte*>(body.data());
    const Byte* const end = p + body.size();
    std::string text(body.size() / 2 * 3, '\0');
    char* const out = encoding == Encoding::Utf16BE ? DecodeUtf16<true>(p, end, text.data())
                                                    : DecodeUtf16<false>(p, end, text.data());
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

} // namespace

std::string DecodeSourceText(std::string_view bytes) {
    const auto [encoding, body] = SplitByteOrderMark(bytes);
    if (encoding != Encoding::Utf8) {
        return DecodeUtf16Text(encoding, body);
    }
    std::string text(body.size(), '\0');
    text.resize(DecodeUtf8Text(body, text.data()));
    return text;
}

std::string DecodeSourceText(std::string&& bytes) {
    const auto [encoding, body] = SplitByteOrderMark(bytes);
    if (encoding != Encoding::Utf8) {
        return DecodeUtf16Text(encoding, body);
    }
    bytes.resize(DecodeUtf8Text(body, bytes.data()));
    // A text cut short by a zero character should not keep the whole file's storage.
    if (bytes.size() < bytes.capacity() / 2)
        bytes.shrink_to_fit();
    return std::move(bytes);
}

} // namespace quillorn
