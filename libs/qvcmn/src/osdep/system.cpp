/*
 * Thin wrappers over Linux calls for sleeping, monotonic ticks, yielding and atomic counters, plus
 * a check of the realtime kernel flag that is read once per process.
 */
#include <qvcmn/osdep/system.h>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace qv::cmn::osdep {

bool readRealtimeFlag(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char byte = 0;
    ssize_t n;
    do {
        n = read(fd, &byte, 1);
    } while (n < 0 && errno == EINTR);
    close(fd);
    // Only a first byte of '1' counts; a missing or empty file means false.
    return n == 1 && byte == '1';
}

bool isRealtimeKernel()
{
    // Thread-safe one-time evaluation; the answer holds for the process.
    static const bool realtime = readRealtimeFlag("/sys/kernel/realtime");
    return realtime;
}

void sleepMilliseconds(std::uint32_t milliseconds) noexcept
{
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec remaining{};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &remaining) == EINTR) left = remaining;
}

void tickFrequency(std::uint64_t& frequency)
{
    frequency = 1000000000ull;
}

std::uint64_t readTicks(std::uint64_t frequency, std::uint32_t periodNs)
{
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0 || frequency == 0 || periodNs == 0) return 0;
    const unsigned __int128 ns =
        static_cast<unsigned __int128>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
    const std::uint64_t k = 1000000000ull / periodNs;
    // Monotonic nanoseconds scaled by (1e9 / periodNs) / frequency in 128 bits; with frequency 1e9
    // and periodNs 1000 the result is in microseconds.
    return static_cast<std::uint64_t>(ns * k / frequency);
}

void yieldThread()
{
    sched_yield();
}

std::int32_t atomicIncrement(std::int32_t& counter)
{
    return __atomic_add_fetch(&counter, 1, __ATOMIC_SEQ_CST);
}

std::int32_t atomicDecrement(std::int32_t& counter)
{
    return __atomic_sub_fetch(&counter, 1, __ATOMIC_SEQ_CST);
}

}  // namespace qv::cmn::osdep
