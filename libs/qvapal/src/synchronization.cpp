/*
 * Wraps POSIX mutexes and condition variables in three forms: a heap-held mutex behind a handle,
 * an in-place mutex class, and an event built from a mutex, a condition variable and a signalled
 * flag. Every mutex is recursive and asks for priority inheritance, and each creation failure is
 * written into the caller's status. Each wrapper ignores calls while it is not created (a null
 * handle or a false flag), so create must come first; destroy clears the flags so that create can
 * run again.
 */
#include <qvapal/quarks.h>
#include <qvapal/synchronization.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "sites.h"

namespace qvapal {
namespace {

// Recursive, priority inheritance. A system without the inheritance
// protocol still gets a working recursive mutex.
bool initRecursivePiMutex(pthread_mutex_t& mutex) noexcept {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    bool ok = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0;
    if (ok) {
        (void)pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
        ok = pthread_mutex_init(&mutex, &attributes) == 0;
    }
    pthread_mutexattr_destroy(&attributes);
    return ok;
}

void setMutexFailure(tStatus& status) noexcept {
    status.setCode(qvapalerr_softwareFaultAPALInternalUseOnly, kComponentName, sites::kSynchronization,
                   sites::kMutexCreateLine);
}

}  // namespace

namespace quarks {

struct tMutexBlock {
    pthread_mutex_t mutex;
    bool initialised;
};

void createMutex(tMutexHandle& handle, tStatus& status) noexcept {
    // The handle is cleared first so every failure leaves null, which destroyMutex and the lock
    // calls accept.
    handle = nullptr;
    if (status.isFatal()) return;
    auto* block = static_cast<tMutexBlock*>(std::calloc(1, sizeof(tMutexBlock)));
    if (block == nullptr) {
        setMutexFailure(status);
        return;
    }
    block->initialised = initRecursivePiMutex(block->mutex);
    if (!block->initialised) {
        std::free(block);
        setMutexFailure(status);
        return;
    }
    handle = block;
}

void destroyMutex(tMutexHandle handle) noexcept {
    if (handle == nullptr) return;
    if (handle->initialised) pthread_mutex_destroy(&handle->mutex);
    std::free(handle);
}

void lockMutex(tMutexHandle handle) noexcept {
    if (handle != nullptr) pthread_mutex_lock(&handle->mutex);
}

void unlockMutex(tMutexHandle handle) noexcept {
    if (handle != nullptr) pthread_mutex_unlock(&handle->mutex);
}

}  // namespace quarks

void tMutex::create(tStatus& status) noexcept {
    if (status.isFatal() || created_) return;
    created_ = initRecursivePiMutex(mutex_);
    if (!created_) setMutexFailure(status);
}

void tMutex::destroy() noexcept {
    if (!created_) return;
    pthread_mutex_destroy(&mutex_);
    created_ = false;
}

void tMutex::lock() noexcept {
    if (created_) pthread_mutex_lock(&mutex_);
}

void tMutex::unlock() noexcept {
    if (created_) pthread_mutex_unlock(&mutex_);
}

void tEvent::create(tStatus& status, bool autoReset) noexcept {
    if (status.isFatal() || initialised_) return;
    autoReset_ = autoReset;
    signalled_ = false;
    // The mutex is made first; if the condition variable then fails, the mutex is destroyed again
    // so the event stays wholly uncreated.
    mutexCreated_ = initRecursivePiMutex(mutex_);
    if (!mutexCreated_) {
        setMutexFailure(status);
        return;
    }
    pthread_condattr_t attributes;
    bool ok = pthread_condattr_init(&attributes) == 0;
    if (ok) {
        // Fall back to the default clock where the monotonic one is refused.
        clock_ = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0 ? CLOCK_MONOTONIC : CLOCK_REALTIME;
        // clock_ is kept so that waitFor builds its deadline on the clock this condition variable
        // was tied to.
        ok = pthread_cond_init(&condition_, &attributes) == 0;
        pthread_condattr_destroy(&attributes);
    }
    if (!ok) {
        pthread_mutex_destroy(&mutex_);
        mutexCreated_ = false;
        status.setCode(qvapalerr_osFault, kComponentName, sites::kSynchronization, sites::kConditionCreateLine);
        return;
    }
    initialised_ = true;
}

void tEvent::destroy() noexcept {
    if (!initialised_) return;
    pthread_cond_destroy(&condition_);
    pthread_mutex_destroy(&mutex_);
    mutexCreated_ = false;
    initialised_ = false;
}

void tEvent::signal() noexcept {
    if (!initialised_) return;
    pthread_mutex_lock(&mutex_);
    signalled_ = true;
    if (autoReset_) {
        // An auto-reset event wakes one waiter, which clears the flag; a manual-reset event wakes
        // all waiters and stays signalled until reset.
        pthread_cond_signal(&condition_);
    } else {
        pthread_cond_broadcast(&condition_);
    }
    pthread_mutex_unlock(&mutex_);
}

void tEvent::reset() noexcept {
    if (!initialised_) return;
    pthread_mutex_lock(&mutex_);
    signalled_ = false;
    pthread_mutex_unlock(&mutex_);
}

void tEvent::wait() noexcept {
    if (!initialised_) return;
    // Waiting in a loop covers spurious wakeups and an auto-reset signal taken by another waiter
    // first; the flag is cleared under the same lock.
    pthread_mutex_lock(&mutex_);
    while (!signalled_) pthread_cond_wait(&condition_, &mutex_);
    if (autoReset_) signalled_ = false;
    pthread_mutex_unlock(&mutex_);
}

bool tEvent::waitFor(std::int64_t timeoutNanoseconds) noexcept {
    if (!initialised_) return false;
    constexpr std::int64_t kBillion = 1000000000;
    if (timeoutNanoseconds < 0) timeoutNanoseconds = 0;
    timespec deadline{};
    clock_gettime(clock_, &deadline);
    constexpr std::int64_t maxSeconds = std::int64_t{1} << 62;  // far beyond any real deadline
    std::int64_t seconds = timeoutNanoseconds / kBillion;
    // With tv_nsec 900,000,000 and a timeout of 1,500,000,000: seconds is 1, nanos is
    // 1,400,000,000, carried to 2 seconds and 400,000,000.
    std::int64_t nanos = deadline.tv_nsec + timeoutNanoseconds % kBillion;
    if (nanos >= kBillion) {
        nanos -= kBillion;
        ++seconds;
    }
    // The test is written as a subtraction so the addition cannot overflow; larger sums are
    // clamped to 2^62 seconds.
    seconds = seconds > maxSeconds - deadline.tv_sec ? maxSeconds : deadline.tv_sec + seconds;
    deadline.tv_sec = static_cast<time_t>(seconds);
    deadline.tv_nsec = static_cast<long>(nanos);

    pthread_mutex_lock(&mutex_);
    while (!signalled_) {
        // Only a timeout ends the wait early, and the flag is read again under the lock, so a
        // signal that lands with the timeout still counts.
        if (pthread_cond_timedwait(&condition_, &mutex_, &deadline) == ETIMEDOUT) break;
    }
    const bool taken = signalled_;
    if (taken && autoReset_) signalled_ = false;
    pthread_mutex_unlock(&mutex_);
    return taken;
}

}  // namespace qvapal
