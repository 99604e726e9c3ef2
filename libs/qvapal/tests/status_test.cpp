/*
 * Tests the platform status record and the helpers built on it. setCode and merge share one
 * precedence rule, fill the site fields with truncation, and respect a structSize smaller than the
 * full record. platformCodeFromErrno and setCodeFromErrno turn errno values into platform codes,
 * and formatUnsigned writes numbers with a base prefix into a fixed buffer. The no-throw
 * allocators report failure through a tStatus. Many checks compare whole records byte for byte, so
 * any write to a refused or short record shows.
 */
#include <qvapal/memory.h>
#include <qvapal/status.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using qvapal::tStatus;

// Every spelling of the platform namespace names the same type.
static_assert(std::is_same<nQVAPALS100::tStatus, nQVAPAL000::tStatus>::value, "");
static_assert(std::is_same<OrvelVudEviExpert::nQVAPAL000::tStatus, qvapal::tStatus>::value, "");

// Compares every byte, including padding and text after each NUL, so it catches any write at all.
// It is meaningful only between copies of one record.
bool sameBytes(const tStatus& a, const tStatus& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(tStatus, FreshRecord) {
    tStatus s;
    // 216 is the full size a fresh record declares for itself. A shorter record declares a smaller
    // structSize, which the tests below cover.
    EXPECT_EQ(s.structSize, 216u);
    EXPECT_EQ(s.code, 0);
    EXPECT_STREQ(s.component, "");
    EXPECT_STREQ(s.file, "");
    EXPECT_EQ(s.line, 0u);
    EXPECT_EQ(s.extension[0], 0u);
    EXPECT_EQ(tStatus::kEndOfData, -52012);
    EXPECT_EQ(tStatus::kResourceNotFound, -52006);
}

TEST(tStatus, CodePrecedence) {
    struct Case {
        std::int64_t current;
        std::int64_t offered;
        bool taken;
    } const cases[] = {
        {0, 0, false},           {0, 52012, true},       {0, -52006, true},
        {52012, 52013, false},   {52012, 0, false},      {52012, -52006, true},
        {-52006, 52012, false},  {-52006, -52000, false}, {-52006, 0, false},
        {-52006, -52006, false},
    };
    // Across these cases, a success is replaced by any nonzero code, a positive warning only by a
    // negative error, and an error by nothing. So the first code of the highest level stays, and a
    // zero is never taken.
    for (const Case& c : cases) {
        tStatus s;
        if (c.current != 0) {
            ASSERT_TRUE(s.setCode(c.current, "first", "first.cpp", 1));
        }
        const tStatus before = s;
        const bool taken = s.setCode(c.offered, "second", "second.cpp", 2);
        SCOPED_TRACE(std::to_string(c.current) + " <- " + std::to_string(c.offered));
        EXPECT_EQ(taken, c.taken);
        if (c.taken) {
            EXPECT_EQ(s.code, c.offered);
            EXPECT_STREQ(s.component, "second");
            EXPECT_STREQ(s.file, "second.cpp");
            EXPECT_EQ(s.line, 2u);
        } else {
            EXPECT_TRUE(sameBytes(s, before)) << "a refused code must leave the record untouched";
        }
    }
}

// Taking a code clears the extension list by zeroing its first word, which merge treats as the end
// marker; the later words are not checked.
TEST(tStatus, TakenCodeEmptiesExtensionList) {
    tStatus s;
    s.extension[0] = 7;
    s.extension[1] = 8;
    ASSERT_TRUE(s.setCode(5, "c", "f", 1));
    EXPECT_EQ(s.extension[0], 0u);
}

TEST(tStatus, TextFieldsAreTruncated) {
    // From the cases: a component keeps at most nine characters, and a file keeps up to 100.
    // Beyond that, the first and last 49 remain with .. between them, so 101 characters become 49
    // + 2 + 49 = 100.
    const std::string head(49, 'h');
    const std::string tail(49, 't');
    struct Case {
        std::string component;
        std::string file;
        std::string wantComponent;
        std::string wantFile;
    } const cases[] = {
        {"qvapal", "a.cpp", "qvapal", "a.cpp"},
        {"123456789", std::string(100, 'p'), "123456789", std::string(100, 'p')},
        {"1234567890", head + "xx" + tail, "123456789", head + "xx" + tail},
        {"qvorvelvudeviexpert", head + "XYZ" + tail, "qvorvelvu", head + ".." + tail},
        {"", head + std::string(500, 'm') + tail, "", head + ".." + tail},
    };
    for (const Case& c : cases) {
        tStatus s;
        ASSERT_TRUE(s.setCode(-1, c.component.c_str(), c.file.c_str(), 3));
        EXPECT_EQ(std::string(s.component), c.wantComponent);
        EXPECT_EQ(std::string(s.file), c.wantFile);
        // The rest of each field is NUL-filled.
        for (std::size_t i = c.wantFile.size(); i < tStatus::kFileSize; ++i) ASSERT_EQ(s.file[i], '\0');
        for (std::size_t i = c.wantComponent.size(); i < tStatus::kComponentSize; ++i)
            ASSERT_EQ(s.component[i], '\0');
    }
}

TEST(tStatus, NullTextsCountAsEmpty) {
    tStatus s;
    std::memset(s.component, 'x', sizeof s.component);
    std::memset(s.file, 'y', sizeof s.file);
    // A null component and a null file are stored as empty strings rather than left holding the
    // earlier filler.
    ASSERT_TRUE(s.setCode(-3, nullptr, nullptr, 4));
    EXPECT_STREQ(s.component, "");
    EXPECT_STREQ(s.file, "");
}

TEST(tStatus, ShortRecordReceivesOnlyTheCode) {
    tStatus s;
    // A structSize of 16 covers only structSize and code, so setCode may write the code and
    // nothing after it. The full-size object still lets the byte comparison detect any stray
    // write.
    s.structSize = 16;
    std::memset(s.component, 'c', sizeof s.component);
    std::memset(s.file, 'f', sizeof s.file);
    s.line = 77;
    s.extension[0] = 99;
    tStatus before = s;
    ASSERT_TRUE(s.setCode(-52005, "comp", "file.cpp", 12));
    EXPECT_EQ(s.code, -52005);
    before.code = -52005;
    EXPECT_TRUE(sameBytes(s, before));
}

TEST(tStatus, ShortRecordOnlyOwnsItsDeclaredBytes) {
    // A caller that declares a short record may hand in storage of exactly
    // that size: nothing past the code may be touched.
    struct ShortRecord {
        std::uint64_t structSize;
        std::int64_t code;
    };
    // The storage is full size, but the record declares itself short. The 0xAB fill past its two
    // fields must survive, which shows that no write goes beyond the declared size.
    alignas(tStatus) unsigned char storage[sizeof(tStatus)];
    std::memset(storage, 0xAB, sizeof storage);
    ShortRecord head{sizeof(ShortRecord), 0};
    std::memcpy(storage, &head, sizeof head);
    auto* s = reinterpret_cast<tStatus*>(storage);
    ASSERT_TRUE(s->setCode(-52000, "x", "y", 1));
    EXPECT_EQ(s->code, -52000);
    for (std::size_t i = sizeof(ShortRecord); i < sizeof storage; ++i) ASSERT_EQ(storage[i], 0xAB) << i;
}

TEST(tStatus, MergeBringsCodeSiteAndExtensions) {
    tStatus from;
    ASSERT_TRUE(from.setCode(-52008, "apal", "thread", 632));
    from.extension[0] = 11;
    from.extension[1] = 12;
    from.extension[2] = 0;
    from.extension[3] = 13;  // after the end marker: not copied
    tStatus to;
    to.extension[3] = 0;
    // merge copies the code, the site and the extension words up to and including the first zero.
    // The zero placed in to.extension[3] beforehand shows that the word after the marker keeps its
    // own value.
    to.merge(from);
    EXPECT_EQ(to.code, -52008);
    EXPECT_STREQ(to.component, "apal");
    EXPECT_STREQ(to.file, "thread");
    EXPECT_EQ(to.line, 632u);
    EXPECT_EQ(to.extension[0], 11u);
    EXPECT_EQ(to.extension[1], 12u);
    EXPECT_EQ(to.extension[2], 0u);
    EXPECT_EQ(to.extension[3], 0u);
}

TEST(tStatus, MergeCopiesAllTenExtensionWordsWhenNoneIsZero) {
    tStatus from;
    ASSERT_TRUE(from.setCode(3, "a", "b", 1));
    // Values 1 to 10 leave no zero marker, so the copy ends only at kExtensionCount.
    for (std::size_t i = 0; i < tStatus::kExtensionCount; ++i) from.extension[i] = i + 1;
    tStatus to;
    to.merge(from);
    for (std::size_t i = 0; i < tStatus::kExtensionCount; ++i) EXPECT_EQ(to.extension[i], i + 1);
}

TEST(tStatus, MergeFromShortRecordCarriesCodeOnly) {
    tStatus from;
    from.structSize = 16;
    from.code = -52006;
    std::memset(from.component, 'c', sizeof from.component);  // not NUL-terminated garbage
    std::memset(from.file, 'f', sizeof from.file);
    from.line = 42;
    from.extension[0] = 5;
    tStatus to;
    to.extension[0] = 0;
    // A short source hands over only its code; the site fields and extensions of to stay as they
    // were, which for a fresh record means empty.
    to.merge(from);
    EXPECT_EQ(to.code, -52006);
    EXPECT_STREQ(to.component, "");
    EXPECT_STREQ(to.file, "");
    EXPECT_EQ(to.line, 0u);
    EXPECT_EQ(to.extension[0], 0u);
}

TEST(tStatus, MergeRespectsPrecedence) {
    tStatus success;
    tStatus target;
    ASSERT_TRUE(target.setCode(52012, "warn", "w.cpp", 9));
    tStatus before = target;
    // merge follows setCode's precedence. A success does not replace a warning, and an error does
    // not replace an earlier error. An error does replace a warning, bringing its site with it.
    target.merge(success);
    EXPECT_TRUE(sameBytes(target, before));

    tStatus error;
    ASSERT_TRUE(error.setCode(-1, "err", "e.cpp", 10));
    tStatus otherError;
    ASSERT_TRUE(otherError.setCode(-2, "late", "l.cpp", 11));
    before = error;
    error.merge(otherError);
    EXPECT_TRUE(sameBytes(error, before)) << "the first error of a chain wins";

    target.merge(otherError);
    EXPECT_EQ(target.code, -2);
    EXPECT_STREQ(target.file, "l.cpp");
}

TEST(tStatus, MergeIntoItselfIsHarmless) {
    tStatus s;
    ASSERT_TRUE(s.setCode(7, "self", "self.cpp", 1));
    const tStatus before = s;
    s.merge(s);
    EXPECT_TRUE(sameBytes(s, before));
}

TEST(ErrnoMapping, Table) {
    struct Case {
        int errnum;
        std::int64_t code;
    } const cases[] = {
        {0, 0},
        {ENOMEM, -52000},      {ENFILE, -52000},      {EMFILE, -52000},
        {ENOTTY, -52002},      {ENOTSUP, -52002},     {EINVAL, -52005},
        {ENOENT, -52006},      {ESRCH, -52006},       {ENXIO, -52006},
        {EBADF, -52006},       {ENODEV, -52006},      {ETIMEDOUT, -52007},
        {EALREADY, -52011},    {EINPROGRESS, -52011}, {ENOSPC, -52012},
        {EOVERFLOW, -52012},   {EEXIST, -52013},      {EADDRINUSE, -52013},
        {EOWNERDEAD, -52014},  {EDEADLK, -52015},     {ENOLCK, -52015},
        {ENOBUFS, -52019},     {EIDRM, -52020},       {ECONNABORTED, -52023},
        {EIO, -52024},         {EPIPE, -52024},       {EBADMSG, -52024},
        {EINTR, -52025},       {ECONNRESET, -52025},  {EPERM, -52026},
        {EACCES, -52026},      {EROFS, -52026},       {EBUSY, -52031},
        {E2BIG, -52008},       {EAGAIN, -52008},      {130, -52014},
        {131, -52008},         {100000, -52008},      {-1, -52008},
    };
    // Numbers outside the table, such as -1 and 100000, map to -52008, and so do E2BIG and EAGAIN;
    // only 0 maps to 0.
    for (const Case& c : cases) EXPECT_EQ(qvapal::platformCodeFromErrno(c.errnum), c.code) << c.errnum;
}

TEST(ErrnoMapping, EveryOtherNumberIsAnOsFault) {
    int mapped = 0;
    // E2BIG and EAGAIN map to the fallback, so they are not among the 33 numbers from 1 to 130
    // that map elsewhere.
    for (int e = 1; e <= 130; ++e)
        if (qvapal::platformCodeFromErrno(e) != -52008) ++mapped;
    EXPECT_EQ(mapped, 33);  // the numbers the table names explicitly
}

TEST(ErrnoMapping, SetCodeFromErrnoRecordsTheSite) {
    tStatus s;
    // errno 0 leaves the status unset and returns false, so a caller can pass a call's result
    // straight through.
    EXPECT_FALSE(qvapal::setCodeFromErrno(s, 0, "f", 1));
    EXPECT_EQ(s.code, 0);
    EXPECT_TRUE(qvapal::setCodeFromErrno(s, EACCES, "dispatcher", 81));
    EXPECT_EQ(s.code, -52026);
    // The helper supplies the component itself, and its length matches the nine-character limit
    // seen in the truncation cases.
    EXPECT_STREQ(s.component, "qvorvelvu");
    EXPECT_STREQ(s.file, "dispatcher");
    EXPECT_EQ(s.line, 81u);
}

TEST(FormatUnsigned, Table) {
    struct Case {
        std::uint64_t value;
        unsigned base;
        const char* text;
    } const cases[] = {
        {0, 10, "0"},
        {255, 16, "0xFF"},
        {0, 16, "0x0"},
        {5, 2, "2#101"},
        {35, 36, "36#Z"},
        {1234567890, 10, "1234567890"},
        {std::numeric_limits<std::uint64_t>::max(), 10, "18446744073709551615"},
        {std::numeric_limits<std::uint64_t>::max(), 16, "0xFFFFFFFFFFFFFFFF"},
        {8, 8, "8#10"},
        {1, 0, ""},
        {1, 1, ""},
    };
    // From the cases: base 10 has no prefix, and base 16 writes 0x with uppercase digits. Other
    // bases write the base and #, and bases 0 and 1 give an empty text. The returned pointer sits
    // at the terminating NUL.
    for (const Case& c : cases) {
        char buf[qvapal::kFormatUnsignedBufferSize];
        std::memset(buf, '@', sizeof buf);
        char* end = qvapal::formatUnsigned(buf, c.value, c.base);
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(end, buf + std::strlen(c.text));
        EXPECT_EQ(*end, '\0');
    }
}

TEST(FormatUnsigned, LongestTextFitsTheBuffer) {
    char buf[qvapal::kFormatUnsignedBufferSize + 1];
    buf[qvapal::kFormatUnsignedBufferSize] = '!';
    char* end = qvapal::formatUnsigned(buf, std::numeric_limits<std::uint64_t>::max(),
                                       std::numeric_limits<unsigned>::max() - 1);
    // Bases near the unsigned maximum produce a long prefix but few digits. Base 2 gives the most
    // digits: 2# plus 64 ones, 66 characters in all, and the sentinel byte past the buffer stays
    // untouched.
    EXPECT_LT(end, buf + qvapal::kFormatUnsignedBufferSize);
    char* end2 = qvapal::formatUnsigned(buf, std::numeric_limits<std::uint64_t>::max(), 3000000000u);
    EXPECT_LT(end2, buf + qvapal::kFormatUnsignedBufferSize);
    end = qvapal::formatUnsigned(buf, std::numeric_limits<std::uint64_t>::max(), 2);
    EXPECT_EQ(end - buf, 2 + 64);
    EXPECT_EQ(buf[qvapal::kFormatUnsignedBufferSize], '!');
}

TEST(FormatUnsigned, Chains) {
    char buf[64];
    // Each call returns the end of its text, so the next write continues there, giving 10, a
    // slash, then 0xA.
    char* p = qvapal::formatUnsigned(buf, 10, 10);
    *p++ = '/';
    qvapal::formatUnsigned(p, 10, 16);
    EXPECT_STREQ(buf, "10/0xA");
}

TEST(PlatformAllocation, SucceedsAndIsReleasedWithDelete) {
    tStatus s;
    void* one = qvapal::allocateNoThrow(32, s);
    ASSERT_NE(one, nullptr);
    ::operator delete(one);
    void* many = qvapal::allocateArrayNoThrow(64, s);
    ASSERT_NE(many, nullptr);
    ::operator delete[](many);
    EXPECT_EQ(s.code, 0);

    tStatus s2;
    int* i = new (qvapal::allocateNoThrow(sizeof(int), s2)) int(5);
    EXPECT_EQ(*i, 5);
    delete i;
}

TEST(PlatformAllocation, ExhaustionReportsMemoryFull) {
    // Half the size_t range cannot be allocated, so both variants must return null and record
    // -52000 together with a site.
    const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;
    for (int array = 0; array < 2; ++array) {
        tStatus s;
        ASSERT_TRUE(s.setCode(52012, "warn", "w", 1));  // a warning does not stop the attempt
        void* p = array ? qvapal::allocateArrayNoThrow(huge, s) : qvapal::allocateNoThrow(huge, s);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(s.code, -52000);
        EXPECT_STREQ(s.component, "qvorvelvu");
        EXPECT_STREQ(s.file, "./dep_mirror/deps/qvapal/includes/qvapal/protons/cppNewDelete");
        EXPECT_GT(s.line, 0u);
    }
}

TEST(PlatformAllocation, ExistingErrorAllocatesNothing) {
    tStatus s;
    ASSERT_TRUE(s.setCode(-52006, "c", "f", 1));
    const tStatus before = s;
    // An error already in the status blocks allocation entirely and leaves the record byte for
    // byte as it was.
    EXPECT_EQ(qvapal::allocateNoThrow(8, s), nullptr);
    EXPECT_EQ(qvapal::allocateArrayNoThrow(8, s), nullptr);
    EXPECT_TRUE(sameBytes(s, before));
}

}  // namespace
