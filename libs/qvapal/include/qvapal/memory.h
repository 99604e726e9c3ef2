// Allocation that reports exhaustion through the platform status instead of
// throwing, and the layer's unsigned-number formatter.
#ifndef QVAPAL_MEMORY_H
#define QVAPAL_MEMORY_H

#include <qvapal/status.h>

#include <cstddef>
#include <cstdint>

namespace qvapal {

// Storage for one object; release it with the ordinary `delete` (or
// `::operator delete`). Returns null without allocating when the status
// already holds an error; on exhaustion sets -52000 and returns null.
void* allocateNoThrow(std::size_t size, tStatus& status) noexcept;

// Storage for an array; release it with releaseArray (`::operator delete[]`),
// never with a delete[] expression: no array of objects was created in it.
void* allocateArrayNoThrow(std::size_t size, tStatus& status) noexcept;
// Releases what allocateArrayNoThrow returned; null is ignored.
void releaseArray(void* storage) noexcept;

// Longest text formatUnsigned writes, NUL included: a base prefix of up to
// ten digits and '#', then 64 binary digits.
constexpr std::size_t kFormatUnsignedBufferSize = 11 + 64 + 1;

// Writes `value` in `base`: "0x" before hexadecimal, nothing before decimal,
// otherwise the base in decimal and '#' (5 in base 2 is "2#101"). Digits
// above 9 are upper-case letters. Returns the address of the terminating
// NUL so that calls can be chained. The buffer must hold
// kFormatUnsignedBufferSize characters. A base below 2 has no digits: only
// the NUL is written.
char* formatUnsigned(char* buffer, std::uint64_t value, unsigned base) noexcept;

}  // namespace qvapal

#endif
