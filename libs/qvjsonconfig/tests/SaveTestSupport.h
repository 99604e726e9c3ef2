// Helpers of the tests of saves that are stopped, failed or raced: side-file
// names, documents that take several write calls, child processes that die
// at a chosen step or run as another user, the debug lines they print,
// steps failed through the seam, a process out of descriptors, and editors
// that replace the file by rename.
#ifndef QVJSONCONFIG_TESTS_SAVETESTSUPPORT_H
#define QVJSONCONFIG_TESTS_SAVETESTSUPPORT_H

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <qvjsonconfig/ConfigurationHelper.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvsdbg/qvsdbg.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace qvjsonconfig {
namespace test {

inline bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

inline std::string sideOf(const std::string& path) { return path + ".saving"; }

// The path `path` resolves to, every symbolic link followed (empty where it
// names nothing), beside which its side file lies.
inline std::string realPathOf(const std::string& path) {
    char* const real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::string();
    const std::string resolved = real;
    std::free(real);
    return resolved;
}
inline std::string partOf(const std::string& path) { return path + ".saving.part"; }

// The names in `directory`, sorted.
inline std::vector<std::string> namesIn(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(directory.c_str())) {
        while (const struct dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Users for saves of several users (root's tests only). Only nobody is in
// the user and group databases, with its primary group nogroup.
constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;
constexpr uid_t kNeighbour = 65533;
constexpr uid_t kLodger = 65532;
constexpr gid_t kNogroup = 65534;

// Takes on `user` (with `group` as its only supplementary group, none when
// 0) for good. False when the system refuses.
inline bool become(uid_t user, gid_t group) {
    const gid_t primary = user == kRoot ? 0 : static_cast<gid_t>(user);
    const gid_t groups[1] = {group};
    if (setgroups(group != 0 ? 1 : 0, groups) != 0) return false;
    if (setresgid(primary, primary, primary) != 0) return false;
    return setresuid(user, user, user) == 0;
}

// Gives up the right to give files away (CAP_CHOWN) for good, as root in a
// container that lacks it: a save's side file then stays its writer's.
// False when the system refuses.
inline bool withoutGivingAway() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    const __u32 chown = 1u << CAP_CHOWN;
    data[0].effective &= ~chown;
    data[0].permitted &= ~chown;
    data[0].inheritable &= ~chown;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// A user of the system's own user file (/etc/passwd) other than root and
// nobody, whom no other source of the database makes up on its own, and its
// primary group, of which the database makes it a member. False where
// there is none.
inline bool listedUser(uid_t& user, gid_t& group) {
    std::FILE* const listing = std::fopen("/etc/passwd", "re");
    if (listing == nullptr) return false;
    char line[1024];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, listing) != nullptr) {
        unsigned long uid = 0;
        unsigned long gid = 0;
        // name:password:uid:gid:...
        if (std::sscanf(line, "%*[^:]:%*[^:]:%lu:%lu:", &uid, &gid) == 2 && uid != kRoot && uid != kNobody &&
            gid != 0) {
            user = static_cast<uid_t>(uid);
            group = static_cast<gid_t>(gid);
            found = true;
        }
    }
    std::fclose(listing);
    return found;
}

// The comment of a read refused beside a trusted writer's side file of
// `owner` that the reader cannot read.
inline std::string unreadableSideFileComment(const std::string& path, uid_t owner) {
    return "Side file " + path + ".saving of user " + std::to_string(owner) +
           " cannot be read by this user, and may hold an interrupted save of " + path +
           " that only a user who can read it can restore, so the file's text may be torn and is not read. "
           "Lock the file as a user who can read the side file, or as root: that finishes the save. "
           "Removing the side file instead gives the save up, and the file keeps what its cut rewrite left: "
           "restore the file from a copy, or write it anew, before it is read again";
}

// Whether the read of `file` (locked) is refused beside a side file of
// `owner`'s that this user cannot read, naming it, with nothing read.
inline bool readRefusedAsUnreadable(LockableFile& file, const std::string& path, uid_t owner) {
    std::string seen = "unchanged";
    try {
        file.read(seen);
    } catch (const qverr::Exception& error) {
        const Payload payload(error);
        const std::vector<std::string> expected{commentElement(unreadableSideFileComment(path, owner)),
                                                pathUsage(path + ".saving")};
        if (payload.code() == -52012 && payload.orderedData() == expected && seen.empty()) return true;
        std::fprintf(stderr, "the read failed otherwise: %s\n", payload.text().c_str());
    }
    return false;
}

// Debug lines printed since `capturePrinted`, for a child process to check.
inline std::string gPrinted;

inline void capturePrinted() {
    gPrinted.clear();
    qvsdbg_settings()->output = [](const char* line) { gPrinted += line; };
}

// The start of the debug line of a side file that a lock left in place.
inline std::string leftLine(const std::string& path, uid_t owner) {
    return "Left side file " + sideOf(path) + " of user " + std::to_string(owner) + " in place";
}

inline std::string emptiedLine(const std::string& path) { return "Emptied side file " + sideOf(path); }

// The file's text as a new holder sees it under the lock.
inline std::string textUnderLock(const std::string& path) {
    LockableFile file(path.c_str(), false);
    file.lock();
    std::string text;
    file.read(text);
    file.unlock();
    return text;
}

// A document of `count` devices, each with a few kilobytes between them, so
// that a save takes several write calls.
inline std::string documentOf(int count, const std::string& aliasPrefix) {
    qvjsonlh::CppJson document(defaultDocument());
    cJSON* devices = qvjsonlh::getMember(document.get(), "devices");
    for (int i = 0; i < count; ++i) {
        cJSON* stored = qvjsonlh::createObject();
        qvjsonlh::addMember(stored, "serial_number", qvjsonlh::createString(""));
        qvjsonlh::addMember(stored, "simulated", qvjsonlh::createBool(false));
        qvjsonlh::addMember(stored, "alias", qvjsonlh::createString(aliasPrefix + std::to_string(i)));
        qvjsonlh::addMember(stored, "note", qvjsonlh::createString(std::string(100, 'a' + i % 26)));
        qvjsonlh::addMember(devices, ("PCI:VEN_7F3A&DEV_3D91/PXI1/" + std::to_string(i)).c_str(), stored);
    }
    return qvjsonlh::printFormatted(document.get());
}

class FileStepHookScope {
  public:
    FileStepHookScope(testing::FileStepHook hook, void* context) { testing::setFileStepHook(hook, context); }
    ~FileStepHookScope() { testing::setFileStepHook(nullptr, nullptr); }
};

// Writes `text` to a new file and renames it over `path`, as editors do.
inline void replaceByRename(const std::string& path, const std::string& text) {
    const std::string fresh = path + ".edit";
    writeFile(fresh, text);
    ASSERT_EQ(::rename(fresh.c_str(), path.c_str()), 0);
}

// Kills the process at the step whose number (from 1) the int at `context`
// holds.
inline int killAtStep(testing::FileStep, void* context) {
    int& remaining = *static_cast<int*>(context);
    if (--remaining == 0) ::kill(::getpid(), SIGKILL);
    return 0;
}

// How `crashAfterSideFile` saves, where that is not as this process does
// through the path.
struct CrashSetting {
    // Runs first in the child (to save as another user, from another
    // working directory or mount namespace); false when it could not.
    std::function<bool()> enter;
    // Runs in the child once the lock is taken, before the save (to move
    // what the path leads through); false when it could not.
    std::function<bool()> locked;
    // The side file as this process reaches it; empty: beside the file the
    // path resolves to.
    std::string side;
};

// Saves `text` in a child process that dies at the `occurrence`th `step`
// after the side file was renamed into place: a complete side file is left
// beside a file the rewrite has not touched (or, at a later step, a torn
// one). `setting` says how the child saves and where the side file lies.
inline void crashAfterSideFile(const std::string& path, const std::string& text, testing::FileStep step,
                               int occurrence, const CrashSetting& setting) {
    struct Crash {
        testing::FileStep step;
        int remaining = 0;
        bool renamed = false;
    };
    const pid_t child = fork();
    if (child == 0) {
        static Crash crash;
        crash.step = step;
        crash.remaining = occurrence;
        if (setting.enter && !setting.enter()) _exit(3);
        testing::setFileStepHook(
            [](testing::FileStep now, void*) {
                if (now == testing::FileStep::kRename) crash.renamed = true;
                if (crash.renamed && now == crash.step && --crash.remaining == 0) ::kill(::getpid(), SIGKILL);
                return 0;
            },
            nullptr);
        try {
            LockableFile file(path.c_str(), false);
            file.lock();
            if (setting.locked && !setting.locked()) _exit(4);
            file.write(text.data(), text.data() + text.size());
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not stopped: " << status;
    const std::string side = setting.side.empty() ? sideOf(realPathOf(path)) : setting.side;
    ASSERT_TRUE(exists(side)) << "no side file at " << side;
}

// The same, where `becomeUser`, when set, runs first in the child (to save
// as another user); it returns false when it could not.
inline void crashAfterSideFile(const std::string& path, const std::string& text, testing::FileStep step,
                               int occurrence = 1, const std::function<bool()>& becomeUser = nullptr) {
    crashAfterSideFile(path, text, step, occurrence, CrashSetting{becomeUser, nullptr, std::string()});
}

// How a save killed by `crashAfterSideFile` leaves a whole save of the file
// under the side file's name, which the next lock empties: applied (killed
// in its rewrite) or stale (killed once the file held its text). `settled`
// is what that lock's debug lines say it did with it, and `file` what they
// say of the file then.
struct KilledSave {
    const char* name;
    testing::FileStep at;
    int occurrence;
    const char* settled;
    const char* file;
};
inline constexpr KilledSave kKilledSaves[] = {
    {"applied: killed in its rewrite", testing::FileStep::kWrite, 2, "applied", "holds its text"},
    {"stale: killed before it removed its side file", testing::FileStep::kRemove, 1, "finished",
     "is kept as it is"},
};

// Fails every call of `step` from the `from`th on (counted from 1) with `error`.
struct StepFault {
    testing::FileStep step;
    int from;
    int error;
    int calls = 0;
};

inline int failStep(testing::FileStep step, void* context) {
    StepFault& fault = *static_cast<StepFault*>(context);
    if (step != fault.step) return 0;
    return ++fault.calls >= fault.from ? fault.error : 0;
}

// Hides the C library's answers to the user and group databases from the
// one the int at `context` numbers on (counted from 1), as it hides a source
// that could not look behind one that found nothing.
inline int hideAnswers(testing::FileStep step, void* context) {
    if (step != testing::FileStep::kSource) return 0;
    int& remaining = *static_cast<int*>(context);
    return --remaining <= 0 ? EIO : 0;
}

// A save killed in its rewrite: the file torn, the whole save under the
// side file's name, which a lock that judges it applies.
struct KilledInItsRewrite {
    std::string path;
    std::string side;
    std::string saved;
    std::string torn;
    std::string sideBytes;
    ino_t sideInode = 0;
};

inline void killInItsRewrite(const std::string& path, const std::string& saved, KilledInItsRewrite& killed,
                             const std::function<bool()>& becomeUser = nullptr) {
    const std::string before = readFile(path);
    const KilledSave& applied = kKilledSaves[0];
    crashAfterSideFile(path, saved, applied.at, applied.occurrence, becomeUser);
    killed.path = path;
    killed.side = sideOf(path);
    killed.saved = saved;
    killed.torn = readFile(path);
    ASSERT_TRUE(killed.torn != before && killed.torn != saved) << "the save did not tear the file";
    killed.sideBytes = readFile(killed.side);
    struct stat info;
    ASSERT_EQ(::lstat(killed.side.c_str(), &info), 0);
    killed.sideInode = info.st_ino;
}

// Nothing was written: the side file is the same inode with the same bytes,
// and the file is still torn.
inline void expectLeftAsItIs(const KilledInItsRewrite& killed) {
    struct stat info;
    ASSERT_EQ(::lstat(killed.side.c_str(), &info), 0) << "the side file was removed";
    EXPECT_EQ(info.st_ino, killed.sideInode) << "the side file was replaced";
    EXPECT_TRUE(readFile(killed.side) == killed.sideBytes) << "the side file was changed";
    EXPECT_TRUE(readFile(killed.path) == killed.torn) << "the file was changed";
}

// The next lock that can judge the side file restores its save and removes it.
inline void expectRestoredByTheNextLock(const KilledInItsRewrite& killed) {
    EXPECT_TRUE(textUnderLock(killed.path) == killed.saved) << "the killed save was not restored";
    EXPECT_FALSE(exists(killed.side));
}

// Out of descriptors while it lives: the soft limit lowered and every free
// descriptor below it taken but `keepFree`, so that the open after those
// fails with EMFILE. A lock takes one, for the directory it holds (two while
// it follows a link at the final name into another directory); its look
// at the side file takes none (statx, getxattr and fcntl take none), and
// neither does a save's own look-up; the user database needs one for its
// file.
class OutOfDescriptors {
  public:
    explicit OutOfDescriptors(int keepFree = 0) {
        // The library's failure thrown and read once first: a sanitizer's
        // first check of an object's dynamic type needs descriptors of its
        // own, and without them it reports a bad object and stops.
        try {
            LockableFile missing("/nonexistent/qvorvel.config", false);
        } catch (const qverr::Exception& error) {
            const Payload payload(error);
        }
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 64);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int taken; (taken = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(taken);
        full_ = errno == EMFILE && taken_.size() >= static_cast<std::size_t>(keepFree);
        for (; keepFree > 0 && !taken_.empty(); --keepFree) {
            ::close(taken_.back());
            taken_.pop_back();
        }
    }
    ~OutOfDescriptors() {
        for (const int taken : taken_) ::close(taken);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    OutOfDescriptors(const OutOfDescriptors&) = delete;
    OutOfDescriptors& operator=(const OutOfDescriptors&) = delete;

    bool full() const { return full_; }

  private:
    rlimit saved_{};
    std::vector<int> taken_;
    bool full_ = false;
};

// Runs `body` in a child process that is killed after 20 s; returns its exit
// code, or -signal.
inline int inChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// What a child process of `inChildPausing` calls to stop and have the test's
// process act meanwhile.
class Pause {
  public:
    Pause(int ask, int answer) : ask_(ask), answer_(answer) {}
    // Waits while the test's process acts; what its action returned (false
    // where it could not be reached).
    bool ask() const {
        char said = '?';
        return ::write(ask_, &said, 1) == 1 && ::read(answer_, &said, 1) == 1 && said == 'y';
    }

  private:
    int ask_;
    int answer_;
};

// Runs `body` as `inChild` does, and `act` in this process each time the
// child asks through the `Pause` it is given (from a step hook, say), as
// someone who changes the directory at that very moment; the child goes on
// once `act` is done. `acted` tells whether it ran.
inline int inChildPausing(const std::function<int(const Pause&)>& body, const std::function<bool()>& act,
                          bool& acted) {
    acted = false;
    int ask[2];
    int answer[2];
    if (::pipe2(ask, O_CLOEXEC) != 0) return -1;
    if (::pipe2(answer, O_CLOEXEC) != 0) {
        ::close(ask[0]);
        ::close(ask[1]);
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);
        ::close(ask[0]);
        ::close(answer[1]);
        int code = 99;
        try {
            code = body(Pause(ask[1], answer[0]));
        } catch (...) {
        }
        _exit(code);
    }
    ::close(ask[1]);
    ::close(answer[0]);
    char asked;
    while (child > 0 && ::read(ask[0], &asked, 1) == 1) {
        const char said = act() ? 'y' : 'n';
        acted = true;
        if (::write(answer[1], &said, 1) != 1) {
            // The child then hears that nothing was done.
        }
    }
    ::close(ask[0]);
    ::close(answer[1]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Locks, reads, and saves `text` whatever it read, as a writer who trusts
// what it read does; what it read.
inline std::string readThenSave(const std::string& path, const std::string& text) {
    LockableFile file(path.c_str(), false);
    file.lock();
    std::string seen;
    file.read(seen);
    file.write(text.data(), text.data() + text.size());
    file.unlock();
    return seen;
}

// Locks, checks that `expected` is read, saves `text`. 0 when all went well.
inline int lockReadAndSave(const std::string& path, const std::string& expected, const std::string& text) {
    LockableFile file(path.c_str(), false);
    file.lock();
    std::string seen;
    file.read(seen);
    if (seen != expected) return 1;
    file.write(text.data(), text.data() + text.size());
    file.unlock();
    return 0;
}

// The file d/cfg, used through e/cfg: a link at its name (e/cfg -> ../d/cfg)
// or among its directories (e -> d).
struct Layout {
    const char* name;
    bool linkAtName;
};
inline constexpr Layout kLayouts[] = {
    {"a link at the file's name", true},
    {"a link among its directories", false},
};

struct Linked {
    std::string root;  // the scratch directory, by its real path
    std::string file;  // d/cfg
    std::string link;  // e/cfg
};

inline void makeLinked(const TempDir& dir, const Layout& layout, const std::string& text, Linked& linked) {
    // The scratch directory itself may lie below a link.
    const std::string root = realPathOf(dir.path());
    ASSERT_FALSE(root.empty());
    linked.root = root;
    ASSERT_EQ(::mkdir((root + "/d").c_str(), 0755), 0);
    linked.file = root + "/d/cfg";
    linked.link = root + "/e/cfg";
    writeFile(linked.file, text, 0644);
    if (layout.linkAtName) {
        ASSERT_EQ(::mkdir((root + "/e").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("../d/cfg", linked.link.c_str()), 0);
    } else {
        ASSERT_EQ(::symlink("d", (root + "/e").c_str()), 0);
    }
}

}  // namespace test
}  // namespace qvjsonconfig

#endif
