/*
 * Checks each constant's numeric value and its name as found by lookup. It also checks that the
 * table holds exactly these entries, each once, that unlisted codes give null, and that the lookup
 * works at compile time.
 */
#include <qvkzl/errors.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(ErrorConstants, CodesAndNames) {
    struct Case {
        std::int32_t code;
        // Held as int64 so the signed value can be written out. For example, 0xBFFA9029 read as
        // int32 is 3220869161 − 4294967296 = −1074098135.
        std::int64_t expected;
        const char* name;
    };
    const Case cases[] = {
        {qvkzl::kErrorCalDataRevisionTooOld, -1074098135, "qvkzl::kErrorCalDataRevisionTooOld"},
        {qvkzl::kErrorCalDataRevisionTooNew, -1074098133, "qvkzl::kErrorCalDataRevisionTooNew"},
        {qvkzl::kErrorDevCannotBeAccessed, -1074098124, "qvkzl::kErrorDevCannotBeAccessed"},
        {qvkzl::kErrorNULLPtr, -1074098093, "qvkzl::kErrorNULLPtr"},
        {qvkzl::kErrorLeadingUnderscoreInString, -1074098082, "qvkzl::kErrorLeadingUnderscoreInString"},
        {qvkzl::kErrorTrailingSpaceInString, -1074098081, "qvkzl::kErrorTrailingSpaceInString"},
        {qvkzl::kErrorLeadingSpaceInString, -1074098080, "qvkzl::kErrorLeadingSpaceInString"},
        {qvkzl::kErrorInvalidCharInString, -1074098079, "qvkzl::kErrorInvalidCharInString"},
        {qvkzl::kErrorEmptyString, -1074098043, "qvkzl::kErrorEmptyString"},
        {qvkzl::kErrorCalDataTruncated, -1074098027, "qvkzl::kErrorCalDataTruncated"},
        {qvkzl::kErrorEEPROMDataInvalid, -1074097903, "qvkzl::kErrorEEPROMDataInvalid"},
        {qvkzl::kErrorNameTooLong, -1074097806, "qvkzl::kErrorNameTooLong"},
        {qvkzl::kErrorSoftwareFault, -1074097800, "qvkzl::kErrorSoftwareFault"},
        {qvkzl::kErrorAliasCollision, -1074097798, "qvkzl::kErrorAliasCollision"},
        {qvkzl::kErrorCannotAddNonSimulatedDevice, -1074097797, "qvkzl::kErrorCannotAddNonSimulatedDevice"},
        {qvkzl::kErrorCannotRemovePresentDevice, -1074097796, "qvkzl::kErrorCannotRemovePresentDevice"},
        {qvkzl::kErrorFileTooNewForSoftware, -1074097795, "qvkzl::kErrorFileTooNewForSoftware"},
        {qvkzl::kErrorSoftwareTooNewForFile, -1074097794, "qvkzl::kErrorSoftwareTooNewForFile"},
        {qvkzl::kErrorDeviceEntryNotFound, -1074097793, "qvkzl::kErrorDeviceEntryNotFound"},
        {qvkzl::kEndOfData, -52012, "nQVAPALS100::tStatus::kEndOfData"},
        {qvkzl::kWarningEndOfData, 52012, "qvkzl::kWarningEndOfData"},
    };
    // Collects the codes so that a duplicate would show up as a smaller set.
    std::set<std::int32_t> listed;
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, c.expected) << c.name;
        EXPECT_STREQ(qvkzl::errorConstantName(c.code), c.name);
        listed.insert(c.code);
    }
    // The table holds exactly these, each once.
    EXPECT_EQ(std::size(qvkzl::kErrorConstants), std::size(cases));
    EXPECT_EQ(listed.size(), std::size(cases));
    // Codes not in the table, here 0 and -52006, give null.
    EXPECT_EQ(qvkzl::errorConstantName(0), nullptr);
    EXPECT_EQ(qvkzl::errorConstantName(-52006), nullptr);
    EXPECT_STREQ(qvkzl::names::kErrorAliasCollision, "qvkzl::kErrorAliasCollision");
    // Index 7 is the first character after the seven-character "qvkzl::" prefix. The assertion
    // compiles only if the lookup is a constant expression.
    static_assert(qvkzl::errorConstantName(qvkzl::kErrorSoftwareFault)[7] == 'k', "usable at compile time");
}

}  // namespace
