/*
 * Tests Guid parsing and formatting, time-based generation, uniqueness within one thread, across
 * threads and across forked children, and the helper that builds a node id from MAC texts. The
 * helpers text and timeStamp turn a Guid into values that are easy to compare. The generation
 * tests rebuild the 60-bit time stamp and the 14-bit clock sequence from the public fields.
 */
#include <qvcmn/exceptions.h>
#include <qvcmn/guid.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "../src/guid_node.h"

namespace cmn = qv::cmn;
namespace ex = qv::cmn::exception;
using cmn::Guid;
using cmn::WideString;

namespace {

std::wstring text(const Guid& g)
{
    // Seeded with other text so the exact-match checks also show that toString replaces the
    // contents rather than appending.
    WideString s(L"previous contents");
    g.toString(s);
    return std::wstring(s.c_str(), s.size());
}

// Rebuilds the 60-bit time stamp. The low 12 bits of Data3 become bits 48 to 59, Data2 becomes
// bits 32 to 47 and Data1 the low 32 bits. The version nibble in the top of Data3 is masked off.
std::uint64_t timeStamp(const Guid& g)
{
    return (static_cast<std::uint64_t>(g.Data3 & 0x0FFF) << 48) | (static_cast<std::uint64_t>(g.Data2) << 32) |
           g.Data1;
}

TEST(CmnGuids, TextForm)
{
    EXPECT_EQ(text(Guid()), L"{00000000-0000-0000-0000-000000000000}");
    // Lower-case hex digits are accepted on input, while toString writes upper case, as the output
    // check shows.
    const Guid parsed(WideString(L"{0011AABB-cc44-5566-7788-99aabbccddee}"));
    EXPECT_EQ(parsed.Data1, 0x0011AABBu);
    EXPECT_EQ(parsed.Data2, 0xCC44u);
    EXPECT_EQ(parsed.Data3, 0x5566u);
    const std::uint8_t d4[8] = {0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    EXPECT_EQ(std::memcmp(parsed.Data4, d4, 8), 0);
    EXPECT_EQ(text(parsed), L"{0011AABB-CC44-5566-7788-99AABBCCDDEE}");
    // A round trip through text must give back an equal Guid.
    EXPECT_EQ(Guid(WideString(text(parsed).c_str())), parsed);
    EXPECT_TRUE(Guid().isEmpty());
    EXPECT_FALSE(parsed.isEmpty());
}

TEST(CmnGuids, RejectedTexts)
{
    // Each text is wrong in exactly one way. The 36- and 39-character cases sit either side of the
    // accepted 38-character braced form.
    const wchar_t* bad[] = {
        L"0011AABB-CC44-5566-7788-99AABBCCDDEE",     // no braces (36)
        L"{0011AABB-CC44-5566-7788-99AABBCCDDEE}}",  // 39
        L"{0011AABB-CC44 5566-7788-99AABBCCDDEE}",   // space for a hyphen
        L"{0011AABB-CC44-5566-778899AABBCCDDEE-}",   // hyphen moved
        L"{0011AABG-CC44-5566-7788-99AABBCCDDEE}",   // not a digit
        L"(0011AABB-CC44-5566-7788-99AABBCCDDEE)",
        L"{0011AABB-CC44-5566-7788-99AABBCCDDEE",
        L"",
    };
    for (const wchar_t* t : bad) {
        SCOPED_TRACE(std::wstring(t).size());
        try {
            // Brace initialisation is needed because Guid g(WideString(t)) would be parsed as a
            // function declaration and never construct anything.
            Guid g{WideString(t)};
            ADD_FAILURE() << "parsed";
        } catch (const ex::BadGuidString& e) {
            EXPECT_STREQ(e.file(), "Guid");
            EXPECT_EQ(e.code(), static_cast<std::int32_t>(0x8ABC7032u));
        }
    }
}

TEST(CmnGuids, GeneratedAreVersionOneAndIncreasing)
{
    const Guid a = Guid::generate();
    const Guid b = Guid::generate();
    EXPECT_NE(a, b);
    // Two back-to-back calls in one process must give strictly increasing time stamps.
    EXPECT_LT(timeStamp(a), timeStamp(b));
    for (const Guid& g : {a, b}) {
        // The top 4 bits of Data3 are the version, which must be 1. The top two bits of Data4[0]
        // are the variant, which must be binary 10.
        EXPECT_EQ(g.Data3 >> 12, 1);
        EXPECT_EQ(g.Data4[0] >> 6, 2);
    }
    // The same process keeps its clock sequence.
    EXPECT_EQ(a.Data4[0], b.Data4[0]);
    EXPECT_EQ(a.Data4[1], b.Data4[1]);
    // The time stamp is the wall clock in 100-ns units since 1582-10-15.
    const std::uint64_t nowSince1582 =
        (static_cast<std::uint64_t>(time(nullptr)) + 12219292800ull) * 10000000ull;
    // The tolerance of 600e7 units of 100 ns is 600 seconds.
    EXPECT_NEAR(static_cast<double>(timeStamp(b)), static_cast<double>(nowSince1582), 600e7);
}

// Takes a non-const reference because it sorts in place, using Guid's ordering. adjacent_find then
// finds any equal neighbours. A failing ASSERT here returns only from this helper.
void checkUnique(std::vector<Guid>& all)
{
    for (const Guid& g : all) {
        ASSERT_EQ(g.Data3 >> 12, 1);
        // The same variant check written as a mask: the top two bits must be 10.
        ASSERT_EQ(g.Data4[0] & 0xC0, 0x80);
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(CmnGuids, EightHundredThousandAreUnique)
{
    std::vector<Guid> all;
    all.reserve(800000);
    for (int i = 0; i < 800000; ++i) all.push_back(Guid::generate());
    checkUnique(all);
}

TEST(CmnGuids, UniqueFromSeveralThreads)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 100000;
    // Each thread writes only its own inner vector, so no locking is needed. The outer vector is
    // sized before any thread starts so it never reallocates under them.
    std::vector<std::vector<Guid>> perThread(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&perThread, t] {
            perThread[t].reserve(kEach);
            for (int i = 0; i < kEach; ++i) perThread[t].push_back(Guid::generate());
        });
    for (auto& t : threads) t.join();
    std::vector<Guid> all;
    for (auto& v : perThread) all.insert(all.end(), v.begin(), v.end());
    // 8 threads times 100000 each.
    ASSERT_EQ(all.size(), 800000u);
    checkUnique(all);
}

TEST(CmnGuids, ForkedChildDrawsItsOwnClockSequence)
{
    const Guid parent = Guid::generate();
    // The 14-bit clock sequence is the low 6 bits of Data4[0] followed by all of Data4[1].
    const std::uint16_t parentSequence = static_cast<std::uint16_t>(((parent.Data4[0] & 0x3F) << 8) | parent.Data4[1]);
    // Two children: both drawing the parent's 14-bit sequence by chance is
    // one in 2^28.
    int sameAsParent = 0;
    for (int child = 0; child < 2; ++child) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const Guid g = Guid::generate();
            const std::uint16_t sequence = static_cast<std::uint16_t>(((g.Data4[0] & 0x3F) << 8) | g.Data4[1]);
            const ssize_t n = write(fds[1], &sequence, sizeof sequence);
            // _exit skips atexit handlers and stdio flushing, so the child does not run the test
            // framework's shutdown a second time.
            _exit(n == sizeof sequence ? 0 : 1);
        }
        // The parent closes its write end so the read sees end-of-file instead of blocking if the
        // child dies without writing.
        close(fds[1]);
        std::uint16_t sequence = 0;
        ASSERT_EQ(read(fds[0], &sequence, sizeof sequence), static_cast<ssize_t>(sizeof sequence));
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (sequence == parentSequence) ++sameAsParent;
    }
    EXPECT_LT(sameAsParent, 2);
}

TEST(CmnGuidNodes, FromMacTexts)
{
    std::uint8_t node[6] = {};
    cmn::Vector<WideString> macs;
    // An empty list gives false.
    EXPECT_FALSE(cmn::detail::nodeFromMacAddresses(macs, node));
    macs.push_back(WideString(L"00:00:00:00:00:00"));
    // An all-zero MAC does not qualify as a node.
    EXPECT_FALSE(cmn::detail::nodeFromMacAddresses(macs, node));
    // Only the first 17 characters are read, with hex case ignored and trailing text ignored. This
    // entry wins over the later one.
    macs.push_back(WideString(L"0A:1b:2C:3d:4E:5f and more"));
    macs.push_back(WideString(L"11:11:11:11:11:11"));
    ASSERT_TRUE(cmn::detail::nodeFromMacAddresses(macs, node));
    const std::uint8_t expected[6] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    EXPECT_EQ(std::memcmp(node, expected, 6), 0);

    cmn::Vector<WideString> bad;
    // The hyphen-separated form does not parse, so the result is false even though a good entry
    // follows.
    bad.push_back(WideString(L"0A-1B-2C-3D-4E-5F"));
    bad.push_back(WideString(L"11:11:11:11:11:11"));  // only the first qualifying text counts
    EXPECT_FALSE(cmn::detail::nodeFromMacAddresses(bad, node));
    cmn::Vector<WideString> shortText;
    // Only 16 characters, one digit short.
    shortText.push_back(WideString(L"0A:1B:2C:3D:4E:5"));
    EXPECT_FALSE(cmn::detail::nodeFromMacAddresses(shortText, node));
}

}  // namespace
