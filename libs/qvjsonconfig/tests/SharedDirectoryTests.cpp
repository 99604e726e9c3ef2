// Saves of several users in directories they share, as real files: who may
// restore an interrupted save, side files that one user cannot remove and
// another reuses, set-group-ID directories, access ACLs, and a file system
// that comes back under another device number.
#include <fcntl.h>
#include <linux/loop.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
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

#include "SaveTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using testing::FileStep;

// ---- a sticky directory shared by three users --------------------------------------

TEST(StickyDirectory, SavesOfThreeUsersKilledAtRandomStepsLeaveEveryReaderOneWholeText) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    const std::string path = dir.file("qvorvel.config");
    std::string current = documentOf(30, "initial");
    writeFile(path, current);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

    const uid_t savers[] = {kLodger, kNeighbour, kNobody};
    const uid_t readers[] = {kRoot, kLodger, kNeighbour, kNobody};
    constexpr unsigned kSeed = 4711;
    std::mt19937 random(kSeed);
    // What the rounds came to, so that a run that never reached a case shows.
    int kept = 0;
    int restored = 0;
    int completed = 0;
    int reused = 0;
    for (int round = 0; round < 80; ++round) {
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
        if (exists(sideOf(path))) ++reused;

        const int saved = inChild([&] {
            if (!become(saver, 0)) return 10;
            capturePrinted();
            int remaining = stopAt;
            testing::setFileStepHook(killAtStep, &remaining);
            return lockReadAndSave(path, current, text);
        });
        ASSERT_TRUE(saved == 0 || saved == -SIGKILL)
            << saved << " (1: the saver read another text than the last reader)";

        const int read = inChild([&] {
            if (!become(reader, 0)) return 10;
            capturePrinted();
            const std::string seen = textUnderLock(path);
            return seen == current ? 1 : seen == text ? 2 : 3;
        });
        ASSERT_TRUE(read == 2 || (read == 1 && saved != 0))
            << read << " (1: the old text after a completed save, 3: neither text, 99: the load failed)";
        if (read == 2) {
            current = text;
            ++(saved == 0 ? completed : restored);
        } else {
            ++kept;
        }
        ASSERT_TRUE(readFile(path) == current) << "the reader's lock left the file whole";
        // Applied once: whatever side file is left is inert.
        ASSERT_TRUE(!exists(sideOf(path)) || readFile(sideOf(path)).empty());
    }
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

    crashAfterSideFile(path, lodgers, FileStep::kWrite, 2, [] { return become(kLodger, 0); });
    const std::string tornByLodger = readFile(path);
    ASSERT_TRUE(tornByLodger != before && tornByLodger != lodgers) << "the save did not tear the file";
    struct stat left;
    ASSERT_EQ(::lstat(side.c_str(), &left), 0);

    // Restored by the neighbour, who may not remove the lodger's side file.
    EXPECT_EQ(inChild([&] {
                  capturePrinted();
                  return become(kNeighbour, 0) && textUnderLock(path) == lodgers ? 0 : 1;
              }),
              0);
    struct stat emptied;
    ASSERT_EQ(::lstat(side.c_str(), &emptied), 0);
    EXPECT_EQ(emptied.st_ino, left.st_ino);
    EXPECT_EQ(emptied.st_size, 0) << "an applied side file that stays is made inert";

    // The neighbour's save goes through that side file and is killed while
    // it rewrites the file.
    crashAfterSideFile(path, neighbours, FileStep::kWrite, 2, [] { return become(kNeighbour, 0); });
    const std::string torn = readFile(path);
    EXPECT_TRUE(torn != lodgers && torn != neighbours) << "the save did not tear the file";
    struct stat reused;
    ASSERT_EQ(::lstat(side.c_str(), &reused), 0);
    EXPECT_EQ(reused.st_ino, left.st_ino) << "written in place";
    EXPECT_EQ(reused.st_uid, kLodger);

    EXPECT_EQ(inChild([&] {
                  capturePrinted();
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
        uid_t crashed;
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
        ASSERT_EQ(::chmod(dir.path().c_str(), 02775), 0);
        const std::string path = dir.file("qvorvel.config");
        writeFile(path, before);
        ASSERT_EQ(::chown(path.c_str(), kNeighbour, kNogroup), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0664), 0);

        crashAfterSideFile(path, saved, FileStep::kWrite, 2, [&] { return become(c.crashed, 0); });
        const std::string torn = readFile(path);
        ASSERT_TRUE(torn != before && torn != saved) << "the save did not tear the file";
        struct stat side;
        ASSERT_EQ(::lstat(sideOf(path).c_str(), &side), 0);
        EXPECT_EQ(side.st_gid, kNogroup) << "the directory's group";

        ::testing::internal::CaptureStderr();
        EXPECT_EQ(inChild([&] { return become(c.next, 0) && textUnderLock(path) == saved ? 0 : 1; }), 0);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(readFile(path) == saved) << printed;
        EXPECT_FALSE(exists(sideOf(path)));
    }
}

// ---- access ACLs -------------------------------------------------------------------------

// An entry of an access ACL as the kernel stores it; `perm` holds the mode's
// bits (4 read, 2 write).
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
};

constexpr std::uint16_t kUserObj = 0x01;
constexpr std::uint16_t kUser = 0x02;
constexpr std::uint16_t kGroupObj = 0x04;
constexpr std::uint16_t kMask = 0x10;
constexpr std::uint16_t kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// Gives `path` the access ACL `entries` (its mode's bits follow), written
// as the extended attribute in the kernel's format: a version, then the
// entries sorted by tag and id, little-endian. 0 or the errno value.
int setAccessAcl(const std::string& path, std::vector<AclEntry> entries) {
    std::sort(entries.begin(), entries.end(), [](const AclEntry& one, const AclEntry& other) {
        return one.tag != other.tag ? one.tag < other.tag : one.id < other.id;
    });
    std::string value;
    const auto put = [&value](std::uint32_t field, int bytes) {
        for (int i = 0; i < bytes; ++i) value += static_cast<char>((field >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const AclEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.perm, 2);
        put(entry.id, 4);
    }
    const int set = ::setxattr(path.c_str(), "system.posix_acl_access", value.data(), value.size(), 0);
    return set == 0 ? 0 : errno;
}

// The lodger may write by a named entry; the owning group may only read,
// though the mask (the mode's group bits) shows g+w.
const std::vector<AclEntry> kLodgerWrites = {
    {kUserObj, 6, kNoId}, {kUser, 6, kLodger}, {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOther, 4, kNoId},
};

TEST(AccessAcl, AnInterruptedSaveIsRestoredOnlyByWhomTheAclProvesMayWriteTheFile) {
    if (geteuid() != 0) GTEST_SKIP() << "saving as several users needs root";
    {
        TempDir probe;
        writeFile(probe.file("probe"), "");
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
        uid_t crashed;
        uid_t sideOwner;                       // given the side file after the crash
        mode_t sideMode;                       // 0: as the save left it
        const std::vector<AclEntry>* sideAcl;  // set on the side file after the crash; null: none
        uid_t next;
        bool restored;
    };
    // Root's side file given to nobody stands for a save of a member of the
    // file's group, which the system does not let write the file.
    const Crash crashes[] = {
        {"a user a named entry lets write, its own lock next", kRoot, 0, 0644, &kLodgerWrites, kLodger,
         kLodger, 0, nullptr, kLodger, true},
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
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        const std::string path = dir.file("qvorvel.config");
        const std::string side = sideOf(path);
        writeFile(path, before);
        ASSERT_EQ(::chown(path.c_str(), c.fileOwner, c.fileGroup), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
        if (c.fileAcl != nullptr) {
            ASSERT_EQ(setAccessAcl(path, *c.fileAcl), 0);
        }

        crashAfterSideFile(path, saved, FileStep::kWrite, 2, [&] { return become(c.crashed, 0); });
        const std::string torn = readFile(path);
        ASSERT_TRUE(torn != before && torn != saved) << "the save did not tear the file";
        ASSERT_EQ(::chown(side.c_str(), c.sideOwner, static_cast<gid_t>(-1)), 0);
        if (c.sideMode != 0) {
            ASSERT_EQ(::chmod(side.c_str(), c.sideMode), 0);
        }
        if (c.sideAcl != nullptr) {
            ASSERT_EQ(setAccessAcl(side, *c.sideAcl), 0);
        }
        const std::string leftSide = readFile(side);

        const int code = inChild([&] {
            if (!become(c.next, 0)) return 10;
            capturePrinted();
            if (textUnderLock(path) != (c.restored ? saved : torn)) return 1;
            const std::string left =
                leftLine(path, c.sideOwner) + " (its owner could not have written the file)";
            const bool saidLeft = gPrinted.find(left) != std::string::npos;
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

// Makes an ext4 file system in the image file; false where that cannot be
// done here.
bool makeExt4(const std::string& image) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        std::string words[] = {"mkfs.ext4", "-q", "-F", image};
        char* const argv[] = {&words[0][0], &words[1][0], &words[2][0], &words[3][0], nullptr};
        ::execvp(argv[0], argv);
        // Not on the search path of a plain user's environment.
        ::execv("/usr/sbin/mkfs.ext4", argv);
        ::execv("/sbin/mkfs.ext4", argv);
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A free loop device over an image file, detached when it goes; while it
// lives, no other loop device gets its number.
class LoopDevice {
  public:
    explicit LoopDevice(const std::string& image) {
        const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        error_ = backing < 0 || control < 0 ? errno : 0;
        // Another process may take the free device first: then the next.
        for (int attempt = 0; error_ == 0 && device_ < 0 && attempt < 20; ++attempt) {
            const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0) {
                error_ = errno;
                break;
            }
            const std::string path = "/dev/loop" + std::to_string(number);
            const int device = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (device < 0) {
                error_ = errno;
                break;
            }
            if (::ioctl(device, LOOP_SET_FD, backing) == 0) {
                device_ = device;
                path_ = path;
            } else {
                error_ = errno == EBUSY ? 0 : errno;
                ::close(device);
            }
        }
        if (device_ < 0 && error_ == 0) error_ = EBUSY;
        if (control >= 0) ::close(control);
        if (backing >= 0) ::close(backing);
    }
    ~LoopDevice() {
        if (device_ < 0) return;
        ::ioctl(device_, LOOP_CLR_FD, 0);
        ::close(device_);
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    bool attached() const { return device_ >= 0; }
    int error() const { return error_; }
    const std::string& path() const { return path_; }

  private:
    int device_ = -1;
    int error_ = 0;
    std::string path_;
};

// An ext4 file system mounted on a directory, unmounted when it goes.
class Mounted {
  public:
    Mounted(const std::string& device, const std::string& directory) : directory_(directory) {
        mounted_ = ::mount(device.c_str(), directory.c_str(), "ext4", 0, nullptr) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~Mounted() {
        // Detached lazily should something still be open below it.
        if (!unmount()) ::umount2(directory_.c_str(), MNT_DETACH);
    }
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;

    bool mounted() const { return mounted_; }
    int error() const { return error_; }
    // True when nothing is mounted any more.
    bool unmount() {
        if (mounted_ && ::umount2(directory_.c_str(), 0) == 0) mounted_ = false;
        return !mounted_;
    }

  private:
    std::string directory_;
    bool mounted_ = false;
    int error_ = 0;
};

TEST(Remount, ASaveInterruptedBeforeTheFileSystemCameBackUnderAnotherDeviceNumberIsRestored) {
    if (geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
    if (!exists("/dev/loop-control")) GTEST_SKIP() << "no loop devices here";
    TempDir dir;
    const std::string image = dir.file("volume.img");
    const std::string mountPoint = dir.file("mnt");
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    {
        const int made = ::open(image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(made, 0);
        const int resized = ::ftruncate(made, 32 << 20);
        ::close(made);
        ASSERT_EQ(resized, 0);
    }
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
    ASSERT_EQ(::stat(path.c_str(), &then), 0);
    crashAfterSideFile(path, saved, FileStep::kWrite, 2);
    const std::string torn = readFile(path);
    ASSERT_TRUE(torn != before && torn != saved) << "the save did not tear the file";
    ASSERT_TRUE(firstMount.unmount()) << std::strerror(errno);

    // The first device stays attached, so the image comes back on another.
    LoopDevice second(image);
    ASSERT_TRUE(second.attached()) << std::strerror(second.error());
    Mounted secondMount(second.path(), mountPoint);
    ASSERT_TRUE(secondMount.mounted()) << std::strerror(secondMount.error());
    struct stat now;
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    ASSERT_NE(now.st_dev, then.st_dev);
    ASSERT_EQ(now.st_ino, then.st_ino);
    ASSERT_TRUE(readFile(path) == torn);

    ::testing::internal::CaptureStderr();
    const std::string seen = textUnderLock(path);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(seen == saved) << printed;
    EXPECT_FALSE(exists(sideOf(path)));
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
