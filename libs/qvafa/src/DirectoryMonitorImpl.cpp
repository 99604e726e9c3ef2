#include <qvafa/internal/DirectoryMonitorImpl.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "OsError.h"

namespace qvafa {
namespace internal {

namespace {

constexpr char kSourceFile[] = "./dep_mirror/deps/qvafa/includes/qvafa/internal/DirectoryMonitorImpl.cpp";

#define QVAFA_SITE(constant)                                                                   \
    [] {                                                                                       \
        static const qverr::SourceLocation site = {kSourceFile, __LINE__, kComponent, constant}; \
        return &site;                                                                          \
    }()

constexpr std::uint32_t kWatchMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
static_assert(kWatchMask == 0xFCE, "the watch mask is fixed");

// First read size and growth step while the next event does not fit.
constexpr std::size_t kFirstReadSize = 31;
constexpr std::size_t kReadGrowth = 15;

// Closing is not retried on EINTR: Linux releases the descriptor even then,
// and a second close could hit a descriptor another thread just opened.
void closeDescriptor(int& fd) noexcept {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

DirectoryMonitorImpl::~DirectoryMonitorImpl() {
    if (inotify_ >= 0) {
        for (int watch : watches_) ::inotify_rm_watch(inotify_, watch);
    }
    closeDescriptor(inotify_);
    closeDescriptor(wakeRead_);
    closeDescriptor(wakeWrite_);
}

void DirectoryMonitorImpl::open(const char* path, qverr::Status& status) {
    if (status.isError()) return;

    // The wake pipe; close-on-exec so that no child process inherits it.
    int ends[2];
    int result;
    do {
        result = ::pipe2(ends, O_CLOEXEC);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        setOsFault(status, *QVAFA_SITE("qvapalerr_osFault"), errno);
        return;
    }
    wakeRead_ = ends[0];
    wakeWrite_ = ends[1];
    for (int fd : {wakeRead_, wakeWrite_}) {
        do {
            result = ::fcntl(fd, F_SETFL, O_NONBLOCK);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            setOsFault(status, *QVAFA_SITE("qvapalerr_osFault"), errno);
            return;
        }
    }

    inotify_ = ::inotify_init1(IN_CLOEXEC);
    if (inotify_ < 0) {
        setOsFault(status, *QVAFA_SITE("qvapalerr_osFault"), errno);
        return;
    }

    try {
        watches_.reserve(watches_.size() + 1);
    } catch (const std::bad_alloc&) {
        setWithDebug(status, kMemoryFull, *QVAFA_SITE("qvapalerr_memoryFull"), "cannot grow the watch list");
        return;
    }
    const int watch = path != nullptr ? ::inotify_add_watch(inotify_, path, kWatchMask) : -1;
    if (watch < 0) {
        setOsFault(status, *QVAFA_SITE("qvapalerr_osFault"), path != nullptr ? errno : EINVAL);
        return;
    }
    watches_.push_back(watch);
}

bool DirectoryMonitorImpl::waitForChange(qverr::Status& status) {
    if (status.isError()) return false;
    if (inotify_ < 0 || wakeRead_ < 0) {
        setOsFault(status, *QVAFA_SITE("qvapalerr_osFault"), EBADF);
        return false;
    }

    std::vector<char> buffer;
    for (;;) {
        pollfd fds[2] = {{inotify_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        // Once the watch is gone nothing new can arrive: only look at what
        // is already queued instead of blocking forever.
        const int timeout = watchGone_ ? 0 : -1;
        int ready;
        do {
            ready = ::poll(fds, 2, timeout);
        } while (ready < 0 && errno == EINTR);
        if (ready < 0) {
            setOsFault(status, *QVAFA_SITE("qvapalerr_osFault"), errno);
            return false;
        }
        // A wake-up wins and is never drained, so later waits end at once.
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return false;
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            setWithDebug(status, kResourceNotFound, *QVAFA_SITE("qvapalerr_resourceNotFound"),
                         "the watched directory no longer exists");
            return false;
        }

        // Read at least one whole event, growing the buffer while the next
        // event does not fit.
        ssize_t count;
        try {
            if (buffer.empty()) buffer.resize(kFirstReadSize);
            for (;;) {
                count = ::read(inotify_, buffer.data(), buffer.size());
                if (count > 0) break;
                if (count == 0 || errno == EINVAL) {
                    buffer.resize(buffer.size() + kReadGrowth);
                } else if (errno != EINTR) {
                    setOsFault(status, *QVAFA_SITE("qvapalerr_osFault"), errno);
                    return false;
                }
            }
        } catch (const std::bad_alloc&) {
            setWithDebug(status, kMemoryFull, *QVAFA_SITE("qvapalerr_memoryFull"),
                         "cannot grow the event buffer");
            return false;
        }

        // Only the first event decides; the rest of this read only tells
        // whether the kernel dropped the watch.
        const auto size = static_cast<std::size_t>(count);
        std::uint32_t firstMask = 0;
        for (std::size_t offset = 0; offset + sizeof(inotify_event) <= size;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + offset, sizeof event);
            if (offset == 0) firstMask = event.mask;
            if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) != 0) watchGone_ = true;
            offset += sizeof(inotify_event) + event.len;
        }
        if ((firstMask & IN_Q_OVERFLOW) != 0) continue;
        return true;
    }
}

void DirectoryMonitorImpl::wake() noexcept {
    static const char kZeros[4] = {0, 0, 0, 0};
    // A full pipe (EAGAIN) is already readable: the wake-up stands.
    while (::write(wakeWrite_, kZeros, sizeof kZeros) < 0 && errno == EINTR) {
    }
}

}  // namespace internal
}  // namespace qvafa
