// The master calibration credential found through a relocated "sysconfdir".
// Runs with the stand-in relocation library putting the standard
// directories below a root in the build tree (see CMakeLists.txt).
#include <calinfoaccessor/CalibrationInfoAccessor.h>

#include <vudevicpp/hresultexception.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "standinDevice.h"

namespace {

using namespace standin;
using CalInfoAccessor::CalibrationInfoAccessor;
using CalInfoAccessor::MasterCredential;

// Needs QVRELOCATIONS_STANDIN_ROOT, which only its ctest case sets. SetUp creates the directories
// above the expected path so the tests can write the file there. TearDown removes the file, so
// each test starts without one.
class RelocatedMasterTest : public StandinTest {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        const char* root = std::getenv("QVRELOCATIONS_STANDIN_ROOT");
        // An ASSERT in SetUp stops the test here instead of letting it run with a null root.
        ASSERT_NE(root, nullptr) << "runs only as its ctest case";
        root_ = root;
        path_ = root_ + "/etc/tavrix/qvorvelvudeviexpert/masterCalibrationCredential";
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    }
    void TearDown() override {
        std::filesystem::remove(path_);
        StandinTest::TearDown();
    }

    // A check on a device without any calibration data.
    bool check(const std::string& given) {
        Sessions sessions(deviceBinding_, dataAccessBinding_);
        CalInfoAccessor::PartitionChangeCache cache;
        // No MasterCredential is passed, so the credential file at the standard location decides
        // the check. The device holds no calibration data, so only the master can pass, and a
        // refusal throws FailException instead of returning false.
        CalibrationInfoAccessor accessor(*sessions.dataAccessProxy, cache);
        return accessor.checkCalibrationCredential(CalInfoAccessor::kCalibrationInfoPartitionId, given, "", 0);
    }

    std::string root_;
    std::string path_;
};

TEST_F(RelocatedMasterTest, TheFileIsFoundBelowTheRelocatedDirectory) {
    EXPECT_EQ(MasterCredential::standardPath(), path_);
}

TEST_F(RelocatedMasterTest, AcceptedFromARootOwnedFileOnly) {
    // A file written by a non-root user is owned by that user and so would be refused, which makes
    // the test meaningless without root.
    if (geteuid() != 0) GTEST_SKIP() << "needs a file owned by root";
    std::ofstream(path_) << "MQRS\n";
    ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
    EXPECT_TRUE(MasterCredential::fromStandardLocation().matches("MQRS"));
    EXPECT_TRUE(check("MQRS"));
    EXPECT_THROW(check("MQRT"), vudevicpp::FailException);

    // A group-writable mode (0664) is refused. So is a file with the right mode whose owner is
    // another user, even in the root group.
    ASSERT_EQ(chmod(path_.c_str(), 0664), 0);
    EXPECT_THROW(check("MQRS"), vudevicpp::FailException);
    ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
    ASSERT_EQ(chown(path_.c_str(), 65534, 0), 0);
    EXPECT_THROW(check("MQRS"), vudevicpp::FailException);
}

TEST_F(RelocatedMasterTest, WithoutTheFileNoMasterCredential) {
    EXPECT_FALSE(MasterCredential::fromStandardLocation().configured());
    EXPECT_THROW(check("MQRS"), vudevicpp::FailException);
}

}  // namespace
