/*
 * Checks that each exception class reports fixed text and a fixed code, keeps the line number
 * passed to its constructor, and can be caught both as the common base and as std::exception. A
 * table of throwing lambdas drives one loop. Each lambda passes its own 1-based row position as
 * the line argument, so the loop counter can check it.
 */
#include <qvcmn/exceptions.h>

#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace ex = qv::cmn::exception;

namespace {

// One table row: raise must throw exactly one exception. The code is kept unsigned so the hex
// pattern can be written as is; it is compared after a cast to the signed type that code()
// returns.
struct Expected {
    std::function<void()> raise;
    const char* what;
    std::uint32_t code;
};

TEST(CmnUtilityExceptions, EveryClassHasItsTextAndCodeAndIsCaughtAsTheBase)
{
    const std::vector<Expected> table = {
        {[] { throw ex::Exception(1, "base"); }, "unspecified exception", 0xFFFFFFFFu},
        {[] { throw ex::OutOfRange(2, "SafeInteger"); }, "Out of range", 0x8ABC7007u},
        {[] { throw ex::BufferOverflow(3, "Utf8ToWide"); }, "Buffer overflowed", 0x8ABC7017u},
        {[] { throw ex::BadGuidString(4, "Guid"); }, "Badly formatted Guid string.", 0x8ABC7032u},
        {[] { throw ex::InvalidArgument(5, "path"); }, "Invalid argument(s)", 0x8ABC700Fu},
        {[] { throw ex::InvalidSequence(6, "Utf8ToWide"); }, "Invalid UTF8 encoding sequence", 0x8ABC7030u},
        {[] { throw ex::InvalidLocale(7, "IConv"); }, "Invalid locale", 0x8ABC7024u},
        {[] { throw ex::UnableToConvert(8, "StringToInteger"); }, "Unable to convert.", 0x8ABC7034u},
        {[] { throw qv::cmn::osdep::NotResolvedException(9, "Host"); },
         "Not able to resolve the network name or address", 0xFFFFFFFFu},
    };
    // Must advance in step with the table order, because each row's lambda passes its row number
    // as the line.
    int line = 1;
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        try {
            row.raise();
            // Reached only if raise returns normally.
            ADD_FAILURE() << "nothing thrown";
        } catch (const ex::Exception& e) {
            EXPECT_STREQ(e.what(), row.what);
            EXPECT_EQ(e.code(), static_cast<std::int32_t>(row.code));
            EXPECT_EQ(e.line(), line);
            // Confirms that the text override is also reached through a std::exception reference.
            const std::exception& std = e;
            EXPECT_STREQ(std.what(), row.what);
        }
        ++line;
    }
}

TEST(CmnUtilityExceptions, CodesAreSignedPatterns)
{
    // 0x8ABC7007 is 2327605255, and 2327605255 minus 2^32 gives -1967362041.
    EXPECT_EQ(ex::OutOfRange(0, "x").code(), -1967362041);
    // file() returns the second constructor argument unchanged.
    EXPECT_STREQ(ex::BufferOverflow(42, "WideToUtf8").file(), "WideToUtf8");
}

}  // namespace
