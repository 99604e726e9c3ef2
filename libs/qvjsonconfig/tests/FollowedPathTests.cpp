// A configuration file reached by ways that a name resolved once would not
// lead back to: through another mount namespace's root, from a working
// directory below one this process may not search, through a directory
// renamed while the lock is held, through a chain of links or the file's
// own /proc/self/fd name. Every way finds the one side file beside the
// file, so that a save cut short through one is restored through another
// and no later save is undone, and no lock takes one file for another
// until it times out. A step of following the path that fails for a
// reason that may pass fails the lock (or the save) naming the path and
// the cause, and leaves everything for the next lock; a path that names
// nothing, by a definite answer, keeps the held file, saved in place.
#include <fcntl.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvjsonconfig/afaWrappers/SideFile.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

constexpr std::int32_t kEndOfData = -52012;
constexpr std::int32_t kTimedOut = -52007;

// What a child process that takes a way to the file tells by its exit code.
enum Outcome : int {
    kAsExpected = 0,
    kReadTheTornText = 1,
    kReadAnotherText = 2,
    kLockTimedOut = 3,
    kFailed = 4,
    kMadeASideFile = 5,
    kWayNotTaken = 10,
};
constexpr const char kOutcomes[] =
    "1: the torn text was read, 2: another text was read, 3: the lock timed out, 4: the library failed "
    "otherwise (printed above), 5: a side file was made, 10: the way to the file could not be taken, 99: "
    "something else was thrown";

// A lock that takes one file for another follows it until its time is up:
// short here, so that such a fault fails at once rather than after 5 s.
class ShortFollowTimeLimit {
  public:
    ShortFollowTimeLimit() { testing::setFollowTimeLimit(std::chrono::milliseconds(500)); }
    ~ShortFollowTimeLimit() { testing::setFollowTimeLimit(std::chrono::milliseconds(0)); }
    ShortFollowTimeLimit(const ShortFollowTimeLimit&) = delete;
    ShortFollowTimeLimit& operator=(const ShortFollowTimeLimit&) = delete;
};

// The side files and their parts in `directories`, by their paths.
std::vector<std::string> sideFilesIn(const std::vector<std::string>& directories) {
    std::vector<std::string> found;
    for (const std::string& directory : directories) {
        for (const std::string& name : namesIn(directory)) {
            if (name.find(".saving") != std::string::npos) found.push_back(directory + "/" + name);
        }
    }
    return found;
}

// Counts, at the int `context` points to, the steps that make a side file.
int countSideFileSteps(FileStep step, void* context) {
    if (step == FileStep::kCreate || step == FileStep::kRename) ++*static_cast<int*>(context);
    return 0;
}

// Opens `path` for reading as descriptor `at`.
bool openAs(const std::string& path, int at) {
    const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0 || opened == at) return opened == at;
    const bool moved = ::dup2(opened, at) == at;
    ::close(opened);
    return moved;
}

// The descriptor a process opens its file as, to reach it by /proc/self/fd/N.
constexpr int kOwnDescriptor = 100;

std::string ownDescriptorName() { return "/proc/self/fd/" + std::to_string(kOwnDescriptor); }

// A process that keeps a mount namespace of its own alive, in which a tmpfs
// is mounted on `directory` (private: this namespace never sees it), and
// that holds open the file `name` it made there, so that its
// /proc/<pid>/fd/N leads to it.
class PrivateMount {
  public:
    PrivateMount(const std::string& directory, const std::string& name) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            error_ = errno;
            return;
        }
        holder_ = fork();
        if (holder_ == 0) {
            ::close(ready[0]);
            // Should the test die without ending it.
            alarm(60);
            int said[2] = {0, -1};
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("qvjsonconfig", directory.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0 ||
                (said[1] = ::open((directory + "/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0644)) < 0) {
                said[0] = errno;
            }
            if (::write(ready[1], said, sizeof said) != static_cast<ssize_t>(sizeof said)) _exit(1);
            for (;;) ::pause();
        }
        if (holder_ < 0) {
            error_ = errno;
            ::close(ready[1]);
        } else {
            ::close(ready[1]);
            int said[2] = {EIO, -1};
            ssize_t got;
            do {
                got = ::read(ready[0], said, sizeof said);
            } while (got < 0 && errno == EINTR);
            error_ = got == static_cast<ssize_t>(sizeof said) ? said[0] : EIO;
            held_ = said[1];
        }
        ::close(ready[0]);
    }
    ~PrivateMount() {
        if (holder_ > 0) {
            ::kill(holder_, SIGKILL);
            waitpid(holder_, nullptr, 0);
        }
    }
    PrivateMount(const PrivateMount&) = delete;
    PrivateMount& operator=(const PrivateMount&) = delete;

    // 0, or why the namespace or its mount could not be made.
    int error() const { return error_; }
    // `path` of the namespace, as a process outside it reaches it.
    std::string outside(const std::string& path) const {
        return "/proc/" + std::to_string(holder_) + "/root" + path;
    }
    // The holder's own name of the file it holds open.
    std::string heldName() const {
        return "/proc/" + std::to_string(holder_) + "/fd/" + std::to_string(held_);
    }
    // Makes the calling process (single-threaded, a child) one of the namespace.
    bool enter() const {
        const int space =
            ::open(("/proc/" + std::to_string(holder_) + "/ns/mnt").c_str(), O_RDONLY | O_CLOEXEC);
        if (space < 0) return false;
        const bool entered = ::setns(space, CLONE_NEWNS) == 0;
        ::close(space);
        return entered;
    }

  private:
    pid_t holder_ = -1;
    int held_ = -1;
    int error_ = 0;
};

// A way to the file: the path a process gives, and what that process does
// first (takes on another user, working directory or mount namespace).
struct Route {
    std::string path;
    std::function<bool()> enter;
};

// Two ways to one file, and where its side file must lie.
struct Ways {
    Route one;
    Route other;
    // Done by the process whose save is killed, between its lock and its
    // save: it moves what `one` leads through, so saves are killed through
    // `one` only, and later locks go through `other`.
    std::function<bool()> moving;
    // The file and its side file, as this process reaches them once the
    // killed save has run.
    std::string file;
    std::string side;
    // Directories, as this process reaches them, where no side file may be.
    std::vector<std::string> elsewhere;
    // The file a lock that took one file for another would follow, and the
    // text it keeps.
    std::string decoy;
    std::string decoyText;
    std::unique_ptr<PrivateMount> mount;
};

// Lays down the file with `before` and the ways to it; `refused` says why
// not where the system refuses what that needs. `detail` is the row's own.
using LayWays = void (*)(const TempDir& dir, const std::string& before, const char* detail, Ways& ways,
                         std::string& refused);

// Runs `body` in a child process that takes `route` first, and `act` in
// this process each time the child asks (see inChildPausing); the child's
// exit code, an Outcome.
int through(
    const Route& route, const std::function<int(const Pause&)>& body,
    const std::function<bool()>& act = [] { return true; }) {
    bool acted = false;
    return inChildPausing(
        [&](const Pause& pause) {
            if (route.enter && !route.enter()) return int{kWayNotTaken};
            try {
                return body(pause);
            } catch (const qverr::Exception& error) {
                const Payload payload(error);
                std::fprintf(stderr, "%s\n", payload.text().c_str());
                return int{payload.code() == kTimedOut ? kLockTimedOut : kFailed};
            }
        },
        act, acted);
}

// ---- the ways -------------------------------------------------------------------------------

// A file of another mount namespace, on a tmpfs mounted there on a
// directory of the scratch area: by its plain path inside the namespace,
// through /proc/<pid>/root outside. Outside, this namespace's own file lies
// at the same plain path, under the mount point.
void inAnotherMountNamespace(const TempDir& dir, const std::string& before, const char*, Ways& ways,
                             std::string& refused) {
    if (geteuid() != 0) {
        refused = "a mount namespace of its own needs root";
        return;
    }
    const std::string mountPoint = realPathOf(dir.path()) + "/mnt";
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    const std::string plain = mountPoint + "/cfg";
    ways.decoy = plain;
    ways.decoyText = documentOf(60, "host");
    writeFile(ways.decoy, ways.decoyText, 0644);
    ways.mount = std::make_unique<PrivateMount>(mountPoint, "cfg");
    if (const int error = ways.mount->error()) {
        refused = std::string("no mount namespace with a tmpfs of its own can be made here: ") +
                  std::strerror(error);
        return;
    }
    const PrivateMount* mount = ways.mount.get();
    // The system lets only a process of one thread join a mount namespace
    // (EINVAL otherwise), and some runtimes run a thread of their own in
    // every process (ThreadSanitizer's, say).
    const int joined = inChild([mount] { return mount->enter() ? 0 : errno; });
    if (joined != 0) {
        refused = std::string("a child process cannot join another mount namespace here: ") +
                  (joined > 0 ? std::strerror(joined) : "it died");
        return;
    }
    ways.one = {plain, [mount] { return mount->enter(); }};
    ways.other = {mount->outside(plain), nullptr};
    ways.file = ways.other.path;
    ways.side = sideOf(ways.file);
    ways.elsewhere = {mountPoint};
    writeFile(ways.file, before, 0644);
}

// The file below a directory only root may search, writable by nobody: by
// `relative` from a working directory below it, as nobody; by its absolute
// path, as root.
void belowAnUnsearchableDirectory(const TempDir& dir, const std::string& before, const char* relative,
                                  Ways& ways, std::string& refused) {
    if (geteuid() != 0) {
        refused = "taking on another user needs root";
        return;
    }
    const std::string closed = realPathOf(dir.path()) + "/closed";
    const std::string work = closed + "/work";
    ASSERT_EQ(::mkdir(closed.c_str(), 0700), 0);
    for (const std::string& open : {work, work + "/d"}) {
        ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    }
    ways.file = work + "/" + relative;
    ways.side = sideOf(ways.file);
    writeFile(ways.file, before, 0644);
    ASSERT_EQ(::chown(ways.file.c_str(), kNobody, kNogroup), 0);
    ways.one = {relative, [work] { return ::chdir(work.c_str()) == 0 && become(kNobody, 0); }};
    ways.other = {ways.file, nullptr};
}

// Moves `directory` to `directory`.old and makes a new, empty one in its place.
bool moveAndRemake(const std::string& directory) {
    return ::rename(directory.c_str(), (directory + ".old").c_str()) == 0 &&
           ::mkdir(directory.c_str(), 0755) == 0;
}

// The file d/cfg; what leads to it is moved away once it is locked, d
// renamed to d.old and a new d made.
void movedOnceLocked(const TempDir& dir, const std::string& before, Ways& ways) {
    const std::string root = realPathOf(dir.path());
    ASSERT_EQ(::mkdir((root + "/d").c_str(), 0755), 0);
    writeFile(root + "/d/cfg", before, 0644);
    ways.other = {root + "/d.old/cfg", nullptr};
    ways.file = ways.other.path;
    ways.side = sideOf(ways.file);
    ways.elsewhere = {root, root + "/d"};
}

// Reached as cfg from the working directory d, which follows the rename.
void movedUnderTheWorkingDirectory(const TempDir& dir, const std::string& before, const char*, Ways& ways,
                                   std::string&) {
    ASSERT_NO_FATAL_FAILURE(movedOnceLocked(dir, before, ways));
    const std::string d = realPathOf(dir.path()) + "/d";
    ways.one = {"cfg", [d] { return ::chdir(d.c_str()) == 0; }};
    ways.moving = [d] { return moveAndRemake(d); };
}

// Reached through the link l -> d/cfg, repointed to d.old/cfg.
void movedBehindALink(const TempDir& dir, const std::string& before, const char*, Ways& ways, std::string&) {
    ASSERT_NO_FATAL_FAILURE(movedOnceLocked(dir, before, ways));
    const std::string root = realPathOf(dir.path());
    const std::string link = root + "/l";
    ASSERT_EQ(::symlink("d/cfg", link.c_str()), 0);
    ways.one = {link, nullptr};
    ways.moving = [root, link] {
        return moveAndRemake(root + "/d") && ::unlink(link.c_str()) == 0 &&
               ::symlink("d.old/cfg", link.c_str()) == 0;
    };
}

// The file d/cfg through a chain of links at the final name: a/l1, absolute,
// to b/l2, relative into another directory, to c/l3, relative in its own,
// to c/l4, to the file.
void throughAChainOfLinks(const TempDir& dir, const std::string& before, const char*, Ways& ways,
                          std::string&) {
    const std::string root = realPathOf(dir.path());
    for (const char* name : {"/a", "/b", "/c", "/d"}) ASSERT_EQ(::mkdir((root + name).c_str(), 0755), 0);
    ways.file = root + "/d/cfg";
    ways.side = sideOf(ways.file);
    writeFile(ways.file, before, 0644);
    ASSERT_EQ(::symlink((root + "/b/l2").c_str(), (root + "/a/l1").c_str()), 0);
    ASSERT_EQ(::symlink("../c/l3", (root + "/b/l2").c_str()), 0);
    ASSERT_EQ(::symlink("l4", (root + "/c/l3").c_str()), 0);
    ASSERT_EQ(::symlink("../d/cfg", (root + "/c/l4").c_str()), 0);
    ways.one = {root + "/a/l1", nullptr};
    ways.other = {ways.file, nullptr};
    ways.elsewhere = {root + "/a", root + "/b", root + "/c"};
}

// The file d/cfg by its own /proc/self/fd/N, and by its path.
void throughItsOwnDescriptor(const TempDir& dir, const std::string& before, const char*, Ways& ways,
                             std::string&) {
    const std::string root = realPathOf(dir.path());
    ASSERT_EQ(::mkdir((root + "/d").c_str(), 0755), 0);
    const std::string file = root + "/d/cfg";
    writeFile(file, before, 0644);
    ways.one = {ownDescriptorName(), [file] { return openAs(file, kOwnDescriptor); }};
    ways.other = {file, nullptr};
    ways.file = file;
    ways.side = sideOf(file);
}

struct WayRow {
    const char* name;
    LayWays lay;
    const char* detail;
};
constexpr WayRow kWayRows[] = {
    {"another mount namespace's file: inside by its plain path, outside through /proc/<pid>/root",
     inAnotherMountNamespace, nullptr},
    {"as nobody from a working directory below one it may not search, by cfg; as root by its path",
     belowAnUnsearchableDirectory, "cfg"},
    {"as nobody from a working directory below one it may not search, by d/cfg; as root by its path",
     belowAnUnsearchableDirectory, "d/cfg"},
    {"its directory renamed between the lock and the save, reached from it as the working directory; then "
     "by its new path",
     movedUnderTheWorkingDirectory, nullptr},
    {"its directory renamed between the lock and the save, reached through a link repointed to its new "
     "path; then by that path",
     movedBehindALink, nullptr},
    {"a chain of links at the final name, and the file's path", throughAChainOfLinks, nullptr},
    {"the file's own /proc/self/fd/N, and its path", throughItsOwnDescriptor, nullptr},
};

// ---- one side file for every way ------------------------------------------------------------------

// Kills a save in its rewrite through one way of `row` (`reversed`: the
// other), then locks, reads and saves through the other way, and locks
// again through the first.
void killThroughOneWayLockThroughTheOther(const WayRow& row, bool reversed, std::string& refused) {
    const std::string before = documentOf(60, "old");
    const std::string killed = documentOf(60, "new");
    const std::string later = killed.substr(0, 2 * sidefile::kPiece) + before.substr(2 * sidefile::kPiece);
    TempDir dir;
    Ways ways;
    ASSERT_NO_FATAL_FAILURE(row.lay(dir, before, row.detail, ways, refused));
    if (!refused.empty() || (reversed && ways.moving)) return;
    const Route& first = reversed ? ways.other : ways.one;
    const Route& second = reversed ? ways.one : ways.other;
    // A way moved away leads nowhere afterwards.
    const Route& again = ways.moving ? second : first;

    const KilledSave& applied = kKilledSaves[0];
    ASSERT_NO_FATAL_FAILURE(crashAfterSideFile(first.path, killed, applied.at, applied.occurrence,
                                               CrashSetting{first.enter, ways.moving, ways.side}));
    const std::string torn = readFile(ways.file);
    ASSERT_TRUE(torn != before && torn != killed) << "the rewrite was not cut short";
    EXPECT_GT(readFile(ways.side).size(), killed.size()) << "no whole side file beside the file";
    EXPECT_EQ(sideFilesIn(ways.elsewhere), std::vector<std::string>{}) << "the killed save's side file";

    bool retired = false;
    bool retiredBeside = false;
    std::vector<std::string> strays;
    const int saved = through(
        second,
        [&](const Pause& pause) {
            LockableFile file(second.path.c_str(), false);
            file.lock();
            std::string seen;
            file.read(seen);
            {
                // Where the save's side file lies as the save retires it.
                Pause asking = pause;
                FileStepHookScope hook(
                    [](FileStep step, void* context) {
                        if (step == FileStep::kRemove) static_cast<const Pause*>(context)->ask();
                        return 0;
                    },
                    &asking);
                file.write(later.data(), later.data() + later.size());
            }
            file.unlock();
            return int{seen == killed ? kAsExpected : seen == torn ? kReadTheTornText : kReadAnotherText};
        },
        [&] {
            retired = true;
            retiredBeside = exists(ways.side);
            strays = sideFilesIn(ways.elsewhere);
            return true;
        });
    EXPECT_EQ(saved, kAsExpected) << kOutcomes;
    EXPECT_TRUE(retired && retiredBeside) << "the later save's side file was not beside the file";
    EXPECT_EQ(strays, std::vector<std::string>{}) << "the later save's side file";

    EXPECT_EQ(through(again,
                      [&](const Pause&) {
                          return int{textUnderLock(again.path) == later ? kAsExpected : kReadAnotherText};
                      }),
              kAsExpected)
        << "the later save was undone; " << kOutcomes;
    EXPECT_TRUE(readFile(ways.file) == later);
    EXPECT_FALSE(exists(ways.side));
    EXPECT_EQ(sideFilesIn(ways.elsewhere), std::vector<std::string>{});
    if (!ways.decoy.empty()) {
        EXPECT_TRUE(readFile(ways.decoy) == ways.decoyText) << "this namespace's own file was changed";
    }
}

// A save through one way killed in its rewrite leaves a torn file; a lock
// through the other way reads the killed save's text, restored from the
// one side file beside the file, and a save through it then is what a lock
// through the first way reads (or through the other, where the first was
// moved away). The later save is a partial revert (the
// killed save's first pieces, the old text after): a lock that found the
// killed save's side file still whole, left by a lock that never saw it,
// would take the later text for that save cut short and put the killed
// save over an acknowledged one. No side file lies anywhere but beside the
// file, and no lock takes one file for another until it times out.
TEST(FollowedPath, ASaveKilledThroughOneWayIsRestoredThroughAnotherAndNoLaterSaveIsUndone) {
    ShortFollowTimeLimit limit;
    std::string notRun;
    for (const WayRow& row : kWayRows) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(row.name) +
                         (reversed ? "; killed through the second way" : "; killed through the first way"));
            std::string refused;
            killThroughOneWayLockThroughTheOther(row, reversed, refused);
            if (!refused.empty()) {
                notRun += std::string(row.name) + ": " + refused + ". ";
                break;
            }
        }
    }
    if (!notRun.empty()) GTEST_SKIP() << "Not run: " << notRun;
}

// ---- a file reached only through a magic link --------------------------------------------------

// Another mount namespace's file by its holder's /proc/<pid>/fd/N, whose
// text names this namespace's own file at the same path.
void byItsHoldersDescriptorInAnotherNamespace(const TempDir& dir, const std::string& before, const char*,
                                              Ways& ways, std::string& refused) {
    ASSERT_NO_FATAL_FAILURE(inAnotherMountNamespace(dir, before, nullptr, ways, refused));
    if (!refused.empty()) return;
    ways.one = {ways.mount->heldName(), nullptr};
    ways.elsewhere.push_back(ways.mount->outside(ways.elsewhere.front()));
}

// The file d/cfg by its /proc/self/fd/N, once the name it was opened by is
// gone: the text names nothing.
void byADescriptorWhoseNameIsGone(const TempDir& dir, const std::string& before, const char*, Ways& ways,
                                  std::string&) {
    const std::string root = realPathOf(dir.path());
    ASSERT_EQ(::mkdir((root + "/d").c_str(), 0755), 0);
    ways.file = root + "/d/cfg";
    writeFile(ways.file, before, 0644);
    const std::string opened = root + "/d/opened";
    ASSERT_EQ(::link(ways.file.c_str(), opened.c_str()), 0);
    ways.one = {ownDescriptorName(),
                [opened] { return openAs(opened, kOwnDescriptor) && ::unlink(opened.c_str()) == 0; }};
    ways.elsewhere = {root + "/d"};
}

// The file held, reached only through a magic link at the path's final
// name whose text leads to no name of it here. No other holder could find
// a side file beside it: the save goes in place, making none, and the lock
// neither takes the file the text names for one renamed over the path
// (following it until it times out) nor touches it.
TEST(FollowedPath, AFileReachedOnlyThroughAMagicLinkIsSavedInPlaceWithoutTimingOut) {
    const WayRow rows[] = {
        {"another mount namespace's file by its holder's /proc/<pid>/fd/N",
         byItsHoldersDescriptorInAnotherNamespace, nullptr},
        {"the file's /proc/self/fd/N, the name it was opened by gone", byADescriptorWhoseNameIsGone, nullptr},
    };
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(60, "saved");
    ShortFollowTimeLimit limit;
    std::string notRun;
    for (const WayRow& row : rows) {
        SCOPED_TRACE(row.name);
        [&] {
            TempDir dir;
            Ways ways;
            std::string refused;
            ASSERT_NO_FATAL_FAILURE(row.lay(dir, before, row.detail, ways, refused));
            if (!refused.empty()) {
                notRun += std::string(row.name) + ": " + refused + ". ";
                return;
            }
            EXPECT_EQ(through(ways.one,
                              [&](const Pause&) {
                                  int sideFileSteps = 0;
                                  FileStepHookScope hook(countSideFileSteps, &sideFileSteps);
                                  LockableFile file(ways.one.path.c_str(), false);
                                  file.lock();
                                  std::string seen;
                                  file.read(seen);
                                  file.write(saved.data(), saved.data() + saved.size());
                                  file.unlock();
                                  if (seen != before) return int{kReadAnotherText};
                                  return int{sideFileSteps == 0 ? kAsExpected : kMadeASideFile};
                              }),
                      kAsExpected)
                << kOutcomes;
            EXPECT_TRUE(readFile(ways.file) == saved) << "the held file was not saved";
            EXPECT_EQ(sideFilesIn(ways.elsewhere), std::vector<std::string>{});
            if (!ways.decoy.empty()) {
                EXPECT_TRUE(readFile(ways.decoy) == ways.decoyText)
                    << "this namespace's own file was changed";
            }
        }();
    }
    if (!notRun.empty()) GTEST_SKIP() << "Not run: " << notRun;
}

// ---- a step of following that fails for a reason that may pass ----------------------------------

// `what` of following the path failed for `error`, as a lock or a save says.
std::vector<std::string> cannotFollow(const std::string& path, const std::string& what, int error) {
    return {commentElement("Failed to follow the path to the file it names (" + what + ": " +
                           std::strerror(error) + "). Try again: that may succeed"),
            pathUsage(path)};
}

// How the lock's path reaches the file d/cfg.
enum class Reach {
    kName,       // d/cfg itself
    kLink,       // e/cfg -> ../d/cfg
    kMagicLink,  // /proc/self/fd/N, the name it was opened by gone
};

// Every step of a lock's following of the path, failed as it may fail for
// a while: the lock fails naming the path given and the cause, reads and
// writes nothing, and leaves the whole save of a save killed in its
// rewrite for the next lock, which restores it. Through e/cfg -> ../d/cfg
// the steps come in this order: the look at the file held, the open of e,
// the look at cfg there, the link's read, the open of ../d, the look at
// cfg there. A path that names the file only through a magic link is then
// looked at as the kernel follows it, its 7th step. Out of descriptors for
// real, the open of the directory fails, or, with one left, the open of
// the directory the link leads to.
TEST(FollowedPath, AStepOfFollowingThatFailsForAReasonThatMayPassFailsTheLockAndLeavesTheSaveForTheNextLock) {
    struct Row {
        const char* name;
        Reach reach;
        int call;  // the kFollow call failed, from 1; 0: out of descriptors but `keepFree`
        int keepFree;
        int error;
        const char* what;
    } const rows[] = {
        {"the look at the file held", Reach::kLink, 1, 0, EIO, "the file held cannot be looked at"},
        {"the open of its directory", Reach::kLink, 2, 0, EIO, "its directory cannot be opened"},
        {"the look at the link's name", Reach::kLink, 3, 0, ESTALE,
         "its name cannot be looked at in its directory"},
        {"the link's read", Reach::kLink, 4, 0, EIO, "a symbolic link on its way cannot be read"},
        {"the open of the directory the link leads to", Reach::kLink, 5, 0, ENOMEM,
         "the directory a symbolic link on its way leads to cannot be opened"},
        {"the look at the name the link leads to", Reach::kLink, 6, 0, EIO,
         "its name cannot be looked at in its directory"},
        {"the look at the path the kernel follows", Reach::kMagicLink, 7, 0, EIO, "it cannot be looked at"},
        {"out of descriptors: the open of its directory", Reach::kName, 0, 0, EMFILE,
         "its directory cannot be opened"},
        {"out of descriptors: the open of the directory the link leads to", Reach::kLink, 0, 1, EMFILE,
         "the directory a symbolic link on its way leads to cannot be opened"},
    };
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        Linked linked;
        ASSERT_NO_FATAL_FAILURE(makeLinked(dir, kLayouts[0], before, linked));
        const std::string& root = linked.root;
        const std::string& file = linked.file;
        KilledInItsRewrite killed;
        ASSERT_NO_FATAL_FAILURE(killInItsRewrite(file, saved, killed));
        std::string path = row.reach == Reach::kLink ? linked.link : file;
        int opened = -1;
        if (row.reach == Reach::kMagicLink) {
            const std::string other = root + "/d/opened";
            ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
            opened = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(opened, 0);
            ASSERT_EQ(::unlink(other.c_str()), 0);
            path = "/proc/self/fd/" + std::to_string(opened);
        }

        {
            LockableFile locker(path.c_str(), false);
            StepFault fault{FileStep::kFollow, row.call, row.error};
            FileStepHookScope hook(row.call != 0 ? failStep : nullptr, &fault);
            bool full = true;
            const Payload payload = [&] {
                std::optional<OutOfDescriptors> out;
                if (row.call == 0) full = out.emplace(row.keepFree).full();
                return expectQverr([&] { locker.lock(); });
            }();
            EXPECT_TRUE(full) << "the descriptors could not be used up";
            EXPECT_EQ(payload.code(), kEndOfData);
            EXPECT_EQ(payload.errorNumber(), row.error);
            EXPECT_EQ(payload.orderedData(), cannotFollow(path, row.what, row.error)) << payload.text();
        }
        if (opened >= 0) ::close(opened);
        expectLeftAsItIs(killed);
        expectRestoredByTheNextLock(killed);
    }
}

// A save's own steps of following the path through e/cfg -> ../d/cfg,
// failed as they may fail for a while: the look at the path before it
// writes (whether another file was renamed over it), the look at the
// file's name in the directory held, and the look at the path once the
// rewrite is done. Each fails the save naming the path and the cause;
// before the rewrite nothing is written, in place or beside, and after it
// the text stands, its side file gone.
TEST(FollowedPath, ASaveWhoseFollowingFailsForAReasonThatMayPassFailsNamingTheCause) {
    struct Row {
        const char* name;
        int call;  // the save's kFollow call failed, from 1
        int error;
        const char* what;
        bool written;
    } const rows[] = {
        {"the look at the path", 1, EIO, "it cannot be looked at", false},
        {"the look at its name in the directory held", 2, EIO,
         "its name cannot be looked at in its directory", false},
        {"the look at the path after the rewrite", 3, ESTALE, "it cannot be looked at", true},
    };
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        Linked linked;
        ASSERT_NO_FATAL_FAILURE(makeLinked(dir, kLayouts[0], before, linked));
        const std::string& file = linked.file;
        const std::string& link = linked.link;
        {
            LockableFile locker(link.c_str(), false);
            locker.lock();
            StepFault fault{FileStep::kFollow, row.call, row.error};
            const Payload payload = [&] {
                FileStepHookScope hook(failStep, &fault);
                return expectQverr([&] { locker.write(saved.data(), saved.data() + saved.size()); });
            }();
            locker.unlock();
            EXPECT_EQ(payload.code(), kEndOfData);
            EXPECT_EQ(payload.errorNumber(), row.error);
            EXPECT_EQ(payload.orderedData(), cannotFollow(link, row.what, row.error)) << payload.text();
        }
        const std::string& expected = row.written ? saved : before;
        EXPECT_TRUE(readFile(file) == expected) << (row.written ? "the text saved" : "the text kept");
        EXPECT_EQ(namesIn(linked.root + "/d"), std::vector<std::string>{"cfg"});
        EXPECT_EQ(namesIn(linked.root + "/e"), std::vector<std::string>{"cfg"});
        EXPECT_TRUE(textUnderLock(link) == expected);
    }
}

// A save whose rewrite fails part-way leaves its side file for the
// holder's next read, which finishes it and looks at the file's name in
// the directory held first. Where that look fails for a reason that may
// pass, the read fails naming the path and the cause, and leaves the side
// file whole and the file torn; the read after it restores the save.
TEST(FollowedPath, AReadFinishingASaveCutShortUnderTheLockFailsWhereItCannotLookAtTheName) {
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    TempDir dir;
    Linked linked;
    ASSERT_NO_FATAL_FAILURE(makeLinked(dir, kLayouts[0], before, linked));
    const std::string& file = linked.file;
    const std::string& link = linked.link;
    const std::string side = sideOf(file);

    LockableFile locker(link.c_str(), false);
    locker.lock();
    {
        // The file's second chunk fails, once the side file is named.
        struct Rewrite {
            bool named = false;
            int writes = 0;
        } rewrite;
        FileStepHookScope hook(
            [](FileStep step, void* context) {
                Rewrite& now = *static_cast<Rewrite*>(context);
                if (step == FileStep::kRename) now.named = true;
                return now.named && step == FileStep::kWrite && ++now.writes == 2 ? EIO : 0;
            },
            &rewrite);
        expectQverr([&] { locker.write(saved.data(), saved.data() + saved.size()); });
    }
    const std::string torn = readFile(file);
    ASSERT_TRUE(torn != before && torn != saved) << "the rewrite was not cut short";
    struct stat whole;
    ASSERT_EQ(::lstat(side.c_str(), &whole), 0) << "no side file left";
    const std::string wholeBytes = readFile(side);

    StepFault fault{FileStep::kFollow, 1, EIO};
    const Payload payload = [&] {
        FileStepHookScope hook(failStep, &fault);
        std::string text;
        return expectQverr([&] { locker.read(text); });
    }();
    EXPECT_EQ(payload.code(), kEndOfData);
    EXPECT_EQ(payload.errorNumber(), EIO);
    EXPECT_EQ(payload.orderedData(), cannotFollow(link, "its name cannot be looked at in its directory", EIO))
        << payload.text();
    struct stat left;
    ASSERT_EQ(::lstat(side.c_str(), &left), 0) << "the side file was removed";
    EXPECT_EQ(left.st_ino, whole.st_ino) << "the side file was replaced";
    EXPECT_TRUE(readFile(side) == wholeBytes) << "the side file was changed";
    EXPECT_TRUE(readFile(file) == torn) << "the file was changed";

    std::string text;
    locker.read(text);
    locker.unlock();
    EXPECT_TRUE(text == saved) << "the save was not restored";
    EXPECT_FALSE(exists(side));
}

// ---- definite answers ---------------------------------------------------------------------------

// A path that names nothing once the file is held, by a definite answer at
// its directory p/d: removed or renamed away, replaced by a file (ENOTDIR)
// or by a link to itself (ELOOP), or below a directory the user who holds
// the file may no longer search (EACCES). The held file is kept, and a
// save rewrites it in place, making no side file, since no other holder
// could find one.
TEST(FollowedPath, APathWhoseDirectoryNamesNothingKeepsTheHeldFileSavedInPlace) {
    struct Row {
        const char* name;
        bool nobody;  // held by nobody, who owns p, d and the file; else by root
        // Makes p/d below the scratch directory `root` name nothing.
        bool (*away)(const std::string& root);
        const char* now;  // where the file lies then, below the scratch directory; null: nowhere
    } const rows[] = {
        {"its directory removed", false,
         [](const std::string& root) {
             return ::unlink((root + "/p/d/cfg").c_str()) == 0 && ::rmdir((root + "/p/d").c_str()) == 0;
         },
         nullptr},
        {"its directory renamed away", false,
         [](const std::string& root) {
             return ::rename((root + "/p/d").c_str(), (root + "/p/gone").c_str()) == 0;
         },
         "p/gone"},
        {"ENOTDIR: its directory renamed away and a file put in its place", false,
         [](const std::string& root) {
             const std::string d = root + "/p/d";
             if (::rename(d.c_str(), (root + "/p/gone").c_str()) != 0) return false;
             const int made = ::open(d.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
             return made >= 0 && ::close(made) == 0;
         },
         "p/gone"},
        {"ELOOP: its directory renamed away and a link to itself put in its place", false,
         [](const std::string& root) {
             const std::string d = root + "/p/d";
             return ::rename(d.c_str(), (root + "/p/gone").c_str()) == 0 && ::symlink("d", d.c_str()) == 0;
         },
         "p/gone"},
        {"EACCES: the directory above it no longer searchable by its holder", true,
         [](const std::string& root) { return ::chmod((root + "/p").c_str(), 0) == 0; }, "p/d"},
    };
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(60, "saved");
    std::string notRun;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.nobody && geteuid() != 0) {
            notRun += std::string(row.name) + ": taking on another user needs root. ";
            continue;
        }
        TempDir dir;
        const std::string root = realPathOf(dir.path());
        ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((root + "/p").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((root + "/p/d").c_str(), 0755), 0);
        const std::string path = root + "/p/d/cfg";
        writeFile(path, before, 0644);
        if (row.nobody) {
            for (const std::string& owned : {root + "/p", root + "/p/d", path})
                ASSERT_EQ(::chown(owned.c_str(), kNobody, kNogroup), 0);
        }
        const Route route{path,
                          row.nobody ? std::function<bool()>([] { return become(kNobody, 0); }) : nullptr};

        EXPECT_EQ(through(route,
                          [&](const Pause&) {
                              LockableFile holder(path.c_str(), false);
                              // Locked once while the path named the file.
                              holder.lock();
                              holder.unlock();
                              if (!row.away(root)) return int{kWayNotTaken};
                              int sideFileSteps = 0;
                              FileStepHookScope hook(countSideFileSteps, &sideFileSteps);
                              std::string seen;
                              std::string kept;
                              holder.lock();
                              holder.read(seen);
                              holder.write(saved.data(), saved.data() + saved.size());
                              holder.unlock();
                              holder.lock();
                              holder.read(kept);
                              holder.unlock();
                              if (seen != before || kept != saved) return int{kReadAnotherText};
                              return int{sideFileSteps == 0 ? kAsExpected : kMadeASideFile};
                          }),
                  kAsExpected)
            << kOutcomes;
        if (row.now != nullptr) {
            const std::string now = root + "/" + row.now;
            EXPECT_TRUE(readFile(now + "/cfg") == saved) << "the held file was not saved";
            EXPECT_EQ(namesIn(now), std::vector<std::string>{"cfg"});
        }
    }
    if (!notRun.empty()) GTEST_SKIP() << "Not run: " << notRun;
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
