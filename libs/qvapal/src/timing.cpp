#include <qvapal/timing.h>

#include <atomic>
#include <ctime>
#include <limits>

#include "sites.h"

namespace qvapal {
namespace {

std::atomic<bool> gTimerInitialised{false};

constexpr const char* kTimingFile = sites::kTiming;

// Factor from one unit to the next coarser one: index i converts unit i+1
// to unit i+2.
constexpr std::int64_t kStep[] = {1000, 1000, 1000, 60, 60};

bool validUnit(tTimeUnit unit) noexcept {
    const int u = static_cast<int>(unit);
    return u >= static_cast<int>(tTimeUnit::kNanoseconds) && u <= static_cast<int>(tTimeUnit::kHours);
}

}  // namespace

std::int64_t monotonicNanoseconds() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void initTimerDefaults() noexcept { gTimerInitialised.store(true, std::memory_order_release); }

tTimerDefaults timerDefaults() noexcept {
    // Nanoseconds with scale 1 are the only defaults; the flag records
    // whether they were set up.
    return tTimerDefaults{tTimeUnit::kNanoseconds, 1, gTimerInitialised.load(std::memory_order_acquire)};
}

std::int64_t convertDuration(std::int64_t value, tTimeUnit from, tTimeUnit to, tStatus& status) noexcept {
    if (status.isFatal()) return 0;
    if (!validUnit(from) || !validUnit(to)) {
        status.setCode(qvapalerr_invalidParameter, kComponentName, kTimingFile, __LINE__);
        return 0;
    }
    const int f = static_cast<int>(from);
    const int t = static_cast<int>(to);
    std::int64_t factor = 1;  // at most 3.6e12 (hours to nanoseconds): no overflow
    for (int u = f < t ? f : t; u < (f < t ? t : f); ++u) factor *= kStep[u - 1];
    if (f <= t) return value / factor;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    if (value > kMax / factor || value < kMin / factor) {
        status.setCode(qvapalerr_endOfData, kComponentName, kTimingFile, __LINE__);
        return value > 0 ? kMax : kMin;
    }
    return value * factor;
}

}  // namespace qvapal
