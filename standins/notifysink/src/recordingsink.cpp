/*
 * Implements the recording handler with one mutex and one condition variable shared by Notify and
 * every accessor. Notify reads all names before taking the lock, records the delivery, then waits
 * at the gate. The same condition variable wakes both Notify calls waiting at the gate and callers
 * of waitForDeliveries.
 */
#include <notifysink/recordingsink.h>
#include <qvcmn/bstr.h>

#include <new>
#include <utility>

namespace notifysink {

RecordingSink* RecordingSink::create() { return new RecordingSink(); }

HRESULT RecordingSink::QueryInterface(const IID& iid, void** out) {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IkzSysFrameworkNotificationHandler) {
        AddRef();
        *out = static_cast<IkzSysFrameworkNotificationHandler*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t RecordingSink::AddRef() { return ++references_; }

// Deletes the sink when the count reaches zero; the count is kept in a local, so no member is read
// after the delete.
std::uint32_t RecordingSink::Release() {
    const std::uint32_t count = --references_;
    if (count == 0) delete this;
    return count;
}

HRESULT RecordingSink::Notify(IkzSysExpert* source, std::uint32_t kind, IkzSysEnumStringList* names) {
    Delivery delivery;
    delivery.source = source;
    delivery.kind = kind;
    delivery.thread = std::this_thread::get_id();
    if (names != nullptr) {
        for (;;) {
            wchar_t* name = nullptr;
            const HRESULT hr = names->Next(1, &name, nullptr);
            if (hr != S_OK) {
                // S_FALSE is the normal end of the list; any other answer that is not S_OK stops
                // early and marks the names incomplete, keeping those read so far.
                delivery.namesComplete = hr == S_FALSE;
                break;
            }
            delivery.names.emplace_back(name != nullptr ? name : L"");
            // The text was already copied into the wstring above, so the enumerator's string can
            // be freed here.
            qv::cmn::bstrFree(name);
        }
    }

    std::function<void(const Delivery&)> callback;
    HRESULT result;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        deliveries_.push_back(delivery);
        ++inFlight_;
        // Wakes waitForDeliveries before blocking, so a test sees the delivery recorded and
        // counted in flight while the gate is still closed.
        changed_.notify_all();
        changed_.wait(lock, [this] { return gateOpen_; });
        // Callback and result are read after the gate opens, so changes made while a delivery
        // waits apply to it; the callback then runs without the lock and may call the sink's
        // locked methods.
        callback = callback_;
        result = result_;
    }
    if (callback) callback(delivery);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --inFlight_;
        changed_.notify_all();
    }
    return result;
}

void RecordingSink::setResult(HRESULT result) {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
}

void RecordingSink::setCallback(std::function<void(const Delivery&)> callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = std::move(callback);
}

void RecordingSink::closeGate() {
    std::lock_guard<std::mutex> lock(mutex_);
    gateOpen_ = false;
}

void RecordingSink::openGate() {
    std::lock_guard<std::mutex> lock(mutex_);
    gateOpen_ = true;
    changed_.notify_all();
}

std::vector<Delivery> RecordingSink::deliveries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deliveries_;
}

std::size_t RecordingSink::deliveryCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deliveries_.size();
}

std::size_t RecordingSink::inFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inFlight_;
}

bool RecordingSink::waitForDeliveries(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return deliveries_.size() >= count; });
}

}  // namespace notifysink
