// Status-reporting implementation of qvafa::DirectoryMonitor.
#ifndef QVAFA_INTERNAL_DIRECTORYMONITORIMPL_H
#define QVAFA_INTERNAL_DIRECTORYMONITORIMPL_H

#include <qverr/status.h>

#include <vector>

namespace qvafa {
namespace internal {

// Watches one directory with inotify and waits on it together with a
// self-pipe through which another thread can wake the waiter.
//
// Every operation that takes a status does nothing when the status already
// holds an error. Failures of the operating system set -52008
// ("qvapalerr_osFault") with an "internal_error" {"api": "errno", "code",
// "string"} object.
class DirectoryMonitorImpl {
public:
    DirectoryMonitorImpl() noexcept = default;
    // Removes the watches and closes every descriptor.
    ~DirectoryMonitorImpl();

    DirectoryMonitorImpl(const DirectoryMonitorImpl&) = delete;
    DirectoryMonitorImpl& operator=(const DirectoryMonitorImpl&) = delete;

    // Creates the wake pipe and the inotify descriptor and watches `path`.
    // Each step runs only while the status is clean.
    void open(const char* path, qverr::Status& status);

    // Blocks until the directory changes (true) or the monitor is woken
    // (false, also for every later call). Once the watched directory has
    // been deleted (or its file system unmounted) and its last events have
    // been reported, a wait sets -52006 ("qvapalerr_resourceNotFound")
    // instead of blocking forever; a woken monitor still returns false.
    bool waitForChange(qverr::Status& status);

    // Makes the current and every later wait return false. Safe to call
    // from any thread at any time while the object lives.
    void wake() noexcept;

private:
    std::vector<int> watches_;
    int inotify_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    // The kernel removed the watch: no event will ever come again.
    bool watchGone_ = false;
};

}  // namespace internal
}  // namespace qvafa

#endif
