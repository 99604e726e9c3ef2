// Texts crossing the host boundary: the host speaks wide strings with 32-bit
// lengths, the expert UTF-8.
#ifndef VUDEVICPP_HOSTTEXT_H
#define VUDEVICPP_HOSTTEXT_H

#include <qvcmn/string.h>

#include <string>

namespace vudevicpp {

// A host text in UTF-8; null gives the empty text. Characters without a UTF-8
// form become "?". Throws only std::bad_alloc.
std::string toUtf8(const wchar_t* text);

// The wide form of a UTF-8 text for the host. A text longer than 0xFFFFFFFF
// bytes is cut there, and back to the start of the character the cut would
// split. Invalid UTF-8 throws qv::cmn::exception::InvalidSequence.
qv::cmn::WideString toWideString(const std::string& text);

}  // namespace vudevicpp

#endif  // VUDEVICPP_HOSTTEXT_H
