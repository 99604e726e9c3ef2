// Small synchronisation helpers for the task-queue and notification tests.
// Every wait has a generous limit, so a fault shows as a failed expectation
// instead of a hung test.
#ifndef VUDEVICPP_TESTS_TASKS_TEST_SUPPORT_H
#define VUDEVICPP_TESTS_TASKS_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <vudevicpp/task.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace taskstest {

constexpr std::chrono::seconds kLimit{60};

// A task over any callable.
using FnTask = vudevicpp::FunctorTask<std::function<void()>>;

// A gate tasks wait at until the test opens it.
class Gate {
  public:
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kLimit, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A count that can be waited for.
class Counter {
  public:
    int increment() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++value_;
        changed_.notify_all();
        return value_;
    }
    int value() {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    bool waitFor(int target) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kLimit, [&] { return value_ >= target; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int value_ = 0;
};

// Runs f on another thread; a deadlock ends the test binary with a message
// instead of hanging it.
inline void finishesWithin(std::function<void()> f, const char* what) {
    std::packaged_task<void()> job(std::move(f));
    std::future<void> done = job.get_future();
    std::thread runner(std::move(job));
    if (done.wait_for(kLimit) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not finish: deadlock\n", what);
        std::fflush(stderr);
        std::abort();
    }
    runner.join();
    done.get();
}

}  // namespace taskstest

#endif  // VUDEVICPP_TESTS_TASKS_TEST_SUPPORT_H
