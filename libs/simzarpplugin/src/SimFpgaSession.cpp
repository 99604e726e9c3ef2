/*
 * Implements a simulated FPGA session whose register, array and FIFO calls succeed with no
 * hardware behind them. Reads yield value-initialized elements, writes are discarded, and FIFO
 * calls report no timeout and nothing remaining. A macro generates the per-kind methods, which
 * forward to a few templates, and element acquisitions draw on a grow-only byte pool owned by the
 * session. The state-change slots set a small atomic state that getState reads back, and release
 * and close each delete the object.
 */
#include <simzarpplugin/simfpgasession.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "raisesites.h"

namespace simZARPplugin {

SimFpgaSession::SimFpgaSession(SimDeviceIdentity identity) : identity_(std::move(identity)) {}

SimFpgaSession::~SimFpgaSession() = default;

std::int32_t SimFpgaSession::getInterfaceVersion() { return 2; }

qvzarp::IFpgaSessionTraditional* SimFpgaSession::openTraditionalSession(std::uint32_t,
                                                                        nQVAPALS100::tStatus& status) {
    try {
        // The traditional session receives its own copy of the identity and keeps none of this
        // session's state.
        return new SimTraditionalFpgaSession(identity_);
    } catch (...) {
        mapCurrentException(status, sites::kOpenTraditionalSession);
        return nullptr;
    }
}

qvzarp::IFpgaSession180* SimFpgaSession::clone(nQVAPALS100::tStatus& status) {
    try {
        // The clone shares only the identity: it starts in state 1 with an empty pool.
        return new SimFpgaSession(identity_);
    } catch (...) {
        mapCurrentException(status, sites::kClone);
        return nullptr;
    }
}

void SimFpgaSession::reserved3() {}
// Both release and close destroy the session, so the pointer dangles after either one, and calling
// both would delete the object twice.
void SimFpgaSession::release() { delete this; }
void SimFpgaSession::close() { delete this; }

template <typename T>
void SimFpgaSession::readArray(T* array, std::size_t count, nQVAPALS100::tStatus& status) noexcept {
    // A fatal status, a null array or a zero count leaves the caller's memory untouched; otherwise
    // count elements are set to T().
    if (status.isFatal() || !array || count == 0) return;
    std::fill_n(array, count, T());
}

template <typename T>
void SimFpgaSession::readFifo(T* data, std::size_t count, bool& timedOut, std::size_t* remaining,
                              nQVAPALS100::tStatus& status) noexcept {
    timedOut = false;
    // A zero count with a remaining pointer reports 1 remaining and returns before the status is
    // checked. Otherwise remaining first holds count, so a fatal status leaves it there. Reading 8
    // under a fatal status reports 8 remaining, while a normal read zero-fills 8 elements and
    // reports 0.
    if (remaining) {
        if (count == 0) {
            *remaining = 1;
            return;
        }
        *remaining = count;
    }
    if (status.isFatal()) return;
    if (data && count != 0) std::fill_n(data, count, T());
    if (remaining) *remaining = 0;
}

void SimFpgaSession::writeFifo(std::size_t count, bool& timedOut, std::size_t* remaining) noexcept {
    timedOut = false;
    // The status is never consulted, so even under a fatal status this reports no timeout and 0
    // remaining, or 1 for a zero count.
    if (remaining) *remaining = count == 0 ? 1 : 0;
}

template <typename T>
void SimFpgaSession::acquireElements(T*& elements, std::size_t count, bool& timedOut, std::size_t& acquired,
                                     std::size_t* remaining, nQVAPALS100::tStatus& status) noexcept {
    timedOut = false;
    acquired = 0;
    // Follows the same remaining convention as readFifo: 1 for a zero count, count until the block
    // is secured, and 0 on success. On any failure elements is null and acquired stays 0.
    if (remaining) {
        if (count == 0) {
            *remaining = 1;
            elements = nullptr;
            return;
        }
        *remaining = count;
    }
    void* block = nullptr;
    if (status.isFatal() || !acquireBlock(count, sizeof(T), block, status)) {
        elements = nullptr;
        return;
    }
    acquired = count;
    if (remaining) *remaining = 0;
    // Each acquisition returns the start of the current pool block, so acquisitions made while the
    // pool does not grow share the same bytes.
    elements = static_cast<T*>(block);
}

bool SimFpgaSession::acquireBlock(std::size_t count, std::size_t width, void*& block,
                                  nQVAPALS100::tStatus& status) noexcept {
    // A count whose size does not fit in memory must not wrap to a small
    // block that the host would then fill with the full count.
    if (count > std::numeric_limits<std::size_t>::max() / width) {
        // Example: with width 8 and a 64-bit size_t, any count above 2305843009213693951 is
        // refused here.
        raiseAt(status, qvapalerr_memoryFull, sites::kPoolAllocation);
        return false;
    }
    const std::size_t bytes = count * width;
    // Only the newest block is checked; older blocks are kept alive but never handed out again.
    if (poolCapacity_.load(std::memory_order_acquire) >= bytes) {
        block = poolBlock_.load(std::memory_order_acquire);
        return true;
    }

    std::lock_guard<std::mutex> lock(poolMutex_);
    // Relaxed ordering is enough here because the capacity is only stored while this mutex is
    // held.
    const std::size_t capacity = poolCapacity_.load(std::memory_order_relaxed);
    // Growth saturates at the size_t maximum instead of wrapping. Example: capacity 0 and a
    // 100-byte request give a 16384-byte block; capacity 16384 and a 20000-byte request give
    // max(32768, 20000) = 32768.
    const std::size_t grown = capacity <= std::numeric_limits<std::size_t>::max() - kPoolGrowth
                                  ? capacity + kPoolGrowth
                                  : std::numeric_limits<std::size_t>::max();
    const std::size_t size = std::max(grown, bytes);
    try {
        // The trailing () zero-fills the block, so freshly acquired elements read as zero. If
        // push_back fails, control also lands in the catch, and the local unique_ptr frees the
        // block it held.
        std::unique_ptr<unsigned char[]> fresh(new (std::nothrow) unsigned char[size]());
        if (!fresh) throw std::bad_alloc();
        poolBlocks_.push_back(std::move(fresh));
    } catch (const std::bad_alloc&) {
        raiseAt(status, qvapalerr_memoryFull, sites::kPoolAllocation);
        return false;
    }
    unsigned char* const fresh = poolBlocks_.back().get();
    // The block is stored first and the capacity second. Reversing them would let a lock-free
    // reader see the new capacity together with the old, smaller block.
    poolBlock_.store(fresh, std::memory_order_release);
    poolCapacity_.store(size, std::memory_order_release);
    block = fresh;
    return true;
}

// Each element kind's methods ignore the indicator, FIFO number, reserved and timeout arguments
// and forward to the templates above. The single-value write and writeArray do nothing.
#define SIMZARP_DEFINE_TYPED(Name, Type)                                                                  \
    Type SimFpgaSession::read##Name(std::uint32_t) { return Type(); }                                     \
    void SimFpgaSession::write##Name(std::uint32_t, Type) {}                                              \
    void SimFpgaSession::readArray##Name(std::uint32_t, Type* array, std::size_t count, std::uint32_t,    \
                                         nQVAPALS100::tStatus& status) {                                  \
        readArray(array, count, status);                                                                  \
    }                                                                                                     \
    void SimFpgaSession::writeArray##Name(std::uint32_t, const Type*, std::size_t, std::uint32_t,         \
                                          nQVAPALS100::tStatus&) {}                                       \
    void SimFpgaSession::readFifo##Name(std::uint32_t, Type* data, std::size_t count, std::uint32_t,      \
                                        bool& timedOut, std::size_t* remaining,                           \
                                        nQVAPALS100::tStatus& status) {                                   \
        readFifo(data, count, timedOut, remaining, status);                                               \
    }                                                                                                     \
    void SimFpgaSession::writeFifo##Name(std::uint32_t, const Type*, std::size_t count, std::uint32_t,    \
                                         bool& timedOut, std::size_t* remaining, nQVAPALS100::tStatus&) { \
        writeFifo(count, timedOut, remaining);                                                            \
    }                                                                                                     \
    void SimFpgaSession::acquireFifoReadElements##Name(                                                   \
        std::uint32_t, Type*& elements, std::size_t count, std::uint32_t, bool& timedOut,                 \
        std::size_t& acquired, std::size_t* remaining, nQVAPALS100::tStatus& status) {                    \
        acquireElements(elements, count, timedOut, acquired, remaining, status);                          \
    }                                                                                                     \
    void SimFpgaSession::acquireFifoWriteElements##Name(                                                  \
        std::uint32_t, Type*& elements, std::size_t count, std::uint32_t, bool& timedOut,                 \
        std::size_t& acquired, std::size_t* remaining, nQVAPALS100::tStatus& status) {                    \
        acquireElements(elements, count, timedOut, acquired, remaining, status);                          \
    }
QVZARP_ELEMENT_KINDS(SIMZARP_DEFINE_TYPED)
#undef SIMZARP_DEFINE_TYPED

// The session state the host moves through slots 50 to 53 and reads back
// through getState.
void SimFpgaSession::stateChange50() { state_.store(0, std::memory_order_relaxed); }
void SimFpgaSession::stateChange51() { state_.store(0, std::memory_order_relaxed); }
void SimFpgaSession::stateChange52() { state_.store(3, std::memory_order_relaxed); }
void SimFpgaSession::stateChange53() { state_.store(2, std::memory_order_relaxed); }
// The state starts at 1 and changes only through the four slots above.
std::int32_t SimFpgaSession::getState() { return state_.load(std::memory_order_relaxed); }

void SimFpgaSession::reserved54() {}
void SimFpgaSession::reserved55() {}
std::uint32_t SimFpgaSession::echo(std::uint32_t value) { return value; }
void SimFpgaSession::reserved57() {}
void SimFpgaSession::echoPointer(std::uint32_t, void* pointer, void*& target) { target = pointer; }
void SimFpgaSession::reserved59() {}
void SimFpgaSession::reserved60() {}
void SimFpgaSession::reserved105() {}
// Returns a string literal, which stays valid for the whole program.
const char* SimFpgaSession::queryText() { return ""; }

// Each of these query slots writes 0 through every non-null out pointer and does nothing else.
void SimFpgaSession::query107(std::uint32_t, std::uint64_t* value) {
    if (value) *value = 0;
}

void SimFpgaSession::query108(std::uint32_t* value32, std::uint64_t* value64) {
    if (value32) *value32 = 0;
    if (value64) *value64 = 0;
}

void SimFpgaSession::query109(std::uint32_t, std::uint32_t, std::uint32_t* value) {
    if (value) *value = 0;
}

void SimFpgaSession::query110(std::uint32_t, std::uint32_t, std::uint32_t* value) {
    if (value) *value = 0;
}

void SimFpgaSession::query111(std::uint32_t, std::uint32_t& value) { value = 0; }
void SimFpgaSession::reserved112() {}
void SimFpgaSession::reserved115() {}
void SimFpgaSession::reserved116() {}
void SimFpgaSession::reserved117() {}

}  // namespace simZARPplugin
