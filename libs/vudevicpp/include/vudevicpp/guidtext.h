// Parsing of a GUID from its text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
// (hexadecimal digits of either case; braces and hyphens required).
#ifndef VUDEVICPP_GUIDTEXT_H
#define VUDEVICPP_GUIDTEXT_H

#include <kzsys/kzsystypes.h>

#include <cstdint>

// 0 and the parsed GUID in *guid; 1 and the all-zero GUID when the text (null
// counts as empty) is not a GUID. Failures other than a malformed text
// propagate as the utility library's exceptions.
std::int32_t qvStringToGuid(const wchar_t* text, GUID* guid);

#endif  // VUDEVICPP_GUIDTEXT_H
