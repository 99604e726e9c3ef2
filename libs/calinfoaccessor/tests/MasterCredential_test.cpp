// The master calibration credential file.
#include <calinfoaccessor/MasterCredential.h>

#include <gtest/gtest.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using CalInfoAccessor::MasterCredential;

// Writes the credential file with a chosen mode into a scratch directory. directory_ and path_ are
// built from scratch_, so scratch_ must stay declared before them.
class MasterFileTest : public ::testing::Test {
protected:
    void write(const std::string& content, mode_t mode = 0600) {
        qvtestsupport::writeFile(path_, content, static_cast<int>(mode));
    }

    qvtestsupport::ScratchDir scratch_{"calinfo-master"};
    const std::string directory_ = scratch_.path();
    const std::string path_ = directory_ + "/masterCalibrationCredential";
};

// A file is taken only if it holds exactly four uppercase ASCII letters with at most one trailing
// "\n". CRLF, a second newline, an embedded NUL, spaces, lowercase, digits, non-ASCII bytes or an
// empty file leave the credential unconfigured, and then it matches nothing.
TEST_F(MasterFileTest, OnlyFourUpperCaseLettersAreTaken) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a file owned by root";
    const struct {
        std::string content;
        bool taken;
    } cases[] = {
        {"MQRS", true},      {"MQRS\n", true},   {"MQR", false},    {"MQRST", false}, {"MQRS\n\n", false},
        {"mqrs", false},     {"MQ1S", false},    {"MQRS ", false},  {" MQRS", false}, {"", false},
        {std::string("MQ\0S", 4), false},        {"MQRS\r\n", false}, {"\xC3\x84QRS", false},
    };
    for (const auto& c : cases) {
        write(c.content);
        const MasterCredential master = MasterCredential::fromFile(path_);
        EXPECT_EQ(master.configured(), c.taken) << c.content;
        EXPECT_EQ(master.matches("MQRS"), c.taken) << c.content;
    }
}

TEST_F(MasterFileTest, MatchesOnlyTheWholeCredential) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a file owned by root";
    write("MQRS\n", 0644);
    const MasterCredential master = MasterCredential::fromFile(path_);
    ASSERT_TRUE(master.configured());
    // The trailing newline is dropped from the file only, so a given "MQRS\n" does not match.
    // Prefixes, extensions and other case are refused as well.
    for (const char* other : {"", "MQR", "MQRSX", "MQRT", "mqrs", "MQRS\n"}) EXPECT_FALSE(master.matches(other)) << other;
    const MasterCredential copy = master;
    EXPECT_TRUE(copy.matches("MQRS"));
    // A default-constructed credential matches nothing, not even the empty text.
    EXPECT_FALSE(MasterCredential().matches(""));
    EXPECT_FALSE(MasterCredential().matches("MQRS"));
}

// Any group or other write bit means refusal. Without root, no mode is taken, because the file is
// then not owned by root.
TEST_F(MasterFileTest, FilesOthersCouldHaveWrittenAreRefused) {
    const struct {
        mode_t mode;
        bool taken;
    } modes[] = {{0600, true}, {0644, true}, {0400, true}, {0620, false}, {0602, false}, {0666, false}};
    for (const auto& m : modes) {
        write("MQRS", m.mode);
        EXPECT_EQ(MasterCredential::fromFile(path_).configured(), m.taken && geteuid() == 0) << std::oct << m.mode;
    }
    if (geteuid() != 0) return;
    // Owned by another user.
    write("MQRS");
    ASSERT_EQ(chown(path_.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(MasterCredential::fromFile(path_).configured());
}

// A symlink to a valid file, a directory, a FIFO and a missing path are all refused. For the FIFO
// the test would hang if fromFile opened it and waited for a writer.
TEST_F(MasterFileTest, OnlyARegularFileIsRead) {
    const std::string target = directory_ + "/target";
    std::ofstream(target) << "MQRS";
    ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);
    EXPECT_FALSE(MasterCredential::fromFile(path_).configured());
    ASSERT_EQ(unlink(path_.c_str()), 0);
    ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
    EXPECT_FALSE(MasterCredential::fromFile(path_).configured());
    ASSERT_EQ(rmdir(path_.c_str()), 0);
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);  // never waited on
    EXPECT_FALSE(MasterCredential::fromFile(path_).configured());
    EXPECT_FALSE(MasterCredential::fromFile(directory_ + "/missing").configured());
}

// Without relocation, the path lies below /etc.
TEST(MasterCredentialLocation, IsBelowTheSystemConfigurationDirectory) {
    EXPECT_EQ(MasterCredential::standardPath(), "/etc/tavrix/qvorvelvudeviexpert/masterCalibrationCredential");
}

// Lengths count as well as bytes: an embedded NUL is compared like any other byte, and a prefix is
// never equal.
TEST(CredentialComparison, EqualOnlyForTheSameBytes) {
    EXPECT_TRUE(CalInfoAccessor::credentialsEqual("", ""));
    EXPECT_TRUE(CalInfoAccessor::credentialsEqual("ABCD", "ABCD"));
    EXPECT_FALSE(CalInfoAccessor::credentialsEqual("ABCD", "ABCE"));
    EXPECT_FALSE(CalInfoAccessor::credentialsEqual("ABCD", "ABC"));
    EXPECT_FALSE(CalInfoAccessor::credentialsEqual("", "A"));
    EXPECT_FALSE(CalInfoAccessor::credentialsEqual(std::string("AB\0D", 4), "AB"));
}

}  // namespace
