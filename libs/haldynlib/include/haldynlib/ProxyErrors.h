// The error conventions shared by the session proxies over the platform
// hardware library's function tables.
//
// - A missing function: -52006 "qvapalerr_resourceNotFound" at the
//   operation's raise site.
// - A function returning a status code: 0 is success; another code is
//   recorded under the error constant "retCode" at the raise site; a negative
//   one is thrown, a positive one (a warning) dropped.
// - A function filling a status record: a negative code is thrown with the
//   status as the library filled it; a positive one is dropped.
// Everything is thrown as qverr::Exception, and nothing while another
// exception is propagating (a judge called during unwinding returns).
#ifndef HALDYNLIB_PROXYERRORS_H
#define HALDYNLIB_PROXYERRORS_H

#include <qverr/status.h>
#include <qvapal/status.h>

#include <cstdint>

namespace haldynlib {

// The component every raise site of the proxies names.
constexpr const char* kComponent = qvapal::kComponentName;

// Throws `code` raised at file:line under `errorConstant`; with a non-null
// `detailKey` the payload also gets the member detailKey: detailValue.
[[noreturn]] void throwAt(std::int32_t code, const char* errorConstant, const char* file, std::int32_t line,
                          const char* detailKey = nullptr, const char* detailValue = nullptr);

// -52006 "qvapalerr_resourceNotFound" at file:line.
[[noreturn]] void throwMissingFunction(const char* file, std::int32_t line);

// Judges the status code a library function returned (see above).
void checkReturnCode(std::int32_t code, const char* file, std::int32_t line);

// Judges a status record a library function filled: a negative code is
// thrown carrying that status (its payload is taken over).
void checkStatusRecord(qverr::Status& status);

}  // namespace haldynlib

#endif
