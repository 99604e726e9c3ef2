#include <qvafa/FileLock.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AfaTestSupport.h"

using qvafa_test::memberText;
using qvafa_test::raisedBy;
using qvafa_test::TempDir;

namespace {

constexpr int kGenerousMs = 30000;

// Reads one byte from `fd` within `timeoutMs`; '\0' on time-out or end.
char readByte(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    char byte = '\0';
    if (ready == 1 && ::read(fd, &byte, 1) != 1) byte = '\0';
    return byte;
}

void onSignal(int) {}

TEST(FileLock, SecondProcessWaitsUntilTheFirstReleases) {
    TempDir dir;
    const std::string path = dir.file("locked.config");
    std::FILE* stream = std::fopen(path.c_str(), "w+e");
    ASSERT_NE(stream, nullptr);
    qvafa::FileLock lock(stream);
    lock.lock();

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A handler without SA_RESTART makes flock fail with EINTR; the lock
        // must keep waiting anyway.
        struct sigaction action = {};
        action.sa_handler = &onSignal;
        ::sigaction(SIGUSR1, &action, nullptr);
        std::FILE* own = std::fopen(path.c_str(), "r+e");
        if (own == nullptr) ::_exit(2);
        qvafa::FileLock contender(own);
        (void)!::write(report[1], "R", 1);
        try {
            contender.lock();
        } catch (...) {
            ::_exit(3);
        }
        (void)!::write(report[1], "L", 1);
        ::_exit(0);
    }
    ::close(report[1]);
    ASSERT_EQ(readByte(report[0], kGenerousMs), 'R');
    // Interrupt the waiting child a few times, then make sure it is still
    // waiting: it cannot take the lock while this process holds it.
    for (int i = 0; i < 3; ++i) {
        ::kill(child, SIGUSR1);
        EXPECT_EQ(readByte(report[0], 100), '\0');
    }
    lock.unlock();
    EXPECT_EQ(readByte(report[0], kGenerousMs), 'L');
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(report[0]);
    std::fclose(stream);
}

TEST(FileLock, RelockingAndUnlockingWithoutLockAreQuiet) {
    TempDir dir;
    std::FILE* stream = std::fopen(dir.file("f").c_str(), "w+e");
    ASSERT_NE(stream, nullptr);
    qvafa::FileLock lock(stream);
    EXPECT_EQ(lock.descriptor(), fileno(stream));
    lock.unlock();  // nothing held: nothing reported
    lock.lock();
    lock.lock();  // already held by this descriptor
    lock.unlock();
    lock.unlock();
    std::fclose(stream);
}

TEST(FileLock, FailingFlockThrowsOsFaultWithErrno) {
    // A stream without a descriptor, and no stream at all, give descriptor -1.
    std::FILE* memory = ::fmemopen(nullptr, 16, "w+");
    ASSERT_NE(memory, nullptr);
    for (std::FILE* stream : {memory, static_cast<std::FILE*>(nullptr)}) {
        qvafa::FileLock lock(stream);
        EXPECT_EQ(lock.descriptor(), -1);
        const auto raised = raisedBy([&] { lock.lock(); });
        ASSERT_TRUE(raised.thrown);
        EXPECT_EQ(raised.code, -52008);
        EXPECT_EQ(memberText(raised.payload, "internal_error", "api"), "errno");
        EXPECT_EQ(memberText(raised.payload, "internal_error", "code"), std::to_string(EBADF));
        EXPECT_EQ(memberText(raised.payload, "internal_error", "string"), std::strerror(EBADF));
        EXPECT_NE(raised.payload.find("\"error_constant\":\"qvapalerr_osFault\""), std::string::npos);
        EXPECT_NE(raised.payload.find("\"component\":\"qvorvelvudeviexpert\""), std::string::npos);
        lock.unlock();  // ignored
    }
    std::fclose(memory);
}

}  // namespace
