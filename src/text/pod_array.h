#pragma once
// A growable array of plain values (bytes, offsets, counts) whose memory comes from a
// BlockMemory, and whose new elements are not filled before they are written: a loaded file's
// text and its indexes are each written once, into memory the system backs with large pages.

#include "core/block_memory.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace quillorn {

template <class T> class PodArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodArray() noexcept = default;
    explicit PodArray(const BlockMemory& memory) noexcept : memory_(&memory) {}
    ~PodArray() { Release(); }
    PodArray(PodArray&& other) noexcept
        : memory_(other.memory_), data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)), capacity_(std::exchange(other.capacity_, 0)) {}
    PodArray& operator=(PodArray&& other) noexcept {
        if (this != &other) {
            Release();
            memory_ = other.memory_;
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    PodArray(const PodArray&) = delete;
    PodArray& operator=(const PodArray&) = delete;

    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }
    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + size_; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }
    const T& back() const noexcept { return data_[size_ - 1]; }

    // Room for at least `n` elements in all.
    void reserve(std::size_t n) {
        if (n > capacity_)
            Reallocate(n);
    }
    void push_back(T value) {
        if (size_ == capacity_)
            Reallocate(Grown(1));
        data_[size_++] = value;
    }
    // Room for `n` more elements after the last, not filled: write them, then Commit them.
    T* Room(std::size_t n) {
        if (capacity_ - size_ < n)
            Reallocate(Grown(n));
        return data_ + size_;
    }
    void Commit(std::size_t n) noexcept { size_ += n; }
    void clear() noexcept { size_ = 0; }
    // Gives back the memory beyond the elements when they use less than half of it; when no
    // smaller block can be had, keeps the one it has.
    void ShrinkWhenHalfEmpty() noexcept {
        if (size_ >= capacity_ / 2)
            return;
        try {
            Reallocate(size_);
        } catch (const std::bad_alloc&) {
        }
    }

private:
    std::size_t Grown(std::size_t more) const {
        if (more > std::numeric_limits<std::size_t>::max() / sizeof(T) - size_)
            throw std::bad_alloc();
        return std::max({size_ + more, capacity_ + capacity_ / 2, std::size_t{16}});
    }
    void Reallocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        T* fresh = n == 0 ? nullptr : static_cast<T*>(memory_->allocate(n * sizeof(T)));
        if (size_ > 0)
            std::memcpy(fresh, data_, size_ * sizeof(T));
        Release();
        data_ = fresh;
        capacity_ = n;
    }
    void Release() noexcept {
        if (data_ != nullptr)
            memory_->release(data_, capacity_ * sizeof(T));
        data_ = nullptr;
    }

    const BlockMemory* memory_ = &PlainMemory;
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace quillorn
