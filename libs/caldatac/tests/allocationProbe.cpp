/*
 * Replaces the global operator new and delete so that every heap request in the test binary passes
 * through one set of atomic counters. Constructing an AllocationProbe sets the cap, resets the
 * counters and turns counting on; its destructor turns counting off. The state is global, so a
 * second live probe resets and shares the same counters.
 */
#include "allocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gActive{false};
std::atomic<std::size_t> gCap{0};
std::atomic<std::size_t> gLargest{0};
std::atomic<std::size_t> gTotal{0};

// Returns false when the request is refused.
bool note(std::size_t size) noexcept {
    if (!gActive.load(std::memory_order_relaxed)) return true;
    std::size_t seen = gLargest.load(std::memory_order_relaxed);
    // Lock-free maximum: a failed exchange reloads seen, and the loop ends once size no longer
    // exceeds it or the store succeeds.
    while (size > seen && !gLargest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    gTotal.fetch_add(size, std::memory_order_relaxed);
    // A refused request has already been counted in the largest and total figures before it is
    // refused here.
    return size <= gCap.load(std::memory_order_relaxed);
}

void* allocate(std::size_t size) noexcept {
    if (!note(size)) return nullptr;
    // malloc(0) may return null, which callers would read as a refusal, so a zero-byte request
    // asks for one byte.
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

AllocationProbe::AllocationProbe(std::size_t cap) {
    gCap.store(cap);
    gLargest.store(0);
    gTotal.store(0);
    // Counting is switched on last, so the first counted request already sees the new cap and
    // zeroed counters.
    gActive.store(true);
}

AllocationProbe::~AllocationProbe() { gActive.store(false); }

std::size_t AllocationProbe::largestRequest() const { return gLargest.load(); }

std::size_t AllocationProbe::totalRequested() const { return gTotal.load(); }

void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
