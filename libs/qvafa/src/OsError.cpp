/*
 * Records a failure code and its source site in a status, then appends a JSON detail object: errno
 * details for system faults, a debug message otherwise.
 */
#include "OsError.h"

#include <qverr/json.h>
#include <qverr/systemError.h>

#include <cstring>

namespace qvafa {
namespace internal {

void setOsFault(qverr::Status& status, const qverr::SourceLocation& site, int error) noexcept {
    // When setCodeAt does not take the code, the errno object is skipped and the existing payload
    // is left unchanged.
    if (status.setCodeAt(kOsFault, site)) qverr::addErrnoError(status, error);
}

void setWithDebug(qverr::Status& status, std::int32_t code, const qverr::SourceLocation& site,
                  const char* message) noexcept {
    // Nothing is written unless this code was the one taken.
    if (!status.setCodeAt(code, site)) return;
    const qverr::json::Grower grower = status.grower();
    char* cursor = status.payloadCursor(2);
    cursor = qverr::json::beginObject(cursor, "qvafa_debug", grower);
    cursor = qverr::json::addString(cursor, "debug", message, grower);
    qverr::json::endObject(cursor);
}

}  // namespace internal
}  // namespace qvafa
