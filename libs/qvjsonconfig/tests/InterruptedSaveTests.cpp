// Interrupted saves finished by the next lock: another user's save, a side
// file whose writer could not have written the file, and a restore that is
// itself stopped.
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvjsonconfig/afaWrappers/SideFile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

// What the next lock does with the side file of a save that was killed.
enum class Outcome {
    kRestored,  // the file holds the save's text, and the side file is gone
    kEmptied,   // restored; the side file, which this user may not remove, is empty
    kLeft,      // the file is left torn, with the side file in place
    kUnread,    // left so too, and the read, which could only give the torn text, refused
};

// One user's save is killed while it rewrites the file; another user locks
// it next.
struct Crash {
    const char* name;
    uid_t fileOwner;
    gid_t fileGroup;
    mode_t fileMode;
    mode_t fileModeAfterCrash;  // 0: unchanged
    uid_t crashed;
    gid_t crashedGroup;  // its supplementary group, 0 for none
    uid_t next;
    mode_t directoryMode;
    mode_t sideModeAfterCrash;  // 0: as the save wrote it
    Outcome outcome;
};

TEST(InterruptedSaveOfAnotherUser, IsRestoredWhereverItsUserCouldWriteTheFileAndLeftInPlaceOtherwise) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const Crash crashes[] = {
        {"root's shared file, root next", kRoot, 0, 0666, 0, kNobody, 0, kRoot, 0777, 0, Outcome::kRestored},
        {"root's shared file, a third user next", kRoot, 0, 0666, 0, kNobody, 0, kNeighbour, 0777, 0,
         Outcome::kRestored},
        {"sticky directory, root next", kRoot, 0, 0666, 0, kNobody, 0, kRoot, 01777, 0, Outcome::kRestored},
        // The side file is another user's in a sticky directory: only its
        // owner or root may remove it.
        {"sticky directory, a third user next", kRoot, 0, 0666, 0, kNobody, 0, kNeighbour, 01777, 0,
         Outcome::kEmptied},
        {"a directory only root may change, a third user next", kRoot, 0, 0666, 0, kNobody, 0, kNeighbour,
         0755, 0, Outcome::kEmptied},
        {"a member of the group that may write, the file's owner next", kNeighbour, kNogroup, 0664, 0,
         kNobody, 0, kNeighbour, 0777, 0, Outcome::kRestored},
        // Its side file cannot take the file's group, and so not the group's
        // right to write.
        {"the owner, not in the file's group, root next", kNeighbour, kNogroup, 0664, 0, kNeighbour, 0, kRoot,
         0777, 0, Outcome::kRestored},
        {"the file closed to others after the crash", kRoot, 0, 0666, 0644, kNobody, 0, kRoot, 0777, 0,
         Outcome::kLeft},
        {"a side file the next user cannot read", kRoot, 0, 0666, 0, kNobody, 0, kNeighbour, 0777, 0600,
         Outcome::kUnread},
    };
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    for (const Crash& c : crashes) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        const std::string path = dir.file("qvorvel.config");
        writeFile(path, before);
        ASSERT_EQ(::chown(path.c_str(), c.fileOwner, c.fileGroup), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);

        // Killed before its second chunk: the file holds a new first chunk.
        crashAfterSideFile(path, saved, FileStep::kWrite, 2,
                           [&] { return become(c.crashed, c.crashedGroup); });
        ASSERT_EQ(::chmod(dir.path().c_str(), c.directoryMode), 0);
        const std::string torn = readFile(path);
        ASSERT_TRUE(torn != before && torn != saved) << "the save did not tear the file";
        if (c.fileModeAfterCrash != 0) {
            ASSERT_EQ(::chmod(path.c_str(), c.fileModeAfterCrash), 0);
        }
        if (c.sideModeAfterCrash != 0) {
            ASSERT_EQ(::chmod(sideOf(path).c_str(), c.sideModeAfterCrash), 0);
        }

        const bool left = c.outcome == Outcome::kLeft || c.outcome == Outcome::kUnread;
        const int code = inChild([&] {
            if (!become(c.next, 0)) return 10;
            capturePrinted();
            if (c.outcome == Outcome::kUnread) {
                LockableFile file(path.c_str(), false);
                file.lock();
                if (!readRefusedAsUnreadable(file, path, c.crashed)) return 1;
                file.unlock();
            } else if (textUnderLock(path) != (left ? torn : saved)) {
                return 1;
            }
            const bool saidLeft = gPrinted.find(leftLine(path, c.crashed)) != std::string::npos;
            const bool saidEmptied = gPrinted.find(emptiedLine(path)) != std::string::npos;
            if (saidLeft != left) return 2;
            return saidEmptied == (c.outcome == Outcome::kEmptied) ? 0 : 3;
        });
        EXPECT_EQ(code, 0) << "1: wrong text, 2: the debug line does not say whether the side file was left, "
                              "3: nor whether it was emptied";
        EXPECT_EQ(exists(sideOf(path)), c.outcome != Outcome::kRestored);
        if (c.outcome == Outcome::kEmptied) {
            EXPECT_EQ(readFile(sideOf(path)), "");
        }
        if (left) {
            EXPECT_TRUE(readFile(path) == torn) << "a file left torn is not touched";
        }
    }
}

TEST(InterruptedSaveOfAnotherUser, ASideFileLeftUnreadableIsRestoredByAUserWhoCanReadIt) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.file("qvorvel.config");
    writeFile(path, documentOf(60, "old"));
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const std::string saved = documentOf(70, "saved");
    crashAfterSideFile(path, saved, FileStep::kWrite, 2, [] { return become(kNobody, 0); });
    ASSERT_EQ(::chmod(sideOf(path).c_str(), 0600), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(inChild([&] {
                  if (!become(kNeighbour, 0)) return 10;
                  LockableFile file(path.c_str(), false);
                  file.lock();
                  return readRefusedAsUnreadable(file, path, kNobody) ? 0 : 1;
              }),
              0)
        << "the neighbour read what may be torn";
    ASSERT_TRUE(exists(sideOf(path)));
    EXPECT_TRUE(textUnderLock(path) == saved) << "root reads it and restores the save";
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(exists(sideOf(path)));
}

TEST(InterruptedSaveOfAnotherUser, ASideFilePlantedByAUserWhoMayNotWriteTheFileIsNeverCopiedIntoIt) {
    if (geteuid() != 0) GTEST_SKIP() << "planting as another user needs root";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.file("qvorvel.config");
    const std::string before = documentOf(60, "old");
    writeFile(path, before);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // A perfect side file: it may read the file, so it knows the old text.
    ASSERT_EQ(inChild([&] {
                  if (!become(kNobody, 0)) return 10;
                  struct stat file;
                  if (::stat(path.c_str(), &file) != 0) return 11;
                  const std::string planted = "{\"version\": 1, \"devices\": {}, \"planted\": true}";
                  writeFile(sideOf(path), sidefile::compose(sidefile::idOf(file), readFile(path),
                                                            planted.data(), planted.size()));
                  return 0;
              }),
              0);
    EXPECT_EQ(inChild([&] {
                  capturePrinted();
                  if (textUnderLock(path) != before) return 1;
                  return gPrinted.find(leftLine(path, kNobody)) != std::string::npos ? 0 : 2;
              }),
              0);
    EXPECT_TRUE(readFile(path) == before);
    EXPECT_TRUE(exists(sideOf(path))) << "left for its owner or an administrator";
}

// ---- a restore that is itself stopped ----------------------------------------------------

TEST(InterruptedSaveRestore, ARestoreStoppedAtAnyOfItsStepsIsFinishedByTheNextLock) {
    const std::string before = documentOf(40, "old");
    const std::string after = documentOf(50, "new");
    struct Shape {
        const char* name;
        std::string old;
        std::string text;
        std::string current;
    } const shapes[] = {
        {"grows, new text cut inside a piece", std::string(600, 'a'), std::string(1000, 'b'),
         std::string(800, 'b')},
        {"grows, only the room reserved", before, after,
         before + std::string(after.size() - before.size(), '\0')},
        {"grows, first chunk new, room reserved", before, after,
         after.substr(0, 4096) + before.substr(4096) + std::string(after.size() - before.size(), '\0')},
        {"shrinks, first chunk new", after, before, before.substr(0, 4096) + after.substr(4096)},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TempDir dir;
        const std::string path = dir.file("qvorvel.config");
        int stop = 1;
        for (;; ++stop) {
            SCOPED_TRACE("stopped at step " + std::to_string(stop));
            writeFile(path, shape.current);
            struct stat file;
            ASSERT_EQ(::stat(path.c_str(), &file), 0);
            writeFile(sideOf(path), sidefile::compose(sidefile::idOf(file), shape.old, shape.text.data(),
                                                      shape.text.size()));
            const int code = inChild([&] {
                int remaining = stop;
                testing::setFileStepHook(killAtStep, &remaining);
                return textUnderLock(path) == shape.text ? 0 : 1;
            });
            if (code == 0) break;  // the restore ran to its end before that step
            ASSERT_EQ(code, -SIGKILL);
            ::testing::internal::CaptureStderr();
            EXPECT_TRUE(textUnderLock(path) == shape.text);
            const std::string printed = ::testing::internal::GetCapturedStderr();
            EXPECT_FALSE(exists(sideOf(path))) << printed;
        }
        EXPECT_GT(stop, 3) << "the reservation, the writes, the truncation, the sync and the removal";
    }
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
