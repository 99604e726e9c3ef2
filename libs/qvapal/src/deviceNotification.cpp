/*
 * Counts device nodes of chosen interface types that appear in or leave a watched device
 * directory, and lets a caller block until one is counted. The constructor copies the directory,
 * its parent and a sorted type filter, opens a close-on-exec wake pipe and an inotify instance,
 * and adds watches. waitForNotification polls the pipe and inotify and feeds readEvents.
 * readEvents counts each created or deleted name that passes passesFilter into pending_, and
 * re-adds the directory watch when the directory is recreated. stop sets stopped_ and writes one
 * byte to the pipe to end a blocked wait.
 */
#include <qvapal/deviceNotification.h>
#include <qvapal/memory.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "inotifyRecords.h"

namespace qvapal {
namespace {

constexpr const char kSite[] = "./dep_mirror/deps/qvapal/includes/qvapal/protons/device_notification/linux/tNotificationDispatcher";
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_DELETE_SELF;
constexpr std::size_t kEventBuffer = detail::kInotifyHeader + 256;  // one record with the longest name

char* copyText(const char* text, std::size_t length, tStatus& status) noexcept {
    auto* copy = static_cast<char*>(allocateArrayNoThrow(length + 1, status));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Byte-wise comparison of a counted text with a NUL-terminated one.
int compareCounted(const char* a, std::size_t aLength, const char* b) noexcept {
    // Orders a counted prefix like strcmp: "usb" with length 3 equals "usb" and sorts before
    // "usbx".
    const std::size_t bLength = std::strlen(b);
    const int c = std::memcmp(a, b, std::min(aLength, bLength));
    if (c != 0) return c;
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

}  // namespace

constexpr const char tNotificationDispatcher::kDeviceDirectory[];

tNotificationDispatcher::tNotificationDispatcher(const char* const* interfaceTypes, std::size_t count,
                                                 tStatus& status, const char* deviceDirectory) noexcept {
    if (status.isFatal()) return;

    // The directory to watch and its parent, where it may appear and vanish.
    const char* dir = deviceDirectory != nullptr ? deviceDirectory : kDeviceDirectory;
    std::size_t dirLength = std::strlen(dir);
    while (dirLength > 1 && dir[dirLength - 1] == '/') --dirLength;
    // Trailing slashes are dropped but one character is kept, so "/dev/x/" becomes "/dev/x" and
    // "/" stays "/".
    deviceDirectory_ = copyText(dir, dirLength, status);
    if (deviceDirectory_ == nullptr) return;
    const char* slash = nullptr;
    for (std::size_t i = dirLength; i > 0; --i) {
        if (deviceDirectory_[i - 1] == '/') {
            slash = deviceDirectory_ + i - 1;
            break;
        }
    }
    // The parent is the text before the last slash: "/dev/x" gives "/dev", a slash only at the
    // start gives "/", and no slash gives ".".
    if (slash == nullptr) {
        parentDirectory_ = copyText(".", 1, status);
    } else {
        parentDirectory_ = copyText(deviceDirectory_, slash == deviceDirectory_ ? 1 : slash - deviceDirectory_, status);
    }
    if (parentDirectory_ == nullptr) return;

    // Close-on-exec: the wake pipe must not leak into child processes.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        reportErrno(errno, __LINE__, status);
        return;
    }
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];

    // Null entries are skipped, so filterCount_ may end below count. The copies are sorted for the
    // binary search in passesFilter.
    if (count > 0) {
        filter_ = static_cast<char**>(allocateArrayNoThrow(count * sizeof(char*), status));
        if (filter_ == nullptr) return;
        for (std::size_t i = 0; i < count; ++i) {
            if (interfaceTypes == nullptr || interfaceTypes[i] == nullptr) continue;
            char* copy = copyText(interfaceTypes[i], std::strlen(interfaceTypes[i]), status);
            if (copy == nullptr) return;
            filter_[filterCount_++] = copy;
        }
        std::sort(filter_, filter_ + filterCount_,
                  [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    }

    inotify_ = inotify_init1(IN_CLOEXEC);
    if (inotify_ < 0) {
        inotify_ = -1;
        reportErrno(errno, __LINE__, status);
        return;
    }
    // Mirrors the status into stopped_ after setup, so a dispatcher whose watches failed returns
    // at once from waitForNotification.
    stopped_ = status.isFatal();
    addWatches(false, status);
    stopped_ = status.isFatal();
}

tNotificationDispatcher::~tNotificationDispatcher() {
    if (inotify_ >= 0) close(inotify_);
    if (wakeRead_ >= 0) close(wakeRead_);
    if (wakeWrite_ >= 0) close(wakeWrite_);
    for (std::size_t i = 0; i < filterCount_; ++i) releaseArray(filter_[i]);
    releaseArray(filter_);
    releaseArray(deviceDirectory_);
    releaseArray(parentDirectory_);
}

void tNotificationDispatcher::reportErrno(int errorNumber, std::uint64_t line, tStatus& status) noexcept {
    setCodeFromErrno(status, errorNumber, kSite, line);
}

bool tNotificationDispatcher::passesFilter(const char* nodeName) const noexcept {
    if (nodeName == nullptr) return false;
    const char* first = std::strchr(nodeName, '\\');
    if (first == nullptr) return false;
    const char* type = first + 1;
    const char* second = std::strchr(type, '\\');
    if (second == nullptr) return false;
    const std::size_t length = static_cast<std::size_t>(second - type);
    // Lower bound by halving, then an exact match.
    std::size_t lo = 0;
    std::size_t hi = filterCount_;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        // Lower bound, shown with filter [pci, usb] and type usb. First mid 1 compares equal, so
        // hi becomes 1. Then mid 0 compares greater, so lo becomes 1. filter_[1] then matches
        // exactly.
        if (compareCounted(type, length, filter_[mid]) > 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo < filterCount_ && compareCounted(type, length, filter_[lo]) == 0;
}

void tNotificationDispatcher::addWatches(bool scan, tStatus& status) noexcept {
    if (status.isFatal()) return;
    // The parent is watched first so that creation of the device directory is seen. A missing
    // parent or device directory is left unwatched without an error, and the watch is tried again
    // on a later call.
    if (!parentWatched_) {
        if (inotify_add_watch(inotify_, parentDirectory_, kWatchMask) < 0) {
            if (errno != ENOENT) reportErrno(errno, __LINE__, status);
            return;
        }
        parentWatched_ = true;
    }
    if (deviceWatch_ != -1) return;
    const int wd = inotify_add_watch(inotify_, deviceDirectory_, kWatchMask);
    if (wd < 0) {
        if (errno != ENOENT) reportErrno(errno, __LINE__, status);  // not there yet
        return;
    }
    deviceWatch_ = wd;
    // Nodes created before the new watch existed produce no events, so a rescan counts those that
    // pass the filter.
    if (scan) scanDeviceDirectory(status);
}

void tNotificationDispatcher::scanDeviceDirectory(tStatus& status) noexcept {
    DIR* dir = opendir(deviceDirectory_);
    if (dir == nullptr) {
        if (errno != ENOENT) reportErrno(errno, __LINE__, status);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        if (passesFilter(entry->d_name)) ++pending_;
    }
    closedir(dir);
}

void tNotificationDispatcher::readEvents(tStatus& status) noexcept {
    alignas(inotify_event) char buffer[kEventBuffer];
    ssize_t n;
    do {
        n = read(inotify_, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        reportErrno(errno, __LINE__, status);
        return;
    }
    std::uint32_t batchMask = 0;
    // batchMask collects the masks of every record so far in this read. An IN_DELETE_SELF on the
    // device watch clears deviceWatch_, letting addWatches add the watch again.
    detail::walkInotifyRecords(buffer, static_cast<std::size_t>(n), [&](const detail::tInotifyRecord& r) {
        batchMask |= r.mask;
        if ((batchMask & IN_DELETE_SELF) != 0 && deviceWatch_ != -1 && r.wd == deviceWatch_) {
            deviceWatch_ = -1;  // the directory is gone; it is watched again when it reappears
            return;
        }
        if ((r.mask & (IN_CREATE | IN_DELETE)) == 0 || r.nameLength == 0) return;
        // nodeName fits any record: nameLength never exceeds the read size minus one header, and
        // that is below kEventBuffer.
        char nodeName[kEventBuffer];
        std::memcpy(nodeName, r.name, r.nameLength);
        nodeName[r.nameLength] = '\0';
        if (passesFilter(nodeName)) ++pending_;
    });
    // Any creation in the batch may be the device directory coming back. addWatches does nothing
    // more while deviceWatch_ is still set.
    if ((batchMask & IN_CREATE) != 0) addWatches(true, status);
}

void tNotificationDispatcher::waitForNotification(bool& taken, tStatus& status) noexcept {
    taken = false;
    for (;;) {
        if (stopped_.load() || status.isFatal()) return;
        // Each call hands out one counted event, so several events need as many waits.
        if (pending_ > 0) {
            --pending_;
            taken = true;
            return;
        }
        // poll rather than select: descriptor numbers above FD_SETSIZE are
        // common in large host processes.
        pollfd fds[2];
        nfds_t used = 0;
        int wakeIndex = -1;
        int inotifyIndex = -1;
        if (wakeRead_ != -1) {
            wakeIndex = static_cast<int>(used);
            fds[used++] = pollfd{wakeRead_, POLLIN, 0};
        }
        if (inotify_ != -1) {
            inotifyIndex = static_cast<int>(used);
            fds[used++] = pollfd{inotify_, POLLIN, 0};
        }
        if (used == 0) return;
        // Blocks without a timeout. An interrupted poll loops back to recheck stopped_ and
        // pending_.
        const int rc = poll(fds, used, -1);
        if (rc == 0 || (rc < 0 && errno == EINTR)) continue;
        if (rc < 0) {
            reportErrno(errno, __LINE__, status);
            return;
        }
        if (wakeIndex >= 0 && fds[wakeIndex].revents != 0) {
            char byte;
            ssize_t got;
            do {
                got = read(wakeRead_, &byte, 1);
            } while (got < 0 && errno == EINTR);
            // A byte from stop ends the wait with taken false. If no byte was read, the loop goes
            // on and rechecks stopped_ at its top.
            if (got == 1) return;
        }
        if (inotifyIndex >= 0 && fds[inotifyIndex].revents != 0) readEvents(status);
    }
}

void tNotificationDispatcher::stop() noexcept {
    // exchange makes only the first stop write a byte; later calls return at once.
    if (stopped_.exchange(true)) return;
    if (wakeWrite_ < 0) return;
    const char byte = 'q';
    ssize_t rc;
    do {
        rc = write(wakeWrite_, &byte, 1);
    } while (rc < 0 && errno == EINTR);
}

}  // namespace qvapal
