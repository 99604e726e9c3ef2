// The configuration file's system calls, declared with what each does in
// FileSteps.h, and the test seam through which tests fail them.
#include "FileSteps.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qvjsonconfig {

namespace {

using testing::FileStepHook;

std::atomic<FileStepHook> gStepHook{nullptr};
std::atomic<void*> gStepContext{nullptr};

}  // namespace

namespace detail {

namespace {

using testing::FileStep;

const qverr::SourceLocation kTruncateFailed = {kLockableFileHeader, 199, kComponent, kEndOfDataName};

constexpr const char kFsyncComment[] = "Failed to fsync file";

// Bytes handed to the system per write call.
constexpr std::size_t kWriteChunk = 4096;

// What an ACL read that failed means: 0 where it says there is none.
int aclReadError(int error) noexcept {
    // ENODATA means none is stored; ENOTSUP and EOPNOTSUPP mean the file system keeps none.
    return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP ? 0 : error;
}

}  // namespace

int injectedFailure(FileStep step) noexcept {
    const FileStepHook hook = gStepHook.load();
    // A nonzero answer from the hook becomes the step's errno value, and the real call is skipped.
    return hook != nullptr ? hook(step, gStepContext.load()) : 0;
}

int truncateFile(int descriptor, off_t length) {
    if (const int injected = injectedFailure(FileStep::kTruncate)) return injected;
    // A signal interruption retries; any other failure returns its errno.
    while (ftruncate(descriptor, length) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int syncDescriptor(int descriptor) {
    if (const int injected = injectedFailure(FileStep::kSync)) return injected;
    while (fsync(descriptor) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int syncDirectory(int directory) {
    // The held directory is opened with O_PATH, which cannot be synced.
    const int descriptor = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return errno;
    int result = injectedFailure(FileStep::kSyncDirectory);
    while (result == 0 && fsync(descriptor) != 0) {
        // EINTR leaves result at 0 and retries the sync; any other error ends the loop.
        if (errno != EINTR) result = errno;
    }
    ::close(descriptor);
    return result;
}

int writeFromStart(int descriptor, const char* data, std::size_t length) {
    return writeFrom(descriptor, 0, data, length);
}

int writeFrom(int descriptor, off_t offset, const char* data, std::size_t length) {
    // ESPIPE marks a descriptor that cannot seek; the write then goes on at its current position.
    if (::lseek(descriptor, offset, SEEK_SET) < 0 && errno != ESPIPE) return errno;
    std::size_t done = 0;
    while (done < length) {
        // The hook is asked before every chunk, so a test can fail a write part way, for example
        // after the first 4096 bytes of 6000.
        if (const int injected = injectedFailure(FileStep::kWrite)) return injected;
        // Example: 10000 bytes go out as 4096, 4096 and 1808, or in smaller pieces when the system
        // writes less, since done advances by what was written.
        const std::size_t chunk = std::min(kWriteChunk, length - done);
        const ssize_t written = ::write(descriptor, data + done, chunk);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A zero-byte write would repeat forever, so it ends as EIO.
        if (written == 0) return EIO;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

int writeMark(int descriptor, char mark) {
    if (const int injected = injectedFailure(FileStep::kMark)) return injected;
    for (;;) {
        // pwrite at offset 0 writes only the first byte and leaves the descriptor's offset as it
        // was.
        const ssize_t written = ::pwrite(descriptor, &mark, 1, 0);
        if (written == 1) return 0;
        if (written == 0) return EIO;
        if (errno != EINTR) return errno;
    }
}

int readFromStart(int descriptor, std::string& text) {
    struct stat info;
    std::size_t size = 4096;
    // Example: a 300-byte regular file gets 301 bytes of room; the first read returns 300 and the
    // next returns 0 without a resize. Otherwise the room starts at 4096.
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0) {
        // One byte more, so that the end of the file shows without growing.
        size = static_cast<std::size_t>(info.st_size) + 1;
    }
    if (::lseek(descriptor, 0, SEEK_SET) < 0 && errno != ESPIPE) {
        const int error = errno;
        text.clear();
        return error;
    }
    text.resize(size);
    std::size_t used = 0;
    for (;;) {
        // Full room doubles before the next read, so a file that grew since fstat is still read to
        // its end.
        if (used == text.size()) text.resize(text.size() * 2);
        const ssize_t count = ::read(descriptor, &text[used], text.size() - used);
        if (count < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            text.clear();
            return error;
        }
        if (count == 0) break;
        used += static_cast<std::size_t>(count);
    }
    text.resize(used);
    return 0;
}

// pread at the count already read leaves the offset alone; a file shorter than the header returns
// fewer bytes, not -1.
ssize_t readHeader(int descriptor, char (&header)[sidefile::kHeaderSize]) noexcept {
    std::size_t done = 0;
    while (done < sizeof header) {
        const ssize_t count =
            ::pread(descriptor, header + done, sizeof header - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return -1;
        if (count == 0) break;
        done += static_cast<std::size_t>(count);
    }
    return static_cast<ssize_t>(done);
}

bool beyondFileSizeLimit(std::size_t length) noexcept {
    struct rlimit limit;
    // An unreadable limit or RLIM_INFINITY counts as none. Example: with a limit of 1000, 1001
    // bytes are beyond it and 1000 are not.
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           static_cast<std::uintmax_t>(length) > static_cast<std::uintmax_t>(limit.rlim_cur);
}

int reserveRoom(int descriptor, std::size_t length) {
    struct stat info;
    // A non-regular file, or one fstat cannot describe, needs no reservation.
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    const off_t oldSize = info.st_size;
    // Example: a 500-byte file skips this for a 400-byte text, and reserves 600 bytes from offset
    // 0 for a 600-byte one.
    if (static_cast<std::uintmax_t>(length) <= static_cast<std::uintmax_t>(oldSize)) return 0;
    if (const int injected = injectedFailure(FileStep::kReserve)) return injected;
    int result;
    do {
        result = posix_fallocate(descriptor, 0, static_cast<off_t>(length));
    } while (result == EINTR);
    if (result != 0) {
        // An emulated reservation may have extended the file before it
        // failed.
        if (ftruncate(descriptor, oldSize) != 0) {
            // Ignored: the reservation's own failure is what the caller hears of.
        }
    }
    return result;
}

void rewriteInPlace(int descriptor, const char* data, std::size_t length) {
    // The steps run in order and the first failure throws, so later steps never run; a shorter
    // text leaves the old tail after it until truncation succeeds.
    if (beyondFileSizeLimit(length)) throwEndOfData(kWriteFailed, kWriteComment, EFBIG);
    if (const int error = reserveRoom(descriptor, length)) throwEndOfData(kWriteFailed, kWriteComment, error);
    if (const int error = writeFromStart(descriptor, data, length)) {
        throwEndOfData(kWriteFailed, kWriteComment, error);
    }
    if (const int error = truncateFile(descriptor, static_cast<off_t>(length))) {
        throwEndOfData(kTruncateFailed, "Failed to truncate file", error);
    }
    if (const int error = syncDescriptor(descriptor)) throwEndOfData(kFsyncFailed, kFsyncComment, error);
}

void removeQuietly(int directory, const std::string& name) noexcept {
    if (::unlinkat(directory, name.c_str(), 0) != 0) {
        // Ignored: a side file left behind is checked and discarded at the next lock.
    }
}

int renameWithoutReplacing(int directory, const std::string& from, const std::string& to) noexcept {
    // An injected error is treated as the rename's own, including the fallback for EINVAL,
    // EOPNOTSUPP and ENOSYS.
    int error = injectedFailure(FileStep::kRename);
    if (error == 0 && ::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) != 0)
        error = errno;
    if (error != EINVAL && error != EOPNOTSUPP && error != ENOSYS) return error;
    // A file system without the flag: no one else writes side files while
    // the path names the file this process holds locked.
    return ::renameat(directory, from.c_str(), directory, to.c_str()) == 0 ? 0 : errno;
}

bool sameFile(const struct stat& one, const struct stat& other) noexcept {
    // Device and inode together identify a file; an inode number alone can repeat across file
    // systems.
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

int removeIfSame(int directory, const std::string& name, const struct stat& expected) noexcept {
    struct stat now;
    // A name that cannot be looked at, or that now holds another file, is left alone and counts as
    // success; so does ENOENT at removal.
    if (::fstatat(directory, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(now, expected))
        return 0;
    return ::unlinkat(directory, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
}

int lookAtName(int directory, const std::string& name, struct stat& info, bool& mountRoot) noexcept {
    mountRoot = false;
    if (const int injected = injectedFailure(FileStep::kLook)) return injected;
    struct statx seen;
    if (::statx(directory, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &seen) !=
        0) {
        // Only a kernel without statx falls back to fstatat, which cannot tell a mount root, so
        // mountRoot stays false.
        if (errno != ENOSYS) return errno;
        return ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    }
    info = {};
    info.st_dev = makedev(seen.stx_dev_major, seen.stx_dev_minor);
    info.st_ino = seen.stx_ino;
    info.st_mode = seen.stx_mode;
    info.st_nlink = seen.stx_nlink;
    info.st_uid = seen.stx_uid;
    info.st_gid = seen.stx_gid;
    info.st_size = static_cast<off_t>(seen.stx_size);
    // Set only where the mask says the kernel reports the attribute at all.
    mountRoot = (seen.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                (seen.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return 0;
}

const char* errorText(int error, char* buffer, std::size_t size) noexcept {
    // The GNU strerror_r returns the text, which may not be in `buffer`.
    return strerror_r(error, buffer, size);
}

bool cannotHoldSideFile(int error) noexcept {
    return error == EACCES || error == EPERM || error == EROFS || error == EEXIST || error == EISDIR ||
           error == ENOTEMPTY || error == ENAMETOOLONG || error == EOPNOTSUPP || error == EXDEV ||
           error == EMLINK || error == EINVAL || error == ENOSYS;
}

std::string failedOn(const char* what, const std::string& name, int error) {
    char buffer[128];
    // Example: failedOn("create", "f.tmp", EACCES) gives "create f.tmp: Permission denied".
    return std::string(what) + " " + name + ": " + errorText(error, buffer, sizeof buffer);
}

int emptyFile(int descriptor) noexcept {
    int error = truncateFile(descriptor, 0);
    if (error == 0) error = syncDescriptor(descriptor);
    return error;
}

int accessAclOf(int descriptor, bool& acl) noexcept {
    acl = false;
    if (const int injected = injectedFailure(FileStep::kLookUp)) return injected;
    // A null buffer asks only for the value's length; a length of zero counts as no ACL.
    const ssize_t size = fgetxattr(descriptor, kAclName, nullptr, 0);
    if (size >= 0) {
        acl = size > 0;
        return 0;
    }
    return aclReadError(errno);
}

int accessAclAt(int directory, const std::string& name, bool& acl) noexcept {
    acl = false;
    if (const int injected = injectedFailure(FileStep::kLookUp)) return injected;
    // Example: directory 7 and name cfg give /proc/self/fd/7/cfg; lgetxattr does not follow a
    // final link.
    const std::string path = "/proc/self/fd/" + std::to_string(directory) + "/" + name;
    const ssize_t size = lgetxattr(path.c_str(), kAclName, nullptr, 0);
    if (size >= 0) {
        acl = size > 0;
        return 0;
    }
    const int error = errno;
    struct stat info;
    // Gone, or no /proc to reach it by: only the first is an answer.
    if (error == ENOENT && ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return ENOSYS;
    return aclReadError(error);
}

std::uint64_t generationOf(int descriptor) noexcept {
    // The system writes an int there.
    long generation = 0;
    // A failing ioctl, as on a file system that keeps no generations, gives 0.
    if (::ioctl(descriptor, FS_IOC_GETVERSION, &generation) != 0) return 0;
    return static_cast<std::uint32_t>(generation);
}

int createUnnamed(int directory) noexcept {
    // O_TMPFILE makes a file with no directory entry, which is gone once closed unless linkUnnamed
    // names it.
    return ::openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

int createNamed(int directory, const std::string& prefix, std::string& name) noexcept {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // A name already taken (EEXIST) moves on to the next of at most 100 tries; any other result
    // returns at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            // An interrupted getrandom retries but still uses up a try.
            if (errno == EINTR) continue;
            return -1;
        }
        name = prefix;
        // Each byte picks one of the 62 letters by remainder; for example, byte 65 gives 65 % 62 =
        // 3, the letter D.
        for (const unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
        const int made = ::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made >= 0 || errno != EEXIST) return made;
    }
    errno = EEXIST;
    return -1;
}

int linkUnnamed(int descriptor, int directory, const std::string& to) noexcept {
    if (const int injected = injectedFailure(FileStep::kRename)) return injected;
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", descriptor);
    // AT_SYMLINK_FOLLOW links the file the /proc entry leads to, rather than the entry itself.
    if (::linkat(AT_FDCWD, self, directory, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    // Only ENOENT, taken as no /proc, goes on to the direct form.
    if (errno != ENOENT) return errno;
    // No /proc: the direct form, which needs a privilege.
    return ::linkat(descriptor, "", directory, to.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

}  // namespace detail

namespace testing {

void setFileStepHook(FileStepHook hook, void* context) noexcept {
    // The context is stored before the hook, and injectedFailure loads the hook first, so a reader
    // that sees the new hook also sees its context.
    gStepContext.store(context);
    gStepHook.store(hook);
}

}  // namespace testing
}  // namespace qvjsonconfig
