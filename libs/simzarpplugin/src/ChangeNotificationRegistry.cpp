/*
 * Keeps a reference-counted list of change listeners, guarded by one platform mutex, and calls
 * each registered listener on notifyAll. A listener added n times stays registered until it is
 * removed n times, and it is called once per notification whatever its count. Every method except
 * isRegistered takes the mutex. isRegistered relies on its caller already holding it.
 */
#include <qverr/exception.h>
#include <simzarpplugin/changenotificationregistry.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "listenerlog.h"

namespace qvzarp {

// Construction fails by throwing when the platform mutex cannot be created, so no registry exists
// without a usable lock.
RefcountedChangeNotificationRegistry::RefcountedChangeNotificationRegistry() {
    nQVAPALS100::tStatus status;
    mutex_.create(status);
    qverr::throwIfError(status);
}

RefcountedChangeNotificationRegistry::~RefcountedChangeNotificationRegistry() = default;

void RefcountedChangeNotificationRegistry::add(IChangeCallback* listener) {
    if (!listener) throw std::invalid_argument("null change listener");
    const qvapal::tMutexLock lock(mutex_);
    for (Entry& entry : entries_) {
        if (entry.listener == listener) {
            ++entry.count;
            return;
        }
    }
    entries_.push_back(Entry{listener, 1});
}

void RefcountedChangeNotificationRegistry::remove(IChangeCallback* listener) noexcept {
    const qvapal::tMutexLock lock(mutex_);
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [listener](const Entry& e) { return e.listener == listener; });
    if (found == entries_.end()) return;
    // Removing a listener that is not registered does nothing. A listener added twice survives its
    // first removal.
    if (--found->count <= 0) entries_.erase(found);
}

bool RefcountedChangeNotificationRegistry::isRegistered(IChangeCallback* listener) const noexcept {
    // Takes no lock of its own; notifyAll calls it while holding the mutex.
    return std::any_of(entries_.begin(), entries_.end(),
                       [listener](const Entry& e) { return e.listener == listener; });
}

void RefcountedChangeNotificationRegistry::notifyAll() noexcept {
    const qvapal::tMutexLock lock(mutex_);
    std::vector<IChangeCallback*> listeners;
    try {
        // Reserving up front means the push_back loop below cannot throw inside this noexcept
        // method. If even the reserve fails, no listener is notified.
        listeners.reserve(entries_.size());
    } catch (const std::bad_alloc&) {
        simZARPplugin::logListenerException();
        return;
    }
    for (const Entry& entry : entries_) listeners.push_back(entry.listener);

    for (IChangeCallback* listener : listeners) {
        // An earlier listener may have unregistered this one (and its owner
        // may already have destroyed it).
        if (!isRegistered(listener)) continue;
        try {
            listener->onChange();
        } catch (...) {
            simZARPplugin::logListenerException();
        }
    }
}

}  // namespace qvzarp
