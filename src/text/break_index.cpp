#include "text/break_index.h"

#include "core/byte_classes.h"

#include <bit>

namespace quillorn {

namespace {

// Calls emit(pos) for every '\n' in base[i, stop), in order: 64 bytes at a time, then the rest
// one by one. Lines are short, so a call to memchr per line would cost more than the scan itself.
template <class Emit>
void ScanBlock(const char* const base, std::size_t i, const std::size_t stop, Emit emit) {
    for (; i + 64 <= stop; i += 64) {
        for (std::uint64_t hits = ClassifyBytes(base + i).lf; hits != 0; hits &= hits - 1)
            emit(i + static_cast<std::size_t>(std::countr_zero(hits)));
    }
    for (; i < stop; ++i) {
        if (base[i] == '\n')
            emit(i);
    }
}

} // namespace

// Appends the position of every '\n' in text[from, text.size()) to `to`, a few KB at a time.
// Where the array has room for a break at every byte of a block, the block's breaks go through
// a plain pointer; otherwise (an index sized exactly, near its end) one by one.
template <class T> void BreakIndex::Scan(std::string_view text, std::size_t from, PodArray<T>& to) {
    constexpr std::size_t Block = 4096;
    const char* const base = text.data();
    for (std::size_t i = from; i < text.size(); i += Block) {
        const std::size_t stop = std::min(text.size(), i + Block);
        if (to.capacity() - to.size() >= stop - i) {
            T* const first = to.Room(stop - i);
            T* out = first;
            ScanBlock(base, i, stop, [&out](std::size_t pos) { *out++ = static_cast<T>(pos); });
            to.Commit(static_cast<std::size_t>(out - first));
        } else {
            ScanBlock(base, i, stop, [&to](std::size_t pos) { to.push_back(static_cast<T>(pos)); });
        }
    }
}

void BreakIndex::WidenFor(std::size_t size) {
    if (wide_ || size <= std::numeric_limits<std::uint32_t>::max())
        return;
    // Past 4 GiB the entries take eight bytes: the index changes form once.
    wideAt_.reserve(narrowAt_.capacity());
    for (const std::uint32_t at : narrowAt_)
        wideAt_.push_back(at);
    narrowAt_ = PodArray<std::uint32_t>();
    wide_ = true;
}

void BreakIndex::Reserve(std::size_t count) {
    if (wide_)
        wideAt_.reserve(count);
    else
        narrowAt_.reserve(count);
}

void BreakIndex::Extend(std::string_view text, std::size_t from) {
    WidenFor(text.size());
    if (wide_)
        Scan(text, from, wideAt_);
    else
        Scan(text, from, narrowAt_);
}

void BreakIndex::Build(std::string_view text, std::size_t count) {
    narrowAt_.clear();
    wideAt_.clear();
    wide_ = false;
    WidenFor(text.size());
    Reserve(count);
    Extend(text, 0);
}

void BreakIndex::ShrinkWhenHalfEmpty() {
    if (wide_)
        wideAt_.ShrinkWhenHalfEmpty();
    else
        narrowAt_.ShrinkWhenHalfEmpty();
}

} // namespace quillorn
