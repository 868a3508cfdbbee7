#pragma once
// Eight bytes of text loaded as one word, for the scans that test a word at a time.

#include <bit>
#include <cstdint>
#include <cstring>

namespace quillorn {

// The eight bytes at `p`, which need no alignment, with the first one in the lowest bits whatever
// the machine's byte order: the lowest marked byte of a word is then always the earliest one.
inline std::uint64_t LoadWord(const void* p) noexcept {
    std::uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, p, sizeof w);
    } else {
        const auto* b = static_cast<const unsigned char*>(p);
        for (int i = 7; i >= 0; --i) {
            w = (w << 8) | b[i];
        }
    }
    return w;
}

} // namespace quillorn
