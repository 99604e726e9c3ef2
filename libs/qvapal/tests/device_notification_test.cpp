#include <qvapal/deviceNotification.h>
#include <qvapal/timing.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace {

using qvapal::tNotificationDispatcher;
using qvapal::tStatus;

constexpr auto kGenerous = std::chrono::seconds(20);  // only reached on failure
const char* const kTypes[] = {"drover_qv4711k"};

void touch(const std::string& path) { TempDir::write(path, ""); }

// Waits in a thread of its own and counts the events handed out.
class Consumer {
public:
    explicit Consumer(tNotificationDispatcher& d) : dispatcher_(d) {
        thread_ = std::thread([this] {
            for (;;) {
                bool taken = false;
                dispatcher_.waitForNotification(taken, status_);
                if (!taken) break;
                ++events_;
            }
        });
    }
    ~Consumer() {
        dispatcher_.stop();
        if (thread_.joinable()) thread_.join();
    }
    // Waits until at least `n` events were seen.
    bool reach(int n) {
        const auto deadline = std::chrono::steady_clock::now() + kGenerous;
        while (events_.load() < n && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return events_.load() >= n;
    }
    // Stops the dispatcher and returns the final count.
    int finish() {
        // Let any surplus event arrive before stopping, so that an extra
        // one is counted rather than missed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        dispatcher_.stop();
        thread_.join();
        return events_.load();
    }
    const tStatus& status() const { return status_; }

private:
    tNotificationDispatcher& dispatcher_;
    tStatus status_;
    std::atomic<int> events_{0};
    std::thread thread_;
};

class DeviceDirectory : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(qv()); }
    std::string qv() const { return root / "qv"; }
    std::string node(const std::string& device, const std::string& type = "drover_qv4711k") const {
        return qv() + "/" + device + "\\" + type + "\\0";
    }
    TempDir root{"qvdev"};
};

TEST_F(DeviceDirectory, OneEventPerMatchingCreationAndDeletion) {
    touch(node("present"));  // existed before: not reported
    tStatus s;
    tNotificationDispatcher dispatcher(kTypes, 1, s, qv().c_str());
    ASSERT_EQ(s.code, 0);
    Consumer consumer(dispatcher);

    touch(node("dev0"));
    ASSERT_TRUE(consumer.reach(1));
    std::filesystem::remove(node("dev0"));
    ASSERT_TRUE(consumer.reach(2));
    // Not matching: one backslash only, another type, no backslash at all.
    touch(qv() + "/dev1\\drover_qv4711k");
    touch(node("dev2", "othertype"));
    touch(qv() + "/plain");
    touch(node("dev3"));
    ASSERT_TRUE(consumer.reach(3));
    EXPECT_EQ(consumer.finish(), 3);
    EXPECT_EQ(consumer.status().code, 0);
}

TEST_F(DeviceDirectory, MissingDirectoryAppearsWithNodesInside) {
    std::filesystem::remove(qv());
    tStatus s;
    tNotificationDispatcher dispatcher(kTypes, 1, s, qv().c_str());
    ASSERT_EQ(s.code, 0) << "a missing device directory is no error";
    // Nobody reads events yet, so the directory and its three nodes are all
    // there when the dispatcher learns of the directory: the scan finds them.
    std::filesystem::create_directories(qv());
    touch(node("a"));
    touch(node("b"));
    touch(node("c"));
    touch(node("x", "othertype"));
    Consumer consumer(dispatcher);
    ASSERT_TRUE(consumer.reach(3));
    touch(node("d"));  // and the new directory is watched
    ASSERT_TRUE(consumer.reach(4));
    EXPECT_EQ(consumer.finish(), 4);
}

TEST_F(DeviceDirectory, WatchIsRenewedWhenTheDirectoryIsRecreated) {
    tStatus s;
    tNotificationDispatcher dispatcher(kTypes, 1, s, qv().c_str());
    ASSERT_EQ(s.code, 0);
    // Waits run on this thread, so the dispatcher reads nothing while the
    // directory is removed and created again: the outcome does not depend
    // on how the two threads interleave.
    auto waitOne = [&] {
        bool taken = false;
        tStatus ws;
        dispatcher.waitForNotification(taken, ws);
        EXPECT_EQ(ws.code, 0);
        return taken;
    };
    touch(node("first"));
    EXPECT_TRUE(waitOne());
    std::filesystem::remove_all(qv());  // the node's deletion is an event too
    std::filesystem::create_directories(qv());
    touch(node("second"));  // before the new watch: found by the scan
    EXPECT_TRUE(waitOne());
    EXPECT_TRUE(waitOne());
    touch(node("third"));  // through the renewed watch
    EXPECT_TRUE(waitOne());
    Consumer rest(dispatcher);
    EXPECT_EQ(rest.finish(), 0) << "no event beyond one per node change";
}

TEST_F(DeviceDirectory, StopEndsABlockedWaitPromptly) {
    tStatus s;
    tNotificationDispatcher dispatcher(kTypes, 1, s, qv().c_str());
    ASSERT_EQ(s.code, 0);
    std::promise<void> entered;
    auto result = std::async(std::launch::async, [&] {
        tStatus ws;
        bool taken = true;
        entered.set_value();
        dispatcher.waitForNotification(taken, ws);
        return taken;
    });
    entered.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // most likely blocked by now
    dispatcher.stop();
    ASSERT_EQ(result.wait_for(kGenerous), std::future_status::ready);
    EXPECT_FALSE(result.get());
}

TEST_F(DeviceDirectory, StopIsFinalAndDropsQueuedEvents) {
    tStatus s;
    tNotificationDispatcher dispatcher(kTypes, 1, s, qv().c_str());
    touch(node("queued"));
    dispatcher.stop();
    dispatcher.stop();  // a second stop does nothing
    for (int i = 0; i < 3; ++i) {
        bool taken = true;
        tStatus ws;
        dispatcher.waitForNotification(taken, ws);
        EXPECT_FALSE(taken);
        EXPECT_EQ(ws.code, 0);
    }
}

TEST_F(DeviceDirectory, ExistingErrorLeavesTheDispatcherStopped) {
    tStatus failed;
    failed.setCode(-52000, "x", "y", 1);
    tNotificationDispatcher dispatcher(kTypes, 1, failed, qv().c_str());
    touch(node("dev0"));
    bool taken = true;
    tStatus ws;
    dispatcher.waitForNotification(taken, ws);
    EXPECT_FALSE(taken);
    dispatcher.stop();

    tStatus ok;
    tNotificationDispatcher working(kTypes, 1, ok, qv().c_str());
    bool taken2 = true;
    working.waitForNotification(taken2, failed);  // an error in the wait's status: nothing
    EXPECT_FALSE(taken2);
}

TEST(DeviceNotificationFilter, UnsortedFilterAcceptsEachNameAndNothingElse) {
    const char* const types[] = {"b", "a", "c"};
    tStatus s;
    TempDir root("qvflt");
    tNotificationDispatcher dispatcher(types, 3, s, (root / "qv").c_str());
    ASSERT_EQ(s.code, 0);
    struct Case {
        const char* name;
        bool passes;
    } const cases[] = {
        {"dev\\a\\0", true},  {"dev\\b\\x", true},   {"dev\\c\\", true},     {"dev\\d\\0", false},
        {"dev\\ab\\0", false}, {"dev\\\\0", false},   {"dev\\a", false},      {"dev", false},
        {"\\a\\", true},      {"dev\\A\\0", false},  {"dev\\a\\b\\c", true}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dispatcher.passesFilter(c.name), c.passes) << c.name;
    EXPECT_FALSE(dispatcher.passesFilter(nullptr));
}

TEST(DeviceNotificationDescriptors, AreClosedOnExec) {
    // Every descriptor the dispatcher opens must carry close-on-exec, or it
    // leaks into every child process of the host.
    TempDir root("qvexec");
    auto openDescriptors = [] {  // without opening one to find out
        std::vector<int> fds;
        for (int fd = 0; fd < 4096; ++fd) {
            if (fcntl(fd, F_GETFD) >= 0) fds.push_back(fd);
        }
        return fds;
    };
    const std::vector<int> before = openDescriptors();
    tStatus s;
    tNotificationDispatcher dispatcher(kTypes, 1, s, (root / "qv").c_str());
    ASSERT_EQ(s.code, 0);
    int checked = 0;
    for (int fd : openDescriptors()) {
        if (std::find(before.begin(), before.end(), fd) != before.end()) continue;
        const int flags = fcntl(fd, F_GETFD);
        EXPECT_NE(flags & FD_CLOEXEC, 0) << "descriptor " << fd;
        ++checked;
    }
    EXPECT_EQ(checked, 3) << "the inotify descriptor and both ends of the wake pipe";
}

TEST(DeviceNotificationDefaults, ProductionDirectory) {
    EXPECT_STREQ(tNotificationDispatcher::kDeviceDirectory, "/dev/qv");
}

}  // namespace
