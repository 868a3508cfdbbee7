#pragma once
// Where the large arrays of a text get their memory: two functions, so that the layer that talks
// to the system can hand out memory it backs with large pages while the text model stays plain
// C++.

#include <cstddef>
#include <new>

namespace quillorn {

struct BlockMemory {
    // At least `bytes` bytes, aligned for any scalar; throws std::bad_alloc when there are none.
    void* (*allocate)(std::size_t bytes);
    // Gives back a block that `allocate` gave for the same number of bytes.
    void (*release)(void* block, std::size_t bytes) noexcept;
};

// The free store's memory (operator new and delete).
inline constexpr BlockMemory PlainMemory{
    [](std::size_t bytes) { return ::operator new(bytes); },
    [](void* block, std::size_t) noexcept { ::operator delete(block); },
};

} // namespace quillorn
