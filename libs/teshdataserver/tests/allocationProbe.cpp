/*
 * Replaces the global operator new and delete for the test binary so tests can make allocations
 * fail on purpose. While a probe is active, each request is counted. A request is refused when its
 * size equals refuseSize, when it exceeds cap, or when it is the refuseIndex-th request, counting
 * from 1. On refusal the throwing forms throw std::bad_alloc and the nothrow forms return null.
 * Every form allocates with malloc and releases with free.
 */
#include "allocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gActive{false};
std::atomic<std::size_t> gRefuseSize{0};
std::atomic<std::size_t> gCap{0};
std::atomic<std::size_t> gRefuseIndex{0};
std::atomic<std::size_t> gRequests{0};
std::atomic<std::size_t> gRefused{0};

// Returns false when the request is refused.
bool admit(std::size_t size) noexcept {
    if (!gActive.load(std::memory_order_relaxed)) return true;
    // The count starts at 1, so a refuseIndex of 0 never matches. A cap of 0 refuses every nonzero
    // size.
    const std::size_t index = gRequests.fetch_add(1, std::memory_order_relaxed) + 1;
    if (size == gRefuseSize.load(std::memory_order_relaxed) || size > gCap.load(std::memory_order_relaxed) ||
        index == gRefuseIndex.load(std::memory_order_relaxed)) {
        gRefused.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    return true;
}

void* allocate(std::size_t size) noexcept {
    if (!admit(size)) return nullptr;
    // A zero-size request is given one byte, since a null result from malloc(0) would read as a
    // refusal.
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

// Constructing a probe resets both counters. The state is global, so a new probe replaces the
// settings of any earlier one.
AllocationProbe::AllocationProbe(std::size_t refuseSize, std::size_t cap, std::size_t refuseIndex) {
    gRefuseSize.store(refuseSize);
    gCap.store(cap);
    gRefuseIndex.store(refuseIndex);
    gRequests.store(0);
    gRefused.store(0);
    // Activation comes last, so no request is counted against half-written settings.
    gActive.store(true);
}

// A moved-from probe gives up its duty to deactivate when destroyed.
AllocationProbe::AllocationProbe(AllocationProbe&& other) noexcept { other.owner_ = false; }

AllocationProbe::~AllocationProbe() {
    if (owner_) gActive.store(false);
}

std::size_t AllocationProbe::requests() const { return gRequests.load(); }

std::size_t AllocationProbe::refused() const { return gRefused.load(); }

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
