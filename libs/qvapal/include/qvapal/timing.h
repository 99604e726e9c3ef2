// Monotonic time and duration units of the platform layer.
#ifndef QVAPAL_TIMING_H
#define QVAPAL_TIMING_H

#include <qvapal/status.h>

#include <cstdint>

namespace qvapal {

enum class tTimeUnit : int {
    kNanoseconds = 1,
    kMicroseconds = 2,
    kMilliseconds = 3,
    kSeconds = 4,
    kMinutes = 5,
    kHours = 6,
};

// CLOCK_MONOTONIC as seconds x 1,000,000,000 + nanoseconds.
std::int64_t monotonicNanoseconds() noexcept;

struct tTimerDefaults {
    tTimeUnit nativeUnit;  // unit of a clock reading times `scale`
    std::int64_t scale;
    bool initialised;
};

// Sets the timer's native unit to nanoseconds and its scale to 1, once;
// safe to call from several threads.
void initTimerDefaults() noexcept;
tTimerDefaults timerDefaults() noexcept;

// Converts a duration between units: by 1000 per step between nanoseconds
// and seconds, by 60 per step between seconds and hours. Conversions to a
// coarser unit truncate toward zero (1,500,000,000 ns is 1 s). An unknown
// unit sets -52005 and gives 0; a result outside 64 bits sets -52012 and
// gives the nearest representable value. Nothing happens (result 0) when
// the status already holds an error.
std::int64_t convertDuration(std::int64_t value, tTimeUnit from, tTimeUnit to, tStatus& status) noexcept;

}  // namespace qvapal

#endif
