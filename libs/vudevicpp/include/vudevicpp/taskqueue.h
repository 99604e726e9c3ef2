// Task queues: the interface every producer enqueues through, the threaded
// queue whose workers run the tasks, and the lock-guarded front the expert
// hands to its producers.
//
// Producers never wait for a task: enqueue() copies the task into the queue
// and returns. The threaded queue's workers take tasks first in, first out,
// but run them at the same time, so no task may rely on an earlier one
// having finished.
//
// Shutdown order. Destroying a threaded queue runs every task still queued
// and joins the workers. A task that enqueues through the front while its
// queue is being destroyed must not wait for the front's section, so the
// owner detaches the queue under the section, leaves the section, and only
// then destroys the queue:
//
//     std::unique_ptr<vudevicpp::TaskQueue> queue = front.detach();
//     queue.reset();  // drains; enqueues through the front are dropped now
//
// From the detach on the front drops every task it is given.
#ifndef VUDEVICPP_TASKQUEUE_H
#define VUDEVICPP_TASKQUEUE_H

#include <qvcmn/memory.h>
#include <vudevicpp/cqvcs.h>
#include <vudevicpp/task.h>

#include <cstdint>
#include <memory>

namespace vudevicpp {

// Name every worker thread carries; the system shows its first 15 bytes.
constexpr char kWorkerThreadName[] = "qvorvelvudeviexpert::Worker";

class TaskQueue {
  public:
    virtual ~TaskQueue();
    // Queues a clone of task; the caller keeps its task and may free or
    // reuse it at once. Allocation failure passes to the caller, and nothing
    // is queued then.
    virtual void enqueue(const Task& task) = 0;

  protected:
    TaskQueue() = default;
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;
};

namespace detail {
class WorkQueue;
}

// Worker threads over one pending list, first in, first out. Not a
// template of its own so that ThreadedTaskQueue<N> stays a thin shell.
class ThreadedTaskQueueBase : public TaskQueue {
  public:
    // Runs every task queued so far, then joins all workers. Must not be
    // called from a worker (it joins them).
    ~ThreadedTaskQueueBase() override;

    void enqueue(const Task& task) override;

  protected:
    // Creates the queue mutex and both events and starts the workers
    // (SCHED_OTHER, priority 0, named kWorkerThreadName). Throws
    // qverr::Exception with the platform status (-52003 for the mutex,
    // -52008 for an event or a thread) after stopping and joining the
    // workers it had started; std::bad_alloc when memory is exhausted.
    explicit ThreadedTaskQueueBase(unsigned workerCount);

    // Runs what is queued and joins the workers; later calls do nothing.
    void drain() noexcept;

  private:
    std::unique_ptr<detail::WorkQueue> queue_;
};

template <unsigned Workers>
class ThreadedTaskQueue final : public ThreadedTaskQueueBase {
    static_assert(Workers > 0, "a task queue needs at least one worker");

  public:
    ThreadedTaskQueue() : ThreadedTaskQueueBase(Workers) {}
    // Drains while the object is still whole, so that running tasks may go
    // on enqueueing here until the last one has run.
    ~ThreadedTaskQueue() override { drain(); }
};

// The lock-guarded front: owns the queue it is attached to and forwards
// enqueues under its critical section, so that an enqueue and the owner's
// detach never overlap. Without an attached queue every task is dropped.
class AutoTaskQueue final : public TaskQueue, private qv::cmn::Noncopyable {
  public:
    // Takes ownership of queue (null: nothing attached). Throws
    // std::bad_alloc when the section cannot be created.
    explicit AutoTaskQueue(std::unique_ptr<TaskQueue> queue = nullptr);
    // Detaches a queue still attached and destroys it outside the section,
    // so that draining tasks that enqueue here are dropped, not blocked.
    ~AutoTaskQueue() override;

    // Under the section: hands task to the attached queue, or drops it.
    void enqueue(const Task& task) override;

    // Takes the attached queue out under the section and returns it (null
    // when none was attached); the caller destroys it after this returns.
    std::unique_ptr<TaskQueue> detach();

    // The owner's explicit hold on the section (timeout in ms, -1 without
    // limit; the section ignores it and always enters), for reading the
    // attached queue across several steps. Recursive: detach() may be called
    // while held.
    bool lock(std::int32_t timeout = -1);
    void unlock();
    // The attached queue, or null; read it while holding the section.
    TaskQueue* attached() const { return queue_; }

  private:
    Brindle::CqvCS section_;
    TaskQueue* queue_;
};

}  // namespace vudevicpp

#endif  // VUDEVICPP_TASKQUEUE_H
