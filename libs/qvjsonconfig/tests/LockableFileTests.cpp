/*
 * Tests how LockableFile opens or creates a file, reads and rewrites its whole text, reports
 * failed opens and writes as error payloads, and locks the file against other threads and
 * processes. Opens and writes are checked through the payload's code, error number and ordered
 * data, and the file on disk is read back to confirm them. Locks are checked from outside by
 * asking another process whether it can take the file's lock. A process-wide flock replacement
 * lets one test make exclusive locking fail on demand.
 */
#include <dlfcn.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "TestSupport.h"

// Fault injection: while set, taking an exclusive whole-file lock fails as
// if the system had run out of locks. Defined here, it takes the place of
// the C library's flock for this test program.
static std::atomic<bool> gFailExclusiveFlock{false};

// The flag check tests only the LOCK_EX bit, so a non-blocking exclusive request (LOCK_EX |
// LOCK_NB) fails too, while shared locks and unlocks always reach the library's own flock.
extern "C" int flock(int fd, int operation) {
    if (gFailExclusiveFlock.load() && (operation & LOCK_EX) != 0) {
        errno = ENOLCK;
        return -1;
    }
    using Flock = int (*)(int, int);
    // Resolved once, on the first call; RTLD_NEXT skips this definition and finds the next flock
    // in load order, which keeps the override from calling itself.
    static const Flock real = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
    return real(fd, operation);
}

namespace qvjsonconfig {
namespace test {
namespace {

// The status codes that the payloads below must carry, compared as plain integers against
// payload.code().
constexpr std::int32_t kResourceNotFound = -52006;
constexpr std::int32_t kEndOfData = -52012;
constexpr std::int32_t kOsFault = -52008;

// Passes the text as a begin and end pointer pair, so an empty text hands write two equal
// pointers.
void writeText(LockableFile& file, const std::string& text) {
    file.write(text.data(), text.data() + text.size());
}

// ---- opening and creating --------------------------------------------------------

TEST(LockableFileOpen, CreatesAMissingFileEmptyAndWritableByEveryone) {
    TempDir dir;
    const std::string path = dir.file("new.config");
    // A umask of 077 would strip the group and other bits from a plain create, so a 0666 result
    // shows the mode is set regardless of the umask.
    const mode_t savedMask = umask(077);
    {
        LockableFile file(path.c_str(), true);
        // Starts non-empty so that a read which appended instead of replacing would be caught.
        std::string text = "stale";
        file.read(text);
        EXPECT_EQ(text, "");
    }
    // Restored before the ASSERT below, which returns early on failure and would otherwise leave
    // the mask changed for later tests.
    umask(savedMask);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(info.st_size, 0);
}

TEST(LockableFileOpen, KeepsTheContentOfAnExistingFile) {
    TempDir dir;
    const std::string path = dir.file("existing.config");
    writeFile(path, "{\"version\":1}");
    LockableFile file(path.c_str(), true);
    std::string text;
    file.read(text);
    EXPECT_EQ(text, "{\"version\":1}");
}

TEST(LockableFileOpen, MissingFileWithoutCreateIsResourceNotFound) {
    TempDir dir;
    const std::string path = dir.file("absent.config");
    // Construction alone must throw; expectQverr catches the error and hands back its payload.
    const Payload payload = expectQverr([&] { LockableFile file(path.c_str(), false); });
    EXPECT_EQ(payload.code(), kResourceNotFound);
    EXPECT_EQ(payload.string("error_constant"), "nQVAPALS100::tStatus::kResourceNotFound");
    EXPECT_EQ(payload.line(), 88);
    EXPECT_EQ(payload.string("translator"), "kzlator_qvOrvelVudEVIExpert");
    EXPECT_EQ(payload.orderedData(),
              (std::vector<std::string>{commentElement("Failed to open file"), pathUsage(path)}));
    EXPECT_EQ(payload.member("internal_error"), nullptr);
    // The failed open must not have created the file as a side effect.
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "nothing may be created without the create flag";
}

TEST(LockableFileOpen, FileInAMissingDirectoryFailsAfterEveryAttemptWithTheLastErrno) {
    TempDir dir;
    const std::string path = dir.file("missing/dir.config");
    // The create flag is set, yet creation cannot succeed because the parent directory does not
    // exist; the payload must keep the last errno, ENOENT.
    const Payload payload = expectQverr([&] { LockableFile file(path.c_str(), true); });
    EXPECT_EQ(payload.code(), kResourceNotFound);
    EXPECT_EQ(payload.line(), 110);
    EXPECT_EQ(payload.orderedData(),
              (std::vector<std::string>{commentElement("Failed to open file"), pathUsage(path)}));
    EXPECT_EQ(payload.errorNumber(), ENOENT);
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(payload.member("internal_error"), "api")->valuestring,
              std::string("errno"));
}

TEST(LockableFileOpen, ProcessesCreatingTheSameFileAtOnceAllSucceed) {
    TempDir dir;
    const std::string path = dir.file("raced.config");
    std::vector<pid_t> children;
    for (int i = 0; i < 8; ++i) {
        const pid_t child = fork();
        // Each child leaves through _exit, so it never returns into the test framework; any
        // exception from the open or create gives exit status 1.
        if (child == 0) {
            try {
                LockableFile file(path.c_str(), true);
                _exit(0);
            } catch (...) {
                _exit(1);
            }
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Nothing was written, so however the eight creates interleaved, the file must be empty.
    EXPECT_EQ(readFile(path), "");
}

// ---- reading and writing -----------------------------------------------------------

TEST(LockableFileContent, ReadsBackWhatWasWrittenAtEverySize) {
    TempDir dir;
    const std::string path = dir.file("sizes.config");
    LockableFile file(path.c_str(), true);
    // Read into a fresh text and into one reused from read to read, which
    // starts out longer than any file here.
    std::string reused(200000, 'z');
    // Sizes sit on either side of 128 and 4096 and include one large text, and the last, 3,
    // follows 100000, so the loop also checks a shrink.
    for (const std::size_t size : {0u, 1u, 127u, 128u, 129u, 4095u, 4096u, 4097u, 100000u, 3u}) {
        std::string text(size, '\0');
        // The pattern includes zero bytes; for example i = 1 gives 7919 & 0xFF = 239.
        for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7919u) & 0xFF);
        writeText(file, text);
        std::string back;
        file.read(back);
        EXPECT_EQ(back, text) << "size " << size;
        // The reused string is longer than every file here, so read must shrink it to the file's
        // size, not just overwrite its start.
        file.read(reused);
        EXPECT_EQ(reused, text) << "size " << size;
        EXPECT_EQ(readFile(path), text) << "size " << size;
    }
}

TEST(LockableFileContent, AShorterTextLeavesNoOldBytesBehind) {
    TempDir dir;
    const std::string path = dir.file("shrink.config");
    LockableFile file(path.c_str(), true);
    writeText(file, std::string(5000, 'x'));
    // A 5000-byte text followed by a 5-byte one: the write must cut the file to the new length.
    writeText(file, "short");
    EXPECT_EQ(readFile(path), "short");
    std::string back;
    file.read(back);
    EXPECT_EQ(back, "short");
}

TEST(LockableFileContent, ReadSeesChangesMadeByOthers) {
    TempDir dir;
    const std::string path = dir.file("shared.config");
    LockableFile file(path.c_str(), true);
    // Written through another descriptor after the open, so the read must fetch the file's current
    // bytes rather than anything kept from before.
    writeFile(path, "from elsewhere");
    std::string text;
    file.read(text);
    EXPECT_EQ(text, "from elsewhere");
}

// ---- failed writes ---------------------------------------------------------------------

TEST(LockableFileWriteFailure, AFullDeviceIsReportedAsAFailedWrite) {
    // The bytes go straight to the system, so the write call itself fails.
    LockableFile file("/dev/full", false);
    // Every write to /dev/full fails with ENOSPC, which must come back as kEndOfData carrying that
    // errno.
    const Payload payload = expectQverr([&] { writeText(file, "{\"version\":1}"); });
    EXPECT_EQ(payload.code(), kEndOfData);
    EXPECT_EQ(payload.string("error_constant"), "nQVAPALS100::tStatus::kEndOfData");
    EXPECT_EQ(payload.line(), 185);
    EXPECT_EQ(payload.orderedData(), std::vector<std::string>{commentElement("Failed to write file")});
    EXPECT_EQ(payload.errorNumber(), ENOSPC);
}

TEST(LockableFileWriteFailure, TheFileSizeLimitKeepsTheOldContent) {
    TempDir dir;
    const std::string path = dir.file("limited.config");
    const std::string old = "{\n\t\"version\":\t1\n}";
    writeFile(path, old);
    LockableFile file(path.c_str(), false);
    {
        // A 64 KiB text under a 4096-byte limit fails with EFBIG; the limit lasts only to the end
        // of this block.
        FileSizeLimit limit(4096);
        const Payload payload = expectQverr([&] { writeText(file, std::string(64 * 1024, 'n')); });
        EXPECT_EQ(payload.code(), kEndOfData);
        EXPECT_EQ(payload.line(), 185);
        EXPECT_EQ(payload.orderedData(), std::vector<std::string>{commentElement("Failed to write file")});
        EXPECT_EQ(payload.errorNumber(), EFBIG);
    }
    // Both on disk and through the object, the failed write must have left the old text in place.
    EXPECT_EQ(readFile(path), old);
    std::string back;
    file.read(back);
    EXPECT_EQ(back, old);

    // Within the limit the next write goes through.
    writeText(file, "after");
    EXPECT_EQ(readFile(path), "after");
}

TEST(LockableFileWriteFailure, ALongerTextWithinTheLimitIsWrittenWhole) {
    TempDir dir;
    const std::string path = dir.file("grows.config");
    writeFile(path, "old");
    LockableFile file(path.c_str(), false);
    // A text of exactly the limit's size must still be written in full.
    FileSizeLimit limit(8192);
    const std::string text(8192, 'g');
    writeText(file, text);
    EXPECT_EQ(readFile(path), text);
}

// ---- locking -----------------------------------------------------------------------------

TEST(LockableFileLock, KeepsOtherProcessesOutUntilUnlocked) {
    TempDir dir;
    const std::string path = dir.file("locked.config");
    LockableFile file(path.c_str(), true);
    EXPECT_TRUE(otherProcessCanLock(path));
    file.lock();
    EXPECT_FALSE(otherProcessCanLock(path));
    file.unlock();
    EXPECT_TRUE(otherProcessCanLock(path));
}

// Locks nest: each lock needs a matching unlock, and only the last unlock releases the file lock.
TEST(LockableFileLock, NestedLocksKeepTheFileLockedUntilTheOutermostUnlock) {
    TempDir dir;
    const std::string path = dir.file("nested.config");
    LockableFile file(path.c_str(), true);
    file.lock();
    file.lock();
    file.lock();
    file.unlock();
    EXPECT_FALSE(otherProcessCanLock(path)) << "an inner unlock released the outer transaction's lock";
    file.unlock();
    EXPECT_FALSE(otherProcessCanLock(path));
    file.unlock();
    EXPECT_TRUE(otherProcessCanLock(path));
}

TEST(LockableFileLock, WaitsWhileAnotherProcessHoldsTheLock) {
    TempDir dir;
    const std::string path = dir.file("contended.config");
    writeFile(path, "before");
    LockableFile file(path.c_str(), false);

    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The child locks through its own LockableFile, reports it, and
        // writes only when the parent says so: a parent that did not wait
        // reads the old content.
        try {
            LockableFile own(path.c_str(), false);
            own.lock();
            char signal = 'L';
            if (::write(toParent[1], &signal, 1) != 1) _exit(2);
            if (::read(toChild[0], &signal, 1) != 1) _exit(3);
            const std::string text = "written by the child";
            own.write(text.data(), text.data() + text.size());
            own.unlock();
            _exit(0);
        } catch (...) {
            _exit(1);
        }
    }
    char signal = 0;
    // Waiting for the child's 'L' guarantees the child holds the lock before the locker thread
    // tries to take it.
    ASSERT_EQ(::read(toParent[0], &signal, 1), 1);

    std::promise<std::string> seen;
    std::thread locker([&] {
        file.lock();
        std::string text;
        file.read(text);
        file.unlock();
        seen.set_value(text);
    });
    std::future<std::string> result = seen.get_future();
    // The locker must still be blocked after 300 ms, because the child still holds the lock.
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the lock was taken while another process held it";
    // The 'G' lets the child write and unlock; the locker must then read the child's text, which
    // shows it read only after the child finished.
    ASSERT_EQ(::write(toChild[1], "G", 1), 1);
    EXPECT_EQ(result.get(), "written by the child");
    locker.join();

    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

TEST(LockableFileLock, ThreadsOfTheProcessExcludeEachOther) {
    TempDir dir;
    const std::string path = dir.file("threads.config");
    LockableFile file(path.c_str(), true);
    // Plain ints touched only under the lock; a maximum of 1 shows no two threads were ever inside
    // at once.
    int inside = 0;
    int maximum = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                file.lock();
                file.lock();  // nested, as a transaction inside a transaction
                ++inside;
                maximum = std::max(maximum, inside);
                --inside;
                file.unlock();
                file.unlock();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(maximum, 1);
    // After every nested pair was undone, the file lock must be free.
    EXPECT_TRUE(otherProcessCanLock(path));
}

TEST(LockableFileLock, AFailedFileLockReleasesTheMutex) {
    TempDir dir;
    const std::string path = dir.file("failing.config");
    // Leaked on purpose if the test fails: a thread blocked on a mutex that
    // is never released would otherwise use a destroyed object.
    auto* file = new LockableFile(path.c_str(), true);

    // Set only around this one call, so the cleanup locks below reach the real flock.
    gFailExclusiveFlock = true;
    const Payload payload = expectQverr([&] { file->lock(); });
    gFailExclusiveFlock = false;
    EXPECT_EQ(payload.code(), kOsFault);
    EXPECT_EQ(payload.errorNumber(), ENOLCK);

    // Another thread must now get the lock; with the mutex still held by
    // this thread it would wait forever.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> locked = done->get_future();
    // The thread holds a raw pointer and a shared promise; detached, it cannot block the test if
    // it hangs, and the shared_ptr keeps the promise alive if the test returns first.
    std::thread([file, done] {
        file->lock();
        file->unlock();
        done->set_value();
    }).detach();
    ASSERT_EQ(locked.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the mutex stayed held after the failed lock";
    EXPECT_TRUE(otherProcessCanLock(path));
    delete file;
}

// A holder unwinding from an exception may destroy the file while it holds
// the lock, at any depth: all of it is released (a locked mutex is never
// destroyed, which a thread sanitizer run checks).
TEST(LockableFileLock, AFileDestroyedWhileLockedReleasesItsLockAtAnyDepth) {
    TempDir dir;
    const std::string path = dir.file("destroyed.config");
    // Depth 1 and depth 3 both check that the destructor undoes every level at once.
    for (const int depth : {1, 3}) {
        {
            LockableFile file(path.c_str(), true);
            for (int level = 0; level < depth; ++level) file.lock();
            EXPECT_FALSE(otherProcessCanLock(path)) << depth;
        }
        EXPECT_TRUE(otherProcessCanLock(path)) << depth;
    }
}

TEST(LockableFileLock, UnlockWithoutLockDoesNothing) {
    TempDir dir;
    const std::string path = dir.file("unlocked.config");
    LockableFile file(path.c_str(), true);
    // An unlock with nothing held must not disturb the count: the next lock still takes the file
    // lock and one unlock frees it.
    file.unlock();
    file.lock();
    EXPECT_FALSE(otherProcessCanLock(path));
    file.unlock();
    EXPECT_TRUE(otherProcessCanLock(path));
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
