#include <haldynlib/ProxyErrors.h>

#include <qvapal/status.h>
#include <qverr/exception.h>

#include <exception>

namespace haldynlib {

void throwAt(std::int32_t code, const char* errorConstant, const char* file, std::int32_t line,
             const char* detailKey, const char* detailValue) {
    const qverr::SourceLocation site{file, line, kComponent, errorConstant};
    qverr::Exception error;
    error.status().setCodeAt(code, site);
    if (detailKey != nullptr) {
        char* cursor = error.status().payloadCursor(0);
        error.status().addString(cursor, detailKey, detailValue != nullptr ? detailValue : "");
    }
    throw error;
}

void throwMissingFunction(const char* file, std::int32_t line) {
    throwAt(qvapalerr_resourceNotFound, "qvapalerr_resourceNotFound", file, line);
}

void checkReturnCode(std::int32_t code, const char* file, std::int32_t line) {
    // A warning is recorded and discarded with its payload: no caller looks
    // at it, so nothing needs to be built for it.
    if (code < 0 && std::uncaught_exceptions() == 0) throwAt(code, "retCode", file, line);
}

void checkStatusRecord(qverr::Status& status) { qverr::throwIfError(status); }

}  // namespace haldynlib
