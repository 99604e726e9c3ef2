// Tells one waiting thread that a device node of interest appeared in, or
// disappeared from, the driver's device directory ("/dev/qv" in
// production). Node names have the form device\type\rest; only nodes whose
// interface type is in the filter count. The directory itself may come and
// go: its parent is watched too, and a directory that reappears is watched
// again and scanned. Another thread ends a wait with stop().
#ifndef QVAPAL_DEVICENOTIFICATION_H
#define QVAPAL_DEVICENOTIFICATION_H

#include <qvapal/status.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qvapal {

class tNotificationDispatcher {
public:
    static constexpr const char kDeviceDirectory[] = "/dev/qv";

    // Copies and sorts the interface type names. Nodes present now are not
    // reported. A missing device directory is no error. With an error
    // already in the status, or on failure, the dispatcher stays stopped.
    tNotificationDispatcher(const char* const* interfaceTypes, std::size_t count, tStatus& status,
                            const char* deviceDirectory = kDeviceDirectory) noexcept;
    tNotificationDispatcher(const tNotificationDispatcher&) = delete;
    tNotificationDispatcher& operator=(const tNotificationDispatcher&) = delete;
    virtual ~tNotificationDispatcher();

    // Blocks until one event can be handed out (taken = true), the
    // dispatcher is stopped, or an error occurs (taken = false). Does
    // nothing when the status already holds an error.
    void waitForNotification(bool& taken, tStatus& status) noexcept;

    // Ends the current and every later wait; events still queued are not
    // handed out. Callable from any thread; a second call does nothing.
    void stop() noexcept;

    // Whether a name's interface type (between its first and second
    // backslash) is in the filter.
    bool passesFilter(const char* nodeName) const noexcept;

private:
    void addWatches(bool scan, tStatus& status) noexcept;
    void scanDeviceDirectory(tStatus& status) noexcept;
    void readEvents(tStatus& status) noexcept;
    void reportErrno(int errorNumber, std::uint64_t line, tStatus& status) noexcept;

    char** filter_ = nullptr;  // sorted ascending, byte-wise
    std::size_t filterCount_ = 0;
    std::uint64_t pending_ = 0;  // queued events, handed out one per wait
    int inotify_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int deviceWatch_ = -1;
    bool parentWatched_ = false;
    std::atomic<bool> stopped_{true};
    char* deviceDirectory_ = nullptr;
    char* parentDirectory_ = nullptr;
};

}  // namespace qvapal

#endif
