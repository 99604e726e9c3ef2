/*
 * Tests for threads, mutexes, events and the timing helpers on Linux. Probe implements iThread:
 * run records the kernel tid and the scheduling seen from inside, runs an optional body, signals
 * ready and then blocks until released. Each thread test therefore follows the order start,
 * waitReady, inspect, release, join, reading names and priorities from /proc/self/task while the
 * thread still exists. Real-time tests skip unless a scratch thread can switch itself to SCHED_RR.
 * Statuses that already hold an error make start and create calls skip their work.
 */
#include <qvapal/quarks.h>
#include <qvapal/synchronization.h>
#include <qvapal/thread.h>
#include <qvapal/timing.h>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

namespace {

using qvapal::iThread;
using qvapal::tEvent;
using qvapal::tMutex;
using qvapal::tStatus;
using qvapal::tThread;
using qvapal::tThreadController;

// Every wait is bounded, so a broken primitive fails the test instead of hanging it.
constexpr std::int64_t kGenerous = 20LL * 1000 * 1000 * 1000;  // 20 s: only reached on failure

// The kernel thread id, which is the key /proc/self/task uses; pthread_self values do not match
// it.
pid_t currentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

std::string readTaskFile(pid_t tid, const char* file) {
    // A task that has already exited leaves the stream failed, and the result is then an empty
    // string.
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/" + file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string commOf(pid_t tid) {
    // The kernel keeps at most 15 characters of a thread name, which the name tables below rely
    // on. comm ends in a newline that is stripped here.
    std::string comm = readTaskFile(tid, "comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    return comm;
}

// Effective kernel priority (field 18 of stat): 20 for SCHED_OTHER nice 0,
// -1 - p for a real-time priority p, including a priority-inheritance boost.
int effectivePriorityOf(pid_t tid) {
    const std::string stat = readTaskFile(tid, "stat");
    // The command name in field 2 may contain spaces or ')', so parsing starts after the last ')'.
    // Skipping two characters drops ") ", which makes field 3 the first one read. A missing file
    // or short line gives INT_MIN, so comparisons fail visibly.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::numeric_limits<int>::min();
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 18 && fields >> field; ++i) {
        if (i == 18) return std::stoi(field);
    }
    return std::numeric_limits<int>::min();
}

// The effective priority this process started with: 20 plus the nice value
// it was run under. New SCHED_OTHER threads inherit it.
const int kStartingPriority = effectivePriorityOf(static_cast<pid_t>(getpid()));

// Whether this process may create real-time threads at all.
bool realTimeAllowed() {
    // Tries SCHED_RR on a throwaway thread so the test process's own scheduling is unchanged. The
    // function-local static computes the answer once for every test.
    static const bool allowed = [] {
        bool ok = false;
        std::thread probe([&] {
            sched_param p{};
            p.sched_priority = 1;
            ok = pthread_setschedparam(pthread_self(), SCHED_RR, &p) == 0;
        });
        probe.join();
        return ok;
    }();
    return allowed;
}

// Runs a function, records what the thread looks like from inside, and
// then holds until released so its name can be read.
class Probe : public iThread {
public:
    // Both events share one status, so a failure creating either one fails the test that builds
    // the probe.
    explicit Probe(std::function<void()> body = {}) : body_(std::move(body)) {
        tStatus s;
        ready_.create(s);
        release_.create(s);
        EXPECT_EQ(s.code, 0);
    }
    // Tid, policy and priority are captured before the body, so they show how the thread was
    // started. Ready is signalled after the body, and the release wait keeps the thread and its
    // /proc entry alive until the test has read them.
    void run() override {
        tid = currentTid();
        sched_param p{};
        pthread_getschedparam(pthread_self(), &policy, &p);
        priority = p.sched_priority;
        if (body_) body_();
        runs.fetch_add(1);
        ready_.signal();
        release_.waitFor(kGenerous);
    }
    bool waitReady() { return ready_.waitFor(kGenerous); }
    void release() { release_.signal(); }

    // Counts completed runs so tests can prove a body ran exactly once or not at all. It is atomic
    // because the test thread reads it.
    std::atomic<int> runs{0};
    pid_t tid = 0;
    int policy = -1;
    int priority = -1;

private:
    std::function<void()> body_;
    tEvent ready_;
    tEvent release_;
};

// Priority 0 and the negative case -4 both give SCHED_OTHER with static priority 0. Names longer
// than 15 bytes keep their first 15, and a name of exactly 15 bytes is kept whole.
TEST(tThreadController, NamedThreadWithDefaultScheduling) {
    struct Case {
        std::int32_t priority;
        const char* name;
        const char* comm;
    } const cases[] = {
        {0, "OrvelVudEviExpert::nQVAPAL000::tPnPThread", "OrvelVudEviExpe"},
        {0, "OrvelVudEviExpert::nQVAPAL000::tPnPWorker", "OrvelVudEviExpe"},
        {-4, "short", "short"},
        {0, "exactly15bytes!", "exactly15bytes!"},
    };
    for (const Case& c : cases) {
        Probe probe;
        tThreadController controller;
        tStatus s;
        controller.start(probe, c.priority, c.name, s);
        ASSERT_EQ(s.code, 0);
        EXPECT_TRUE(controller.isRunning());
        ASSERT_TRUE(probe.waitReady());
        EXPECT_EQ(commOf(probe.tid), c.comm);
        EXPECT_EQ(probe.policy, SCHED_OTHER);
        EXPECT_EQ(probe.priority, 0);
        probe.release();
        // After join the controller reports not running, and the body ran exactly once.
        controller.join();
        EXPECT_FALSE(controller.isRunning());
        EXPECT_EQ(probe.runs.load(), 1);
    }
}

// startDefault names the thread after the component, and comm shows the first 15 characters of
// that name.
TEST(tThreadController, StartDefaultNamesTheComponent) {
    Probe probe;
    tThreadController controller;
    tStatus s;
    controller.startDefault(probe, s);
    ASSERT_EQ(s.code, 0);
    ASSERT_TRUE(probe.waitReady());
    EXPECT_EQ(commOf(probe.tid), "qvorvelvudeviex");
    probe.release();
    controller.join();
}

// A positive priority selects SCHED_RR with exactly that priority.
TEST(tThreadController, RoundRobinWithPriority) {
    if (!realTimeAllowed()) GTEST_SKIP() << "this process may not create real-time threads";
    Probe probe;
    tThreadController controller;
    tStatus s;
    controller.start(probe, 5, "rr-thread", s);
    ASSERT_EQ(s.code, 0);
    ASSERT_TRUE(probe.waitReady());
    EXPECT_EQ(probe.policy, SCHED_RR);
    EXPECT_EQ(probe.priority, 5);
    probe.release();
    controller.join();
}

TEST(tThreadController, SchedulingIsNotInheritedFromTheCreator) {
    if (!realTimeAllowed()) GTEST_SKIP() << "this process may not create real-time threads";
    // A real-time creator starts a priority-0 thread: it must run as
    // SCHED_OTHER, which only explicit scheduling guarantees.
    Probe child;
    tThreadController childController;
    tStatus childStatus;
    // The parent's body starts the child from inside the real-time thread, so the child's creator
    // runs SCHED_RR. Results come back through childStatus and the child probe.
    Probe parent([&] { childController.start(child, 0, "child", childStatus); });
    tThreadController parentController;
    tStatus s;
    parentController.start(parent, 7, "parent", s);
    ASSERT_EQ(s.code, 0);
    ASSERT_TRUE(parent.waitReady());
    ASSERT_EQ(parent.policy, SCHED_RR);
    // childStatus is read only after the parent's ready signal, which comes after its body, so the
    // start call has already returned.
    ASSERT_EQ(childStatus.code, 0);
    ASSERT_TRUE(child.waitReady());
    EXPECT_EQ(child.policy, SCHED_OTHER);
    EXPECT_EQ(child.priority, 0);
    child.release();
    parent.release();
    childController.join();
    parentController.join();
}

// A controller runs one thread at a time. A start while a thread is running reports -52016 and
// leaves that thread, still named "first", alone. After join the same controller can start again.
TEST(tThreadController, SecondStartBeforeJoinFails) {
    Probe first;
    Probe second;
    tThreadController controller;
    tStatus s;
    controller.start(first, 0, "first", s);
    ASSERT_EQ(s.code, 0);
    tStatus again;
    controller.start(second, 0, "second", again);
    EXPECT_EQ(again.code, -52016);
    EXPECT_STREQ(again.component, "qvorvelvu");
    ASSERT_TRUE(first.waitReady());
    EXPECT_EQ(commOf(first.tid), "first");
    first.release();
    controller.join();
    EXPECT_EQ(second.runs.load(), 0);

    tStatus restart;
    controller.start(second, 0, "second", restart);
    EXPECT_EQ(restart.code, 0);
    ASSERT_TRUE(second.waitReady());
    second.release();
    controller.join();
    EXPECT_EQ(first.runs.load(), 1);
    EXPECT_EQ(second.runs.load(), 1);
}

// An errored status makes start a no-op that keeps the existing code. join on a controller with no
// thread returns at once.
TEST(tThreadController, FailuresAndExistingErrors) {
    Probe probe;
    tThreadController controller;
    tStatus failed;
    failed.setCode(-52006, "x", "y", 1);
    controller.start(probe, 0, "never", failed);
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(failed.code, -52006);
    controller.join();  // nothing was created: returns at once

    // No scheduler accepts this priority: the creation fails cleanly.
    tStatus s;
    controller.start(probe, 100000, "bad-priority", s);
    EXPECT_EQ(s.code, -52008);
    EXPECT_EQ(s.line, 632u);
    // Only a fragment of the stored path is checked, not the whole value.
    EXPECT_NE(std::string(s.file).find("quarks/thread"), std::string::npos);
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(probe.runs.load(), 0);
}

// tThread runs a plain function with a void* argument, which here is the counter to bump.
void countingBody(void* argument) { static_cast<std::atomic<int>*>(argument)->fetch_add(1); }

// isStarted holds from a successful start until join, and a second join does nothing. An errored
// status prevents starting. A priority of INT32_MAX-1 fails with -52008 before the body runs, so
// the counter stays at 1.
TEST(tThread, RunsBodyWithArgumentAndJoins) {
    std::atomic<int> counter{0};
    tThread thread;
    tStatus s;
    thread.start(countingBody, &counter, 0, "qvorvelvudeviexpert::Worker", s);
    ASSERT_EQ(s.code, 0);
    EXPECT_TRUE(thread.isStarted());
    thread.join();
    EXPECT_FALSE(thread.isStarted());
    EXPECT_EQ(counter.load(), 1);
    thread.join();  // a second join does nothing

    tStatus failed;
    failed.setCode(-1, "a", "b", 1);
    thread.start(countingBody, &counter, 0, "x", failed);
    EXPECT_FALSE(thread.isStarted());

    tStatus bad;
    thread.start(countingBody, &counter, -1 + std::numeric_limits<std::int32_t>::max(), "x", bad);
    EXPECT_EQ(bad.code, -52008);
    EXPECT_FALSE(thread.isStarted());
    EXPECT_EQ(counter.load(), 1);
}

// State shared with namedBody: the worker publishes its tid, then waits on release so its name
// stays readable.
struct WorkerName {
    tEvent ready;
    tEvent release;
    pid_t tid = 0;
};

void namedBody(void* argument) {
    auto* w = static_cast<WorkerName*>(argument);
    // tid is written before ready is signalled, so the test sees it once waitFor returns.
    w->tid = currentTid();
    w->ready.signal();
    w->release.waitFor(kGenerous);
}

// The long worker name shows in comm as its first 15 characters.
TEST(tThread, WorkerNameAsTheSystemShowsIt) {
    WorkerName w;
    tStatus s;
    w.ready.create(s);
    w.release.create(s);
    tThread thread;
    thread.start(namedBody, &w, 0, "qvorvelvudeviexpert::Worker", s);
    ASSERT_EQ(s.code, 0);
    ASSERT_TRUE(w.ready.waitFor(kGenerous));
    EXPECT_EQ(commOf(w.tid), "qvorvelvudeviex");
    w.release.signal();
    thread.join();
}

// Takes the lock on a SCHED_OTHER thread, then has a SCHED_RR thread wait
// for it: with priority inheritance the holder runs at the waiter's
// priority until it unlocks.
void expectPriorityInheritance(const std::function<void()>& lock, const std::function<void()>& unlock) {
    tStatus s;
    tEvent holderLocked(s);
    tEvent holderRelease(s);
    std::atomic<bool> waiterGotLock{false};
    pid_t holderTid = 0;
    Probe holder([&] {
        holderTid = currentTid();
        lock();
        holderLocked.signal();
        holderRelease.waitFor(kGenerous);
        unlock();
    });
    Probe waiter([&] {
        lock();
        waiterGotLock = true;
        unlock();
    });
    tThreadController holderThread;
    tThreadController waiterThread;
    holderThread.start(holder, 0, "holder", s);
    ASSERT_TRUE(holderLocked.waitFor(kGenerous));
    // Measured after the holder owns the lock and before any waiter exists, so it is the unboosted
    // value.
    const int before = effectivePriorityOf(holderTid);
    waiterThread.start(waiter, 10, "waiter", s);
    ASSERT_EQ(s.code, 0);
    int boosted = before;
    const std::int64_t deadline = qvapal::monotonicNanoseconds() + kGenerous;
    // The boost appears only once the waiter blocks in the kernel, which cannot be observed
    // directly, so the loop polls every 2 ms until the deadline. By the -1 - p rule, the target
    // -11 corresponds to real-time priority 10.
    while (boosted != -11 && qvapal::monotonicNanoseconds() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        boosted = effectivePriorityOf(holderTid);
    }
    EXPECT_EQ(before, kStartingPriority) << "the holder starts at the priority of the process";
    EXPECT_EQ(boosted, -11) << "the holder runs at the waiter's real-time priority 10";
    // The holder has not been released yet, so the waiter must still be blocked.
    EXPECT_FALSE(waiterGotLock.load());
    holderRelease.signal();
    // The waiter's ready signal follows its body, so by now it has taken and released the lock.
    ASSERT_TRUE(waiter.waitReady());
    EXPECT_TRUE(waiterGotLock.load());
    ASSERT_TRUE(holder.waitReady());
    holder.release();
    waiter.release();
    holderThread.join();
    waiterThread.join();
}

// The same thread can lock twice and needs two unlocks. After one unlock, another thread stays
// blocked for 50 ms, which shows the lock depth is tracked.
TEST(tMutex, IsRecursive) {
    tStatus s;
    tMutex mutex(s);
    ASSERT_EQ(s.code, 0);
    ASSERT_TRUE(mutex.isCreated());
    mutex.lock();
    mutex.lock();
    mutex.unlock();
    // Still held once: another thread must not get it yet.
    std::atomic<bool> taken{false};
    std::thread other([&] {
        mutex.lock();
        taken = true;
        mutex.unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken.load());
    mutex.unlock();
    other.join();
    EXPECT_TRUE(taken.load());
}

TEST(tMutex, UsesPriorityInheritance) {
    if (!realTimeAllowed()) GTEST_SKIP() << "this process may not create real-time threads";
    tStatus s;
    tMutex mutex(s);
    ASSERT_EQ(s.code, 0);
    // Locks twice, so inheritance is checked while the mutex is held recursively.
    expectPriorityInheritance([&] { mutex.lock(); mutex.lock(); }, [&] { mutex.unlock(); mutex.unlock(); });
}

// Construction with an errored status creates no mutex, and lock, unlock and destroy on it return
// without blocking.
TEST(tMutex, CreationSkippedOnError) {
    tStatus failed;
    failed.setCode(-3, "a", "b", 1);
    tMutex mutex(failed);
    EXPECT_FALSE(mutex.isCreated());
    mutex.lock();  // harmless on a mutex that does not exist
    mutex.unlock();
    mutex.destroy();
}

// Exercises the raw handle API: the mutex is recursive, it inherits priority when real-time
// threads are allowed, and destroy accepts null.
TEST(Quarks, MutexHandle) {
    tStatus s;
    qvapal::quarks::tMutexHandle handle = nullptr;
    qvapal::quarks::createMutex(handle, s);
    ASSERT_NE(handle, nullptr);
    qvapal::quarks::lockMutex(handle);
    qvapal::quarks::lockMutex(handle);
    qvapal::quarks::unlockMutex(handle);
    qvapal::quarks::unlockMutex(handle);
    if (realTimeAllowed()) {
        expectPriorityInheritance([&] { qvapal::quarks::lockMutex(handle); },
                                  [&] { qvapal::quarks::unlockMutex(handle); });
    }
    qvapal::quarks::destroyMutex(handle);
    qvapal::quarks::destroyMutex(nullptr);

    tStatus failed;
    failed.setCode(-9, "a", "b", 1);
    // The handle starts non-null on purpose. createMutex with an errored status must still set it
    // to null.
    qvapal::quarks::tMutexHandle none = reinterpret_cast<qvapal::quarks::tMutexHandle>(&failed);
    qvapal::quarks::createMutex(none, failed);
    EXPECT_EQ(none, nullptr);
}

// size is the whole buffer including the terminator, so with size 10 at most 9 characters fit:
// "abc" plus "defghijkl" gives "abcdefghi". A buffer that is already full takes nothing more.
TEST(Quarks, AppendString) {
    struct Case {
        const char* initial;
        const char* text;
        std::size_t size;
        const char* want;
    } const cases[] = {
        {"abc", "defghijkl", 10, "abcdefghi"},
        {"abc", "de", 10, "abcde"},
        {"", "0123456789", 10, "012345678"},
        {"abcdefghi", "x", 10, "abcdefghi"},
        {"abc", "", 10, "abc"},
    };
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        std::strcpy(buffer, c.initial);
        tStatus s;
        qvapal::quarks::appendString(buffer, c.text, c.size, s);
        EXPECT_STREQ(buffer, c.want);
        // Byte size is pre-filled with '#', which proves the append stops inside the buffer.
        EXPECT_EQ(buffer[c.size], '#') << "nothing is written past the buffer size";
        EXPECT_EQ(s.code, 0);
    }
    // A buffer with no NUL within its size is left untouched. Null buffer or text pointers return
    // without writing.
    char noNul[4] = {'a', 'b', 'c', 'd'};
    tStatus s;
    qvapal::quarks::appendString(noNul, "x", sizeof noNul, s);
    EXPECT_EQ(std::memcmp(noNul, "abcd", 4), 0);
    qvapal::quarks::appendString(nullptr, "x", 4, s);
    qvapal::quarks::appendString(noNul, nullptr, 4, s);
}

TEST(Quarks, Allocate) {
    tStatus s;
    // allocate(0) returns a usable one-byte block rather than null.
    void* p = qvapal::quarks::allocate(0, s);
    ASSERT_NE(p, nullptr);
    *static_cast<char*>(p) = 'x';  // the one byte is usable
    qvapal::quarks::deallocate(p, 0);

    // An impossible size returns null with -52000 and a recorded line. That leaves an error in s,
    // so the next allocate returns null too.
    void* huge = qvapal::quarks::allocate(std::numeric_limits<std::size_t>::max() / 2, s);
    EXPECT_EQ(huge, nullptr);
    EXPECT_EQ(s.code, -52000);
    EXPECT_EQ(s.line, 393u);

    EXPECT_EQ(qvapal::quarks::allocate(8, s), nullptr) << "an error in the status stops the allocation";
}

// Auto-reset: one signal releases exactly one of two waiters. The 50 ms pause gives the second
// waiter time to wake wrongly. The second signal frees the other, and no signal remains
// afterwards.
TEST(tEvent, AutoResetWakesOneWaiterPerSignal) {
    tStatus s;
    tEvent event(s);
    ASSERT_TRUE(event.isInitialised());
    std::atomic<int> woken{0};
    auto waiter = [&] {
        if (event.waitFor(kGenerous)) woken.fetch_add(1);
    };
    std::thread a(waiter);
    std::thread b(waiter);
    event.signal();
    const std::int64_t deadline = qvapal::monotonicNanoseconds() + kGenerous;
    while (woken.load() < 1 && qvapal::monotonicNanoseconds() < deadline) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(woken.load(), 1) << "one signal wakes exactly one waiter";
    event.signal();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
    EXPECT_FALSE(event.waitFor(0)) << "each wake-up consumed its signal";
}

// Signals sent before a wait collapse into one pending signal. waitFor(0) polls, and an expired or
// non-positive timeout returns false.
TEST(tEvent, SignalBeforeWaitIsKept) {
    tStatus s;
    tEvent event(s);
    event.signal();
    event.signal();  // signals do not count up
    EXPECT_TRUE(event.waitFor(0));
    EXPECT_FALSE(event.waitFor(0));
    event.signal();
    event.wait();
    EXPECT_FALSE(event.waitFor(1000000));  // 1 ms timeout expires
    EXPECT_FALSE(event.waitFor(-5));
}

TEST(tEvent, ManualResetWakesAllUntilReset) {
    tStatus s;
    // Passing false makes the event manual-reset: one signal releases both waiters, and the event
    // stays set until reset.
    tEvent event(s, false);
    std::atomic<int> woken{0};
    std::thread a([&] { woken += event.waitFor(kGenerous); });
    std::thread b([&] { woken += event.waitFor(kGenerous); });
    event.signal();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
    EXPECT_TRUE(event.waitFor(0));
    event.reset();
    EXPECT_FALSE(event.waitFor(0));
}

// A default-constructed event is uninitialised. signal and wait return at once, and waitFor
// reports false even with a long timeout. An errored status likewise skips initialisation.
TEST(tEvent, UninitialisedEventNeverBlocks) {
    tEvent event;
    EXPECT_FALSE(event.isInitialised());
    event.signal();
    event.wait();
    EXPECT_FALSE(event.waitFor(kGenerous));
    event.destroy();

    tStatus failed;
    failed.setCode(-1, "a", "b", 1);
    tEvent skipped(failed);
    EXPECT_FALSE(skipped.isInitialised());
}

// A direct CLOCK_MONOTONIC reading taken between two library calls must fall between their values,
// which pins the library clock to that source in nanoseconds.
TEST(PlatformTiming, MonotonicClock) {
    const std::int64_t a = qvapal::monotonicNanoseconds();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::int64_t b = qvapal::monotonicNanoseconds();
    EXPECT_LE(a, b);
    const std::int64_t direct = static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    EXPECT_LE(a, direct);
    EXPECT_LE(direct, b);
}

// Initialising twice is allowed, and the native unit here is nanoseconds with scale 1.
TEST(PlatformTiming, TimerDefaults) {
    qvapal::initTimerDefaults();
    qvapal::initTimerDefaults();
    const qvapal::tTimerDefaults d = qvapal::timerDefaults();
    EXPECT_TRUE(d.initialised);
    EXPECT_EQ(d.nativeUnit, qvapal::tTimeUnit::kNanoseconds);
    EXPECT_EQ(d.scale, 1);
}

// Conversions truncate toward zero. For example, 1.5 s gives 1 s, -1.5 s gives -1 s, 7199 s gives
// 1 h, and 90 s gives 1 min.
TEST(PlatformTiming, ConvertDuration) {
    using U = qvapal::tTimeUnit;
    struct Case {
        std::int64_t value;
        U from, to;
        std::int64_t want;
    } const cases[] = {
        {1500000000, U::kNanoseconds, U::kMilliseconds, 1500},
        {1500000000, U::kNanoseconds, U::kSeconds, 1},
        {-1500000000, U::kNanoseconds, U::kSeconds, -1},
        {2, U::kHours, U::kMinutes, 120},
        {2, U::kHours, U::kSeconds, 7200},
        {1, U::kHours, U::kNanoseconds, 3600000000000LL},
        {7199, U::kSeconds, U::kHours, 1},
        {3, U::kMicroseconds, U::kNanoseconds, 3000},
        {42, U::kMinutes, U::kMinutes, 42},
        {90, U::kSeconds, U::kMinutes, 1},
    };
    for (const Case& c : cases) {
        tStatus s;
        EXPECT_EQ(qvapal::convertDuration(c.value, c.from, c.to, s), c.want) << c.value;
        EXPECT_EQ(s.code, 0);
    }
}

// Results outside int64 saturate to max or min and report -52012. For example, 3,000,000 h is
// about 1.08e19 ns, beyond the int64 limit of about 9.22e18. An unknown unit value on either side
// returns 0 with -52005.
TEST(PlatformTiming, ConvertDurationErrors) {
    using U = qvapal::tTimeUnit;
    tStatus overflow;
    EXPECT_EQ(qvapal::convertDuration(3000000, U::kHours, U::kNanoseconds, overflow),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(overflow.code, -52012);
    tStatus underflow;
    EXPECT_EQ(qvapal::convertDuration(-3000000, U::kHours, U::kNanoseconds, underflow),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(underflow.code, -52012);
    tStatus bad;
    EXPECT_EQ(qvapal::convertDuration(1, static_cast<U>(7), U::kSeconds, bad), 0);
    EXPECT_EQ(bad.code, -52005);
    tStatus bad0;
    EXPECT_EQ(qvapal::convertDuration(1, U::kSeconds, static_cast<U>(0), bad0), 0);
    EXPECT_EQ(bad0.code, -52005);
}

}  // namespace
