/*
 * Allocation helpers that report failure through a shared tStatus instead of throwing, plus a
 * digit formatter that writes into a caller's buffer. Both allocators do nothing once the status
 * is fatal. When the nothrow operator new returns null, they record a memory-full code tagged with
 * this layer's allocator site.
 */
#include <qvapal/memory.h>

#include <new>

#include "sites.h"

namespace qvapal {
namespace {
constexpr const char* kAllocatorFile = sites::kCppNewDelete;
}  // namespace

void* allocateNoThrow(std::size_t size, tStatus& status) noexcept {
    if (status.isFatal()) return nullptr;
    void* p = ::operator new(size, std::nothrow);
    if (p == nullptr) status.setCode(qvapalerr_memoryFull, kComponentName, kAllocatorFile, __LINE__);
    return p;
}

void* allocateArrayNoThrow(std::size_t size, tStatus& status) noexcept {
    if (status.isFatal()) return nullptr;
    void* p = ::operator new[](size, std::nothrow);
    if (p == nullptr) status.setCode(qvapalerr_memoryFull, kComponentName, kAllocatorFile, __LINE__);
    return p;
}

void releaseArray(void* storage) noexcept { ::operator delete[](storage); }

char* formatUnsigned(char* buffer, std::uint64_t value, unsigned base) noexcept {
    char* out = buffer;
    if (base < 2) {
        // No positional notation exists; writing digits would never end.
        *out = '\0';
        return out;
    }
    if (base == 16) {
        *out++ = '0';
        *out++ = 'x';
    } else if (base != 10) {
        // Other bases get a decimal prefix and '#', so 5 in base 2 gives "2#101"; the recursive
        // call returns the end of its text, and the '#' overwrites its NUL.
        out = formatUnsigned(out, base, 10);
        *out++ = '#';
    }
    char* first = out;
    // Digits come out least significant first and are reversed in place below; the do-loop still
    // writes one '0' when the value is 0.
    do {
        const unsigned digit = static_cast<unsigned>(value % base);
        *out++ = static_cast<char>(digit < 10 ? '0' + digit : 'A' + (digit - 10));
        value /= base;
    } while (value != 0);
    *out = '\0';
    for (char* last = out - 1; first < last; ++first, --last) {
        const char c = *first;
        *first = *last;
        *last = c;
    }
    return out;
}

}  // namespace qvapal
