// Looks at the side file's name that cannot tell what lies there for a
// reason that may pass (its look, open or reads failing, an ACL or the user
// or group database not answering, a lease): the lock fails naming the side
// file and the cause, reads and writes nothing, and leaves it whole for the
// next lock, which restores the save it holds. Definite answers (no right to
// read it, no right to look at it) keep the lock and the saves as they were;
// a save whose own look-up fails goes in place, saying why.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

constexpr std::int32_t kEndOfData = -52012;

// `text` with "{file}" replaced by `path`.
std::string naming(std::string text, const std::string& path) {
    const std::string mark = "{file}";
    const std::string::size_type at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), path);
    return text;
}

// Whether `payload` is the lock's failure to judge the side file because
// `what` failed with `error`: the side file named as the path, and the errno.
bool cannotJudge(const Payload& payload, const KilledInItsRewrite& killed, const std::string& what,
                 int error) {
    const std::vector<std::string> expected{
        commentElement("Side file " + killed.side + " cannot be judged now (" + what + ": " +
                       std::strerror(error) + "); it may hold an interrupted save of " + killed.path +
                       ", so it is left as it is, and nothing is read or written. Try again: that may "
                       "succeed"),
        pathUsage(killed.side)};
    return payload.code() == kEndOfData && payload.orderedData() == expected &&
           payload.errorNumber() == error;
}

// Another process holding a write lease on `path` until it goes: an open by
// anyone else then fails without blocking (O_NONBLOCK) or waits for it.
class WriteLeaseHolder {
  public:
    explicit WriteLeaseHolder(const std::string& path) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            error_ = errno;
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            ::close(ready[0]);
            // Should the test die without killing it.
            alarm(60);
            // Asked to give the lease up, it only waits.
            ::signal(SIGIO, SIG_IGN);
            int error = 0;
            const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (held < 0 || ::fcntl(held, F_SETLEASE, F_WRLCK) != 0) error = errno;
            if (::write(ready[1], &error, sizeof error) != static_cast<ssize_t>(sizeof error)) _exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        if (child_ < 0) {
            error_ = errno;
        } else {
            int said = 0;
            ssize_t got;
            do {
                got = ::read(ready[0], &said, sizeof said);
            } while (got < 0 && errno == EINTR);
            error_ = got == static_cast<ssize_t>(sizeof said) ? said : EIO;
        }
        ::close(ready[0]);
    }
    ~WriteLeaseHolder() { release(); }
    WriteLeaseHolder(const WriteLeaseHolder&) = delete;
    WriteLeaseHolder& operator=(const WriteLeaseHolder&) = delete;

    // 0, or why the lease could not be taken.
    int error() const { return error_; }
    // Ends the holder, and the lease with it.
    void release() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        child_ = -1;
    }

  private:
    pid_t child_ = -1;
    int error_ = 0;
};

// ---- a look that fails for a reason that may pass ------------------------------------------

// Every step of the look at a trusted side file, failed as it may fail for
// a while. The steps come in this order: the look, the side file's ACL by
// its name, the file's ACL, the open, the side file's ACL by descriptor,
// the header read, the whole read.
TEST(PassingFailure, ALookThatFailsForAReasonThatMayPassFailsTheLockAndLeavesTheSaveForTheNextLock) {
    struct Row {
        const char* name;
        FileStep step;
        int from;
        int error;
        const char* what;
    } const rows[] = {
        {"lstat", FileStep::kLook, 1, EIO, "it cannot be looked at"},
        {"the side file's ACL, by its name", FileStep::kLookUp, 1, EMFILE, "its ACL cannot be read"},
        {"the file's ACL", FileStep::kLookUp, 2, EIO, "the ACL of {file} cannot be read"},
        {"open: out of descriptors", FileStep::kOpenToRead, 1, EMFILE, "it cannot be opened for reading"},
        {"open: the system out of files", FileStep::kOpenToRead, 1, ENFILE,
         "it cannot be opened for reading"},
        {"open: interrupted", FileStep::kOpenToRead, 1, EINTR, "it cannot be opened for reading"},
        {"open: the disk", FileStep::kOpenToRead, 1, EIO, "it cannot be opened for reading"},
        {"open: out of memory", FileStep::kOpenToRead, 1, ENOMEM, "it cannot be opened for reading"},
        {"open: a lease", FileStep::kOpenToRead, 1, EAGAIN, "it cannot be opened for reading"},
        {"the side file's ACL, once opened", FileStep::kLookUp, 3, EIO, "its ACL cannot be read"},
        {"the header read", FileStep::kRead, 1, EIO, "it cannot be read"},
        {"the whole read", FileStep::kRead, 2, EIO, "it cannot be read"},
    };
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.file("qvorvel.config");
        writeFile(path, before);
        KilledInItsRewrite killed;
        ASSERT_NO_FATAL_FAILURE(killInItsRewrite(path, saved, killed));

        {
            StepFault fault{row.step, row.from, row.error};
            FileStepHookScope hook(failStep, &fault);
            LockableFile file(path.c_str(), false);
            const Payload payload = expectQverr([&] { file.lock(); });
            EXPECT_TRUE(cannotJudge(payload, killed, naming(row.what, path), row.error)) << payload.text();
        }
        expectLeftAsItIs(killed);
        expectRestoredByTheNextLock(killed);
    }
}

// The same for real: another process holds a write lease on the side file,
// so the look's open, which never blocks, is refused for now.
TEST(PassingFailure, ASideFileUnderAnotherProcesssWriteLeaseFailsTheLockUntilTheLeaseGoes) {
    TempDir dir;
    const std::string path = dir.file("qvorvel.config");
    writeFile(path, documentOf(60, "old"));
    KilledInItsRewrite killed;
    ASSERT_NO_FATAL_FAILURE(killInItsRewrite(path, documentOf(70, "saved"), killed));
    WriteLeaseHolder holder(killed.side);
    if (holder.error() != 0)
        GTEST_SKIP() << "no write lease can be taken here: " << std::strerror(holder.error());

    {
        LockableFile file(path.c_str(), false);
        const Payload payload = expectQverr([&] { file.lock(); });
        EXPECT_TRUE(cannotJudge(payload, killed, "it cannot be opened for reading", EWOULDBLOCK))
            << payload.text();
    }
    // Read only once the lease is gone: an open would wait for it.
    holder.release();
    expectLeftAsItIs(killed);
    expectRestoredByTheNextLock(killed);
}

// ---- the user or group database ----------------------------------------------------------------

// A file that root owns and only its group may write besides, in a
// directory anyone may write: whether a side file's owner may write the
// file depends on its membership.
void shareWithTheGroup(const TempDir& dir, const std::string& path, const std::string& text,
                       gid_t group = kNogroup) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    writeFile(path, text);
    ASSERT_EQ(::chown(path.c_str(), kRoot, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
}

// A user of the system's user file, a member of the file's group by its
// primary group, saves the shared file and is killed in its rewrite. A lock
// that cannot learn whether that user is a member must not take the side
// file for one no one could trust (it would read the torn text, and a save
// beside it would be undone by the next lock that can learn it). Out of
// descriptors, a process that has asked the user and group databases
// before (as any long-running one has, and the lock's own look-ups do) has
// every source loaded: the first cannot open its file, and a later one's
// "no such user" comes back with no error, as an answer.
TEST(PassingFailure, ADatabaseThatCannotSayWhetherTheSideFilesOwnerIsAMemberFailsTheLockUntilItCan) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    uid_t owner = 0;
    gid_t group = 0;
    if (!listedUser(owner, group)) GTEST_SKIP() << "no user other than root and nobody in /etc/passwd";
    struct Row {
        const char* name;
        uid_t user;  // who locks
        bool seam;   // the seam fails the database; else the locker runs out of descriptors
        bool askedBefore;  // the locker asked the user and group databases once before
    } const rows[] = {
        {"the database failing, for another member", kNeighbour, true, false},
        {"out of descriptors, for root, the databases never asked", kRoot, false, false},
        {"out of descriptors, for root, the databases asked once before", kRoot, false, true},
    };
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    const std::string what = "the user or group database cannot tell whether its owner, user " +
                             std::to_string(owner) + ", is a member of group " + std::to_string(group);
    const auto becomeOwner = [owner, group] { return become(owner, group); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.file("qvorvel.config");
        ASSERT_NO_FATAL_FAILURE(shareWithTheGroup(dir, path, before, group));
        KilledInItsRewrite killed;
        ASSERT_NO_FATAL_FAILURE(killInItsRewrite(path, saved, killed, becomeOwner));
        struct stat side;
        ASSERT_EQ(::lstat(killed.side.c_str(), &side), 0);
        ASSERT_EQ(side.st_uid, owner);

        const int code = inChild([&] {
            if (!become(row.user, row.user == kRoot ? 0 : group)) return 10;
            LockableFile file(path.c_str(), false);
            // The side file's ACL and the file's are read before the database.
            StepFault fault{FileStep::kLookUp, 3, EMFILE};
            FileStepHookScope hook(row.seam ? failStep : nullptr, &fault);
            if (row.askedBefore && (::getpwuid(kNeighbour) != nullptr || ::getgrgid(group) == nullptr))
                return 12;
            try {
                std::optional<OutOfDescriptors> full;
                // One left for the directory the lock holds.
                if (!row.seam && !full.emplace(1).full()) return 11;
                file.lock();
            } catch (const qverr::Exception& error) {
                const Payload payload(error);
                if (cannotJudge(payload, killed, what, EMFILE)) return 0;
                std::fprintf(stderr, "%s\n", payload.text().c_str());
                return 2;
            }
            std::string seen;
            file.read(seen);
            return seen == killed.torn ? 1 : 3;
        });
        EXPECT_EQ(code, 0) << "1: the lock read the torn text, 2: it failed otherwise, 3: it read "
                              "another text, 11: the descriptors could not be used up, 12: the "
                              "databases did not answer as they should";
        expectLeftAsItIs(killed);
        expectRestoredByTheNextLock(killed);
        // What the torn text's reader would have saved back: made of the
        // killed save's pieces, it stands only where no side file is left.
        const std::string again = killed.torn;
        EXPECT_EQ(inChild([&] { return becomeOwner() ? lockReadAndSave(path, saved, again) : 10; }), 0);
        EXPECT_TRUE(textUnderLock(path) == again) << "the later save was undone";
    }
}

// ---- definite answers -----------------------------------------------------------------------

// A want of the right is an answer: a trusted writer's side file this user
// may not read is left, and reads and saves are refused beside it, since it
// may be an interrupted save; one under a name this user may not look at is
// left, and saves go in place beside it. (EACCES on the look is shown in
// StaleSideFileTests.cpp.)
TEST(PassingFailure, NoRightToReadOrLookAtTheSideFileKeepsTheLockAndSavesAsBefore) {
    struct Row {
        const char* name;
        FileStep step;
        int error;
        bool refused;  // else the save goes in place
    } const rows[] = {
        {"may not open it: EACCES", FileStep::kOpenToRead, EACCES, true},
        {"may not open it: EPERM", FileStep::kOpenToRead, EPERM, true},
        {"may not look at it: EPERM", FileStep::kLook, EPERM, false},
    };
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    const std::string after = documentOf(50, "after");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.file("qvorvel.config");
        writeFile(path, before);
        KilledInItsRewrite killed;
        ASSERT_NO_FATAL_FAILURE(killInItsRewrite(path, saved, killed));

        {
            StepFault fault{row.step, 1, row.error};
            FileStepHookScope hook(failStep, &fault);
            LockableFile file(path.c_str(), false);
            ASSERT_NO_THROW(file.lock());
            std::string seen;
            // What this user cannot read may be the save cut short: the
            // torn text is not handed out beside it.
            if (row.refused) {
                EXPECT_TRUE(readRefusedAsUnreadable(file, path, geteuid()));
            } else {
                file.read(seen);
                EXPECT_TRUE(seen == killed.torn) << "the side file was applied";
            }
            if (row.refused) {
                const Payload payload =
                    expectQverr([&] { file.write(after.data(), after.data() + after.size()); });
                const std::vector<std::string> expected{
                    commentElement("Side file " + killed.side + " of user " + std::to_string(geteuid()) +
                                   " cannot be read by this user, and may hold an interrupted save that only "
                                   "a user who can read it can restore. Lock the file as such a user, or "
                                   "remove the side file, and save again"),
                    pathUsage(killed.side)};
                EXPECT_EQ(payload.code(), kEndOfData);
                EXPECT_EQ(payload.orderedData(), expected);
            } else {
                EXPECT_NO_THROW(file.write(after.data(), after.data() + after.size()));
            }
            file.unlock();
        }
        struct stat info;
        ASSERT_EQ(::lstat(killed.side.c_str(), &info), 0) << "the side file was removed";
        EXPECT_EQ(info.st_ino, killed.sideInode);
        EXPECT_TRUE(readFile(killed.side) == killed.sideBytes) << "the side file was changed";
        EXPECT_TRUE(readFile(path) == (row.refused ? killed.torn : after));
        // Judged once it can be: the save is restored over the torn text,
        // and found stale beside the text saved in place.
        EXPECT_TRUE(textUnderLock(path) == (row.refused ? saved : after));
        EXPECT_FALSE(exists(killed.side));
    }
}

// ---- a save's own look-up ------------------------------------------------------------------------

// Nobody may write the shared file only as a member of its group. Where its
// own save cannot learn whether it is one, no lock could rely on its side
// file either: the save goes in place, as before, saying why.
TEST(PassingFailure, ASaveWhoseOwnLookUpFailsGoesInPlaceSayingWhy) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    struct Row {
        const char* name;
        int from;  // the first kLookUp call failed; 0: out of descriptors instead
        int error;
        const char* why;
    } const rows[] = {
        {"the file's ACL", 1, EIO, "cannot read the ACL of {file}: "},
        {"the database, through the seam", 2, EMFILE,
         "the user or group database cannot tell whether user 65534 is a member of group 65534 of {file}: "},
        {"the database, out of descriptors", 0, EMFILE,
         "the user or group database cannot tell whether user 65534 is a member of group 65534 of {file}: "},
    };
    const std::string before = documentOf(60, "old");
    const std::string after = documentOf(70, "after");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.file("qvorvel.config");
        ASSERT_NO_FATAL_FAILURE(shareWithTheGroup(dir, path, before));
        const std::string line = "Saving " + path + " in place, not crash-safe: " + naming(row.why, path) +
                                 std::strerror(row.error);

        const int code = inChild([&] {
            if (!become(kNobody, 0)) return 10;
            capturePrinted();
            LockableFile file(path.c_str(), false);
            file.lock();
            std::string seen;
            file.read(seen);
            if (seen != before) return 1;
            {
                // Only the save's look-ups fail, not the lock's.
                StepFault fault{FileStep::kLookUp, row.from, row.error};
                FileStepHookScope hook(row.from != 0 ? failStep : nullptr, &fault);
                std::optional<OutOfDescriptors> full;
                if (row.from == 0 && !full.emplace().full()) return 11;
                file.write(after.data(), after.data() + after.size());
            }
            file.unlock();
            if (gPrinted.find(line) == std::string::npos) {
                std::fprintf(stderr, "printed: %s\n", gPrinted.c_str());
                return 2;
            }
            return 0;
        });
        EXPECT_EQ(code, 0) << "1: another text was read, 2: the line is missing, 11: the descriptors could "
                              "not be used up, 99: the lock or the save failed";
        EXPECT_TRUE(readFile(path) == after);
        EXPECT_FALSE(exists(sideOf(path)));
        EXPECT_TRUE(textUnderLock(path) == after);
    }
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
