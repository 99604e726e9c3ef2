// Descriptors of the configuration file layer and the children a host
// starts meanwhile: a host may exec a program from another thread while a
// lock or a save runs, and that program must not inherit the file, its
// directory, a side file or a part open, which would let it write a save
// behind the lock's back or keep a side file's text alive. Every descriptor
// the layer keeps is close-on-exec, at every step of every kind of lock and
// save.
#include <dirent.h>
#include <fcntl.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "SaveTestSupport.h"

extern char** environ;

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

const char* stepName(FileStep step) {
    switch (step) {
        case FileStep::kLook:
            return "look";
        case FileStep::kCreate:
            return "create";
        case FileStep::kWrite:
            return "write";
        case FileStep::kTruncate:
            return "truncate";
        case FileStep::kSync:
            return "sync";
        case FileStep::kRename:
            return "rename";
        case FileStep::kSyncDirectory:
            return "sync directory";
        case FileStep::kReserve:
            return "reserve";
        case FileStep::kRemove:
            return "remove";
        case FileStep::kMark:
            return "mark";
        case FileStep::kOpen:
            return "open";
        case FileStep::kOpenToRead:
            return "open to read";
        case FileStep::kRead:
            return "read";
        case FileStep::kLookUp:
            return "look up";
        case FileStep::kFollow:
            return "follow";
        case FileStep::kSource:
            return "source";
    }
    return "?";
}

// Whether a descriptor's target (as /proc shows it: a path, perhaps
// followed by " (deleted)") lies in the scratch directory `root` or is it.
bool leadsInto(const std::string& target, const std::string& root) {
    if (target.compare(0, root.size(), root) != 0) return false;
    return target.size() == root.size() || target[root.size()] == '/' || target[root.size()] == ' ';
}

// The targets of this process's own descriptors that lead into `root`: what
// a child would inherit, were they not close-on-exec.
std::vector<std::string> ownDescriptorsInto(const std::string& root) {
    std::vector<std::string> targets;
    DIR* const listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) return targets;
    while (const struct dirent* entry = ::readdir(listing)) {
        char target[4096];
        const ssize_t length = ::readlinkat(::dirfd(listing), entry->d_name, target, sizeof target - 1);
        if (length <= 0) continue;
        const std::string shown(target, static_cast<std::size_t>(length));
        if (leadsInto(shown, root)) targets.push_back(shown);
    }
    ::closedir(listing);
    return targets;
}

// Starts `ls -l /proc/self/fd/` with its standard output on a pipe, as a
// host starts a program, and adds the lines of the descriptors it inherited
// that lead into `root` to `inherited`. False where the child could not be
// started or its listing does not show the pipe it writes to, so that a
// listing that shows nothing never passes for one that shows no leak.
bool listInherited(const std::string& root, std::vector<std::string>& inherited) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on standard output loses close-on-exec, as it must.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    char program[] = "/bin/ls";
    char longForm[] = "-l";
    char descriptors[] = "/proc/self/fd/";
    char* const arguments[] = {program, longForm, descriptors, nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    std::string listing;
    char block[4096];
    ssize_t got;
    while ((got = ::read(ends[0], block, sizeof block)) > 0)
        listing.append(block, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return false;
    bool pipeShown = false;
    std::string::size_type start = 0;
    while (start < listing.size()) {
        std::string::size_type end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(start, end - start);
        start = end + 1;
        const std::string::size_type arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        // "lrwx------ 1 root root 64 ... 3 -> /path": the descriptor's number, then its target.
        const std::string::size_type space = line.rfind(' ', arrow - 1);
        const std::string number = line.substr(space + 1, arrow - space - 1);
        const std::string target = line.substr(arrow + 4);
        if (number == "1" && target.compare(0, 5, "pipe:") == 0) pipeShown = true;
        if (leadsInto(target, root)) inherited.push_back(line);
    }
    return pipeShown;
}

// What the process held in the scratch directory at one step.
struct Moment {
    FileStep step;
    std::vector<std::string> held;
};

// A child started before every step of the lock and the save; `named`
// makes the side file's creation without a name fail as on a file system
// that cannot, so that the save takes a part of its own.
struct DescriptorWatch {
    std::string root;
    bool named = false;
    std::vector<Moment> moments;
    std::vector<std::string> inherited;
    int unlisted = 0;

    static int hook(FileStep step, void* context) {
        DescriptorWatch& watch = *static_cast<DescriptorWatch*>(context);
        watch.moments.push_back(Moment{step, ownDescriptorsInto(watch.root)});
        std::vector<std::string> lines;
        if (!listInherited(watch.root, lines)) ++watch.unlisted;
        for (const std::string& line : lines)
            watch.inherited.push_back(std::string("before step ") + stepName(step) + " (" +
                                      std::to_string(watch.moments.size()) + "): " + line);
        return step == FileStep::kCreate && watch.named ? EOPNOTSUPP : 0;
    }
};

// What a descriptor the process held leads to.
enum class Target {
    kSideFile,  // the side file, by its name
    kUnnamed,   // a side file made without a name, shown as "<directory>/#N (deleted)"
    kPart,      // a part, under a name of its own
};

bool shows(const std::string& held, Target target, const std::string& root) {
    const std::string side = root + "/qvorvel.config.saving";
    switch (target) {
        case Target::kSideFile:
            return held == side;
        case Target::kUnnamed:
            return held.compare(0, root.size() + 2, root + "/#") == 0 && held.size() > 10 &&
                   held.compare(held.size() - 10, 10, " (deleted)") == 0;
        case Target::kPart:
            return held.compare(0, side.size() + 6, side + ".part.") == 0;
    }
    return false;
}

// A step that matters for a kind: a step `at`, once a step `after` has run,
// at which the process held `count` descriptors of `target`, which a child
// started then would have inherited, were they not close-on-exec.
struct Matters {
    const char* name;
    FileStep after;
    FileStep at;
    Target target;
    int count;
};

bool reached(const std::vector<Moment>& moments, const Matters& m, const std::string& root) {
    bool past = false;
    for (const Moment& moment : moments) {
        if (past && moment.step == m.at) {
            int count = 0;
            for (const std::string& held : moment.held) count += shows(held, m.target, root) ? 1 : 0;
            if (count >= m.count) return true;
        }
        if (moment.step == m.after) past = true;
    }
    return false;
}

// At every step of each kind of lock and save, a child is started and lists
// the descriptors it inherited: none leads into the scratch directory (the
// file, its directory, a side file, a part, an unnamed side file). Each kind
// is also checked to have reached the steps at which it holds what could
// leak, so that a run that never got there cannot pass. The save that
// reuses another user's emptied side file, in a sticky directory that the
// saver may write but not remove from, writes it through a second
// descriptor of its own, held until the save retires it.
TEST(InheritedDescriptor, NoChildStartedDuringALockOrASaveInheritsADescriptorOfTheFileLayer) {
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    const std::string neighbours = documentOf(65, "neighbour");
    const std::string none;
    struct Case {
        const char* name;
        bool severalUsers;
        bool named;
        // The lock's read, and what the save saves after it (none: no save).
        const std::string& read;
        const std::string& text;
        std::vector<Matters> matters;
    } const cases[] = {
        {"a lock that restores a save killed in its rewrite",
         false,
         false,
         saved,
         none,
         {{"the rewrite from the side file, held open", FileStep::kOpenToRead, FileStep::kWrite,
           Target::kSideFile, 1}}},
        {"a save through a new unnamed side file",
         false,
         false,
         before,
         saved,
         {{"the unnamed side file's writes", FileStep::kCreate, FileStep::kWrite, Target::kUnnamed, 1},
          // Linked, it is still shown by the name it was made under.
          {"the file's writes, the side file linked", FileStep::kRename, FileStep::kWrite, Target::kUnnamed,
           1}}},
        {"a save through a named part",
         false,
         true,
         before,
         saved,
         {{"the part's writes", FileStep::kCreate, FileStep::kWrite, Target::kPart, 1},
          {"the file's writes, the part renamed", FileStep::kMark, FileStep::kWrite, Target::kSideFile, 1}}},
        // The lodger's save, killed in its rewrite; the neighbour's lock
        // restores it, may not remove it, and empties it for its save.
        {"a save that reuses another user's emptied side file",
         true,
         false,
         saved,
         neighbours,
         {{"the file's writes, the reused side file written", FileStep::kRename, FileStep::kWrite,
           Target::kSideFile, 2}}},
    };
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.severalUsers && geteuid() != 0) {
            skipped = true;
            continue;
        }
        TempDir dir;
        const std::string root = realPathOf(dir.path());
        ASSERT_FALSE(root.empty());
        const std::string path = root + "/qvorvel.config";
        writeFile(path, before);
        uid_t saver = kRoot;
        if (c.severalUsers) {
            ASSERT_EQ(::chmod(root.c_str(), 01777), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
            crashAfterSideFile(path, saved, FileStep::kWrite, 2, [] { return become(kLodger, 0); });
            saver = kNeighbour;
        } else if (c.text.empty()) {
            KilledInItsRewrite killed;
            ASSERT_NO_FATAL_FAILURE(killInItsRewrite(path, saved, killed));
        }

        const int code = inChild([&] {
            if (saver != kRoot && !become(saver, 0)) return 10;
            DescriptorWatch watch;
            watch.root = root;
            watch.named = c.named;
            std::string seen;
            {
                FileStepHookScope hook(DescriptorWatch::hook, &watch);
                LockableFile file(path.c_str(), false);
                file.lock();
                file.read(seen);
                if (!c.text.empty()) file.write(c.text.data(), c.text.data() + c.text.size());
                file.unlock();
            }
            for (const std::string& line : watch.inherited)
                std::fprintf(stderr, "inherited %s\n", line.c_str());
            int failure = 0;
            if (watch.unlisted != 0) failure = 1;
            if (failure == 0 && !watch.inherited.empty()) failure = 2;
            for (const Matters& m : c.matters) {
                if (!reached(watch.moments, m, root)) {
                    std::fprintf(stderr, "never reached: %s\n", m.name);
                    if (failure == 0) failure = 3;
                }
            }
            if (failure == 0 && seen != c.read) failure = 4;
            return failure;
        });
        EXPECT_EQ(code, 0) << "1: a child could not list its descriptors, 2: a child inherited a descriptor "
                              "that leads into the scratch directory, 3: the kind never reached a step at "
                              "which it holds what could leak, 4: the lock read another text, 10: could not "
                              "become the saver";
        EXPECT_TRUE(readFile(path) == (c.text.empty() ? c.read : c.text));
        if (c.severalUsers) {
            struct stat reused;
            ASSERT_EQ(::lstat(sideOf(path).c_str(), &reused), 0) << "the lodger's side file was removed";
            EXPECT_EQ(reused.st_uid, kLodger);
            EXPECT_EQ(reused.st_size, 0) << "the reused side file was not emptied once done with";
        } else {
            EXPECT_FALSE(exists(sideOf(path)));
        }
    }
    if (skipped) GTEST_SKIP() << "saving as several users needs root";
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
