#include "qvtestsupport/AllocationProbe.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include <malloc.h>

// The program is linked with --wrap=free (see the object library): free()
// called by its own code reaches __wrap_free, and __real_free is the C
// library's.
extern "C" void __real_free(void* p);

namespace {

std::atomic<bool> gActive{false};
std::atomic<std::size_t> gRefuseSize{0};
std::atomic<std::size_t> gCap{0};
std::atomic<std::size_t> gRefuseIndex{0};
std::atomic<std::size_t> gRequests{0};
std::atomic<std::size_t> gRefused{0};
std::atomic<std::size_t> gLargest{0};
std::atomic<std::size_t> gTotal{0};

// Returns false when the request is refused.
bool admit(std::size_t size) noexcept {
    if (!gActive.load(std::memory_order_relaxed)) return true;
    const std::size_t index = gRequests.fetch_add(1, std::memory_order_relaxed) + 1;
    std::size_t seen = gLargest.load(std::memory_order_relaxed);
    while (size > seen && !gLargest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    gTotal.fetch_add(size, std::memory_order_relaxed);
    if (size == gRefuseSize.load(std::memory_order_relaxed) || size > gCap.load(std::memory_order_relaxed) ||
        index == gRefuseIndex.load(std::memory_order_relaxed)) {
        gRefused.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    return true;
}

// Each block starts with its requested size, so that a released block can
// be searched whole; the header keeps the standard alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size) noexcept {
    if (!admit(size)) return nullptr;
    if (size > static_cast<std::size_t>(-1) - kHeader) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + size));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &size, sizeof size);
    return block + kHeader;
}

constexpr std::size_t kMaxPatterns = 4;
constexpr std::size_t kMaxPatternLength = 64;
struct Pattern {
    unsigned char bytes[kMaxPatternLength];
    std::size_t length;
};
Pattern gPatterns[kMaxPatterns];
std::atomic<std::size_t> gPatternCount{0};
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gHolding{0};
std::atomic<std::size_t> gSearched{0};

// Counts a block about to be freed while a watch is alive.
void search(const void* p, std::size_t size) noexcept {
    if (!gWatching.load(std::memory_order_acquire)) return;
    gSearched.fetch_add(1, std::memory_order_relaxed);
    const std::size_t count = gPatternCount.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < count; ++i) {
        const Pattern& pattern = gPatterns[i];
        if (memmem(p, size, pattern.bytes, pattern.length) != nullptr) {
            gHolding.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    search(p, size);
    // Searched once, as the block that was asked for.
    __real_free(block);
}

}  // namespace

namespace qvtestsupport {

FreedBlockWatch::FreedBlockWatch(const std::vector<std::string>& patterns) {
    std::size_t count = 0;
    for (const std::string& text : patterns) {
        if (count == kMaxPatterns || text.empty() || text.size() > kMaxPatternLength) std::abort();
        std::memcpy(gPatterns[count].bytes, text.data(), text.size());
        gPatterns[count].length = text.size();
        ++count;
    }
    gPatternCount.store(count);
    gHolding.store(0);
    gSearched.store(0);
    gWatching.store(true, std::memory_order_release);
}

FreedBlockWatch::~FreedBlockWatch() { gWatching.store(false, std::memory_order_release); }

std::size_t FreedBlockWatch::blocksHolding() const { return gHolding.load(); }

std::size_t FreedBlockWatch::blocksSearched() const { return gSearched.load(); }

AllocationProbe::AllocationProbe(std::size_t refuseSize, std::size_t cap, std::size_t refuseIndex) {
    gRefuseSize.store(refuseSize);
    gCap.store(cap);
    gRefuseIndex.store(refuseIndex);
    gRequests.store(0);
    gRefused.store(0);
    gLargest.store(0);
    gTotal.store(0);
    gActive.store(true);
}

AllocationProbe::AllocationProbe(AllocationProbe&& other) noexcept { other.owner_ = false; }

AllocationProbe::~AllocationProbe() {
    if (owner_) gActive.store(false);
}

std::size_t AllocationProbe::requests() const { return gRequests.load(); }

std::size_t AllocationProbe::refused() const { return gRefused.load(); }

std::size_t AllocationProbe::largestRequest() const { return gLargest.load(); }

std::size_t AllocationProbe::totalRequested() const { return gTotal.load(); }

}  // namespace qvtestsupport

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
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

// What the program's own code gives back through free() (the C library's
// blocks: length-prefixed host texts, the common library's strings), searched
// whole: the requested size is not known here. Exported: the linker wants
// it so when a loaded library refers to free() unversioned (a sanitizer
// build), although at run time such a library still reaches the C library.
extern "C" __attribute__((visibility("default"))) void __wrap_free(void* p) {
    if (p != nullptr) search(p, malloc_usable_size(p));
    __real_free(p);
}
