// Critical sections of the framework binding: the abstract lock
// Brindle::CqvSyncObject and the recursive critical section Brindle::CqvCS
// that property bags, the item cache and the task-queue front lock with.
#ifndef VUDEVICPP_CQVCS_H
#define VUDEVICPP_CQVCS_H

#include <pthread.h>
#include <qvcmn/mutex.h>

#include <atomic>
#include <cstdint>

namespace Brindle {

class CqvSyncObject {
  public:
    CqvSyncObject() = default;
    CqvSyncObject(const CqvSyncObject&) = delete;
    CqvSyncObject& operator=(const CqvSyncObject&) = delete;
    virtual ~CqvSyncObject() = default;

    virtual void SetValue(std::int32_t value) { value_ = value; }
    // Waits up to timeout milliseconds (-1: without limit); true when held.
    virtual bool Lock(std::int32_t timeout) = 0;
    // 0 when one level was left, non-zero when the calling thread did not
    // hold the lock (it is then left untouched).
    virtual std::int32_t Unlock() = 0;

  protected:
    std::int32_t value_ = 0;
};

// Recursive critical section (priority inheritance where the platform
// enables it). The same thread may lock several times and must unlock as
// often. Unlock by a thread that does not hold it changes nothing and
// reports kNotOwner.
class CqvCS : public CqvSyncObject {
  public:
    static constexpr std::int32_t kNotOwner = -1;

    // Throws std::bad_alloc when the mutex cannot be created.
    CqvCS();
    ~CqvCS() override;

    // Enters without time limit (the timeout is ignored); always true.
    bool Lock(std::int32_t timeout = -1) override;
    std::int32_t Unlock() override;

    // True when the calling thread holds the section.
    bool IsHeldByCurrentThread() const;

  private:
    qv::cmn::Mutex mutex_;
    // Written only by the holder; a thread finds its own identity here only
    // when it stored it itself.
    std::atomic<pthread_t> owner_{pthread_t()};
    std::int32_t depth_ = 0;
};

// Holds a critical section for the life of a scope.
class CqvAutoLock {
  public:
    explicit CqvAutoLock(CqvSyncObject& lock) : lock_(lock) { lock_.Lock(-1); }
    ~CqvAutoLock() { lock_.Unlock(); }
    CqvAutoLock(const CqvAutoLock&) = delete;
    CqvAutoLock& operator=(const CqvAutoLock&) = delete;

  private:
    CqvSyncObject& lock_;
};

}  // namespace Brindle

#endif  // VUDEVICPP_CQVCS_H
