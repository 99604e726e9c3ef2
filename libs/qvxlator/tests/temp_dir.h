// A scratch directory for file fixtures, removed with its content.
#ifndef QVXLATOR_TESTS_TEMP_DIR_H
#define QVXLATOR_TESTS_TEMP_DIR_H

#include <string>

#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>
#include <sys/stat.h>

class TempDir : public qvtestsupport::ScratchDir {
public:
    TempDir() : ScratchDir("qvxlator") {}

    // The path of `relative` inside the scratch directory, built by ScratchDir::file.
    std::string sub(const std::string& relative) const { return file(relative); }
    // Creates one directory level with owner-only permissions, so its parent must already exist.
    std::string mkdir(const std::string& relative) const {
        const std::string p = sub(relative);
        ::mkdir(p.c_str(), 0700);
        return p;
    }
    // Returns the full path so a test can hand the written file straight on.
    std::string write(const std::string& relative, const std::string& content) const {
        const std::string p = sub(relative);
        qvtestsupport::writeFile(p, content);
        return p;
    }
};

#endif
