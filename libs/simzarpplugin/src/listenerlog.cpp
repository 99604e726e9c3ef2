/*
 * Logs the exception being handled at error level, through one call-site record made on first use.
 */
#include "listenerlog.h"

#include <qverr/logException.h>
#include <qvsdbg/qvsdbg.h>


namespace simZARPplugin {

void logListenerException() noexcept {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    qverr::logCurrentException(QVSDBG_LEVEL_ERROR, site);
}

}  // namespace simZARPplugin
