#pragma once
// Stepping through UTF-8 by characters and counting it in UTF-16 units, the one place that knows
// how UTF-8 bytes are laid out.
//
// The text the boxes hold is valid UTF-8 (decoding turns ill-formed bytes into '?', and typed text
// comes from Qt). On other bytes every function still stays inside the text and takes a bounded
// number of steps; it only no longer promises to land on what a decoder would call a character.

#include "core/byte_classes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillorn::utf8 {

// A byte of the form 10xxxxxx, which continues a character begun before it.
constexpr bool IsContinuation(char c) noexcept {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// A lead byte of a four-byte sequence (0xF0 and above): its character lies beyond the BMP and
// takes two UTF-16 units, a surrogate pair.
constexpr bool IsFourByteLead(char c) noexcept {
    return static_cast<unsigned char>(c) >= 0xF0u;
}

// UTF-16 units one byte adds when a text is counted byte by byte: none for a continuation byte,
// two for a four-byte lead, one for any other. On valid UTF-8 the sum is exactly the UTF-16
// length. Branch-free and 32 bits wide, so that the loops summing it are vectorised.
constexpr std::uint32_t Utf16Weight(char c) noexcept {
    return static_cast<std::uint32_t>(!IsContinuation(c)) +
           static_cast<std::uint32_t>(IsFourByteLead(c));
}

// UTF-16 units of up to a few KB of bytes, in one flat loop that the compiler vectorises.
inline std::uint32_t Utf16Units(const char* p, std::size_t n) noexcept {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += Utf16Weight(p[i]);
    }
    return sum;
}

// UTF-16 units of a run of bytes: 64 at a time, where a block of plain ASCII is 64 units.
inline std::size_t Utf16Length(const char* p, std::size_t n) noexcept {
    std::size_t total = 0;
    for (; n >= 64; p += 64, n -= 64) {
        total += ClassifyBytes(p).high == 0 ? 64 : Utf16Units(p, 64);
    }
    return total + Utf16Units(p, n);
}
inline std::size_t Utf16Length(std::string_view bytes) noexcept {
    return Utf16Length(bytes.data(), bytes.size());
}

// The offset in `bytes` reached after `units` UTF-16 units, taken a whole character at a time:
// the first character start at which the count is at least `units`, or bytes.size().
constexpr std::size_t OffsetOfUtf16(std::string_view bytes, std::size_t units) noexcept {
    std::size_t count = 0;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n && count < units) {
        // A character's units, read off its first byte (a stray continuation counts as one).
        count += IsFourByteLead(bytes[i]) ? 2 : 1;
        ++i;
        for (int k = 0; k < 3 && i < n && IsContinuation(bytes[i]); ++k)
            ++i;
    }
    return i;
}

// The functions below read any `Text` with Size() and At(pos) for pos < Size(), such as a
// TextBuffer. Each takes at most three steps, so none ever walks the text.

// `pos` clipped to the text and moved back to the start of the character it falls in: over at
// most three continuation bytes, and never below `low` (a line's start, say).
template <typename Text>
constexpr std::size_t CharacterStart(const Text& text, std::size_t pos, std::size_t low = 0) {
    const std::size_t size = text.Size();
    pos = std::min(pos, size);
    for (int i = 0; i < 3 && pos > low && pos < size && IsContinuation(text.At(pos)); ++i)
        --pos;
    return pos;
}

// The start of the character that ends at `pos` (0 at the start): where one Backspace goes, one
// character back rather than one cluster.
template <typename Text>
constexpr std::size_t PreviousCharacter(const Text& text, std::size_t pos) {
    pos = std::min(pos, text.Size());
    return pos == 0 ? 0 : CharacterStart(text, pos - 1);
}

} // namespace quillorn::utf8
