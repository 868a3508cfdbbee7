#include "core/text_decode.h"

#include "core/byte_classes.h"
#include "core/word_load.h"

#include <algorithm>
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
// byte that needs a closer look or the last seven bytes. A word is stored whole even when only
// its first bytes are kept: the output, as long as the input left, has room for it.
void CopyPlainRun(const Byte*& p, const Byte* const end, char*& out) noexcept {
    while (end - p >= 8) {
        const std::uint64_t marks = MarkSpecial(LoadWord(p));
        std::memcpy(out, p, 8);
        if (marks == 0) {
            p += 8;
            out += 8;
            continue;
        }
        const auto clean = static_cast<std::size_t>(std::countr_zero(marks) / 8);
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

// Copies plain ASCII 64 bytes at a time, every CR LF folded into '\n' and every lone CR made
// one, while at least 128 bytes are left (a block's copies read and write 64 bytes from any byte
// of it); stops at a block that holds a zero or a byte of 0x80 and above.
void CopyPlainBlocks(const Byte*& p, const Byte* const end, char*& out) noexcept {
    while (end - p >= 128) {
        const ByteClasses c = ClassifyBytes(p);
        if ((c.high | c.zero) != 0) {
            return;
        }
        if (c.cr == 0) {
            std::memcpy(out, p, 64);
            p += 64;
            out += 64;
            continue;
        }
        // Bit i: byte i + 1 is an LF, which the CR at byte i then leaves alone.
        const std::uint64_t lfNext = (c.lf >> 1) | (std::uint64_t{p[64] == '\n'} << 63);
        std::size_t from = 0;
        for (std::uint64_t crs = c.cr; crs != 0; crs &= crs - 1) {
            const auto at = static_cast<std::size_t>(std::countr_zero(crs));
            std::memcpy(out, p + from, 64);
            out += at - from;
            if (((lfNext >> at) & 1) == 0) {
                *out++ = '\n';
            }
            from = at + 1;
        }
        std::memcpy(out, p + from, 64);
        out += 64 - from;
        p += 64;
    }
}

// What a decoding step found.
enum class Step {
    More,  // decoded; go on
    Wait,  // stopped before bytes that the next chunk may complete (dropped at the file's end)
    Ended, // a zero character: the text ends here
};

// One ASCII byte: a line break folded into '\n', or the byte itself. A CR that is the last byte
// so far waits, in case an LF follows.
Step DecodeAsciiByte(const Byte*& p, const Byte* const end, char*& out, bool atEnd) noexcept {
    const Byte b = *p;
    if (b == 0) {
        return Step::Ended;
    }
    if (b == '\r') {
        if (p + 1 == end && !atEnd) {
            return Step::Wait;
        }
        *out++ = '\n';
        p += p + 1 != end && p[1] == '\n' ? 2 : 1;
        return Step::More;
    }
    *out++ = static_cast<char>(b);
    ++p;
    return Step::More;
}

// The sequence a byte of 0x80 or above begins: copied when well-formed, else its maximal
// subpart becomes one '?' and the byte that broke it starts afresh. A sequence that is
// well-formed as far as the bytes go waits for the rest (dropped at the file's end).
Step DecodeSequence(const Byte*& p, const Byte* const end, char*& out) noexcept {
    const Lead lead = Leads[*p];
    if (lead.length == 0) {
        *out++ = '?';
        ++p;
        return Step::More;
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
        std::memcpy(out, p, k);
        out += k;
    } else if (k == avail) {
        return Step::Wait;
    } else {
        *out++ = '?';
    }
    p += k;
    return Step::More;
}

// Where decoding [p, end) stopped: at end, before bytes that wait, or at a zero character.
struct Stop {
    const Byte* p;
    char* out;
    bool ended;
};

// Writes the decoded text at `out`, which has room for as many bytes as the input has.
Stop DecodeUtf8(const Byte* p, const Byte* const end, char* out, bool atEnd) noexcept {
    // After a block with other bytes, its rest goes a word at a time: text with many characters
    // beyond ASCII then costs one look at each block, not one at each character.
    const Byte* blocksFrom = p;
    for (;;) {
        if (p >= blocksFrom) {
            CopyPlainBlocks(p, end, out);
            blocksFrom = p + 64;
        }
        CopyPlainRun(p, end, out);
        if (p == end) {
            return {p, out, false};
        }
        const Step step =
            *p < 0x80 ? DecodeAsciiByte(p, end, out, atEnd) : DecodeSequence(p, end, out);
        if (step != Step::More) {
            return {p, out, step == Step::Ended};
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
// BMP unit gives at most 3 bytes, a surrogate pair exactly 4. An odd last byte, and a CR or a
// high surrogate in the last whole unit, wait for the next chunk (the odd byte is dropped at
// the file's end, the CR and the surrogate decoded alone).
template <bool BigEndian>
Stop DecodeUtf16(const Byte* p, const Byte* const end, char* out, bool atEnd) noexcept {
    const Byte* const last = end - (end - p) % 2;
    const auto unit = [](const Byte* q) -> char32_t {
        return BigEndian ? (char32_t{q[0]} << 8) | q[1] : (char32_t{q[1]} << 8) | q[0];
    };
    while (p != last) {
        const char32_t u = unit(p);
        if (u == 0) {
            return {p, out, true};
        }
        const bool lastUnit = p + 2 == last;
        const bool mayPair = u == '\r' || (u >= 0xD800 && u < 0xDC00);
        if (lastUnit && mayPair && !atEnd) {
            break;
        }
        p += 2;
        if (u == '\r') {
            *out++ = '\n';
            if (p != last && unit(p) == '\n') {
                p += 2;
            }
        } else if (u < 0xD800 || u > 0xDFFF) {
            out = PutCodePoint(u, out);
        } else if (u < 0xDC00 && p != last && unit(p) >= 0xDC00 && unit(p) <= 0xDFFF) {
            out = PutCodePoint(0x10000 + ((u - 0xD800) << 10) + (unit(p) - 0xDC00), out);
            p += 2;
        } else {
            *out++ = '?'; // an unpaired surrogate; the unit after it starts afresh
        }
    }
    return {p, out, false};
}

} // namespace

// Once three bytes are held, or the file has ended: the encoding a leading byte order mark picks
// (UTF-8 without one), the mark dropped from the held bytes. False while it cannot tell yet.
bool SourceDecoder::PickEncoding(bool atEnd) noexcept {
    if (heldSize_ < 3 && !atEnd) {
        return false;
    }
    const std::string_view start(reinterpret_cast<const char*>(held_), heldSize_);
    using namespace std::string_view_literals;
    std::size_t mark = 0;
    if (start.starts_with("\xFF\xFE"sv)) {
        encoding_ = Encoding::Utf16LE;
        mark = 2;
    } else if (start.starts_with("\xFE\xFF"sv)) {
        encoding_ = Encoding::Utf16BE;
        mark = 2;
    } else {
        encoding_ = Encoding::Utf8;
        mark = start.starts_with("\xEF\xBB\xBF"sv) ? 3 : 0;
    }
    heldSize_ -= mark;
    std::memmove(held_, held_ + mark, heldSize_);
    return true;
}

std::size_t SourceDecoder::MaxOutput(std::size_t n) const noexcept {
    const std::size_t in = heldSize_ + n;
    return encoding_ == Encoding::Utf8 ? in : std::max(in, in / 2 * 3);
}

std::uint64_t SourceDecoder::MaxTextSize(std::uint64_t n) const noexcept {
    return encoding_ == Encoding::Utf8 ? n : std::max(n, n / 2 * 3);
}

char* SourceDecoder::DecodeBody(std::string_view bytes, char* out, bool atEnd) noexcept {
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    const Byte* const end = p + bytes.size();
    Stop stop{};
    switch (encoding_) {
    case Encoding::Utf16LE:
        stop = DecodeUtf16<false>(p, end, out, atEnd);
        break;
    case Encoding::Utf16BE:
        stop = DecodeUtf16<true>(p, end, out, atEnd);
        break;
    default:
        stop = DecodeUtf8(p, end, out, atEnd);
        break;
    }
    ended_ = stop.ended;
    heldSize_ = 0;
    if (!stop.ended && !atEnd) {
        heldSize_ = static_cast<std::size_t>(end - stop.p);
        std::memcpy(held_, stop.p, heldSize_);
    }
    return stop.out;
}

// The bytes held from the chunk before, completed from the front of `bytes`, which loses what
// they took.
char* SourceDecoder::DecodeWithHeld(std::string_view& bytes, char* out) noexcept {
    // A held tail needs at most three more bytes; eight make sure whatever follows it is
    // decoded from `bytes` starting at a character.
    char joined[sizeof held_ + 8];
    const std::size_t held = heldSize_;
    const std::size_t taken = std::min<std::size_t>(8, bytes.size());
    std::memcpy(joined, held_, held);
    std::memcpy(joined + held, bytes.data(), taken);
    out = DecodeBody({joined, held + taken}, out, false);
    if (ended_) {
        return out;
    }
    // What waits again is the end of `joined`; when it reaches back into the held bytes, all of
    // `bytes` was taken and it is held as it is.
    const std::size_t used = held + taken - heldSize_;
    if (used < held) {
        bytes = {};
        return out;
    }
    bytes.remove_prefix(used - held);
    heldSize_ = 0;
    return out;
}

char* SourceDecoder::Decode(std::string_view bytes, char* out) noexcept {
    if (ended_) {
        return out;
    }
    if (encoding_ == Encoding::Unknown) {
        const std::size_t taken = std::min(3 - heldSize_, bytes.size());
        std::memcpy(held_ + heldSize_, bytes.data(), taken);
        heldSize_ += taken;
        bytes.remove_prefix(taken);
        if (!PickEncoding(false)) {
            return out;
        }
    }
    if (heldSize_ > 0) {
        out = DecodeWithHeld(bytes, out);
        if (ended_ || bytes.empty()) {
            return out;
        }
    }
    return DecodeBody(bytes, out, false);
}

char* SourceDecoder::Finish(char* out) noexcept {
    if (ended_) {
        return out;
    }
    if (encoding_ == Encoding::Unknown) {
        PickEncoding(true);
    }
    // Decoded to the end, nothing is held again, so the held bytes can be the input.
    out = DecodeBody({reinterpret_cast<const char*>(held_), heldSize_}, out, true);
    ended_ = true;
    return out;
}

std::string DecodeSourceText(std::string_view bytes) {
    SourceDecoder decoder;
    std::string text(decoder.MaxOutput(bytes.size()), '\0');
    char* out = decoder.Decode(bytes, text.data());
    out = decoder.Finish(out);
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

} // namespace quillorn
