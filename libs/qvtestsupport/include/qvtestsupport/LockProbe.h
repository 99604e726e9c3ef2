// Whether another process could take a file's whole-file lock now.
#ifndef QVTESTSUPPORT_LOCKPROBE_H
#define QVTESTSUPPORT_LOCKPROBE_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace qvtestsupport {

// Tries the lock of `path` without waiting, from a child process on an open
// file description of its own. A probe that cannot run, open or lock for a
// reason other than the lock being held fails the test.
inline bool otherProcessCanLock(const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) _exit(3);
        _exit(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : (errno == EWOULDBLOCK ? 1 : 2));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        ADD_FAILURE() << "lock probe did not run";
        return false;
    }
    EXPECT_LE(WEXITSTATUS(status), 1) << "lock probe failed to open or lock " << path;
    return WEXITSTATUS(status) == 0;
}

}  // namespace qvtestsupport

#endif
