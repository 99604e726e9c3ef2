// Following the configuration file's path to the directory that holds it,
// declared with what it does in HeldDirectory.h.
#include "HeldDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "FileSteps.h"
#include "raise.h"

namespace qvjsonconfig {
namespace detail {

namespace {

using testing::FileStep;

// The kernel's own limit on the links one lookup follows.
constexpr int kMaxLinks = 40;

constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Opens the directory `prefix` names relative to `from`: the working
// directory for an empty one. The descriptor, or -1 and errno.
int openDirectory(int from, const char* prefix) noexcept {
    if (const int injected = injectedFailure(FileStep::kFollow)) {
        errno = injected;
        return -1;
    }
    return ::openat(from, prefix[0] == '\0' ? "." : prefix, kDirectoryFlags);
}

int lookAt(int directory, const std::string& name, struct stat& info) noexcept {
    if (const int injected = injectedFailure(FileStep::kFollow)) return injected;
    return ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

}  // namespace

bool namesNothing(int error) noexcept {
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == EACCES || error == ENAMETOOLONG;
}

HeldDirectory::~HeldDirectory() { release(); }

void HeldDirectory::release() noexcept {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    shownPrefix_.clear();
    name_.clear();
}

std::string HeldDirectory::shownDirectory() const {
    if (shownPrefix_.empty()) return ".";
    if (shownPrefix_ == "/") return shownPrefix_;
    return shownPrefix_.substr(0, shownPrefix_.size() - 1);
}

void HeldDirectory::cannotFollow(const std::string& path, const char* what, int error) {
    char buffer[128];
    const std::string comment = std::string("Failed to follow the path to the file it names (") + what + ": " +
                                errorText(error, buffer, sizeof buffer) + "). Try again: that may succeed";
    throwFileFailure(static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData), kReadFailed,
                     FileFailure{comment.c_str(), path.c_str(), error, true});
}

int HeldDirectory::lookAtPath(const std::string& path, struct stat& atPath) {
    int error = injectedFailure(FileStep::kFollow);
    if (error == 0 && ::stat(path.c_str(), &atPath) != 0) error = errno;
    if (error != 0 && !namesNothing(error)) cannotFollow(path, "it cannot be looked at", error);
    return error;
}

bool HeldDirectory::take(const std::string& path, const struct stat& held) {
    unfollowed_.clear();
    int missing = 0;
    const char* step = "";
    if (const int error = find(path, held, missing, step)) cannotFollow(path, step, error);
    if (descriptor_ >= 0) return true;
    // Not found by a name in a directory: the path as the kernel follows it
    // tells whether it names another file now (renamed over it), nothing,
    // or the file held through what names no directory entry, which leaves
    // no place for a side file.
    struct stat atPath;
    char buffer[128];
    if (const int error = lookAtPath(path, atPath)) {
        unfollowed_ = "cannot follow " + path + ": " + errorText(error, buffer, sizeof buffer);
        return true;
    }
    if (!sameFile(atPath, held)) return false;
    unfollowed_ = "cannot find " + path + " by a name in a directory: " +
                  (missing != 0 ? errorText(missing, buffer, sizeof buffer)
                                : "the name its path leads to holds another file");
    return true;
}

int HeldDirectory::find(const std::string& path, const struct stat& held, int& missing, const char*& step) {
    // Worked out in the members, whose room outlives `release`: a lock then
    // allocates nothing here once the names have fitted before.
    release();
    missing = 0;
    const std::string::size_type slash = path.rfind('/');
    shownPrefix_.assign(path, 0, slash == std::string::npos ? 0 : slash + 1);
    name_.assign(path, slash == std::string::npos ? 0 : slash + 1, std::string::npos);
    int directory = openDirectory(AT_FDCWD, shownPrefix_.c_str());
    // Closed on every way out but the one that holds it.
    struct Closer {
        int& descriptor;
        ~Closer() {
            if (descriptor >= 0) ::close(descriptor);
        }
    } closer{directory};
    int error = directory < 0 ? errno : 0;
    step = "its directory cannot be opened";

    for (int links = 0; error == 0;) {
        struct stat info;
        if ((error = lookAt(directory, name_, info)) != 0) {
            step = "its name cannot be looked at in its directory";
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            if (!sameFile(info, held)) break;
            descriptor_ = directory;
            directory = -1;
            return 0;
        }
        if (++links > kMaxLinks) {
            error = ELOOP;
            break;
        }
        char target[PATH_MAX];
        error = injectedFailure(FileStep::kFollow);
        const ssize_t length = error == 0 ? ::readlinkat(directory, name_.c_str(), target, sizeof target) : -1;
        if (length < 0 && error == 0) error = errno;
        // No longer a link: looked at again.
        if (error == EINVAL) {
            error = 0;
            continue;
        }
        step = "a symbolic link on its way cannot be read";
        if (error != 0) break;
        // The system's own answers for an empty or overlong link.
        if (length == 0 || static_cast<std::size_t>(length) == sizeof target) {
            error = length == 0 ? ENOENT : ENAMETOOLONG;
            break;
        }
        const char* const end = target + length;
        const char* last = end;
        while (last > target && last[-1] != '/') --last;
        name_.assign(last, end);
        // A link to a directory ("d/"): no file is named there.
        if (name_.empty()) break;
        if (last == target) continue;
        const bool absolute = target[0] == '/';
        const std::size_t prefixLength = static_cast<std::size_t>(last - target);
        // The same directory by the same absolute name: already open.
        if (absolute && shownPrefix_.compare(0, std::string::npos, target, prefixLength) == 0) continue;
        target[prefixLength] = '\0';
        // Relative to the directory the link lies in; an absolute one from
        // this process's root, as the kernel takes it.
        const int next = openDirectory(absolute ? AT_FDCWD : directory, target);
        if (next < 0) {
            step = "the directory a symbolic link on its way leads to cannot be opened";
            error = errno;
            break;
        }
        ::close(directory);
        directory = next;
        if (absolute) shownPrefix_.clear();
        shownPrefix_.append(target, prefixLength);
    }
    shownPrefix_.clear();
    name_.clear();
    if (error != 0 && !namesNothing(error)) return error;
    missing = error;
    return 0;
}

void HeldDirectory::removeEntries(const std::string& prefix, std::size_t more) const {
    // Listed through a descriptor of its own: one opened with O_PATH cannot be read.
    const int opened = ::openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) return;
    DIR* const listing = ::fdopendir(opened);
    if (listing == nullptr) {
        ::close(opened);
        return;
    }
    while (const struct dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + more && name.compare(0, prefix.size(), prefix) == 0) {
            removeQuietly(descriptor_, name);
        }
    }
    ::closedir(listing);
}

std::string HeldDirectory::whoMayRemove(uid_t owner) const {
    // In a sticky directory the file's owner and the directory's may remove
    // it; in another, whoever may write the directory, which its owner may
    // always allow itself. Root may in either.
    std::string who;
    const auto name = [&who](uid_t user, const char* role) {
        who += "user " + std::to_string(user) + " (" + role + "), ";
    };
    struct stat dir;
    if (fstat(descriptor_, &dir) != 0) return "root";
    if ((dir.st_mode & S_ISVTX) == 0) {
        const std::string dirOwner = dir.st_uid == 0 ? "root" : "user " + std::to_string(dir.st_uid);
        return "a user who may write " + shownDirectory() + " (its owner is " + dirOwner + ")" +
               (dir.st_uid == 0 ? "" : " or root");
    }
    if (owner != 0) name(owner, "its owner");
    if (dir.st_uid != 0 && dir.st_uid != owner) name(dir.st_uid, "the directory's owner");
    if (who.empty()) return "root";
    // "a, b, " becomes "a, b or root".
    who.resize(who.size() - 2);
    return who + " or root";
}

bool HeldDirectory::stillNames(const std::string& path, const struct stat& held) const {
    if (descriptor_ < 0) return false;
    struct stat info;
    const int error = lookAt(descriptor_, name_, info);
    if (error != 0 && !namesNothing(error))
        cannotFollow(path, "its name cannot be looked at in its directory", error);
    return error == 0 && sameFile(info, held);
}

}  // namespace detail
}  // namespace qvjsonconfig
