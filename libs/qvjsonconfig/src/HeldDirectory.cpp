// Following the configuration file's path to the directory that holds it,
// declared with what it does in HeldDirectory.h.
#include "HeldDirectory.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "FileSteps.h"

namespace qvjsonconfig {
namespace detail {

namespace {

using testing::FileStep;

// The kernel's own limit on the links one lookup follows.
constexpr int kMaxLinks = 40;

constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Splits `path` after its last slash: "a/b/c" into "a/b/" and "c".
void split(const std::string& path, std::string& prefix, std::string& name) {
    const std::string::size_type slash = path.rfind('/');
    prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens the directory `prefix` names relative to `from`: the working
// directory for an empty one. The descriptor, or -1 and errno.
int openDirectory(int from, const std::string& prefix) noexcept {
    if (const int injected = injectedFailure(FileStep::kFollow)) {
        errno = injected;
        return -1;
    }
    return ::openat(from, prefix.empty() ? "." : prefix.c_str(), kDirectoryFlags);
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

int HeldDirectory::follow(const std::string& path, const struct stat& held, int& missing, const char*& step) {
    release();
    missing = 0;
    std::string prefix;
    std::string name;
    split(path, prefix, name);
    int directory = openDirectory(AT_FDCWD, prefix);
    if (directory < 0) {
        step = "its directory cannot be opened";
        const int error = errno;
        if (!namesNothing(error)) return error;
        missing = error;
        return 0;
    }
    // Closed on every way out but the one that holds it.
    struct Closer {
        int& descriptor;
        ~Closer() {
            if (descriptor >= 0) ::close(descriptor);
        }
    } closer{directory};

    for (int links = 0;;) {
        struct stat info;
        if (const int error = lookAt(directory, name, info)) {
            step = "its name cannot be looked at in its directory";
            if (!namesNothing(error)) return error;
            missing = error;
            return 0;
        }
        if (!S_ISLNK(info.st_mode)) {
            if (!sameFile(info, held)) return 0;
            descriptor_ = directory;
            directory = -1;
            shownPrefix_ = std::move(prefix);
            name_ = std::move(name);
            return 0;
        }
        if (++links > kMaxLinks) {
            missing = ELOOP;
            return 0;
        }
        char target[PATH_MAX];
        int error = injectedFailure(FileStep::kFollow);
        const ssize_t length = error == 0 ? ::readlinkat(directory, name.c_str(), target, sizeof target) : -1;
        if (length < 0 && error == 0) error = errno;
        // No longer a link: looked at again.
        if (error == EINVAL) continue;
        if (error != 0) {
            step = "a symbolic link on its way cannot be read";
            if (!namesNothing(error)) return error;
            missing = error;
            return 0;
        }
        // The system's own answers for an empty or overlong link.
        if (length == 0 || static_cast<std::size_t>(length) == sizeof target) {
            missing = length == 0 ? ENOENT : ENAMETOOLONG;
            return 0;
        }
        std::string targetPrefix;
        split(std::string(target, static_cast<std::size_t>(length)), targetPrefix, name);
        if (!targetPrefix.empty()) {
            // Relative to the directory the link lies in; an absolute one
            // from this process's root, as the kernel takes it.
            const int next = openDirectory(targetPrefix[0] == '/' ? AT_FDCWD : directory, targetPrefix);
            if (next < 0) {
                step = "the directory a symbolic link on its way leads to cannot be opened";
                error = errno;
                if (!namesNothing(error)) return error;
                missing = error;
                return 0;
            }
            ::close(directory);
            directory = next;
            prefix = targetPrefix[0] == '/' ? targetPrefix : prefix + targetPrefix;
        }
        // A link to a directory ("d/"): no file is named there.
        if (name.empty()) return 0;
    }
}

int HeldDirectory::stillNames(const struct stat& held, bool& named) const {
    named = false;
    if (descriptor_ < 0) return 0;
    struct stat info;
    const int error = lookAt(descriptor_, name_, info);
    if (error != 0) return namesNothing(error) ? 0 : error;
    named = sameFile(info, held);
    return 0;
}

}  // namespace detail
}  // namespace qvjsonconfig
