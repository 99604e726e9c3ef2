// An in-memory PXI query library for tests of the code that asks it where a
// device sits.
//
// Devices are listed in an address table ({bus, device, function} ->
// chassis and slot). Every handle it hands out is tracked, so a test can
// check that all of them were closed, none twice. Any function can be made
// to fail with a given code (errors and warnings alike) or to be missing
// from the library, which reports -52005 as the run-time bound library does.
// Functions the configuration code has no use for (chassis, slot and
// container walks, invalidation waits) always report a missing function.
#ifndef QVQPXI_TESTING_FAKEQPXILIBRARY_H
#define QVQPXI_TESTING_FAKEQPXILIBRARY_H

#include <qverr/status.h>
#include <qvqpxi/QPXILibrary.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

namespace qvqpxi {
namespace testing {

class FakeQPXILibrary final : public QPXILibrary {
  public:
    enum class Function {
        openPXISession,
        openDeviceByAddr,
        getU32Attribute,
        duplicate,
    };

    // Code of a device that is not in the address table (not in a chassis).
    static constexpr std::int32_t kErrorNoSuchDevice = -52006;
    // Code of an attribute the item does not have.
    static constexpr std::int32_t kErrorNoSuchAttribute = -52006;

    // Lists the device at {bus, device, function} in `chassis`, `slot`.
    void addDevice(std::uint32_t bus, std::uint32_t device, std::uint32_t function, std::uint32_t chassis,
                   std::uint32_t slot) {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_[{bus, device, function}] = {chassis, slot};
    }

    // From now on `function` reports `code` (an error or a warning; 0 ends
    // the injection). An error comes with a null or zero result, a warning
    // with the normal one.
    void failWith(Function function, std::int32_t code) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (code == 0) {
            failures_.erase(function);
        } else {
            failures_[function] = code;
        }
    }

    // From now on the library lacks `function`.
    void removeFunction(Function function) { failWith(function, kErrorMissingFunction); }

    // ---- what happened ----

    int sessionsOpened() const { return count(sessionsOpened_); }
    int devicesOpened() const { return count(devicesOpened_); }
    // Handles handed out and not yet closed.
    std::size_t openHandles() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.size();
    }
    // Calls of close with a handle that was not open (closed twice, never
    // handed out, or null).
    int badCloses() const { return count(badCloses_); }
    // Session values and device addresses, in call order.
    std::vector<std::uint32_t> sessionValues() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return sessionValues_;
    }
    std::vector<DeviceAddress> addresses() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return addresses_;
    }

    // ---- the library ----

    Handle openPXISession(std::uint32_t value, qverr::Status& status) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        sessionValues_.push_back(value);
        if (failed(Function::openPXISession, status)) return nullptr;
        ++sessionsOpened_;
        return newHandle(Record{Kind::session, {}});
    }

    Handle openDeviceByAddr(Handle session, const DeviceAddress* address,
                            qverr::Status& status) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (address != nullptr) addresses_.push_back(*address);
        if (failed(Function::openDeviceByAddr, status)) return nullptr;
        const auto item = items_.find(session);
        if (item == items_.end() || item->second.kind != Kind::session || address == nullptr) {
            raise(status, kErrorInvalidParameter);
            return nullptr;
        }
        const Key key{address->bus, address->device, address->function};
        if (address->reserved != 0 || devices_.count(key) == 0) {
            raise(status, kErrorNoSuchDevice);
            return nullptr;
        }
        ++devicesOpened_;
        return newHandle(Record{Kind::device, key});
    }

    std::uint32_t getU32Attribute(Handle item, std::uint32_t attribute,
                                  qverr::Status& status) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed(Function::getU32Attribute, status)) return 0;
        const auto found = items_.find(item);
        if (found == items_.end()) {
            raise(status, kErrorInvalidParameter);
            return 0;
        }
        if (found->second.kind == Kind::device) {
            const Key& key = found->second.device;
            const Location& location = devices_.at(key);
            switch (attribute) {
                case kAttributeChassisNumber:
                    return location.chassis;
                case kAttributeSlotNumber:
                    return location.slot;
                case kAttributeBusNumber:
                    return std::get<0>(key);
                case kAttributeDeviceNumber:
                    return std::get<1>(key);
                case kAttributeFunctionNumber:
                    return std::get<2>(key);
                default:
                    break;
            }
        }
        raise(status, kErrorNoSuchAttribute);
        return 0;
    }

    Handle duplicate(Handle item, qverr::Status& status) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed(Function::duplicate, status)) return nullptr;
        const auto found = items_.find(item);
        if (found == items_.end()) {
            raise(status, kErrorInvalidParameter);
            return nullptr;
        }
        const Record copy = found->second;
        return newHandle(copy);
    }

    void close(Handle item) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (items_.erase(item) == 0) ++badCloses_;
    }

    // Not offered by this fake.
    Handle openChassisByNumber(Handle, std::uint32_t, qverr::Status& status) const override {
        return missing(status);
    }
    Handle openSlotByNumber(Handle, std::uint32_t, qverr::Status& status) const override {
        return missing(status);
    }
    Handle openContainingItem(Handle, std::uint32_t, qverr::Status& status) const override {
        return missing(status);
    }
    const char* getStringAttribute(Handle, std::uint32_t, qverr::Status& status) const override {
        missing(status);
        return nullptr;
    }
    Handle getItemContainer(Handle, std::uint32_t, qverr::Status& status) const override {
        return missing(status);
    }
    Handle duplicateItemContainer(Handle, qverr::Status& status) const override { return missing(status); }
    IteratorValue ItemIterator_begin(Handle, qverr::Status& status) const override {
        missing(status);
        return 0;
    }
    Handle ItemIterator_nextItem(Handle, IteratorValue*, qverr::Status& status) const override {
        return missing(status);
    }
    IteratorValue ItemIterator_end(Handle, qverr::Status& status) const override {
        missing(status);
        return 0;
    }
    void destroyItemContainer(Handle) const override {}
    std::uint32_t waitForSessionInvalidation(Handle, std::uint32_t, qverr::Status& status) const override {
        missing(status);
        return 0;
    }
    void cancelWaitForInvalidation(Handle) const override {}

  private:
    enum class Kind { session, device };
    using Key = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
    struct Location {
        std::uint32_t chassis;
        std::uint32_t slot;
    };
    struct Record {
        Kind kind;
        Key device;
    };

    static constexpr std::int32_t kErrorInvalidParameter = -52005;

    static void raise(qverr::Status& status, std::int32_t code) {
        static const qverr::SourceLocation site = {"FakeQPXILibrary", 1, "qvqpxi", nullptr};
        status.setCodeAtLocation(code, site);
    }

    // Applies an injected failure; true when the call must fail.
    bool failed(Function function, qverr::Status& status) const {
        const auto found = failures_.find(function);
        if (found == failures_.end()) return false;
        raise(status, found->second);
        return found->second < 0;
    }

    static Handle missing(qverr::Status& status) {
        raise(status, kErrorMissingFunction);
        return nullptr;
    }

    Handle newHandle(const Record& record) const {
        Handle handle = reinterpret_cast<Handle>(++lastHandle_);
        items_[handle] = record;
        return handle;
    }

    int count(const int& counter) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return counter;
    }

    mutable std::mutex mutex_;
    std::map<Key, Location> devices_;
    std::map<Function, std::int32_t> failures_;
    mutable std::map<Handle, Record> items_;
    mutable std::uintptr_t lastHandle_ = 0x1000;
    mutable int sessionsOpened_ = 0;
    mutable int devicesOpened_ = 0;
    mutable int badCloses_ = 0;
    mutable std::vector<std::uint32_t> sessionValues_;
    mutable std::vector<DeviceAddress> addresses_;
};

}  // namespace testing
}  // namespace qvqpxi

#endif
