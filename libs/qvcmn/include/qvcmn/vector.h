// The library's vector: a block of consecutive elements from
// qv::cmn::allocate. It serves short lists (host results, item names, file
// lists): push_back grows the block by exactly one element and copies every
// element, so reserve first when the count is known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include <qvcmn/checked.h>
#include <qvcmn/memory.h>

namespace qv::cmn {

template <class T>
class Vector {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    Vector() noexcept = default;
    Vector(const Vector& other) { copyFrom(other.begin_, other.end_, other.size()); }
    Vector& operator=(const Vector& other)
    {
        if (this != &other) {
            Vector copy(other);
            swap(copy);
        }
        return *this;
    }
    // The source is left empty.
    Vector(Vector&& other) noexcept { swap(other); }
    Vector& operator=(Vector&& other) noexcept
    {
        if (this != &other) {
            release();
            swap(other);
        }
        return *this;
    }
    ~Vector() { release(); }

    // Appends a copy of value (which may be an element of this vector).
    void push_back(const T& value)
    {
        if (end_ != limit_) {
            new (end_) T(value);
            ++end_;
            return;
        }
        const std::uint32_t count = size();
        const std::uint32_t grown = checked::add(count, 1);
        T* block = allocateFor(grown);
        std::uint32_t built = 0;
        try {
            for (; built < count; ++built) new (block + built) T(begin_[built]);
            new (block + built) T(value);
            ++built;
        } catch (...) {
            destroyRange(block, block + built);
            deallocate(block);
            throw;
        }
        release();
        begin_ = block;
        end_ = block + grown;
        limit_ = end_;
    }

    // Makes room for count elements in all; never shrinks.
    void reserve(std::uint32_t count)
    {
        if (count <= capacity()) return;
        Vector grown;
        grown.copyFrom(begin_, end_, count);
        swap(grown);
    }

    void clear() noexcept
    {
        destroyRange(begin_, end_);
        end_ = begin_;
    }

    std::uint32_t size() const noexcept { return static_cast<std::uint32_t>(end_ - begin_); }
    std::uint32_t capacity() const noexcept { return static_cast<std::uint32_t>(limit_ - begin_); }
    bool empty() const noexcept { return end_ == begin_; }
    T& operator[](std::uint32_t index) noexcept { return begin_[index]; }
    const T& operator[](std::uint32_t index) const noexcept { return begin_[index]; }
    T* begin() noexcept { return begin_; }
    T* end() noexcept { return end_; }
    const T* begin() const noexcept { return begin_; }
    const T* end() const noexcept { return end_; }

    void swap(Vector& other) noexcept
    {
        std::swap(begin_, other.begin_);
        std::swap(end_, other.end_);
        std::swap(limit_, other.limit_);
    }

private:
    static T* allocateFor(std::uint32_t count)
    {
        const std::uint32_t bytes = checked::multiply(count, static_cast<std::uint32_t>(sizeof(T)));
        return static_cast<T*>(allocate(bytes));
    }

    static void destroyRange(T* first, T* last) noexcept
    {
        for (; first != last; ++first) first->~T();
    }

    // Fills an empty vector with copies of [first, last) in a block of room
    // elements (room >= count).
    void copyFrom(const T* first, const T* last, std::uint32_t room)
    {
        if (room == 0) return;
        T* block = allocateFor(room);
        T* out = block;
        try {
            for (; first != last; ++first, ++out) new (out) T(*first);
        } catch (...) {
            destroyRange(block, out);
            deallocate(block);
            throw;
        }
        begin_ = block;
        end_ = out;
        limit_ = block + room;
    }

    void release() noexcept
    {
        destroyRange(begin_, end_);
        deallocate(begin_);
        begin_ = end_ = limit_ = nullptr;
    }

    T* begin_ = nullptr;
    T* end_ = nullptr;
    T* limit_ = nullptr;
};

}  // namespace qv::cmn
