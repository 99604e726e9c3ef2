// The library's allocation functions and marker base classes. Every block a
// library string, vector or counted object owns comes from these functions.
#pragma once

#include <cstddef>

namespace qv::cmn {

// malloc; throws std::bad_alloc when it fails. A size of 0 still gives a
// distinct block.
void* allocate(std::size_t size);
// realloc; throws std::bad_alloc when it fails for a non-zero size (the old
// block is then unchanged).
void* reallocate(void* block, std::size_t size);
// free; a null block is ignored.
void deallocate(void* block) noexcept;

// Base of library classes whose objects live in blocks of allocate() and are
// released by deallocate().
class DLLAlloced {
public:
    static void* operator new(std::size_t size) { return allocate(size); }
    static void operator delete(void* block) noexcept { deallocate(block); }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

protected:
    DLLAlloced() = default;
    ~DLLAlloced() = default;
};

// Base of classes that cannot be copied.
class Noncopyable {
protected:
    Noncopyable() = default;
    ~Noncopyable() = default;

public:
    Noncopyable(const Noncopyable&) = delete;
    Noncopyable& operator=(const Noncopyable&) = delete;
};

}  // namespace qv::cmn
