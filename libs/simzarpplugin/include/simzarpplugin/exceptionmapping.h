// How every operation of the simulated-device plug-in that catches turns an
// exception into a platform status code.
#ifndef SIMZARPPLUGIN_EXCEPTIONMAPPING_H
#define SIMZARPPLUGIN_EXCEPTIONMAPPING_H

#include <qvapal/status.h>

#include <cstdint>

namespace qverr {
class ExceptionBase;
}

namespace simZARPplugin {

// Where a catching operation records a fault it maps: the source unit and a
// fixed line. The component is always the system's.
struct RaiseSite {
    const char* unit;
    std::uint32_t line;
};

// Copies a caught status-carrying exception into `status`: its code with the
// "component", "file" (at most its last 100 characters, leading backslashes
// of that tail dropped) and "line" of its payload. Nothing happens for a zero
// code or when `status` already holds an error.
void statusFromException(const qverr::ExceptionBase& exception, nQVAPALS100::tStatus& status) noexcept;

// Maps the exception being handled into `status`; call it only inside a
// catch handler. In order:
//   qverr exception        its own code and raise site; -52003 at `site` when
//                          that code is 0 or a warning
//   std::bad_alloc         -52000
//   std::invalid_argument  -52005
//   std::bad_cast          -52004
//   std::system_error      -52008
//   anything else          -52003
// The first error already in `status` wins, as always.
void mapCurrentException(nQVAPALS100::tStatus& status, const RaiseSite& site) noexcept;

}  // namespace simZARPplugin

#endif
