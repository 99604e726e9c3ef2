/*
 * Tests DirectoryPoller against a SignalTarget that counts signalChange calls and can throw queued
 * failures from inside them. Each test builds a poller over a temporary directory and makes edits
 * that should reach the target. It then checks how many signals arrived, what was logged, and
 * whether stop returns within kPatience. The logging cases call the static logException directly
 * inside a catch block and compare the single captured line.
 */
#include <qvjsonconfig/afaWrappers/DirectoryPoller.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "SyncTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

// Counts the signals; throws what the test queues instead of counting.
class SignalTarget final : public SynchronizedConfigurationInterface {
  public:
    void update(const ConfigurationData&) override {}
    bool waitForChange(ChangeMap&) override { return false; }
    void stop() override {}
    std::unique_ptr<ConfigurationData> copyData() const override { return std::make_unique<ConfigurationData>(); }

    // The count rises and waiters are woken before any queued failure runs, so a call that throws
    // still counts. The lock_guard releases the mutex as the exception leaves, and that exception
    // goes to the caller of signalChange.
    void signalChange() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++calls_;
        changed_.notify_all();
        if (failures_.empty()) return;
        std::function<void()> failure = std::move(failures_.front());
        failures_.pop_front();
        failure();
    }

    // Failures are used in queue order, one per signal, so the Nth queued failure is thrown by the
    // Nth signal.
    void failNextWith(std::function<void()> failure) {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back(std::move(failure));
    }

    int calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

    bool waitForCalls(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate form returns whether calls_ reached count when the wait ends, so a timeout
        // gives false rather than a spurious wake.
        return changed_.wait_for(lock, kPatience, [&] { return calls_ >= count; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> failures_;
    int calls_ = 0;
};

// A status exception with its raise site in the payload, or with no payload.
qverr::Exception statusException(std::int32_t code, bool withPayload) {
    qverr::Exception error;
    const qverr::SourceLocation site = {"DirectoryPollerTests.cpp", 7, "qvorvelvudeviexpert", nullptr};
    // The log line shows the difference: with a payload the status prints as "{…" after the code,
    // without one it prints "null".
    if (withPayload) {
        error.status().setCodeAt(code, site);
    } else {
        error.status().setCode(code);
    }
    return error;
}

class DirectoryPollerTest : public ::testing::Test {
  protected:
    // Stops the poller on another thread; false when that did not return.
    static bool stopsPromptly(DirectoryPoller& poller) {
        auto stopped = std::async(std::launch::async, [&] { poller.stop(); });
        return stopped.wait_for(kPatience) == std::future_status::ready;
    }

    TempDir dir_;
    SignalTarget target_;
};

TEST_F(DirectoryPollerTest, EditsInTheDirectorySignalTheTarget) {
    DirectoryPoller poller(dir_.path(), target_);
    writeFile(dir_.file("qvorvel.config"), "{}");
    ASSERT_TRUE(target_.waitForCalls(1));
    // Creating a file may raise more than one signal, so the rename is checked against the count
    // after creation plus one, not against 2.
    const int afterCreate = target_.calls();
    std::filesystem::rename(dir_.file("qvorvel.config"), dir_.file("renamed.config"));
    ASSERT_TRUE(target_.waitForCalls(afterCreate + 1));
    EXPECT_TRUE(stopsPromptly(poller));
}

TEST_F(DirectoryPollerTest, StopEndsAWaitWithoutSignallingAndMayBeRepeated) {
    DirectoryPoller poller(dir_.path(), target_);
    // Stopping before any edit must end the poller's wait without producing a signal.
    EXPECT_TRUE(stopsPromptly(poller));
    EXPECT_EQ(target_.calls(), 0);
    // A second stop on a stopped poller must return normally.
    poller.stop();
    writeFile(dir_.file("late.config"), "{}");
    EXPECT_EQ(target_.calls(), 0) << "a stopped poller signalled";
}

TEST_F(DirectoryPollerTest, AnUnwatchableDirectoryIsThrownAtConstruction) {
    // Construction itself throws. The payload carries both the qverr code and the ENOENT errno
    // from the failed watch on the missing path.
    const Payload payload = expectQverr([&] { DirectoryPoller poller(dir_.file("missing"), target_); });
    EXPECT_EQ(payload.code(), -52008);
    EXPECT_EQ(payload.errorNumber(), ENOENT);
}

TEST_F(DirectoryPollerTest, FailuresOfTheTargetAreLoggedAndTheLoopGoesOn) {
    LogCapture log;
    // Three failures queued, one of each kind logException distinguishes: qverr, std::exception,
    // and anything else. Edit 4 finds the queue empty and is only counted.
    target_.failNextWith([] { throw statusException(-52008, true); });
    target_.failNextWith([] { throw std::invalid_argument("bad target"); });
    target_.failNextWith([] { throw 7; });
    DirectoryPoller poller(dir_.path(), target_);

    // One edit at a time, each waiting for its signal.
    for (int edit = 1; edit <= 4; ++edit) {
        writeFile(dir_.file("edit" + std::to_string(edit)), "x");
        // Waiting for each signal before the next edit keeps the queued failures paired with edits
        // in order. It also shows the loop survived the previous throw.
        ASSERT_TRUE(target_.waitForCalls(edit)) << "edit " << edit;
    }
    EXPECT_TRUE(stopsPromptly(poller));
    EXPECT_EQ(log.count("Caught qverr exception: FAIL(-52008,{"), 1u);
    EXPECT_EQ(log.count("Caught exception of type <std::invalid_argument> with what() returning \"bad target\""),
              1u);
    EXPECT_EQ(log.count("Caught exception of unknown type."), 1u);
}

TEST_F(DirectoryPollerTest, ExceptionsAreLoggedWithTheirKindCodeAndText) {
    struct Case {
        const char* what;
        std::function<void()> raise;
        std::string line;
    };
    const Case cases[] = {
        {"failed status", [] { throw statusException(-52008, true); }, "|0116] Caught qverr exception: FAIL(-52008,{"},
        {"warning without payload", [] { throw statusException(52001, false); },
         "|0116] Caught qverr exception: WARN(52001,null)"},
        {"success", [] { throw statusException(0, false); }, "|0116] Caught qverr exception: PASS(0,null)"},
        {"standard exception", [] { throw std::out_of_range("index 9"); },
         "|0118] Caught exception of type <std::out_of_range> with what() returning \"index 9\""},
        {"anything else", [] { throw 3.5; }, "|0118] Caught exception of unknown type."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        try {
            c.raise();
        } catch (...) {
            // logException takes no exception argument, so it must run inside the handler while
            // the exception is current.
            DirectoryPoller::logException();
        }
        const std::vector<std::string> lines = log.lines();
        // Exactly one line per exception: nothing duplicated, nothing extra.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("DirectoryPoller"), std::string::npos) << lines[0];
    }
}

TEST_F(DirectoryPollerTest, NothingIsLoggedOrDemangledBelowTheThreshold) {
    LogCapture log;
    const std::int32_t saved = qvsdbg_settings()->threshold;
    // With the threshold at this value the test expects logException to print nothing. The old
    // value is restored before the check so later tests log normally.
    qvsdbg_settings()->threshold = 0x4001;
    try {
        throw std::runtime_error("quiet");
    } catch (...) {
        DirectoryPoller::logException();
    }
    qvsdbg_settings()->threshold = saved;
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(DirectoryPollerTest, ADeletedDirectoryIsReportedOnceAndEndsThePoller) {
    const std::string watched = dir_.file("watched");
    std::filesystem::create_directories(watched);
    LogCapture log;
    DirectoryPoller poller(watched, target_);

    std::filesystem::remove_all(watched);
    // The deletion is reported as a qverr failure and then this line. The tests after it check
    // that it happened once.
    ASSERT_TRUE(log.waitFor("no longer exists; its poller stops."));
    EXPECT_GE(target_.calls(), 1) << "the deletion itself is a change";
    EXPECT_EQ(log.count("Caught qverr exception: FAIL(-52006,"), 1u);
    // A poller that kept waiting would fail again every 10 ms.
    EXPECT_FALSE(log.waitFor("Caught qverr exception: FAIL(-52006,", 2, std::chrono::milliseconds(300)));
    EXPECT_TRUE(stopsPromptly(poller));
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
