// Pieces of GUID generation that tests reach directly.
#pragma once

#include <cstdint>

#include <qvcmn/string.h>
#include <qvcmn/vector.h>

namespace qv::cmn::detail {

// The node of a time-based GUID from the host's MAC texts: the first text
// other than the all-zero one, read as six ":"-separated hexadecimal pairs.
// False when no text reads that way.
bool nodeFromMacAddresses(const Vector<WideString>& macs, std::uint8_t node[6]);

// Fills bytes from the kernel's random source (getrandom).
void randomBytes(void* out, std::size_t length);

}  // namespace qv::cmn::detail
