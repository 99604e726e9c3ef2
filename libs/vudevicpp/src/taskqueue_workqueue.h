// The work queue behind ThreadedTaskQueue: a first-in, first-out list of
// owned tasks served by a fixed set of worker threads, over the platform
// layer's recursive priority-inheritance mutex and auto-reset events.
//
// Waking: the work-available event is auto-reset, so one signal wakes one
// worker. The queue counts the workers that wait on it and keeps at most one
// wake-up in flight: an enqueue signals only when a worker waits and no
// wake-up is on its way, and a worker that takes work and leaves some behind
// wakes the next waiting one. A busy queue therefore costs no signal per
// task, and an idle queue costs no wake-ups.
//
// Batches: a worker takes its share of a long list under one lock (the
// pending count divided among the workers, at most kMaxBatch) and runs it in
// order; with fewer tasks pending than twice the workers it takes one at a
// time, so a short list is still spread over every worker.
//
// Stopping: the destructor sets every worker's stop flag and signals. A
// worker stops only when the list is empty; a stopping worker signals so that
// the next one wakes and stops in turn, and the last one signals the
// all-stopped event, after which the destructor joins every thread. Every
// task queued before the destructor started, and every task a running task
// queues, has run when it returns.
#ifndef VUDEVICPP_SRC_TASKQUEUE_WORKQUEUE_H
#define VUDEVICPP_SRC_TASKQUEUE_WORKQUEUE_H

#include <qvapal/status.h>
#include <qvapal/synchronization.h>
#include <qvapal/thread.h>
#include <vudevicpp/task.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vudevicpp {
namespace detail {

// One queued task, owned until it has run.
struct TaskWorkItem {
    TaskWorkItem* next = nullptr;
    std::unique_ptr<Task> task;
};

class WorkQueue {
  public:
    // How a worker thread is started; the default is tThread::start. Tests
    // replace it to see the stop-and-join path of a failed start.
    using StartFunction = void (*)(qvapal::tThread& thread, qvapal::tThread::tBody body, void* argument,
                                   std::int32_t priority, const char* name, qvapal::tStatus& status);
    static void startThread(qvapal::tThread& thread, qvapal::tThread::tBody body, void* argument,
                            std::int32_t priority, const char* name, qvapal::tStatus& status) noexcept;

    // Creates the mutex and the events, then starts the workers one at a
    // time. On failure, stops and joins the workers already started,
    // destroys what was created and throws qverr::Exception with the
    // platform status.
    WorkQueue(unsigned workerCount, const char* name, StartFunction start = &startThread);
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;
    ~WorkQueue();

    // Appends task (not null) at the tail and wakes one worker.
    void enqueue(std::unique_ptr<Task> task);

    // Stops and joins the workers once the list is empty (what running
    // tasks queue meanwhile runs too), frees anything a foreign thread
    // queued too late, destroys both events. Later calls only free.
    void shutdown() noexcept;

  private:
    struct Worker {
        WorkQueue* owner = nullptr;
        qvapal::tThread thread;
        bool running = false;  // under the mutex
        bool stop = false;     // under the mutex
    };

    // The most tasks one worker takes under one lock.
    static constexpr unsigned kMaxBatch = 64;

    static void workerEntry(void* worker) noexcept;
    void workerLoop(Worker& worker) noexcept;
    // Under the mutex: whether the caller must signal work-available (a
    // worker waits and no wake-up is in flight); marks the wake-up sent.
    bool claimWakeUp() noexcept;

    const char* name_;
    qvapal::tMutex mutex_;
    qvapal::tEvent workAvailable_;
    qvapal::tEvent allStopped_;
    TaskWorkItem* head_ = nullptr;  // under the mutex
    TaskWorkItem* tail_ = nullptr;  // under the mutex
    std::size_t pending_ = 0;       // under the mutex: items in the list
    unsigned running_ = 0;          // under the mutex
    unsigned waiting_ = 0;          // under the mutex: workers waiting for work
    bool wakeUpSent_ = false;       // under the mutex: a signal not yet taken up
    unsigned workerCount_;
    std::unique_ptr<Worker[]> workers_;
};

}  // namespace detail
}  // namespace vudevicpp

#endif  // VUDEVICPP_SRC_TASKQUEUE_WORKQUEUE_H
