/*
 * Wraps flock on a stream's descriptor. lock retries while flock is interrupted and passes any
 * other failure to setOsFault on a ThrowingStatus, which makes it a thrown -52008. unlock also
 * retries and discards every error.
 */
#include <qvafa/FileLock.h>

#include <qverr/exception.h>

#include <cerrno>

#include <sys/file.h>

#include "OsError.h"

namespace qvafa {

namespace {
constexpr char kSourceFile[] = "./dep_mirror/deps/qvafa/includes/qvafa/internal/FileLock.cpp";
}  // namespace

FileLock::FileLock(std::FILE* stream) noexcept : fd_(stream != nullptr ? fileno(stream) : -1) {}

void FileLock::lock() {
    qverr::ThrowingStatus status;
    int result;
    do {
        result = ::flock(fd_, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Built once, on the first failure; it records the line of this statement.
        static const qverr::SourceLocation site = {kSourceFile, __LINE__, internal::kComponent,
                                                   "qvapalerr_osFault"};
        internal::setOsFault(status, site, errno);
    }
}

void FileLock::unlock() noexcept {
    while (::flock(fd_, LOCK_UN) != 0 && errno == EINTR) {
    }
}

}  // namespace qvafa
