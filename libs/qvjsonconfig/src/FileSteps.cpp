// The configuration file's system calls, declared with what each does in
// FileSteps.h, and the test seam through which tests fail them.
#include "FileSteps.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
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
#include <cstdlib>
#include <cstring>
#include <vector>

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

// Reads the whole of the system file `name` into `text`: 0, or the errno
// value of an open or read that failed for a reason that may pass. A file
// that is not there, or that this user may not read, says the same every
// time: it is read as empty.
int readSystemFile(const char* name, std::string& text) {
    text.clear();
    const int descriptor = ::open(name, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM || error == ELOOP
                   ? 0
                   : error;
    }
    const int error = readFromStart(descriptor, text);
    ::close(descriptor);
    return error;
}

// The parts of `text` between its `separator`s: n separators, n + 1 parts.
std::vector<std::string> partsOf(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Calls `each` with the fields (split at ':') of every line of `text` that
// is an entry of its own: not a comment, nor one of the "+" and "-" lines
// of the compat source.
template <typename Each>
void forEachEntry(const std::string& text, Each each) {
    for (const std::string& line : partsOf(text, '\n')) {
        if (line.empty() || line[0] == '#' || line[0] == '+' || line[0] == '-') continue;
        each(partsOf(line, ':'));
    }
}

// The number `field` holds, or false where it holds none.
bool numberIn(const std::string& field, unsigned long& number) {
    if (field.empty() || field.size() > 10 || field.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::stoul(field);
    return true;
}

// Whether the C library reads the system files of the user and the group
// databases by /etc/nsswitch.conf: their "files" (or "compat") source, which
// each has where its line or the whole file is missing. 0 and `passwd` and
// `group`, or the errno value of a read that may pass.
int filesServe(bool& passwd, bool& group) {
    passwd = true;
    group = true;
    std::string text;
    if (const int error = readSystemFile("/etc/nsswitch.conf", text)) return error;
    for (std::string line : partsOf(text, '\n')) {
        line = line.substr(0, line.find('#'));
        const std::string::size_type first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        const std::string::size_type colon = line.find(':', first);
        if (colon == std::string::npos || colon == first) continue;
        const std::string key = line.substr(first, line.find_last_not_of(" \t", colon - 1) + 1 - first);
        if (key != "passwd" && key != "group") continue;
        bool& served = key == "passwd" ? passwd : group;
        // The last line for the database counts, as the C library reads it.
        served = false;
        for (std::string::size_type at = colon + 1; at < line.size();) {
            const std::string::size_type word = line.find_first_not_of(" \t", at);
            if (word == std::string::npos) break;
            const std::string::size_type after = std::min(line.find_first_of(" \t", word), line.size());
            const std::string source = line.substr(word, after - word);
            if (source == "files" || source == "compat") served = true;
            at = after;
        }
    }
    return 0;
}

// A "no" of the C library's user and group databases counts only where the
// system's own files, read now, agree with it: the C library takes a
// "files" source that could not open or read its file (EMFILE, EIO) for
// one that found nothing, and a later source's "no such user" (as a service
// that knows only its own users says) comes back as the answer. `entry` is
// null where the C library said there is no user `user`; else it said that
// user is not a member of `group`. 0 where the files agree (or are not a
// source of the C library's), the errno value of a read of them that failed
// for a reason that may pass, or EAGAIN where they list what the C library
// denied, `why` then saying what. Read for this check only: the C library
// stays the source of every "yes".
int systemFilesAgree(uid_t user, const struct passwd* entry, gid_t group, std::string& why) {
    std::vector<std::string> names;
    if (entry != nullptr) names.push_back(entry->pw_name);
    bool passwdServed = false;
    bool groupServed = false;
    if (const int error = filesServe(passwdServed, groupServed)) return error;
    if (passwdServed) {
        std::string text;
        if (const int error = readSystemFile("/etc/passwd", text)) return error;
        bool primary = false;
        // name:password:uid:gid:...
        forEachEntry(text, [&](const std::vector<std::string>& fields) {
            unsigned long uid = 0;
            unsigned long gid = 0;
            if (fields.size() < 4 || !numberIn(fields[2], uid) || uid != user) return;
            names.push_back(fields[0]);
            if (numberIn(fields[3], gid) && gid == group) primary = true;
        });
        if (entry == nullptr && !names.empty()) {
            why = "the C library knows no user " + std::to_string(user) + ", whom /etc/passwd lists";
            return EAGAIN;
        }
        if (entry != nullptr && primary) {
            why = "the C library does not make user " + std::to_string(user) + " a member of group " +
                  std::to_string(group) + ", which /etc/passwd gives it as its primary group";
            return EAGAIN;
        }
    }
    if (entry == nullptr || !groupServed) return 0;
    std::string text;
    if (const int error = readSystemFile("/etc/group", text)) return error;
    bool listed = false;
    // name:password:gid:member,member,...
    forEachEntry(text, [&](const std::vector<std::string>& fields) {
        unsigned long gid = 0;
        if (fields.size() < 4 || !numberIn(fields[2], gid) || gid != group) return;
        for (const std::string& member : partsOf(fields[3], ',')) {
            if (!member.empty() && std::find(names.begin(), names.end(), member) != names.end())
                listed = true;
        }
    });
    if (!listed) return 0;
    why = "the C library does not make user " + std::to_string(user) + " a member of group " +
          std::to_string(group) + ", which /etc/group lists it in";
    return EAGAIN;
}

// The C library's answer to a query of the user or group database; a test
// seam may hide it, as the C library hides a source that failed behind one
// that found nothing.
bool hiddenBySeam() noexcept { return injectedFailure(FileStep::kSource) != 0; }

// Whether the system's user and group databases make `user` a member of
// `group`, by its primary group or a supplementary one: 0 and `member`, or
// the errno value of a database that did not answer (`why` then says how,
// where the C library gave no errno). One that cannot say (EMFILE at its
// file, a directory service down) must not pass for "not a member": the
// trust rule would then differ from another process's.
int memberOfGroup(uid_t user, gid_t group, bool& member, std::string& why) {
    member = false;
    if (const int injected = injectedFailure(FileStep::kLookUp)) return injected;
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    int error;
    while ((error = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (hiddenBySeam()) {
        error = 0;
        found = nullptr;
    }
    // An entry beyond any sensible size is taken as unknown, as before.
    if (error == ERANGE) return 0;
    if (error != 0) return error;
    // No such user: it has no groups, where the databases could look.
    if (found == nullptr) return systemFilesAgree(user, nullptr, group, why);
    if (entry.pw_gid == group) {
        member = true;
        return 0;
    }
    const std::string name = entry.pw_name;
    // The group's own entry answers for its listed members, and says
    // whether the database answers at all: getgrouplist does not tell a
    // source that failed from one that found nothing.
    struct group groupEntry;
    struct group* groupFound = nullptr;
    std::vector<char> groupBuffer(16384);
    while ((error = getgrgid_r(group, &groupEntry, groupBuffer.data(), groupBuffer.size(), &groupFound)) ==
               ERANGE &&
           groupBuffer.size() < (1u << 24)) {
        groupBuffer.resize(groupBuffer.size() * 2);
    }
    if (hiddenBySeam()) {
        error = 0;
        groupFound = nullptr;
    }
    if (error != 0 && error != ERANGE) return error;
    if (error == 0 && groupFound != nullptr) {
        for (char** listed = groupEntry.gr_mem; *listed != nullptr; ++listed) {
            if (name == *listed) {
                member = true;
                return 0;
            }
        }
    }
    // Sources that give memberships beyond the group's list.
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    for (;;) {
        const int got = getgrouplist(name.c_str(), entry.pw_gid, groups.data(), &count);
        if (got >= 0) break;
        // Too small: `count` says how many there are. Else nothing more.
        if (count <= static_cast<int>(groups.size())) {
            count = 0;
            break;
        }
        groups.resize(static_cast<std::size_t>(count));
    }
    if (hiddenBySeam()) count = 0;
    member = std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
    return member ? 0 : systemFilesAgree(user, &entry, group, why);
}

// What an ACL read that failed means: 0 where it says there is none.
int aclReadError(int error) noexcept {
    return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP ? 0 : error;
}

}  // namespace

int injectedFailure(FileStep step) noexcept {
    const FileStepHook hook = gStepHook.load();
    return hook != nullptr ? hook(step, gStepContext.load()) : 0;
}

int truncateFile(int descriptor, off_t length) {
    if (const int injected = injectedFailure(FileStep::kTruncate)) return injected;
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
        if (errno != EINTR) result = errno;
    }
    ::close(descriptor);
    return result;
}

int writeFromStart(int descriptor, const char* data, std::size_t length) {
    return writeFrom(descriptor, 0, data, length);
}

int writeFrom(int descriptor, off_t offset, const char* data, std::size_t length) {
    if (::lseek(descriptor, offset, SEEK_SET) < 0 && errno != ESPIPE) return errno;
    std::size_t done = 0;
    while (done < length) {
        if (const int injected = injectedFailure(FileStep::kWrite)) return injected;
        const std::size_t chunk = std::min(kWriteChunk, length - done);
        const ssize_t written = ::write(descriptor, data + done, chunk);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

int writeMark(int descriptor, char mark) {
    if (const int injected = injectedFailure(FileStep::kMark)) return injected;
    for (;;) {
        const ssize_t written = ::pwrite(descriptor, &mark, 1, 0);
        if (written == 1) return 0;
        if (written == 0) return EIO;
        if (errno != EINTR) return errno;
    }
}

int readFromStart(int descriptor, std::string& text) {
    struct stat info;
    std::size_t size = 4096;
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
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           static_cast<std::uintmax_t>(length) > static_cast<std::uintmax_t>(limit.rlim_cur);
}

int reserveRoom(int descriptor, std::size_t length) {
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    const off_t oldSize = info.st_size;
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
    int error = injectedFailure(FileStep::kRename);
    if (error == 0 && ::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) != 0)
        error = errno;
    if (error != EINVAL && error != EOPNOTSUPP && error != ENOSYS) return error;
    // A file system without the flag: no one else writes side files while
    // the path names the file this process holds locked.
    return ::renameat(directory, from.c_str(), directory, to.c_str()) == 0 ? 0 : errno;
}

bool sameFile(const struct stat& one, const struct stat& other) noexcept {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

int removeIfSame(int directory, const std::string& name, const struct stat& expected) noexcept {
    struct stat now;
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

int trustedWriter(uid_t user, const sidefile::Access& file, bool& trusted, std::string& why) {
    bool member = false;
    if (sidefile::membershipMatters(user, file)) {
        if (const int error = memberOfGroup(user, file.group, member, why)) {
            trusted = false;
            return error;
        }
    }
    trusted = sidefile::mayWriteFile(user, member, file);
    return 0;
}

int trustedSideFile(const struct stat& side, bool acl, const sidefile::Access& file, bool& trusted,
                    std::string& why) {
    if (const int error = trustedWriter(side.st_uid, file, trusted, why)) return error;
    trusted = trusted && sidefile::onlyFileWritersMayWrite(sidefile::accessOf(side, acl), file);
    return 0;
}

std::uint64_t generationOf(int descriptor) noexcept {
    // The system writes an int there.
    long generation = 0;
    if (::ioctl(descriptor, FS_IOC_GETVERSION, &generation) != 0) return 0;
    return static_cast<std::uint32_t>(generation);
}

namespace {

// Whether the user or group `id`, as a file shows it, is that one: the
// overflow id (`overflowFile`) stands for every id this user namespace does
// not map, and a namespace of 65,536 ids maps that id too, to someone
// else; only the identity map of every id (`mapFile`) tells them apart.
bool idMapped(unsigned long id, const char* overflowFile, const char* mapFile) {
    // Read in one call each: a kernel setting answers only a read from its
    // start.
    const auto readAll = [](const char* name, char(&text)[256]) {
        const int descriptor = ::open(name, O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return false;
        ssize_t count;
        do {
            count = ::read(descriptor, text, sizeof text - 1);
        } while (count < 0 && errno == EINTR);
        ::close(descriptor);
        text[count > 0 ? count : 0] = '\0';
        return count > 0;
    };
    char text[256];
    const unsigned long overflow = readAll(overflowFile, text) ? std::strtoul(text, nullptr, 10) : 65534;
    if (id != overflow) return true;
    unsigned long inside = 1;
    unsigned long outside = 1;
    unsigned long count = 0;
    return readAll(mapFile, text) && std::sscanf(text, "%lu %lu %lu", &inside, &outside, &count) == 3 &&
           inside == 0 && outside == 0 && count == 4294967295ul;
}

}  // namespace

bool ownerMapped(uid_t owner) {
    return idMapped(owner, "/proc/sys/kernel/overflowuid", "/proc/self/uid_map");
}

bool groupMapped(gid_t group) {
    return idMapped(group, "/proc/sys/kernel/overflowgid", "/proc/self/gid_map");
}

int createUnnamed(int directory) noexcept {
    return ::openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

int createNamed(int directory, const std::string& prefix, std::string& name) noexcept {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            if (errno == EINTR) continue;
            return -1;
        }
        name = prefix;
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
    if (::linkat(AT_FDCWD, self, directory, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return errno;
    // No /proc: the direct form, which needs a privilege.
    return ::linkat(descriptor, "", directory, to.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

}  // namespace detail

namespace testing {

void setFileStepHook(FileStepHook hook, void* context) noexcept {
    gStepContext.store(context);
    gStepHook.store(hook);
}

}  // namespace testing
}  // namespace qvjsonconfig
