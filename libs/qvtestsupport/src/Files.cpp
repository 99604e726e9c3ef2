/*
 * Writes whole files through a raw descriptor, so that the bytes and the mode come out exactly as
 * asked, and reads them back through a binary stream.
 */
#include "qvtestsupport/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qvtestsupport {

void writeFile(const std::string& path, const std::string& content, int mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    const char* failed = nullptr;
    // The mode is set through the open descriptor after creation, so the umask does not narrow it
    // and an existing file gets it too; a failure here skips the writing.
    if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) failed = "cannot set the mode of ";
    std::size_t done = 0;
    while (failed == nullptr && done < content.size()) {
        const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
        // A write interrupted by a signal is retried; zero or a failure ends the loop.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            failed = "cannot write ";
        else
            done += static_cast<std::size_t>(written);
    }
    // errno is saved before close, which could change it, so the message names the write's or
    // mode's reason.
    const int error = errno;
    ::close(fd);
    if (failed != nullptr) throw std::runtime_error(failed + path + ": " + std::strerror(error));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace qvtestsupport
