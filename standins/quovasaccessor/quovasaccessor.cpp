// Stand-in for the acquisition driver's storage library: a device table, the
// grow-and-retry protocol of the device listing, and observers called back
// on a thread of the library's own (see include/quovasaccessorsim.h).
#include <quovasaccessorsim.h>

#include <stradastorage/StradaStorageApi.h>
#include <qvapal/status.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

// Simulates the storage library behind one lock-guarded Library singleton that holds a device
// table, injected failures, per-function call counts, observer registrations and a queue of
// changes. Each exported query first counts itself and may answer an injected failure, then reads
// the table; the device listing reports the needed count and refuses a short buffer, so callers
// grow and retry. Registering an observer starts a callback thread, and releasing the last one
// from another thread stops it. The thread hands each queued change to the matching registrations
// with the lock dropped, and a release waits out a callback that is running into its registration.
#define QUOVAS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// alias holds raw bytes and may contain NULs, since quovassim_setDevice copies exactly the given
// length.
struct Device {
    GUID id;
    std::uint32_t productId;
    std::string alias;
    bool present;
};

// Held by shared_ptr, so the callback thread's snapshot keeps it alive after a release erases it
// from the list; the handle given to callers is its address. releaseReturned is set once the
// release is done, and it marks any callback that ends after that as late.
struct Registration {
    StradaStorageChangeCallback callback;
    void* itemCache;
    void* handler;
    void* observer;
    std::uint32_t productId;
    bool releaseReturned = false;
};

struct Change {
    std::uint32_t productId;
    std::vector<GUID> added, changed, removed;
};

// Calls first pass skip times, then fail times times with code; e.g. skip 2 and times 1 make calls
// 1 and 2 succeed, call 3 fail, and later calls succeed.
struct Failure {
    std::int32_t code = 0;
    std::uint32_t skip = 0;
    std::uint32_t times = 0;
};

bool sameId(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

class Library {
  public:
    // Runs when the static instance is destroyed at exit, joining a still-running callback thread
    // before the members it uses go away.
    ~Library() { stopThread(); }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Device> devices;  // in listing order
    std::map<std::string, Failure> failures;
    std::map<std::string, std::uint32_t> calls;
    std::vector<std::shared_ptr<Registration>> registrations;
    std::deque<Change> queue;
    std::uint32_t delivering = 0;  // changes taken from the queue and not yet delivered
    // The registration whose callback is running right now with the mutex dropped; releases on
    // other threads wait for this to change.
    const Registration* inFlight = nullptr;
    std::uint32_t callbacks = 0;
    std::uint32_t lateCallbacks = 0;
    std::uint32_t badReleases = 0;
    // Bumped to end the running thread; a thread started later runs on.
    std::uint64_t generation = 0;
    std::thread thread;

    // Counts the call and answers an injected failure code, or 0. Call with
    // the mutex held.
    std::int32_t enter(const char* function) {
        // Every call is counted, including calls that then fail or are refused for bad parameters.
        // An injected failure with code 0 still uses up its count but reads as success.
        ++calls[function];
        const auto found = failures.find(function);
        if (found == failures.end() || found->second.times == 0) return 0;
        Failure& failure = found->second;
        if (failure.skip > 0) {
            --failure.skip;
            return 0;
        }
        --failure.times;
        return failure.code;
    }

    // Linear search. At most one device matches, since quovassim_setDevice replaces an existing id
    // rather than adding it again.
    Device* find(const GUID& id) {
        for (Device& device : devices) {
            if (sameId(device.id, id)) return &device;
        }
        return nullptr;
    }

    // Starts the callback thread when it is not running. Mutex held.
    void startThread() {
        if (thread.joinable()) return;
        // The lambda captures the generation current now, and the thread runs until that value is
        // bumped.
        thread = std::thread([this, mine = generation] { run(mine); });
    }

    // Returns without stopping when no thread runs, or when called on the callback thread itself,
    // which cannot join itself. Moving the thread out under the lock makes it non-joinable at
    // once, so posts are dropped and a new registration starts a fresh thread with the new
    // generation. The join happens after unlocking because the ending thread needs the mutex to
    // wake and return. E.g. a thread started at generation 3 runs with mine 3; the bump to 4 ends
    // it, and a later thread captures 4.
    void stopThread() {
        std::thread ending;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!thread.joinable() || thread.get_id() == std::this_thread::get_id()) return;
            ++generation;
            // Nobody is left to deliver to.
            queue.clear();
            ending = std::move(thread);
        }
        changed.notify_all();
        ending.join();
    }

    void run(std::uint64_t mine) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return generation != mine || !queue.empty(); });
            if (generation != mine) return;
            const Change change = std::move(queue.front());
            queue.pop_front();
            // delivering counts this change until every matching callback has returned, so
            // quovassim_flush does not return while the change is half delivered.
            ++delivering;
            // A copy, because callbacks may register or release, and so change registrations,
            // while the loop runs with the mutex dropped.
            const std::vector<std::shared_ptr<Registration>> targets = registrations;
            for (const std::shared_ptr<Registration>& target : targets) {
                // A registration released since the snapshot is skipped.
                if (std::find(registrations.begin(), registrations.end(), target) == registrations.end()) continue;
                // Only observers of the change's product id are called; a change with no match is
                // dropped without any callback.
                if (target->productId != change.productId) continue;
                // inFlight is set before unlocking, so a release on another thread sees the
                // callback as running and waits.
                inFlight = target.get();
                ++callbacks;
                // The mutex is dropped during the callback so that it can call back into this
                // library, including registering or releasing, without deadlocking.
                lock.unlock();
                target->callback(target->itemCache, target->handler, target->observer, data(change.added),
                                 data(change.changed), data(change.removed), size(change.added),
                                 size(change.changed), size(change.removed));
                lock.lock();
                if (target->releaseReturned) ++lateCallbacks;
                inFlight = nullptr;
                // Wakes releases that are waiting on inFlight, and wakes flush.
                changed.notify_all();
            }
            --delivering;
            changed.notify_all();
        }
    }

    // Empty lists are passed as null pointers with a count of 0.
    static const GUID* data(const std::vector<GUID>& ids) { return ids.empty() ? nullptr : ids.data(); }
    static std::uint32_t size(const std::vector<GUID>& ids) { return static_cast<std::uint32_t>(ids.size()); }
};

Library& library() {
    static Library instance;
    return instance;
}

}  // namespace

// The exported interface, checked against the expert's declarations.
QUOVAS_EXPORT std::int32_t StradaStorage_getDevicesByPID(const char* text, std::uint32_t productId, GUID* ids,
                                                          std::uint32_t* count) {
    // The build fails unless this definition matches the header's function-pointer type.
    static_assert(std::is_same<decltype(&StradaStorage_getDevicesByPID), StradaStorage_getDevicesByPID_fn>::value,
                  "signature");
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // The injected failure is checked before the parameters and returns before anything is
    // written.
    if (const std::int32_t failure = lib.enter(__func__)) return failure;
    // ids may be null only when the given capacity is 0, as in a first call that asks only for the
    // count.
    if (text == nullptr || count == nullptr || (ids == nullptr && *count > 0)) {
        return qvapalerr_invalidParameter;
    }
    std::vector<GUID> found;
    for (const Device& device : lib.devices) {
        if (device.productId == productId) found.push_back(device.id);
    }
    // *count comes in as the capacity and always goes out as the number of matching devices; if
    // that number exceeds the capacity, no ids are written. E.g. three devices and capacity 2 set
    // *count to 3 and answer kStradaStorageBufferTooSmall, and a retry with capacity 3 copies them
    // in listing order.
    const std::uint32_t capacity = *count;
    *count = static_cast<std::uint32_t>(found.size());
    if (found.size() > capacity) return kStradaStorageBufferTooSmall;
    std::copy(found.begin(), found.end(), ids);
    return 0;
}

QUOVAS_EXPORT std::int32_t StradaStorage_getDeviceAlias(const char* text, GUID id, char* alias, std::uint32_t size) {
    static_assert(std::is_same<decltype(&StradaStorage_getDeviceAlias), StradaStorage_getDeviceAlias_fn>::value,
                  "signature");
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (const std::int32_t failure = lib.enter(__func__)) return failure;
    if (text == nullptr || alias == nullptr || size == 0) return qvapalerr_invalidParameter;
    const Device* const device = lib.find(id);
    if (device == nullptr) return qvapalerr_resourceNotFound;
    // At most size bytes are copied, and a NUL is added only when room remains; e.g. with size 256
    // a 3-byte alias gets a NUL at index 3, but a 256-byte alias fills the buffer unterminated.
    const std::size_t length = std::min<std::size_t>(device->alias.size(), size);
    std::memcpy(alias, device->alias.data(), length);
    if (length < size) alias[length] = '\0';
    return 0;
}

QUOVAS_EXPORT std::int32_t StradaStorage_getIsNotPresentStatus(const char* text, GUID id, bool* notPresent) {
    static_assert(
        std::is_same<decltype(&StradaStorage_getIsNotPresentStatus), StradaStorage_getIsNotPresentStatus_fn>::value,
        "signature");
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (const std::int32_t failure = lib.enter(__func__)) return failure;
    if (text == nullptr || notPresent == nullptr) return qvapalerr_invalidParameter;
    const Device* const device = lib.find(id);
    if (device == nullptr) return qvapalerr_resourceNotFound;
    *notPresent = !device->present;
    return 0;
}

QUOVAS_EXPORT void* DAQStorageObserver_registerObserver(StradaStorageChangeCallback callback, void* itemCache,
                                                        void* notificationHandler, void* observer,
                                                        std::uint32_t productId) {
    static_assert(
        std::is_same<decltype(&DAQStorageObserver_registerObserver), DAQStorageObserver_registerObserver_fn>::value,
        "signature");
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // An injected failure or a null callback answers a null handle; the call is still counted.
    if (lib.enter(__func__) != 0 || callback == nullptr) return nullptr;
    auto registration = std::make_shared<Registration>();
    registration->callback = callback;
    registration->itemCache = itemCache;
    registration->handler = notificationHandler;
    registration->observer = observer;
    registration->productId = productId;
    lib.registrations.push_back(registration);
    // Starts the thread only if none runs, so all registrations share one thread.
    lib.startThread();
    return registration.get();
}

#ifndef QUOVASACCESSOR_PARTIAL
// Compiled only when QUOVASACCESSOR_PARTIAL is not defined. A null handle returns at once without
// being counted; any other handle is looked up by address, and an unknown or already released
// handle counts as a bad release.
QUOVAS_EXPORT void DAQStorageObserver_releaseObserver(void* handle) {
    static_assert(
        std::is_same<decltype(&DAQStorageObserver_releaseObserver), DAQStorageObserver_releaseObserver_fn>::value,
        "signature");
    if (handle == nullptr) return;
    Library& lib = library();
    bool last = false;
    {
        std::unique_lock<std::mutex> lock(lib.mutex);
        ++lib.calls[__func__];
        const auto found = std::find_if(lib.registrations.begin(), lib.registrations.end(),
                                        [&](const std::shared_ptr<Registration>& r) { return r.get() == handle; });
        if (found == lib.registrations.end()) {
            ++lib.badReleases;
            return;
        }
        const std::shared_ptr<Registration> released = *found;
        // Erasing first lets the thread's recheck skip this registration for any callback not yet
        // started.
        lib.registrations.erase(found);
        // A callback running into this registration on the library's thread
        // ends before the release returns; from inside that callback there
        // is nothing to wait for.
        if (lib.thread.get_id() != std::this_thread::get_id()) {
            lib.changed.wait(lock, [&] { return lib.inFlight != released.get(); });
        }
        // Set under the lock after the wait, so run counts as late any callback to this
        // registration that ends after this point.
        released->releaseReturned = true;
        last = lib.registrations.empty();
    }
    // Called after the lock is released, since stopThread takes the mutex itself and joins a
    // thread that needs it.
    if (last) lib.stopThread();
}
#endif

// Registrations, the thread and its generation are kept. Waiters are woken so that flush sees the
// cleared queue.
QUOVAS_EXPORT void quovassim_reset(void) {
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.devices.clear();
    lib.queue.clear();
    lib.failures.clear();
    lib.calls.clear();
    lib.callbacks = 0;
    lib.lateCallbacks = 0;
    lib.badReleases = 0;
    lib.changed.notify_all();
}

// A null id is ignored, and a null alias stores an empty one. A replacement updates the entry in
// place, so it keeps its listing position, while a new product id moves it to another product's
// listing.
QUOVAS_EXPORT void quovassim_setDevice(uint32_t productId, const GUID* id, const char* alias, uint32_t aliasLength,
                                       int present) {
    if (id == nullptr) return;
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    const std::string text = alias != nullptr ? std::string(alias, aliasLength) : std::string();
    if (Device* const device = lib.find(*id)) {
        device->productId = productId;
        device->alias = text;
        device->present = present != 0;
        return;
    }
    lib.devices.push_back(Device{*id, productId, text, present != 0});
}

QUOVAS_EXPORT int quovassim_removeDevice(const GUID* id) {
    if (id == nullptr) return 0;
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    const auto found =
        std::find_if(lib.devices.begin(), lib.devices.end(), [&](const Device& d) { return sameId(d.id, *id); });
    if (found == lib.devices.end()) return 0;
    lib.devices.erase(found);
    return 1;
}

// Replaces any earlier setting for the same name, and times 0 turns failures off. A name that
// matches no exported function is stored but never used.
QUOVAS_EXPORT void quovassim_failNext(const char* function, int32_t code, uint32_t times) {
    if (function == nullptr) return;
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.failures[function] = Failure{code, 0, times};
}

QUOVAS_EXPORT void quovassim_failAfter(const char* function, uint32_t skip, int32_t code) {
    if (function == nullptr) return;
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // One failure after skip successes; this also replaces any earlier setting for the name.
    lib.failures[function] = Failure{code, skip, 1};
}

QUOVAS_EXPORT uint32_t quovassim_callCount(const char* function) {
    if (function == nullptr) return 0;
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    const auto found = lib.calls.find(function);
    return found == lib.calls.end() ? 0 : found->second;
}

// The arrays are copied before locking, and a null array counts as empty whatever its count. With
// no callback thread the change is dropped.
QUOVAS_EXPORT void quovassim_post(uint32_t productId, const GUID* added, uint32_t addedCount, const GUID* changed,
                                  uint32_t changedCount, const GUID* removed, uint32_t removedCount) {
    const auto copy = [](const GUID* ids, uint32_t count) {
        return ids != nullptr ? std::vector<GUID>(ids, ids + count) : std::vector<GUID>();
    };
    Change change{productId, copy(added, addedCount), copy(changed, changedCount), copy(removed, removedCount)};
    Library& lib = library();
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        // Without a thread there is nobody to deliver to.
        if (!lib.thread.joinable()) return;
        lib.queue.push_back(std::move(change));
    }
    lib.changed.notify_all();
}

QUOVAS_EXPORT void quovassim_flush(void) {
    Library& lib = library();
    std::unique_lock<std::mutex> lock(lib.mutex);
    // Returns once the queue is empty, or no thread runs to drain it, and no change is
    // mid-delivery. run, stopThread and quovassim_reset notify so that this condition is checked
    // again.
    lib.changed.wait(lock, [&] { return (lib.queue.empty() || !lib.thread.joinable()) && lib.delivering == 0; });
}

QUOVAS_EXPORT uint32_t quovassim_observers(void) {
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    return static_cast<uint32_t>(lib.registrations.size());
}

QUOVAS_EXPORT int quovassim_callbackThreadRunning(void) {
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    return lib.thread.joinable() ? 1 : 0;
}

QUOVAS_EXPORT uint32_t quovassim_callbacks(void) {
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    return lib.callbacks;
}

QUOVAS_EXPORT uint32_t quovassim_lateCallbacks(void) {
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    return lib.lateCallbacks;
}

QUOVAS_EXPORT uint32_t quovassim_badReleases(void) {
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    return lib.badReleases;
}
