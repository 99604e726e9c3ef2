#include <pthread.h>
#include <vudevicpp/comobject.h>

#include <climits>
#include <cstdlib>
#include <cstring>

struct CQVMutex::Block {
    std::int32_t locked;
    pthread_t owner;
    pthread_mutex_t mutex;
};

CQVMutex::CQVMutex() : block_(new Block()) {
    block_->locked = 0;
    block_->owner = pthread_t();
    if (pthread_mutex_init(&block_->mutex, nullptr) != 0) std::abort();
}

CQVMutex::~CQVMutex() {
    pthread_mutex_destroy(&block_->mutex);
    delete block_;
}

void CQVMutex::lock() {
    pthread_mutex_lock(&block_->mutex);
    // The mutex is not recursive and nothing takes it twice: finding the flag
    // set means the state is corrupt.
    if (block_->locked != 0) std::abort();
    block_->owner = pthread_self();
    block_->locked = 1;
}

void CQVMutex::unlock() {
    block_->locked = 0;
    block_->owner = pthread_t();
    pthread_mutex_unlock(&block_->mutex);
}

namespace {

// Built before, and destroyed after, every other static object of the
// library, so that no object with static storage can reach it unconstructed.
CQVMutex g_refCountMutex __attribute__((init_priority(101)));

}  // namespace

std::int32_t CQVComMultiThreadModelNoCS::Increment(std::int32_t* count) {
    g_refCountMutex.lock();
    // A signed count must never wrap: the largest count means a reference
    // leak, which must stop the process before it becomes a double free.
    if (*count == INT32_MAX) std::abort();
    const std::int32_t result = ++*count;
    g_refCountMutex.unlock();
    return result;
}

std::int32_t CQVComMultiThreadModelNoCS::Decrement(std::int32_t* count) {
    g_refCountMutex.lock();
    // Releasing more often than referenced.
    if (*count <= 0) std::abort();
    const std::int32_t result = --*count;
    g_refCountMutex.unlock();
    return result;
}

bool CQVComObjectRootBase::IsIUnknown(const IID& iid) {
    unsigned char b[16];
    std::memcpy(b, &iid, sizeof(b));
    for (int i = 0; i < 8; ++i)
        if (b[i] != 0) return false;
    const bool standardForm = b[8] == 0xC0 && b[9] == 0x00;
    const bool swappedForm = b[8] == 0x00 && b[9] == 0xC0;
    return (standardForm || swappedForm) && b[10] == 0 && b[11] == 0 && b[12] == 0 && b[13] == 0 &&
           b[14] == 0 && b[15] == 0x46;
}

HRESULT CQVComObjectRootBase::InternalQueryInterface(void* object, const QVIntMapEntry* entries,
                                                     const IID& iid, void** out) {
    if (object == nullptr || entries == nullptr || entries[0].kind != QV_INTMAP_SIMPLE ||
        entries[0].piid == nullptr)
        std::abort();
    if (out == nullptr) return E_POINTER;
    *out = nullptr;

    const QVIntMapEntry* found = nullptr;
    if (IsIUnknown(iid)) {
        found = &entries[0];
    } else {
        for (const QVIntMapEntry* e = entries;; ++e) {
            if (e->kind == QV_INTMAP_END) return E_NOINTERFACE;
            if (e->piid != nullptr && !IsEqualGUID(*e->piid, iid)) continue;
            if (e->kind == QV_INTMAP_SIMPLE) {
                if (e->piid == nullptr) std::abort();
                found = e;
                break;
            }
            const HRESULT hr = reinterpret_cast<QVIntMapFunc>(e->kind)(object, iid, out, e->dw);
            if (hr == S_OK || (hr < 0 && e->piid != nullptr)) return hr;
        }
    }

    IUnknown* unknown = reinterpret_cast<IUnknown*>(static_cast<char*>(object) + found->dw);
    unknown->AddRef();
    *out = unknown;
    return S_OK;
}
