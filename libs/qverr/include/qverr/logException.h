// One debug line for an exception that is caught and not passed on (a
// throwing task, listener or callback), in the forms the system uses:
// "Caught qverr exception: ...", "Caught exception of type <...> ..." or
// "Caught exception of unknown type.".
#ifndef QVERR_LOGEXCEPTION_H
#define QVERR_LOGEXCEPTION_H

#include <qvsdbg/qvsdbg.h>

#include <cstdint>

namespace qverr {

// Describes the exception being handled at `level` with the caller's call
// site. Call only inside a catch handler; never throws.
void logCurrentException(std::int32_t level, const qvsdbg_CallSite& site) noexcept;

// The same, with one call site for status exceptions and another for every
// other kind, for callers whose log lines name the two apart.
void logCurrentException(std::int32_t level, const qvsdbg_CallSite& statusSite,
                         const qvsdbg_CallSite& otherSite) noexcept;

}  // namespace qverr

#endif
