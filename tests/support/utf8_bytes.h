#pragma once
// For the tests of text/utf8.h: a plain string read the way its stepping functions read a text,
// and the step forward, which the box itself never takes (it moves by Qt's cursor positions).

#include "text/utf8.h"

#include <cstddef>
#include <string_view>

namespace quillorn::utf8 {

struct Bytes {
    std::string_view bytes;
    std::size_t Size() const noexcept { return bytes.size(); }
    char At(std::size_t pos) const noexcept { return bytes[pos]; }
};

// The start of the character after the one at `pos` (Size() at the end), in at most three steps.
template <typename Text> constexpr std::size_t NextCharacter(const Text& text, std::size_t pos) {
    const std::size_t size = text.Size();
    if (pos >= size)
        return size;
    ++pos;
    for (int i = 0; i < 3 && pos < size && IsContinuation(text.At(pos)); ++i)
        ++pos;
    return pos;
}

} // namespace quillorn::utf8
