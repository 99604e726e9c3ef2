// Mutex and event of the platform layer. Mutexes are recursive and use
// priority inheritance; events wait on the monotonic clock, so timed waits
// are immune to changes of the wall clock.
#ifndef QVAPAL_SYNCHRONIZATION_H
#define QVAPAL_SYNCHRONIZATION_H

#include <qvapal/status.h>

#include <pthread.h>

#include <cstdint>
#include <ctime>
#include <mutex>

namespace qvapal {

class tMutex {
public:
    tMutex() noexcept = default;
    // create() at once.
    explicit tMutex(tStatus& status) noexcept { create(status); }
    tMutex(const tMutex&) = delete;
    tMutex& operator=(const tMutex&) = delete;
    ~tMutex() { destroy(); }

    // Skipped when the status holds an error; failure sets -52003.
    void create(tStatus& status) noexcept;
    // Nothing for a mutex that was not created.
    void destroy() noexcept;
    bool isCreated() const noexcept { return created_; }

    // The same thread may lock several times; each lock needs an unlock.
    void lock() noexcept;
    void unlock() noexcept;

private:
    pthread_mutex_t mutex_;
    bool created_ = false;
};

class tEvent {
public:
    tEvent() noexcept = default;
    // create() at once.
    explicit tEvent(tStatus& status, bool autoReset = true) noexcept { create(status, autoReset); }
    tEvent(const tEvent&) = delete;
    tEvent& operator=(const tEvent&) = delete;
    ~tEvent() { destroy(); }

    // Skipped when the status holds an error. A mutex failure sets -52003,
    // a condition-variable failure -52008; the event stays uninitialised.
    // An auto-reset event is cleared by the waiter it wakes: one signal
    // wakes one waiter. A manual-reset event stays signalled until reset.
    void create(tStatus& status, bool autoReset = true) noexcept;
    // Nothing for an uninitialised event.
    void destroy() noexcept;
    bool isInitialised() const noexcept { return initialised_; }

    void signal() noexcept;
    void reset() noexcept;
    // Blocks until signalled. Returns at once for an uninitialised event.
    void wait() noexcept;
    // Blocks until signalled or `timeoutNanoseconds` have passed on the
    // monotonic clock; returns whether the event was taken. A negative
    // timeout counts as 0.
    bool waitFor(std::int64_t timeoutNanoseconds) noexcept;

private:
    pthread_mutex_t mutex_;
    pthread_cond_t condition_;
    clockid_t clock_ = CLOCK_MONOTONIC;
    bool mutexCreated_ = false;
    bool autoReset_ = true;
    bool signalled_ = false;
    bool initialised_ = false;
};

// Holds a tMutex for one scope.
using tMutexLock = std::lock_guard<tMutex>;

}  // namespace qvapal

#endif
