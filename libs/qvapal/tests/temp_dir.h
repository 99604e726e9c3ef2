// A scratch directory for one test, removed with everything in it.
#ifndef QVAPAL_TESTS_TEMP_DIR_H
#define QVAPAL_TESTS_TEMP_DIR_H

#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>

#include <filesystem>
#include <string>

class TempDir : public qvtestsupport::ScratchDir {
public:
    explicit TempDir(const std::string& prefix = "qvapal") : ScratchDir(prefix) {}
    std::string operator/(const std::string& relative) const { return file(relative); }

    // Writes a file (creating its directories) with exactly these bytes.
    static void write(const std::string& file, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        qvtestsupport::writeFile(file, bytes);
    }
};

#endif
