// Integer parsing in any base from 2 to 36, in three widths. Character
// classes are those of the classic "C" locale whatever the process locale is.
#pragma once

#include <cstdint>

namespace qv::cmn::osdep {

// Parses the n bytes at text. strict: no leading white space, at least one
// digit and nothing after the digits. A leading "-" sets negative and a "+"
// is skipped; the sign is reported, never applied. In base 16 a "0x"/"0X"
// prefix is skipped when more than two characters remain. Throws
// UnableToConvert for a base outside 2..36, a value beyond the width, and
// (strict only) for missing digits or trailing characters; a lenient parse
// returns the value read so far.
std::uint32_t stringToUnsigned32(const char* text, std::uint32_t n, std::uint32_t base, bool& negative,
                                 bool strict);
std::uint16_t stringToUnsigned16(const char* text, std::uint32_t n, std::uint32_t base, bool& negative,
                                 bool strict);
std::uint8_t stringToUnsigned8(const char* text, std::uint32_t n, std::uint32_t base, bool& negative,
                               bool strict);

}  // namespace qv::cmn::osdep
