/*
 * Checks that describeErrno copies the system's text for an errno and gives the empty text when
 * there is no buffer. It also checks that errno and API error objects are appended to an existing
 * payload in call order.
 */
#include <qverr/systemError.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace qverr {
namespace {

TEST(DescribeErrno, TheSystemsTextOrEmpty) {
    char buffer[kErrnoTextSize];
    EXPECT_STREQ(describeErrno(ENOENT, buffer, sizeof buffer), std::strerror(ENOENT));
    EXPECT_STREQ(describeErrno(EACCES, buffer, sizeof buffer), std::strerror(EACCES));
    // With no buffer nothing can be written, so the empty text comes back.
    EXPECT_STREQ(describeErrno(EACCES, nullptr, 0), "");
}

TEST(InternalError, ErrnoAndApiObjectsFollowWhatIsThere) {
    Status status;
    status.setCode(-52008);
    status.setPayload(R"({"file":"f"})");
    ASSERT_NE(addErrnoError(status, ENOENT), nullptr);
    // With a null message the object gets an empty string and no code member. The repeated
    // internal_error keys are appended, not merged.
    ASSERT_NE(addInternalError(status, "dlerror", nullptr), nullptr);
    EXPECT_EQ(std::string(status.payload()),
              std::string(R"({"file":"f","internal_error":{"api":"errno","code":)") + std::to_string(ENOENT) +
                  R"(,"string":")" + std::strerror(ENOENT) +
                  R"("},"internal_error":{"api":"dlerror","string":""}})");
}

}  // namespace
}  // namespace qverr
