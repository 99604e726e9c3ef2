// Checked integer arithmetic for lengths, sizes and indices. Every check
// throws qv::cmn::exception::OutOfRange naming the family that caught it:
// "NumericCast" for a value that does not fit its 32-bit target,
// "SafeInteger" for 32-bit arithmetic that would overflow.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::cmn::checked {

[[noreturn]] void throwNumericCast(int line);
[[noreturn]] void throwSafeInteger(int line);

// A size or pointer difference as an unsigned 32-bit length.
inline std::uint32_t toUInt32(std::size_t value)
{
    if (value > 0xFFFFFFFFu) throwNumericCast(__LINE__);
    return static_cast<std::uint32_t>(value);
}

inline std::uint32_t toUInt32(std::ptrdiff_t value)
{
    if (value < 0 || static_cast<std::uint64_t>(value) > 0xFFFFFFFFu) throwNumericCast(__LINE__);
    return static_cast<std::uint32_t>(value);
}

// A signed 64-bit value as a signed 32-bit number.
inline std::int32_t toInt32(std::int64_t value)
{
    if (value < INT32_MIN || value > INT32_MAX) throwNumericCast(__LINE__);
    return static_cast<std::int32_t>(value);
}

inline std::uint32_t add(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t sum;
    if (__builtin_add_overflow(a, b, &sum)) throwSafeInteger(__LINE__);
    return sum;
}

inline std::uint32_t multiply(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t product;
    if (__builtin_mul_overflow(a, b, &product)) throwSafeInteger(__LINE__);
    return product;
}

// Byte size of a block of count elements plus the terminator.
inline std::uint32_t blockBytes(std::uint32_t count, std::uint32_t elementSize)
{
    return multiply(add(count, 1), elementSize);
}

}  // namespace qv::cmn::checked
