// Recording operating-system failures of the file services in a status.
#ifndef QVAFA_SRC_OSERROR_H
#define QVAFA_SRC_OSERROR_H

#include <qverr/status.h>
#include <qvapal/status.h>

#include <cstdint>

namespace qvafa {
namespace internal {

constexpr const char* kComponent = qvapal::kComponentName;
constexpr std::int32_t kOsFault = qvapalerr_osFault;
constexpr std::int32_t kMemoryFull = qvapalerr_memoryFull;
constexpr std::int32_t kResourceNotFound = qvapalerr_resourceNotFound;

// Raises -52008 at `site` and, when that code was taken, adds
// "internal_error": {"api": "errno", "code": error, "string": the system's
// text for it, left out when there is none}.
void setOsFault(qverr::Status& status, const qverr::SourceLocation& site, int error) noexcept;

// Raises `code` at `site` and, when taken, adds "qvafa_debug": {"debug": message}.
void setWithDebug(qverr::Status& status, std::int32_t code, const qverr::SourceLocation& site,
                  const char* message) noexcept;

}  // namespace internal
}  // namespace qvafa

#endif
