#include "OsError.h"

#include <cstring>

namespace qvafa {
namespace internal {

namespace {
// strerror_r comes in two flavours; both end up as a text pointer here.
[[maybe_unused]] const char* errorText(int result, const char* buffer) noexcept { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* errorText(const char* result, const char*) noexcept { return result; }
}  // namespace

void setOsFault(qverr::Status& status, const qverr::SourceLocation& site, int error) noexcept {
    if (!status.setCodeAt(kOsFault, site)) return;
    char buffer[256] = {};
    const char* text = errorText(strerror_r(error, buffer, sizeof buffer), buffer);
    const qverr::json::Grower grower = status.grower();
    char* cursor = status.payloadCursor(2);
    cursor = qverr::json::beginObject(cursor, "internal_error", grower);
    cursor = qverr::json::addString(cursor, "api", "errno", grower);
    cursor = qverr::json::addInt32(cursor, "code", error, grower);
    if (text != nullptr && *text != '\0') cursor = qverr::json::addString(cursor, "string", text, grower);
    qverr::json::endObject(cursor);
}

void setWithDebug(qverr::Status& status, std::int32_t code, const qverr::SourceLocation& site,
                  const char* message) noexcept {
    if (!status.setCodeAt(code, site)) return;
    const qverr::json::Grower grower = status.grower();
    char* cursor = status.payloadCursor(2);
    cursor = qverr::json::beginObject(cursor, "qvafa_debug", grower);
    cursor = qverr::json::addString(cursor, "debug", message, grower);
    qverr::json::endObject(cursor);
}

}  // namespace internal
}  // namespace qvafa
