// Length-prefixed wide strings, the form in which wide texts cross the
// COM-style host interfaces: one block holding an unsigned 32-bit character
// count, the characters and a terminating 0. The handle points at the first
// character; the count lies in the 4 bytes before it.
#pragma once

#include <cstdint>

namespace qv::cmn {

// A new length-prefixed copy of text; null for a null text. Never throws:
// exhausted memory or a count whose block would not fit 32 bits gives null.
wchar_t* bstrAlloc(const wchar_t* text) noexcept;
// The stored count; 0 for null.
std::uint32_t bstrLength(const wchar_t* handle) noexcept;
// Frees the block; null is ignored.
void bstrFree(wchar_t* handle) noexcept;

}  // namespace qv::cmn
