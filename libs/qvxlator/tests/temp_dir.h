// A scratch directory for file fixtures, removed with its content.
#ifndef QVXLATOR_TESTS_TEMP_DIR_H
#define QVXLATOR_TESTS_TEMP_DIR_H

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qvxlator-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
    }
    ~TempDir() {
        if (!path_.empty()) {
            ::nftw(
                path_.c_str(),
                [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
                FTW_DEPTH | FTW_PHYS);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string sub(const std::string& relative) const { return path_ + "/" + relative; }
    std::string mkdir(const std::string& relative) const {
        const std::string p = sub(relative);
        ::mkdir(p.c_str(), 0700);
        return p;
    }
    std::string write(const std::string& relative, const std::string& content) const {
        const std::string p = sub(relative);
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

private:
    std::string path_;
};

#endif
