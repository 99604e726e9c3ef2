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
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace qvjsonconfig {
namespace detail {

class HeldDirectory {
  public:
    HeldDirectory() noexcept = default;
    ~HeldDirectory();
    HeldDirectory(const HeldDirectory&) = delete;
    HeldDirectory& operator=(const HeldDirectory&) = delete;

    // Follows `path` to the file `held` as the outermost lock takes it:
    // true where the path names that file, found by a name in a directory,
    // which is then held (`held()`), or only otherwise (through a magic
    // link such as /proc/<pid>/fd/N, or where the path names nothing now),
    // `unfollowed()` then saying why no side file can lie beside it; false
    // where the path names another file now (one renamed over it). A step
    // that fails for a reason that may pass fails the call (-52012, naming
    // `path` and the cause).
    bool take(const std::string& path, const struct stat& held);
    // Why `take` holds no directory, for the debug line of a save in place.
    const std::string& unfollowed() const noexcept { return unfollowed_; }

    // Whether the name `take` found still names `held` in the directory
    // held; a look that fails for a reason that may pass fails the call.
    bool stillNames(const std::string& path, const struct stat& held) const;

    // The path as the kernel follows it: 0 and `atPath`, or the errno value
    // of a definite answer that it names nothing; a look that fails for a
    // reason that may pass fails the call.
    static int lookAtPath(const std::string& path, struct stat& atPath);

    // Fails the lock (or the save) where `path` could not be followed for a
    // reason that may pass: `what` failed, for `error`.
    [[noreturn]] static void cannotFollow(const std::string& path, const char* what, int error);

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

    // Removes, where this user may, the entries named `prefix` followed by
    // `more` characters.
    void removeEntries(const std::string& prefix, std::size_t more) const;

    // Who may remove an entry of `owner` that this user may not, for a
    // refusal: "user N (its owner), user D (the directory's owner) or root"
    // in a sticky directory, "a user who may write D (its owner is user N)
    // or root" in another.
    std::string whoMayRemove(uid_t owner) const;

    void release() noexcept;

  private:
    // Follows `path` as the kernel does: its directory part is opened
    // (O_PATH: every link in it, magic links included, followed by the
    // kernel; a relative path from the working directory, whatever the
    // rights on its ancestors), then the symbolic links at its final name
    // are followed one at a time, each relative to the directory it lies in,
    // up to the system's limit. Where the name reached names `held`, that
    // directory is held; otherwise `missing` says why not: the errno value
    // of a definite answer, or 0 where the name reached holds another file.
    // 0, or the errno value of a step that failed for a reason that may
    // pass, which `step` then names.
    int find(const std::string& path, const struct stat& held, int& missing, const char*& step);

    int descriptor_ = -1;
    // "dir/", "/", or empty for the working directory.
    std::string shownPrefix_;
    std::string name_;
    std::string unfollowed_;
};

// Whether a failure to follow a path is a definite answer that it names
// nothing: no such name, not a directory, too many links, no right to
// search, a name too long. Anything else (EIO, ESTALE, ENOMEM, EMFILE) may
// pass.
bool namesNothing(int error) noexcept;

}  // namespace detail
}  // namespace qvjsonconfig

#endif
