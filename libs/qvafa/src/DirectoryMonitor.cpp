/*
 * Throwing front end for DirectoryMonitorImpl: each call hands the implementation a fresh
 * ThrowingStatus, so any error it records surfaces as qverr::Exception.
 */
#include <qvafa/DirectoryMonitor.h>

#include <qverr/exception.h>

namespace qvafa {

DirectoryMonitor::DirectoryMonitor(const char* path) {
    qverr::ThrowingStatus status;
    impl_.open(path, status);
}

DirectoryMonitor::DirectoryMonitor(const std::string& path) : DirectoryMonitor(path.c_str()) {}

bool DirectoryMonitor::waitForChange() {
    qverr::ThrowingStatus status;
    return impl_.waitForChange(status);
}

void DirectoryMonitor::wake() noexcept { impl_.wake(); }

}  // namespace qvafa

