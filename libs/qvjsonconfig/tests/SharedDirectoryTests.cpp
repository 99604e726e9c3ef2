// Saves of several users in directories they share, as real files: who may
// restore an interrupted save, side files that one user cannot remove and
// another reuses, set-group-ID directories, access ACLs, and a file system
// that comes back under another device number.
#include <fcntl.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "AclSupport.h"
#include "MountSupport.h"
#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

// ---- a sticky directory shared by three users --------------------------------------

TEST(StickyDirectory, SavesOfThreeUsersKilledAtRandomStepsLeaveEveryReaderOneWholeText) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    TempDir dir;
    // Mode 01777 lets every user create files here, while the sticky bit lets only a file's owner,
    // the directory's owner or root remove or rename it. A side file made by one user therefore
    // outlives another user's lock.
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    const std::string path = dir.file("qvorvel.config");
    std::string current = documentOf(30, "initial");
    writeFile(path, current);
    // 0666 lets each of the three savers rewrite the file in place.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

    const uid_t savers[] = {kLodger, kNeighbour, kNobody};
    const uid_t readers[] = {kRoot, kLodger, kNeighbour, kNobody};
    // A fixed seed draws the same users, texts and stopping steps on every run, so a round named
    // in the trace can be replayed.
    constexpr unsigned kSeed = 4711;
    std::mt19937 random(kSeed);
    // What the rounds came to, so that a run that never reached a case shows.
    int kept = 0;
    int restored = 0;
    int completed = 0;
    int reused = 0;
    for (int round = 0; round < 80; ++round) {
        // Cycling by round gives the savers 27, 27 and 26 of the 80 rounds, and each save follows
        // a different user's save.
        const uid_t saver = savers[round % 3];
        // Longer and shorter texts of several write calls each.
        const std::string text =
            documentOf(20 + static_cast<int>(random() % 40), "round" + std::to_string(round) + "-");
        // A save takes about 15 steps: beyond that it completes.
        const int stopAt = 1 + static_cast<int>(random() % 22);
        const uid_t reader = readers[random() % 4];
        SCOPED_TRACE("seed " + std::to_string(kSeed) + ", round " + std::to_string(round) + ": user " +
                     std::to_string(saver) + " killed at step " + std::to_string(stopAt) + ", user " +
                     std::to_string(reader) + " reads");
        // Counted before the save, so it records a side file that an earlier round's lock emptied
        // and left, which this round's saver, a different user, then meets.
        if (exists(sideOf(path))) ++reused;

        const int saved = inChild([&] {
            // Group 0 passes no supplementary groups, so the saver's group is only the one become
            // sets from its user ID.
            if (!become(saver, 0)) return 10;
            // The library's debug lines are kept in gPrinted rather than sent to the default
            // output.
            capturePrinted();
            // killAtStep counts down every step the seam reports, whatever its kind, and sends
            // SIGKILL at the stopAt-th one. remaining lives on this child's stack for as long as
            // the save runs.
            int remaining = stopAt;
            testing::setFileStepHook(killAtStep, &remaining);
            // Returns 1 when the saver does not first read current, the text the last reader saw.
            return lockReadAndSave(path, current, text);
        });
        // inChild returns -SIGKILL for a child the hook killed. It returns 10 when the switch of
        // user was refused and 99 when the child threw.
        ASSERT_TRUE(saved == 0 || saved == -SIGKILL)
            << saved << " (1: the saver read another text than the last reader)";

        // The reader is drawn apart from the saver, root included, so each user's lock has to
        // judge side files of the others.
        const int read = inChild([&] {
            if (!become(reader, 0)) return 10;
            capturePrinted();
            const std::string seen = textUnderLock(path);
            return seen == current ? 1 : seen == text ? 2 : 3;
        });
        // The old text is accepted only after a killed save, since a save killed before its side
        // file was complete leaves nothing to restore. The new text after a kill means the
        // reader's lock restored it.
        ASSERT_TRUE(read == 2 || (read == 1 && saved != 0))
            << read << " (1: the old text after a completed save, 3: neither text, 99: the load failed)";
        if (read == 2) {
            current = text;
            // Both operands of the conditional are int lvalues, so the increment reaches the
            // chosen counter.
            ++(saved == 0 ? completed : restored);
        } else {
            ++kept;
        }
        // Read past the library, so the file itself must hold the text, not only what the lock
        // returned.
        ASSERT_TRUE(readFile(path) == current) << "the reader's lock left the file whole";
        // Applied once: whatever side file is left is inert.
        ASSERT_TRUE(!exists(sideOf(path)) || readFile(sideOf(path)).empty());
    }
    // Each counter shows the seed still reaches its case; changing kSeed, the round count or the
    // range of stopAt can leave one at 0.
    EXPECT_GT(kept, 0) << "no save was killed before its side file was complete";
    EXPECT_GT(restored, 0) << "no killed save was restored";
    EXPECT_GT(completed, 0) << "no save ran to its end";
    EXPECT_GT(reused, 0) << "no save found another user's emptied side file";
}

TEST(StickyDirectory, AnotherUsersSideFileThatCannotBeRemovedIsEmptiedAndReusedSoThatSavesStayCrashSafe) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    const std::string path = dir.file("qvorvel.config");
    const std::string side = sideOf(path);
    const std::string before = documentOf(60, "old");
    writeFile(path, before);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const std::string lodgers = documentOf(70, "lodger");
    const std::string neighbours = documentOf(65, "neighbour");

    // Killed at its second write call after the side file was renamed into place, so the file is
    // torn and the side file holds the lodger's whole text.
    crashAfterSideFile(path, lodgers, FileStep::kWrite, 2, [] { return become(kLodger, 0); });
    const std::string tornByLodger = readFile(path);
    ASSERT_TRUE(tornByLodger != before && tornByLodger != lodgers) << "the save did not tear the file";
    struct stat left;
    // The inode is kept to show later that the side file is emptied and rewritten in place, not
    // replaced.
    ASSERT_EQ(::lstat(side.c_str(), &left), 0);

    // Restored by the neighbour, who may not remove the lodger's side file.
    EXPECT_EQ(inChild([&] {
                  capturePrinted();
                  // become comes first in the &&, so a refused switch returns 1 without reading as
                  // root.
                  return become(kNeighbour, 0) && textUnderLock(path) == lodgers ? 0 : 1;
              }),
              0);
    struct stat emptied;
    ASSERT_EQ(::lstat(side.c_str(), &emptied), 0);
    // The sticky bit stops the neighbour from removing the lodger's file, so the lock truncates it
    // instead: the same inode, with size 0.
    EXPECT_EQ(emptied.st_ino, left.st_ino);
    EXPECT_EQ(emptied.st_size, 0) << "an applied side file that stays is made inert";

    // The neighbour's save goes through that side file and is killed while
    // it rewrites the file.
    crashAfterSideFile(path, neighbours, FileStep::kWrite, 2, [] { return become(kNeighbour, 0); });
    // The file now holds part of the neighbour's text over the lodger's.
    const std::string torn = readFile(path);
    EXPECT_TRUE(torn != lodgers && torn != neighbours) << "the save did not tear the file";
    struct stat reused;
    ASSERT_EQ(::lstat(side.c_str(), &reused), 0);
    EXPECT_EQ(reused.st_ino, left.st_ino) << "written in place";
    // The lodger keeps ownership, since the neighbour's save wrote into the existing file rather
    // than making a new one.
    EXPECT_EQ(reused.st_uid, kLodger);

    EXPECT_EQ(inChild([&] {
                  capturePrinted();
                  // nobody, a third user, restores a save the neighbour made through a side file
                  // the lodger owns.
                  return become(kNobody, 0) && textUnderLock(path) == neighbours ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(readFile(path) == neighbours);
    EXPECT_TRUE(readFile(side).empty()) << "emptied again once applied";
}

// ---- a set-group-ID directory ----------------------------------------------------------

TEST(SetGroupIdDirectory, TheOwnersAndAMembersInterruptedSavesAreRestored) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    // The directory and the file are the neighbour's and of nogroup, of
    // which the neighbour is not a member and nobody is; every new file in
    // the directory gets that group, whoever makes it.
    struct Case {
        const char* name;
        // The user whose save is killed in its rewrite.
        uid_t crashed;
        // The user whose lock then reads the file.
        uid_t next;
    } const cases[] = {
        {"the owner's save, the owner next", kNeighbour, kNeighbour},
        {"the owner's save, root next", kNeighbour, kRoot},
        {"a member's save, the owner next", kNobody, kNeighbour},
    };
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), kNeighbour, kNogroup), 0);
        // 02775 sets the set-group-ID bit, and its group write bit lets nobody, whose primary
        // group is nogroup, create side files here.
        ASSERT_EQ(::chmod(dir.path().c_str(), 02775), 0);
        const std::string path = dir.file("qvorvel.config");
        writeFile(path, before);
        ASSERT_EQ(::chown(path.c_str(), kNeighbour, kNogroup), 0);
        // 0664 lets the owner and nogroup rewrite the file and everyone else only read it.
        ASSERT_EQ(::chmod(path.c_str(), 0664), 0);

        // become(kNobody, 0) sets gid 65534, which is kNogroup, so nobody writes as a member of
        // the group. The neighbour writes as the owner.
        crashAfterSideFile(path, saved, FileStep::kWrite, 2, [&] { return become(c.crashed, 0); });
        const std::string torn = readFile(path);
        ASSERT_TRUE(torn != before && torn != saved) << "the save did not tear the file";
        struct stat side;
        ASSERT_EQ(::lstat(sideOf(path).c_str(), &side), 0);
        // Set-group-ID gives the side file nogroup even when the neighbour, who is not a member,
        // made it.
        EXPECT_EQ(side.st_gid, kNogroup) << "the directory's group";

        ::testing::internal::CaptureStderr();
        // gtest redirects descriptor 2, which the forked child inherits, so whatever the child
        // writes to standard error is shown if the file is not restored.
        EXPECT_EQ(inChild([&] { return become(c.next, 0) && textUnderLock(path) == saved ? 0 : 1; }), 0);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(readFile(path) == saved) << printed;
        EXPECT_FALSE(exists(sideOf(path)));
    }
}

// ---- access ACLs -------------------------------------------------------------------------

TEST(AccessAcl, AnInterruptedSaveIsRestoredOnlyByWhomTheAclProvesMayWriteTheFile) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    {
        TempDir probe;
        writeFile(probe.file("probe"), "");
        // setAccessAcl returns an errno value. A file system without ACLs gives ENOTSUP or
        // EOPNOTSUPP, and the test is then skipped, not failed.
        const int error = setAccessAcl(probe.file("probe"), kLodgerWrites);
        if (error == ENOTSUP || error == EOPNOTSUPP) GTEST_SKIP() << "the file system takes no ACLs";
        ASSERT_EQ(error, 0);
    }
    struct Crash {
        const char* name;
        uid_t fileOwner;
        gid_t fileGroup;
        mode_t fileMode;
        const std::vector<AclEntry>* fileAcl;  // null: none
        // Whose save is killed; the side file it leaves is then given to sideOwner.
        uid_t crashed;
        uid_t sideOwner;                       // given the side file after the crash
        mode_t sideMode;                       // 0: as the save left it
        const std::vector<AclEntry>* sideAcl;  // set on the side file after the crash; null: none
        // Whose lock judges the side file.
        uid_t next;
        // Whether that lock should apply the save. It is false in every listed case.
        bool restored;
    };
    // Root's side file given to nobody stands for a save of a member of the
    // file's group, which the system does not let write the file.
    const Crash crashes[] = {
        // Judged as every process judges it: a process of the user the
        // entry names does not restore its own side file either.
        {"a user a named entry lets write, its own lock next", kRoot, 0, 0644, &kLodgerWrites, kRoot, kLodger,
         0, nullptr, kLodger, false},
        {"a user a named entry lets write, the owner next", kRoot, 0, 0644, &kLodgerWrites, kRoot, kLodger, 0,
         nullptr, kRoot, false},
        {"a member the ACL lets only read, the owner next", kNeighbour, kNogroup, 0644, &kLodgerWrites, kRoot,
         kNobody, 0644, nullptr, kNeighbour, false},
        {"a member the ACL lets only read, root next", kNeighbour, kNogroup, 0644, &kLodgerWrites, kRoot,
         kNobody, 0644, nullptr, kRoot, false},
        {"a side file whose ACL lets write a user the file does not, the owner next", kNeighbour, kNeighbour,
         0664, nullptr, kNeighbour, kNeighbour, 0, &kLodgerWrites, kNeighbour, false},
        {"a side file whose ACL lets write a user the file does not, root next", kNeighbour, kNeighbour, 0664,
         nullptr, kNeighbour, kNeighbour, 0, &kLodgerWrites, kRoot, false},
    };
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    for (const Crash& c : crashes) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // No sticky bit, so any user may create and remove side files here.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        const std::string path = dir.file("qvorvel.config");
        const std::string side = sideOf(path);
        writeFile(path, before);
        ASSERT_EQ(::chown(path.c_str(), c.fileOwner, c.fileGroup), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
        // Set after chmod, since chmod on a file with an ACL rewrites its mask entry and would
        // change what the named entry grants.
        if (c.fileAcl != nullptr) {
            ASSERT_EQ(setAccessAcl(path, *c.fileAcl), 0);
        }

        crashAfterSideFile(path, saved, FileStep::kWrite, 2, [&] { return become(c.crashed, 0); });
        const std::string torn = readFile(path);
        ASSERT_TRUE(torn != before && torn != saved) << "the save did not tear the file";
        // gid_t(-1) leaves the group as the save made it; only the owner changes, to stand for the
        // user taken to have saved.
        ASSERT_EQ(::chown(side.c_str(), c.sideOwner, static_cast<gid_t>(-1)), 0);
        if (c.sideMode != 0) {
            ASSERT_EQ(::chmod(side.c_str(), c.sideMode), 0);
        }
        if (c.sideAcl != nullptr) {
            ASSERT_EQ(setAccessAcl(side, *c.sideAcl), 0);
        }
        // Kept before the next lock, to show that the lock leaves the side file byte for byte as
        // it was.
        const std::string leftSide = readFile(side);

        const int code = inChild([&] {
            if (!become(c.next, 0)) return 10;
            capturePrinted();
            // With restored false, the lock must hand back the torn text as it is, not the saved
            // one.
            if (textUnderLock(path) != (c.restored ? saved : torn)) return 1;
            const std::string left =
                leftLine(path, c.sideOwner) + " (its owner could not have written the file)";
            const bool saidLeft = gPrinted.find(left) != std::string::npos;
            // With restored false, 0 needs the debug line saying the side file was left because
            // its owner could not have written the file.
            return saidLeft != c.restored ? 0 : 2;
        });
        EXPECT_EQ(code, 0) << "1: wrong text, 2: the debug line does not say why the side file was left";
        if (c.restored) {
            EXPECT_FALSE(exists(side));
        } else {
            EXPECT_TRUE(readFile(path) == torn) << "a file left torn is not touched";
            EXPECT_TRUE(readFile(side) == leftSide) << "left in place as it was";
        }
    }
}

// ---- a file system that comes back under another device number ------------------------

TEST(Remount, ASaveInterruptedBeforeTheFileSystemCameBackUnderAnotherDeviceNumberIsRestored) {
    if (geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
    // Loop devices are attached through /dev/loop-control; without it none can be.
    if (!exists("/dev/loop-control")) GTEST_SKIP() << "no loop devices here";
    TempDir dir;
    const std::string image = dir.file("volume.img");
    const std::string mountPoint = dir.file("mnt");
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    if (!makeExt4(image)) GTEST_SKIP() << "mkfs.ext4 cannot be run here";
    LoopDevice first(image);
    if (!first.attached()) GTEST_SKIP() << "no loop device can be attached: " << std::strerror(first.error());
    Mounted firstMount(first.path(), mountPoint);
    if (!firstMount.mounted())
        GTEST_SKIP() << "a loop device cannot be mounted: " << std::strerror(firstMount.error());

    const std::string path = mountPoint + "/qvorvel.config";
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    writeFile(path, before);
    struct stat then;
    // Keeps the device and inode numbers from before the crash.
    ASSERT_EQ(::stat(path.c_str(), &then), 0);
    // Saved as root in this process's own view, with the side file beside the file's resolved
    // path.
    crashAfterSideFile(path, saved, FileStep::kWrite, 2);
    const std::string torn = readFile(path);
    ASSERT_TRUE(torn != before && torn != saved) << "the save did not tear the file";
    // Unmounted with the torn file and the side file on the image.
    ASSERT_TRUE(firstMount.unmount()) << std::strerror(errno);

    // The first device stays attached, so the image comes back on another.
    LoopDevice second(image);
    ASSERT_TRUE(second.attached()) << std::strerror(second.error());
    Mounted secondMount(second.path(), mountPoint);
    ASSERT_TRUE(secondMount.mounted()) << std::strerror(secondMount.error());
    struct stat now;
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    // The same inode under a new device number is the case being checked: the lock must still take
    // the side file as belonging to this file.
    ASSERT_NE(now.st_dev, then.st_dev);
    ASSERT_EQ(now.st_ino, then.st_ino);
    ASSERT_TRUE(readFile(path) == torn);

    ::testing::internal::CaptureStderr();
    // Locked by this process itself, as root.
    const std::string seen = textUnderLock(path);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(seen == saved) << printed;
    // The side file is removed once its save is applied.
    EXPECT_FALSE(exists(sideOf(path)));
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
