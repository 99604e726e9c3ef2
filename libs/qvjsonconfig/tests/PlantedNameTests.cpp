// What other users put under the side file's name in a shared directory:
// the file itself or a file of theirs linked there, a file the file's
// writers may not read or that they hold under a lease; and a writer whose
// right to write the file the other processes cannot see, whose killed save
// must never come back over a later one.
#include <fcntl.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <string>

#include "AclSupport.h"
#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

// A user in no database, whose file someone else links under the side
// file's name.
constexpr uid_t kStranger = 65531;
// A group in no database.
constexpr gid_t kTeam = 4242;

// A directory every user may add names to but only remove their own from,
// as /tmp.
void shareSticky(const TempDir& dir) { ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0); }

void own(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Runs `body` as `user` (with `group` as its supplementary group, none when
// 0) in a child process: its result, 10 when the user cannot be taken on,
// 98 when it threw. What it threw and the debug lines it printed go to
// standard error, so that a failing test names the library's reason.
int asUser(uid_t user, gid_t group, const std::function<int()>& body) {
    return inChild([&] {
        if (!become(user, group)) return 10;
        capturePrinted();
        int code = 98;
        try {
            code = body();
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "user %u: %s\n", static_cast<unsigned>(user), failure.what());
        }
        if (code != 0 && !gPrinted.empty())
            std::fprintf(stderr, "user %u printed: %s\n", static_cast<unsigned>(user), gPrinted.c_str());
        return code;
    });
}

// What a writer does who trusts what it read; 0 once saved.
int lockAndSave(const std::string& path, const std::string& text) {
    readThenSave(path, text);
    return 0;
}

// A file under a name, as seen from outside: what must not change when
// someone else's file lies under the side file's name.
struct Snapshot {
    ino_t inode = 0;
    uid_t owner = 0;
    mode_t mode = 0;
    off_t size = 0;
    std::string content;
};

Snapshot snapshotOf(const std::string& path) {
    Snapshot taken;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return taken;
    taken.inode = info.st_ino;
    taken.owner = info.st_uid;
    taken.mode = info.st_mode;
    taken.size = info.st_size;
    taken.content = readFile(path);
    return taken;
}

void expectUnchanged(const Snapshot& was, const std::string& path, const char* when) {
    SCOPED_TRACE(when);
    const Snapshot now = snapshotOf(path);
    EXPECT_EQ(now.inode, was.inode);
    EXPECT_EQ(now.owner, was.owner);
    EXPECT_EQ(now.mode, was.mode);
    EXPECT_EQ(now.size, was.size);
    EXPECT_TRUE(now.content == was.content) << "the content changed";
}

// What a child's save did before it was killed, in memory it shares with
// the parent, and what the child watches to know when to die.
struct Progress {
    bool named = false;
};

Progress* gProgress = nullptr;
std::string gWatched;
std::string gStartBefore;

// Bytes of the file's first chunk, the first the rewrite writes.
constexpr std::size_t kFirstChunk = 4096;

struct KilledSave {
    bool killed = false;
    // A side file was named (or an inert one reused) before the rewrite:
    // the save was crash-safe.
    bool throughSideFile = false;
};

// Saves `text` as `user` (with supplementary `group`) in a child killed at
// the second chunk of the file's rewrite: at the first write once the file's
// first chunk has changed. Told by the file itself, so that the save is cut
// short in the file whether or not it first writes a side file.
KilledSave saveKilledInItsRewrite(const std::string& path, const std::string& text, uid_t user, gid_t group) {
    void* shared =
        ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return KilledSave{};
    gProgress = new (shared) Progress;
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);
        if (!become(user, group)) _exit(10);
        capturePrinted();
        gWatched = path;
        gStartBefore = readFile(path).substr(0, kFirstChunk);
        testing::setFileStepHook(
            [](FileStep now, void*) {
                if (now == FileStep::kRename) gProgress->named = true;
                if (now == FileStep::kWrite && readFile(gWatched).substr(0, kFirstChunk) != gStartBefore) {
                    ::kill(::getpid(), SIGKILL);
                }
                return 0;
            },
            nullptr);
        try {
            lockAndSave(path, text);
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    KilledSave result;
    if (child > 0 && waitpid(child, &status, 0) == child) {
        result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        result.throughSideFile = gProgress->named;
    }
    gProgress = nullptr;
    ::munmap(shared, sizeof(Progress));
    return result;
}

// ---- the file itself under the side file's name ----------------------------------------

TEST(FileLinkedAtTheSideName, IsNeverEmptiedOrRemovedAndSavesRewriteTheFileInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "linking as another user needs root";
    TempDir dir;
    shareSticky(dir);
    const std::string path = dir.file("qvorvel.config");
    const std::string side = sideOf(path);
    const std::string before = documentOf(40, "old");
    const std::string lodgers = documentOf(50, "lodger");
    const std::string roots = documentOf(45, "root");
    writeFile(path, before);
    own(path, kRoot, 0, 0666);
    // Anyone who may read and write the file may link it.
    ASSERT_EQ(asUser(kNobody, 0, [&] { return ::link(path.c_str(), side.c_str()) == 0 ? 0 : 1; }), 0);

    // The lodger may remove neither name: a side file it could not remove
    // would be emptied, and here that is the file.
    EXPECT_EQ(asUser(kLodger, 0, [&] { return textUnderLock(path) == before ? 0 : 1; }), 0)
        << "1: the lock changed the text";
    EXPECT_EQ(readFile(path).size(), before.size());

    EXPECT_EQ(asUser(kLodger, 0, [&] { return lockAndSave(path, lodgers); }), 0);
    EXPECT_EQ(readFile(path).size(), lodgers.size()) << "a save that reported success";
    EXPECT_TRUE(readFile(path) == lodgers);

    // Root could remove the name, and leaves it too: it is the file.
    EXPECT_EQ(asUser(kRoot, 0, [&] { return lockReadAndSave(path, lodgers, roots); }), 0)
        << "1: root read another text than the lodger saved";
    EXPECT_TRUE(readFile(path) == roots);

    struct stat file;
    struct stat atSide;
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    ASSERT_EQ(::lstat(side.c_str(), &atSide), 0) << "the name was removed";
    EXPECT_EQ(atSide.st_ino, file.st_ino) << "still a name of the file";
    EXPECT_EQ(file.st_nlink, 2u);
}

// ---- another user's file under the side file's name ------------------------------------

TEST(PlantedSideName, AnotherUsersFileLinkedThereNeverChangesThroughALockASaveAndAKilledSave) {
    if (geteuid() != 0) GTEST_SKIP() << "linking as another user needs root";
    TempDir dir;
    shareSticky(dir);
    const std::string path = dir.file("qvorvel.config");
    const std::string side = sideOf(path);
    const std::string before = documentOf(40, "old");
    const std::string saved = documentOf(50, "saved");
    const std::string third = documentOf(60, "third");
    writeFile(path, before);
    own(path, kRoot, 0, 0666);
    // Anyone may write it, so whoever owns it may have written the file.
    const std::string other = dir.file("stranger.notes");
    std::string notes;
    while (notes.size() < 11 * 1024) notes += "the stranger's own notes, in no format of the configuration\n";
    writeFile(other, notes);
    own(other, kStranger, kStranger, 0666);
    ASSERT_EQ(asUser(kNobody, 0, [&] { return ::link(other.c_str(), side.c_str()) == 0 ? 0 : 1; }), 0);
    const Snapshot planted = snapshotOf(other);

    // The lodger may remove neither the name nor the stranger's file.
    EXPECT_EQ(asUser(kLodger, 0, [&] { return textUnderLock(path) == before ? 0 : 1; }), 0);
    expectUnchanged(planted, other, "after a lock");

    EXPECT_EQ(asUser(kLodger, 0, [&] { return lockReadAndSave(path, before, saved); }), 0)
        << "1: the lodger read another text than the file held";
    EXPECT_TRUE(readFile(path) == saved);
    expectUnchanged(planted, other, "after a save");

    const KilledSave killed = saveKilledInItsRewrite(path, third, kLodger, 0);
    ASSERT_TRUE(killed.killed) << "the save was not stopped";
    expectUnchanged(planted, other, "after a save killed in its rewrite");
    const std::string left = readFile(path);

    // Through a side file, the next lock reads one whole text. A save that
    // could write none (the name is taken by what it may not touch) went in
    // place, and what its rewrite left is what anyone reads: no lock can
    // mend it.
    const int code = inChild([&] {
        if (!become(kLodger, 0)) return 10;
        capturePrinted();
        const std::string seen = textUnderLock(path);
        return seen == saved ? 1 : seen == third ? 2 : seen == left ? 3 : 4;
    });
    EXPECT_TRUE(code == 1 || code == 2 || (code == 3 && !killed.throughSideFile))
        << code
        << " (3: a torn text after a crash-safe save, 4: a text the save never left, 99: the lock failed)";
    expectUnchanged(planted, other, "after the next lock");
}

// ---- a file of a user who may never write the configuration -----------------------------

TEST(PlantedSideName, AFileTheOwnerMayNotReadLetsTheOwnerSaveInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "planting as another user needs root";
    TempDir dir;
    shareSticky(dir);
    const std::string path = dir.file("qvorvel.config");
    const std::string side = sideOf(path);
    const std::string before = documentOf(40, "old");
    const std::string first = documentOf(50, "first");
    const std::string second = documentOf(30, "second");
    writeFile(path, before);
    own(path, kNeighbour, kNeighbour, 0644);
    ASSERT_EQ(asUser(kNobody, 0,
                     [&] {
                         writeFile(side, "nobody's own text, which no one else may read\n");
                         return ::chmod(side.c_str(), 0600) == 0 ? 0 : 1;
                     }),
              0);
    const Snapshot planted = snapshotOf(side);

    // Its owner could never have written the file: nothing it holds can
    // matter to the file, whatever it is.
    EXPECT_EQ(asUser(kNeighbour, 0, [&] { return lockReadAndSave(path, before, first); }), 0)
        << "1: the owner read another text than the file held, 98: the lock or the save failed";
    EXPECT_EQ(asUser(kNeighbour, 0, [&] { return lockReadAndSave(path, first, second); }), 0);
    EXPECT_TRUE(readFile(path) == second);
    expectUnchanged(planted, side, "after two saves");
}

// A process of `user` that makes `path` (mode 0666, holding `text`) and
// holds a read lease on it until its holder object goes.
class LeaseHolder {
  public:
    LeaseHolder(const std::string& path, uid_t user, const std::string& text) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            setupError_ = errno;
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            ::close(ready[0]);
            // Should the test die without killing it.
            alarm(60);
            Ready said;
            said.setupError = make(path, user, text);
            // Breaking the lease signals its holder, which only waits.
            ::signal(SIGIO, SIG_IGN);
            if (said.setupError == 0) {
                const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                if (held < 0 || ::fcntl(held, F_SETLEASE, F_RDLCK) != 0) said.leaseError = errno;
            }
            if (::write(ready[1], &said, sizeof said) != static_cast<ssize_t>(sizeof said)) _exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        if (child_ < 0) {
            setupError_ = errno;
        } else {
            Ready said;
            ssize_t got;
            do {
                got = ::read(ready[0], &said, sizeof said);
            } while (got < 0 && errno == EINTR);
            setupError_ = got == static_cast<ssize_t>(sizeof said) ? said.setupError : EIO;
            leaseError_ = said.leaseError;
        }
        ::close(ready[0]);
    }
    ~LeaseHolder() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    LeaseHolder(const LeaseHolder&) = delete;
    LeaseHolder& operator=(const LeaseHolder&) = delete;

    int setupError() const { return setupError_; }
    int leaseError() const { return leaseError_; }

  private:
    struct Ready {
        int setupError = 0;
        int leaseError = 0;
    };

    // 0 or the errno value.
    static int make(const std::string& path, uid_t user, const std::string& text) {
        if (!become(user, 0)) return EPERM;
        const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (made < 0) return errno;
        int error = 0;
        if (::write(made, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            error = errno ? errno : EIO;
        if (error == 0 && ::fchmod(made, 0666) != 0) error = errno;
        ::close(made);
        return error;
    }

    pid_t child_ = -1;
    int setupError_ = 0;
    int leaseError_ = 0;
};

TEST(PlantedSideName, AFileUnderAnotherUsersReadLeaseDoesNotStopTheOwnersLockAndSave) {
    if (geteuid() != 0) GTEST_SKIP() << "planting as another user needs root";
    TempDir dir;
    shareSticky(dir);
    const std::string path = dir.file("qvorvel.config");
    const std::string side = sideOf(path);
    const std::string before = documentOf(40, "old");
    const std::string saved = documentOf(50, "saved");
    writeFile(path, before);
    own(path, kNeighbour, kNeighbour, 0644);
    // Writable by all, so that an open for writing would wait for the
    // lease's holder (or, without waiting, fail).
    const std::string text = "nobody's own text\n";
    LeaseHolder holder(side, kNobody, text);
    ASSERT_EQ(holder.setupError(), 0) << std::strerror(holder.setupError());
    if (holder.leaseError() != 0)
        GTEST_SKIP() << "no read lease can be taken here: " << std::strerror(holder.leaseError());

    EXPECT_EQ(asUser(kNeighbour, 0, [&] { return lockReadAndSave(path, before, saved); }), 0)
        << "1: the owner read another text than the file held, 98: the lock or the save failed";
    EXPECT_TRUE(readFile(path) == saved);
    EXPECT_EQ(readFile(side), text);
}

// ---- a writer the shared rule does not trust ---------------------------------------------

// The lodger may write the file, but only by a right that the other
// processes cannot see. Its save is killed in the file's rewrite; then
// `owner` saves the text from before it, and that save is acknowledged.
// Nothing of the lodger's killed save may come back over it, not even in
// the lodger's own next lock.
void expectTheOwnersLaterSaveToStand(const std::string& path, const std::string& before, uid_t owner,
                                     gid_t lodgerGroup) {
    const std::string lodgers = documentOf(70, "lodger");
    const KilledSave killed = saveKilledInItsRewrite(path, lodgers, kLodger, lodgerGroup);
    ASSERT_TRUE(killed.killed) << "the save was not stopped";
    const std::string torn = readFile(path);
    ASSERT_TRUE(torn != before && torn != lodgers) << "the save did not tear the file";
    // No other process would apply it, so no one may be left to.
    EXPECT_FALSE(exists(sideOf(path))) << "a side file of the lodger's is left";

    EXPECT_EQ(asUser(owner, 0, [&] { return lockAndSave(path, before); }), 0);
    ASSERT_TRUE(readFile(path) == before);

    EXPECT_EQ(asUser(kLodger, lodgerGroup, [&] { return textUnderLock(path) == before ? 0 : 1; }), 0)
        << "1: the lodger's lock brought its killed save back over the owner's";
    EXPECT_TRUE(readFile(path) == before);
}

TEST(SharedTrustRule, AKilledSaveByAGroupTheDatabaseDoesNotGiveNeverUndoesTheOwnersLaterSave) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    TempDir dir;
    shareSticky(dir);
    const std::string path = dir.file("qvorvel.config");
    const std::string before = documentOf(60, "old");
    writeFile(path, before);
    own(path, kNeighbour, kTeam, 0664);
    expectTheOwnersLaterSaveToStand(path, before, kNeighbour, kTeam);
}

TEST(SharedTrustRule, AKilledSaveByANamedAclEntryNeverUndoesTheOwnersLaterSave) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    TempDir dir;
    shareSticky(dir);
    const std::string path = dir.file("qvorvel.config");
    const std::string before = documentOf(60, "old");
    writeFile(path, before);
    own(path, kRoot, 0, 0644);
    const int error = setAccessAcl(path, kLodgerWrites);
    if (error == ENOTSUP || error == EOPNOTSUPP) GTEST_SKIP() << "the file system takes no ACLs";
    ASSERT_EQ(error, 0) << std::strerror(error);
    expectTheOwnersLaterSaveToStand(path, before, kRoot, 0);
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
