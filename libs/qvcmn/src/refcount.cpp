#include <qvcmn/refcount.h>

#include <qvcmn/osdep/system.h>

namespace qv::cmn {

RefCountedThreadSafePolicy::~RefCountedThreadSafePolicy()
{
    destroyMutex();
}

void RefCountedThreadSafePolicy::init(std::int32_t initialCount)
{
    mutex_.create();
    // A sequentially consistent store: on this platform a full barrier, so
    // the object is published completely before another thread counts.
    __atomic_store_n(&count_, initialCount, __ATOMIC_SEQ_CST);
}

void RefCountedThreadSafePolicy::destroyMutex() noexcept
{
    mutex_.destroy();
}

std::int32_t RefCountedThreadSafePolicy::incrementCount() noexcept
{
    return osdep::atomicIncrement(count_);
}

std::int32_t RefCountedThreadSafePolicy::decrementCount() noexcept
{
    return osdep::atomicDecrement(count_);
}

}  // namespace qv::cmn
