// Code-set conversion between wide text and a narrow code set through iconv.
//
// Code-set names: the empty name stands for the narrow code set of the
// calling thread's locale, "US-ASCII" for 7-bit ASCII. When that locale's code
// set is plain ASCII (the "C" and "POSIX" locales), the empty name converts
// as UTF-8 instead, so that paths and names outside ASCII survive a host that
// never set a locale. Input that cannot be converted is written as "?"; the
// only failure is a code set iconv cannot open (InvalidLocale).
#pragma once

#include <cstddef>

namespace qv::cmn::osdep {

// Converts [first, last) from codeSet into [out, outEnd). On return outEnd is
// the end of what was written; the result is the number of wide characters.
std::size_t convertToWide(const char* first, const char* last, const char* codeSet, wchar_t* out,
                          wchar_t*& outEnd);

// Converts [first, last) into codeSet in [out, outEnd); outEnd as above, the
// result is the number of bytes written.
std::size_t convertFromWide(const wchar_t* first, const wchar_t* last, const char* codeSet,
                            char* out, char*& outEnd);

}  // namespace qv::cmn::osdep
