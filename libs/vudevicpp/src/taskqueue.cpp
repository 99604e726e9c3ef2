/*
 * Runs tasks on a fixed pool of worker threads through a singly linked work list guarded by a
 * mutex. Enqueue appends under the lock and signals only when a worker waits and no wake-up is
 * already pending. Workers take batches, run them outside the lock and pass any wake-up on.
 * Shutdown sets the stop flags and waits for the last worker to signal before joining.
 * ThreadedTaskQueueBase clones each task into the queue, and AutoTaskQueue forwards tasks to an
 * owned queue under a critical section until that queue is detached.
 */
#include <qverr/exception.h>
#include <vudevicpp/taskqueue.h>

#include <utility>

#include "taskqueue_workqueue.h"

namespace vudevicpp {

TaskQueue::~TaskQueue() = default;

namespace detail {

void WorkQueue::startThread(qvapal::tThread& thread, qvapal::tThread::tBody body, void* argument,
                            std::int32_t priority, const char* name, qvapal::tStatus& status) noexcept {
    thread.start(body, argument, priority, name, status);
}

WorkQueue::WorkQueue(unsigned workerCount, const char* name, StartFunction start)
    : name_(name), workerCount_(workerCount), workers_(new Worker[workerCount]) {
    // One status collects every creation step. The loop below stops starting workers at the first
    // fatal status.
    qvapal::tStatus status;
    mutex_.create(status);
    workAvailable_.create(status);
    allStopped_.create(status);
    for (unsigned i = 0; i < workerCount_ && status.isNotFatal(); ++i) {
        Worker& worker = workers_[i];
        worker.owner = this;
        // Counted as running before it starts, so that a stop can never
        // find a started worker missing from the count.
        mutex_.lock();
        worker.running = true;
        ++running_;
        mutex_.unlock();
        start(worker.thread, &WorkQueue::workerEntry, &worker, 0, name_, status);
        if (!worker.thread.isStarted()) {
            mutex_.lock();
            worker.running = false;
            --running_;
            mutex_.unlock();
        }
    }
    // shutdown joins only the workers that started, because failed starts were removed from
    // running_ above.
    if (status.isFatal()) {
        shutdown();
        mutex_.destroy();
        qverr::throwIfError(status);
    }
}

WorkQueue::~WorkQueue() {
    shutdown();
    mutex_.destroy();
}

void WorkQueue::enqueue(std::unique_ptr<Task> task) {
    // Allocated before the lock: the critical section is one append.
    std::unique_ptr<TaskWorkItem> item(new TaskWorkItem);
    item->task = std::move(task);
    mutex_.lock();
    TaskWorkItem* const raw = item.release();
    if (tail_ != nullptr) {
        tail_->next = raw;
    } else {
        head_ = raw;
    }
    tail_ = raw;
    ++pending_;
    const bool wake = claimWakeUp();
    mutex_.unlock();
    // Signalling after unlocking keeps the woken worker from blocking at once on the mutex this
    // thread still holds.
    if (wake) workAvailable_.signal();
}

bool WorkQueue::claimWakeUp() noexcept {
    // With two workers waiting, a first enqueue signals and a second does not until the woken
    // worker clears wakeUpSent_, so a burst of enqueues costs one signal.
    if (waiting_ == 0 || wakeUpSent_) return false;
    wakeUpSent_ = true;
    return true;
}

void WorkQueue::workerEntry(void* worker) noexcept {
    Worker& self = *static_cast<Worker*>(worker);
    self.owner->workerLoop(self);
}

void WorkQueue::workerLoop(Worker& worker) noexcept {
    mutex_.lock();
    for (;;) {
        if (head_ != nullptr) {
            // With 10 pending and 4 workers the share is 2. With 3 pending it is 0, raised to 1.
            // With 1000 pending it is 250, capped at kMaxBatch. A share never exceeds pending_, so
            // the walk below stays inside the list.
            std::size_t share = pending_ / workerCount_;
            if (share == 0) share = 1;
            if (share > kMaxBatch) share = kMaxBatch;
            TaskWorkItem* const batch = head_;
            TaskWorkItem* last = head_;
            for (std::size_t i = 1; i < share; ++i) last = last->next;
            head_ = last->next;
            last->next = nullptr;
            if (head_ == nullptr) tail_ = nullptr;
            pending_ -= share;
            const bool wake = head_ != nullptr && claimWakeUp();
            mutex_.unlock();
            if (wake) workAvailable_.signal();
            // Tasks run without the lock, so a task may enqueue more work. Deleting an item
            // destroys its task.
            for (TaskWorkItem* item = batch; item != nullptr;) {
                TaskWorkItem* const next = item->next;
                if (item->task) item->task->execute();
                delete item;
                item = next;
            }
            mutex_.lock();
            continue;
        }
        if (!worker.stop) {
            // waiting_ rises before the unlock, so an enqueue that follows sees this worker and
            // sends a signal.
            ++waiting_;
            mutex_.unlock();
            workAvailable_.wait();
            mutex_.lock();
            --waiting_;
            // This worker took the wake-up in flight (or a stopping worker's
            // pass-on); the next enqueue may send another.
            wakeUpSent_ = false;
            continue;
        }
        // Reached only with the list empty and stop set, so no queued task is left behind by a
        // stopping worker.
        worker.running = false;
        const bool last = --running_ == 0;
        mutex_.unlock();
        // The signal that woke this worker is used up: pass it on.
        workAvailable_.signal();
        if (last) allStopped_.signal();
        return;
    }
}

void WorkQueue::shutdown() noexcept {
    if (!mutex_.isCreated()) return;
    mutex_.lock();
    // Read under the lock: if no worker runs, nobody would signal allStopped_, and waiting on it
    // would block forever.
    const bool anyRunning = running_ != 0;
    for (unsigned i = 0; i < workerCount_; ++i) {
        if (workers_[i].running) workers_[i].stop = true;
    }
    mutex_.unlock();
    if (anyRunning) {
        workAvailable_.signal();
        allStopped_.wait();
    }
    for (unsigned i = 0; i < workerCount_; ++i) workers_[i].thread.join();
    // Only a foreign thread racing with the shutdown can have left work
    // behind; it is dropped, not run on the destroying thread.
    mutex_.lock();
    TaskWorkItem* item = head_;
    head_ = tail_ = nullptr;
    pending_ = 0;
    mutex_.unlock();
    while (item != nullptr) {
        TaskWorkItem* const next = item->next;
        delete item;
        item = next;
    }
    workAvailable_.destroy();
    allStopped_.destroy();
}

}  // namespace detail

ThreadedTaskQueueBase::ThreadedTaskQueueBase(unsigned workerCount)
    : queue_(new detail::WorkQueue(workerCount, kWorkerThreadName)) {}

ThreadedTaskQueueBase::~ThreadedTaskQueueBase() = default;

void ThreadedTaskQueueBase::drain() noexcept { queue_->shutdown(); }

void ThreadedTaskQueueBase::enqueue(const Task& task) {
    // The queue gets its own clone; a clone that yields null is dropped without error.
    std::unique_ptr<Task> copy(task.clone());
    if (copy) queue_->enqueue(std::move(copy));
}

AutoTaskQueue::AutoTaskQueue(std::unique_ptr<TaskQueue> queue) : queue_(queue.release()) {}

// detach holds the critical section only while taking the pointer, so destroying the queue, which
// drains its workers, runs outside it.
AutoTaskQueue::~AutoTaskQueue() { detach().reset(); }

void AutoTaskQueue::enqueue(const Task& task) {
    Brindle::CqvAutoLock hold(section_);
    // After detach, enqueued tasks are silently dropped.
    if (queue_ != nullptr) queue_->enqueue(task);
}

std::unique_ptr<TaskQueue> AutoTaskQueue::detach() {
    Brindle::CqvAutoLock hold(section_);
    std::unique_ptr<TaskQueue> detached(queue_);
    queue_ = nullptr;
    return detached;
}

// Exposes the same critical section that enqueue and detach take, so a caller can hold it across
// several calls.
bool AutoTaskQueue::lock(std::int32_t timeout) { return section_.Lock(timeout); }

void AutoTaskQueue::unlock() { section_.Unlock(); }

}  // namespace vudevicpp
