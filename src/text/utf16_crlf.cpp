#include "text/utf16_crlf.h"

#include "text/utf8.h"

#include <algorithm>
#include <cstdint>

namespace quillorn::utf16_crlf {

std::size_t Size(std::string_view text) noexcept {
    // utf8::Utf16Length weighs every byte the way Write turns it into units, ill-formed bytes
    // included, so the two never disagree on what fits.
    return utf8::Utf16Length(text) +
           static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

namespace {

constexpr char16_t Replacement = 0xFFFD;

// The character a lead byte and its `count` continuation bytes make, or -1 when they make none:
// a wrong number of continuations, an overlong form, a surrogate or a value beyond U+10FFFF.
std::int32_t Decode(const unsigned char* p, std::size_t count) noexcept {
    const unsigned lead = p[0];
    std::uint32_t value = 0;
    std::uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF && count == 1) {
        value = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF && count == 2) {
        value = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4 && count == 3) {
        value = lead & 0x07u;
        least = 0x10000;
    } else {
        return -1;
    }
    for (std::size_t i = 1; i <= count; ++i)
        value = (value << 6) | (p[i] & 0x3Fu);
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return -1;
    return static_cast<std::int32_t>(value);
}

} // namespace

bool Write(std::string_view text, char16_t* out, std::size_t capacity) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const stop = p + text.size();
    std::size_t room = capacity;
    while (p < stop) {
        const unsigned c = *p;
        if (c < 0x80) {
            if (c == '\n') {
                if (room < 2)
                    return false;
                *out++ = u'\r';
                *out++ = u'\n';
                room -= 2;
            } else {
                if (room < 1)
                    return false;
                *out++ = static_cast<char16_t>(c);
                room -= 1;
            }
            ++p;
            continue;
        }
        // A lead byte and every continuation byte after it: one character, or one mistake.
        const unsigned char* next = p + 1;
        while (next < stop && utf8::IsContinuation(static_cast<char>(*next)))
            ++next;
        if (utf8::IsContinuation(static_cast<char>(c))) {
            p = next; // no lead byte: nothing to stand in for
            continue;
        }
        const std::int32_t value = Decode(p, static_cast<std::size_t>(next - p - 1));
        const std::size_t units = c >= 0xF0 ? 2 : 1;
        if (room < units)
            return false;
        if (value < 0) {
            for (std::size_t i = 0; i < units; ++i)
                *out++ = Replacement;
        } else if (value >= 0x10000) {
            const auto v = static_cast<std::uint32_t>(value) - 0x10000u;
            *out++ = static_cast<char16_t>(0xD800u + (v >> 10));
            *out++ = static_cast<char16_t>(0xDC00u + (v & 0x3FFu));
        } else {
            *out++ = static_cast<char16_t>(value);
        }
        room -= units;
        p = next;
    }
    return room == 0;
}

} // namespace quillorn::utf16_crlf
