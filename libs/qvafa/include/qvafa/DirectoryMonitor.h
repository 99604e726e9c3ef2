// Blocking wait for changes in one directory.
#ifndef QVAFA_DIRECTORYMONITOR_H
#define QVAFA_DIRECTORYMONITOR_H

#include <qvafa/internal/DirectoryMonitorImpl.h>

#include <string>

namespace qvafa {

// Blocks a thread until something changes in one directory, or until
// another thread wakes it.
//
// A change is any creation, modification, attribute change, rename or
// deletion of an entry, and the deletion or move of the directory itself.
// Failures are thrown as qverr::Exception (see DirectoryMonitorImpl for the
// codes) unless another exception is propagating.
//
// One thread waits; any thread may call `wake` at any time. Destroy the
// monitor only after the waiting thread has finished with it.
class DirectoryMonitor {
public:
    // Watches `path`; throws when it cannot (for example -52008 with the
    // errno ENOENT when the directory does not exist).
    explicit DirectoryMonitor(const char* path);
    explicit DirectoryMonitor(const std::string& path);

    DirectoryMonitor(const DirectoryMonitor&) = delete;
    DirectoryMonitor& operator=(const DirectoryMonitor&) = delete;

    // Blocks without time-out: true after a change, false once woken (at
    // once on every later call). After the watched directory was deleted
    // and that was reported, throws -52006 instead of blocking forever. A
    // failed wait leaves the monitor usable.
    bool waitForChange();

    // Makes the current and every later waitForChange return false.
    void wake() noexcept;

private:
    internal::DirectoryMonitorImpl impl_;
};

}  // namespace qvafa

#endif
