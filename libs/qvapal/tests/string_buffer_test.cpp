/*
 * Unit tests for the library's growable character string and byte buffer. Each test builds an
 * object, drives one operation, and checks content, length, capacity and the terminating NUL
 * through shared helpers. The operations covered are erase, assign, resize, reserve, append, copy
 * and move, doubling growth, makeRoom, extend and clear. A status object runs through most calls.
 * If the status already holds an error code, the operation skips its work. A failed allocation
 * sets a sticky allocationFailed flag, leaves the old content intact, and records code -52000
 * together with the reporting file and line.
 */
#include <qvapal/basicString.h>
#include <qvapal/byteBuffer.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using qvapal::tBasicString;
using qvapal::tByteBuffer;
using qvapal::tStatus;

// Source paths the library writes into tStatus::file for failures inside the string type and
// inside the shared status helper. Tests compare them through storedFile, so they match whatever
// shortening setCode applies to long paths.
constexpr const char kStringFile[] = "./dep_mirror/deps/qvapal/includes/qvapal/protons/containers/tBasicString";
constexpr const char kStlStatusFile[] = "./dep_mirror/deps/qvapal/includes/qvapal/protons/status/stlStatus";
// Requests no allocator can satisfy, without hitting the kMaxSize special case.
constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max() / 4;

// The file field keeps a long path's head and tail; compare against the
// same truncation.
std::string storedFile(const char* path) {
    tStatus s;
    // Sets a throwaway error carrying the path so that setCode applies its own shortening. The
    // caller then compares against exactly what a real failure would store.
    s.setCode(-1, "", path, 0);
    return s.file;
}

// Builds a string through the status-taking constructor and fails the current test if construction
// reports an error. Table cases therefore start from known content.
tBasicString make(const char* text) {
    tStatus s;
    tBasicString str(text, s);
    EXPECT_EQ(s.code, 0);
    return str;
}

// Checks the invariants every string must keep after any operation. The view and length match the
// expected text, and capacity is at least the length. Both the raw buffer, when one exists, and
// c_str() have a NUL right after the last character.
void expectValid(const tBasicString& s, const std::string& want) {
    EXPECT_EQ(std::string(s.view()), want);
    EXPECT_EQ(s.length(), want.size());
    EXPECT_GE(s.capacity(), s.length());
    // A default string has no buffer, so data() is dereferenced only when it is non-null. c_str()
    // is still checked because it must yield a terminated string even then.
    if (s.data() != nullptr) {
        EXPECT_EQ(s.data()[s.length()], '\0');
    }
    EXPECT_EQ(s.c_str()[s.length()], '\0');
}

TEST(tBasicString, DefaultIsEmptyWithoutBuffer) {
    tBasicString s;
    EXPECT_EQ(s.data(), nullptr);
    EXPECT_EQ(s.capacity(), 0u);
    EXPECT_EQ(s.length(), 0u);
    EXPECT_FALSE(s.allocationFailed());
    EXPECT_STREQ(s.c_str(), "");
}

TEST(tBasicString, ConstructionFromText) {
    expectValid(make("device0"), "device0");
    expectValid(make(""), "");
    // A status that already carries an error makes construction skip the copy, so the string stays
    // empty instead of holding "abc".
    tStatus failed;
    failed.setCode(-5, "x", "y", 1);
    tBasicString untouched("abc", failed);
    expectValid(untouched, "");
}

// erase clamps its arguments. A count running past the end removes up to the end, so (2,100)
// leaves "ab". A position at or past the length changes nothing, as in (6,1) and (50,3). A count
// of SIZE_MAX from position 0 clears everything.
TEST(tBasicString, EraseTable) {
    struct Case {
        std::size_t position, count;
        const char* want;
    } const cases[] = {
        {0, 0, "abcdef"}, {2, 2, "abef"},  {2, 100, "ab"},   {0, 6, ""},
        {5, 1, "abcde"},  {6, 1, "abcdef"}, {50, 3, "abcdef"}, {0, std::numeric_limits<std::size_t>::max(), ""},
    };
    for (const Case& c : cases) {
        tBasicString s = make("abcdef");
        // Recorded to prove that erase shifts characters inside the same allocation instead of
        // reallocating.
        const char* buffer = s.data();
        s.erase(c.position, c.count);
        SCOPED_TRACE(std::to_string(c.position) + "," + std::to_string(c.count));
        expectValid(s, c.want);
        EXPECT_EQ(s.data(), buffer) << "erase keeps the buffer";
    }
}

// Assigning text that fits the capacity reuses the buffer: the 6-character buffer takes "xyz"
// without moving. Longer text grows the buffer. A length of 0 empties the string whatever the
// source pointer holds.
TEST(tBasicString, AssignInPlaceAndGrowing) {
    tBasicString s = make("abcdef");
    const char* buffer = s.data();
    s.assign("xyz", 3);
    expectValid(s, "xyz");
    EXPECT_EQ(s.data(), buffer);
    s.assign("0123456789", 10);
    expectValid(s, "0123456789");
    s.assign("ignored", 0);
    expectValid(s, "");
    // Bytes, not a C string: embedded NULs are content.
    const char bytes[] = {'a', '\0', 'b'};
    s.assign(bytes, 3);
    EXPECT_EQ(s.length(), 3u);
    EXPECT_EQ(std::memcmp(s.data(), bytes, 3), 0);
}

// Sources may point into the string's own buffer, so the bytes must be read before they are
// overwritten. assign of 5 characters from offset 6 gives "world", and assignRange over [1,4) of
// "world" gives "orl". An end pointer before the begin pointer leaves the content as it was.
TEST(tBasicString, AssignFromOwnBuffer) {
    tBasicString s = make("hello world");
    s.assign(s.data() + 6, 5);
    expectValid(s, "world");
    s.assignRange(s.data() + 1, s.data() + 4);
    expectValid(s, "orl");
    s.assignRange(s.data() + 2, s.data() + 1);  // inverted: nothing
    expectValid(s, "orl");
}

// A failed allocation leaves the previous characters and length in place and only raises the flag.
TEST(tBasicString, AssignFailureKeepsOldContent) {
    tBasicString s = make("keep");
    s.assign("x", kHuge);  // never read: the allocation fails first
    EXPECT_TRUE(s.allocationFailed());
    expectValid(s, "keep");
}

// resize pads with the fill character when growing, so "ab" resized to 5 gives "abxxx". It
// truncates when shrinking and changes nothing at the same length.
TEST(tBasicString, ResizeTable) {
    struct Case {
        const char* start;
        std::size_t n;
        const char* want;
    } const cases[] = {
        {"ab", 5, "abxxx"}, {"abcdef", 2, "ab"}, {"ab", 2, "ab"}, {"", 3, "xxx"}, {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        tBasicString s = make(c.start);
        s.resize(c.n, 'x');
        expectValid(s, c.want);
    }
}

// Two routes reach the same outcome. The kMaxSize request takes the type's special case, while
// kHuge reaches a real allocation failure. Either way the flag is set and "ab" survives.
TEST(tBasicString, ResizeAndReserveFailures) {
    tBasicString s = make("ab");
    s.reserve(tBasicString::kMaxSize);
    EXPECT_TRUE(s.allocationFailed());
    expectValid(s, "ab");

    tBasicString r = make("ab");
    r.resize(kHuge, 'x');
    EXPECT_TRUE(r.allocationFailed());
    expectValid(r, "ab");
}

// reserve(100) sets the capacity to exactly 100. A smaller later request leaves it there, so
// reserve only grows.
TEST(tBasicString, ReserveKeepsContentAndNeverShrinks) {
    tBasicString s = make("abc");
    s.reserve(100);
    EXPECT_EQ(s.capacity(), 100u);
    expectValid(s, "abc");
    s.reserve(10);
    EXPECT_EQ(s.capacity(), 100u);
}

// resizeWithStatus differs from resize. Within capacity it sets the length and zeroes the new
// positions: "abcdef" cut to 3, then grown to 5, holds "abc\0\0". Beyond capacity it reallocates
// to exactly the request without copying, leaving every byte zero.
TEST(tBasicString, ResizeWithStatus) {
    tStatus st;
    tBasicString s = make("abcdef");
    s.resizeWithStatus(3, st);  // shrink: content kept
    expectValid(s, "abc");
    s.resizeWithStatus(5, st);  // fits: length set, new positions zeroed
    EXPECT_EQ(s.length(), 5u);
    EXPECT_EQ(std::memcmp(s.data(), "abc\0\0", 6), 0);
    s.resizeWithStatus(64, st);  // grows: content not kept, zeroed
    EXPECT_EQ(s.length(), 64u);
    EXPECT_EQ(s.capacity(), 64u);
    // Checks 65 bytes, the 64 content positions plus the terminator.
    for (std::size_t i = 0; i <= 64; ++i) ASSERT_EQ(s.data()[i], '\0');
    EXPECT_EQ(st.code, 0);
}

// Both failing sizes report -52000 with the component tag and the string's source file. The two
// cases expect different recorded lines, which tells the kMaxSize check apart from the allocator
// failure path.
TEST(tBasicString, ResizeWithStatusFailures) {
    struct Case {
        std::size_t n;
        std::uint64_t line;
    } const cases[] = {{tBasicString::kMaxSize, 393}, {kHuge, 406}};
    for (const Case& c : cases) {
        tStatus st;
        tBasicString s = make("ab");
        s.resizeWithStatus(c.n, st);
        EXPECT_TRUE(s.allocationFailed());
        EXPECT_EQ(st.code, -52000);
        EXPECT_EQ(st.line, c.line);
        EXPECT_EQ(std::string(st.file), storedFile(kStringFile));
        EXPECT_STREQ(st.component, "qvorvelvu");
    }
    tStatus failed;
    failed.setCode(-7, "a", "b", 1);
    // With an error already in the status, resizeWithStatus leaves the string untouched.
    tBasicString s = make("ab");
    s.resizeWithStatus(10, failed);
    expectValid(s, "ab");
}

TEST(tBasicString, AppendGrowsAndHandlesSelfSuffix) {
    tStatus st;
    tBasicString s;
    std::string want;
    // Two hundred appends starting from no buffer exercise repeated growth, and the result must
    // equal the plain concatenation.
    for (int i = 0; i < 200; ++i) {
        const std::string piece = std::to_string(i) + ",";
        s.append(piece.c_str(), st);
        want += piece;
    }
    expectValid(s, want);

    tBasicString self = make("abc");
    // A capacity of exactly 3 forces the next append to reallocate. The suffix pointer into the
    // old buffer must therefore be read before that buffer is released.
    ASSERT_EQ(self.capacity(), 3u);
    self.append(self.data() + 1, st);  // "bc" lives in the buffer that must move
    expectValid(self, "abcbc");
    // Appending c_str() doubles the string from its own buffer, turning "abcbc" into "abcbcabcbc".
    self.append(self.c_str(), st);  // whole string onto itself
    expectValid(self, "abcbcabcbc");
    EXPECT_EQ(st.code, 0);
}

TEST(tBasicString, AppendReportsWithStatus) {
    tStatus failed;
    failed.setCode(-9, "x", "y", 1);
    tBasicString s = make("ab");
    // An error already in the status makes append add nothing.
    s.append("cd", failed);
    expectValid(s, "ab");

}

TEST(tBasicString, CopyAndMove) {
    tBasicString a = make("payload");
    // A copy gets its own buffer. A moved-from string stays valid and empty, which the
    // expectValid(c, "") check requires.
    tBasicString b(a);
    expectValid(b, "payload");
    EXPECT_NE(a.data(), b.data());
    tBasicString c;
    c = b;
    expectValid(c, "payload");
    tBasicString d(std::move(c));
    expectValid(d, "payload");
    expectValid(c, "");
    a = std::move(d);
    expectValid(a, "payload");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);

    // A flagged source still holds its characters: a copy, by construction
    // or by assignment, keeps them and the flag.
    tBasicString flagged = make("xyz");
    flagged.reserve(tBasicString::kMaxSize);
    tBasicString copy(flagged);
    EXPECT_TRUE(copy.allocationFailed());
    expectValid(copy, "xyz");
    tBasicString assigned = make("old");
    assigned = flagged;
    EXPECT_TRUE(assigned.allocationFailed());
    expectValid(assigned, "xyz");

    // v.resize(50) relocates the elements, and v[1] must keep "one" across the relocation.
    std::vector<tBasicString> v(3);
    v[1] = make("one");
    v.resize(50);
    expectValid(v[1], "one");
}

// Capacity starts at 1 and doubles only when the length reaches it. After nine appends the
// recorded capacities are 1,2,4,4,8,8,8,8,16.
TEST(tByteBuffer, GrowsByDoubling) {
    tStatus st;
    tByteBuffer buf;
    std::vector<std::size_t> capacities;
    for (int i = 0; i < 9; ++i) {
        buf.appendByte(static_cast<std::uint8_t>(i), st);
        capacities.push_back(buf.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(buf.length(), 9u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(buf.data()[i], i);
    EXPECT_EQ(st.code, 0);
}

// The sizing constructor reserves exactly the request, and 100 appends stay within it. Size 0
// allocates nothing. An errored status skips both the reservation and later appends.
TEST(tByteBuffer, ReservingConstructor) {
    tStatus st;
    tByteBuffer buf(100, st);
    EXPECT_EQ(buf.capacity(), 100u);
    EXPECT_EQ(buf.length(), 0u);
    for (int i = 0; i < 100; ++i) buf.appendByte(1, st);
    EXPECT_EQ(buf.capacity(), 100u);

    tByteBuffer none(0, st);
    EXPECT_EQ(none.data(), nullptr);

    tStatus failed;
    failed.setCode(-1, "a", "b", 1);
    tByteBuffer skipped(100, failed);
    EXPECT_EQ(skipped.capacity(), 0u);
    skipped.appendByte(1, failed);
    EXPECT_EQ(skipped.length(), 0u);
}

// A failed allocation in the constructor sets the flag and reports from the shared status helper's
// file. After that, the flag makes each later append report -52000 again, into a fresh status,
// while storing nothing.
TEST(tByteBuffer, AllocationFailureIsStickyAndReported) {
    tStatus st;
    tByteBuffer buf(kHuge, st);
    EXPECT_TRUE(buf.allocationFailed());
    EXPECT_EQ(st.code, -52000);
    EXPECT_EQ(st.line, 34u);
    EXPECT_EQ(std::string(st.file), storedFile(kStlStatusFile));

    tStatus later;
    buf.appendByte(7, later);
    EXPECT_EQ(later.code, -52000) << "every append after a failure reports it";
    EXPECT_EQ(buf.length(), 0u);
}

// appendBytes stores the whole run after the existing bytes, or nothing at all. An errored status
// skips it. A size of SIZE_MAX reports -52000 and sets the flag, and the 6 stored bytes remain.
TEST(tByteBuffer, AppendBytesStoresTheRunOrNothing) {
    tStatus st;
    tByteBuffer buf;
    buf.appendByte(9, st);
    const std::uint8_t run[] = {1, 2, 3, 4, 5};
    buf.appendBytes(run, sizeof run, st);
    ASSERT_EQ(st.code, 0);
    ASSERT_EQ(buf.length(), 6u);
    EXPECT_EQ(std::vector<std::uint8_t>(buf.data(), buf.data() + 6),
              (std::vector<std::uint8_t>{9, 1, 2, 3, 4, 5}));

    tStatus failed;
    failed.setCode(-1, "a", "b", 1);
    buf.appendBytes(run, sizeof run, failed);
    EXPECT_EQ(buf.length(), 6u) << "an earlier error stops the append";

    tStatus overflow;
    buf.appendBytes(run, static_cast<std::size_t>(-1), overflow);
    EXPECT_EQ(overflow.code, -52000) << "a size that cannot fit is an allocation failure";
    EXPECT_EQ(buf.length(), 6u);
    EXPECT_TRUE(buf.allocationFailed());
}

TEST(tByteBuffer, MakeRoomInsideAndAtEnd) {
    tStatus st;
    tByteBuffer buf;
    for (std::uint8_t b : {1, 2, 3, 4}) buf.appendByte(b, st);
    // makeRoom(position, count) opens count zero bytes at position and shifts the tail right
    // without changing the length. Here {1,2,3,4} at capacity 4 must grow to hold {1,0,0,2,3,4}.
    ASSERT_TRUE(buf.makeRoom(1, 2));  // grows
    EXPECT_EQ(buf.length(), 4u) << "makeRoom does not change the length";
    const std::uint8_t grown[] = {1, 0, 0, 2, 3, 4};
    EXPECT_EQ(std::memcmp(buf.data(), grown, 6), 0);

    tByteBuffer roomy(16, st);
    for (std::uint8_t b : {1, 2, 3, 4}) roomy.appendByte(b, st);
    // With capacity 16 the same shift happens in place: makeRoom(2,3) turns {1,2,3,4} into
    // {1,2,0,0,0,3,4}.
    ASSERT_TRUE(roomy.makeRoom(2, 3));  // in place
    const std::uint8_t inPlace[] = {1, 2, 0, 0, 0, 3, 4};
    EXPECT_EQ(std::memcmp(roomy.data(), inPlace, 7), 0);

    EXPECT_FALSE(roomy.makeRoom(5, 1)) << "a position past the end is refused";
    EXPECT_FALSE(roomy.allocationFailed());
    // A position past the length is refused without raising the flag. A count of SIZE_MAX is
    // refused as an allocation failure and does raise it.
    EXPECT_FALSE(roomy.makeRoom(0, std::numeric_limits<std::size_t>::max()));
    EXPECT_TRUE(roomy.allocationFailed());
}

// reportAllocationFailure returns its flag unchanged and writes -52000 into the status only when
// the flag is true.
TEST(tByteBuffer, ReportAllocationFailure) {
    tStatus st;
    EXPECT_FALSE(qvapal::reportAllocationFailure(false, st));
    EXPECT_EQ(st.code, 0);
    EXPECT_TRUE(qvapal::reportAllocationFailure(true, st));
    EXPECT_EQ(st.code, -52000);
}

// Moving transfers the allocation. The source is left with zero length and null data and can be
// assigned to again.
TEST(tByteBuffer, Move) {
    tStatus st;
    tByteBuffer a;
    a.appendByte(9, st);
    tByteBuffer b(std::move(a));
    EXPECT_EQ(b.length(), 1u);
    EXPECT_EQ(a.length(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    a = std::move(b);
    EXPECT_EQ(a.data()[0], 9);
}

}  // namespace

// extend(n) grows the length by n and returns a pointer to the n new bytes at the end for the
// caller to write. n = 0 returns null and changes nothing. SIZE_MAX fails with -52000 and appends
// nothing.
TEST(tByteBuffer, ExtendAppendsARunTheCallerFillsAndClearKeepsTheRoom) {
    tStatus st;
    tByteBuffer buf;
    buf.appendByte(9, st);
    std::uint8_t* run = buf.extend(3, st);
    ASSERT_NE(run, nullptr);
    run[0] = 1;
    run[1] = 2;
    run[2] = 3;
    EXPECT_EQ(std::vector<std::uint8_t>(buf.data(), buf.data() + buf.length()),
              (std::vector<std::uint8_t>{9, 1, 2, 3}));
    EXPECT_EQ(buf.extend(0, st), nullptr) << "nothing to fill";
    EXPECT_EQ(buf.length(), 4u);

    tStatus overflow;
    EXPECT_EQ(buf.extend(std::numeric_limits<std::size_t>::max(), overflow), nullptr);
    EXPECT_EQ(overflow.code, -52000);
    EXPECT_EQ(buf.length(), 4u) << "a failed extension appends nothing";

    tByteBuffer reused(64, st);
    reused.appendBytes("abcd", 4, st);
    const std::uint8_t* storage = reused.data();
    // clear resets the length but keeps the allocation and capacity, so later appends write into
    // the same storage.
    reused.clear();
    EXPECT_EQ(reused.length(), 0u);
    reused.appendBytes("xy", 2, st);
    EXPECT_EQ(reused.data(), storage) << "a cleared buffer writes into the same allocation";
    EXPECT_EQ(reused.capacity(), 64u);
    EXPECT_EQ(std::memcmp(reused.data(), "xy", 2), 0);
}
