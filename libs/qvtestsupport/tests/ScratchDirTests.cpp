/*
 * Tests for the scratch directory, file writing and thrown-code helpers. Each ScratchDir test
 * points TMPDIR somewhere for its scope and checks where the directory is made, or that removal
 * clears read-only and unsearchable folders without following symbolic links out of the tree.
 * writeFile is checked for exact bytes, for the mode on new and existing files, and for a failure
 * message that names the path. thrownCode is checked for the code and payload it returns, and for
 * the nonfatal failure and 0 it gives when nothing or something else is thrown.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>
#include <qvtestsupport/ThrownCode.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using qvtestsupport::readFile;
using qvtestsupport::ScratchDir;
using qvtestsupport::writeFile;

// lstat, so a symbolic link counts as present even when its target is gone.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Sets TMPDIR for the scope and puts back what was there.
class TmpDirVariable {
  public:
    explicit TmpDirVariable(const char* value) {
        // The old value is copied into a string, since the pointer getenv returns may not outlive
        // the setenv below.
        const char* old = std::getenv("TMPDIR");
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value == nullptr)
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", value, 1);
    }
    ~TmpDirVariable() {
        if (had_)
            ::setenv("TMPDIR", old_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

  private:
    bool had_ = false;
    std::string old_;
};

TEST(ScratchDir, IsMadeBelowTmpdirAndRemovedWithReadOnlyFoldersButNotWhatLinksPointTo) {
    // This directory outlives the inner one, so the links made into it must survive the inner
    // directory's removal.
    ScratchDir outside("qvtestsupport-outside");
    const std::string kept = outside.file("kept");
    writeFile(kept, "stays");
    std::string path;
    {
        TmpDirVariable variable(outside.path().c_str());
        ScratchDir dir("qvtestsupport-case");
        path = dir.path();
        // rfind with position 0 only matches at the start, so this checks that the path begins
        // with the prefix.
        EXPECT_EQ(path.rfind(outside.path() + "/qvtestsupport-case-", 0), 0u) << path;
        ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(dir.file("sub/deeper").c_str(), 0700), 0);
        writeFile(dir.file("sub/deeper/file"), "x");
        ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("sub/toOutside").c_str()), 0);
        ASSERT_EQ(::symlink(kept.c_str(), dir.file("toKept").c_str()), 0);
        // The deeper folder is made read-only first, because once sub has mode 0 nothing below it
        // can be reached by path.
        ASSERT_EQ(::chmod(dir.file("sub/deeper").c_str(), 0500), 0);
        ASSERT_EQ(::chmod(dir.file("sub").c_str(), 0), 0);
    }
    // The inner ScratchDir was destroyed at the brace, so its tree must be gone despite sub's mode
    // 0.
    EXPECT_FALSE(exists(path));
    // The link to the kept file was removed without touching its target.
    EXPECT_EQ(readFile(kept), "stays");
}

TEST(ScratchDir, UnsetOrEmptyTmpdirMeansTmp) {
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        TmpDirVariable variable(value);
        ScratchDir dir;
        EXPECT_EQ(dir.path().rfind("/tmp/qvtest-", 0), 0u) << dir.path();
    }
}

TEST(ScratchDir, ACreationFailureNamesThePattern) {
    // The parent does not exist, so mkdtemp fails and the message must carry the whole pattern.
    TmpDirVariable variable("/nonexistent-qvtestsupport");
    try {
        ScratchDir dir("named");
        ADD_FAILURE() << "made " << dir.path();
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent-qvtestsupport/named-XXXXXX"),
                  std::string::npos)
            << error.what();
    }
}

TEST(ScratchDir, RemovingAMissingTreeSucceeds) {
    EXPECT_EQ(qvtestsupport::removeTree("/nonexistent-qvtestsupport/tree"), "");
}

TEST(WriteFile, WritesExactBytesAndSetsAGivenModeOnNewAndExistingFiles) {
    ScratchDir dir;
    const std::string path = dir.file("config");
    // The embedded NUL byte checks that the length, not a terminator, decides what is written.
    const std::string bytes("a\0b\n", 4);
    const struct {
        int mode;
        mode_t expected;
    } cases[] = {{0600, 0600}, {0644, 0644}, {0640, 0640}};
    for (const auto& c : cases) {
        writeFile(path, bytes, c.mode);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected) << std::oct << c.mode;
        EXPECT_EQ(readFile(path), bytes);
    }
    // Without a mode an existing file keeps its own.
    writeFile(path, "shorter");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(path), "shorter");
}

TEST(WriteFile, AFailureNamesThePath) {
    try {
        writeFile("/nonexistent-qvtestsupport/config", "x");
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent-qvtestsupport/config"), std::string::npos)
            << error.what();
    }
}

TEST(ThrownCode, GivesTheCodeAndFailsWhenNothingOrSomethingElseIsThrown) {
    const auto raise = [] {
        static const qverr::SourceLocation location{"raise.cpp", 7, nullptr, nullptr};
        throw qverr::Exception(-52005, location);
    };
    EXPECT_EQ(qvtestsupport::thrownCode(raise), -52005);
    std::string payload;
    EXPECT_EQ(qvtestsupport::thrownCode(raise, &payload), -52005);
    EXPECT_NE(payload.find("raise.cpp"), std::string::npos) << payload;
    std::int32_t code = 1;
    // code starts at 1, so reading 0 afterwards shows the returned value, not the initial one.
    EXPECT_NONFATAL_FAILURE(code = qvtestsupport::thrownCode([] {}), "nothing thrown");
    EXPECT_EQ(code, 0);
    EXPECT_NONFATAL_FAILURE(code = qvtestsupport::thrownCode([] { throw std::runtime_error("other"); }),
                            "not a qverr exception");
    EXPECT_EQ(code, 0);
}

}  // namespace
