/*
 * Fixed-point time arithmetic for AbsTime: a signed 64-bit second count plus an unsigned 64-bit
 * fraction in units of 2^-64 s, treated as one 128-bit two's-complement number. toBits and
 * fromBits convert between the two forms, so addition, subtraction, negation, shift128 and
 * multiply all work on the packed bits. Conversions from double and timespec, and to and from
 * local calendar time, build on these.
 */
#include <qvcmn/abstime.h>

#include <cstring>
#include <time.h>

#include "throw.h"

namespace qv::cmn {

namespace {

using U128 = unsigned __int128;

// Example: -0.25 s is seconds -1 with fraction 3·2^62, so the packed value is exactly -2^62.
U128 toBits(const AbsTime& t)
{
    return (static_cast<U128>(static_cast<std::uint64_t>(t.seconds())) << 64) | t.fraction();
}

AbsTime fromBits(U128 v)
{
    return AbsTime(static_cast<std::int64_t>(static_cast<std::uint64_t>(v >> 64)),
                   static_cast<std::uint64_t>(v));
}

bool isNegative(const AbsTime& t) { return t.seconds() < 0; }

// Product of two 64-bit words as {high, low}.
void mul64(std::uint64_t a, std::uint64_t b, std::uint64_t& high, std::uint64_t& low)
{
    const U128 p = static_cast<U128>(a) * b;
    high = static_cast<std::uint64_t>(p >> 64);
    low = static_cast<std::uint64_t>(p);
}

}  // namespace

// A positive count shifts right (toward the fraction) and a negative count shifts left. With
// arithmetic set, a negative value is filled with ones from the top. A right shift of 128 or more
// leaves only the fill bits, and a left shift of 128 or more gives zero.
void shift128(AbsTime& v, std::int32_t count, bool arithmetic) noexcept
{
    if (count == 0) return;
    const std::uint64_t fill = (arithmetic && isNegative(v)) ? ~0ull : 0ull;
    const U128 bits = toBits(v);
    if (count >= 128) {
        v = AbsTime(static_cast<std::int64_t>(fill), fill);
    } else if (count <= -128) {
        v = AbsTime();
    } else if (count > 0) {
        U128 shifted = bits >> count;
        // Unsigned >> brings in zeros, so for a negative arithmetic shift the top count bits are
        // set by hand.
        if (fill != 0) shifted |= ~(~static_cast<U128>(0) >> count);
        v = fromBits(shifted);
    } else {
        v = fromBits(bits << -count);
    }
}

AbsTime AbsTime::fromSeconds(double d) noexcept
{
    std::uint64_t raw;
    std::memcpy(&raw, &d, sizeof raw);
    const bool negative = (raw >> 63) != 0;
    const auto exponent = static_cast<std::int32_t>((raw >> 52) & 0x7FF);
    // Infinities and NaNs saturate to minimum() or maximum() according to their sign bit.
    if (exponent == 0x7FF) return negative ? minimum() : maximum();
    // The significand with its leading 1, times 2^(exponent - 1075), times
    // 2^64: a shift by 1011 - exponent.
    const std::uint64_t significand = (raw & ((1ull << 52) - 1)) | (1ull << 52);
    AbsTime t(0, significand);
    // Example: 1.0 has exponent 1023, so the significand 2^52 is shifted left by 12 to 2^64, which
    // is seconds 1 and fraction 0. For 0.0 the exponent is 0, the shift is 1011, and the result is
    // zero.
    shift128(t, 1011 - exponent, false);
    return negative ? -t : t;
}

AbsTime AbsTime::fromTimespec(const timespec& ts) noexcept
{
    // tv_nsec / 1e9 is below one second, so only the fraction of this conversion is kept. tv_sec
    // is moved onto this type's epoch by kUnixEpochSeconds.
    const AbsTime fraction = fromSeconds(static_cast<double>(ts.tv_nsec) / 1e9);
    return AbsTime(static_cast<std::int64_t>(ts.tv_sec) + kUnixEpochSeconds, 0) +
           AbsTime(0, fraction.fraction());
}

AbsTime AbsTime::now() noexcept
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return fromTimespec(ts);
}

AbsTime AbsTime::addMonths(const AbsTime& t, std::int32_t months) noexcept
{
    // In 64 bits: month counts come from stored data and may be large.
    const std::int64_t seconds = static_cast<std::int64_t>(months) * 2628000;
    const AbsTime sum = t + fromSeconds(static_cast<double>(seconds));
    return sum == minimum() ? AbsTime() : sum;
}

// The magnitudes are multiplied as unsigned fixed-point numbers and the sign is put back
// afterwards. The full product has 128 fraction bits, so the result is bits 64 to 191, which are
// w1 and w2. Example: 2 × 0.5 has a1 = 2 and b0 = 2^63. Their product 2^64 carries into w2 = 1,
// giving 1 second.
void AbsTime::multiply(AbsTime& a, const AbsTime& b) noexcept
{
    const bool negative = isNegative(a) != isNegative(b);
    const U128 ma = isNegative(a) ? toBits(-a) : toBits(a);
    const U128 mb = isNegative(b) ? toBits(-b) : toBits(b);
    const auto a0 = static_cast<std::uint64_t>(ma), a1 = static_cast<std::uint64_t>(ma >> 64);
    const auto b0 = static_cast<std::uint64_t>(mb), b1 = static_cast<std::uint64_t>(mb >> 64);

    // 256-bit product as four 64-bit words w0 (lowest) .. w3.
    std::uint64_t h, l;
    U128 acc;
    // This is schoolbook multiplication in 64-bit limbs. acc gathers the low halves landing in the
    // current word, and carry gathers the high halves that belong one word up.
    mul64(a0, b0, h, l);
    const std::uint64_t w0 = l;
    acc = static_cast<U128>(h);
    mul64(a0, b1, h, l);
    acc += l;
    U128 carry = h;
    mul64(a1, b0, h, l);
    acc += l;
    carry += h;
    const auto w1 = static_cast<std::uint64_t>(acc);
    acc = (acc >> 64) + carry;
    mul64(a1, b1, h, l);
    acc += l;
    const auto w2 = static_cast<std::uint64_t>(acc);
    (void)h;  // bits 192 and up fall outside the result

    U128 result = (static_cast<U128>(w2) << 64) | w1;
    // Bit 63 of the dropped word w0 is the first bit below the result, so the result rounds half
    // up.
    if ((w0 >> 63) != 0) result += 1;
    AbsTime r = fromBits(result);
    a = negative ? -r : r;
}

AbsTime operator+(const AbsTime& a, const AbsTime& b) noexcept
{
    return fromBits(toBits(a) + toBits(b));
}

AbsTime operator-(const AbsTime& a, const AbsTime& b) noexcept
{
    return fromBits(toBits(a) - toBits(b));
}

AbsTime AbsTime::operator-() const noexcept
{
    return fromBits(static_cast<U128>(0) - toBits(*this));
}

namespace osdep {

// Converts to local broken-down time at whole-second precision. Depending on round, the seconds
// are either moved up by one or left alone, and then the fraction is dropped.
void absTimeToLocalTm(std::tm& out, const AbsTime& t, bool round)
{
    const AbsTime u = t - AbsTime::unixEpoch();
    std::int64_t seconds = u.seconds();
    const std::uint64_t fraction = u.fraction();
    constexpr std::uint64_t kHalf = 1ull << 63;
    bool up;
    // An exact half goes to the even second: 3.5 s becomes 4, while 2.5 s stays 2.
    if (round)
        up = fraction > kHalf || (fraction == kHalf && (seconds & 1) != 0);
    else
        up = seconds < 0 && fraction != 0;  // toward zero
    // Truncation toward zero: -1.25 s is stored as seconds -2 with fraction 0.75, so moving up
    // gives -1.
    if (up) {
        if (seconds == INT64_MAX) QVCMN_THROW(exception::OutOfRange, "AbsTimeToString");
        ++seconds;
    }
    const time_t unixSeconds = static_cast<time_t>(seconds);
    if (localtime_r(&unixSeconds, &out) == nullptr)
        QVCMN_THROW(exception::OutOfRange, "AbsTimeToString");
}

// Reads the tm as local time through mktime and returns whole seconds on this type's epoch.
AbsTime LocalDateTimeToAbsTime(const std::tm& local)
{
    // mktime normalises and rewrites its argument, so working on a copy leaves the caller's tm
    // unchanged.
    std::tm copy = local;
    const time_t result = mktime(&copy);
    // This rejects both mktime's error value -1 and any time at or before the Unix epoch.
    if (result <= 0) QVCMN_THROW(exception::OutOfRange, "LocalDateTimeToAbsTime");
    return AbsTime(static_cast<std::int64_t>(result) + AbsTime::kUnixEpochSeconds, 0);
}

}  // namespace osdep

}  // namespace qv::cmn
