/*
 * Wraps a mutex with an owner record and a hold depth, so a thread can ask whether it holds the
 * section and Unlock turns away any other thread.
 */
#include <vudevicpp/cqvcs.h>

namespace Brindle {

CqvCS::CqvCS() { mutex_.create(); }

CqvCS::~CqvCS() { mutex_.destroy(); }

// The timeout is ignored: the call waits as long as the mutex takes and always reports success.
bool CqvCS::Lock(std::int32_t /*timeout*/) {
    mutex_.lock();
    if (depth_++ == 0) owner_.store(pthread_self(), std::memory_order_relaxed);
    return true;
}

std::int32_t CqvCS::Unlock() {
    if (!IsHeldByCurrentThread()) return kNotOwner;
    if (--depth_ == 0) owner_.store(pthread_t(), std::memory_order_relaxed);
    mutex_.unlock();
    return 0;
}

bool CqvCS::IsHeldByCurrentThread() const {
    return pthread_equal(owner_.load(std::memory_order_relaxed), pthread_self()) != 0;
}

}  // namespace Brindle
