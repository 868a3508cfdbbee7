#pragma once
// Where the '\n' bytes of one stored text are, for TextBuffer: the lines of a piece cost two
// binary searches here instead of a scan.

#include "core/block_memory.h"
#include "text/pod_array.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace quillorn {

// Positions of the '\n' bytes of one stored text, ascending. Four bytes an entry while the text
// is under 4 GiB, eight beyond.
class BreakIndex {
public:
    BreakIndex() noexcept = default;
    explicit BreakIndex(const BlockMemory& memory) noexcept : narrowAt_(memory), wideAt_(memory) {}

    std::size_t Count() const noexcept { return wide_ ? wideAt_.size() : narrowAt_.size(); }
    std::size_t operator[](std::size_t i) const noexcept {
        return wide_ ? static_cast<std::size_t>(wideAt_[i]) : std::size_t{narrowAt_[i]};
    }
    // Number of breaks before byte `pos`.
    std::size_t Rank(std::size_t pos) const noexcept {
        if (wide_) {
            const auto at =
                std::lower_bound(wideAt_.begin(), wideAt_.end(), static_cast<std::uint64_t>(pos));
            return static_cast<std::size_t>(at - wideAt_.begin());
        }
        if (pos > std::numeric_limits<std::uint32_t>::max()) {
            return narrowAt_.size();
        }
        const auto at =
            std::lower_bound(narrowAt_.begin(), narrowAt_.end(), static_cast<std::uint32_t>(pos));
        return static_cast<std::size_t>(at - narrowAt_.begin());
    }
    // The narrow entries, or null in the wide form.
    const std::uint32_t* Narrow() const noexcept { return wide_ ? nullptr : narrowAt_.data(); }

    // Room for `count` breaks in all, so that adding them allocates nothing more.
    void Reserve(std::size_t count);
    // Indexes a whole text known to hold `count` breaks, into an index of exactly that size.
    void Build(std::string_view text, std::size_t count);
    // Indexes the breaks in text[from, text.size()), which follow those indexed already.
    void Extend(std::string_view text, std::size_t from);
    // Gives back memory reserved beyond the breaks, when they use less than half of it.
    void ShrinkWhenHalfEmpty();

private:
    // Takes the wide form when positions in a text of `size` bytes may not fit in 32 bits.
    void WidenFor(std::size_t size);
    template <class T> static void Scan(std::string_view text, std::size_t from, PodArray<T>& to);

    PodArray<std::uint32_t> narrowAt_;
    PodArray<std::uint64_t> wideAt_;
    bool wide_ = false;
};

} // namespace quillorn
