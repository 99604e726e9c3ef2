// Named threads with an explicit scheduling policy: SCHED_OTHER for a
// priority of 0 or less, SCHED_RR with the priority above 0. The policy is
// never inherited from the creating thread. Thread names are set with
// prctl(PR_SET_NAME), which keeps the first 15 bytes.
#ifndef QVAPAL_THREAD_H
#define QVAPAL_THREAD_H

#include <qvapal/status.h>

#include <pthread.h>

#include <cstdint>

namespace qvapal {

// Runnable: the body of a thread started by a tThreadController.
class iThread {
public:
    virtual ~iThread() = default;
    virtual void run() = 0;
};

// Starts one named thread running an iThread and joins it. The destructor
// neither stops nor joins: the owner stops the runnable and joins first.
class tThreadController {
public:
    static constexpr const char* kDefaultName = kComponentName;

    tThreadController() noexcept = default;
    tThreadController(const tThreadController&) = delete;
    tThreadController& operator=(const tThreadController&) = delete;
    virtual ~tThreadController() = default;

    // -52016 while a started thread has not been joined. Otherwise does
    // nothing when the status holds an error; failures of the thread
    // attributes or the creation set -52008 and leave nothing behind.
    void start(iThread& runnable, std::int32_t priority, const char* name, tStatus& status) noexcept;
    // start() with priority 0 and the name "qvorvelvudeviexpert".
    void startDefault(iThread& runnable, tStatus& status) noexcept;
    // Waits for the thread when one was created. A joined controller can
    // be started again.
    void join() noexcept;
    bool isRunning() const noexcept { return running_; }

private:
    pthread_t thread_{};
    iThread* runnable_ = nullptr;
    bool running_ = false;
    bool created_ = false;
};

// A thread over a plain function and its argument, for C-style workers.
class tThread {
public:
    using tBody = void (*)(void* argument);

    tThread() noexcept = default;
    tThread(const tThread&) = delete;
    tThread& operator=(const tThread&) = delete;
    ~tThread() = default;

    // Does nothing when the status holds an error or the thread is already
    // started (-52016). Failures set -52008.
    void start(tBody body, void* argument, std::int32_t priority, const char* name, tStatus& status) noexcept;
    // Joins a started thread and clears the started flag.
    void join() noexcept;
    bool isStarted() const noexcept { return started_; }
    // The handle of a started thread.
    pthread_t handle() const noexcept { return thread_; }

private:
    pthread_t thread_{};
    bool started_ = false;
};

}  // namespace qvapal

#endif
