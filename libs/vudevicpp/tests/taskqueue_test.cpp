/*
 * Tests the task layer. Task::execute must contain and log whatever a task throws, and
 * ThreadedTaskQueue must run copies of queued tasks on named worker threads and drain them on
 * destruction. A WorkQueue must clean up when a worker fails to start, and AutoTaskQueue must
 * forward to an attached queue and drop tasks once detached. DebugCapture reroutes qvsdbg output
 * into a shared string the tests search, while thread-local sentinels and counting tasks show when
 * workers end and how many task copies are alive. Gate and Counter pin down interleavings, and
 * finishesWithin turns a hang into a failure.
 */
#include <gtest/gtest.h>
#include <qverr/exception.h>
#include <qvsdbg/qvsdbg.h>
#include <sys/prctl.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/task.h>
#include <vudevicpp/taskqueue.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "taskqueue_workqueue.h"
#include "tasks_test_support.h"

namespace {

using taskstest::Counter;
using taskstest::finishesWithin;
using taskstest::FnTask;
using taskstest::Gate;
using vudevicpp::AutoTaskQueue;
using vudevicpp::TaskQueue;
using vudevicpp::ThreadedTaskQueue;

// Debug lines, captured while a test runs.
class DebugCapture {
  public:
    // Saves the whole settings struct and routes output to record; the destructor restores it.
    // lines is process-wide, so each capture clears it, and only one capture should be live at a
    // time.
    DebugCapture() : saved_(*qvsdbg_settings()) {
        lines().clear();
        qvsdbg_settings()->output = &DebugCapture::record;
    }
    ~DebugCapture() { *qvsdbg_settings() = saved_; }
    std::string text() {
        std::lock_guard<std::mutex> lock(mutex());
        return lines();
    }

  private:
    // Function-local statics let record, a plain function with no object, reach the buffer; the
    // mutex orders worker writes against the test's reads.
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::string& lines() {
        static std::string s;
        return s;
    }
    // Appends each line as given, with no separator added.
    static void record(const char* line) {
        std::lock_guard<std::mutex> lock(mutex());
        lines() += line;
    }
    qvsdbg_Settings saved_;
};

// Counts the worker threads that have ended: a thread-local object's
// destructor runs on thread exit, before a join of that thread returns.
std::atomic<int> g_endedWorkers{0};
struct EndSentinel {
    bool armed = false;
    ~EndSentinel() {
        // Only threads that call armEndSentinel are counted, so the test thread's own instance
        // never counts.
        if (armed) ++g_endedWorkers;
    }
};
thread_local EndSentinel t_endSentinel;
void armEndSentinel() { t_endSentinel.armed = true; }

std::string currentThreadName() {
    // PR_GET_NAME writes at most 16 bytes including the terminator; the zeroed extra byte keeps
    // the name terminated in any case.
    char name[17] = {};
    prctl(PR_GET_NAME, reinterpret_cast<unsigned long>(name), 0, 0, 0);
    return name;
}

// A task that counts its live copies, so that tests see what a queue keeps.
struct CountedTask : vudevicpp::Task {
    // live rises in each constructor and falls in each destructor, so a nonzero value after a
    // queue is gone counts copies that were never freed.
    static std::atomic<int> live;
    static std::atomic<int> runs;
    CountedTask() { ++live; }
    CountedTask(const CountedTask& other) : vudevicpp::Task(other) { ++live; }
    ~CountedTask() override { --live; }
    // The queue takes its copy through clone; going through the copy constructor keeps live
    // counting.
    CountedTask* clone() const override { return new CountedTask(*this); }
    void run() override { ++runs; }
};
std::atomic<int> CountedTask::live{0};
std::atomic<int> CountedTask::runs{0};

struct ThrownOddity {};

TEST(Task, ExecuteContainsEveryKindOfThrowAndLogsIt) {
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* logged;
    };
    const Case cases[] = {
        {"int", [] { throw 42; }, "Caught exception of unknown type."},
        {"std::exception", [] { throw std::runtime_error("queue test failure"); },
         "Caught exception of type <std::runtime_error> with what() returning \"queue test failure\""},
        {"HResultException",
         [] { throw vudevicpp::FailException(vudevicpp::ErrorLocation{"TaskTest", 7, nullptr}); },
         "Caught exception of type <vudevicpp::FailException>"},
        {"qverr::Exception",
         [] {
             throw qverr::Exception(-52006, qverr::SourceLocation{"TaskTest.cpp", 12, "qvorvelvudeviexpert",
                                                                   nullptr});
         },
         "Caught qverr exception: FAIL(-52006,"},
        {"anything else", [] { throw ThrownOddity(); }, "Caught exception of unknown type."},
    };
    for (const Case& c : cases) {
        DebugCapture capture;
        FnTask task(c.body);
        task.execute();  // must not throw
        const std::string log = capture.text();
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
    }
}

TEST(Task, ExecuteOfAGoodTaskLogsNothing) {
    DebugCapture capture;
    int ran = 0;
    FnTask task([&] { ++ran; });
    task.execute();
    EXPECT_EQ(ran, 1);
    // Nothing is logged when the task returns normally.
    EXPECT_EQ(capture.text(), "");
}

TEST(Task, CloneCopiesThePayload) {
    int ran = 0;
    FnTask task([&] { ++ran; });
    // The clone copies the callable, which captures ran by reference, so both runs add to the same
    // counter.
    std::unique_ptr<vudevicpp::Task> copy(task.clone());
    copy->execute();
    task.execute();
    EXPECT_EQ(ran, 2);
    // NullTask's clone runs as a no-op.
    std::unique_ptr<vudevicpp::Task> nothing(vudevicpp::NullTask().clone());
    nothing->execute();
}

TEST(ThreadedTaskQueue, OneTaskRunsOnceOnANamedWorker) {
    Counter ran;
    std::string name;
    std::thread::id thread;
    {
        // Destroying the queue joins its worker, so name and thread are read only after the block.
        ThreadedTaskQueue<3> queue;
        queue.enqueue(FnTask([&] {
            name = currentThreadName();
            thread = std::this_thread::get_id();
            ran.increment();
        }));
        ASSERT_TRUE(ran.waitFor(1));
    }
    EXPECT_EQ(ran.value(), 1);
    // The system keeps the first 15 bytes of "qvorvelvudeviexpert::Worker".
    EXPECT_EQ(name, "qvorvelvudeviex");
    EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(ThreadedTaskQueue, ThreeWorkersRunTasksAtTheSameTime) {
    // Each task waits until all three run: only three concurrent workers
    // let every one of them see the others.
    Counter arrived;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> sawAll{0};
    {
        // Leaving the scope waits for all three tasks; each task's waitFor(3) succeeds only if all
        // three run at once.
        ThreadedTaskQueue<3> queue;
        for (int i = 0; i < 3; ++i) {
            queue.enqueue(FnTask([&] {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    threads.insert(std::this_thread::get_id());
                }
                arrived.increment();
                if (arrived.waitFor(3)) ++sawAll;
            }));
        }
    }
    EXPECT_EQ(sawAll.load(), 3);
    EXPECT_EQ(threads.size(), 3u);
}

TEST(ThreadedTaskQueue, ASingleWorkerTakesTasksFirstInFirstOut) {
    std::vector<int> order;
    {
        ThreadedTaskQueue<1> queue;
        // With one worker, tasks run in enqueue order; order needs no lock because only that
        // worker touches it until the destructor joins.
        for (int i = 0; i < 50; ++i) queue.enqueue(FnTask([&order, i] { order.push_back(i); }));
    }
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(ThreadedTaskQueue, AThrowingTaskDoesNotEndItsWorker) {
    DebugCapture capture;
    std::vector<std::thread::id> threads;
    Counter ran;
    {
        // One worker: every task after a throw proves the same worker lives.
        ThreadedTaskQueue<1> queue;
        // Three kinds of throw, each followed by a normal task on the same worker.
        const std::function<void()> throwers[] = {
            [] { throw 7; },
            [] { throw std::logic_error("task failed"); },
            [] { throw vudevicpp::UnexpectedException(vudevicpp::ErrorLocation{"TaskTest", 1, nullptr}); },
        };
        for (const auto& thrower : throwers) {
            queue.enqueue(FnTask([&, thrower] {
                threads.push_back(std::this_thread::get_id());
                thrower();
            }));
            queue.enqueue(FnTask([&] {
                threads.push_back(std::this_thread::get_id());
                ran.increment();
            }));
        }
        // Waits until the three normal tasks have run.
        ASSERT_TRUE(ran.waitFor(3));
    }
    ASSERT_EQ(threads.size(), 6u);
    // All six tasks ran on the one worker thread.
    for (const std::thread::id& id : threads) EXPECT_EQ(id, threads.front());
    const std::string log = capture.text();
    EXPECT_NE(log.find("Caught exception of unknown type."), std::string::npos) << log;
    EXPECT_NE(log.find("with what() returning \"task failed\""), std::string::npos) << log;
}

TEST(ThreadedTaskQueue, DestroyingRunsEveryPendingTaskAndJoinsTheWorkers) {
    g_endedWorkers = 0;
    Gate gate;
    Counter started;
    std::atomic<int> ran{0};
    // Held in a unique_ptr so that its destruction can be timed by finishesWithin.
    auto queue = std::make_unique<ThreadedTaskQueue<3>>();
    // Occupy all three workers so that ten tasks are pending.
    for (int i = 0; i < 3; ++i) {
        queue->enqueue(FnTask([&] {
            armEndSentinel();
            started.increment();
            gate.wait();
        }));
    }
    ASSERT_TRUE(started.waitFor(3));
    // These ten wait behind the three blocked workers.
    for (int i = 0; i < 10; ++i) queue->enqueue(FnTask([&] { ++ran; }));
    // Opens the gate after destruction has begun, so the destructor must outlast the blocked tasks
    // and then run the ten pending ones.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.open();
    });
    finishesWithin([&] { queue.reset(); }, "destroying the queue");
    opener.join();
    EXPECT_EQ(ran.load(), 10);
    // Three sentinels fired, so every worker thread had ended before the destructor returned.
    EXPECT_EQ(g_endedWorkers.load(), 3);
}

TEST(ThreadedTaskQueue, KeepsItsOwnCopyAndFreesItAfterRunning) {
    CountedTask::live = 0;
    CountedTask::runs = 0;
    {
        ThreadedTaskQueue<3> queue;
        for (int i = 0; i < 20; ++i) {
            auto task = std::make_unique<CountedTask>();
            // enqueue takes the task by reference and keeps its own clone, so the caller's task
            // may be freed at once.
            queue.enqueue(*task);
            task.reset();  // the caller's task may go at once
        }
    }
    EXPECT_EQ(CountedTask::runs.load(), 20);
    // live is back at 0, so every clone was freed after it ran.
    EXPECT_EQ(CountedTask::live.load(), 0);
}

TEST(ThreadedTaskQueue, TasksQueuedByRunningTasksRunBeforeTheQueueGoes) {
    std::atomic<int> ran{0};
    auto queue = std::make_unique<ThreadedTaskQueue<3>>();
    TaskQueue* const raw = queue.get();
    // A chain: each task queues the next one directly on the queue.
    std::function<void(int)> link = [&](int left) {
        ++ran;
        // Each link enqueues through the raw pointer, possibly while the destructor is already
        // draining; all 26 runs, the first plus 25 links, must happen.
        if (left > 0) raw->enqueue(FnTask([&link, left] { link(left - 1); }));
    };
    queue->enqueue(FnTask([&] { link(25); }));
    finishesWithin([&] { queue.reset(); }, "destroying a queue whose tasks enqueue");
    EXPECT_EQ(ran.load(), 26);
}

TEST(ThreadedTaskQueue, ManyProducersThroughTheFront) {
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 2000;
    std::atomic<int> ran{0};
    {
        // The front owns the threaded queue; its destruction at the end of the block drains every
        // task.
        AutoTaskQueue front(std::make_unique<ThreadedTaskQueue<3>>());
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p) {
            producers.emplace_back([&] {
                const FnTask task([&] { ++ran; });
                // The same task object is enqueued each time, so each enqueue must make its own
                // copy.
                for (int i = 0; i < kPerProducer; ++i) front.enqueue(task);
            });
        }
        for (std::thread& t : producers) t.join();
    }
    EXPECT_EQ(ran.load(), kProducers * kPerProducer);
}

// Every task runs while the queue lives, not only when its destructor drains
// it: a lost wake-up would strand tasks on an idle queue. Single tasks (each
// reaching sleeping workers) alternate with bursts (which workers take in
// batches while the producer still appends).
TEST(ThreadedTaskQueue, EveryTaskRunsWithoutTheDestructorsHelp) {
    Counter ran;
    ThreadedTaskQueue<3> queue;
    const FnTask task([&] { ran.increment(); });
    int queued = 0;
    for (int round = 0; round < 200; ++round) {
        // Every fourth round is a burst that grows by 7 each time (round 8 gives 1 + 56 = 57
        // tasks); the other rounds queue a single task.
        const int burst = round % 4 == 0 ? 1 + round * 7 : 1;
        for (int i = 0; i < burst; ++i) queue.enqueue(task);
        queued += burst;
        // Waits for the running total while the queue is still alive.
        ASSERT_TRUE(ran.waitFor(queued)) << "round " << round << ": " << ran.value() << " of " << queued;
    }
}

// The start function of the failure tests: the real start over a body that
// counts the workers that have ended, failing from a chosen call on.
struct StartScript {
    // calls numbers each start attempt; attempts from failFrom on report an OS fault instead of
    // starting a thread.
    static std::atomic<int> calls;
    static int failFrom;
    static std::atomic<int> ended;
    struct Wrapped {
        qvapal::tThread::tBody body;
        void* argument;
    };
    // One slot per started worker keeps the real body and argument alive, since entry receives
    // only a pointer.
    static Wrapped wrapped[8];

    // Runs the real worker body, then counts the thread as ended.
    static void entry(void* raw) {
        const Wrapped& w = *static_cast<Wrapped*>(raw);
        w.body(w.argument);
        ++ended;
    }
    static void start(qvapal::tThread& thread, qvapal::tThread::tBody body, void* argument,
                      std::int32_t priority, const char* name, qvapal::tStatus& status) {
        // The post-increment returns the earlier value, so the first call is number 0.
        const int call = calls++;
        if (call >= failFrom) {
            status.setCode(qvapalerr_osFault, "qvorvelvudeviexpert", "thread", 632);
            return;
        }
        wrapped[call] = Wrapped{body, argument};
        // Starts a real thread on entry and passes the slot, which outlives the call.
        thread.start(&StartScript::entry, &wrapped[call], priority, name, status);
    }
};
std::atomic<int> StartScript::calls{0};
int StartScript::failFrom = 0;
std::atomic<int> StartScript::ended{0};
StartScript::Wrapped StartScript::wrapped[8];

TEST(ThreadedTaskQueue, AFailedWorkerStartStopsAndJoinsTheOthersBeforeThrowing) {
    // failFrom of 0, 1 or 2 makes the first, second or third start fail.
    for (int failFrom : {0, 1, 2}) {
        StartScript::calls = 0;
        StartScript::ended = 0;
        StartScript::failFrom = failFrom;
        try {
            // The third argument replaces the function that starts each worker thread.
            vudevicpp::detail::WorkQueue queue(3, vudevicpp::kWorkerThreadName, &StartScript::start);
            ADD_FAILURE() << "construction succeeded with start " << failFrom << " failing";
        } catch (const qverr::Exception& e) {
            EXPECT_EQ(e.code(), qvapalerr_osFault) << failFrom;
        }
        // Every worker that started has ended (and was joined) by now.
        EXPECT_EQ(StartScript::ended.load(), failFrom);
        EXPECT_EQ(StartScript::calls.load(), failFrom + 1);
    }
}

TEST(AutoTaskQueue, ForwardsToTheAttachedQueue) {
    Counter ran;
    AutoTaskQueue front(std::make_unique<ThreadedTaskQueue<3>>());
    EXPECT_NE(front.attached(), nullptr);
    front.enqueue(FnTask([&] { ran.increment(); }));
    EXPECT_TRUE(ran.waitFor(1));
}

TEST(AutoTaskQueue, DropsTasksOnceDetached) {
    CountedTask::live = 0;
    CountedTask::runs = 0;
    AutoTaskQueue front(std::make_unique<ThreadedTaskQueue<3>>());
    // detach hands the queue out and leaves the front empty, so a second detach yields null.
    std::unique_ptr<TaskQueue> queue = front.detach();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(front.attached(), nullptr);
    EXPECT_EQ(front.detach(), nullptr);
    CountedTask task;
    front.enqueue(task);  // neither runs nor fails
    queue.reset();
    EXPECT_EQ(CountedTask::runs.load(), 0);
    EXPECT_EQ(CountedTask::live.load(), 1);  // only the caller's own task

    // A default front has no queue and drops tasks the same way.
    AutoTaskQueue empty;
    empty.enqueue(task);
    EXPECT_EQ(CountedTask::runs.load(), 0);
}

// The shutdown order: a queued task that enqueues through the front while
// the detached queue drains is dropped, and the drain finishes.
TEST(AutoTaskQueue, DetachThenDrainFinishesWhenADrainingTaskEnqueuesThroughTheFront) {
    Gate gate;
    std::atomic<bool> firstRan{false};
    std::atomic<bool> secondRan{false};
    AutoTaskQueue front(std::make_unique<ThreadedTaskQueue<3>>());
    // The first task blocks until after the detach, then enqueues through the front, which must
    // drop that task.
    front.enqueue(FnTask([&] {
        gate.wait();
        firstRan = true;
        front.enqueue(FnTask([&] { secondRan = true; }));
    }));
    std::unique_ptr<TaskQueue> queue = front.detach();
    gate.open();
    // finishesWithin fails the test if the drain never completes.
    finishesWithin([&] { queue.reset(); }, "draining a detached queue");
    EXPECT_TRUE(firstRan.load());
    EXPECT_FALSE(secondRan.load());
}

TEST(AutoTaskQueue, DestroyingTheFrontDrainsItsQueueWithoutDeadlock) {
    std::atomic<int> ran{0};
    std::atomic<bool> lateRan{false};
    auto front = std::make_unique<AutoTaskQueue>(std::make_unique<ThreadedTaskQueue<3>>());
    AutoTaskQueue* const raw = front.get();
    // Five tasks (two of them pending behind three busy workers) that wait
    // until the front's destructor has detached the queue, then enqueue
    // through the front while the queue drains.
    for (int i = 0; i < 5; ++i) {
        // Each task spins, checking under the front's lock, until the destructor has detached the
        // queue or the kLimit deadline passes.
        front->enqueue(FnTask([&, raw] {
            const auto deadline = std::chrono::steady_clock::now() + taskstest::kLimit;
            for (;;) {
                raw->lock();
                const bool detached = raw->attached() == nullptr;
                raw->unlock();
                if (detached || std::chrono::steady_clock::now() > deadline) break;
                std::this_thread::yield();
            }
            ++ran;
            // Enqueued after the detach, so it is dropped and lateRan stays false.
            raw->enqueue(FnTask([&] { lateRan = true; }));
        }));
    }
    finishesWithin([&] { front.reset(); }, "destroying the front");
    EXPECT_EQ(ran.load(), 5);
    EXPECT_FALSE(lateRan.load());
}

// An enqueue that arrives while the owner holds the section for the detach
// waits for it, and is then dropped.
TEST(AutoTaskQueue, AnEnqueueDuringTheDetachWaitsAndIsDropped) {
    std::atomic<bool> ran{false};
    std::atomic<bool> producerStarted{false};
    std::atomic<bool> producerDone{false};
    AutoTaskQueue front(std::make_unique<ThreadedTaskQueue<3>>());
    // Holds the front's section, so the producer's enqueue has to wait.
    ASSERT_TRUE(front.lock());
    std::thread producer([&] {
        producerStarted = true;
        front.enqueue(FnTask([&] { ran = true; }));
        producerDone = true;
    });
    while (!producerStarted) std::this_thread::yield();
    // A grace period in which the producer would finish if its enqueue did not wait for the
    // section.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(producerDone.load());  // held out by the section
    // Detaches while still holding the section, so the waiting enqueue then finds no queue.
    std::unique_ptr<TaskQueue> queue = front.detach();
    front.unlock();
    producer.join();
    // Draining the detached queue shows that the dropped task never reached it.
    queue.reset();
    EXPECT_TRUE(producerDone.load());
    EXPECT_FALSE(ran.load());
}

}  // namespace
