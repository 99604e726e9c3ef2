/*
 * Tests WideString and NarrowString, namely construction, the growth rules of assign and append,
 * sources that alias the string's own buffer, searches, case-insensitive comparison, conversion
 * between the two and 32-bit length limits, plus cmn::Vector and length-prefixed strings. The str
 * helpers copy by size, so embedded NULs and exact lengths take part in every comparison. The
 * growth tests pin exact capacities: assign keeps the block while its capacity is at most twice
 * the new length and otherwise reallocates to the exact length, and an append that does not fit
 * reallocates to twice the new length. CmnUtf8Locale switches to C.UTF-8 for the conversion test
 * and restores the previous locale afterwards.
 */
#include <qvcmn/bstr.h>
#include <qvcmn/exceptions.h>
#include <qvcmn/string.h>
#include <qvcmn/vector.h>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace cmn = qv::cmn;
namespace ex = qv::cmn::exception;
using cmn::NarrowString;
using cmn::WideString;

namespace {

// Taken from WideString but also compared with NarrowString results, so the tests expect both
// classes to use the same value.
constexpr std::uint32_t npos = WideString::npos;

// Copies by size rather than up to the first NUL, so strings holding NUL compare whole.
std::wstring str(const WideString& s) { return std::wstring(s.c_str(), s.size()); }
std::string str(const NarrowString& s) { return std::string(s.c_str(), s.size()); }

class CmnUtf8Locale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a std::string because the text setlocale returns may be overwritten by the
        // next setlocale call.
        saved_ = std::setlocale(LC_ALL, nullptr);
        // Fails the test at once if the system has no C.UTF-8 locale.
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }
    std::string saved_;
};

TEST(CmnStrings, EmptyFormsOwnATerminatedBlock)
{
    // Five ways to build an empty wide string, including null pointers of both character types;
    // each must still give a non-null, terminated c_str with end equal to c_str.
    const WideString forms[] = {WideString(), WideString(static_cast<const wchar_t*>(nullptr)),
                                WideString(static_cast<const char*>(nullptr)), WideString(""),
                                WideString(WideString())};
    for (const auto& s : forms) {
        EXPECT_EQ(s.size(), 0u);
        EXPECT_TRUE(s.empty());
        ASSERT_NE(s.c_str(), nullptr);
        EXPECT_EQ(s.c_str()[0], L'\0');
        EXPECT_EQ(s.end(), s.c_str());
    }
    const NarrowString narrow[] = {NarrowString(), NarrowString(static_cast<const char*>(nullptr)),
                                   NarrowString(static_cast<const wchar_t*>(nullptr)),
                                   NarrowString(WideString())};
    for (const auto& s : narrow) {
        EXPECT_EQ(s.size(), 0u);
        EXPECT_EQ(s.c_str()[0], '\0');
    }
}

TEST(CmnStrings, ConstructorsCopyExactly)
{
    const WideString a(L"abc");
    // Built from a literal, the capacity equals the length with no spare room.
    EXPECT_EQ(a.capacity(), 3u);
    const WideString range(a.c_str() + 1, a.end());
    EXPECT_EQ(str(range), L"bc");
    const WideString filled(4u, L'z');
    EXPECT_EQ(str(filled), L"zzzz");
    // The two-string constructor concatenates, with capacity exactly 3 + 4 = 7.
    const WideString joined(a, filled);
    EXPECT_EQ(str(joined), L"abczzzz");
    EXPECT_EQ(joined.capacity(), 7u);
    EXPECT_EQ(*joined.end(), L'\0');

    const NarrowString n("hello", 4);
    EXPECT_EQ(str(n), "hell");
    EXPECT_EQ(str(NarrowString(n, NarrowString("o"))), "hello");
    EXPECT_EQ(str(NarrowString(3u, 'x')), "xxx");
    // The counted constructor copies all three bytes instead of stopping at the embedded NUL.
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(NarrowString(withNul.data(), 3).size(), 3u);
}

TEST(CmnStrings, AssignGrowthRule)
{
    WideString s(L"0123456789");
    ASSERT_EQ(s.capacity(), 10u);
    s.assign(L"abcdef", 6);  // 10 <= 2 × 6: the block is kept
    EXPECT_EQ(s.capacity(), 10u);
    EXPECT_EQ(str(s), L"abcdef");
    s.assign(L"xyz", 3);  // 10 > 2 × 3: reallocated to exactly 3
    EXPECT_EQ(s.capacity(), 3u);
    EXPECT_EQ(str(s), L"xyz");
    // Capacity 3 is below 11, so the block grows to exactly 11.
    s.assign(L"longer text", 11);  // capacity below the count
    EXPECT_EQ(s.capacity(), 11u);
    // A null pointer empties the string but keeps a terminated block.
    s.assign(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.c_str()[0], L'\0');
}

TEST(CmnStrings, AppendGrowthRule)
{
    WideString s(L"abcd");
    ASSERT_EQ(s.capacity(), 4u);
    s.append(1, L'e');
    // Traced: length 4, capacity 4; one more character makes length 5 and capacity 2 × 5 = 10;
    // "fghij" brings the length to exactly 10; "k" makes 11 and capacity 22.
    EXPECT_EQ(s.capacity(), 10u);  // twice the new length 5
    EXPECT_EQ(str(s), L"abcde");
    s.append(L"fghij");  // fits the spare room
    EXPECT_EQ(s.capacity(), 10u);
    s.append(L"k", 1);
    EXPECT_EQ(s.capacity(), 22u);
    EXPECT_EQ(str(s), L"abcdefghijk");
    // Neither a null pointer nor a zero count changes the size.
    s.append(static_cast<const wchar_t*>(nullptr));
    s.append(L"", 0);
    EXPECT_EQ(s.size(), 11u);

    NarrowString n("ab");
    n.append("cde");
    EXPECT_EQ(str(n), "abcde");
    // "ab" has capacity 2; appending three characters makes length 5 and capacity 10.
    EXPECT_EQ(n.capacity(), 10u);
}

// A source inside the string itself, at every position that matters; the
// string must behave as if the source were an independent copy. Run under
// AddressSanitizer to see any read of a freed or stale block.
TEST(CmnStringAliasing, AssignFromInsideTheString)
{
    struct Row {
        std::uint32_t offset, count;
        const wchar_t* expected;
        std::uint32_t capacity;
    };
    // Each row assigns count characters from offset inside s itself. The capacity follows the
    // assign rule: offset 3, count 5 keeps 10 because 10 <= 2 × 5, and offset 6, count 4 shrinks
    // to 4 because 10 > 8. Offset 10 starts at the terminator.
    const Row table[] = {
        {0, 10, L"0123456789", 10},  // own c_str: unchanged
        {0, 4, L"0123", 4},          // own start, shorter: length set
        {0, 5, L"01234", 10},
        {3, 5, L"34567", 10},        // overlapping move towards the start
        {6, 4, L"6789", 4},          // shrinks after moving
        {9, 1, L"9", 1},
        {10, 0, L"", 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.offset);
        WideString s(L"0123456789");
        s.assign(s.c_str() + row.offset, row.count);
        EXPECT_EQ(str(s), row.expected);
        EXPECT_EQ(s.capacity(), row.capacity);
        EXPECT_EQ(*s.end(), L'\0');
    }
    WideString self(L"abc");
    const WideString& alias = self;
    // Self-assignment through a reference must leave the text intact.
    self = alias;
    EXPECT_EQ(str(self), L"abc");
    // Without a count the length comes from the string's own terminated text, 3 here.
    self.assign(self.c_str());
    EXPECT_EQ(str(self), L"abc");
}

TEST(CmnStringAliasing, AssignOrAppendBeyondTheOwnTextIsRefused)
{
    WideString s(L"abc");
    // The appended source ranges [4, 9) and [2, 7) lie inside the capacity of 12 but past the
    // length of 6, and that alone makes them refused.
    s.append(L"def");  // capacity 12, length 6
    EXPECT_THROW(s.assign(s.c_str() + 4, 5), ex::OutOfRange);
    EXPECT_THROW(s.append(s.c_str() + 2, 5), ex::OutOfRange);
    EXPECT_EQ(str(s), L"abcdef");  // unchanged
}

TEST(CmnStringAliasing, AppendFromInsideWhileTheBlockMoves)
{
    WideString s(L"abcd");
    // The source is the old block, which the append must not read after replacing it.
    ASSERT_EQ(s.capacity(), s.size());  // full: the next append reallocates
    s.append(s.c_str(), s.size());
    EXPECT_EQ(str(s), L"abcdabcd");
    // After the first append the length is 8 and the capacity 16, so this one fits in place.
    s.append(s.c_str() + 6, 2);  // room left: no move
    EXPECT_EQ(str(s), L"abcdabcdcd");
    // Each self-append doubles the length, 10 to 640 after six rounds, and both the first and the
    // last ten characters must equal the ten-character seed.
    for (int i = 0; i < 6; ++i) s.append(s.c_str(), s.size());
    EXPECT_EQ(s.size(), 640u);
    EXPECT_EQ(std::wmemcmp(s.c_str(), L"abcdabcdcd", 10), 0);
    EXPECT_EQ(std::wmemcmp(s.c_str() + 630, L"abcdabcdcd", 10), 0);

    NarrowString n("xyz");
    n.append(n.c_str() + 1, 2);
    EXPECT_EQ(str(n), "xyzyz");
    // Without a count the length is read from the string at call time, 5, giving 10 characters.
    n.append(n.c_str());
    EXPECT_EQ(str(n), "xyzyzxyzyz");
}

// rfind returns the last match starting at or before the position, or npos; an empty needle gives
// the smaller of position and length.
TEST(CmnStrings, WideRfind)
{
    const WideString s(L"abcabc");
    EXPECT_EQ(s.rfind(WideString(L"bc")), 4u);
    EXPECT_EQ(s.rfind(WideString(L"bc"), 3), 1u);
    EXPECT_EQ(s.rfind(WideString(L"bc"), 0), npos);
    // With position 0 only a match at 0 counts: "abc" is there, "bc" is not.
    EXPECT_EQ(s.rfind(WideString(L"abc"), 0), 0u);
    EXPECT_EQ(s.rfind(WideString(L"x")), npos);
    EXPECT_EQ(s.rfind(WideString(L"abcabcd")), npos);
    EXPECT_EQ(s.rfind(WideString()), 6u);  // min(position, length)
    EXPECT_EQ(s.rfind(WideString(), 2), 2u);
}

// A needle and position past the text give npos, but the empty needle at position 2 is found at 2.
TEST(CmnStrings, NarrowSearches)
{
    const NarrowString abc("abc");
    EXPECT_EQ(abc.find('b'), 1u);
    EXPECT_EQ(abc.find('b', 2), npos);
    EXPECT_EQ(abc.find('a', 3), npos);
    EXPECT_EQ(abc.find(NarrowString("bc")), 1u);
    EXPECT_EQ(abc.find(NarrowString("bc"), 3), npos);  // position equal to the length
    EXPECT_EQ(abc.find(NarrowString(""), 2), 2u);
    EXPECT_EQ(abc.find(NarrowString("cd")), npos);

    const NarrowString banana("banana");
    EXPECT_EQ(banana.rfind('a'), 5u);
    EXPECT_EQ(banana.rfind('a', 4), 3u);
    EXPECT_EQ(banana.rfind('b', 0), 0u);
    EXPECT_EQ(banana.rfind('z'), npos);
    // Searching at or before 3 for 'n' or 'b' finds the 'n' at 2.
    EXPECT_EQ(banana.find_last_of(NarrowString("nb"), 3), 2u);
    EXPECT_EQ(banana.find_last_of(NarrowString("")), npos);
    EXPECT_EQ(NarrowString().find_last_of(NarrowString("a")), npos);
    EXPECT_EQ(NarrowString().rfind('a'), npos);
}

TEST(CmnStrings, Substr)
{
    const NarrowString abc("abc");
    // A count past the end is clipped, so 1 and 5 give the two remaining characters; a position
    // equal to the length gives an empty string, one past it throws.
    EXPECT_EQ(str(abc.substr(1)), "bc");
    EXPECT_EQ(str(abc.substr(1, 5)), "bc");
    EXPECT_EQ(str(abc.substr(1, 1)), "b");
    EXPECT_EQ(str(abc.substr(3)), "");
    EXPECT_EQ(str(abc.substr(0, 0)), "");
    EXPECT_THROW(abc.substr(4), ex::OutOfRange);
    EXPECT_THROW(abc.substr(2, 0xFFFFFFFEu), ex::OutOfRange);  // position + count overflows
}

TEST(CmnStrings, CaseInsensitiveMembers)
{
    const WideString w(L"Device");
    EXPECT_EQ(w.compareNoCase(WideString(L"DEVICE")), 0);
    EXPECT_TRUE(w.equalsNoCase(L"device"));
    EXPECT_TRUE(w.differsNoCase(L"devices"));
    EXPECT_LT(w.compareNoCase(L"devices"), 0);

    const NarrowString a("alpha"), b("BETA");
    // The static lessNoCase is ordered by the case-insensitive comparison, so "alpha" comes before
    // "BETA".
    EXPECT_TRUE(NarrowString::lessNoCase(a, b));
    EXPECT_FALSE(NarrowString::lessNoCase(b, a));
    EXPECT_EQ(a.compareNoCase(NarrowString("ALPHA")), 0);
}

// Equality is exact: case differs and length differs both count.
TEST(CmnStrings, EqualityIsExact)
{
    EXPECT_EQ(WideString(L"a"), WideString(L"a"));
    EXPECT_NE(WideString(L"a"), WideString(L"A"));
    EXPECT_NE(NarrowString("ab"), NarrowString("abc"));
}

TEST_F(CmnUtf8Locale, ConvertingConstructorsAssignAndAppend)
{
    const WideString w("h\xC3\xA9llo");
    EXPECT_EQ(str(w), L"h\u00e9llo");
    EXPECT_EQ(w.capacity(), 6u);  // estimate: one wide character per byte
    const NarrowString n(w);
    EXPECT_EQ(str(n), "h\xC3\xA9llo");
    EXPECT_EQ(n.capacity(), 20u);  // estimate: four bytes per wide character
    // With the usAscii target the character that ASCII cannot carry becomes '?'.
    EXPECT_EQ(str(NarrowString(w, cmn::usAscii)), "h?llo");
    EXPECT_EQ(str(NarrowString(L"\u20ac")), "\xE2\x82\xAC");
    EXPECT_EQ(str(WideString(NarrowString("x\xE2\x82\xAC"))), L"x\u20ac");

    WideString s(L"ab");
    s.append("\xC3\xA9");
    EXPECT_EQ(str(s), L"ab\u00e9");
    // The counted form converts only the first byte, "c".
    s.append("cd", 1);
    EXPECT_EQ(str(s), L"ab\u00e9c");
    s.append(static_cast<const char*>(nullptr));
    s.append("x", 0);
    EXPECT_EQ(s.size(), 4u);
    s.assign("new");
    EXPECT_EQ(str(s), L"new");
    s.assign("news", 2);
    EXPECT_EQ(str(s), L"ne");
}

TEST(CmnStrings, LengthsBeyond32BitsAreRefusedBeforeAnyChange)
{
    WideString s(L"keep");
    // A count of 2^32 cannot be held in the 32-bit length, so both calls throw before the text is
    // touched.
    EXPECT_THROW(s.assign(L"x", 0x100000000ull), ex::OutOfRange);
    EXPECT_THROW(s.append(L"x", 0x100000000ull), ex::OutOfRange);
    EXPECT_EQ(str(s), L"keep");
    // A wide block of 0x40000000 characters plus the terminator is beyond 32
    // bits of bytes.
    try {
        WideString big(0x3FFFFFFFu, L'a');
        FAIL() << "constructed";
    } catch (const ex::OutOfRange& e) {
        // file() names SafeInteger as the source of the refusal.
        EXPECT_STREQ(e.file(), "SafeInteger");
    }
}

// An empty vector has a null begin, and push_back grows the capacity by one, to 2 after two
// pushes.
TEST(CmnVectors, PushBackGrowsByOneAndCopies)
{
    cmn::Vector<WideString> v;
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.begin(), nullptr);
    v.push_back(WideString(L"one"));
    v.push_back(WideString(L"two"));
    EXPECT_EQ(v.capacity(), 2u);
    // The third push exceeds capacity 2, so the element passed by reference must be copied before
    // its storage is released.
    v.push_back(v[0]);  // an element of the vector itself while it grows
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(str(v[2]), L"one");
    // The copy is independent: clearing v leaves it with three elements.
    cmn::Vector<WideString> copy(v);
    v.clear();
    EXPECT_EQ(copy.size(), 3u);
    std::wstring all;
    for (const auto& s : copy) all += str(s);
    EXPECT_EQ(all, L"onetwoone");
    cmn::Vector<WideString> moved(std::move(v));
    EXPECT_TRUE(v.empty());
    cmn::Vector<WideString> target;
    target.push_back(WideString(L"old"));
    // Move assignment replaces the target's old element with the three moved in.
    target = std::move(copy);
    EXPECT_EQ(target.size(), 3u);
    copy = target;
    // reserve sets the capacity exactly, and a push that fits leaves it unchanged.
    copy.reserve(10);
    EXPECT_EQ(copy.capacity(), 10u);
    copy.push_back(WideString(L"four"));
    EXPECT_EQ(copy.capacity(), 10u);
    EXPECT_EQ(str(copy[3]), L"four");
}

// bstrAlloc stores the length as a 32-bit value in the four bytes before the returned pointer; a
// null input gives null, bstrLength of null is 0, and bstrFree accepts null.
TEST(CmnLengthPrefixedStrings, AllocLengthFree)
{
    wchar_t* empty = cmn::bstrAlloc(L"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(cmn::bstrLength(empty), 0u);
    EXPECT_EQ(empty[0], L'\0');
    cmn::bstrFree(empty);

    wchar_t* text = cmn::bstrAlloc(L"name");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(cmn::bstrLength(text), 4u);
    EXPECT_EQ(std::wcscmp(text, L"name"), 0);
    std::uint32_t stored;
    // memcpy reads the prefix without assuming it is aligned for a uint32_t.
    std::memcpy(&stored, reinterpret_cast<const char*>(text) - 4, 4);
    EXPECT_EQ(stored, 4u);
    cmn::bstrFree(text);

    EXPECT_EQ(cmn::bstrAlloc(nullptr), nullptr);
    EXPECT_EQ(cmn::bstrLength(nullptr), 0u);
    cmn::bstrFree(nullptr);
}

}  // namespace
