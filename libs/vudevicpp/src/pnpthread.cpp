/*
 * Logs the exception being handled in a PnP callback at info level, through one call site shared
 * by every such log.
 */
#include <qverr/logException.h>
#include <qvsdbg/qvsdbg.h>
#include <vudevicpp/pnpthread.h>


namespace qvapal {
namespace detail {
namespace {

constexpr std::int32_t kCallbackFailureLevel = QVSDBG_LEVEL_INFO;

}  // namespace

void logPnPCallbackException() noexcept {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    qverr::logCurrentException(kCallbackFailureLevel, site);
}

}  // namespace detail
}  // namespace qvapal
