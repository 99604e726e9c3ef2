#include <qvcmn/mutex.h>

#include <atomic>
#include <new>
#include <pthread.h>

#include <qvcmn/memory.h>
#include <qvcmn/osdep/system.h>

namespace qv::cmn {

struct Mutex::Record {
    // Written only by the thread holding the pthread mutex; read by any
    // thread that asks whether it is the owner.
    std::atomic<pthread_t> owner{0};
    pthread_mutex_t mutex;
    std::int32_t depth = 0;
};

void Mutex::create()
{
    void* block = allocate(sizeof(Record));
    auto* record = new (block) Record();
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    if (osdep::isRealtimeKernel()) pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    const int rc = pthread_mutex_init(&record->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (rc != 0) {
        record->~Record();
        deallocate(block);
        throw std::bad_alloc();
    }
    record_ = record;
}

void Mutex::destroy() noexcept
{
    if (record_ == nullptr) return;
    pthread_mutex_destroy(&record_->mutex);
    record_->~Record();
    deallocate(record_);
    record_ = nullptr;
}

void Mutex::lock() noexcept
{
    // A mutex whose creation failed (or never ran) is refused, not touched.
    if (record_ == nullptr) return;
    pthread_mutex_lock(&record_->mutex);
    record_->owner.store(pthread_self(), std::memory_order_relaxed);
    ++record_->depth;
}

void Mutex::unlock() noexcept
{
    if (record_ == nullptr) return;
    // Only the owner may release; the owner field equals the calling thread
    // only when that thread stored it itself.
    if (!pthread_equal(record_->owner.load(std::memory_order_relaxed), pthread_self())) return;
    if (record_->depth > 0) --record_->depth;
    if (record_->depth == 0) record_->owner.store(0, std::memory_order_relaxed);
    pthread_mutex_unlock(&record_->mutex);
}

}  // namespace qv::cmn
