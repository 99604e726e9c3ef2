// Advisory, exclusive whole-file lock over an open file.
#ifndef QVAFA_FILELOCK_H
#define QVAFA_FILELOCK_H

#include <cstdio>

namespace qvafa {

// Locks the file behind an open stream with the system's flock facility.
//
// The lock belongs to the open file description: it excludes other
// processes and other opens of the same file in this process, while threads
// sharing one FileLock share the lock (their owner serialises them). The
// descriptor is not owned; closing it releases the lock.
class FileLock {
public:
    // Takes the stream's descriptor; nothing is locked yet. A null stream
    // gives the descriptor -1, so that the first `lock` fails.
    explicit FileLock(std::FILE* stream) noexcept;

    // Does not unlock: closing the file does.
    ~FileLock() = default;

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Blocks, without time-out, until the exclusive lock is held; a signal
    // does not end the wait. Locking again while held succeeds at once.
    // Throws qverr::Exception (-52008, "qvapalerr_osFault", with an
    // "internal_error" {"api": "errno", "code", "string"} object) when flock
    // fails, unless another exception is propagating.
    void lock();

    // Releases the lock; a failure is not reported.
    void unlock() noexcept;

    int descriptor() const noexcept { return fd_; }

private:
    int fd_;
};

}  // namespace qvafa

#endif
