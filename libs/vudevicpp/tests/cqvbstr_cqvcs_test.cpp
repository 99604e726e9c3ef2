/*
 * Checks two small helpers. CqvBStr owns a host string allocated with qv::cmn::bstrAlloc and
 * converts to wchar_t* and to qv::cmn::WideString. Brindle::CqvCS is a recursive lock whose Unlock
 * returns 0 or kNotOwner. The string tests pin down null versus empty, copying, attaching and
 * detaching, assignment from the holder's own buffer and use as an out parameter. The lock tests
 * cover recursion, exclusion between threads, unlocks by a thread that does not hold the lock, and
 * serialisation through CqvAutoLock.
 */
#include <gtest/gtest.h>
#include <qvcmn/bstr.h>
#include <vudevicpp/cqvbstr.h>
#include <vudevicpp/cqvcs.h>

#include <atomic>
#include <chrono>
#include <cwchar>
#include <memory>
#include <thread>

namespace {

// ---- CqvBStr ---------------------------------------------------------------

TEST(CqvBStr, NullAndEmptyDiffer) {
    CqvBStr none;
    // A null pointer gives a null holder, not an empty string; only constructing from L""
    // allocates.
    CqvBStr fromNull(static_cast<const wchar_t*>(nullptr));
    CqvBStr empty(L"");
    EXPECT_EQ(static_cast<wchar_t*>(none), nullptr);
    EXPECT_EQ(static_cast<wchar_t*>(fromNull), nullptr);
    EXPECT_EQ(fromNull.Length(), 0u);
    ASSERT_NE(static_cast<wchar_t*>(empty), nullptr);
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(static_cast<wchar_t*>(empty)[0], L'\0');
    // Both read as the empty qv::cmn string.
    EXPECT_TRUE(static_cast<qv::cmn::WideString>(fromNull).empty());
    EXPECT_TRUE(static_cast<qv::cmn::WideString>(empty).empty());
}

TEST(CqvBStr, CopiesAttachesAndDetaches) {
    // Holds a character beyond the basic plane, so lengths are compared with wcslen rather than a
    // fixed number, which holds whatever the width of wchar_t.
    const wchar_t* text = L"IF-Modul \u00E4\U0001F600";
    CqvBStr copy(text);
    ASSERT_NE(static_cast<wchar_t*>(copy), text);
    EXPECT_STREQ(copy, text);
    EXPECT_EQ(copy.Length(), std::wcslen(text));
    const qv::cmn::WideString wide = copy;
    EXPECT_EQ(wide.size(), std::wcslen(text));
    EXPECT_EQ(std::wcscmp(wide.c_str(), text), 0);

    wchar_t* raw = qv::cmn::bstrAlloc(L"abc");
    // true adopts raw without copying, so attached owns it from here on; false copies it into a
    // new string.
    CqvBStr attached(raw, true);
    EXPECT_EQ(static_cast<wchar_t*>(attached), raw);
    CqvBStr notAttached(raw, false);
    EXPECT_NE(static_cast<wchar_t*>(notAttached), raw);
    EXPECT_STREQ(notAttached, L"abc");
    CqvBStr attachedNull(nullptr, false);
    EXPECT_EQ(static_cast<wchar_t*>(attachedNull), nullptr);

    // Detach hands ownership back to the caller and leaves the holder null, so the caller must
    // free the string, as the next lines do.
    wchar_t* detached = attached.Detach();
    EXPECT_EQ(detached, raw);
    EXPECT_EQ(static_cast<wchar_t*>(attached), nullptr);
    qv::cmn::bstrFree(detached);

    CqvBStr copied(copy);
    EXPECT_NE(static_cast<wchar_t*>(copied), static_cast<wchar_t*>(copy));
    EXPECT_STREQ(copied, text);
    // The move leaves its source null, whereas the copy above allocated a separate buffer.
    CqvBStr moved(std::move(copied));
    EXPECT_STREQ(moved, text);
    EXPECT_EQ(static_cast<wchar_t*>(copied), nullptr);
}

TEST(CqvBStr, AssignmentReplacesAndMayReadItsOwnString) {
    CqvBStr s(L"first");
    s = L"second";
    EXPECT_STREQ(s, L"second");
    // Assigning the holder's own text (or a tail of it) must read it before
    // the old string is freed.
    s = static_cast<wchar_t*>(s) + 3;
    // s + 3 points into s's own buffer; getting "ond" shows the text was copied before the old
    // buffer was freed.
    EXPECT_STREQ(s, L"ond");
    s = static_cast<const wchar_t*>(nullptr);
    EXPECT_EQ(static_cast<wchar_t*>(s), nullptr);
    // A second Empty on an already empty holder is allowed and leaves the length at 0.
    s.Empty();
    s.Empty();
    EXPECT_EQ(s.Length(), 0u);
}

TEST(CqvBStr, AddressOfServesAsOutParameter) {
    CqvBStr s;
    auto produce = [](wchar_t** out) { *out = qv::cmn::bstrAlloc(L"out"); };
    // &s yields a wchar_t** that the producer fills, and s then owns the produced string.
    produce(&s);
    EXPECT_STREQ(s, L"out");
    EXPECT_EQ(s.Length(), 3u);
}

// ---- Brindle::CqvCS ---------------------------------------------------------

TEST(CqvCS, RecursiveAndExclusive) {
    Brindle::CqvCS cs;
    // One thread takes the lock twice without blocking: the lock is recursive, and each Lock needs
    // its own Unlock.
    ASSERT_TRUE(cs.Lock(-1));
    ASSERT_TRUE(cs.Lock(-1));
    EXPECT_TRUE(cs.IsHeldByCurrentThread());

    std::atomic<bool> entered{false};
    std::thread other([&] {
        cs.Lock(-1);
        entered = true;
        cs.Unlock();
    });
    // Unlock returns 0 when it releases a level held by the calling thread.
    EXPECT_EQ(cs.Unlock(), 0);
    // One level is still held: the other thread must not get in.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
    EXPECT_EQ(cs.Unlock(), 0);
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_FALSE(cs.IsHeldByCurrentThread());
}

TEST(CqvCS, UnlockByAThreadThatDoesNotHoldItChangesNothing) {
    Brindle::CqvCS cs;
    // Unlocking a lock that no thread holds returns kNotOwner.
    EXPECT_EQ(cs.Unlock(), Brindle::CqvCS::kNotOwner);
    cs.Lock(-1);
    std::int32_t foreign = 0;
    // An Unlock from another thread fails with kNotOwner and leaves the owner's level in place.
    std::thread([&] { foreign = cs.Unlock(); }).join();
    EXPECT_EQ(foreign, Brindle::CqvCS::kNotOwner);
    EXPECT_TRUE(cs.IsHeldByCurrentThread());
    EXPECT_EQ(cs.Unlock(), 0);
    EXPECT_EQ(cs.Unlock(), Brindle::CqvCS::kNotOwner);
}

TEST(CqvCS, SerialisesManyThreads) {
    Brindle::CqvCS cs;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                // The nested CqvAutoLock takes the lock again recursively. counter is a plain
                // long, so the total 6 × 20000 = 120000 holds only if the increments are
                // serialised.
                Brindle::CqvAutoLock hold(cs);
                Brindle::CqvAutoLock again(cs);
                ++counter;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, 6 * 20000);
}

}  // namespace
