// What a failed system or loader call adds to a status: the system's text
// for an error number, and the "internal_error" payload object.
#ifndef QVERR_SYSTEMERROR_H
#define QVERR_SYSTEMERROR_H

#include <qverr/status.h>

#include <cstddef>

namespace qverr {

// Room describeErrno needs for any text the system has.
constexpr std::size_t kErrnoTextSize = 256;

// The system's text for `error` (strerror_r of either flavour), possibly in
// `buffer`; "" when the system has none. Never null.
const char* describeErrno(int error, char* buffer, std::size_t size) noexcept;

// Appends "internal_error": {"api": "errno", "code": error, "string": its
// text} at the end of the payload; "string" is left out when the system has
// no text. Returns the cursor after the object (null when the payload could
// not grow).
char* addErrnoError(Status& status, int error) noexcept;

// Appends "internal_error": {"api": api, "string": text} (null text: "").
char* addInternalError(Status& status, const char* api, const char* text) noexcept;

}  // namespace qverr

#endif
