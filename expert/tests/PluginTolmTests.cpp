/*
 * Tests the plug-in's one-time guard and its exported entry points. The guard tests drive
 * OnceGuard with a routine that counts its runs, sleeps so that concurrent callers overlap, and
 * fails while gFailuresLeft is positive, paired with a cleanup that counts its calls. The fixture
 * resets all three counters before each guard test. The export tests pair qvzarp_initializePlugin
 * with qvzarp_finalizePlugin and get device lists through qvzarp_getPluginInterface. They probe
 * registerCallback's status to tell whether a list still holds a registry.
 */
#include <gtest/gtest.h>
#include <orvelexpert/PluginTolm.h>
#include <orvelexpert/simZARPPluginClient.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// The plug-in state is process-wide: every test here leaves as many
// finalisations as it made initialisations. What the exports do before the
// first initialisation is shown by the host tests, each over a freshly
// loaded library.

namespace {

using simZARPplugin::OnceGuard;

// ---- one-time guard -------------------------------------------------------------

std::atomic<int> gRuns{0};
// Number of upcoming routine runs that report failure; each failing run lowers it by one, so
// setting it to 1 makes only the first run fail.
std::atomic<int> gFailuresLeft{0};
std::atomic<int> gCleanups{0};

// While gFailuresLeft is positive, the routine puts -52003 into status; the tests treat a nonzero
// code as a failed run, after which the guard must not report done.
void countingRoutine(nQVAPALS100::tStatus& status) noexcept {
    ++gRuns;
    // Long enough that the other threads arrive while it runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (gFailuresLeft.load() > 0) {
        --gFailuresLeft;
        status.setCode(-52003, "test", "guard", 1);
    }
}

void countingCleanup() noexcept { ++gCleanups; }

class PluginOnceGuard : public ::testing::Test {
  protected:
    void SetUp() override {
        gRuns = 0;
        gFailuresLeft = 0;
        gCleanups = 0;
    }
};

// Of the 8 racing threads only one may run the routine, and every other caller must wait for that
// run: each checks done() as soon as run() returns and counts a false as a failure.
TEST_F(PluginOnceGuard, ConcurrentCallersRunTheRoutineOnce) {
    {
        OnceGuard guard(&countingRoutine, &countingCleanup, 1);
        std::vector<std::thread> threads;
        std::atomic<int> failures{0};
        for (int i = 0; i < 8; ++i) {
            // The lambda captures guard and failures by reference; both outlive the threads
            // because every thread is joined inside this scope.
            threads.emplace_back([&] {
                nQVAPALS100::tStatus status;
                guard.run(status);
                if (status.code != 0) ++failures;
                if (!guard.done()) ++failures;
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(gRuns, 1);
        EXPECT_EQ(failures, 0);
        // Cleanup stays at zero while the guard lives and reaches 1 only when the scope ends and
        // the guard is destroyed.
        EXPECT_EQ(gCleanups, 0);
    }
    EXPECT_EQ(gCleanups, 1);
}

// A failed run leaves the guard open, so the second call runs the routine again; once that
// succeeds the third call does not run it, which gRuns == 2 proves.
TEST_F(PluginOnceGuard, FailedRunStaysOpenForTheNextCall) {
    gFailuresLeft = 1;
    OnceGuard guard(&countingRoutine, &countingCleanup, 1);
    nQVAPALS100::tStatus first;
    guard.run(first);
    EXPECT_EQ(first.code, -52003);
    EXPECT_FALSE(guard.done());
    nQVAPALS100::tStatus second;
    guard.run(second);
    EXPECT_EQ(second.code, 0);
    EXPECT_TRUE(guard.done());
    nQVAPALS100::tStatus third;
    guard.run(third);
    EXPECT_EQ(gRuns, 2);
}

// The guard is destroyed after only a failed run, and its cleanup must not be called.
TEST_F(PluginOnceGuard, NoCleanupWithoutACompletedRun) {
    gFailuresLeft = 1;
    {
        OnceGuard guard(&countingRoutine, &countingCleanup, 1);
        nQVAPALS100::tStatus status;
        guard.run(status);
    }
    EXPECT_EQ(gCleanups, 0);
}

// A status that already holds an error comes back with its code and file unchanged, so
// initializeOnce neither ran nor overwrote it.
TEST(PluginInitializeOnce, SkipsWhenTheStatusHoldsAnError) {
    nQVAPALS100::tStatus status;
    status.setCode(-52006, "x", "y", 2);
    simZARPplugin::initializeOnce(status);
    EXPECT_EQ(status.code, -52006);
    EXPECT_STREQ(status.file, "y");
}

// ---- exports ----------------------------------------------------------------------

struct Releaser {
    // Makes ListPtr hand the list back through release() rather than delete.
    void operator()(qvzarp::IDeviceList* list) const { list->release(); }
};
using ListPtr = std::unique_ptr<qvzarp::IDeviceList, Releaser>;

// Asks for interface version 0; a nonzero result or a null list fails the current test without
// stopping it, and the pointer is wrapped either way.
ListPtr getList() {
    qvzarp::IDeviceList* list = nullptr;
    EXPECT_EQ(qvzarp_getPluginInterface(0, &list), 0);
    EXPECT_NE(list, nullptr);
    return ListPtr(list);
}

struct CountingListener final : qvzarp::IChangeCallback {
    void onChange() override { ++calls; }
    std::atomic<int> calls{0};
};

// The status code registerCallback reports on `list`: 0 when the list has a
// registry.
std::int64_t registration(qvzarp::IDeviceList& list) {
    // The listener lives on this stack frame and is unregistered before return, so no registry
    // keeps its address afterwards.
    CountingListener listener;
    nQVAPALS100::tStatus status;
    list.registerCallback(&listener, status);
    list.unregisterCallback(&listener);
    return status.code;
}

TEST(QvzarpExports, BadArgumentsOfGetPluginInterface) {
    EXPECT_EQ(qvzarp_getPluginInterface(0, nullptr), -52005);
    // The out pointer is preset to a non-null value (its own address) to show that a bad version
    // clears it to null.
    qvzarp::IDeviceList* list = reinterpret_cast<qvzarp::IDeviceList*>(&list);
    EXPECT_EQ(qvzarp_getPluginInterface(1, &list), -52005);
    EXPECT_EQ(list, nullptr);
    list = reinterpret_cast<qvzarp::IDeviceList*>(&list);
    EXPECT_EQ(qvzarp_getPluginInterface(-1, &list), -52005);
    EXPECT_EQ(list, nullptr);
}

// Two initialisations and one finalisation leave one outstanding, so a list got then registers
// with 0. After the second finalisation a new list gets -52003, while the earlier list still
// works.
TEST(QvzarpExports, RegistryLivesUntilTheLastFinalize) {
    ASSERT_EQ(qvzarp_initializePlugin(), 0);
    ASSERT_EQ(qvzarp_initializePlugin(), 0);
    EXPECT_EQ(qvzarp_finalizePlugin(), 0);
    auto during = getList();
    EXPECT_EQ(registration(*during), 0);
    EXPECT_EQ(qvzarp_finalizePlugin(), 0);
    auto after = getList();
    EXPECT_EQ(registration(*after), -52003);
    // A list made before keeps its registry.
    EXPECT_EQ(registration(*during), 0);
}

// After a finalise and a new initialise, notifyDevicesChanged reaches only the listener on the
// fresh list's registry. The old listener stays at zero calls.
TEST(QvzarpExports, ReinitializationMakesANewRegistry) {
    ASSERT_EQ(qvzarp_initializePlugin(), 0);
    auto old = getList();
    CountingListener oldListener;
    nQVAPALS100::tStatus status;
    old->registerCallback(&oldListener, status);
    ASSERT_EQ(status.code, 0);
    EXPECT_EQ(qvzarp_finalizePlugin(), 0);

    ASSERT_EQ(qvzarp_initializePlugin(), 0);
    auto fresh = getList();
    CountingListener freshListener;
    fresh->registerCallback(&freshListener, status);
    ASSERT_EQ(status.code, 0);
    OrvelVudEVIExpert::simZARPPluginClient::notifyDevicesChanged();
    EXPECT_EQ(freshListener.calls, 1);
    EXPECT_EQ(oldListener.calls, 0);
    EXPECT_TRUE(fresh->hasChanged());

    fresh->unregisterCallback(&freshListener);
    old->unregisterCallback(&oldListener);
    EXPECT_EQ(qvzarp_finalizePlugin(), 0);
}

// Finalisations beyond the initialisation count still return 0 and do not push the count negative,
// so one later initialisation is enough for a working registry.
TEST(QvzarpExports, SurplusFinalizeDoesNotCountBelowZero) {
    ASSERT_EQ(qvzarp_initializePlugin(), 0);
    EXPECT_EQ(qvzarp_finalizePlugin(), 0);
    EXPECT_EQ(qvzarp_finalizePlugin(), 0);
    EXPECT_EQ(qvzarp_finalizePlugin(), 0);
    ASSERT_EQ(qvzarp_initializePlugin(), 0);
    auto list = getList();
    EXPECT_EQ(registration(*list), 0);
    EXPECT_EQ(qvzarp_finalizePlugin(), 0);
}

// Each of 8 threads runs 50 rounds of initialise, get list, probe, release and finalise. Its own
// initialisation is outstanding during its probe, so every probe must succeed however the threads
// interleave.
TEST(QvzarpExports, ConcurrentHostThreads) {
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                if (qvzarp_initializePlugin() != 0) ++failures;
                qvzarp::IDeviceList* list = nullptr;
                if (qvzarp_getPluginInterface(0, &list) != 0 || list == nullptr) {
                    ++failures;
                } else {
                    // Every initialisation is still outstanding here.
                    if (registration(*list) != 0) ++failures;
                    list->release();
                }
                // The result is not checked; failures counts only initialisation, interface and
                // registration errors.
                qvzarp_finalizePlugin();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    auto after = getList();
    // Once all threads are joined the counts balance, so a list made now has no registry.
    EXPECT_EQ(registration(*after), -52003);
}

}  // namespace
