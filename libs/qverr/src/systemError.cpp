/*
 * Turns errno values into text and appends "internal_error" objects, describing either an errno or
 * a named API failure, to a Status payload. It uses the growing json writers so the buffer expands
 * as needed.
 */
#include <qverr/json.h>
#include <qverr/systemError.h>

#include <cstring>

namespace qverr {

namespace {

// strerror_r comes in two flavours (XSI and GNU); only one of these is used.
[[maybe_unused]] const char* errorText(int result, const char* buffer) noexcept { return result == 0 ? buffer : ""; }
// Whichever overload matches strerror_r's return type is picked at compile time; the GNU form may
// return a string other than buffer.
[[maybe_unused]] const char* errorText(const char* result, const char*) noexcept {
    return result != nullptr ? result : "";
}

}  // namespace

const char* describeErrno(int error, char* buffer, std::size_t size) noexcept {
    // An unusable buffer yields an empty text instead of a write.
    if (buffer == nullptr || size == 0) return "";
    // Pre-terminating keeps buffer an empty string if strerror_r writes nothing into it.
    buffer[0] = '\0';
    return errorText(strerror_r(error, buffer, size), buffer);
}

char* addErrnoError(Status& status, int error) noexcept {
    char buffer[kErrnoTextSize];
    const char* text = describeErrno(error, buffer, sizeof buffer);
    const json::Grower grower = status.grower();
    // payloadCursor(2) returns the closing brace, so the object follows any existing members. The
    // string member is dropped when no text was found, and a null anywhere in the chain is what
    // gets returned.
    char* cursor = json::beginObject(status.payloadCursor(2), "internal_error", grower);
    cursor = json::addString(cursor, "api", "errno", grower);
    cursor = json::addInt32(cursor, "code", error, grower);
    if (text[0] != '\0') cursor = json::addString(cursor, "string", text, grower);
    return json::endObject(cursor);
}

char* addInternalError(Status& status, const char* api, const char* text) noexcept {
    const json::Grower grower = status.grower();
    char* cursor = json::beginObject(status.payloadCursor(2), "internal_error", grower);
    cursor = json::addString(cursor, "api", api, grower);
    cursor = json::addString(cursor, "string", text != nullptr ? text : "", grower);
    return json::endObject(cursor);
}

}  // namespace qverr
