#include "text/break_index.h"

#include "core/word_load.h"

#include <bit>
#include <cstring>

namespace quillorn {

void BreakIndex::Add(std::size_t pos) {
    if (!wide_ && pos > std::numeric_limits<std::uint32_t>::max()) {
        wideAt_.assign(narrowAt_.begin(), narrowAt_.end());
        std::vector<std::uint32_t>().swap(narrowAt_);
        wide_ = true;
    }
    if (wide_) {
        wideAt_.push_back(static_cast<std::uint64_t>(pos));
    } else {
        narrowAt_.push_back(static_cast<std::uint32_t>(pos));
    }
}

void BreakIndex::Extend(std::string_view text, std::size_t from) {
    const char* const base = text.data();
    const char* p = base + from;
    const char* const end = base + text.size();
    while (const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
        const char* at = static_cast<const char*>(hit);
        Add(static_cast<std::size_t>(at - base));
        p = at + 1;
    }
}

void BreakIndex::Build(std::string_view text, std::size_t count) {
    *this = BreakIndex();
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        wide_ = true;
        wideAt_.reserve(count);
        Extend(text, 0);
        return;
    }
    narrowAt_.resize(count);
    std::uint32_t* out = narrowAt_.data();
    // Eight bytes at a time, the breaks among them found by bit tricks: lines are short, so a
    // call to memchr per line would cost more than the scan itself.
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    constexpr std::uint64_t newlines = 0x0A0A0A0A0A0A0A0Au;
    const char* const base = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const std::uint64_t x = LoadWord(base + i) ^ newlines;
        // The high bit of each byte that is zero in x, exactly (no borrow between bytes).
        std::uint64_t hits = ~(((x & low7) + low7) | x | low7);
        while (hits != 0) {
            *out++ = static_cast<std::uint32_t>(
                i + static_cast<std::size_t>(std::countr_zero(hits) / 8));
            hits &= hits - 1;
        }
    }
    for (; i < size; ++i) {
        if (base[i] == '\n')
            *out++ = static_cast<std::uint32_t>(i);
    }
}

} // namespace quillorn
