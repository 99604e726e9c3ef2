/*
 * Tests BasicString's growth rule, its memory-full and invalid-parameter reports, and edits whose
 * source lies in the string itself. They also check that every operation leaves the string alone
 * once its status holds an error, and they check the language directory names. Content is read
 * back as a std::string built from begin() and end(), so embedded NUL bytes count. Error details
 * come from the JSON payload of the status.
 */
#include <qvhtl/BasicString.h>
#include <qvhtl/languages.h>

#include <qvapal/status.h>
#include <qverr/json.h>
#include <qverr/status.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using qvhtl::BasicString;

std::string text(const BasicString& s) { return std::string(s.begin(), s.end()); }

BasicString make(const char* content) {
    // A failed assignment fails the calling test through EXPECT_EQ, yet the string is still
    // returned.
    qverr::Status status;
    BasicString s;
    s.assign(content, status);
    EXPECT_EQ(status.code, 0);
    return s;
}

std::string member(const qverr::Status& status, const char* key) {
    // Reads one string member of the status payload; when getString yields null, an empty
    // std::string comes back instead of a failure.
    const char* value = qverr::json::findMember(status.payload(), key);
    std::uint64_t length = 0;
    const char* raw = qverr::json::getString(value, nullptr, &length);
    return raw != nullptr ? std::string(raw, length) : std::string();
}

TEST(BasicStringGrowth, FollowsTheGrowthRule) {
    struct Case {
        std::size_t initial;  // capacity reached first (0: untouched)
        std::size_t request;
        std::size_t expected;
    };
    // Each case uses a fresh string: initial is reserved first, then request, and expected is the
    // capacity grow must settle on.
    const Case cases[] = {
        {0, 0, 127},     // an empty string gets a buffer even for 0
        {0, 10, 127},    // small requests round up to the minimum
        {0, 500, 500},   // a large first request is taken as it is
        {200, 201, 300}, // one and a half times the old capacity
        {200, 150, 200}, // enough already: unchanged
        {200, 400, 400}, // the request beats 1.5x
    };
    for (const Case& c : cases) {
        qverr::Status status;
        BasicString s;
        if (c.initial != 0) {
            s.reserve(c.initial, status);
            // A small initial reservation is itself rounded up to the minimum, so the check allows
            // for that.
            ASSERT_EQ(s.capacity(), c.initial < 127 ? 127 : c.initial);
        }
        s.reserve(c.request, status);
        EXPECT_EQ(status.code, 0);
        EXPECT_EQ(s.capacity(), c.expected) << "initial " << c.initial << " request " << c.request;
    }
}

TEST(BasicStringGrowth, ImpossibleSizeReportsMemoryFullAndKeepsContent) {
    BasicString s = make("keep me");
    qverr::Status status;
    // SIZE_MAX exceeds the largest allowed capacity, so grow reports memory full without calling
    // malloc and the content survives.
    s.reserve(SIZE_MAX, status);
    EXPECT_EQ(status.code, qvapalerr_memoryFull);
    EXPECT_EQ(member(status, "error_constant"), "qvapalerr_memoryFull");
    // The recorded line must match the allocator's raise site, which shows the report came through
    // raiseMemoryFull.
    EXPECT_EQ(qverr::json::getInt32(qverr::json::findMember(status.payload(), "line"), 0), 32);
    EXPECT_EQ(text(s), "keep me");

    qverr::Status appendStatus;
    // The huge count is refused by the overflow check before any source byte is read, so nothing
    // is read beyond the seven-byte content.
    s.append(s.c_str(), SIZE_MAX - 2, appendStatus);
    EXPECT_EQ(appendStatus.code, qvapalerr_memoryFull);
    EXPECT_EQ(text(s), "keep me");
}

TEST(BasicStringEdit, SelfReferencingSourcesSurviveReallocation) {
    // 100 characters: appending itself needs a new buffer beyond 127.
    BasicString s = make(std::string(100, 'a').append("bc").c_str());
    qverr::Status status;
    const std::size_t capacityBefore = s.capacity();
    s.append(s.begin(), s.end(), status);
    ASSERT_EQ(status.code, 0);
    EXPECT_GT(s.capacity(), capacityBefore);
    const std::string half = std::string(100, 'a') + "bc";
    EXPECT_EQ(text(s), half + half);

    BasicString t = make("xyz");
    // Inserting "xyz" into itself at 1 gives "x" + "xyz" + "yz"; then bytes 2 to 4 of that are
    // "yz", assigned through the in-place memmove path.
    t.insert(1, t.begin(), t.end(), status);
    EXPECT_EQ(text(t), "xxyzyz");
    t.assign(t.begin() + 2, t.begin() + 4, status);
    EXPECT_EQ(text(t), "yz");
    EXPECT_EQ(status.code, 0);
}

TEST(BasicStringEdit, EraseInsertAndTrim) {
    qverr::Status status;
    BasicString s = make("hello world");
    s.erase(5, 100, status);  // more than the rest: only the rest goes
    EXPECT_EQ(text(s), "hello");
    s.erase(9, 1, status);    // past the end: nothing
    EXPECT_EQ(text(s), "hello");
    s.insert(0, ">> ", ">> " + 3, status);
    s.insert(s.length(), "!", "!" + 1, status);
    EXPECT_EQ(text(s), ">> hello!");
    s.append(3, '-', status);
    EXPECT_EQ(text(s), ">> hello!---");

    // Only the leading and trailing CR and LF go; the "\r\n" between the two words stays.
    BasicString lines = make("\r\n\nfirst\r\nsecond\n\n\r");
    lines.trimLineEnds(status);
    EXPECT_EQ(text(lines), "first\r\nsecond");
    BasicString onlyBreaks = make("\n\r\n");
    onlyBreaks.trimLineEnds(status);
    EXPECT_TRUE(onlyBreaks.empty());
    EXPECT_STREQ(onlyBreaks.c_str(), "");
    EXPECT_EQ(status.code, 0);
}

TEST(BasicStringEdit, KeepsEmbeddedNulAndTerminates) {
    qverr::Status status;
    BasicString s;
    EXPECT_STREQ(s.c_str(), "");  // no buffer reads as empty
    const char bytes[] = {'a', '\0', 'b'};
    // sizeof bytes is 3: the count, not strlen, sets the length, so the middle NUL is kept.
    s.assign(bytes, sizeof bytes, status);
    ASSERT_EQ(s.length(), 3u);
    EXPECT_EQ(text(s), std::string(bytes, 3));
    EXPECT_EQ(s.c_str()[3], '\0');
    s.clear();
    EXPECT_TRUE(s.empty());
    EXPECT_GE(s.capacity(), 3u);  // clear keeps the buffer
}

TEST(BasicStringEdit, MisuseIsRefusedWithoutTouchingMemory) {
    BasicString s = make("abc");
    qverr::Status pastEnd;
    // Position 4 is past the length 3 of "abc" and is refused before any memory is touched.
    s.insert(4, "x", "x" + 1, pastEnd);
    EXPECT_EQ(pastEnd.code, qvapalerr_invalidParameter);
    qverr::Status nullSource;
    s.append(static_cast<const char*>(nullptr), 2, nullSource);
    EXPECT_EQ(nullSource.code, qvapalerr_invalidParameter);
    qverr::Status reversed;
    // end before begin is a reversed range; after all three refusals the content must still be
    // "abc".
    s.assign(s.end(), s.begin(), reversed);
    EXPECT_EQ(reversed.code, qvapalerr_invalidParameter);
    EXPECT_EQ(text(s), "abc");
}

TEST(BasicStringEdit, EveryOperationIsANoOpOnAFailedStatus) {
    qverr::Status failed;
    // The status already holds an error, so every call below must return at once, leaving the
    // content, the capacity and the code unchanged.
    failed.setCode(qvapalerr_resourceNotFound);
    BasicString s = make("\nabc\n");
    s.reserve(1000, failed);
    s.assign("other", failed);
    s.append("more", failed);
    s.append(2, 'x', failed);
    s.insert(0, "x", "x" + 1, failed);
    s.erase(0, 1, failed);
    s.trimLineEnds(failed);
    EXPECT_EQ(text(s), "\nabc\n");
    // Proves reserve(1000) was skipped; make left the capacity at the minimum.
    EXPECT_LT(s.capacity(), 1000u);
    EXPECT_EQ(failed.code, qvapalerr_resourceNotFound);
}

TEST(Languages, DirectoryNames) {
    const char* const expected[] = {"English", "French", "German", "Japanese", "Korean", "ChineseS"};
    // Indexes 0 to 5 map to the names in order; the neighbours -1 and 6 give null.
    for (std::int32_t i = 0; i < qvhtl::kLanguageCount; ++i) {
        EXPECT_STREQ(qvhtl::languageDirectoryName(i), expected[i]);
    }
    EXPECT_EQ(qvhtl::languageDirectoryName(-1), nullptr);
    EXPECT_EQ(qvhtl::languageDirectoryName(6), nullptr);
}

}  // namespace
