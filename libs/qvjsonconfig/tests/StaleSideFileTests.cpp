// Side files that no lock may apply: a whole save put back beside a file
// that holds its old text (replayed, or killed before its rewrite began),
// whole saves this user can neither remove nor empty, another file put
// under the name between a lock's look and its write (never written), a
// file system mounted over the side file's name or a name that cannot be
// looked at; and who may read a side file.
#include <fcntl.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvjsonconfig/afaWrappers/SideFile.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

constexpr std::int32_t kEndOfData = -52012;

// Runs `action` just before a save removes its own side file: the moment
// the side file is complete, named and no longer needed.
class BeforeSideFileRemoval {
  public:
    explicit BeforeSideFileRemoval(std::function<void()> action)
        : action_(std::move(action)), hook_(run, this) {}

  private:
    static int run(FileStep step, void* context) {
        if (step == FileStep::kRemove) static_cast<BeforeSideFileRemoval*>(context)->action_();
        return 0;
    }

    std::function<void()> action_;
    FileStepHookScope hook_;
};

void own(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Saves `text` over whatever the file holds, as `user` in a child process;
// the side file is linked to `stash` just before the save removes it, as
// someone who captured it would hold it. 0 when all went well.
int saveStashingSideFile(const std::string& path, const std::string& text, const std::string& stash,
                         uid_t user) {
    return inChild([&] {
        if (!become(user, 0)) return 10;
        capturePrinted();
        bool linked = false;
        BeforeSideFileRemoval link([&] { linked = ::link(sideOf(path).c_str(), stash.c_str()) == 0; });
        LockableFile file(path.c_str(), false);
        file.lock();
        file.write(text.data(), text.data() + text.size());
        file.unlock();
        return linked ? 0 : 1;
    });
}

// ---- a whole side file beside the file's old text --------------------------------------

TEST(StaleSideFile, ASideFileOfAnAcknowledgedSavePutBackByAnotherUserIsNeverApplied) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    const std::string path = dir.file("qvorvel.config");
    const std::string side = sideOf(path);
    const std::string a = documentOf(60, "a");
    const std::string b = documentOf(70, "b");
    writeFile(path, a);
    own(path, kNeighbour, kNeighbour, 0644);
    // Where the captured side files are kept; only nobody may reach them
    // once the saves are done.
    const std::string stash = dir.file("stash");
    ASSERT_EQ(::mkdir(stash.c_str(), 0777), 0);
    own(stash, kNobody, kNogroup, 0777);
    const std::string aToB = stash + "/a-to-b";
    const std::string bToA = stash + "/b-to-a";

    ASSERT_EQ(saveStashingSideFile(path, b, aToB, kNeighbour), 0) << "1: the side file was not captured";
    ASSERT_EQ(saveStashingSideFile(path, a, bToA, kNeighbour), 0);
    ASSERT_TRUE(readFile(path) == a);
    ASSERT_FALSE(exists(side));
    // Each save emptied its side file through its inode before the name
    // went, so the captured names hold nothing to put back.
    EXPECT_EQ(readFile(aToB), "");
    EXPECT_EQ(readFile(bToA), "");
    ASSERT_EQ(::chmod(stash.c_str(), 0700), 0);

    struct PutBack {
        const char* name;
        const std::string& captured;
    } const putBacks[] = {
        {"the first save's (a to b), beside its old text", aToB},
        {"the second save's (b to a), beside its new text", bToA},
    };
    for (const PutBack& p : putBacks) {
        SCOPED_TRACE(p.name);
        // User nobody may not write the file, but may put the side file back.
        ASSERT_EQ(inChild([&] {
                      if (!become(kNobody, 0)) return 10;
                      return ::rename(p.captured.c_str(), side.c_str()) == 0 ? 0 : 1;
                  }),
                  0);
        ::testing::internal::CaptureStderr();
        const int code = inChild([&] {
            if (!become(kNeighbour, 0)) return 10;
            const std::string seen = textUnderLock(path);
            return seen == a ? 0 : seen == b ? 1 : 2;
        });
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 0) << "1: the owner's lock brought back the save it had already saved over, "
                              "2: neither text\n"
                           << printed;
        EXPECT_TRUE(readFile(path) == a);
        // Removed, emptied or left: none of it is applied. Cleared for the next one.
        ::unlink(side.c_str());
    }
}

TEST(StaleSideFile, ASaveKilledBeforeItsRewriteBeganLeavesTheOldTextAndNoSideFile) {
    TempDir dir;
    const std::string path = dir.file("qvorvel.config");
    const std::string before = documentOf(60, "old");
    const std::string longer = documentOf(70, "longer");
    const std::string shorter = documentOf(50, "shorter");
    struct Kill {
        const char* name;
        FileStep step;
        const std::string& text;
        const std::string& expected;
    } const kills[] = {
        {"before the directory sync, a longer text", FileStep::kSyncDirectory, longer, before},
        {"before the directory sync, a shorter text", FileStep::kSyncDirectory, shorter, before},
        {"before the file's first write, a shorter text", FileStep::kWrite, shorter, before},
        // The room was reserved: the file holds the old text and zeros,
        // what only a rewrite leaves, which the side file finishes.
        {"before the file's first write, a longer text", FileStep::kWrite, longer, longer},
    };
    for (const Kill& k : kills) {
        SCOPED_TRACE(k.name);
        writeFile(path, before);
        crashAfterSideFile(path, k.text, k.step, 1);
        ::testing::internal::CaptureStderr();
        const std::string seen = textUnderLock(path);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(seen == k.expected) << (seen == before   ? "the old text"
                                            : seen == k.text ? "the new text"
                                                             : "neither text")
                                        << " was read\n"
                                        << printed;
        EXPECT_FALSE(exists(sideOf(path)));
        ::unlink(sideOf(path).c_str());
    }
}

// ---- whole saves this user can neither remove nor empty -------------------------------------

TEST(StaleSideFileLeftInPlace, AWholeSaveNoLockAppliesNowLetsSavesGoInPlaceWhereItCannotBeRemoved) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string a = documentOf(60, "a");
    const std::string b = documentOf(70, "b");
    const std::string c = documentOf(65, "c");
    const std::string d = documentOf(55, "d");
    const std::string e = documentOf(75, "e");
    // Root saves b over a (into the file, or another file of the same
    // directory); the neighbour then saves a text of its own; root's side
    // file is put back.
    struct Case {
        const char* name;
        bool ofAnotherFile;
        const std::string& neighbourSaves;
        mode_t sideMode;  // 0: as the save made it
        bool refused;
    } const cases[] = {
        {"the file holds its new text", false, b, 0, false},
        {"the file holds its old text", false, a, 0, false},
        {"the file holds another text", false, c, 0, false},
        {"a side file of another file", true, c, 0, false},
        // A whole save of this file, maybe: the lock of a user who can read
        // it would apply it.
        {"one the neighbour cannot read", false, c, 0600, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        const std::string path = dir.file("qvorvel.config");
        const std::string side = sideOf(path);
        const std::string other = dir.file("other.config");
        writeFile(path, a);
        own(path, kNeighbour, kNeighbour, 0644);
        writeFile(other, a);
        const std::string stash = dir.file("root-s");

        // Root's save, killed once the file held its text and moved away:
        // a save done with its side file empties every name of it, so only
        // a crash leaves a whole one to put back. Root without the right to
        // give it away: it stays root's, which the neighbour may not remove.
        const std::string& saved = k.ofAnotherFile ? other : path;
        crashAfterSideFile(saved, b, FileStep::kRemove, 1, withoutGivingAway);
        ASSERT_EQ(::rename(sideOf(saved).c_str(), stash.c_str()), 0);
        const std::string& rootLeft = k.ofAnotherFile ? a : b;
        ASSERT_EQ(inChild([&] {
                      return become(kNeighbour, 0) ? lockReadAndSave(path, rootLeft, k.neighbourSaves) : 10;
                  }),
                  0);
        ASSERT_TRUE(readFile(path) == k.neighbourSaves);
        if (k.sideMode != 0) {
            ASSERT_EQ(::chmod(stash.c_str(), k.sideMode), 0);
        }
        ASSERT_EQ(::rename(stash.c_str(), side.c_str()), 0);
        struct stat put;
        ASSERT_EQ(::lstat(side.c_str(), &put), 0);
        const std::string rootsBytes = readFile(side);

        const std::string* const saves[] = {&d, &e};
        const int code = inChild([&] {
            if (!become(kNeighbour, 0)) return 10;
            capturePrinted();
            std::string last = k.neighbourSaves;
            for (const std::string* text : saves) {
                LockableFile file(path.c_str(), false);
                file.lock();
                std::string seen;
                if (k.refused ? !readRefusedAsUnreadable(file, path, kRoot) : (file.read(seen), seen != last))
                    return 1;
                try {
                    file.write(text->data(), text->data() + text->size());
                } catch (const qverr::Exception& error) {
                    if (k.refused && Payload(error).code() == kEndOfData) break;
                    std::fprintf(stderr, "the neighbour's save failed: %s\n", error.what());
                    return 2;
                }
                if (k.refused) return 3;
                file.unlock();
                last = *text;
            }
            if (gPrinted.find(leftLine(path, kRoot)) == std::string::npos) {
                std::fprintf(stderr, "printed: %s\n", gPrinted.c_str());
                return 4;
            }
            return 0;
        });
        EXPECT_EQ(code, 0) << "1: the lock changed the text, or it was read beside a side file that may "
                              "hold an interrupted save, 2: a save failed, 3: a save went ahead beside "
                              "a side file that a later lock could apply, 4: no debug line names it";
        EXPECT_TRUE(readFile(path) == (k.refused ? k.neighbourSaves : e));
        struct stat now;
        ASSERT_EQ(::lstat(side.c_str(), &now), 0) << "root's side file was removed";
        EXPECT_EQ(now.st_ino, put.st_ino);
        EXPECT_TRUE(readFile(side) == rootsBytes) << "root's side file was changed";
    }
}

// Every lock judges a whole save left under the name again: a save in
// place whose text is made of that save's pieces (a prefix of its text over
// an empty file, a partial revert) would be taken for that save cut short,
// and the next lock would put the save's text back over it. Such a save is
// refused; any other goes in place and stands.
TEST(StaleSideFileLeftInPlace, ASaveInPlaceThatTheLeftSaveWouldUndoIsRefusedAndAnyOtherStands) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string a(3000, 'a');
    const std::string b(3000, 'b');
    const std::string t = documentOf(80, "t");
    struct Case {
        const char* name;
        const std::string old;
        const std::string text;   // of the lodger's save, left under the name
        const std::string saved;  // by the neighbour beside it
        bool refused;
    } const cases[] = {
        {"a prefix of its text, over an empty file", "", t, t.substr(0, 5000), true},
        {"its first pieces new, the rest old", a, b, b.substr(0, 1024) + a.substr(1024), true},
        {"its old text", a, b, a, false},
        {"another text", a, b, documentOf(20, "c"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        const std::string path = dir.file("qvorvel.config");
        writeFile(path, c.old);
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        // The lodger's save, killed once the file held its text: a finished
        // save, which the neighbour may neither remove nor write.
        crashAfterSideFile(path, c.text, FileStep::kRemove, 1, [] { return become(kLodger, 0); });
        ASSERT_TRUE(readFile(path) == c.text);
        ASSERT_EQ(::chmod(sideOf(path).c_str(), 0644), 0);
        const std::string left = readFile(sideOf(path));

        const int code = inChild([&] {
            if (!become(kNeighbour, 0)) return 10;
            LockableFile file(path.c_str(), false);
            file.lock();
            std::string seen;
            file.read(seen);
            if (seen != c.text) return 1;
            try {
                file.write(c.saved.data(), c.saved.data() + c.saved.size());
                if (c.refused) return 2;
            } catch (const qverr::Exception& error) {
                const Payload payload(error);
                const std::vector<std::string> expected{
                    commentElement(
                        "Side file " + sideOf(path) + " of user " + std::to_string(kLodger) +
                        " can be neither removed nor made inert, and the next lock would take this "
                        "text for that save cut short and put the save's text over it. Ask user " +
                        std::to_string(kLodger) + " (its owner) or root to remove it, then save again"),
                    pathUsage(sideOf(path))};
                if (!c.refused || payload.code() != kEndOfData || payload.orderedData() != expected) return 3;
            }
            file.unlock();
            return textUnderLock(path) == (c.refused ? c.text : c.saved) ? 0 : 4;
        });
        EXPECT_EQ(code, 0)
            << "1: the lock changed the text, 2: saved where the next lock undoes it, 3: another "
               "outcome of the save, 4: the next lock undid the save";
        EXPECT_TRUE(readFile(path) == (c.refused ? c.text : c.saved));
        EXPECT_TRUE(readFile(sideOf(path)) == left) << "the lodger's side file changed";
    }
}

// A stale save this user may write but not remove stays under the name once
// emptied, and saves go in place beside it unguarded: so its emptying must
// reach the disk, or a power loss could bring back its text for the next
// lock to take a later save for. One whose emptying cannot be synced is
// treated as never emptied, and guards the saves beside it as before.
TEST(StaleSideFileLeftInPlace, AStaleSaveWhoseEmptyingCannotBeSyncedStillGuardsTheSavesBesideIt) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string a(3000, 'a');
    const std::string b(3000, 'b');
    const std::string mixture = b.substr(0, 1024) + a.substr(1024);
    struct Case {
        const char* name;
        bool syncFails;
    } const cases[] = {
        {"its emptying synced: reused, and the save stands", false},
        {"its emptying not synced: the save is refused", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        const std::string path = dir.file("qvorvel.config");
        writeFile(path, a);
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        // The lodger's save, killed once the file held its text: a finished
        // save that the neighbour may write but not remove.
        crashAfterSideFile(path, b, FileStep::kRemove, 1, [] { return become(kLodger, 0); });
        const int code = inChild([&] {
            if (!become(kNeighbour, 0)) return 10;
            LockableFile file(path.c_str(), false);
            {
                // The lock syncs the file first, then the emptied side file.
                static int syncs = 0;
                FileStepHookScope hook(
                    c.syncFails ? [](FileStep step,
                                     void*) { return step == FileStep::kSync && ++syncs == 2 ? EIO : 0; }
                                : [](FileStep, void*) { return 0; },
                    nullptr);
                file.lock();
            }
            std::string seen;
            file.read(seen);
            if (seen != b) return 1;
            try {
                file.write(mixture.data(), mixture.data() + mixture.size());
                if (c.syncFails) return 2;
            } catch (const qverr::Exception& error) {
                if (!c.syncFails || Payload(error).code() != kEndOfData) return 3;
            }
            file.unlock();
            return textUnderLock(path) == (c.syncFails ? b : mixture) ? 0 : 4;
        });
        EXPECT_EQ(code, 0) << "1: the lock changed the text, 2: saved in place beside a side file whose "
                              "emptying may not last, 3: another outcome of the save, 4: the next lock "
                              "undid the save";
        EXPECT_TRUE(readFile(path) == (c.syncFails ? b : mixture));
    }
}

// A whole save put under the name after the lock looked (someone who
// captured it, racing the save) takes the name the save's own side file
// needed: the save goes in place, and is refused where the next lock would
// take its text for that save cut short.
TEST(StaleSideFileLeftInPlace, AWholeSavePutUnderTheNameAfterTheLockIsJudgedByTheSaveItStops) {
    const std::string t = documentOf(80, "t");
    struct Case {
        const char* name;
        std::string saved;
        bool refused;
    } const cases[] = {
        {"a prefix of its text", t.substr(0, 5000), true},
        {"another text", documentOf(20, "c"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("qvorvel.config");
        writeFile(path, "");
        LockableFile file(path.c_str(), false);
        file.lock();
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        const std::string planted = dir.file("planted");
        writeFile(planted, sidefile::compose(sidefile::idOf(info), "", t.data(), t.size()));
        ASSERT_EQ(::rename(planted.c_str(), sideOf(path).c_str()), 0);
        ::testing::internal::CaptureStderr();
        if (c.refused) {
            const Payload payload =
                expectQverr([&] { file.write(c.saved.data(), c.saved.data() + c.saved.size()); });
            EXPECT_EQ(payload.code(), kEndOfData);
            // Never settled, so not said to be beyond this user: the next
            // lock removes it here.
            EXPECT_NE(
                payload.text().find("Side file " + sideOf(path) + " of user " + std::to_string(geteuid()) +
                                    " appeared during this save, and the next lock "
                                    "would take this text for that save cut short and put the save's "
                                    "text over it. Save again, or ask "),
                std::string::npos)
                << payload.text();
            EXPECT_TRUE(readFile(path).empty());
        } else {
            file.write(c.saved.data(), c.saved.data() + c.saved.size());
            EXPECT_TRUE(readFile(path) == c.saved);
        }
        file.unlock();
        // The next lock: the side file is stale beside either text, and goes.
        EXPECT_TRUE(textUnderLock(path) == (c.refused ? std::string() : c.saved));
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(exists(sideOf(path)));
    }
}

// A writer's side file that this user cannot read, put under the name after
// the lock looked: the save refuses, as a lock that found it would have.
TEST(StaleSideFileLeftInPlace, AnUnreadableSideFilePutUnderTheNameAfterTheLockRefusesTheSave) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.file("qvorvel.config");
    const std::string before = documentOf(60, "old");
    writeFile(path, before);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    static std::string planted;
    static std::string side;
    planted = dir.file("planted");
    side = sideOf(path);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    const std::string text = documentOf(70, "root's");
    writeFile(planted, sidefile::compose(sidefile::idOf(info), before, text.data(), text.size()));
    ASSERT_EQ(::chmod(planted.c_str(), 0600), 0);
    const std::string after = documentOf(50, "after");
    const int code = inChild([&] {
        if (!become(kNeighbour, 0)) return 10;
        LockableFile file(path.c_str(), false);
        file.lock();
        // Just before the save makes its own side file.
        FileStepHookScope hook(
            [](FileStep step, void*) {
                if (step == FileStep::kCreate) ::rename(planted.c_str(), side.c_str());
                return 0;
            },
            nullptr);
        try {
            file.write(after.data(), after.data() + after.size());
            return 1;
        } catch (const qverr::Exception& error) {
            const Payload payload(error);
            if (payload.code() != kEndOfData ||
                payload.text().find("cannot be read by this user") == std::string::npos)
                return 2;
        }
        file.unlock();
        return 0;
    });
    EXPECT_EQ(code, 0) << "1: saved in place beside it, 2: another error";
    EXPECT_TRUE(readFile(path) == before);
}

// ---- a name changed between the lock's look and its write -----------------------------------

// As `user` in a child process, runs `body`, whose `nth` open of the side
// file for writing (`kOpen`) waits while this process runs `swap`, as
// someone who changed what the name holds between the lock's look and that
// open. Returns the child's exit code, as inChild does; `swapped` tells
// whether `swap` ran.
int inChildSwappingAtOpen(uid_t user, int nth, const std::function<void()>& swap,
                          const std::function<int()>& body, bool& swapped) {
    return inChildPausing(
        [&](const Pause& pause) {
            if (!become(user, 0)) return 10;
            struct Opens {
                const Pause* pause;
                int remaining;
            } opens{&pause, nth};
            FileStepHookScope hook(
                [](FileStep step, void* context) {
                    Opens& o = *static_cast<Opens*>(context);
                    // Where the swap did not run, the test sees it.
                    if (step == FileStep::kOpen && --o.remaining == 0) o.pause->ask();
                    return 0;
                },
                &opens);
            return body();
        },
        [&] {
            swap();
            return true;
        },
        swapped);
}

// How the name comes to hold another file of the side file's size, owner,
// group and mode just before the lock opens it for writing.
enum class Swap {
    kRenamedAway,  // the side file renamed away, another file renamed under the name
    kRemoved,      // the side file removed, a file made after it renamed under the name
    kLinked,       // the side file renamed away, another file linked under the name
};

// Puts a file of `bytes` and of `like`'s owner, group and mode under `side`,
// as `swap` says; `put` gets its inode number.
void swapUnderTheName(const std::string& side, Swap swap, const std::string& other, const std::string& bytes,
                      const struct stat& like, ino_t& put) {
    const std::string away = side + ".away";
    if (swap == Swap::kRemoved) {
        ASSERT_EQ(::unlink(side.c_str()), 0);
    } else {
        ASSERT_EQ(::rename(side.c_str(), away.c_str()), 0);
    }
    if (swap != Swap::kLinked) {
        writeFile(other, bytes);
        own(other, like.st_uid, like.st_gid, like.st_mode & 07777);
    }
    ASSERT_EQ(
        swap == Swap::kLinked ? ::link(other.c_str(), side.c_str()) : ::rename(other.c_str(), side.c_str()),
        0);
    struct stat info;
    ASSERT_EQ(::lstat(side.c_str(), &info), 0);
    put = info.st_ino;
}

// A whole save that the lock applied or found stale, swapped under its name
// for another file just before the lock opens it to empty it (a copy of its
// bytes, a file that may take its inode number once it is gone, a second
// name of another file of its owner's): the lock never writes what it did
// not read, leaves it under the name, says that it changed, and a save
// beside it goes in place.
TEST(StaleSideFileSwapped, AFileSwappedUnderTheNameBeforeTheLockEmptiesAWholeSaveIsNeverWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    const std::string after = documentOf(50, "after");
    struct Way {
        const char* name;
        Swap swap;
        bool copy;  // the other file holds the side file's bytes
    } const ways[] = {
        {"renamed away, a copy of its bytes renamed in", Swap::kRenamedAway, true},
        {"removed, a new file of its size renamed in", Swap::kRemoved, false},
        {"renamed away, another file of its owner's linked in", Swap::kLinked, false},
    };
    for (const KilledSave& k : kKilledSaves) {
        for (const Way& w : ways) {
            SCOPED_TRACE(std::string(k.name) + "; " + w.name);
            TempDir dir;
            ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
            const std::string path = dir.file("qvorvel.config");
            const std::string side = sideOf(path);
            const std::string other = dir.file("other");
            writeFile(path, before);
            own(path, kNeighbour, kNeighbour, 0644);
            crashAfterSideFile(path, saved, k.at, k.occurrence, [] { return become(kNeighbour, 0); });
            struct stat judged;
            ASSERT_EQ(::lstat(side.c_str(), &judged), 0);
            const std::string bytes = w.copy ? readFile(side) : std::string(judged.st_size, 'x');
            if (w.swap == Swap::kLinked) {
                writeFile(other, bytes);
                own(other, judged.st_uid, judged.st_gid, judged.st_mode & 07777);
            }
            ino_t put = 0;
            const std::string said =
                leftLine(path, kNeighbour) + " (" + k.settled +
                "; it could not be emptied (it changed before it could be emptied), which "
                "the next lock tries again); " +
                path + " " + k.file;
            bool swapped = false;
            ::testing::internal::CaptureStderr();
            const int code = inChildSwappingAtOpen(
                kNeighbour, 1, [&] { swapUnderTheName(side, w.swap, other, bytes, judged, put); },
                [&] {
                    capturePrinted();
                    LockableFile file(path.c_str(), false);
                    file.lock();
                    std::string seen;
                    file.read(seen);
                    if (seen != saved) return 1;
                    file.write(after.data(), after.data() + after.size());
                    file.unlock();
                    if (gPrinted.find(said) == std::string::npos) {
                        std::fprintf(stderr, "printed: %s\n", gPrinted.c_str());
                        return 2;
                    }
                    return 0;
                },
                swapped);
            const std::string printed = ::testing::internal::GetCapturedStderr();
            ASSERT_TRUE(swapped) << "the lock never opened the side file to empty it\n" << printed;
            EXPECT_EQ(code, 0) << "1: another text was read, 2: not said, 99: the save failed\n" << printed;
            EXPECT_TRUE(readFile(path) == after);
            struct stat now;
            ASSERT_EQ(::lstat(side.c_str(), &now), 0) << "the file put under the name was removed";
            EXPECT_EQ(now.st_ino, put);
            EXPECT_EQ(now.st_size, static_cast<off_t>(bytes.size()));
            EXPECT_TRUE(readFile(side) == bytes) << "the file put under the name was written";
        }
    }
}

// The lodger's side file in a sticky directory, empty or a stale save the
// lock empties, which the neighbour may write but not remove and so would
// reuse, swapped under its name for another of the lodger's files just
// before the lock opens it for reuse, or given to another user: nothing a
// save writes goes into what the lock did not judge.
TEST(StaleSideFileSwapped, AFileSwappedUnderTheNameBeforeTheLockReusesASideFileIsNeverReused) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string before = documentOf(60, "old");
    const std::string lodgers = documentOf(70, "lodger's");
    const std::string after = documentOf(50, "after");
    struct Case {
        const char* name;
        bool staleSave;  // else an empty side file
        int open;        // the lock's open for writing (from 1) that the swap precedes
        Swap swap;
        bool givenAway;  // the same file, given to nobody instead of swapped
    } const cases[] = {
        {"empty; renamed away, another empty file renamed in", false, 1, Swap::kRenamedAway, false},
        {"empty; removed, a new empty file renamed in", false, 1, Swap::kRemoved, false},
        {"empty; given to nobody", false, 1, Swap::kRenamedAway, true},
        // Its first open empties it, the second reopens it for reuse.
        {"a stale save, emptied; renamed away, another empty file renamed in", true, 2, Swap::kRenamedAway,
         false},
        {"a stale save, emptied; removed, a new empty file renamed in", true, 2, Swap::kRemoved, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        const std::string path = dir.file("qvorvel.config");
        const std::string side = sideOf(path);
        const std::string away = side + ".away";
        const std::string other = dir.file("other");
        writeFile(path, before);
        own(path, kNeighbour, kNeighbour, 0666);
        if (c.staleSave) {
            // Killed once the file held its text: a finished save.
            crashAfterSideFile(path, lodgers, FileStep::kRemove, 1, [] { return become(kLodger, 0); });
        } else {
            ASSERT_EQ(inChild([&] {
                          if (!become(kLodger, 0)) return 10;
                          writeFile(side, "", 0666);
                          return 0;
                      }),
                      0);
        }
        struct stat judged;
        ASSERT_EQ(::lstat(side.c_str(), &judged), 0);
        ASSERT_EQ(judged.st_uid, kLodger);
        ASSERT_EQ(judged.st_mode & 07777, 0666u) << "not one the neighbour may write";
        ino_t put = 0;
        bool swapped = false;
        ::testing::internal::CaptureStderr();
        const int code = inChildSwappingAtOpen(
            kNeighbour, c.open,
            [&] {
                if (c.givenAway) {
                    ASSERT_EQ(::chown(side.c_str(), kNobody, kNogroup), 0);
                    put = judged.st_ino;
                } else {
                    // Empty, as the lock left the one it judged.
                    swapUnderTheName(side, c.swap, other, "", judged, put);
                }
            },
            [&] {
                LockableFile file(path.c_str(), false);
                file.lock();
                std::string seen;
                file.read(seen);
                if (seen != (c.staleSave ? lodgers : before)) return 1;
                // A side file the save wrote is emptied once it is done
                // with it: looked at just before.
                struct Watch {
                    std::string side;
                    bool held = false;
                } watch{side};
                FileStepHookScope hook(
                    [](FileStep step, void* context) {
                        Watch& w = *static_cast<Watch*>(context);
                        struct stat info;
                        if (step == FileStep::kRemove && ::lstat(w.side.c_str(), &info) == 0 &&
                            info.st_size > 0)
                            w.held = true;
                        return 0;
                    },
                    &watch);
                file.write(after.data(), after.data() + after.size());
                file.unlock();
                return watch.held ? 2 : 0;
            },
            swapped);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(swapped) << "the lock never opened the side file for reuse\n" << printed;
        EXPECT_EQ(code, 0) << "1: another text was read, 2: the save wrote its text into the file under the "
                              "name, 99: the save failed\n"
                           << printed;
        EXPECT_TRUE(readFile(path) == after);
        struct stat now;
        ASSERT_EQ(::lstat(side.c_str(), &now), 0) << "the file put under the name was removed";
        EXPECT_EQ(now.st_ino, put);
        EXPECT_EQ(now.st_size, 0);
        if (exists(away)) {
            EXPECT_EQ(readFile(away), "") << "a save wrote into the side file renamed away";
        }
    }
}

// ---- names a lock does not look into ----------------------------------------------------------

// A file torn by a save killed in its rewrite, beside that save's side file,
// which a lock that sees it applies.
class TornBesideItsSave : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(path_, before_);
        crashAfterSideFile(path_, saved_, FileStep::kWrite, 2);
        torn_ = readFile(path_);
        ASSERT_TRUE(torn_ != before_ && torn_ != saved_) << "the save did not tear the file";
        sideBytes_ = readFile(side_);
    }

    // In a child process, with `hook` on the file steps: locks, reads, saves
    // `after_`, and looks for the debug line that begins `said`. 0 when the
    // torn text was read (nothing applied), the save went through and the
    // line was printed; 1 when another text was read; 2 when the line is
    // missing; 99 when the lock or the save failed.
    int lockReadAndSave(testing::FileStepHook hook, const std::string& said) {
        return inChild([&] {
            capturePrinted();
            FileStepHookScope scope(hook, nullptr);
            LockableFile file(path_.c_str(), false);
            file.lock();
            std::string seen;
            file.read(seen);
            if (seen != torn_) return 1;
            file.write(after_.data(), after_.data() + after_.size());
            file.unlock();
            if (gPrinted.find(said) == std::string::npos) {
                std::fprintf(stderr, "printed: %s\n", gPrinted.c_str());
                return 2;
            }
            return 0;
        });
    }

    TempDir dir_;
    const std::string path_ = dir_.file("qvorvel.config");
    const std::string side_ = sideOf(path_);
    const std::string before_ = documentOf(60, "old");
    const std::string saved_ = documentOf(70, "saved");
    const std::string after_ = documentOf(50, "after");
    std::string torn_;
    std::string sideBytes_;
};

// `source` bound over `target`, undone whatever way the test ends.
class BindMount {
  public:
    BindMount(const std::string& source, const std::string& target) : target_(target) {
        mounted_ = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~BindMount() {
        // Detached lazily should something still be open below it.
        if (mounted_ && ::umount2(target_.c_str(), 0) != 0) ::umount2(target_.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool mounted() const { return mounted_; }
    int error() const { return error_; }

  private:
    std::string target_;
    bool mounted_ = false;
    int error_ = 0;
};

// A mount serves whatever its file system says, under any owner: even a
// whole side file of the file, trusted by its owner, is never opened there.
TEST_F(TornBesideItsSave, AWholeSideFileMountedOverTheNameIsNeitherAppliedNorChangedAndSavesGoInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "mounts need root";
    // The side file kept elsewhere and mounted over an empty file under
    // its name.
    const std::string held = dir_.file("held");
    ASSERT_EQ(::mkdir(held.c_str(), 0700), 0);
    const std::string kept = held + "/side";
    ASSERT_EQ(::rename(side_.c_str(), kept.c_str()), 0);
    writeFile(side_, "");
    struct stat keptInfo;
    ASSERT_EQ(::lstat(kept.c_str(), &keptInfo), 0);
    const BindMount mount(kept, side_);
    if (!mount.mounted()) GTEST_SKIP() << "a file cannot be bound here: " << std::strerror(mount.error());

    const int code = lockReadAndSave(
        nullptr, "Left side file " + side_ + " of user 0 in place (a file system is mounted on it)");
    EXPECT_EQ(code, 0)
        << "1: the mounted side file was applied, 2: not said, 99: the lock or the save failed";
    EXPECT_TRUE(readFile(path_) == after_) << "the save did not go in place";
    EXPECT_TRUE(readFile(kept) == sideBytes_) << "the mounted file was changed";
    struct stat atName;
    ASSERT_EQ(::lstat(side_.c_str(), &atName), 0) << "the name was removed";
    EXPECT_EQ(atName.st_ino, keptInfo.st_ino) << "the mount is gone";
}

// A name this user cannot look at (hidden by a file system mounted there for
// its owner alone, say) is left, and saves go in place beside it.
TEST_F(TornBesideItsSave, ANameThatCannotBeLookedAtFailsNoLockReadOrSaveAndIsLeft) {
    const int code =
        lockReadAndSave([](FileStep step, void*) { return step == FileStep::kLook ? EACCES : 0; },
                        "Left side file " + side_ + " in place (it cannot be looked at: Permission denied)");
    EXPECT_EQ(code, 0) << "1: it was applied, 2: not said, 99: the lock or the save failed";
    EXPECT_TRUE(readFile(path_) == after_);
    EXPECT_TRUE(readFile(side_) == sideBytes_) << "left as it is";
    // Once it can be looked at, it is judged against the text saved since.
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(textUnderLock(path_) == after_);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(exists(side_));
}

// ---- who may read a side file ------------------------------------------------------------

TEST(SideFileGroupRead, ASideFileIsReadableByItsGroupOnlyWhereItCarriesTheFilesGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    // A set-group-ID directory gives every new file its group; the file's
    // group is another, whose members alone may read the file.
    constexpr gid_t kDirectoryGroup = 4300;
    constexpr gid_t kFileGroup = 4242;
    struct Saver {
        const char* name;
        gid_t group;  // the neighbour's supplementary group, 0 for none
        gid_t sideGroup;
        bool groupReads;
    } const savers[] = {
        {"the owner, not in the file's group", 0, kDirectoryGroup, false},
        // Members may read the file, and so restore its saves.
        {"the owner, in the file's group", kFileGroup, kFileGroup, true},
    };
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    const std::string killed = documentOf(80, "killed");
    for (const Saver& s : savers) {
        SCOPED_TRACE(s.name);
        TempDir dir;
        own(dir.path(), kRoot, kDirectoryGroup, 02777);
        const std::string path = dir.file("qvorvel.config");
        const std::string side = sideOf(path);
        writeFile(path, before);
        own(path, kNeighbour, kFileGroup, 0640);

        // A save that runs to its end, looked at before its side file goes.
        const int finished = inChild([&] {
            if (!become(kNeighbour, s.group)) return 10;
            struct stat atRemoval;
            bool looked = false;
            BeforeSideFileRemoval look([&] { looked = ::lstat(side.c_str(), &atRemoval) == 0; });
            if (lockReadAndSave(path, before, saved) != 0) return 1;
            if (!looked) return 2;
            if (atRemoval.st_gid != s.sideGroup) return 3;
            return ((atRemoval.st_mode & S_IRGRP) != 0) == s.groupReads ? 0 : 4;
        });
        EXPECT_EQ(finished, 0)
            << "1: another text was read, 2: no side file, 3: another group, 4: group read "
            << (s.groupReads ? "missing" : "given");

        // A save killed in its rewrite, whose side file stays.
        crashAfterSideFile(path, killed, FileStep::kWrite, 2, [&] { return become(kNeighbour, s.group); });
        struct stat left;
        ASSERT_EQ(::lstat(side.c_str(), &left), 0);
        EXPECT_EQ(left.st_gid, s.sideGroup);
        EXPECT_EQ((left.st_mode & S_IRGRP) != 0, s.groupReads) << std::oct << (left.st_mode & 07777);
        // A member of the side file's group who may not read the file.
        const int opened = inChild([&] {
            if (!become(kNobody, s.sideGroup)) return 10;
            const int descriptor = ::open(side.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor < 0) return errno;
            ::close(descriptor);
            return 0;
        });
        EXPECT_EQ(opened, s.groupReads ? 0 : EACCES) << "0: it could be read, 10: nobody cannot be taken on";
    }
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
