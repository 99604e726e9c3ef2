// Stand-in for the PXI query library "libqvqpxi.so.1": its 17 C functions
// over an address table, plus the test controls of <qvqpxisim.h>.
//
// Built twice: whole, and (QVQPXI_PARTIAL) without qvqpxi_getItemContainer,
// so that binding a library that lacks a symbol can be exercised.
#include <qvqpxisim.h>

#include <qvqpxi/DynamicQPXILibrary.h>

#include <qverr/status.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

// Gives every exported function C linkage and default visibility, so its unmangled name can be
// found when the library is loaded and bound symbol by symbol.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))
// The exported signature must be the one the client calls through.
#define QV_CHECK_SIGNATURE(name)                                                 \
    static_assert(std::is_same<decltype(&name), qvqpxi::name##_fn>::value, \
                  #name " does not have the signature the client binds")

namespace {

using qvqpxi::Handle;
using qvqpxi::IteratorValue;

// Component name stamped into every status this library raises, both for its own errors and for
// injected ones.
constexpr char kComponent[] = "qvqpxi";
// Codes raised for bad handles, wrong kinds, bad arguments and iteration past the end; both are
// negative, so callers treat them as failures.
constexpr std::int32_t kInvalidParameter = -52005;
constexpr std::int32_t kNotFound = -52006;

// Kinds of item a handle can describe; each function checks the kind before reading fields that
// only that kind fills.
enum class Kind { session, chassis, slot, device, triggerBridge };

// What a handle stands for; items are identified by value, so a duplicate
// is just another handle with the same description.
struct Item {
    // Set once when the item is built; the remaining fields are meaningful only for some kinds.
    Kind kind;
    // Set for every kind except session; chassis items carry only this field.
    std::uint32_t chassis = 0;
    // For a device this holds the slot it sits in, so the slot-number attribute and the containing
    // slot both read it.
    std::uint32_t number = 0;  // slot or bridge number
    std::uint32_t bus = 0, device = 0, function = 0;
    // Copied from State::generation at open; waitForSessionInvalidation compares against it, so a
    // session notices any table change made after it was opened, even one made before the wait
    // begins.
    std::uint64_t generation = 0;  // of the table when a session was opened
};

// Snapshot of the items a container listed: later table changes do not alter it, and iteration
// hands out a new handle per visited entry.
struct Container {
    std::vector<Item> items;
};

using Address = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
// Where qvqpxisim_addDevice placed an address; adding the same address again moves it.
struct Location {
    std::uint32_t chassis;
    std::uint32_t slot;
};

// Pending injected result for one function; it is removed once times reaches zero.
struct Failure {
    std::int32_t code;
    std::uint32_t times;
    // Decremented by each call that passes before the injection applies.
    std::uint32_t skip;  // calls that still succeed first
};

// Single shared state; every exported function holds mutex for its whole body, and
// waitForSessionInvalidation releases it only inside the condition wait.
struct State {
    std::mutex mutex;
    std::condition_variable changed;
    // Bumped by each table change and by reset; sessions capture it on open.
    std::uint64_t generation = 0;
    // Bumped by each cancelWaitForInvalidation, so a waiter can tell a cancellation from a
    // time-out or spurious wake.
    std::uint64_t cancellations = 0;
    std::map<Address, Location> devices;
    // A chassis exists only as a key of this map or of bridges; nothing but reset removes keys.
    std::map<std::uint32_t, std::set<std::uint32_t>> slots;    // chassis -> slot numbers
    std::map<std::uint32_t, std::set<std::uint32_t>> bridges;  // chassis -> bridge numbers
    std::map<std::string, Failure> failures;
    std::map<std::string, std::uint32_t> calls;
    // Keyed by the address of the owned object, so every live handle is distinct; items and
    // containers are separate maps, so a container handle passed to qvqpxi_close counts as a bad
    // close.
    std::map<Handle, std::unique_ptr<Item>> items;
    std::map<Handle, std::unique_ptr<Container>> containers;
    // Counts close or destroy calls whose handle was not in the map that call looks in.
    std::uint32_t badCloses = 0;
    // Storage for the text returned by getStringAttribute; entries are erased by qvqpxi_close, not
    // by reset.
    std::map<Handle, std::string> names;  // texts handed out, one per handle
};

State& state() {
    static State* instance = new State;  // never destroyed: callers may outlive static destruction
    return *instance;
}

// A null status makes raising a no-op, so functions still return their null or zero result without
// a report.
void raise(qverr::Status* status, std::int32_t code, const char* constant, std::int32_t line) {
    if (status == nullptr) return;
    const qverr::SourceLocation site{"qvqpxi", line, kComponent, constant};
    // The location records the source line passed through RAISE and the constant's name as given.
    status->setCodeAt(code, site);
}
#define RAISE(status, code, constant) raise(status, code, constant, __LINE__)

// Counts the call and applies an injected failure; true when the call must
// fail. Called with the state locked.
bool enter(State& s, const char* function, qverr::Status* status) {
    // The count is taken before any check, so calls that go on to fail, or that pass a null
    // status, still count.
    ++s.calls[function];
    const auto found = s.failures.find(function);
    // Without a status there is nowhere to report, so no injected result is consumed: skips and
    // times stay as they were.
    if (found == s.failures.end() || status == nullptr) return false;
    if (found->second.skip > 0) {
        --found->second.skip;
        return false;
    }
    const std::int32_t code = found->second.code;
    // Consumes one use; e.g. failNext(f, -1, 2) makes the next two calls of f with a status fail,
    // and the third proceeds normally.
    if (--found->second.times == 0) s.failures.erase(found);
    const qverr::SourceLocation site{"qvqpxisim", 1, kComponent, "injected"};
    // When setCodeAt accepts the code, the calling function's name is attached to the payload
    // under "function" so a test can tell which call the injection hit.
    if (status->setCodeAt(code, site)) {
        char* cursor = status->payloadCursor(0);
        status->addString(cursor, "function", function);
    }
    // A positive code is a warning: the status keeps it but the call goes on to its normal result.
    return code < 0;
}

// The Item is copied into storage owned by State; the handle is that storage's address and stays
// valid until qvqpxi_close erases it.
Handle newHandle(State& s, const Item& item) {
    auto owned = std::make_unique<Item>(item);
    Handle handle = reinterpret_cast<Handle>(owned.get());
    s.items[handle] = std::move(owned);
    return handle;
}

// Looks only among items; a container handle passed here is reported as an invalid handle.
const Item* find(State& s, Handle handle, qverr::Status* status) {
    const auto found = s.items.find(handle);
    if (found == s.items.end()) {
        RAISE(status, kInvalidParameter, "qvqpxierr_invalidHandle");
        return nullptr;
    }
    return found->second.get();
}

Container* findContainer(State& s, Handle handle, qverr::Status* status) {
    const auto found = s.containers.find(handle);
    if (found == s.containers.end()) {
        RAISE(status, kInvalidParameter, "qvqpxierr_invalidContainer");
        return nullptr;
    }
    return found->second.get();
}

Item chassisItem(std::uint32_t chassis) {
    Item item{Kind::chassis};
    item.chassis = chassis;
    return item;
}

Item slotItem(std::uint32_t chassis, std::uint32_t slot) {
    Item item{Kind::slot};
    item.chassis = chassis;
    item.number = slot;
    return item;
}

// Builds string attribute 1: e.g. chassis 1 gives "PXI1", slot 2 in it "PXI1Slot2", bridge 4
// "PXI1Bridge4", and device bus 3, device 0, function 1 "PCI3::0::1".
std::string nameOf(const Item& item) {
    const std::string chassis = "PXI" + std::to_string(item.chassis);
    switch (item.kind) {
        case Kind::session:
            return "session";
        case Kind::chassis:
            return chassis;
        case Kind::slot:
            return chassis + "Slot" + std::to_string(item.number);
        case Kind::triggerBridge:
            return chassis + "Bridge" + std::to_string(item.number);
        case Kind::device:
            break;
    }
    // Device names come from the address alone, not from the chassis or slot the device sits in.
    return "PCI" + std::to_string(item.bus) + "::" + std::to_string(item.device) + "::" +
           std::to_string(item.function);
}

// Used by addDevice; bumping the generation and notifying wakes any waitForSessionInvalidation so
// it can answer 1.
void addSlot(State& s, std::uint32_t chassis, std::uint32_t slot) {
    s.slots[chassis].insert(slot);
    ++s.generation;
    s.changed.notify_all();
}

}  // namespace

QV_EXPORT Handle qvqpxi_openPXISession(std::uint32_t value, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Every exported function with a status starts like this: count, then maybe fail before
    // validating anything, so an injected failure never depends on the arguments.
    if (enter(s, "qvqpxi_openPXISession", status)) return nullptr;
    // Only session value 1 is accepted.
    if (value != 1) {
        RAISE(status, kInvalidParameter, "qvqpxierr_unsupportedSessionValue");
        return nullptr;
    }
    Item session{Kind::session};
    session.generation = s.generation;
    return newHandle(s, session);
}
QV_CHECK_SIGNATURE(qvqpxi_openPXISession);

QV_EXPORT Handle qvqpxi_openChassisByNumber(Handle sessionHandle, std::uint32_t chassis, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvqpxi_openChassisByNumber", status)) return nullptr;
    const Item* session = find(s, sessionHandle, status);
    if (session == nullptr) return nullptr;
    if (session->kind != Kind::session) {
        RAISE(status, kInvalidParameter, "qvqpxierr_notASession");
        return nullptr;
    }
    // A chassis exists only while some slot or trigger bridge names it.
    if (s.slots.count(chassis) == 0 && s.bridges.count(chassis) == 0) {
        RAISE(status, kNotFound, "qvqpxierr_chassisNotFound");
        return nullptr;
    }
    // The session's generation is not checked: handles opened after a table change answer from the
    // current table.
    return newHandle(s, chassisItem(chassis));
}
QV_CHECK_SIGNATURE(qvqpxi_openChassisByNumber);

QV_EXPORT Handle qvqpxi_openSlotByNumber(Handle chassisHandle, std::uint32_t slot, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvqpxi_openSlotByNumber", status)) return nullptr;
    const Item* chassis = find(s, chassisHandle, status);
    if (chassis == nullptr) return nullptr;
    if (chassis->kind != Kind::chassis) {
        RAISE(status, kInvalidParameter, "qvqpxierr_notAChassis");
        return nullptr;
    }
    const auto slots = s.slots.find(chassis->chassis);
    // A slot exists only if a device was added in it; trigger bridges add no slots.
    if (slots == s.slots.end() || slots->second.count(slot) == 0) {
        RAISE(status, kNotFound, "qvqpxierr_slotNotFound");
        return nullptr;
    }
    return newHandle(s, slotItem(chassis->chassis, slot));
}
QV_CHECK_SIGNATURE(qvqpxi_openSlotByNumber);

QV_EXPORT Handle qvqpxi_openDeviceByAddr(Handle sessionHandle, const qvqpxi::DeviceAddress* address,
                                         qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvqpxi_openDeviceByAddr", status)) return nullptr;
    const Item* session = find(s, sessionHandle, status);
    if (session == nullptr) return nullptr;
    // The address must be given and its reserved field must be zero.
    if (session->kind != Kind::session || address == nullptr || address->reserved != 0) {
        RAISE(status, kInvalidParameter, "qvqpxierr_invalidParameter");
        return nullptr;
    }
    // Lookup is by the full triple; the device takes the chassis and slot recorded at its last
    // addDevice.
    const auto found = s.devices.find(Address{address->bus, address->device, address->function});
    if (found == s.devices.end()) {
        RAISE(status, kNotFound, "qvqpxierr_deviceNotFound");
        return nullptr;
    }
    Item device{Kind::device};
    device.chassis = found->second.chassis;
    device.number = found->second.slot;
    device.bus = address->bus;
    device.device = address->device;
    device.function = address->function;
    return newHandle(s, device);
}
QV_CHECK_SIGNATURE(qvqpxi_openDeviceByAddr);

QV_EXPORT Handle qvqpxi_openContainingItem(Handle handle, std::uint32_t itemKind, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvqpxi_openContainingItem", status)) return nullptr;
    const Item* item = find(s, handle, status);
    if (item == nullptr) return nullptr;
    // A slot, device or trigger bridge yields a new chassis item for its chassis; a session or
    // chassis has no containing chassis. The chassis is not looked up in the table.
    if (itemKind == qvqpxi::kItemKindChassis && item->kind != Kind::session && item->kind != Kind::chassis) {
        return newHandle(s, chassisItem(item->chassis));
    }
    // Only devices have a containing slot, rebuilt from the slot number they carry.
    if (itemKind == qvqpxi::kItemKindSlot && item->kind == Kind::device) {
        return newHandle(s, slotItem(item->chassis, item->number));
    }
    RAISE(status, kNotFound, "qvqpxierr_noContainingItem");
    return nullptr;
}
QV_CHECK_SIGNATURE(qvqpxi_openContainingItem);

QV_EXPORT std::uint32_t qvqpxi_getU32Attribute(Handle handle, std::uint32_t attribute, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvqpxi_getU32Attribute", status)) return 0;
    const Item* item = find(s, handle, status);
    if (item == nullptr) return 0;
    // Sessions carry no location, so even the chassis number is refused for them.
    const bool located = item->kind != Kind::session;
    const bool inSlot = item->kind == Kind::slot || item->kind == Kind::device;
    switch (attribute) {
        case qvqpxi::kAttributeChassisNumber:
            if (located) return item->chassis;
            break;
        // Slots and devices both answer the slot number, since a device stores its slot in number.
        case qvqpxi::kAttributeSlotNumber:
            if (inSlot) return item->number;
            break;
        case QVQPXISIM_ATTRIBUTE_BRIDGE_NUMBER:
            if (item->kind == Kind::triggerBridge) return item->number;
            break;
        case qvqpxi::kAttributeBusNumber:
            if (item->kind == Kind::device) return item->bus;
            break;
        case qvqpxi::kAttributeDeviceNumber:
            if (item->kind == Kind::device) return item->device;
            break;
        case qvqpxi::kAttributeFunctionNumber:
            if (item->kind == Kind::device) return item->function;
            break;
        default:
            break;
    }
    // Any attribute the item's kind does not carry ends here with a not-found status and 0.
    RAISE(status, kNotFound, "qvqpxierr_attributeNotFound");
    return 0;
}
QV_CHECK_SIGNATURE(qvqpxi_getU32Attribute);

// The text lives until the handle is closed.
QV_EXPORT const char* qvqpxi_getStringAttribute(Handle handle, std::uint32_t attribute, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvqpxi_getStringAttribute", status)) return nullptr;
    const Item* item = find(s, handle, status);
    if (item == nullptr) return nullptr;
    if (attribute != QVQPXISIM_ATTRIBUTE_NAME) {
        RAISE(status, kNotFound, "qvqpxierr_attributeNotFound");
        return nullptr;
    }
    // One text per handle, rewritten on each call; closing the handle frees it.
    std::string& text = s.names[handle];
    text = nameOf(*item);
    return text.c_str();
}
QV_CHECK_SIGNATURE(qvqpxi_getStringAttribute);

#ifndef QVQPXI_PARTIAL
QV_EXPORT Handle qvqpxi_getItemContainer(Handle handle, std::uint32_t containerKind, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvqpxi_getItemContainer", status)) return nullptr;
    const Item* item = find(s, handle, status);
    if (item == nullptr) return nullptr;
    auto container = std::make_unique<Container>();
    // Chassis numbers from slots and bridges are merged into a set, so each appears once and in
    // ascending order: e.g. slots in chassis 2 and bridges in chassis 1 and 2 list chassis 1 then
    // 2.
    if (item->kind == Kind::session && containerKind == qvqpxi::kContainerChassisOfSession) {
        std::set<std::uint32_t> chassis;
        for (const auto& entry : s.slots) chassis.insert(entry.first);
        for (const auto& entry : s.bridges) chassis.insert(entry.first);
        for (std::uint32_t number : chassis) container->items.push_back(chassisItem(number));
    } else if (item->kind == Kind::chassis && containerKind == qvqpxi::kContainerSlotsOfChassis) {
        const auto slots = s.slots.find(item->chassis);
        if (slots != s.slots.end()) {
            for (std::uint32_t slot : slots->second) container->items.push_back(slotItem(item->chassis, slot));
        }
    } else if (item->kind == Kind::chassis && containerKind == qvqpxi::kContainerTriggerBridgesOfChassis) {
        const auto bridges = s.bridges.find(item->chassis);
        if (bridges != s.bridges.end()) {
            for (std::uint32_t number : bridges->second) {
                Item bridge{Kind::triggerBridge};
                bridge.chassis = item->chassis;
                bridge.number = number;
                container->items.push_back(bridge);
            }
        }
    } else if (item->kind == Kind::slot && containerKind == qvqpxi::kContainerDevicesOfSlot) {
        // Devices are listed in address order, filtered to those located in this slot.
        for (const auto& entry : s.devices) {
            if (entry.second.chassis != item->chassis || entry.second.slot != item->number) continue;
            Item device{Kind::device};
            device.chassis = item->chassis;
            device.number = item->number;
            std::tie(device.bus, device.device, device.function) = entry.first;
            container->items.push_back(device);
        }
    } else {
        // Any other pairing of item kind and container kind is refused; the unique_ptr frees the
        // unfinished container.
        RAISE(status, kInvalidParameter, "qvqpxierr_invalidContainerKind");
        return nullptr;
    }
    // Like item handles, the container handle is its storage's address and lives until
    // destroyItemContainer.
    Handle result = reinterpret_cast<Handle>(container.get());
    s.containers[result] = std::move(container);
    return result;
}
QV_CHECK_SIGNATURE(qvqpxi_getItemContainer);
#endif

QV_EXPORT Handle qvqpxi_duplicateItemContainer(Handle handle, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvqpxi_duplicateItemContainer", status)) return nullptr;
    const Container* container = findContainer(s, handle, status);
    if (container == nullptr) return nullptr;
    // The copy has the same items but is independent: destroying either leaves the other usable.
    auto copy = std::make_unique<Container>(*container);
    Handle result = reinterpret_cast<Handle>(copy.get());
    s.containers[result] = std::move(copy);
    return result;
}
QV_CHECK_SIGNATURE(qvqpxi_duplicateItemContainer);

// Iterator values are positions: begin 0, end the number of items.
QV_EXPORT IteratorValue qvqpxi_ItemIterator_begin(Handle handle, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvqpxi_ItemIterator_begin", status)) return 0;
    // Only validates the handle; the result is 0 even when the container is unknown, with the
    // error in status.
    findContainer(s, handle, status);
    return 0;
}
QV_CHECK_SIGNATURE(qvqpxi_ItemIterator_begin);

QV_EXPORT Handle qvqpxi_ItemIterator_nextItem(Handle handle, IteratorValue* iterator, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvqpxi_ItemIterator_nextItem", status)) return nullptr;
    const Container* container = findContainer(s, handle, status);
    if (container == nullptr) return nullptr;
    // E.g. with two items: begin gives 0, two calls return items 0 and 1 and leave the iterator at
    // 2, which equals end, and a third call fails here.
    if (iterator == nullptr || *iterator >= container->items.size()) {
        RAISE(status, kInvalidParameter, "qvqpxierr_iteratorAtEnd");
        return nullptr;
    }
    // Each visit returns a fresh item handle that the caller must close; the position advances
    // only on success.
    return newHandle(s, container->items[(*iterator)++]);
}
QV_CHECK_SIGNATURE(qvqpxi_ItemIterator_nextItem);

QV_EXPORT IteratorValue qvqpxi_ItemIterator_end(Handle handle, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvqpxi_ItemIterator_end", status)) return 0;
    const Container* container = findContainer(s, handle, status);
    // End is the item count, so begin equals end for an empty container.
    return container != nullptr ? container->items.size() : 0;
}
QV_CHECK_SIGNATURE(qvqpxi_ItemIterator_end);

QV_EXPORT void qvqpxi_destroyItemContainer(Handle handle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // No status and so no injection: the call is counted directly.
    ++s.calls["qvqpxi_destroyItemContainer"];
    if (s.containers.erase(handle) == 0) ++s.badCloses;
}
QV_CHECK_SIGNATURE(qvqpxi_destroyItemContainer);

QV_EXPORT Handle qvqpxi_duplicate(Handle handle, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvqpxi_duplicate", status)) return nullptr;
    const Item* item = find(s, handle, status);
    if (item == nullptr) return nullptr;
    // The duplicate is a separate handle with the same description and must be closed on its own.
    const Item copy = *item;
    return newHandle(s, copy);
}
QV_CHECK_SIGNATURE(qvqpxi_duplicate);

QV_EXPORT void qvqpxi_close(Handle handle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls["qvqpxi_close"];
    // Unknown or already closed handles, including container handles, are tallied rather than
    // rejected.
    if (s.items.erase(handle) == 0) ++s.badCloses;
    // Any text handed out for this handle is released here.
    s.names.erase(handle);
}
QV_CHECK_SIGNATURE(qvqpxi_close);

QV_EXPORT std::uint32_t qvqpxi_waitForSessionInvalidation(Handle handle, std::uint32_t milliseconds,
                                                          qverr::Status* status) {
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (enter(s, "qvqpxi_waitForSessionInvalidation", status)) return 0;
    const Item* session = find(s, handle, status);
    if (session == nullptr) return 0;
    if (session->kind != Kind::session) {
        RAISE(status, kInvalidParameter, "qvqpxierr_notASession");
        return 0;
    }
    // Copied before waiting because wait_for releases the mutex, and another thread may close the
    // session meanwhile.
    const std::uint64_t opened = session->generation;
    // Only cancellations made after this point end the wait; one made earlier is not remembered.
    const std::uint64_t cancellations = s.cancellations;
    // The predicate is checked before any wait, so a change already made since open answers 1 at
    // once; a time of 0 only checks.
    s.changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                       [&] { return s.generation != opened || s.cancellations != cancellations; });
    // A cancellation or time-out answers 0 unless the table also changed.
    return s.generation != opened ? 1 : 0;
}
QV_CHECK_SIGNATURE(qvqpxi_waitForSessionInvalidation);

// The handle is ignored: one cancellation wakes every waiter, whatever session it waits on.
QV_EXPORT void qvqpxi_cancelWaitForInvalidation(Handle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls["qvqpxi_cancelWaitForInvalidation"];
    ++s.cancellations;
    s.changed.notify_all();
}
QV_CHECK_SIGNATURE(qvqpxi_cancelWaitForInvalidation);

// ---- test controls ----

QV_EXPORT void qvqpxisim_reset(void) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Items, containers and their texts survive: open handles still count in openHandles and can
    // still be closed.
    s.devices.clear();
    s.slots.clear();
    s.bridges.clear();
    s.failures.clear();
    s.calls.clear();
    s.badCloses = 0;
    // Bumped so every open session, and any waiter, sees the reset as a change.
    ++s.generation;
    s.changed.notify_all();
}

QV_EXPORT void qvqpxisim_addDevice(std::uint32_t bus, std::uint32_t device, std::uint32_t function,
                                   std::uint32_t chassis, std::uint32_t slot) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Re-adding an address moves the device; its old slot stays listed.
    s.devices[Address{bus, device, function}] = Location{chassis, slot};
    addSlot(s, chassis, slot);
}

QV_EXPORT void qvqpxisim_addTriggerBridge(std::uint32_t chassis, std::uint32_t number) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A bridge alone is enough for its chassis to exist.
    s.bridges[chassis].insert(number);
    ++s.generation;
    s.changed.notify_all();
}

QV_EXPORT void qvqpxisim_failNext(const char* function, std::int32_t code, std::uint32_t times) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (function == nullptr) return;
    // A zero code or count clears any pending injection for the function.
    if (code == 0 || times == 0) {
        s.failures.erase(function);
    } else {
        // Replaces whatever was pending for that function, including one set by failAfter.
        s.failures[function] = Failure{code, times, 0};
    }
}

QV_EXPORT void qvqpxisim_failAfter(const char* function, std::uint32_t skip, std::int32_t code) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (function == nullptr) return;
    if (code == 0) {
        s.failures.erase(function);
    } else {
        // E.g. failAfter(f, 2, -1): two calls with a status pass, the third fails, then f behaves
        // normally.
        s.failures[function] = Failure{code, 1, skip};
    }
}

QV_EXPORT std::uint32_t qvqpxisim_callCount(const char* function) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A null or never-called name gives 0.
    const auto found = function != nullptr ? s.calls.find(function) : s.calls.end();
    return found != s.calls.end() ? found->second : 0;
}

QV_EXPORT std::uint32_t qvqpxisim_openHandles(void) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Item handles and containers are reported together as one count.
    return static_cast<std::uint32_t>(s.items.size() + s.containers.size());
}

QV_EXPORT std::uint32_t qvqpxisim_badCloses(void) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.badCloses;
}
