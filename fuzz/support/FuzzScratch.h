// Helpers the fuzz targets share: invariant checks and scratch files.
#ifndef FUZZ_SUPPORT_FUZZSCRATCH_H
#define FUZZ_SUPPORT_FUZZSCRATCH_H

#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzsupport {

// Aborts, so that libFuzzer keeps the input, when an invariant is broken.
inline void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// Removes a directory tree; a missing one is fine.
inline void removeTree(const std::string& path) { ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

// A new private directory, memory-backed where /dev/shm exists (targets
// rewrite their files for every input), removed when the process exits.
// Returns its path without a trailing '/'.
inline const std::string& scratchDirectory(const char* name) {
    static std::string directory;
    if (!directory.empty()) return directory;
    for (const char* base : {"/dev/shm/", "/tmp/"}) {
        std::string pattern = std::string(base) + name + "-XXXXXX";
        if (::mkdtemp(&pattern[0]) != nullptr) {
            directory = pattern;
            std::atexit([] { removeTree(directory); });
            return directory;
        }
    }
    std::abort();
}

// Replaces a file's content (creating it).
inline void writeFile(const std::string& path, const void* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    check(fd >= 0, "a scratch file cannot be written");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, bytes + done, size - done);
        check(written > 0, "a scratch file cannot be written");
        done += static_cast<std::size_t>(written);
    }
    ::close(fd);
}

inline std::string readFile(const std::string& path) {
    std::string content;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    check(in != nullptr, "a scratch file cannot be read");
    char block[4096];
    std::size_t count;
    while ((count = std::fread(block, 1, sizeof block, in)) > 0) content.append(block, count);
    std::fclose(in);
    return content;
}

}  // namespace fuzzsupport

#endif
