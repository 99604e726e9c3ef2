// Helpers of the tests that put the configuration file on file systems of
// their own (root's tests only): an ext4 image, a loop device over it,
// mounts that are undone whatever way the test ends, and a mount namespace
// of the process's own.
#ifndef QVJSONCONFIG_TESTS_MOUNTSUPPORT_H
#define QVJSONCONFIG_TESTS_MOUNTSUPPORT_H

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace qvjsonconfig {
namespace test {

// Makes a 32 MiB image file holding an ext4 file system; false where that
// cannot be done here.
inline bool makeExt4(const std::string& image) {
    const int made = ::open(image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (made < 0) return false;
    const int resized = ::ftruncate(made, 32 << 20);
    ::close(made);
    if (resized != 0) return false;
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

// Makes this process's mount namespace its own, undone when it ends.
inline bool privateMounts() {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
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

// A file system mounted on a directory, unmounted when it goes: by default
// ext4 from a device; `type` and the options in `data` as mount(2) takes
// them (a tmpfs's size, an overlay's layers).
class Mounted {
  public:
    Mounted(const std::string& source, const std::string& directory, const char* type = "ext4",
            const std::string& data = std::string())
        : directory_(directory) {
        mounted_ =
            ::mount(source.c_str(), directory.c_str(), type, 0, data.empty() ? nullptr : data.c_str()) == 0;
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

}  // namespace test
}  // namespace qvjsonconfig

#endif
