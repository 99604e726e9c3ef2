// The directory that holds the configuration file, found as the kernel
// follows the path the caller gave and held open while the lock holds the
// file. The side file and its parts are looked at, made, named and removed
// relative to it, never through a path built from a name resolved earlier:
// a directory renamed meanwhile, a working directory below one this process
// may not search, or a path through another mount namespace's root
// (/proc/<pid>/root/...) still leads to the one directory where the file's
// name lies, the directory every other holder finds.
#ifndef QVJSONCONFIG_SRC_HELDDIRECTORY_H
#define QVJSONCONFIG_SRC_HELDDIRECTORY_H

#include <sys/stat.h>

#include <string>

namespace qvjsonconfig {
namespace detail {

class HeldDirectory {
  public:
    HeldDirectory() noexcept = default;
    ~HeldDirectory();
    HeldDirectory(const HeldDirectory&) = delete;
    HeldDirectory& operator=(const HeldDirectory&) = delete;

    // Follows `path` as the kernel does: its directory part is opened
    // (O_PATH: every link in it, magic links included, followed by the
    // kernel; a relative path from the working directory, whatever the
    // rights on its ancestors), then the symbolic links at its final name
    // are followed one at a time, each relative to the directory it lies in,
    // up to the system's limit. Where the name reached names the file
    // `held`, that directory is held (`held()`); otherwise none is, and
    // `missing` says why: the errno value of a definite answer (no such
    // name, not a directory, too many links, no right to search, a name too
    // long), or 0 where the name reached holds another file. 0, or the errno
    // value of a step that failed for a reason that may pass, which `step`
    // then names.
    int follow(const std::string& path, const struct stat& held, int& missing, const char*& step);

    // Whether the name the lock found still names `held` in the directory
    // held: 0 and `named`, or the errno value of a look that failed for a
    // reason that may pass.
    int stillNames(const struct stat& held, bool& named) const;

    bool held() const noexcept { return descriptor_ >= 0; }
    // The directory, opened with O_PATH: for the *at calls only.
    int descriptor() const noexcept { return descriptor_; }
    // The file's name in it.
    const std::string& name() const noexcept { return name_; }
    // `entry` of the directory by a path under which a user finds it: the
    // path the caller gave, with the links at its final name followed as
    // their text says, for messages.
    std::string shown(const std::string& entry) const { return shownPrefix_ + entry; }
    // The directory itself by such a path.
    std::string shownDirectory() const;

    void release() noexcept;

  private:
    int descriptor_ = -1;
    // "dir/", "/", or empty for the working directory.
    std::string shownPrefix_;
    std::string name_;
};

// Whether a failure to follow a path is a definite answer that it names
// nothing: no such name, not a directory, too many links, no right to
// search, a name too long. Anything else (EIO, ESTALE, ENOMEM, EMFILE) may
// pass.
bool namesNothing(int error) noexcept;

}  // namespace detail
}  // namespace qvjsonconfig

#endif
