// A configuration file used through symbolic links, at its name or among
// its directories: every name of it finds the one side file, beside the
// file it resolves to, so that a save cut short through one name is
// restored through another and no later save is undone; a link that points
// nowhere keeps the held file, saved in place; a file renamed over the real
// path is followed through the link; and messages name the path the caller
// gave, the side file by a name a user finds it under.
#include <fcntl.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvjsonconfig/afaWrappers/SideFile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

constexpr std::int32_t kEndOfData = -52012;

// Where the side file lies as a save retires it.
struct SideFileWatch {
    std::string file;
    std::string link;
    bool retired = false;
    bool besideFile = false;
    bool besideLink = false;

    static int hook(FileStep step, void* context) {
        SideFileWatch& watch = *static_cast<SideFileWatch*>(context);
        if (step != FileStep::kRemove) return 0;
        watch.retired = true;
        watch.besideFile = exists(sideOf(watch.file));
        watch.besideLink = exists(sideOf(watch.link));
        return 0;
    }
};

// Locks through `path`, reads, saves `text` whatever it read, and tells what
// it read; the side file's place as the save retires it goes to `watch`.
std::string readThenSave(const std::string& path, const std::string& text, SideFileWatch& watch) {
    FileStepHookScope hook(SideFileWatch::hook, &watch);
    return test::readThenSave(path, text);
}

// ---- one side file for every name ----------------------------------------------------------

// A save through one name killed in its rewrite leaves a torn file; a lock
// through the other name restores the killed save's text from the side file
// beside the real file, and a save through it then is what a lock through
// the first name reads. The later save is a partial revert (the killed
// save's first pieces, the old text after): a lock that found the killed
// save's side file still whole beside it, left there by a lock through a
// name that never saw it, would take the later text for that save cut
// short and put the killed save over an acknowledged one.
TEST(SymbolicLink, ASaveKilledThroughOneNameIsRestoredThroughTheOtherAndNoLaterSaveIsUndone) {
    const std::string before = documentOf(60, "old");
    const std::string killed = documentOf(60, "new");
    const std::string later = killed.substr(0, 2 * sidefile::kPiece) + before.substr(2 * sidefile::kPiece);
    for (const Layout& layout : kLayouts) {
        for (const bool killedThroughLink : {false, true}) {
            SCOPED_TRACE(std::string(layout.name) + (killedThroughLink ? ", killed through the link"
                                                                       : ", killed through the real path"));
            TempDir dir;
            Linked linked;
            ASSERT_NO_FATAL_FAILURE(makeLinked(dir, layout, before, linked));
            const std::string& first = killedThroughLink ? linked.link : linked.file;
            const std::string& second = killedThroughLink ? linked.file : linked.link;

            ASSERT_NO_FATAL_FAILURE(
                crashAfterSideFile(first, killed, kKilledSaves[0].at, kKilledSaves[0].occurrence));
            const std::string torn = readFile(linked.file);
            ASSERT_TRUE(torn != before && torn != killed) << "the rewrite was not cut short";
            EXPECT_TRUE(exists(sideOf(linked.file)) && readFile(sideOf(linked.file)).size() > killed.size())
                << "no whole side file beside the real file";
            if (layout.linkAtName) {
                EXPECT_FALSE(exists(sideOf(linked.link))) << "a side file beside the link";
            }

            SideFileWatch watch{linked.file, linked.link};
            EXPECT_TRUE(readThenSave(second, later, watch) == killed) << "the torn file was read";
            EXPECT_TRUE(watch.retired && watch.besideFile) << "the save's side file was not beside the file";
            if (layout.linkAtName) {
                EXPECT_FALSE(watch.besideLink) << "the save's side file was beside the link";
            }
            EXPECT_TRUE(textUnderLock(first) == later) << "the later save was undone";
            EXPECT_TRUE(readFile(linked.file) == later);
            EXPECT_FALSE(exists(sideOf(linked.file)));
            EXPECT_FALSE(exists(sideOf(linked.link)));
        }
    }
}

// The file's directory lets no one else in; the link's lets everyone in. A
// save through the link keeps its text where only those who may reach the
// file can read it: its side file lies in the file's directory, and
// nothing of it in the link's.
TEST(SymbolicLink, ASaveThroughALinkKeepsItsSideFileInTheFilesOwnDirectory) {
    if (geteuid() != 0) GTEST_SKIP() << "looking as another user needs root";
    TempDir dir;
    Linked linked;
    ASSERT_NO_FATAL_FAILURE(makeLinked(dir, kLayouts[0], documentOf(60, "old"), linked));
    ASSERT_EQ(::chmod(linked.root.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((linked.root + "/d").c_str(), 0700), 0);

    ASSERT_NO_FATAL_FAILURE(crashAfterSideFile(linked.link, documentOf(60, "new"), kKilledSaves[0].at,
                                               kKilledSaves[0].occurrence));
    EXPECT_TRUE(exists(sideOf(linked.file))) << "the side file is not in the file's directory";
    EXPECT_EQ(namesIn(linked.root + "/e"), std::vector<std::string>{"cfg"}) << "a side file beside the link";
    EXPECT_EQ(inChild([&] {
                  if (!become(kNobody, 0)) return 10;
                  const int beside = ::open(sideOf(linked.link).c_str(), O_RDONLY | O_CLOEXEC);
                  if (beside >= 0) ::close(beside);
                  return beside >= 0 ? 1 : 0;
              }),
              0)
        << "another user reads the killed save's text beside the link";
}

// ---- a link that points nowhere ----------------------------------------------------------

// The path names nothing once the link is removed or re-pointed: the file
// held is kept, and a save rewrites it in place, making no side file, since
// no other holder could find one.
TEST(SymbolicLink, ALinkThatPointsNowhereKeepsTheHeldFileSavedInPlace) {
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(60, "new");
    struct Case {
        const char* name;
        const char* target;  // null: the link is removed
    } const cases[] = {
        {"removed", nullptr},
        {"to a name that holds nothing", "../d/gone"},
        {"through the file as if it were a directory", "../d/cfg/x"},
        {"to itself", "cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Linked linked;
        ASSERT_NO_FATAL_FAILURE(makeLinked(dir, kLayouts[0], before, linked));
        LockableFile holder(linked.link.c_str(), false);
        // Locked once through the link while it named the file.
        holder.lock();
        holder.unlock();
        ASSERT_EQ(::unlink(linked.link.c_str()), 0);
        if (c.target != nullptr) {
            ASSERT_EQ(::symlink(c.target, linked.link.c_str()), 0);
        }

        int sideFileSteps = 0;
        {
            FileStepHookScope hook(
                [](FileStep step, void* context) {
                    if (step == FileStep::kCreate || step == FileStep::kRename) ++*static_cast<int*>(context);
                    return 0;
                },
                &sideFileSteps);
            holder.lock();
            std::string seen;
            holder.read(seen);
            EXPECT_TRUE(seen == before);
            holder.write(saved.data(), saved.data() + saved.size());
            holder.unlock();
        }
        EXPECT_TRUE(readFile(linked.file) == saved) << "the held file was not saved";
        EXPECT_EQ(sideFileSteps, 0) << "a side file was made";
        EXPECT_EQ(namesIn(linked.root + "/d"), std::vector<std::string>{"cfg"});
        EXPECT_EQ(namesIn(linked.root + "/e"),
                  c.target != nullptr ? std::vector<std::string>{"cfg"} : std::vector<std::string>{});
    }
}

// ---- an edit renamed over the real path ------------------------------------------------------

// An editor saves by renaming its file over the real path while a holder
// uses the file through a link: the holder's next lock takes the file the
// path now names, and its save goes there, through the side file beside it.
TEST(SymbolicLink, AFileRenamedOverTheRealPathIsTakenThroughTheLink) {
    const std::string edited = documentOf(60, "edited");
    const std::string saved = documentOf(60, "saved");
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        TempDir dir;
        Linked linked;
        ASSERT_NO_FATAL_FAILURE(makeLinked(dir, layout, documentOf(60, "old"), linked));
        LockableFile holder(linked.link.c_str(), false);
        holder.lock();
        holder.unlock();
        replaceByRename(linked.file, edited);

        SideFileWatch watch{linked.file, linked.link};
        {
            FileStepHookScope hook(SideFileWatch::hook, &watch);
            holder.lock();
            std::string seen;
            holder.read(seen);
            EXPECT_TRUE(seen == edited) << "the lock kept the file it held";
            holder.write(saved.data(), saved.data() + saved.size());
            holder.unlock();
        }
        EXPECT_TRUE(readFile(linked.file) == saved) << "the save did not reach the file the path names";
        EXPECT_TRUE(watch.retired && watch.besideFile) << "the save's side file was not beside the file";
        if (layout.linkAtName) {
            EXPECT_FALSE(watch.besideLink) << "the save's side file was beside the link";
        }
        EXPECT_TRUE(textUnderLock(linked.link) == saved);
    }
}

// ---- messages ----------------------------------------------------------------------

// A file replaced while held through a link: the save is refused naming the
// link, the path the caller gave, and nothing reaches the new file.
TEST(SymbolicLink, ASaveRefusedThroughALinkNamesTheLink) {
    const std::string edited = documentOf(60, "edited");
    const std::string saved = documentOf(60, "saved");
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        TempDir dir;
        Linked linked;
        ASSERT_NO_FATAL_FAILURE(makeLinked(dir, layout, documentOf(60, "old"), linked));
        LockableFile holder(linked.link.c_str(), false);
        holder.lock();
        replaceByRename(linked.file, edited);
        const Payload payload = expectQverr([&] { holder.write(saved.data(), saved.data() + saved.size()); });
        holder.unlock();
        EXPECT_EQ(payload.code(), kEndOfData);
        EXPECT_EQ(payload.orderedData(),
                  (std::vector<std::string>{
                      commentElement("File was replaced by another file; reload it and save again"),
                      pathUsage(linked.link)}));
        EXPECT_TRUE(readFile(linked.file) == edited);
        EXPECT_FALSE(exists(sideOf(linked.file)));
    }
}

// A lock through a link that cannot settle the whole save left under the
// side file's name (the file's sync before letting a stale one go fails, or
// the side file cannot be read) names the file by the link and the side
// file by a name a user finds it under: the link's path, the link at the
// file's name followed as its text says; the side file stays whole for the
// next lock, which settles it.
TEST(SymbolicLink, ALockFailingThroughALinkNamesTheLinkAndTheSideFileByANameItIsFoundUnder) {
    const std::string before = documentOf(60, "old");
    const std::string killed = documentOf(60, "new");
    struct Case {
        const char* name;
        const KilledSave& save;
        FileStep failing;
        bool namesSideFile;  // the path usage: the side file's, else the link's
    } const cases[] = {
        {"the sync before letting a stale save go fails", kKilledSaves[1], FileStep::kSync, false},
        {"the side file cannot be read", kKilledSaves[0], FileStep::kRead, true},
    };
    for (const Layout& layout : kLayouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layout.name) + ", " + c.name);
            TempDir dir;
            Linked linked;
            ASSERT_NO_FATAL_FAILURE(makeLinked(dir, layout, before, linked));
            const std::string side = sideOf(linked.file);
            const std::string shown =
                sideOf(layout.linkAtName ? linked.root + "/e/../d/cfg" : linked.link);
            ASSERT_NO_FATAL_FAILURE(crashAfterSideFile(linked.file, killed, c.save.at, c.save.occurrence));
            const std::string whole = readFile(side);
            const std::string comment =
                c.namesSideFile
                    ? "Side file " + shown +
                          " cannot be judged now (it cannot be read: Input/output error); it may hold an "
                          "interrupted save of " +
                          linked.link +
                          ", so it is left as it is, and nothing is read or written. Try again: that may "
                          "succeed"
                    : "Failed to fsync file " + linked.link + " (Input/output error), so side file " + shown +
                          ", which a power loss may yet need, is left as it is. Try again: that may succeed";

            struct Failing {
                FileStep step;
            } failing{c.failing};
            Payload payload = expectQverr([&] {
                FileStepHookScope hook(
                    [](FileStep step, void* context) {
                        return step == static_cast<Failing*>(context)->step ? EIO : 0;
                    },
                    &failing);
                textUnderLock(linked.link);
            });
            EXPECT_EQ(payload.code(), kEndOfData);
            EXPECT_EQ(payload.errorNumber(), EIO);
            EXPECT_EQ(payload.orderedData(),
                      (std::vector<std::string>{commentElement(comment),
                                                pathUsage(c.namesSideFile ? shown : linked.link)}));
            EXPECT_TRUE(readFile(side) == whole) << "the side file was not left as it was";
            EXPECT_TRUE(textUnderLock(linked.link) == killed);
            EXPECT_FALSE(exists(side));
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
