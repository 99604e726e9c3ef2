// Fault injection for heap requests, and a watch over freed blocks. While a
// probe is alive every request is counted, and the requests it is set to
// refuse fail (std::bad_alloc, or null from the non-throwing forms) instead
// of being attempted. Linked through the object library
// qvtestsupport_allocationprobe, which replaces the program's global
// operator new and delete.
#ifndef QVTESTSUPPORT_ALLOCATIONPROBE_H
#define QVTESTSUPPORT_ALLOCATIONPROBE_H

#include <cstddef>
#include <string>
#include <vector>

namespace qvtestsupport {

class AllocationProbe {
  public:
    // Counts only.
    static AllocationProbe observe() { return AllocationProbe(kNone, kNone); }
    // Refuses every request of exactly `size` bytes.
    static AllocationProbe refuseExactly(std::size_t size) { return AllocationProbe(size, kNone); }
    // Refuses every request above `cap` bytes.
    static AllocationProbe refuseAbove(std::size_t cap) { return AllocationProbe(kNone, cap); }
    // Refuses the `n`-th request (counted from 1) and no other.
    static AllocationProbe refuseNth(std::size_t n) { return AllocationProbe(kNone, kNone, n); }

    ~AllocationProbe();
    AllocationProbe(AllocationProbe&& other) noexcept;
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t requests() const;
    std::size_t refused() const;
    // The largest single request seen and the sum of all requests, refused
    // ones included: for showing that a parse stays within a memory bound.
    std::size_t largestRequest() const;
    std::size_t totalRequested() const;

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    AllocationProbe(std::size_t refuseSize, std::size_t cap, std::size_t refuseIndex = 0);

    bool owner_ = true;
};

// Watches the heap blocks released while it is alive, through the global
// operator delete or through free() called by the program's own code (not
// by the shared libraries it loads, nor the block a realloc moves): each is
// searched, before it is freed, for the watched byte strings (at most four,
// of at most 64 bytes each). For content that must be wiped before its
// memory is given back.
class FreedBlockWatch {
  public:
    explicit FreedBlockWatch(const std::vector<std::string>& patterns);
    ~FreedBlockWatch();
    FreedBlockWatch(const FreedBlockWatch&) = delete;
    FreedBlockWatch& operator=(const FreedBlockWatch&) = delete;

    // Blocks freed so far that held one of the strings, and whether a
    // block was searched at all (so that a watch seeing nothing is told
    // from one that works).
    std::size_t blocksHolding() const;
    std::size_t blocksSearched() const;
};

}  // namespace qvtestsupport

#endif
