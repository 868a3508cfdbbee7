#pragma once
// The frequency field of a data line: cutting it from the line, reading it as a 32-bit integer
// number of Hz, and the whole kHz it falls in.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quillorn {

// The bytes before the first blank. A line without a blank has no field at all, and a tab does
// not end the field: a tab-separated line yields an empty field.
inline std::string_view FirstField(std::string_view line) noexcept {
    if (line.empty()) {
        return {};
    }
    const void* blank = std::memchr(line.data(), ' ', line.size());
    if (blank == nullptr) {
        return {};
    }
    return line.substr(0, static_cast<std::size_t>(static_cast<const char*>(blank) - line.data()));
}

// C++ integer division already truncates toward zero, so -999 Hz is 0 kHz.
constexpr std::int32_t FrequencyKHz(std::int32_t hz) noexcept {
    return hz / 1000;
}

namespace detail {

// Digit value in any base; 16 and above for bytes that are no digit at all.
constexpr unsigned DigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    return 16;
}

// Reads the run of decimal digits at the start of `text`, at most `limit` bytes of it, into
// `value`; returns how many bytes it read. Nine digits or fewer cannot overflow.
constexpr std::size_t DecimalPrefix(std::string_view text, std::size_t limit,
                                    std::uint32_t& value) noexcept {
    const std::size_t end = text.size() < limit ? text.size() : limit;
    std::uint32_t v = 0;
    std::size_t i = 0;
    for (; i < end; ++i) {
        const unsigned d = static_cast<unsigned char>(text[i]) - unsigned{'0'};
        if (d > 9) {
            break;
        }
        v = v * 10 + d;
    }
    value = v;
    return i;
}

// Where the digits of a number begin, and what the bytes before them said: blanks, then a sign,
// then a base prefix ("$", "x" or "0x" hexadecimal, "%" binary, "&" octal), each optional.
struct NumberPrefix {
    std::size_t digits = 0;
    bool negative = false;
    std::uint32_t base = 10;
};

constexpr NumberPrefix ReadNumberPrefix(std::string_view text) noexcept {
    const std::size_t size = text.size();
    NumberPrefix prefix;
    std::size_t i = 0;
    while (i < size && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    if (i < size && (text[i] == '-' || text[i] == '+')) {
        prefix.negative = text[i] == '-';
        ++i;
    }
    if (i < size) {
        switch (text[i]) {
        case '$':
        case 'x':
        case 'X':
            prefix.base = 16;
            ++i;
            break;
        case '%':
            prefix.base = 2;
            ++i;
            break;
        case '&':
            prefix.base = 8;
            ++i;
            break;
        case '0':
            if (i + 1 < size && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
                prefix.base = 16;
                i += 2;
            }
            break;
        default:
            break;
        }
    }
    prefix.digits = i;
    return prefix;
}

// Reads the digits after `prefix` into `magnitude`. False when there are none, when a byte is no
// digit of the base, or when the number leaves its range: decimal keeps to the signed range,
// the other bases fill all 32 bits.
constexpr bool ReadMagnitude(std::string_view text, const NumberPrefix& prefix,
                             std::uint32_t& magnitude) noexcept {
    const std::size_t size = text.size();
    std::size_t i = prefix.digits;
    // The last byte is never skipped, so "0" and "-0" keep a digit to read.
    while (i + 1 < size && text[i] == '0') {
        ++i;
    }
    if (i == size) {
        return false; // only blanks, a sign or a prefix
    }

    const std::uint32_t base = prefix.base;
    const std::uint32_t limit = base == 10 ? std::uint32_t{2147483647} + (prefix.negative ? 1 : 0)
                                           : std::uint32_t{4294967295};
    const std::uint32_t maxBeforeStep = limit / base;
    const std::uint32_t maxLastDigit = limit % base;
    std::uint32_t m = 0;
    for (; i < size; ++i) {
        if (text[i] == '\0') {
            // A zero byte ends the number, but some digit (a skipped zero counts) must precede it.
            if (i == prefix.digits) {
                return false;
            }
            break;
        }
        const std::uint32_t d = DigitValue(text[i]);
        if (d >= base) {
            return false;
        }
        if (m > maxBeforeStep || (m == maxBeforeStep && d > maxLastDigit)) {
            return false;
        }
        m = m * base + d;
    }
    magnitude = m;
    return true;
}

// The integer grammar without the throw, so the filter's loop stays free of exception set-up.
// Returns false when the text is not an integer; `value` is then untouched.
constexpr bool TryParseInteger(std::string_view text, std::int32_t& value) noexcept {
    const std::size_t size = text.size();
    if (size == 0 || size > 255) {
        return false;
    }

    // Nine decimal digits cannot overflow; this is every frequency a real sweep holds.
    if (size <= 9) {
        std::uint32_t v = 0;
        if (DecimalPrefix(text, size, v) == size) {
            value = static_cast<std::int32_t>(v);
            return true;
        }
    }

    const NumberPrefix prefix = ReadNumberPrefix(text);
    std::uint32_t magnitude = 0;
    if (!ReadMagnitude(text, prefix, magnitude)) {
        return false;
    }
    // Negation modulo 2^32: "-2147483648" and "-$80000000" both land on INT32_MIN.
    value = static_cast<std::int32_t>(prefix.negative ? 0u - magnitude : magnitude);
    return true;
}

// Kept out of line so that callers' hot loops carry no string building.
[[noreturn]] void ThrowInvalidInteger(std::string_view text);

} // namespace detail

// The first field read as a signed 32-bit integer. Throws EConvertError naming the text when it
// is not one.
inline std::int32_t ParseFrequencyField(std::string_view text) {
    std::int32_t value = 0;
    if (!detail::TryParseInteger(text, value)) {
        detail::ThrowInvalidInteger(text);
    }
    return value;
}

} // namespace quillorn
