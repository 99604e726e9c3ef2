#include "qvtestsupport/ScratchDir.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace qvtestsupport {

namespace {

// nftw passes no user data; the walk is single-threaded per call, so the
// first failure is kept in a thread-local slot.
thread_local std::string* gFirstFailure = nullptr;

void noteFailure(const char* path) {
    if (gFirstFailure != nullptr && gFirstFailure->empty())
        *gFirstFailure = std::string(path) + ": " + std::strerror(errno);
}

// Gives the owner full access to `directory` and to every folder below it,
// each before it is read: a folder without read, write or search permission
// keeps its entries even from its owner (root is not stopped by modes,
// everyone else is). Links are not followed.
void openUp(const std::string& directory, mode_t mode) {
    if ((mode & S_IRWXU) != S_IRWXU && ::chmod(directory.c_str(), mode | S_IRWXU) != 0) {
        noteFailure(directory.c_str());
        return;
    }
    DIR* entries = ::opendir(directory.c_str());
    if (entries == nullptr) {
        noteFailure(directory.c_str());
        return;
    }
    while (const struct dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string below = directory + "/" + name;
        struct stat info {};
        if (::lstat(below.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) openUp(below, info.st_mode);
    }
    ::closedir(entries);
}

int removeOne(const char* path, const struct stat*, int type, struct FTW*) {
    const int result = type == FTW_DP ? ::rmdir(path) : ::unlink(path);
    if (result != 0) noteFailure(path);
    return 0;
}

}  // namespace

std::string removeTree(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return {};
    std::string failure;
    gFirstFailure = &failure;
    // The folders are opened up from the top down first, so that the walk
    // after can enter and empty each of them.
    if (S_ISDIR(info.st_mode)) openUp(path, info.st_mode);
    if (::nftw(path.c_str(), removeOne, 16, FTW_PHYS | FTW_DEPTH) != 0) noteFailure(path.c_str());
    gFirstFailure = nullptr;
    return failure;
}

ScratchDir::ScratchDir(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch directory " + pattern + ": " + std::strerror(errno));
    path_ = buffer.data();
}

ScratchDir::~ScratchDir() {
    const std::string failure = removeTree(path_);
    if (!failure.empty())
        std::fprintf(stderr, "scratch directory %s not removed: %s\n", path_.c_str(), failure.c_str());
}

}  // namespace qvtestsupport
