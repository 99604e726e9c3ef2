/*
 * Allocation over malloc that reports failure by throwing std::bad_alloc.
 */
#include <qvcmn/memory.h>

#include <cstdlib>
#include <new>

namespace qv::cmn {

void* allocate(std::size_t size)
{
    // A zero-byte request asks for one byte, so success always returns a non-null block.
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* reallocate(void* block, std::size_t size)
{
    void* moved = std::realloc(block, size);
    // A null result for size zero is accepted; only a null for a nonzero size throws.
    if (moved == nullptr && size != 0) throw std::bad_alloc();
    return moved;
}

void deallocate(void* block) noexcept
{
    std::free(block);
}

}  // namespace qv::cmn
