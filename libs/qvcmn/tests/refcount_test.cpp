/*
 * Tests the reference-counting base classes, the recursive owner-checked Mutex and a few
 * OS-dependent helpers. Holder owns a Payload whose destructor bumps a shared atomic counter, so
 * each test can see exactly when and how often a holder is destroyed. makeHolder hands out a
 * holder the tests treat as holding one reference, and each test pairs addRef and release calls,
 * from one thread or many, checking the counts returned. The mutex tests call create before
 * locking and expect lock, unlock and destroy on a handle without a record to do nothing. The last
 * tests check the realtime flag reader and the tick conversions.
 */
#include <qvcmn/mutex.h>
#include <qvcmn/osdep/system.h>
#include <qvcmn/refcount.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>

namespace cmn = qv::cmn;

namespace {

// A counted interface and a holder like the item holders of the framework
// binding: the holder owns a payload and reports its destruction.
class IHolder : public cmn::RefCountedInterface<IHolder> {
public:
    // Holder returns a fixed 42, so a call through the interface can be checked after the count
    // changes.
    virtual int value() const = 0;
};

// The destructor increments the referenced counter, so the counter must outlive the payload; each
// test declares it first in the same scope.
struct Payload {
    explicit Payload(std::atomic<int>& destroyed) : destroyed_(destroyed) {}
    ~Payload() { ++destroyed_; }
    std::atomic<int>& destroyed_;
};

// The thread-safe policy is what the concurrent tests below depend on; the destructor deletes the
// payload, so the payload's counter records the holder's destruction.
class Holder : public cmn::RefCountedImplementation<IHolder, cmn::RefCountedThreadSafePolicy> {
public:
    explicit Holder(Payload* payload) : payload_(payload) {}
    // Deleting a null payload does nothing, which NullItemIsNotTouched relies on.
    ~Holder() override { delete payload_; }
    int value() const override { return 42; }

private:
    Payload* payload_;
};

// The tests expect a count of one after init(0) and this addRef, e.g. addRef gives 2, release 1,
// and the final release 0 destroys the holder.
Holder* makeHolder(Payload* payload)
{
    auto* holder = new Holder(payload);
    holder->init(0);
    holder->addRef();
    return holder;
}

TEST(CmnReferenceCounting, LastReleaseDestroysHolderAndItem)
{
    std::atomic<int> destroyed{0};
    Holder* holder = makeHolder(new Payload(destroyed));
    EXPECT_EQ(holder->addRef(), 2);
    EXPECT_EQ(holder->value(), 42);
    EXPECT_EQ(holder->release(), 1);
    EXPECT_EQ(destroyed.load(), 0);
    // The last release goes through the interface pointer, so destruction must reach the whole
    // Holder from there.
    IHolder* asInterface = holder;
    EXPECT_EQ(asInterface->release(), 0);
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(CmnReferenceCounting, NullItemIsNotTouched)
{
    Holder* holder = makeHolder(nullptr);
    EXPECT_EQ(holder->release(), 0);
}

// The test keeps its own reference throughout, so the count never reaches zero during the loops; a
// lost update would show as early destruction or a wrong count afterwards.
TEST(CmnReferenceCounting, ConcurrentAddAndReleaseKeepTheCount)
{
    std::atomic<int> destroyed{0};
    Holder* holder = makeHolder(new Payload(destroyed));
    constexpr int kRounds = 1000000;
    auto worker = [holder] {
        for (int i = 0; i < kRounds; ++i) {
            holder->addRef();
            holder->release();
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(destroyed.load(), 0);
    // Two million add/release pairs per thread must leave the count at one, so one more addRef
    // gives exactly 2.
    EXPECT_EQ(holder->addRef(), 2);
    holder->release();
    EXPECT_EQ(holder->release(), 0);
    EXPECT_EQ(destroyed.load(), 1);
}

// Fifty rounds give the race more chances. The count starts at eight, one from makeHolder plus
// seven addRefs, and each of the eight threads releases once, so exactly one thread may see zero.
TEST(CmnReferenceCounting, ManyThreadsReleasingDestroyExactlyOnce)
{
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> destroyed{0};
        Holder* holder = makeHolder(new Payload(destroyed));
        constexpr int kThreads = 8;
        // Starts at 1 because makeHolder already supplied one reference.
        for (int i = 1; i < kThreads; ++i) holder->addRef();
        std::atomic<int> zeros{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&] {
                if (holder->release() == 0) ++zeros;
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(zeros.load(), 1);
        EXPECT_EQ(destroyed.load(), 1);
    }
}

TEST(CmnMutexes, RecursiveAndOwnedByTheLockingThread)
{
    cmn::Mutex m;
    m.create();
    // Locked twice by the same thread, so two unlocks are needed before any other thread can take
    // it.
    m.lock();
    m.lock();

    std::atomic<bool> taken{false};
    std::thread other([&] {
        m.unlock();  // not the owner: ignored
        m.lock();
        taken = true;
        m.unlock();
    });
    m.unlock();
    // Still held once: the other thread cannot have it yet.
    for (int i = 0; i < 20 && !taken; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(taken.load());
    // The second unlock frees the mutex; join then waits for the other thread's lock, flag and
    // unlock.
    m.unlock();
    other.join();
    EXPECT_TRUE(taken.load());
    m.destroy();
    m.destroy();  // a handle without a record is ignored
}

// Neither a default-constructed nor a destroyed mutex has a record, so lock and unlock return
// without effect and valid stays false; the lock_guard shows Mutex works with the standard lock
// interface.
TEST(CmnMutexes, WithoutARecordLockAndUnlockAreRefused)
{
    cmn::Mutex never;
    never.lock();
    never.unlock();
    EXPECT_FALSE(never.valid());

    cmn::Mutex destroyed;
    destroyed.create();
    destroyed.destroy();
    {
        std::lock_guard<cmn::Mutex> guard(destroyed);
    }
    EXPECT_FALSE(destroyed.valid());
}

// Four threads of 20000 increments each give 80000; any lost increment would mean the lock did not
// serialise them.
TEST(CmnMutexes, SerialiseAndWorkWithLockGuard)
{
    cmn::Mutex m;
    m.create();
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                std::lock_guard<cmn::Mutex> guard(m);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
    m.destroy();
}

TEST(CmnRealtimeFlag, ReadsOneByteOfTheFile)
{
    qvtestsupport::ScratchDir scratch("qvcmn-realtime");
    const std::string file = scratch.file("realtime");
    const char* path = file.c_str();
    // "1\n" reads as true, "0" as false, and once the file is gone the answer is false.
    qvtestsupport::writeFile(file, "1\n", 0600);
    EXPECT_TRUE(cmn::osdep::readRealtimeFlag(path));
    qvtestsupport::writeFile(file, "0");
    EXPECT_FALSE(cmn::osdep::readRealtimeFlag(path));
    ASSERT_EQ(unlink(path), 0);
    EXPECT_FALSE(cmn::osdep::readRealtimeFlag(path));
    // The answer for this process is fixed once.
    EXPECT_EQ(cmn::osdep::isRealtimeKernel(), cmn::osdep::isRealtimeKernel());
}

// The expected frequency of 10^9 matches nanosecond ticks; the second argument of readTicks is the
// unit in nanoseconds, 100 for 100-ns units and 1000000 for milliseconds.
TEST(CmnTiming, TicksAndAtomics)
{
    std::uint64_t frequency = 0;
    cmn::osdep::tickFrequency(frequency);
    EXPECT_EQ(frequency, 1000000000u);
    const std::uint64_t a = cmn::osdep::readTicks(frequency, 100);
    cmn::osdep::sleepMilliseconds(20);
    const std::uint64_t b = cmn::osdep::readTicks(frequency, 100);
    EXPECT_GE(b - a, 200000u);  // at least 20 ms in 100-ns units
    const std::uint64_t ms = cmn::osdep::readTicks(frequency, 1000000);
    // b / 10000 turns 100-ns units into milliseconds; the 1000 ms tolerance allows for the time
    // between the two reads.
    EXPECT_NEAR(static_cast<double>(ms), static_cast<double>(b / 10000), 1000.0);

    // Both functions return the new value, and decrementing below zero gives -1 with no clamping.
    std::int32_t counter = 0;
    EXPECT_EQ(cmn::osdep::atomicIncrement(counter), 1);
    EXPECT_EQ(cmn::osdep::atomicDecrement(counter), 0);
    EXPECT_EQ(cmn::osdep::atomicDecrement(counter), -1);
}

}  // namespace
