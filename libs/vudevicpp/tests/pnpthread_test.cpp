// The plug-and-play pair over a temporary device directory: one callback per
// device event, never two at once, a throwing callback losing only its own
// call, and stopping that never waits for counted events.
#include <gtest/gtest.h>
#include <qverr/exception.h>
#include <qvsdbg/qvsdbg.h>
#include <qvtestsupport/ScratchDir.h>
#include <stdlib.h>
#include <vudevicpp/pnpthread.h>

#include <atomic>
#include <boost/function.hpp>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvapal::tStatus;
using Callback = boost::function<void()>;
using PnP = OrvelVudEviExpert::nQVAPAL000::tPnPThread<Callback>;

constexpr std::chrono::seconds kLimit{60};  // reached only when something hangs
// Time given to a surplus callback to show before a count is taken as final.
// Only a missed fault can come of a machine too slow for it.
constexpr std::chrono::milliseconds kSettle{200};
// The interface names the dispatcher watches; nodes naming any other interface wake nobody.
const char* const kTypes[] = {"drover_qv4711k"};

// Counts calls of the callback; the first `blocked` calls wait at a gate.
class Calls {
  public:
    explicit Calls(int blocked = 0) : blocked_(blocked) {}

    // Counting and notifying happen before any block, so waitFor sees a held call; wait_for
    // releases the mutex, so open and count stay usable while a call is held.
    void operator()() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++inside_;
        // mostInside records overlap: any value above 1 means two callbacks ran at once.
        if (inside_ > mostInside_) mostInside_ = inside_;
        const int call = ++count_;
        changed_.notify_all();
        // A held call returns after kLimit even if open never comes, so a broken test ends instead
        // of hanging.
        if (call <= blocked_) changed_.wait_for(lock, kLimit, [this] { return open_; });
        --inside_;
    }

    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool waitFor(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        // True once at least n calls have arrived, false if kLimit passes first.
        return changed_.wait_for(lock, kLimit, [&] { return count_ >= n; });
    }
    int count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    int mostInside() {
        std::lock_guard<std::mutex> lock(mutex_);
        return mostInside_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const int blocked_;
    bool open_ = false;
    int count_ = 0;
    int inside_ = 0;
    int mostInside_ = 0;
};

// Threads of this process whose system name is `name`.
int threadsNamed(const std::string& name) {
    int found = 0;
    // Each entry of /proc/self/task is a thread of this process, and its comm file holds that
    // thread's name as Linux shows it, cut to 15 bytes.
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string shown;
        if (std::getline(comm, shown) && shown == name) ++found;
    }
    return found;
}

// The first 15 bytes of both thread names.
const std::string kShownName = "OrvelVudEviExpe";

// A new thread names itself as it starts: wait until the names show.
bool waitForThreadsNamed(const std::string& name, int n) {
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    // Polls every 5 ms for exactly n such threads, since each name appears only after its thread
    // has started.
    while (threadsNamed(name) != n) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class PnPThreadTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directory(deviceDir()); }

    // Device nodes are files created in a "qv" directory under the scratch root.
    std::string deviceDir() const { return root.file("qv"); }
    std::string node(const std::string& device, const std::string& type = "drover_qv4711k") const {
        // A node name joins device, interface and a trailing index with backslashes, for example
        // dev0\drover_qv4711k\0.
        return deviceDir() + "/" + device + "\\" + type + "\\0";
    }
    static void create(const std::string& path) { std::ofstream(path).put('x'); }

    std::unique_ptr<PnP> start(Calls& calls) {
        // boost::ref makes the callback call this very Calls object, not a copy, so the test sees
        // the counts.
        callback = boost::ref(calls);
        tStatus status;
        // Watches deviceDir for the single interface in kTypes; status reports whether creation
        // worked.
        auto pnp = std::make_unique<PnP>(callback, kTypes, 1, status, deviceDir().c_str());
        EXPECT_EQ(status.code, 0);
        return pnp;
    }

    qvtestsupport::ScratchDir root{"pnpthread"};
    Callback callback;
};

TEST_F(PnPThreadTest, EachDeviceEventGivesOneCallbackInOrder) {
    Calls calls;
    const std::unique_ptr<PnP> pnp = start(calls);

    create(node("dev0"));
    ASSERT_TRUE(calls.waitFor(1));
    fs::remove(node("dev0"));
    ASSERT_TRUE(calls.waitFor(2));
    create(node("dev1"));
    create(node("dev2"));
    ASSERT_TRUE(calls.waitFor(4));

    // Nodes of other interfaces, or without an interface, wake nobody.
    create(node("dev3", "other_if"));
    create(deviceDir() + "/dev4\\drover_qv4711k");
    // dev5 matches, so a fifth call arriving with the count then staying at five shows that the
    // two nodes before it were skipped, not merely late.
    create(node("dev5"));
    ASSERT_TRUE(calls.waitFor(5));
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(calls.count(), 5);
    EXPECT_EQ(calls.mostInside(), 1);
}

TEST_F(PnPThreadTest, NodesPresentAtStartAreNotReported) {
    // Created before start, so it is already there when watching begins.
    create(node("early"));
    Calls calls;
    const std::unique_ptr<PnP> pnp = start(calls);
    create(node("late"));
    ASSERT_TRUE(calls.waitFor(1));
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(calls.count(), 1);
}

TEST_F(PnPThreadTest, EventsDuringABusyCallbackGetOneCallEachOneAfterAnother) {
    // The first call blocks, so the five nodes below arrive while a callback is running.
    Calls calls(1);
    const std::unique_ptr<PnP> pnp = start(calls);
    create(node("first"));
    ASSERT_TRUE(calls.waitFor(1));

    for (int i = 0; i < 5; ++i) create(node("busy" + std::to_string(i)));
    calls.open();

    ASSERT_TRUE(calls.waitFor(6));
    std::this_thread::sleep_for(kSettle);
    // Six calls, one per event, none merged or doubled, even though five events came during a held
    // call.
    EXPECT_EQ(calls.count(), 6);
    EXPECT_EQ(calls.mostInside(), 1);
}

TEST_F(PnPThreadTest, StoppingWithEventsPendingJoinsBothThreads) {
    Calls calls(1);
    std::unique_ptr<PnP> pnp = start(calls);
    create(node("first"));
    ASSERT_TRUE(calls.waitFor(1));
    for (int i = 0; i < 5; ++i) create(node("pending" + std::to_string(i)));

    // reset runs on another thread because it cannot finish while the first callback is blocked.
    auto stopping = std::async(std::launch::async, [&] { pnp.reset(); });
    // The worker can end only once its call in progress returns.
    calls.open();
    ASSERT_EQ(stopping.wait_for(kLimit), std::future_status::ready);
    stopping.get();
    // At most six: a worker that is stopping may leave counted events unserved.
    EXPECT_LE(calls.count(), 6);
    // Both threads are gone once the destructor returns.
    EXPECT_EQ(threadsNamed(kShownName), 0);
}

TEST_F(PnPThreadTest, ThreadsShowTheFirstFifteenBytesOfTheirNames) {
    Calls calls;
    std::unique_ptr<PnP> pnp = start(calls);
    // start creates two threads whose names share their first 15 bytes, so both show as
    // kShownName.
    EXPECT_TRUE(waitForThreadsNamed(kShownName, 2)) << threadsNamed(kShownName);
    pnp.reset();
    EXPECT_EQ(threadsNamed(kShownName), 0);
    // No device event happened, so there was no call.
    EXPECT_EQ(calls.count(), 0);
}

// Collects the debug lines printed while it lives.
class DebugLines {
  public:
    // Saves the debug settings and routes output to collect; the destructor restores them.
    DebugLines() : saved_(*qvsdbg_settings()) {
        std::lock_guard<std::mutex> lock(mutex());
        // The line store is static, so each new collector clears it.
        lines().clear();
        qvsdbg_settings()->output = &DebugLines::collect;
    }
    ~DebugLines() { *qvsdbg_settings() = saved_; }
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> lock(mutex());
        return lines();
    }

  private:
    // Static so its address can go into the settings' output field; the mutex guards against the
    // worker printing while the test reads.
    static void collect(const char* line) {
        std::lock_guard<std::mutex> lock(mutex());
        lines().emplace_back(line);
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    qvsdbg_Settings saved_;
};

TEST_F(PnPThreadTest, ThrowingCallbackLosesOnlyItsOwnCall) {
    DebugLines debug;
    Calls calls;
    int call = 0;  // only the worker touches it
    // Each of the first three calls throws something different: a std::exception, a plain int and
    // a qverr::Exception; the fourth returns normally.
    callback = [&] {
        calls();
        switch (++call) {
            case 1:
                throw std::runtime_error("configuration busy");
            case 2:
                throw 42;
            case 3:
                throw qverr::Exception(-52008,
                                       qverr::SourceLocation{"test", 7, "qvorvelvudeviexpert", nullptr});
            default:
                break;
        }
    };
    tStatus status;
    {
        PnP pnp(callback, kTypes, 1, status, deviceDir().c_str());
        ASSERT_EQ(status.code, 0);
        for (int i = 0; i < 4; ++i) {
            create(node("dev" + std::to_string(i)));
            // The next event still gets its call, so each throw cost only its own call.
            ASSERT_TRUE(calls.waitFor(i + 1));
        }
    }
    const std::vector<std::string> lines = debug.taken();
    // One debug line per caught throw, and none for the fourth call.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("Caught exception of type <std::runtime_error> with what() returning "
                            "\"configuration busy\""),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("Caught exception of unknown type."), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("Caught qverr exception: FAIL(-52008,"), std::string::npos) << lines[2];
}

// The worker alone: what it does with events counted when stop comes.
TEST(PnPWorkerTest, CountedEventsAreNotServedAfterStop) {
    Calls calls(1);
    Callback callback = boost::ref(calls);
    tStatus status;
    // The worker is driven directly: countEvent adds one pending event for it to serve with a
    // callback.
    qvapal::detail::tPnPWorker<Callback> worker(callback, status);
    worker.start(status);
    ASSERT_EQ(status.code, 0);

    worker.countEvent();
    ASSERT_TRUE(calls.waitFor(1));
    for (int i = 0; i < 5; ++i) worker.countEvent();
    // Stop is requested while the first call is still held and five more events are counted.
    worker.requestStop();
    calls.open();
    worker.join();
    // Only the held call ran; none of the five counted events got a callback.
    EXPECT_EQ(calls.count(), 1);
}

TEST(PnPWorkerTest, StopsWhileIdle) {
    Calls calls;
    Callback callback = boost::ref(calls);
    tStatus status;
    qvapal::detail::tPnPWorker<Callback> worker(callback, status);
    worker.start(status);
    worker.countEvent();
    worker.countEvent();
    // Both counted events are served before stop, so stopping finds the worker idle.
    ASSERT_TRUE(calls.waitFor(2));
    worker.requestStop();
    worker.join();
    EXPECT_EQ(calls.count(), 2);
}

// A dispatcher that cannot be built.
class BrokenDispatcher {
  public:
    // Puts an error into status from its constructor, so the owning template sees creation fail.
    BrokenDispatcher(const char* const*, std::size_t, tStatus& status, const char*) {
        status.setCode(qvapalerr_osFault, "qvorvelvudeviexpert", "broken", 12);
    }
    void waitForNotification(bool& taken, tStatus&) { taken = false; }
    void stop() {}
};

TEST(PnPThreadFailureTest, DispatcherThatCannotBeBuiltFailsTheCreation) {
    Calls calls;
    Callback callback = boost::ref(calls);
    tStatus status;
    {
        // Creation with this dispatcher keeps its status, file and line included.
        qvapal::tPnPThreadTemplate<BrokenDispatcher, const char*, Callback> pnp(callback, kTypes, 1, status);
        EXPECT_EQ(status.code, qvapalerr_osFault);
        EXPECT_STREQ(status.file, "broken");
        EXPECT_EQ(status.line, 12u);
    }
    // No thread was left running and no callback was made.
    EXPECT_EQ(threadsNamed(kShownName), 0);
    EXPECT_EQ(calls.count(), 0);
}

TEST(PnPThreadFailureTest, CreatorStatusWithAnErrorStartsNothing) {
    Calls calls;
    Callback callback = boost::ref(calls);
    tStatus status;
    // The status is already in error before construction.
    status.setCode(qvapalerr_invalidParameter, "qvorvelvudeviexpert", "earlier", 3);
    {
        // Seeing the error, the constructor starts no threads and leaves the status as it was.
        PnP pnp(callback, kTypes, 1, status);
        EXPECT_EQ(threadsNamed(kShownName), 0);
    }
    EXPECT_EQ(status.code, qvapalerr_invalidParameter);
    EXPECT_STREQ(status.file, "earlier");
}

}  // namespace
