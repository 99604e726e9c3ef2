// Saves while the path names nothing: a link on the way to the file removed
// and made again (as a deploy script does) between the lock and the save.
// The save goes in place, as it must, but the directory the lock holds is
// the one the path leads to again once the link is back: what the lock left
// under the side file's name there guards this save as it guards any other.
#include <fcntl.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

constexpr std::int32_t kEndOfData = -52012;

// How a save beside the lodger's whole save ends.
enum class Outcome {
    kSaved,
    kUndone,      // refused: the left save would take it for its own rewrite cut short
    kUnreadable,  // refused: the left save cannot be read by the saver
};

// The file R/d/qvorvel.config, in a sticky directory, used through a link
// among its directories, R/e -> d. The lodger's save, killed once the file
// held its text, is left under the side file's name: a whole save that the
// neighbour may neither remove (the directory is sticky) nor write (0644,
// or 0600 where the neighbour may not even read it). The neighbour locks
// through the link, reads, then the link goes (the path names nothing) and
// the neighbour saves. A text the left save would take for its rewrite cut
// short is refused, naming the side file by the path given, as it is when
// the path names the file; so is any text beside a save the neighbour
// cannot read. Once the link is back, the next lock through it reads the
// text that stands: the lodger's where the save was refused, the
// neighbour's where it went.
TEST(UnfollowedSave, ASaveWhileThePathNamesNothingIsRefusedBesideAWholeSaveThatWouldUndoIt) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    const std::string t = documentOf(80, "t");
    const std::string c = documentOf(20, "c");
    struct Case {
        const char* name;
        mode_t sideMode;    // of the lodger's side file
        std::string saved;  // by the neighbour
        Outcome outcome;
        uid_t next;  // who locks next, and can read the side file
    } const cases[] = {
        {"a prefix of its text, over an empty file", 0644, t.substr(0, 5000), Outcome::kUndone, kNeighbour},
        {"another text", 0644, c, Outcome::kSaved, kNeighbour},
        {"any text beside a side file the saver cannot read", 0600, c, Outcome::kUnreadable, kLodger},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        const std::string root = realPathOf(dir.path());
        ASSERT_FALSE(root.empty());
        ASSERT_EQ(::chmod(root.c_str(), 0777), 0);
        const std::string directory = root + "/d";
        const std::string link = root + "/e";
        ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(directory.c_str(), 01777), 0);
        const std::string file = directory + "/qvorvel.config";
        writeFile(file, "");
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        ASSERT_EQ(::symlink("d", link.c_str()), 0);
        const std::string path = link + "/qvorvel.config";

        crashAfterSideFile(path, t, FileStep::kRemove, 1, [] { return become(kLodger, 0); });
        ASSERT_TRUE(readFile(file) == t);
        const std::string side = sideOf(file);
        ASSERT_EQ(::chmod(side.c_str(), k.sideMode), 0);
        const std::string left = readFile(side);
        struct stat leftInfo;
        ASSERT_EQ(::lstat(side.c_str(), &leftInfo), 0);

        const bool refused = k.outcome != Outcome::kSaved;
        ::testing::internal::CaptureStderr();
        const int code = inChild([&] {
            if (!become(kNeighbour, 0)) return 64;
            int problems = 0;
            LockableFile holder(path.c_str(), false);
            holder.lock();
            if (k.outcome == Outcome::kUnreadable) {
                if (!readRefusedAsUnreadable(holder, path, kLodger)) problems |= 1;
            } else {
                std::string seen;
                holder.read(seen);
                if (seen != t) problems |= 1;
            }
            // A deploy script takes the link away: the path names nothing.
            if (::unlink(link.c_str()) != 0) return 65;
            try {
                holder.write(k.saved.data(), k.saved.data() + k.saved.size());
                if (refused) problems |= 2;
            } catch (const qverr::Exception& error) {
                const Payload payload(error);
                const std::string owner = "Side file " + sideOf(path) + " of user " + std::to_string(kLodger);
                const std::string comment =
                    k.outcome == Outcome::kUndone
                        ? owner +
                              " can be neither removed nor made inert, and the next lock would take this "
                              "text for that save cut short and put the save's text over it. Ask user " +
                              std::to_string(kLodger) + " (its owner) or root to remove it, then save again"
                        : owner +
                              " cannot be read by this user, and may hold an interrupted save that only a "
                              "user who can read it can restore. Lock the file as such a user, or remove the "
                              "side file, and save again";
                const std::vector<std::string> expected{commentElement(comment), pathUsage(sideOf(path))};
                if (!refused || payload.code() != kEndOfData || payload.orderedData() != expected) {
                    std::fprintf(stderr, "the save failed otherwise: %s\n", payload.text().c_str());
                    problems |= 4;
                }
            }
            holder.unlock();
            return problems;
        });
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 0) << "a sum of 1: the lock's read was not as expected, 2: saved where the next lock "
                              "undoes it or cannot judge it, 4: another outcome of the save; 64: could not "
                              "become the neighbour, 65: could not remove the link\n"
                           << printed;
        EXPECT_TRUE(readFile(file) == (refused ? t : k.saved))
            << "a refused save wrote the file, or a save went elsewhere";
        struct stat after;
        ASSERT_EQ(::lstat(side.c_str(), &after), 0) << "the lodger's side file was removed";
        EXPECT_EQ(after.st_ino, leftInfo.st_ino) << "the lodger's side file was replaced";
        EXPECT_TRUE(readFile(side) == left) << "the lodger's side file changed";

        // The link made again: the next lock through it.
        ASSERT_EQ(::symlink("d", link.c_str()), 0);
        EXPECT_EQ(inChild([&] {
                      if (!become(k.next, 0)) return 10;
                      return textUnderLock(path) == (refused ? t : k.saved) ? 0 : 1;
                  }),
                  0)
            << "1: the next lock read another text than the one that stands (a save undone, or one "
               "acknowledged over what it could not judge), 10: could not become that user";
        EXPECT_TRUE(readFile(file) == (refused ? t : k.saved));
    }
}

// Fails the file's second write of a save, once its side file is named.
int failTheRewrite(FileStep step, void* context) {
    int& writesLeft = *static_cast<int*>(context);
    if (step == FileStep::kRename) writesLeft = 2;
    return step == FileStep::kWrite && writesLeft > 0 && --writesLeft == 0 ? EIO : 0;
}

// A save whose rewrite failed part-way leaves its whole side file for this
// holder to finish. Saved again under the same lock while a link on the
// path is gone, the text goes in place; were that side file left whole
// beside it, the next lock would take a text made of its pieces (a prefix
// of its text, over an empty file) for its rewrite cut short and put the
// failed save's text over the one acknowledged. So the failed save is
// finished first, as it is before any other save, and its side file goes.
TEST(UnfollowedSave, ASaveOfThisHoldersThatFailedPartWayIsFinishedBeforeASaveWhileThePathNamesNothing) {
    const std::string t = documentOf(80, "t");
    const std::string prefix = t.substr(0, 5000);
    TempDir dir;
    const std::string root = realPathOf(dir.path());
    ASSERT_FALSE(root.empty());
    const std::string directory = root + "/d";
    const std::string link = root + "/e";
    ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
    const std::string file = directory + "/qvorvel.config";
    writeFile(file, "");
    ASSERT_EQ(::symlink("d", link.c_str()), 0);
    const std::string path = link + "/qvorvel.config";

    LockableFile holder(path.c_str(), false);
    holder.lock();
    std::string seen;
    holder.read(seen);
    ASSERT_EQ(seen, "");
    {
        int writesLeft = 0;
        FileStepHookScope hook(failTheRewrite, &writesLeft);
        const Payload payload = expectQverr([&] { holder.write(t.data(), t.data() + t.size()); });
        EXPECT_EQ(payload.code(), kEndOfData);
    }
    ASSERT_TRUE(readFile(file) != t && readFile(file) != "") << "the failed save did not tear the file";
    ASSERT_TRUE(exists(sideOf(file))) << "the failed save left no side file";
    // A deploy script takes the link away: the path names nothing.
    ASSERT_EQ(::unlink(link.c_str()), 0);
    EXPECT_NO_THROW(holder.write(prefix.data(), prefix.data() + prefix.size()));
    holder.unlock();
    EXPECT_TRUE(readFile(file) == prefix);
    EXPECT_FALSE(exists(sideOf(file))) << "the failed save's side file is left whole";

    // The link made again: the next lock through it reads the text saved.
    ASSERT_EQ(::symlink("d", link.c_str()), 0);
    EXPECT_TRUE(textUnderLock(path) == prefix) << "the acknowledged save was undone";
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
