// A host notification sink that records what it is told: the host
// framework's IkzSysFrameworkNotificationHandler as a stand-in, for tests of
// the notification handlers and for the stand-in host, which prints what it
// receives.
//
// Every Notify is recorded (source, kind, names in wide form, calling thread)
// before anything else happens. A closed gate makes Notify wait after
// recording, so that a test can keep a delivery in flight; an optional
// callback runs inside Notify after the gate; the result Notify returns is
// configurable.
#ifndef NOTIFYSINK_RECORDINGSINK_H
#define NOTIFYSINK_RECORDINGSINK_H

#include <kzsys/kzsys.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace notifysink {

struct Delivery {
    IkzSysExpert* source = nullptr;
    std::uint32_t kind = 0;
    std::vector<std::wstring> names;
    std::thread::id thread;
    bool namesComplete = true;  // false when the enumerator failed part way
};

class RecordingSink final : public IkzSysFrameworkNotificationHandler {
  public:
    // A new sink holding one reference for the caller.
    static RecordingSink* create();

    HRESULT QueryInterface(const IID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    // Records the delivery, waits while the gate is closed, runs the
    // callback, returns the configured result.
    HRESULT Notify(IkzSysExpert* source, std::uint32_t kind, IkzSysEnumStringList* names) override;

    // What Notify returns (S_OK at first).
    void setResult(HRESULT result);
    // Runs inside Notify, on the delivering thread, after the gate.
    void setCallback(std::function<void(const Delivery&)> callback);
    // While closed, every Notify waits after recording until it opens.
    void closeGate();
    void openGate();

    std::vector<Delivery> deliveries() const;
    std::size_t deliveryCount() const;
    // Notify calls that have started and not yet returned.
    std::size_t inFlight() const;
    // Waits until at least count deliveries were recorded; false on timeout.
    bool waitForDeliveries(std::size_t count, std::chrono::milliseconds timeout) const;
    // The current reference count (for checks of who holds the sink).
    std::uint32_t references() const { return references_.load(); }

  private:
    RecordingSink() = default;
    ~RecordingSink() = default;

    std::atomic<std::uint32_t> references_{1};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Delivery> deliveries_;
    std::size_t inFlight_ = 0;
    bool gateOpen_ = true;
    HRESULT result_ = S_OK;
    std::function<void(const Delivery&)> callback_;
};

}  // namespace notifysink

#endif  // NOTIFYSINK_RECORDINGSINK_H
