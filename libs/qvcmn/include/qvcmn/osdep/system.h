// Small operating-system services: real-time kernel detection, sleeping,
// the monotonic tick counter and atomic counters.
#pragma once

#include <cstdint>

namespace qv::cmn::osdep {

// Whether "/sys/kernel/realtime" reads "1"; evaluated once per process.
bool isRealtimeKernel();
// The same test on a given file, evaluated on every call.
bool readRealtimeFlag(const char* path);

// Sleeps on the monotonic clock; a signal does not shorten the sleep.
void sleepMilliseconds(std::uint32_t milliseconds) noexcept;

// Ticks per second of readTicks: always 1,000,000,000.
void tickFrequency(std::uint64_t& frequency);
// The monotonic clock in units of periodNs nanoseconds (a divisor of 10^9),
// given the frequency of tickFrequency; 0 when the clock cannot be read.
std::uint64_t readTicks(std::uint64_t frequency, std::uint32_t periodNs);

void yieldThread();

// One locked read-modify-write with full ordering; returns the new value.
std::int32_t atomicIncrement(std::int32_t& counter);
std::int32_t atomicDecrement(std::int32_t& counter);

}  // namespace qv::cmn::osdep
