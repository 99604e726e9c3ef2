// A save of another writer's, killed in its rewrite, as the file's owner and
// other readers meet it: root's side file given to the file's owner, a read
// refused rather than torn beside a side file the reader cannot read, a
// database "no" that the system's own files contradict, and a mount
// namespace without /proc.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AclSupport.h"
#include "MountSupport.h"
#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

constexpr std::int32_t kEndOfData = -52012;

// Who saves another user's file and is killed in its rewrite.
enum class Writer {
    kRoot,
    kRootWithoutChown,  // root in a container that lacks the right to give files away
    kMember,            // a member of the file's group, by the user database
};

// ---- the owner after another writer's interrupted save ------------------------------------

// The file's owner (the neighbour, in no group of the database) must never
// read the text a killed save tore: it reads the whole new text where it can
// read the side file, and is refused, naming the side file, where it cannot.
// The writer's next lock, or root's as the refusal offers, then restores the
// save, and the owner reads it.
TEST(AnotherWritersSave, TheFilesOwnerReadsAWholeTextOrIsRefusedNeverTheTornOne) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    uid_t member = 0;
    gid_t memberGroup = 0;
    const bool haveMember = listedUser(member, memberGroup);
    struct Row {
        const char* name;
        Writer writer;
        mode_t mode;
        bool ownerReads;     // else the owner's read is refused
        bool rootLocksNext;  // else the writer
    } const rows[] = {
        {"root saves a 0600 file of another user", Writer::kRoot, 0600, true, false},
        {"root saves a 0640 file whose group the owner is not in", Writer::kRoot, 0640, true, false},
        {"a member saves a 0660 file whose owner is not in the group", Writer::kMember, 0660, false, false},
        {"a member saves a 0660 file whose owner is not in the group, root locks next", Writer::kMember, 0660,
         false, true},
        {"root without the right to give files away saves a 0600 file", Writer::kRootWithoutChown, 0600,
         false, false},
    };
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.writer == Writer::kMember && !haveMember) {
            std::printf("skipped: no user other than root and nobody in /etc/passwd\n");
            continue;
        }
        const uid_t writer = row.writer == Writer::kMember ? member : kRoot;
        const gid_t group = row.writer == Writer::kMember ? memberGroup : kNogroup;
        const std::function<bool()> enter = [&row, member, memberGroup] {
            if (row.writer == Writer::kMember) return become(member, memberGroup);
            return row.writer == Writer::kRootWithoutChown ? withoutGivingAway() : true;
        };
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        const std::string path = dir.file("qvorvel.config");
        writeFile(path, before);
        ASSERT_EQ(::chown(path.c_str(), kNeighbour, group), 0);
        ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
        KilledInItsRewrite killed;
        ASSERT_NO_FATAL_FAILURE(killInItsRewrite(path, saved, killed, enter));
        struct stat side;
        ASSERT_EQ(::lstat(killed.side.c_str(), &side), 0);
        const uid_t sideOwner = row.ownerReads ? kNeighbour : writer;
        EXPECT_EQ(side.st_uid, sideOwner) << "the side file's owner";
        // Giving it the file's group needs the same right, where the writer
        // is not in that group.
        EXPECT_EQ(side.st_gid, row.writer == Writer::kRootWithoutChown ? kRoot : group)
            << "the side file's group";

        const int code = inChild([&] {
            if (!become(kNeighbour, 0)) return 10;
            LockableFile file(path.c_str(), false);
            file.lock();
            if (row.ownerReads) {
                std::string seen;
                file.read(seen);
                return seen == killed.saved ? 0 : seen == killed.torn ? 1 : 2;
            }
            if (!readRefusedAsUnreadable(file, path, sideOwner)) return 3;
            // The lock alone stands, and a save beside the side file is refused.
            try {
                file.write(before.data(), before.data() + before.size());
            } catch (const qverr::Exception& error) {
                return Payload(error).code() == kEndOfData ? 0 : 5;
            }
            return 4;
        });
        EXPECT_EQ(code, 0)
            << "1: the owner read the torn text, 2: another text, 3: its read was not refused "
               "as it should be, 4: its save went beside the side file, 5: it failed otherwise";
        if (row.ownerReads) {
            EXPECT_FALSE(exists(killed.side)) << "the owner's restore removes it";
        } else {
            expectLeftAsItIs(killed);
        }
        EXPECT_EQ(
            inChild([&] { return (row.rootLocksNext || enter()) && textUnderLock(path) == saved ? 0 : 1; }),
            0)
            << "the next lock, the writer's or root's, does not read the new text";
        EXPECT_EQ(inChild([&] { return become(kNeighbour, 0) && textUnderLock(path) == saved ? 0 : 1; }), 0)
            << "the owner does not read the new text after the writer's lock";
        EXPECT_FALSE(exists(killed.side));
    }
}

// ---- a user namespace that does not map the file's owner ----------------------------------

// Root of a user namespace of 65,536 users (host users 100000 on), which
// does not map the host's root: host root's file shows as owned by the
// overflow user and group (65534), which the namespace maps too, to host
// users 165534. Its side file must not go to them, who have nothing to do
// with the file: it stays the writer's, and host root's next lock restores
// the save.
TEST(AnotherWritersSave, RootOfAUserNamespaceGivesNoSideFileToWhomAnUnmappedOwnerShowsAs) {
    if (geteuid() != 0) GTEST_SKIP() << "a user namespace of many users needs root";
    constexpr unsigned kFirst = 100000;
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.file("qvorvel.config");
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    writeFile(path, before);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

    int ready[2];
    int mapped[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(mapped, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);
        // The errno value of a refusal, else 0.
        char said = static_cast<char>(::unshare(CLONE_NEWUSER) == 0 ? 0 : errno);
        if (::write(ready[1], &said, 1) != 1 || said != 0) _exit(20);
        if (::read(mapped[0], &said, 1) != 1 || said != 'y') _exit(21);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(0, 0, 0) != 0 || ::setresuid(0, 0, 0) != 0) _exit(22);
        struct stat info;
        if (::stat(path.c_str(), &info) != 0 || info.st_uid != kNobody || info.st_gid != kNogroup) _exit(23);
        crashAfterSideFile(path, saved, FileStep::kWrite, 2);
        _exit(::testing::Test::HasFailure() ? 24 : 0);
    }
    ::close(ready[1]);
    ::close(mapped[0]);
    char refused = EIO;
    if (::read(ready[0], &refused, 1) == 1 && refused == 0) {
        const std::string map = "0 " + std::to_string(kFirst) + " 65536\n";
        for (const char* which : {"uid_map", "gid_map"}) {
            writeFile("/proc/" + std::to_string(child) + "/" + which, map);
        }
        const char said = 'y';
        EXPECT_EQ(::write(mapped[1], &said, 1), 1);
    }
    ::close(ready[0]);
    ::close(mapped[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The system makes a user namespace only for a process of one thread,
    // and ThreadSanitizer runs a thread of its own in every process.
    if (WEXITSTATUS(status) == 20)
        GTEST_SKIP() << "a user namespace is refused here: " << std::strerror(refused)
                     << (refused == EINVAL ? " (this process has threads of its own)" : "");
    ASSERT_EQ(WEXITSTATUS(status), 0)
        << "21: not mapped, 22: root of the namespace not taken on, 23: the file "
           "shows another owner, 24: the save was not killed as it should be";

    struct stat side;
    ASSERT_EQ(::lstat(sideOf(path).c_str(), &side), 0);
    EXPECT_EQ(side.st_uid, kFirst) << "the side file went to whom the unmapped owner shows as";
    EXPECT_EQ(side.st_gid, kFirst) << "the side file went to the group the unmapped group shows as";
    EXPECT_TRUE(textUnderLock(path) == saved) << "host root's next lock did not restore the save";
    EXPECT_FALSE(exists(sideOf(path)));
}

// ---- a "no" of the C library that the system's own files contradict ------------------------

// Root's shared file (0664) in a sticky directory, its group `group`.
void shareWithTheGroup(const TempDir& dir, const std::string& path, const std::string& text, gid_t group) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    writeFile(path, text);
    ASSERT_EQ(::chown(path.c_str(), kRoot, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
}

// A user of /etc/passwd (its primary group its own) saves the shared file,
// which it may write as a member of the file's group, and is killed in its
// rewrite. Where the C library answers "no such user" or "not a member"
// while /etc/passwd or /etc/group says otherwise (a source that failed,
// hidden behind one that found nothing), the lock of another user must not
// take the side file for one no one could trust: it fails naming the
// database, leaves everything as it is, and the next lock restores. The
// membership row lists the user in a group of its own in /etc/group, bound
// over the system's file in a private mount namespace; so is, for the lock
// alone, an /etc/nsswitch.conf that makes the files no source of the
// database, where the "no" stands.
TEST(AnotherWritersSave, ADatabaseNoThatTheSystemsOwnFilesContradictFailsTheLock) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    uid_t member = 0;
    gid_t primary = 0;
    if (!listedUser(member, primary)) GTEST_SKIP() << "no user other than root and nobody in /etc/passwd";
    const struct passwd* const entry = ::getpwuid(member);
    ASSERT_NE(entry, nullptr);
    const std::string name = entry->pw_name;
    // A group of no one else's, listing the member alone.
    constexpr gid_t kListedIn = 65501;
    ASSERT_EQ(::getgrgid(kListedIn), nullptr) << "group 65501 is taken";
    struct Row {
        const char* name;
        bool listedInGroupFile;  // the file's group is kListedIn, which lists the member
        bool filesNoSource;      // the lock's /etc/nsswitch.conf names no "files" source
        int hiddenFrom;          // the first answer hidden; 0: none
        const char* why;         // null: the "no" stands, and the lock goes on
    } const rows[] = {
        {"no such user", false, false, 1, "the C library knows no user {user}, whom /etc/passwd lists"},
        {"not a member", true, false, 2,
         "the C library does not make user {user} a member of group {group}, which /etc/group lists it in"},
        // Where the files are no source of the C library's, what they list
        // says nothing of its sources: its "no" stands, as before, and the
        // member's side file is one no process of that system could trust.
        {"no such user, the files no source", false, true, 1, nullptr},
    };
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const gid_t group = row.listedInGroupFile ? kListedIn : primary;
        std::string why = row.why != nullptr ? row.why : "";
        if (why.find("{user}") != std::string::npos)
            why.replace(why.find("{user}"), 6, std::to_string(member));
        if (why.find("{group}") != std::string::npos)
            why.replace(why.find("{group}"), 7, std::to_string(group));
        const std::string what = "the user or group database cannot tell whether its owner, user " +
                                 std::to_string(member) + ", is a member of group " + std::to_string(group) +
                                 " (" + why + ")";
        const std::string groupFile = dir.file("group");
        const std::string nsswitch = dir.file("nsswitch.conf");
        writeFile(nsswitch, "passwd: qvnone\ngroup: qvnone\n");
        ASSERT_EQ(::chmod(nsswitch.c_str(), 0644), 0);
        if (row.listedInGroupFile) {
            writeFile(groupFile,
                      readFile("/etc/group") + "qvlisted:x:" + std::to_string(kListedIn) + ":" + name + "\n");
            ASSERT_EQ(::chmod(groupFile.c_str(), 0644), 0);
        }
        const std::string path = dir.file("qvorvel.config");
        ASSERT_NO_FATAL_FAILURE(shareWithTheGroup(dir, path, before, group));
        // Run in a child of its own, whose mounts are its own where the row
        // needs its group file or its nsswitch.conf.
        const int code = inChild([&] {
            if ((row.listedInGroupFile || row.filesNoSource) && !privateMounts()) return 20;
            if (row.listedInGroupFile) {
                if (::mount(groupFile.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0) return 21;
                // A cache that answers without reading the file defeats the row.
                const struct group* listed = ::getgrgid(kListedIn);
                if (listed == nullptr || listed->gr_mem[0] == nullptr || name != listed->gr_mem[0]) return 22;
            }
            KilledInItsRewrite killed;
            killInItsRewrite(path, saved, killed, [&] { return become(member, group); });
            if (::testing::Test::HasFatalFailure()) return 11;
            // Only for the lock: the member's own save needs its database.
            if (row.filesNoSource &&
                ::mount(nsswitch.c_str(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) != 0)
                return 21;
            // Another member of the group, whom the system lets open the file.
            const int locked = inChild([&] {
                if (!become(kNeighbour, group)) return 10;
                LockableFile file(path.c_str(), false);
                int remaining = row.hiddenFrom;
                FileStepHookScope hook(row.hiddenFrom != 0 ? hideAnswers : nullptr, &remaining);
                try {
                    file.lock();
                } catch (const qverr::Exception& error) {
                    if (row.why == nullptr) {
                        std::fprintf(stderr, "%s\n", Payload(error).text().c_str());
                        return 6;
                    }
                    const Payload payload(error);
                    const std::vector<std::string> expected{
                        commentElement("Side file " + killed.side + " cannot be judged now (" + what + ": " +
                                       std::strerror(EAGAIN) + "); it may hold an interrupted save of " +
                                       killed.path +
                                       ", so it is left as it is, and nothing is read or written. Try again: "
                                       "that may succeed"),
                        pathUsage(killed.side)};
                    if (payload.code() == kEndOfData && payload.orderedData() == expected &&
                        payload.errorNumber() == EAGAIN)
                        return 0;
                    std::fprintf(stderr, "%s\n", payload.text().c_str());
                    return 2;
                }
                std::string seen;
                file.read(seen);
                if (row.why == nullptr) return seen == killed.torn ? 0 : 3;
                return seen == killed.torn ? 1 : 3;
            });
            if (locked != 0) return locked;
            if (readFile(killed.side) != killed.sideBytes || readFile(path) != killed.torn) return 4;
            if (row.filesNoSource && ::umount2("/etc/nsswitch.conf", 0) != 0) return 21;
            // Answered again: the next lock restores the save.
            return inChild([&] { return become(kNeighbour, group) && textUnderLock(path) == saved ? 0 : 5; });
        });
        if (code == 20 || code == 21) {
            std::printf("skipped: a mount namespace of its own is refused here (%d)\n", code);
            continue;
        }
        if (code == 22) {
            std::printf("skipped: the group database does not read /etc/group (a cache answers)\n");
            continue;
        }
        EXPECT_EQ(code, 0)
            << "1: the lock read the torn text, 2: it failed otherwise, 3: it read another "
               "text, 4: the file or the side file changed, 5: the next lock did not restore, "
               "6: the lock failed where the no stands, 10/11: the users could not be taken on "
               "or the save not killed";
    }
}

// ---- no /proc --------------------------------------------------------------------------

// Covers /proc with an empty file system in a private mount namespace, as a
// chroot or a small container has it. False where that is refused.
bool withoutProc() {
    if (!privateMounts()) return false;
    if (::mount("qvnoproc", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=16k,mode=0555") != 0)
        return false;
    return ::access("/proc/self/fd", F_OK) != 0;
}

// Where there is no /proc to read a side file's ACL by its name through,
// the lock still judges it by today's rules: it restores a trusted writer's
// interrupted save, refuses to read beside one it cannot read, and never
// applies one whose owner could not have written the file, nor one whose
// ACL lets another user write it. Before, every lock failed for as long as
// /proc was missing.
TEST(AnotherWritersSave, WithoutProcTheNextLockJudgesTheSideFileAsBefore) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    enum class Outcome { kRestored, kRefused, kLeftTorn };
    struct Row {
        const char* name;
        uid_t sideOwner;                       // given the side file after the crash
        mode_t sideMode;                       // 0: as the save made it
        const std::vector<AclEntry>* sideAcl;  // set on it after the crash; null: none
        Outcome outcome;
    } const rows[] = {
        {"the owner's own", kNeighbour, 0, nullptr, Outcome::kRestored},
        {"root's, which the owner cannot read", kRoot, 0600, nullptr, Outcome::kRefused},
        {"one whose owner could not have written the file", kLodger, 0, nullptr, Outcome::kLeftTorn},
        // Its mode alone looks trusted: only the ACL read once it is open
        // shows another writer.
        {"one whose ACL lets a user write it whom the file does not", kNeighbour, 0, &kLodgerWrites,
         Outcome::kLeftTorn},
    };
    const std::string before = documentOf(60, "old");
    const std::string saved = documentOf(70, "saved");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        const std::string path = dir.file("qvorvel.config");
        // The neighbour's file, which its group may write too.
        writeFile(path, before);
        ASSERT_EQ(::chown(path.c_str(), kNeighbour, kNeighbour), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
        KilledInItsRewrite killed;
        ASSERT_NO_FATAL_FAILURE(killInItsRewrite(path, saved, killed, [] { return become(kNeighbour, 0); }));
        ASSERT_EQ(::chown(killed.side.c_str(), row.sideOwner, static_cast<gid_t>(-1)), 0);
        if (row.sideMode != 0) {
            ASSERT_EQ(::chmod(killed.side.c_str(), row.sideMode), 0);
        }
        if (row.sideAcl != nullptr) {
            const int error = setAccessAcl(killed.side, *row.sideAcl);
            if (error == ENOTSUP || error == EOPNOTSUPP) {
                std::printf("skipped: the file system takes no ACLs\n");
                continue;
            }
            ASSERT_EQ(error, 0);
        }
        killed.sideBytes = readFile(killed.side);

        const int code = inChild([&] {
            if (!withoutProc()) return 20;
            if (!become(kNeighbour, 0)) return 10;
            LockableFile file(path.c_str(), false);
            try {
                file.lock();
            } catch (const qverr::Exception& error) {
                std::fprintf(stderr, "%s\n", Payload(error).text().c_str());
                return 1;
            }
            if (row.outcome == Outcome::kRefused) return readRefusedAsUnreadable(file, path, kRoot) ? 0 : 2;
            std::string seen;
            file.read(seen);
            return seen == (row.outcome == Outcome::kRestored ? saved : killed.torn) ? 0 : 3;
        });
        if (code == 20) {
            std::printf("skipped: /proc cannot be hidden in a mount namespace of its own here\n");
            continue;
        }
        EXPECT_EQ(code, 0) << "1: the lock failed, 2: the read was not refused as it should be, 3: it read "
                              "another text";
        if (row.outcome == Outcome::kRestored) {
            EXPECT_FALSE(exists(killed.side));
        } else {
            expectLeftAsItIs(killed);
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
