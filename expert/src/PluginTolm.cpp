/*
 * Exports the plug-in's three C entry points and the state they share. A OnceGuard creates the
 * plug-in mutex once and retries on a later call if creation failed. qvzarp_initializePlugin
 * counts initialisations under that mutex and creates the shared change-notification registry on
 * the first one; qvzarp_finalizePlugin drops it when the count returns to zero.
 * qvzarp_getPluginInterface copies the current registry under the lock and hands it to a new
 * device list. Errors reach callers only as integer status codes, and exceptions are mapped to
 * codes before they leave.
 */
#include <orvelexpert/PluginTolm.h>

#include <orvelexpert/simZARPPluginClient.h>
#include <qvapal/synchronization.h>
#include <qvcmn/osdep/system.h>
#include <simzarpplugin/changenotificationregistry.h>
#include <simzarpplugin/exceptionmapping.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <new>
#include <utility>

namespace simZARPplugin {

namespace {

constexpr char kUnit[] = "PluginTolm";
constexpr RaiseSite kGetInterfaceSite{kUnit, 67};
constexpr RaiseSite kInitializeSite{kUnit, 103};

// Records the error code together with a fixed unit name and line, so each entry point reports one
// stable site.
void raise(nQVAPALS100::tStatus& status, std::int64_t code, const RaiseSite& site) noexcept {
    status.setCode(code, qvapal::kComponentName, site.unit, site.line);
}

// ---- plug-in-wide state --------------------------------------------------------
//
// Destroyed at process exit in the reverse of this order: the guard first
// (destroying the mutex of a completed initialisation), then a mutex still
// installed, then the registry reference.

std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry> gRegistry;  // guarded by the plug-in mutex
std::int32_t gInitializations = 0;                                         // guarded by the plug-in mutex

// Removes the mutex at process exit even when the guard's cleanup never ran. Because both paths
// use exchange, only one of them can delete it.
struct MutexHolder {
    std::atomic<nQVAPAL000::tMutex*> mutex{nullptr};
    ~MutexHolder() { delete mutex.exchange(nullptr); }
} gMutex;

void destroyMutex() noexcept { delete gMutex.mutex.exchange(nullptr); }

// The guard pauses 1 ms between attempts to take its busy flag.
OnceGuard gGuard(&initializeOnce, &destroyMutex, 1);

}  // namespace

// ---- OnceGuard -------------------------------------------------------------------

OnceGuard::OnceGuard(Routine routine, Cleanup cleanup, std::int32_t pauseMs) noexcept
    : routine_(routine), cleanup_(cleanup), pauseMs_(pauseMs) {}

// Cleanup runs only when the routine has succeeded. Resetting done_ from 1 to 0 makes sure it runs
// no more than once.
OnceGuard::~OnceGuard() {
    std::int32_t expected = 1;
    if (done_.compare_exchange_strong(expected, 0) && cleanup_ != nullptr) cleanup_();
}

void OnceGuard::pause() const noexcept {
    if (pauseMs_ > 0) qv::cmn::osdep::sleepMilliseconds(static_cast<std::uint32_t>(pauseMs_));
}

// The fast path returns without locking once done_ is 1. Otherwise the caller spins on busy_ and
// checks done_ again after taking it, because another thread may have finished the routine in the
// meantime. A fatal status leaves done_ at 0, so the next caller tries again.
void OnceGuard::run(nQVAPALS100::tStatus& status) noexcept {
    if (done_.load() == 1) return;
    for (;;) {
        std::int32_t expected = 0;
        if (busy_.compare_exchange_strong(expected, 1)) break;
        pause();
    }
    if (done_.load() == 0) {
        routine_(status);
        if (status.isNotFatal()) done_.store(1);
    }
    busy_.exchange(0);
}

// ---- initialisation routine ------------------------------------------------------

void initializeOnce(nQVAPALS100::tStatus& status) noexcept {
    // A status that is already fatal is passed on untouched, without any attempt to allocate.
    if (status.isFatal()) return;
    std::unique_ptr<nQVAPAL000::tMutex> mutex(new (std::nothrow) nQVAPAL000::tMutex);
    if (!mutex) {
        status.setCode(qvapalerr_memoryFull, qvapal::kComponentName, kUnit, __LINE__);
        return;
    }
    // If create fails, the unique_ptr deletes the unused mutex when the function returns.
    mutex->create(status);
    if (status.isFatal()) return;
    // Installs the new mutex and deletes whatever pointer was installed before.
    delete gMutex.mutex.exchange(mutex.release());
}

}  // namespace simZARPplugin

// ---- exports -------------------------------------------------------------------------

using simZARPplugin::gGuard;
using simZARPplugin::gInitializations;
using simZARPplugin::gMutex;
using simZARPplugin::gRegistry;

std::int32_t qvzarp_initializePlugin() {
    nQVAPALS100::tStatus status;
    gGuard.run(status);
    if (status.isFatal()) return static_cast<std::int32_t>(status.code);

    nQVAPAL000::tMutex* mutex = gMutex.mutex.load();
    // If the guard succeeded but no mutex is installed, the plug-in reports an internal fault
    // rather than locking through null.
    if (mutex == nullptr) return qvapalerr_softwareFaultAPALInternalUseOnly;

    // Declared outside the lock scope, so a previous registry is destroyed only when the function
    // returns, after the lock is released.
    std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry> replaced;
    try {
        const qvapal::tMutexLock lock(*mutex);
        // Example: initialise, initialise, finalise leaves the count at 1 and keeps the registry.
        // The next finalise brings it to 0 and releases it, and a following initialise creates a
        // fresh one.
        if (gInitializations == 0) {
            auto registry = std::make_shared<qvzarp::RefcountedChangeNotificationRegistry>();
            replaced = std::exchange(gRegistry, std::move(registry));
        }
        ++gInitializations;
    } catch (...) {
        simZARPplugin::mapCurrentException(status, simZARPplugin::kInitializeSite);
    }
    return static_cast<std::int32_t>(status.code);
}

std::int32_t qvzarp_finalizePlugin() {
    nQVAPAL000::tMutex* mutex = gMutex.mutex.load();
    // Finalising before any successful initialisation does nothing and still returns 0.
    if (mutex == nullptr) return 0;

    // The registry, possibly its last reference, is let go outside the lock.
    std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry> released;
    {
        const qvapal::tMutexLock lock(*mutex);
        // The count never drops below zero, so extra finalise calls are no-ops.
        if (gInitializations > 0 && --gInitializations == 0) released = std::move(gRegistry);
    }
    return 0;
}

std::int32_t qvzarp_getPluginInterface(std::int32_t version, qvzarp::IDeviceList** out) {
    nQVAPALS100::tStatus status;
    // A null out pointer is rejected before anything is written through it.
    if (out == nullptr) {
        simZARPplugin::raise(status, qvapalerr_invalidParameter, simZARPplugin::kGetInterfaceSite);
        return static_cast<std::int32_t>(status.code);
    }
    // Only interface version 0 is served. For any other version, *out is cleared so that the
    // caller holds no stale pointer.
    if (version != 0) {
        *out = nullptr;
        simZARPplugin::raise(status, qvapalerr_invalidParameter, simZARPplugin::kGetInterfaceSite);
        return static_cast<std::int32_t>(status.code);
    }
    nQVAPAL000::tMutex* mutex = gMutex.mutex.load();
    if (mutex == nullptr) {
        simZARPplugin::raise(status, qvapalerr_softwareFaultAPALInternalUseOnly, simZARPplugin::kGetInterfaceSite);
        return static_cast<std::int32_t>(status.code);
    }

    try {
        // The copy is empty when no initialisation is outstanding. The device list is then built
        // outside the lock, so its construction never holds up the other entry points.
        std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry> registry;
        {
            const qvapal::tMutexLock lock(*mutex);
            registry = gRegistry;
        }
        std::unique_ptr<simZARPplugin::SimDeviceList> list =
            OrvelVudEVIExpert::createSimZARPDeviceList(std::move(registry));
        *out = list.release();
    } catch (...) {
        // If the list cannot be built, *out keeps whatever the caller had stored there, and the
        // failure is reported only through the code.
        simZARPplugin::mapCurrentException(status, simZARPplugin::kGetInterfaceSite);
    }
    return static_cast<std::int32_t>(status.code);
}
