#pragma once
// The kinds of byte that decoding and line indexing look for, found 64 bytes at a time: a bit
// for each byte, bit i for byte i. With SSE2 (every x86-64 processor) sixteen bytes go at once;
// elsewhere eight (ClassifyBytesByWords), with the same answers.

#include "core/word_load.h"

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUILLORN_SSE2 1
#endif

namespace quillorn {

struct ByteClasses {
    std::uint64_t high; // 0x80 and above: not ASCII
    std::uint64_t zero; // a zero byte
    std::uint64_t cr;   // '\r'
    std::uint64_t lf;   // '\n'
};

namespace byte_classes {

constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t Ones = 0x0101010101010101u;

// The high bit of each byte of `w` that is zero, exactly (no borrow between bytes).
constexpr std::uint64_t ZeroBytes(std::uint64_t w) noexcept {
    return ~(((w & Low7) + Low7) | w | Low7);
}

// The high bits of a word's bytes gathered into eight bits, byte 0 lowest.
constexpr std::uint64_t Gather(std::uint64_t highBits) noexcept {
    return ((highBits >> 7) * 0x0102040810204080u) >> 56;
}

} // namespace byte_classes

// The 64 bytes at `p`, which need no alignment, eight at a time: on any processor.
inline ByteClasses ClassifyBytesByWords(const void* p) noexcept {
    using namespace byte_classes;
    const auto* bytes = static_cast<const unsigned char*>(p);
    ByteClasses c{0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t w = LoadWord(bytes + 8 * i);
        const int shift = 8 * i;
        c.high |= Gather(w & ~Low7) << shift;
        c.zero |= Gather(ZeroBytes(w)) << shift;
        c.cr |= Gather(ZeroBytes(w ^ (Ones * '\r'))) << shift;
        c.lf |= Gather(ZeroBytes(w ^ (Ones * '\n'))) << shift;
    }
    return c;
}

#ifdef QUILLORN_SSE2

// The 64 bytes at `p`, which need no alignment, sixteen at a time.
inline ByteClasses ClassifyBytes(const void* p) noexcept {
    const auto* q = static_cast<const __m128i*>(p);
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    ByteClasses c{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(q + i);
        const auto bits = [](__m128i m) {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(m)));
        };
        const int shift = 16 * i;
        c.high |= bits(v) << shift;
        c.zero |= bits(_mm_cmpeq_epi8(v, zero)) << shift;
        c.cr |= bits(_mm_cmpeq_epi8(v, cr)) << shift;
        c.lf |= bits(_mm_cmpeq_epi8(v, lf)) << shift;
    }
    return c;
}

#else

inline ByteClasses ClassifyBytes(const void* p) noexcept {
    return ClassifyBytesByWords(p);
}

#endif

} // namespace quillorn
