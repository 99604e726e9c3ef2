// The system's absolute time: a signed 128-bit fixed-point number of seconds
// since 1904-01-01 00:00:00 UTC with 64 fractional bits. The all-zero value
// stands for "no time" wherever a time may be absent.
#pragma once

#include <cstdint>
#include <ctime>

namespace qv::cmn {

class AbsTime {
public:
    // Seconds from 1904-01-01 to 1970-01-01, both UTC.
    static constexpr std::int64_t kUnixEpochSeconds = 2082844800;

    constexpr AbsTime() noexcept = default;
    constexpr AbsTime(std::int64_t seconds, std::uint64_t fraction) noexcept
        : fraction_(fraction), seconds_(seconds)
    {
    }

    static constexpr AbsTime minimum() noexcept { return AbsTime(INT64_MIN, 0); }
    static constexpr AbsTime maximum() noexcept { return AbsTime(INT64_MAX, UINT64_MAX); }
    static constexpr AbsTime unixEpoch() noexcept { return AbsTime(kUnixEpochSeconds, 0); }

    // Whole seconds as the high word; the fraction counts 2^-64 s.
    constexpr std::int64_t seconds() const noexcept { return seconds_; }
    constexpr std::uint64_t fraction() const noexcept { return fraction_; }
    constexpr bool isZero() const noexcept { return seconds_ == 0 && fraction_ == 0; }

    // The time (or duration) of d seconds; bits below 2^-64 s are dropped.
    // Infinity and NaN give the maximum or minimum time by their sign; a
    // magnitude beyond the representable range wraps.
    static AbsTime fromSeconds(double d) noexcept;
    // The wall clock (CLOCK_REALTIME).
    static AbsTime now() noexcept;
    // A CLOCK_REALTIME reading as an absolute time.
    static AbsTime fromTimespec(const timespec& ts) noexcept;
    // t plus months × 2,628,000 s (a twelfth of a 365-day year); a sum equal
    // to the minimum time gives the all-zero time.
    static AbsTime addMonths(const AbsTime& t, std::int32_t months) noexcept;
    // a = a × b as signed fixed-point numbers, rounding half up on the magnitude.
    static void multiply(AbsTime& a, const AbsTime& b) noexcept;

    // 128-bit two's-complement arithmetic; wraps.
    friend AbsTime operator+(const AbsTime& a, const AbsTime& b) noexcept;
    friend AbsTime operator-(const AbsTime& a, const AbsTime& b) noexcept;
    AbsTime operator-() const noexcept;
    AbsTime& operator+=(const AbsTime& b) noexcept { return *this = *this + b; }
    AbsTime& operator-=(const AbsTime& b) noexcept { return *this = *this - b; }

    friend constexpr bool operator==(const AbsTime& a, const AbsTime& b) noexcept
    {
        return a.seconds_ == b.seconds_ && a.fraction_ == b.fraction_;
    }
    friend constexpr bool operator!=(const AbsTime& a, const AbsTime& b) noexcept { return !(a == b); }
    friend constexpr bool operator<(const AbsTime& a, const AbsTime& b) noexcept
    {
        return a.seconds_ < b.seconds_ || (a.seconds_ == b.seconds_ && a.fraction_ < b.fraction_);
    }
    friend constexpr bool operator>(const AbsTime& a, const AbsTime& b) noexcept { return b < a; }
    friend constexpr bool operator<=(const AbsTime& a, const AbsTime& b) noexcept { return !(b < a); }
    friend constexpr bool operator>=(const AbsTime& a, const AbsTime& b) noexcept { return !(a < b); }

private:
    // Layout: the fraction word first, then the seconds word (16 bytes).
    std::uint64_t fraction_ = 0;
    std::int64_t seconds_ = 0;
};

static_assert(sizeof(AbsTime) == 16, "AbsTime is stored and exchanged as 16 bytes");

// Shifts v right by count when positive, left by -count when negative. With
// arithmetic set, a right shift fills with the sign of v; counts of 128 or
// more give all fill bits, -128 or less give 0.
void shift128(AbsTime& v, std::int32_t count, bool arithmetic) noexcept;

namespace osdep {

// Local calendar time of t through localtime_r: the Unix seconds truncated
// toward zero, or with round set the nearest second (halves to even). Throws
// OutOfRange when the time cannot be expressed.
void absTimeToLocalTm(std::tm& out, const AbsTime& t, bool round);

// The absolute time of a local calendar time through mktime (the caller's
// record is not normalised). Times at or before 1970-01-01 00:00:00 UTC and
// mktime failures throw OutOfRange.
AbsTime LocalDateTimeToAbsTime(const std::tm& local);

}  // namespace osdep

}  // namespace qv::cmn
