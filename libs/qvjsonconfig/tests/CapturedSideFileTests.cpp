// Side files that someone linked under a second name, to put back under the
// side file's name later: whatever a save finished with, and whatever a lock
// applied or found stale, is emptied through its inode, so that no other
// name keeps a whole save that a later lock could take for a save cut short
// and put over the saves acknowledged since. What a save through a part
// wrote is no whole save before it has the side file's name and its first
// byte; a whole save that a lock could not empty for a passing reason stays
// under its name, guarding the saves beside it, until the next lock does.
#include <dirent.h>
#include <fcntl.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvjsonconfig/afaWrappers/SideFile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

constexpr std::int32_t kEndOfData = -52012;

// Keeps the debug lines of this process and of the processes it starts off
// the test's output while it lives, and shows them when the test failed.
class QuietStderr {
  public:
    QuietStderr() { ::testing::internal::CaptureStderr(); }
    ~QuietStderr() {
        const std::string printed = ::testing::internal::GetCapturedStderr();
        if (::testing::Test::HasFailure()) std::fputs(printed.c_str(), stderr);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
};

// The size of the file `path` names, or -1 when it names none.
off_t sizeOf(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// How a save's side file is captured: linked to a second name at the first
// `at` step after the side file got its name.
struct Capture {
    FileStep at = FileStep::kWrite;
    // Linked by root's process (this one) rather than by the saver's own.
    bool byRoot = false;
    // As on a file system without unnamed files: the side file is made
    // under a name of its own and renamed.
    bool named = false;
    // What the step then fails with; 0: nothing.
    int error = 0;
};

// Saves `text` over whatever the file holds, as `saver` (taken on unless it
// is this process's user) in a child process, whose side file is linked to
// `stash` as `how` says; root's link is made by this process while the save
// waits. 0: saved and captured; 1: not captured; 2: the save failed.
int saveCapturing(const std::string& path, const std::string& text, const std::string& stash, uid_t saver,
                  const Capture& how) {
    struct State {
        Capture how;
        std::string side;
        std::string stash;
        const Pause* pause;
        bool sideNamed = false;
        bool tried = false;
        bool captured = false;
    };
    bool acted = false;
    return inChildPausing(
        [&](const Pause& pause) {
            if (saver != geteuid() && !become(saver, 0)) return 10;
            State state{how, sideOf(path), stash, &pause};
            FileStepHookScope hook(
                [](FileStep step, void* context) {
                    State& s = *static_cast<State*>(context);
                    if (step == FileStep::kCreate && s.how.named) return EOPNOTSUPP;
                    // Called before the naming: the name holds it from the next step on.
                    if (step == FileStep::kRename) s.sideNamed = true;
                    if (step == FileStep::kRename || !s.sideNamed || s.tried || step != s.how.at) return 0;
                    s.tried = true;
                    s.captured = s.how.byRoot ? s.pause->ask() : ::link(s.side.c_str(), s.stash.c_str()) == 0;
                    return s.how.error;
                },
                &state);
            LockableFile file(path.c_str(), false);
            file.lock();
            try {
                file.write(text.data(), text.data() + text.size());
            } catch (const qverr::Exception& error) {
                if (!state.captured) return 1;
                std::fprintf(stderr, "the save failed: %s\n", error.what());
                return 2;
            }
            file.unlock();
            return state.captured ? 0 : 1;
        },
        [&] { return ::link(sideOf(path).c_str(), stash.c_str()) == 0; }, acted);
}

// As `user` in a child process: locks, expects to read `expected`, saves
// `text`, and expects the next lock to read it. 0 when all went well; 1: the
// lock read another text; 2: the save failed; 3: the next lock read another
// text.
int readSaveAndReread(const std::string& path, uid_t user, const std::string& expected,
                      const std::string& text) {
    return inChild([&] {
        if (user != geteuid() && !become(user, 0)) return 10;
        try {
            if (lockReadAndSave(path, expected, text) != 0) return 1;
        } catch (const qverr::Exception& error) {
            std::fprintf(stderr, "the save failed: %s\n", error.what());
            return 2;
        }
        return textUnderLock(path) == text ? 0 : 3;
    });
}

// `text` with the device alias `from` renamed `to`, which is as long.
std::string renamedAlias(const std::string& text, const std::string& from, const std::string& to) {
    EXPECT_EQ(from.size(), to.size());
    const std::string quoted = '"' + from + '"';
    const std::string::size_type at = text.find(quoted);
    EXPECT_NE(at, std::string::npos) << from;
    if (at == std::string::npos) return text;
    EXPECT_EQ(text.find(quoted, at + 1), std::string::npos) << from << " is not one alias";
    std::string renamed = text;
    renamed.replace(at + 1, from.size(), to);
    return renamed;
}

// ---- a save's own side file ------------------------------------------------------------------

// Whatever side file the save wrote, whoever linked it meanwhile holds only
// an empty file once the save is acknowledged; put back under the name, it
// neither changes the text nor stops a save of a text that begins as that
// save's and ends as the one it was written over, which beside a whole one
// would be taken for that save cut short.
TEST(CapturedSideFile, ASaveEmptiesItsSideFileUnderEveryNameAndOnePutBackStopsNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(60, "new");
    const std::string mixed = saved.substr(0, 2 * sidefile::kPiece) + before.substr(2 * sidefile::kPiece);
    struct Case {
        const char* name;
        uid_t saver;
        uid_t fileOwner;
        mode_t fileMode;
        bool named;
        bool lodgersEmptySideFile;
    } const cases[] = {
        {"made without a name", kNeighbour, kNeighbour, 0644, false, false},
        {"made under a name of its own", kNeighbour, kNeighbour, 0644, true, false},
        // The lodger's, which the neighbour may write but not remove.
        {"another user's emptied side file, reused", kNeighbour, kRoot, 0666, false, true},
        {"root's, saved into the neighbour's file", kRoot, kNeighbour, 0644, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        const std::string path = dir.file("qvorvel.config");
        const std::string side = sideOf(path);
        const std::string stash = dir.file("captured");
        writeFile(path, before, static_cast<int>(c.fileMode));
        ASSERT_EQ(::chown(path.c_str(), c.fileOwner, c.fileOwner), 0);
        if (c.lodgersEmptySideFile) {
            ASSERT_EQ(inChild([&] {
                          if (!become(kLodger, 0)) return 10;
                          writeFile(side, "", 0666);
                          return 0;
                      }),
                      0);
        }
        QuietStderr quiet;
        Capture how;
        how.named = c.named;
        ASSERT_EQ(saveCapturing(path, saved, stash, c.saver, how), 0)
            << "1: the side file was not captured, 2: the save failed";
        EXPECT_TRUE(readFile(path) == saved);
        struct stat captured;
        ASSERT_EQ(::lstat(stash.c_str(), &captured), 0);
        EXPECT_EQ(captured.st_size, 0) << "another name keeps the whole save";
        if (c.lodgersEmptySideFile) {
            EXPECT_EQ(captured.st_uid, kLodger) << "the lodger's was not reused";
        }

        // Put back (the reused one never left the name).
        ASSERT_EQ(::rename(stash.c_str(), side.c_str()), 0);
        EXPECT_EQ(readSaveAndReread(path, kNeighbour, saved, mixed), 0)
            << "1: the lock changed the text, 2: the save was refused, 3: the next lock undid it";
        EXPECT_TRUE(readFile(path) == mixed);
    }
}

// The texts of a partial revert: `both` changes `first` in two places,
// 512-byte stretches apart, and `one` takes one change back, so that it holds
// what `both`'s rewrite over `first` leaves when cut short between them.
struct PartialRevert {
    std::string first = documentOf(60, "a");
    std::string both = renamedAlias(renamedAlias(first, "a0", "z0"), "a50", "z50");
    std::string one = renamedAlias(first, "a0", "z0");

    bool changesInTwoPieces() const {
        return first.find("\"a0\"") / sidefile::kPiece != first.find("\"a50\"") / sidefile::kPiece;
    }
};

// The captured save changed two places, 512-byte stretches apart; the next
// save took one change back, so the file holds what that save's rewrite cut
// short would leave: its text in one place, the old text in the other. Put
// back, the captured side file must not bring the taken-back change over
// the later save.
TEST(CapturedSideFile, APutBackSideFileOfASaveThatWasPartlyTakenBackLeavesTheLaterSave) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const PartialRevert texts;
    ASSERT_TRUE(texts.changesInTwoPieces()) << "the two changes must lie in different 512-byte stretches";
    const std::string& first = texts.first;
    const std::string& both = texts.both;
    const std::string& one = texts.one;
    struct Case {
        const char* name;
        uid_t saver;  // of `both`
        bool byRoot;
    } const cases[] = {
        {"the owner's save, captured by root", kNeighbour, true},
        {"the owner's save, captured by the owner's own process", kNeighbour, false},
        {"root's save into the owner's file", kRoot, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        const std::string path = dir.file("qvorvel.config");
        const std::string stash = dir.file("captured");
        writeFile(path, first, 0644);
        ASSERT_EQ(::chown(path.c_str(), kNeighbour, kNeighbour), 0);
        QuietStderr quiet;
        Capture how;
        how.byRoot = c.byRoot;
        ASSERT_EQ(saveCapturing(path, both, stash, c.saver, how), 0)
            << "1: the side file was not captured, 2: the save failed";
        ASSERT_EQ(readSaveAndReread(path, kNeighbour, both, one), 0) << "the change was not taken back";
        ASSERT_EQ(::rename(stash.c_str(), sideOf(path).c_str()), 0);
        EXPECT_EQ(readSaveAndReread(path, kNeighbour, one, one), 0)
            << "1: the lock put the captured save over the later one, 2: the save beside it was refused, "
               "3: the next lock undid it";
        EXPECT_TRUE(readFile(path) == one);
    }
}

// A save that fails once its side file is named lets it go emptied: the
// file keeps its old text, and no other name keeps a whole save of it.
TEST(CapturedSideFile, ASaveThatFailsAfterNamingItsSideFileEmptiesItBeforeLettingItGo) {
    const std::string before = documentOf(60, "old");
    // Longer, so that the save reserves room after naming its side file.
    const std::string longer = documentOf(70, "longer");
    struct Case {
        const char* name;
        FileStep step;
        int error;
    } const cases[] = {
        {"no room for the longer text", FileStep::kReserve, ENOSPC},
        {"the directory cannot be synced", FileStep::kSyncDirectory, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("qvorvel.config");
        const std::string stash = dir.file("captured");
        writeFile(path, before);
        QuietStderr quiet;
        Capture how;
        how.at = c.step;
        how.error = c.error;
        EXPECT_EQ(saveCapturing(path, longer, stash, geteuid(), how), 2)
            << "0: saved, 1: the side file was not captured";
        EXPECT_TRUE(readFile(path) == before);
        EXPECT_FALSE(exists(sideOf(path)));
        EXPECT_EQ(sizeOf(stash), 0) << "another name keeps the whole save";
    }
}

// Emptying its side file is not what a save promises: the text is saved by
// then, and a failure to empty it must not report it lost.
TEST(CapturedSideFile, ASaveThatCannotEmptyItsSideFileStillSucceedsAndRemovesIt) {
    TempDir dir;
    const std::string path = dir.file("qvorvel.config");
    writeFile(path, documentOf(60, "old"));
    const std::string saved = documentOf(70, "saved");
    struct Emptying {
        bool retiring = false;
        bool failed = false;
    } emptying;
    LockableFile file(path.c_str(), false);
    file.lock();
    {
        QuietStderr quiet;
        FileStepHookScope hook(
            [](FileStep step, void* context) {
                Emptying& e = *static_cast<Emptying*>(context);
                if (step == FileStep::kRemove) e.retiring = true;
                if (!e.retiring || step != FileStep::kTruncate) return 0;
                e.failed = true;
                return EIO;
            },
            &emptying);
        EXPECT_NO_THROW(file.write(saved.data(), saved.data() + saved.size()));
    }
    file.unlock();
    EXPECT_TRUE(emptying.failed) << "the save never emptied its side file";
    EXPECT_TRUE(readFile(path) == saved);
    EXPECT_FALSE(exists(sideOf(path)));
}

// ---- a part, where the file system makes no file without a name ---------------------------------

// Makes the creation of a side file without a name fail as on a file system
// that cannot, so that the save writes a part and renames it.
int withoutUnnamedFiles(FileStep step, void*) { return step == FileStep::kCreate ? EOPNOTSUPP : 0; }

// The parts beside `path`, by their full names.
std::vector<std::string> partsOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    const std::string dir = path.substr(0, slash);
    const std::string prefix = path.substr(slash + 1) + ".saving.part.";
    std::vector<std::string> parts;
    if (DIR* listing = ::opendir(dir.c_str())) {
        while (const struct dirent* entry = ::readdir(listing)) {
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
                parts.push_back(dir + "/" + entry->d_name);
        }
        ::closedir(listing);
    }
    return parts;
}

// Saves `text` as `saver` in a child process through a part, and stops the
// save at the first `at` step as a kill would, once the saver linked what it
// had written to `stash`: at kRename the part, under its own name still, at
// kMark the side file it became. 0: stopped with the link made; 1: the save
// ran to its end; 2: it failed; 3: the link could not be made.
int stopPartSaveLinking(const std::string& path, const std::string& text, const std::string& stash,
                        uid_t saver, FileStep at) {
    return inChild([&] {
        if (saver != geteuid() && !become(saver, 0)) return 10;
        struct Stop {
            FileStep at;
            std::string path;
            std::string stash;
        } stop{at, path, stash};
        FileStepHookScope hook(
            [](FileStep step, void* context) {
                const Stop& s = *static_cast<const Stop*>(context);
                if (step == FileStep::kCreate) return EOPNOTSUPP;
                if (step != s.at) return 0;
                const std::vector<std::string> parts = partsOf(s.path);
                const std::string linked =
                    s.at == FileStep::kRename && parts.size() == 1 ? parts[0] : sideOf(s.path);
                _exit(::link(linked.c_str(), s.stash.c_str()) == 0 ? 0 : 3);
            },
            &stop);
        LockableFile file(path.c_str(), false);
        file.lock();
        try {
            file.write(text.data(), text.data() + text.size());
        } catch (const qverr::Exception& error) {
            std::fprintf(stderr, "the save failed: %s\n", error.what());
            return 2;
        }
        return 1;
    });
}

// A save through a part stopped before its part got the side file's name,
// or under that name before its first byte: whoever linked what it wrote
// holds no whole save. The stopped save changed two places, 512-byte
// stretches apart; the owner saved its text again, then took one change
// back, so the file holds what that save's rewrite cut short would leave.
// Put back under the side file's name, the link must not bring the change
// back over the later save.
TEST(CapturedSideFilePart, AStoppedSavesPartOrUnmarkedSideFileIsNeverAWholeSaveUnderAnotherName) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const PartialRevert texts;
    ASSERT_TRUE(texts.changesInTwoPieces()) << "the two changes must lie in different 512-byte stretches";
    const std::string& first = texts.first;
    const std::string& both = texts.both;
    const std::string& one = texts.one;
    struct Case {
        const char* name;
        FileStep stoppedAt;
        bool laterThroughParts;
        bool tornUnderTheName;  // left under the side file's name for the next lock
    } const cases[] = {
        {"its part not yet renamed; later saves through parts", FileStep::kRename, true, false},
        {"its part not yet renamed; later saves without a name", FileStep::kRename, false, false},
        {"renamed, its first byte not yet written; later saves through parts", FileStep::kMark, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        const std::string path = dir.file("qvorvel.config");
        const std::string side = sideOf(path);
        const std::string stash = dir.file("captured");
        writeFile(path, first, 0644);
        ASSERT_EQ(::chown(path.c_str(), kNeighbour, kNeighbour), 0);
        QuietStderr quiet;
        ASSERT_EQ(stopPartSaveLinking(path, both, stash, kNeighbour, c.stoppedAt), 0)
            << "1: not stopped, 2: the save failed, 3: not linked";
        ASSERT_TRUE(readFile(path) == first) << "stopped before its rewrite";
        sidefile::View view;
        const std::string linked = readFile(stash);
        EXPECT_NE(sidefile::defect(linked, view), nullptr) << "the other name holds a whole save";
        EXPECT_EQ(exists(side), c.tornUnderTheName);

        const int code = inChild([&] {
            if (!become(kNeighbour, 0)) return 10;
            capturePrinted();
            if (c.laterThroughParts) testing::setFileStepHook(withoutUnnamedFiles, nullptr);
            if (lockReadAndSave(path, first, both) != 0 || lockReadAndSave(path, both, one) != 0) return 1;
            const std::string discarded =
                "Discarded side file " + side + " (it is not a side file); " + path + " is kept as it is.";
            if ((gPrinted.find(discarded) != std::string::npos) != c.tornUnderTheName) {
                std::fprintf(stderr, "printed: %s\n", gPrinted.c_str());
                return 2;
            }
            return 0;
        });
        ASSERT_EQ(code, 0)
            << "1: a later save read another text, 2: the torn side file not discarded as such, "
               "99: a later save failed";
        EXPECT_FALSE(exists(side));
        EXPECT_NE(sidefile::defect(readFile(stash), view), nullptr) << "the other name holds a whole save";

        ASSERT_EQ(::rename(stash.c_str(), side.c_str()), 0);
        EXPECT_EQ(inChild([&] { return become(kNeighbour, 0) && textUnderLock(path) == one ? 0 : 1; }), 0)
            << "the link put back brought the change back over the later save";
        EXPECT_TRUE(readFile(path) == one);
        EXPECT_FALSE(exists(side)) << "not discarded";
    }
}

// ---- side files a lock judged ------------------------------------------------------------------

// A killed save's side file, linked elsewhere (a backup by hard links, say)
// before the next lock: whether that lock applies it or finds it stale, the
// other name is left an empty file.
TEST(CapturedSideFileJudged, ASideFileTheLockAppliedOrFoundStaleIsEmptiedUnderEveryName) {
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    const std::string shorter = documentOf(50, "shorter");
    const std::string byHand = documentOf(40, "by hand");
    struct Case {
        const char* name;
        const std::string& text;  // of the killed save
        FileStep killedAt;
        int occurrence;
        bool editedByHand;
        const std::string& kept;
    } const cases[] = {
        {"applied: killed in its rewrite", saved, FileStep::kWrite, 2, false, saved},
        {"changed: the file rewritten by hand after the crash", saved, FileStep::kWrite, 2, true, byHand},
        {"finished: killed before it removed its side file", saved, FileStep::kRemove, 1, false, saved},
        {"untouched: killed before its rewrite began", shorter, FileStep::kWrite, 1, false, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("qvorvel.config");
        const std::string side = sideOf(path);
        const std::string backup = dir.file("backup");
        writeFile(path, before);
        ASSERT_NO_FATAL_FAILURE(crashAfterSideFile(path, c.text, c.killedAt, c.occurrence));
        if (c.editedByHand) writeFile(path, byHand);
        ASSERT_EQ(::link(side.c_str(), backup.c_str()), 0);
        {
            QuietStderr quiet;
            EXPECT_TRUE(textUnderLock(path) == c.kept);
        }
        EXPECT_TRUE(readFile(path) == c.kept);
        EXPECT_FALSE(exists(side));
        EXPECT_EQ(sizeOf(backup), 0) << "the other name keeps the whole save";
    }
}

// The lodger's side file in a sticky directory, which the neighbour may
// write but not remove, linked elsewhere: once applied, it is emptied
// through its inode and left, and a save of a text that begins as its text
// and ends as the old one goes in place beside it and stands.
TEST(CapturedSideFileJudged, ALinkedSideFileTheLockMayWriteButNotRemoveIsEmptiedAndStopsNoSave) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(60, "new");
    const std::string mixed = saved.substr(0, 2 * sidefile::kPiece) + before.substr(2 * sidefile::kPiece);
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    const std::string path = dir.file("qvorvel.config");
    const std::string side = sideOf(path);
    const std::string backup = dir.file("backup");
    writeFile(path, before, 0666);
    ASSERT_NO_FATAL_FAILURE(
        crashAfterSideFile(path, saved, FileStep::kWrite, 2, [] { return become(kLodger, 0); }));
    ASSERT_EQ(::link(side.c_str(), backup.c_str()), 0);
    QuietStderr quiet;
    EXPECT_EQ(readSaveAndReread(path, kNeighbour, saved, mixed), 0)
        << "1: not applied, 2: the save was refused beside the whole side file, 3: the next lock undid it";
    EXPECT_TRUE(readFile(path) == mixed);
    EXPECT_TRUE(exists(side)) << "the lodger's, which the neighbour may not remove";
    EXPECT_EQ(sizeOf(backup), 0) << "the other name keeps the whole save";
}

// Documented, not mended: a lock that may remove a side file's name but not
// write its inode (root's, of a killed save that could not give it to the
// file's owner, in a directory the file's owner may change) can only remove
// the name, and another name keeps the whole save. Given to the owner, it
// is the owner's to empty through its inode, every name of it with it.
TEST(CapturedSideFileJudged, ASideFileTheLockMayRemoveButNotWriteKeepsItsOtherNameWhole) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    struct Case {
        const char* name;
        uid_t directoryOwner;
        mode_t directoryMode;
        bool givenAway;  // root may give its side file to the file's owner
    } const cases[] = {
        {"a directory everyone may change", kRoot, 0777, false},
        {"the owner's sticky directory", kNeighbour, 01777, false},
        {"given to the file's owner", kRoot, 0777, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), c.directoryOwner, c.directoryOwner), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), c.directoryMode), 0);
        const std::string path = dir.file("qvorvel.config");
        const std::string side = sideOf(path);
        const std::string backup = dir.file("backup");
        writeFile(path, before, 0666);
        ASSERT_EQ(::chown(path.c_str(), kNeighbour, kNeighbour), 0);
        ASSERT_NO_FATAL_FAILURE(crashAfterSideFile(path, saved, FileStep::kWrite, 2,
                                                   c.givenAway ? std::function<bool()>() : withoutGivingAway));
        struct stat info;
        ASSERT_EQ(::lstat(side.c_str(), &info), 0);
        ASSERT_EQ(info.st_uid, c.givenAway ? kNeighbour : kRoot);
        ASSERT_EQ(::chmod(side.c_str(), 0644), 0);
        ASSERT_EQ(::link(side.c_str(), backup.c_str()), 0);
        const std::string whole = readFile(backup);
        QuietStderr quiet;
        EXPECT_EQ(inChild([&] { return become(kNeighbour, 0) && textUnderLock(path) == saved ? 0 : 1; }), 0)
            << "not applied";
        EXPECT_FALSE(exists(side));
        if (c.givenAway) {
            EXPECT_EQ(sizeOf(backup), 0) << "the other name keeps the whole save";
        } else {
            EXPECT_TRUE(readFile(backup) == whole);
        }
    }
}

// The neighbour's file (0644) in the sticky directory `dir` holds `before`,
// and the neighbour's save of `saved` was killed as `how` says, its side
// file then linked to `backup` by root; `whole` gets the side file's bytes.
void killedSaveLinked(const TempDir& dir, const std::string& path, const std::string& before,
                      const std::string& saved, const KilledSave& how, const std::string& backup,
                      std::string& whole) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    writeFile(path, before, 0644);
    ASSERT_EQ(::chown(path.c_str(), kNeighbour, kNeighbour), 0);
    ASSERT_NO_FATAL_FAILURE(
        crashAfterSideFile(path, saved, how.at, how.occurrence, [] { return become(kNeighbour, 0); }));
    ASSERT_EQ(::link(sideOf(path).c_str(), backup.c_str()), 0);
    whole = readFile(backup);
    sidefile::View view;
    ASSERT_EQ(sidefile::defect(whole, view), nullptr) << "no whole save was left";
}

// Fails a lock's emptying of a side file once: its open for writing
// (`kOpen`) or the first `step` after it, with `error`.
struct EmptyingFailure {
    FileStep step;
    int error;
    bool opened = false;
    bool failed = false;

    static int hook(FileStep now, void* context) {
        EmptyingFailure& f = *static_cast<EmptyingFailure*>(context);
        if (now == FileStep::kOpen) f.opened = true;
        if (!f.opened || f.failed || now != f.step) return 0;
        f.failed = true;
        return f.error;
    }
};

// How a lock's emptying of a whole save fails, and why it says it did; a
// want of the right to write it alone lets its name go unemptied.
struct EmptyingFault {
    const char* name;
    FileStep step;
    int error;
    const char* cause;  // null: the name goes
    bool leftEmpty;     // the truncation was done, only its sync failed
};
const EmptyingFault kEmptyingFaults[] = {
    {"too many open files", FileStep::kOpen, EMFILE, "it cannot be opened for writing", false},
    {"an I/O error at its open", FileStep::kOpen, EIO, "it cannot be opened for writing", false},
    {"a lease on it", FileStep::kOpen, EWOULDBLOCK, "it cannot be opened for writing", false},
    {"an I/O error at its truncation", FileStep::kTruncate, EIO, "it cannot be emptied", false},
    {"an I/O error at the sync of its truncation", FileStep::kSync, EIO, "its emptying cannot be synced",
     true},
    {"this user may not write it", FileStep::kOpen, EACCES, nullptr, false},
    {"this user may not write it: EPERM", FileStep::kOpen, EPERM, nullptr, false},
    {"a read-only file system", FileStep::kOpen, EROFS, nullptr, false},
};

// "<cause>: <the error's text>", as the lock says why it could not empty it.
std::string causeOf(const EmptyingFault& fault) {
    return std::string(fault.cause) + ": " + std::strerror(fault.error);
}

// A lock that could not empty a whole save for a passing reason leaves it
// under its name, and says so; the next lock empties it, and the other name
// with it. Only where this user may not write it does the name go at once,
// and the other name keeps the save.
TEST(CapturedSideFileJudged, AWholeSaveTheLockCouldNotEmptyForNowStaysForTheNextLockToEmpty) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    for (const KilledSave& killed : kKilledSaves) {
        for (const EmptyingFault& f : kEmptyingFaults) {
            SCOPED_TRACE(std::string(killed.name) + "; " + f.name);
            TempDir dir;
            const std::string path = dir.file("qvorvel.config");
            const std::string side = sideOf(path);
            const std::string backup = dir.file("backup");
            QuietStderr quiet;
            std::string whole;
            ASSERT_NO_FATAL_FAILURE(killedSaveLinked(dir, path, before, saved, killed, backup, whole));
            const std::string said =
                f.cause == nullptr
                    ? "Removed side file " + side + " of user " + std::to_string(kNeighbour) +
                          ", which this user may not write, so could not empty; its other names keep its "
                          "text."
                    : leftLine(path, kNeighbour) + " (" + killed.settled + "; it could not be emptied (" +
                          causeOf(f) + "), which the next lock tries again); " + path +
                          " " + killed.file + ": saves go in place until a lock empties it, or it is removed.";
            const int code = inChild([&] {
                if (!become(kNeighbour, 0)) return 10;
                capturePrinted();
                EmptyingFailure failure{f.step, f.error};
                {
                    FileStepHookScope hook(EmptyingFailure::hook, &failure);
                    if (textUnderLock(path) != saved) return 1;
                }
                if (!failure.failed) return 2;
                if (gPrinted.find(said) == std::string::npos) {
                    std::fprintf(stderr, "printed: %s\n", gPrinted.c_str());
                    return 3;
                }
                return 0;
            });
            ASSERT_EQ(code, 0) << "1: another text was read, 2: the emptying did not reach the failing step, "
                                  "3: not said";
            struct stat left;
            struct stat other;
            ASSERT_EQ(::lstat(backup.c_str(), &other), 0);
            if (f.cause == nullptr) {
                EXPECT_FALSE(exists(side)) << "its name stayed";
            } else {
                ASSERT_EQ(::lstat(side.c_str(), &left), 0) << "its name went";
                EXPECT_EQ(left.st_ino, other.st_ino);
                EXPECT_TRUE(readFile(side) == (f.leftEmpty ? std::string() : whole));
            }

            // The next lock, which nothing fails.
            EXPECT_EQ(inChild([&] { return become(kNeighbour, 0) && textUnderLock(path) == saved ? 0 : 1; }),
                      0);
            EXPECT_FALSE(exists(side));
            EXPECT_TRUE(readFile(backup) == (f.cause == nullptr ? whole : std::string()))
                << (f.cause == nullptr ? "the other name was emptied"
                                       : "the other name keeps the whole save");
        }
    }
}

// ---- who may clear a whole save that stops a save ----------------------------------------------

// Beside a finished save that the neighbour may neither remove nor empty, a
// save of a text that its rewrite cut short would leave is refused, naming
// those who may remove it: in a sticky directory its owner and the
// directory's, in another the directory's owner; root in any.
TEST(CapturedSideFileRefusal, ASaveRefusedBesideAWholeSaveNamesWhoMayRemoveIt) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string a(3000, 'a');
    const std::string b(3000, 'b');
    const std::string mixed = b.substr(0, 2 * sidefile::kPiece) + a.substr(2 * sidefile::kPiece);
    struct Case {
        const char* name;
        uid_t sideOwner;
        uid_t directoryOwner;
        mode_t directoryMode;
        const char* who;  // DIR: the directory's path
    } const cases[] = {
        {"sticky: the lodger's, in root's directory", kLodger, kRoot, 01777, "user 65532 (its owner) or root"},
        {"sticky: the lodger's, in nobody's directory", kLodger, kNobody, 01777,
         "user 65532 (its owner), user 65534 (the directory's owner) or root"},
        {"sticky: the lodger's, in the lodger's directory", kLodger, kLodger, 01777,
         "user 65532 (its owner) or root"},
        {"sticky: root's, in root's directory", kRoot, kRoot, 01777, "root"},
        {"sticky: root's, in nobody's directory", kRoot, kNobody, 01777,
         "user 65534 (the directory's owner) or root"},
        // Whoever may write the directory may remove it: its group, say.
        {"not sticky: root's, in the lodger's directory", kRoot, kLodger, 0755,
         "a user who may write DIR (its owner is user 65532) or root"},
        {"not sticky: the lodger's, in root's directory", kLodger, kRoot, 0755,
         "a user who may write DIR (its owner is root)"},
        {"not sticky: the lodger's, in nobody's directory its group may write", kLodger, kNobody, 0775,
         "a user who may write DIR (its owner is user 65534) or root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        const std::string path = dir.file("qvorvel.config");
        const std::string side = sideOf(path);
        std::string who = c.who;
        if (who.find("DIR") != std::string::npos) who.replace(who.find("DIR"), 3, dir.path());
        writeFile(path, a, 0666);
        QuietStderr quiet;
        ASSERT_NO_FATAL_FAILURE(
            crashAfterSideFile(path, b, FileStep::kRemove, 1, [&] { return become(c.sideOwner, 0); }));
        ASSERT_EQ(::chmod(side.c_str(), 0644), 0);
        ASSERT_EQ(::chown(dir.path().c_str(), c.directoryOwner, c.directoryOwner), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), c.directoryMode), 0);
        const int code = inChild([&] {
            if (!become(kNeighbour, 0)) return 10;
            LockableFile file(path.c_str(), false);
            file.lock();
            try {
                file.write(mixed.data(), mixed.data() + mixed.size());
                return 1;
            } catch (const qverr::Exception& error) {
                const Payload payload(error);
                const std::vector<std::string> expected{
                    commentElement("Side file " + side + " of user " + std::to_string(c.sideOwner) +
                                   " can be neither removed nor made inert, and the next lock would take "
                                   "this text for that save cut short and put the save's text over it. Ask " +
                                   who + " to remove it, then save again"),
                    pathUsage(side)};
                if (payload.code() != kEndOfData || payload.orderedData() != expected) {
                    std::fprintf(stderr, "refused with: %s\n", payload.text().c_str());
                    return 2;
                }
            }
            return 0;
        });
        EXPECT_EQ(code, 0) << "1: saved beside it, 2: refused in other words";
        EXPECT_TRUE(readFile(path) == b);
    }
}

// Under a lock that could not empty a whole save for a passing reason, a
// save whose text the next lock would take for that save cut short (its
// first pieces new, the rest old) is refused, in words that name the cause
// and say that saving again may succeed; once the lock is let go, the next
// one empties the side file and the same save stands.
TEST(CapturedSideFileRefusal, ASaveBesideAWholeSaveTheLockCouldNotEmptyForNowIsRefusedUntilTheNextLock) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(60, "new");
    const std::string mixed = saved.substr(0, 2 * sidefile::kPiece) + before.substr(2 * sidefile::kPiece);
    for (const KilledSave& killed : kKilledSaves) {
        for (const EmptyingFault& f : kEmptyingFaults) {
            if (f.cause == nullptr) continue;
            SCOPED_TRACE(std::string(killed.name) + "; " + f.name);
            TempDir dir;
            const std::string path = dir.file("qvorvel.config");
            const std::string side = sideOf(path);
            const std::string backup = dir.file("backup");
            QuietStderr quiet;
            std::string whole;
            ASSERT_NO_FATAL_FAILURE(killedSaveLinked(dir, path, before, saved, killed, backup, whole));
            const std::vector<std::string> refusal{
                commentElement("Side file " + side + " of user " + std::to_string(kNeighbour) +
                               " could not be emptied (" + causeOf(f) +
                               "), and the next lock would take this text for that save cut short and put "
                               "the save's text over it. Save again: the next lock tries again to empty it, "
                               "and the save may then succeed"),
                pathUsage(side)};
            const int code = inChild([&] {
                if (!become(kNeighbour, 0)) return 10;
                LockableFile file(path.c_str(), false);
                EmptyingFailure failure{f.step, f.error};
                {
                    FileStepHookScope hook(EmptyingFailure::hook, &failure);
                    file.lock();
                }
                std::string seen;
                file.read(seen);
                if (seen != saved) return 1;
                try {
                    file.write(mixed.data(), mixed.data() + mixed.size());
                    return 2;
                } catch (const qverr::Exception& error) {
                    const Payload payload(error);
                    if (payload.code() != kEndOfData || payload.orderedData() != refusal) {
                        std::fprintf(stderr, "refused with: %s\n", payload.text().c_str());
                        return 3;
                    }
                }
                if (readFile(path) != saved) return 4;
                file.unlock();
                if (lockReadAndSave(path, saved, mixed) != 0) return 5;
                return textUnderLock(path) == mixed ? 0 : 6;
            });
            EXPECT_EQ(code, 0)
                << "1: another text was read, 2: saved where the next lock undoes it, 3: refused "
                   "in other words, 4: the refused save changed the file, 5: the next lock read "
                   "another text, 6: the next lock undid the save, 99: the save failed again";
            EXPECT_TRUE(readFile(path) == mixed);
            EXPECT_FALSE(exists(side));
            EXPECT_EQ(sizeOf(backup), 0) << "the other name keeps the whole save";
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
