// Whole files written and read by tests, such as the configuration files a
// fixture lays down before the code under test opens them.
#ifndef QVTESTSUPPORT_FILES_H
#define QVTESTSUPPORT_FILES_H

#include <sys/types.h>

#include <string>

namespace qvtestsupport {

// Replaces the content of `path` (creating it, with the umask applied to
// 0666) by exactly `content`. With `mode` not negative the file's mode is set
// to it, whether the file is new or not. Throws std::runtime_error naming
// the path and the system's reason when the file cannot be written.
void writeFile(const std::string& path, const std::string& content, int mode = -1);

// The bytes of `path`; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace qvtestsupport

#endif
