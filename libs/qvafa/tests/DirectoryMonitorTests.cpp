/*
 * Tests DirectoryMonitor against real temporary directories: each kind of change, wake-ups,
 * missing and deleted directories, and isolation from other directories. Every wait runs on an
 * async thread through waitOnce, which wakes the monitor after a time-out, so a missed event gives
 * kHung instead of a hung test. Because a wake-up is permanent, a monitor that returned kHung
 * stays woken.
 */
#include <qvafa/DirectoryMonitor.h>

#include <gtest/gtest.h>
#include <qvtestsupport/Files.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AfaTestSupport.h"

using qvafa_test::memberText;
using qvafa_test::raisedBy;
using qvafa_test::TempDir;

namespace {

// kThrew means the wait threw qverr::Exception; kHung means waitOnce had to wake the monitor
// itself.
enum class Outcome { kChange, kWoken, kThrew, kHung };

// Waits on another thread so that a monitor that never reports cannot hang
// the test: after a generous time the monitor is woken and kHung returned.
Outcome waitOnce(qvafa::DirectoryMonitor& monitor, std::int32_t* code = nullptr) {
    // `code` is written on the worker thread and read by the caller only after get or wait has
    // returned.
    auto result = std::async(std::launch::async, [&monitor, code] {
        try {
            return monitor.waitForChange() ? Outcome::kChange : Outcome::kWoken;
        } catch (const qverr::Exception& e) {
            if (code != nullptr) *code = e.status().code;
            return Outcome::kThrew;
        }
    });
    // After the wake, the worker is joined because it still uses the monitor, which must outlive
    // its waiting thread.
    if (result.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
        monitor.wake();
        result.wait();
        return Outcome::kHung;
    }
    return result.get();
}

using qvtestsupport::writeFile;

TEST(DirectoryMonitor, ReportsEveryKindOfChange) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> act;
    };
    // Each case gets a new directory whose file "existing" is written before the monitor exists,
    // so only the action's events are queued.
    const std::vector<Case> cases = {
        {"create", [](const TempDir& d) { writeFile(d.file("new"), ""); }},
        {"write", [](const TempDir& d) { writeFile(d.file("existing"), "changed"); }},
        {"rename", [](const TempDir& d) { ASSERT_EQ(std::rename(d.file("existing").c_str(), d.file("moved").c_str()), 0); }},
        {"delete", [](const TempDir& d) { ASSERT_EQ(std::remove(d.file("existing").c_str()), 0); }},
        {"chmod", [](const TempDir& d) { ASSERT_EQ(::chmod(d.file("existing").c_str(), 0600), 0); }},
        {"subdirectory", [](const TempDir& d) { ASSERT_EQ(::mkdir(d.file("sub").c_str(), 0700), 0); }},
        // The event does not fit the first read; the buffer must grow.
        {"long name",
         [](const TempDir& d) { writeFile(d.file(std::string(200, 'n') + ".config"), ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir.file("existing"), "before");
        qvafa::DirectoryMonitor monitor(dir.path());
        c.act(dir);
        EXPECT_EQ(waitOnce(monitor), Outcome::kChange);
    }
}

TEST(DirectoryMonitor, WakeEndsTheCurrentAndEveryLaterWait) {
    TempDir dir;
    qvafa::DirectoryMonitor monitor(dir.path());
    // The thread may start waiting before or after the wake below.
    auto waiting = std::async(std::launch::async, [&monitor] { return monitor.waitForChange(); });
    monitor.wake();  // before or during the wait: either way it ends with false
    EXPECT_FALSE(waiting.get());
    // The wake-up is never drained: later waits end at once, even with
    // changes pending.
    writeFile(dir.file("after-wake"), "");
    EXPECT_EQ(waitOnce(monitor), Outcome::kWoken);
    EXPECT_EQ(waitOnce(monitor), Outcome::kWoken);
}

TEST(DirectoryMonitor, WakeBeforeTheFirstWait) {
    TempDir dir;
    qvafa::DirectoryMonitor monitor(dir.path());
    // Twenty thousand four-byte writes exceed a default 64 KiB Linux pipe; the write end is
    // non-blocking, so the surplus wakes return at once rather than stalling the test.
    for (int i = 0; i < 20000; ++i) monitor.wake();  // far more than the pipe holds
    EXPECT_EQ(waitOnce(monitor), Outcome::kWoken);
}

TEST(DirectoryMonitor, MissingDirectoryThrowsOsFaultWithErrno) {
    TempDir dir;
    // The path is never created, so adding the inotify watch fails with ENOENT.
    const auto raised = raisedBy([&] { qvafa::DirectoryMonitor monitor(dir.file("absent")); });
    ASSERT_TRUE(raised.thrown);
    EXPECT_EQ(raised.code, -52008);
    EXPECT_NE(raised.payload.find("\"error_constant\":\"qvapalerr_osFault\""), std::string::npos);
    EXPECT_EQ(memberText(raised.payload, "internal_error", "api"), "errno");
    EXPECT_EQ(memberText(raised.payload, "internal_error", "code"), std::to_string(ENOENT));
    EXPECT_EQ(memberText(raised.payload, "internal_error", "string"), std::strerror(ENOENT));
    // A null path is rejected with EINVAL without reaching inotify.
    EXPECT_TRUE(raisedBy([] { qvafa::DirectoryMonitor monitor(static_cast<const char*>(nullptr)); }).thrown);
}

TEST(DirectoryMonitor, DeletedDirectoryIsReportedInsteadOfBlocking) {
    TempDir parent;
    const std::string watched = parent.file("watched");
    ASSERT_EQ(::mkdir(watched.c_str(), 0700), 0);
    qvafa::DirectoryMonitor monitor(watched);
    // Removing the directory queues several events; the first is reported as a change, and the one
    // telling that the watch is gone makes later polls use a zero time-out.
    ASSERT_EQ(::rmdir(watched.c_str()), 0);
    EXPECT_EQ(waitOnce(monitor), Outcome::kChange);
    // The remaining queued events may still be reported as changes; after
    // them the monitor says the directory is gone.
    std::int32_t code = 0;
    Outcome outcome = Outcome::kChange;
    // Up to ten waits drain the remaining queued events; once none is left, the zero-time-out poll
    // finds nothing and the wait throws -52006.
    for (int i = 0; i < 10 && outcome == Outcome::kChange; ++i) outcome = waitOnce(monitor, &code);
    EXPECT_EQ(outcome, Outcome::kThrew);
    EXPECT_EQ(code, -52006);
    // The gone state persists, so a second wait throws again instead of blocking.
    EXPECT_EQ(waitOnce(monitor, &code), Outcome::kThrew) << "a failed wait leaves the monitor usable";
    // The wake pipe is checked before the missing-event case, so a wake-up still returns false
    // after the directory is gone.
    monitor.wake();
    EXPECT_EQ(waitOnce(monitor), Outcome::kWoken);
}

TEST(DirectoryMonitor, ChangesInOtherDirectoriesAreNotReported) {
    TempDir watched;
    TempDir other;
    qvafa::DirectoryMonitor monitor(watched.path());
    writeFile(other.file("elsewhere"), "");
    auto waiting = std::async(std::launch::async, [&monitor] { return monitor.waitForChange(); });
    // No return within 200 ms shows the write in the other directory did not end the wait, though
    // only within that window.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    writeFile(watched.file("here"), "");
    // If no change was reported, waking stops get from blocking forever; get then returns false
    // and the expectation below fails too.
    if (waiting.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        monitor.wake();
        ADD_FAILURE() << "the change in the watched directory was not reported";
    }
    EXPECT_TRUE(waiting.get());
}

}  // namespace
