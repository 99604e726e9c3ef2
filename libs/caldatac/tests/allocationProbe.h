// Records the largest single heap request made while a probe is alive, so
// that tests can show a parse stays within a memory bound. While a probe is
// alive, requests above its cap are refused (std::bad_alloc, or null for the
// non-throwing forms) instead of being attempted.
#ifndef CALDATAC_TESTS_ALLOCATIONPROBE_H
#define CALDATAC_TESTS_ALLOCATIONPROBE_H

#include <cstddef>

class AllocationProbe {
public:
    explicit AllocationProbe(std::size_t cap);
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    // Largest request seen, refused ones included.
    std::size_t largestRequest() const;
    std::size_t totalRequested() const;
};

#endif
