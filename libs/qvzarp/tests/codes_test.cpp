/*
 * Checks copyStringOut's hand-out rule. The length is always reported, and the text is copied only
 * when the text and its NUL fit. A buffer that is too small is left untouched and gets
 * kErrorBufferTooSmall with an empty raise site. An earlier error is kept, and an empty text still
 * needs one byte. Each case fills a 64-byte buffer with 'x' so that an untouched buffer can be
 * seen.
 */
#include <gtest/gtest.h>
#include <qvzarp/codes.h>
#include <qvzarp/devicelist.h>
#include <qvzarp/fpgasessiontraditional.h>

#include <cstring>
#include <string>

namespace {

struct CopyCase {
    const char* name;
    std::uint32_t size;
    bool withBuffer;
    std::int32_t expectedCode;
    const char* expectedBuffer;  // null: buffer untouched
};

// "ZARP3" is five characters: six bytes are needed with the NUL.
TEST(CopyStringOut, ReportsLengthAndCopiesOnlyWhenTheTextFits) {
    // Five bytes miss the NUL by one, because copying needs length 5 < size.
    const CopyCase cases[] = {
        {"exact fit", 6, true, 0, "ZARP3"},
        {"roomy", 64, true, 0, "ZARP3"},
        {"one byte short", 5, true, qvzarp::kErrorBufferTooSmall, nullptr},
        {"zero size", 0, true, qvzarp::kErrorBufferTooSmall, nullptr},
        {"length query", 0, false, 0, nullptr},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        // The -7 sentinel shows the length is written even when no buffer is passed.
        std::int32_t length = -7;
        nQVAPALS100::tStatus status;
        qvzarp::copyStringOut("ZARP3", c.withBuffer ? buffer : nullptr, c.size, &length, status);
        EXPECT_EQ(length, 5);
        EXPECT_EQ(status.code, c.expectedCode);
        if (c.expectedBuffer) {
            EXPECT_STREQ(buffer, c.expectedBuffer);
        } else {
            // The first eight bytes still being 'x' shows nothing was written.
            EXPECT_EQ(std::string(buffer, 8), std::string(8, 'x'));
        }
    }
}

TEST(CopyStringOut, TooSmallCarriesNoRaiseSite) {
    nQVAPALS100::tStatus status;
    char buffer[2];
    qvzarp::copyStringOut("long text", buffer, sizeof buffer, nullptr, status);
    EXPECT_EQ(status.code, qvzarp::kErrorBufferTooSmall);
    EXPECT_STREQ(status.component, "");
    EXPECT_STREQ(status.file, "");
    EXPECT_EQ(status.line, 0u);
}

TEST(CopyStringOut, EarlierErrorWinsButTheLengthIsStillReported) {
    nQVAPALS100::tStatus status;
    // The test expects copyStringOut's setCode to keep this earlier code and component.
    status.setCode(-52006, "earlier", "site", 3);
    std::int32_t length = 0;
    char buffer[2];
    qvzarp::copyStringOut("abc", buffer, sizeof buffer, &length, status);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(status.code, -52006);
    EXPECT_STREQ(status.component, "earlier");
}

TEST(CopyStringOut, EmptyTextNeedsOneByte) {
    nQVAPALS100::tStatus status;
    char buffer[1] = {'x'};
    std::int32_t length = -1;
    qvzarp::copyStringOut("", buffer, 1, &length, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buffer[0], '\0');
}

}  // namespace
