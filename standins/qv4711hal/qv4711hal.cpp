// Stand-in for the platform hardware library "libqv4711hal.so": the C
// functions of its platform, device, data-access, self-calibration and
// radio-head sets over an in-memory simulation, plus the test controls of
// <qv4711halsim.h>.
//
// Built twice: whole, and (QV4711HAL_PARTIAL) without a few functions, so
// that binding a library that lacks symbols can be exercised.
#include <qv4711halsim.h>

#include <dataaccesshal/DataAccessHAL.h>
#include <devicehal/DeviceHAL.h>
#include <orvhead/orvHead.h>
#include <rfplat/RFPlat.h>
#include <selfcalhal/SelfCalHAL.h>

#include <qvapal/status.h>
#include <qverr/status.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

// Gives each exported function C linkage, so its symbol carries its plain C name, and default
// visibility, so it stays exported even when the rest of the library is built with hidden
// visibility.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Component name placed in the source location of every status record this library raises.
constexpr char kComponent[] = "qv4711hal";

// Simulated identity of a module or attached device. Entries are created with these defaults on
// first lookup, so a device no control has described still reports serial "SIM00000", firmware
// "1.0.0", module revision "A" and part number 1.
struct Identity {
    std::string serialNumber = "SIM00000";
    std::string firmwareRev = "1.0.0";
    std::string moduleRev = "A";
    std::uint32_t partNumber = 1;
    // Non-zero values are returned by rfplat_getSerialNumber and rfplat_getSerialNumber2 in place
    // of the serial number.
    std::int32_t serialNumberFailure = 0;  // code every serial-number read of the device reports
};

// Record layout copied byte for byte into the caller's array by rfplat_getConnectedDevices: 8 + 8
// + 1 + 1 + 6 reserved + 128 descriptor = 152 bytes, with no padding.
struct ConnectedDevice {
    std::uint64_t productId;
    std::uint64_t parentProductId;
    std::uint8_t port;
    std::uint8_t parentPort;
    std::uint8_t reserved[6];
    char descriptor[128];
};
// Guards the layout above: a field change that alters the record size stops the build instead of
// shifting the records the caller reads.
static_assert(sizeof(ConnectedDevice) == 152, "records of rfplat_getConnectedDevices are 152 bytes");

// State of one IF module, keyed in State::modules by the exact descriptor text given to
// rfplat_open or the interface path given to a control.
struct Module {
    std::map<std::string, Identity> identities;  // "" is the module itself
    std::map<std::string, double> temperatures;
    // Records appended by qv4711halsim_addConnectedDevice, in that order.
    std::vector<ConnectedDevice> connected;
    // Each new module starts with one flash device; qv4711halsim_addFlashDevice with a null name
    // empties the list.
    std::vector<std::string> flashDevices{"flash0"};
    std::vector<std::string> ports;
};

// Stored content of one partition. changeCount rises on every write, on every
// qv4711halsim_setPartition and on every pending change applied after a size query, so a reader
// can detect a write between its calls.
struct Partition {
    std::vector<unsigned char> bytes;
    std::uint32_t changeCount = 0;
};

// Data accessor of a device. Its address is the accessor handle given to callers, so it must not
// move while it exists.
struct Accessor {
    std::int32_t location = 0;
    std::string descriptor;
    // Ordered by partition id, so da_getPartitionList reports ids in ascending order.
    std::map<std::uint32_t, Partition> partitions;
};

// The set a session belongs to. close() and session() compare it, so a handle of one set is
// rejected by the functions of another.
enum class Kind { kPlatform, kDevice, kDataAccess, kSelfCal, kHead };

struct Session;

// A context handed out by device_getContext. It points back at its session so validContext can
// check that the session is still open before looking at its contexts.
struct Context {
    Session* device;
    std::uint32_t id;
};

// One open session of any set. It is heap-allocated by open() and freed by close(); its address is
// the handle.
struct Session {
    Kind kind;
    std::string key;  // interface path or device key
    // A list, so the address of each context handed out stays valid while later contexts are
    // appended.
    std::list<Context> contexts;
    // Set only on radio-head sessions, by orvhead_registerNotificationCallback;
    // qv4711halsim_notifyHeads skips sessions where it is still null.
    orvheaddynlib::NotificationCallback callback = nullptr;
    void* callbackContext = nullptr;
};

// Injection set by qv4711halsim_failNext: the next `times` counted calls report `code`. With
// onlyWithBuffer set, calls without a buffer neither report it nor use up a time.
struct Failure {
    std::int32_t code;
    std::uint32_t times;
    bool onlyWithBuffer;
};

// Content another writer stores right after size queries of a partition.
struct PendingChange {
    // Content stored, or appended, after each size query while times is above zero.
    std::vector<unsigned char> bytes;
    std::uint32_t times = 0;
    bool append = false;
};

// Calls remembered for qv4711halsim_callLog.
constexpr std::size_t kCallLogLimit = 4096;

// All simulated state, guarded by gMutex.
struct State {
    std::map<std::string, Module> modules;
    // Keyed by accessor address and partition id. Clearing devices on reset frees those accessors,
    // which is why reset clears this map too.
    std::map<std::pair<const Accessor*, std::uint32_t>, PendingChange> pendingChanges;
    std::vector<std::string> callLog;
    // Accessors per device key, in the order qv4711halsim_addAccessor added them; that order
    // defines the indexes the controls use. A list keeps their addresses stable as more are added.
    std::map<std::string, std::list<Accessor>> devices;
    std::map<std::string, Failure> failures;
    std::map<std::string, std::uint32_t> calls;
    // Sessions now open. Handles are checked against this set before use, and qv4711halsim_reset
    // leaves it alone, so open handles survive a reset.
    std::set<Session*> sessions;
    std::int32_t selfTestResult = 0;
    std::string lastSelfTestTarget;
    std::uint32_t lastContextId = 0;
    // -1 means da_writePartition has not been called since the last reset.
    std::int32_t lastWriteFlag = -1;
    // Per identity function: whether its last call passed a null device.
    std::map<std::string, bool> nullDevice;
};

// Every exported function and control takes this lock first. It is recursive, so a thread already
// holding it may lock it again without blocking.
std::recursive_mutex gMutex;
// Held while callbacks run and while a radio-head session closes, so that no
// callback arrives after its session was closed.
std::mutex gNotifyMutex;
// Lazily creates the single State on first use.
State& state() {
    static State* s = new State;  // never destroyed: sessions may outlive static destruction
    return *s;
}

// Maps null to "", so a null name and an empty name select the same module, identity or device.
std::string text(const char* value) { return value != nullptr ? value : ""; }

// The device a descriptor names: the "deviceInterfacePath" of a JSON object,
// else the text itself.
std::string deviceKey(const char* descriptor) {
    std::string key = text(descriptor);
    cJSON* json = cJSON_Parse(key.c_str());
    if (json != nullptr) {
        const cJSON* path = cJSON_GetObjectItemCaseSensitive(json, "deviceInterfacePath");
        if (cJSON_IsString(path) && path->valuestring != nullptr) key = path->valuestring;
        cJSON_Delete(json);
    }
    return key;
}

// Counts the call and returns the injected code for it (0: none).
std::int32_t enter(const char* function, bool withBuffer = true) {
    State& s = state();
    ++s.calls[function];
    // Caps the log: when it reaches 4096 entries the oldest 2048 are dropped, so the log again
    // holds 2048 entries, and callLog shows only the newer half plus later calls.
    if (s.callLog.size() == kCallLogLimit) s.callLog.erase(s.callLog.begin(), s.callLog.begin() + kCallLogLimit / 2);
    s.callLog.emplace_back(function);
    auto it = s.failures.find(function);
    if (it == s.failures.end() || it->second.times == 0) return 0;
    // A call without a buffer, such as the size query of a query-then-fetch pair, passes through
    // without using up the injection, so it hits the fetch instead.
    if (it->second.onlyWithBuffer && !withBuffer) return 0;
    --it->second.times;
    return it->second.code;
}

// Records whether the identity function received a null device; read back by
// qv4711halsim_lastDeviceWasNull.
void noteDevice(const char* function, const char* device) { state().nullDevice[function] = device == nullptr; }

// Writes a code into a status record. A null record or a zero code does nothing, so callers may
// pass an injected code of 0 unchanged.
void raise(qverr::Status* status, std::int32_t code, const char* function) {
    if (status == nullptr || code == 0) return;
    const qverr::SourceLocation site{function, 0, kComponent, "simulated"};
    status->setCodeAt(code, site);
}

// Turns a handle into a session only if it is a live session of the expected set. Set membership
// is checked before kind, so a stale or foreign pointer is never dereferenced.
Session* session(void* handle, Kind kind) {
    auto* s = static_cast<Session*>(handle);
    return state().sessions.count(s) != 0 && s->kind == kind ? s : nullptr;
}

// Module of a platform session, looked up by key with operator[], so after a reset an open session
// gets a fresh default module instead of failing.
Module* module(void* handle) {
    Session* s = session(handle, Kind::kPlatform);
    return s != nullptr ? &state().modules[s->key] : nullptr;
}

// Null or "" selects the module itself; any other text selects an attached device, whose entry is
// created with defaults if absent.
Identity& identity(Module& m, const char* device) { return m.identities[text(device)]; }

// The new session is owned by State::sessions until close() deletes it.
void* open(Kind kind, const std::string& key) {
    auto* s = new Session{kind, key, {}, nullptr, nullptr};
    state().sessions.insert(s);
    return s;
}

// Rejects an unknown handle, an already closed one or one of another set with invalidParameter, so
// closing twice fails cleanly instead of freeing twice.
std::int32_t close(void* handle, Kind kind) {
    Session* s = session(handle, kind);
    if (s == nullptr) return qvapalerr_invalidParameter;
    state().sessions.erase(s);
    delete s;
    return 0;
}

// Text answered through an in-out length that counts the NUL; an empty text
// is length 0 (none).
std::int32_t answerText(const std::string& value, char* buffer, std::uint32_t* length) {
    if (length == nullptr) return qvapalerr_invalidParameter;
    // The length counts the terminating NUL, except that an empty text reports 0 and copies
    // nothing.
    const std::uint32_t needed = value.empty() ? 0 : static_cast<std::uint32_t>(value.size() + 1);
    if (buffer == nullptr) {
        *length = needed;
        return 0;
    }
    if (*length < needed) {
        *length = needed;
        return qvapalerr_bufferTooSmall;
    }
    std::memcpy(buffer, value.c_str(), needed);
    *length = needed;
    return 0;
}

// List query then fetch. A null buffer array reports how many names exist. Otherwise up to *count
// names are copied, and *count is set to the number copied.
std::int32_t answerList(const std::vector<std::string>& values, char** buffers, std::uint32_t* count,
                        std::uint32_t bytesPerBuffer) {
    if (count == nullptr) return qvapalerr_invalidParameter;
    if (buffers == nullptr) {
        *count = static_cast<std::uint32_t>(values.size());
        return 0;
    }
    const std::uint32_t n = std::min<std::uint32_t>(*count, static_cast<std::uint32_t>(values.size()));
    for (std::uint32_t i = 0; i < n; ++i) {
        // A name is cut to bytesPerBuffer bytes and gets a NUL only if room remains. Example:
        // "flash0" with bytesPerBuffer 6 fills the buffer with no NUL.
        const std::size_t size = std::min<std::size_t>(values[i].size(), bytesPerBuffer);
        std::memcpy(buffers[i], values[i].data(), size);
        if (size < bytesPerBuffer) buffers[i][size] = '\0';
    }
    *count = n;
    return 0;
}

// An accessor handle is accepted only if it is the address of an accessor of the device this
// data-access session opened.
Accessor* accessor(void* handle, void* accessorHandle) {
    Session* s = session(handle, Kind::kDataAccess);
    if (s == nullptr) return nullptr;
    // operator[] here creates an empty accessor list for a device nothing was added to, so such a
    // session finds no accessors.
    for (Accessor& a : state().devices[s->key]) {
        if (&a == accessorHandle) return &a;
    }
    return nullptr;
}

// Accessor by the index qv4711halsim_addAccessor returned; null when the index is past the end.
Accessor* accessorAt(const char* device, std::uint32_t index) {
    auto& list = state().devices[deviceKey(device)];
    if (index >= list.size()) return nullptr;
    auto it = list.begin();
    std::advance(it, index);
    return &*it;
}

// A status-record function's frame: counts the call, applies an injected
// failure (an error ends the call), and reports the function's own outcome.
#define QV_STATUS_FRAME(name, withBuffer)                          \
    std::lock_guard<std::recursive_mutex> lock(gMutex);            \
    const std::int32_t injected = enter(name, withBuffer);         \
    if (injected < 0) {                                            \
        raise(status, injected, name);                             \
        return injected;                                           \
    }                                                              \
    struct WarnOnExit {                                            \
        qverr::Status* status;                                     \
        std::int32_t code;                                         \
        ~WarnOnExit() { raise(status, code, name); }               \
    } warnOnExit{status, injected}

// A status-code function's frame: an injected error is returned at once; an
// injected warning replaces a successful result.
#define QV_CODE_FRAME(name, withBuffer)                            \
    std::lock_guard<std::recursive_mutex> lock(gMutex);            \
    const std::int32_t injected = enter(name, withBuffer);         \
    if (injected < 0) return injected;                             \
    auto outcome = [&]() -> std::int32_t

// Ends a QV_CODE_FRAME body: it calls the lambda and, if the lambda returns 0, returns the
// injected code. Example: injected 5 with outcome 0 gives 5; injected 5 with outcome -3 gives -3;
// injected 0 gives the outcome.
#define QV_CODE_END                                                \
    ();                                                            \
    return outcome == 0 ? injected : outcome

}  // namespace

// ---- platform functions -----------------------------------------------------

QV_EXPORT std::int32_t rfplat_open(const char* descriptor, const char* options, void** handle) {
    (void)options;
    // The platform session key is the descriptor text as given; deviceKey is not applied here,
    // unlike device_open.
    QV_CODE_FRAME("rfplat_open", true) {
        if (handle == nullptr || descriptor == nullptr) return qvapalerr_invalidParameter;
        // Makes sure a module entry exists for this path before the session refers to it.
        state().modules[descriptor];
        *handle = open(Kind::kPlatform, descriptor);
        return 0;
    } QV_CODE_END;
}

// Close functions ignore any injected code, so a close cannot be made to fail; an injection on it
// still uses up one time.
QV_EXPORT std::int32_t rfplat_close(void* handle) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    enter("rfplat_close");
    return close(handle, Kind::kPlatform);
}

QV_EXPORT std::int32_t rfplat_resetDevice(void* handle) {
    // Only checks the session; no state changes.
    QV_CODE_FRAME("rfplat_resetDevice", true) { return module(handle) != nullptr ? 0 : qvapalerr_invalidParameter; }
    QV_CODE_END;
}

// Fixed-size buffer with no length out. Example: serial "SIM00000" with bufferSize 8 fills all 8
// bytes and writes no NUL; with bufferSize 9 a NUL follows.
QV_EXPORT std::int32_t rfplat_getSerialNumber(void* handle, const char* device, char* buffer,
                                              std::uint32_t bufferSize) {
    QV_CODE_FRAME("rfplat_getSerialNumber", true) {
        Module* m = module(handle);
        if (m == nullptr || buffer == nullptr) return qvapalerr_invalidParameter;
        const Identity& id = identity(*m, device);
        // The failure set for this identity by qv4711halsim_failSerialNumber is returned as the
        // call's outcome, so a positive value becomes a warning after nothing was copied.
        if (id.serialNumberFailure != 0) return id.serialNumberFailure;
        const std::string& serial = id.serialNumber;
        const std::size_t size = std::min<std::size_t>(serial.size(), bufferSize);
        std::memcpy(buffer, serial.data(), size);
        if (size < bufferSize) buffer[size] = '\0';
        return 0;
    } QV_CODE_END;
}

#ifndef QV4711HAL_PARTIAL
// Absent from the partial build, so a binder sees this symbol missing.
QV_EXPORT std::int32_t rfplat_getSerialNumber2(void* handle, const char* device, char* buffer,
                                               std::uint32_t bufferSize, const char* descriptor) {
    // Same copying as rfplat_getSerialNumber; only the choice of identity differs.
    QV_CODE_FRAME("rfplat_getSerialNumber2", true) {
        Module* m = module(handle);
        if (m == nullptr || buffer == nullptr) return qvapalerr_invalidParameter;
        // An attached device is named by its descriptor.
        const char* which = descriptor != nullptr && descriptor[0] != '\0' ? descriptor : device;
        const Identity& id = identity(*m, which);
        if (id.serialNumberFailure != 0) return id.serialNumberFailure;
        const std::string& serial = id.serialNumber;
        const std::size_t size = std::min<std::size_t>(serial.size(), bufferSize);
        std::memcpy(buffer, serial.data(), size);
        if (size < bufferSize) buffer[size] = '\0';
        return 0;
    } QV_CODE_END;
}

// Absent from the partial build. The component argument does not influence the answer.
QV_EXPORT std::int32_t rfplat_getFirmwareRev2(void* handle, const char* component, const char* device, char* buffer,
                                              std::uint32_t* length) {
    (void)component;
    // Passing whether a buffer was given makes an onlyWithBuffer injection hit the fetch, not the
    // length query.
    QV_CODE_FRAME("rfplat_getFirmwareRev2", buffer != nullptr) {
        Module* m = module(handle);
        if (m == nullptr) return qvapalerr_invalidParameter;
        return answerText(identity(*m, device).firmwareRev, buffer, length);
    } QV_CODE_END;
}
#endif

QV_EXPORT std::int32_t rfplat_getFirmwareRev(void* handle, const char* device, char* buffer, std::uint32_t* length) {
    QV_CODE_FRAME("rfplat_getFirmwareRev", buffer != nullptr) {
        // Noted before the handle is checked, so even a call with an invalid handle updates what
        // qv4711halsim_lastDeviceWasNull reports.
        noteDevice("rfplat_getFirmwareRev", device);
        Module* m = module(handle);
        if (m == nullptr) return qvapalerr_invalidParameter;
        return answerText(identity(*m, device).firmwareRev, buffer, length);
    } QV_CODE_END;
}

// Same query-then-fetch protocol as rfplat_getFirmwareRev, answering the module revision; an empty
// revision set by setIdentity reports length 0.
QV_EXPORT std::int32_t rfplat_getModuleRev(void* handle, const char* device, char* buffer, std::uint32_t* length) {
    QV_CODE_FRAME("rfplat_getModuleRev", buffer != nullptr) {
        noteDevice("rfplat_getModuleRev", device);
        Module* m = module(handle);
        if (m == nullptr) return qvapalerr_invalidParameter;
        return answerText(identity(*m, device).moduleRev, buffer, length);
    } QV_CODE_END;
}

// The second argument is ignored; only the session is checked.
QV_EXPORT std::int32_t rfplat_checkInitializationStatus(void* handle, void* p) {
    (void)p;
    QV_CODE_FRAME("rfplat_checkInitializationStatus", true) {
        return module(handle) != nullptr ? 0 : qvapalerr_invalidParameter;
    } QV_CODE_END;
}

// The channel is ignored: a sensor reads the same on every channel, 25.0 unless
// qv4711halsim_setTemperature set it.
QV_EXPORT std::int32_t rfplat_getTemperature(void* handle, const char* sensor, std::uint32_t channel, double* value) {
    (void)channel;
    QV_CODE_FRAME("rfplat_getTemperature", true) {
        Module* m = module(handle);
        if (m == nullptr || value == nullptr) return qvapalerr_invalidParameter;
        auto it = m->temperatures.find(text(sensor));
        *value = it != m->temperatures.end() ? it->second : 25.0;
        return 0;
    } QV_CODE_END;
}

// A fixed reading; no control changes it.
QV_EXPORT std::int32_t rfplat_getModulePowerConsumption(void* handle, double* value) {
    QV_CODE_FRAME("rfplat_getModulePowerConsumption", true) {
        if (module(handle) == nullptr || value == nullptr) return qvapalerr_invalidParameter;
        *value = 42.5;
        return 0;
    } QV_CODE_END;
}

// The name selects the identity like a device argument, null meaning the module; the selector is
// ignored.
QV_EXPORT std::int32_t rfplat_getModulePartNumber(void* handle, const char* name, std::uint32_t selector,
                                                  std::uint32_t* value) {
    (void)selector;
    QV_CODE_FRAME("rfplat_getModulePartNumber", true) {
        noteDevice("rfplat_getModulePartNumber", name);
        Module* m = module(handle);
        if (m == nullptr || value == nullptr) return qvapalerr_invalidParameter;
        *value = identity(*m, name).partNumber;
        return 0;
    } QV_CODE_END;
}

// Derived from the serial number: "SIM00000" yields "ASM-SIM00000", reported with length 13
// including the NUL.
QV_EXPORT std::int32_t rfplat_getModuleAssemblyNumber(void* handle, const char* device, char* buffer,
                                                      std::uint32_t* length) {
    QV_CODE_FRAME("rfplat_getModuleAssemblyNumber", buffer != nullptr) {
        Module* m = module(handle);
        if (m == nullptr) return qvapalerr_invalidParameter;
        return answerText("ASM-" + identity(*m, device).serialNumber, buffer, length);
    } QV_CODE_END;
}

// Empty until qv4711halsim_addPort adds names, so a fresh module reports a count of 0.
QV_EXPORT std::int32_t rfplat_getAvailablePorts(void* handle, char** buffers, std::uint32_t* count,
                                                std::uint32_t bytesPerBuffer) {
    QV_CODE_FRAME("rfplat_getAvailablePorts", buffers != nullptr) {
        Module* m = module(handle);
        if (m == nullptr) return qvapalerr_invalidParameter;
        return answerList(m->ports, buffers, count, bytesPerBuffer);
    } QV_CODE_END;
}

QV_EXPORT std::int32_t rfplat_getFlashDevices(void* handle, char** buffers, std::uint32_t* count,
                                              std::uint32_t bytesPerBuffer) {
    QV_CODE_FRAME("rfplat_getFlashDevices", buffers != nullptr) {
        Module* m = module(handle);
        if (m == nullptr) return qvapalerr_invalidParameter;
        return answerList(m->flashDevices, buffers, count, bytesPerBuffer);
    } QV_CODE_END;
}

// Records are fixed 152-byte ConnectedDevice entries. A null array reports the count; otherwise
// the first min(*count, available) records are copied and *count is set to that number.
QV_EXPORT std::int32_t rfplat_getConnectedDevices(void* handle, void* records, std::uint32_t* count,
                                                  qverr::Status* status) {
    // An injected error is raised into the status record and returned before anything is copied;
    // an injected warning is raised when the function returns.
    QV_STATUS_FRAME("rfplat_getConnectedDevices", records != nullptr);
    Module* m = module(handle);
    if (m == nullptr || count == nullptr) {
        raise(status, qvapalerr_invalidParameter, "rfplat_getConnectedDevices");
        return qvapalerr_invalidParameter;
    }
    if (records == nullptr) {
        *count = static_cast<std::uint32_t>(m->connected.size());
        return 0;
    }
    const std::uint32_t n = std::min<std::uint32_t>(*count, static_cast<std::uint32_t>(m->connected.size()));
    std::memcpy(records, m->connected.data(), n * sizeof(ConnectedDevice));
    *count = n;
    return 0;
}

// Records the target for qv4711halsim_lastSelfTestTarget; no test is run.
QV_EXPORT std::int32_t rfplat_selfTest(void* handle, const char* target, qverr::Status* status) {
    QV_STATUS_FRAME("rfplat_selfTest", true);
    if (module(handle) == nullptr) {
        raise(status, qvapalerr_invalidParameter, "rfplat_selfTest");
        return qvapalerr_invalidParameter;
    }
    state().lastSelfTestTarget = text(target);
    return 0;
}

// A fixed value; no control changes it.
QV_EXPORT std::int32_t rfplat_getDriverInterfaceVersion(void* handle, std::uint32_t* value) {
    QV_CODE_FRAME("rfplat_getDriverInterfaceVersion", true) {
        if (module(handle) == nullptr || value == nullptr) return qvapalerr_invalidParameter;
        *value = 3;
        return 0;
    } QV_CODE_END;
}

// A fixed value; the pointer argument is ignored.
QV_EXPORT std::int32_t rfplat_getTarnVariant(void* handle, void* p, std::uint32_t* value) {
    (void)p;
    QV_CODE_FRAME("rfplat_getTarnVariant", true) {
        if (module(handle) == nullptr || value == nullptr) return qvapalerr_invalidParameter;
        *value = 1;
        return 0;
    } QV_CODE_END;
}

// Raw flash access is not simulated: the functions accept a valid session
// and do nothing.
#define QV_PLATFORM_NOOP(name, ...)                                                   \
    QV_EXPORT std::int32_t name(void* handle, __VA_ARGS__) {                          \
        QV_CODE_FRAME(#name, true) { return module(handle) != nullptr ? 0 : qvapalerr_invalidParameter; } \
        QV_CODE_END;                                                                  \
    }

// Each line defines a whole exported function. Its parameters after the handle are accepted and
// ignored, and #name is the text under which the call is counted and injections are matched.
QV_PLATFORM_NOOP(rfplat_getFlashDeviceInfo, void*, void*, void*)
QV_PLATFORM_NOOP(rfplat_readPartitionTable, void*, std::uint32_t, std::uint8_t)
QV_PLATFORM_NOOP(rfplat_getPartitionSize, std::uint32_t, void*)
QV_PLATFORM_NOOP(rfplat_readPartition, std::uint32_t, std::uint32_t, void*, std::uint32_t, std::uint8_t)
QV_PLATFORM_NOOP(rfplat_writePartition, std::uint32_t, std::uint32_t, void*, std::uint32_t, std::uint8_t)
QV_PLATFORM_NOOP(rfplat_createPartition, std::uint32_t, std::uint32_t, std::uint8_t)
QV_PLATFORM_NOOP(rfplat_deletePartition, std::uint32_t, std::uint8_t)
QV_PLATFORM_NOOP(rfplat_resizePartition, std::uint32_t, std::uint32_t, std::uint8_t)
QV_PLATFORM_NOOP(rfplat_getFlashDeviceInfo2, void*, void*, void*, void*)
QV_PLATFORM_NOOP(rfplat_readPartitionTable2, void*, std::uint32_t, std::uint8_t, void*)
QV_PLATFORM_NOOP(rfplat_readPartition2, std::uint32_t, void*, void*, void*, void*)
QV_PLATFORM_NOOP(rfplat_writePartition2, std::uint32_t, void*, std::uint32_t, std::uint8_t, void*, void*)
QV_PLATFORM_NOOP(rfplat_deletePartition2, std::uint32_t, void*, void*)
QV_PLATFORM_NOOP(rfplat_getPartitionList, void*, void*, void*)
QV_PLATFORM_NOOP(rfplat_programFirmwareRevisions, void*, void*, std::uint32_t, std::uint32_t)

QV_EXPORT std::int32_t rfplat_reserveDeviceForFirmwareUpdate(void* handle) {
    // Only checks the session; no reservation is tracked, so unreserving without reserving also
    // succeeds.
    QV_CODE_FRAME("rfplat_reserveDeviceForFirmwareUpdate", true) {
        return module(handle) != nullptr ? 0 : qvapalerr_invalidParameter;
    } QV_CODE_END;
}

QV_EXPORT std::int32_t rfplat_unreserveDeviceAfterFirmwareUpdate(void* handle) {
    QV_CODE_FRAME("rfplat_unreserveDeviceAfterFirmwareUpdate", true) {
        return module(handle) != nullptr ? 0 : qvapalerr_invalidParameter;
    } QV_CODE_END;
}

// A fixed text "0.9.0", reported with length 6; both pointer arguments are ignored.
QV_EXPORT std::int32_t rfplat_getOldestCompatibleFirmwareRev(void* handle, void* p1, void* p2, char* buffer,
                                                             std::uint32_t* length) {
    (void)p1;
    (void)p2;
    QV_CODE_FRAME("rfplat_getOldestCompatibleFirmwareRev", buffer != nullptr) {
        if (module(handle) == nullptr) return qvapalerr_invalidParameter;
        return answerText("0.9.0", buffer, length);
    } QV_CODE_END;
}

// The text reflects the attribute number: attribute 7 gives "attribute-7", length 12 including the
// NUL.
QV_EXPORT std::int32_t rfplat_getDriverAttribute(void* handle, void* p, std::uint32_t attribute, char* buffer,
                                                 std::uint32_t* length) {
    (void)p;
    QV_CODE_FRAME("rfplat_getDriverAttribute", buffer != nullptr) {
        if (module(handle) == nullptr) return qvapalerr_invalidParameter;
        return answerText("attribute-" + std::to_string(attribute), buffer, length);
    } QV_CODE_END;
}

// ---- device functions -------------------------------------------------------

QV_EXPORT std::int32_t device_open(const char* descriptor, const char* options, void** handle) {
    (void)options;
    // The key is the device named by the descriptor, so the JSON form and the bare path open the
    // same device.
    QV_CODE_FRAME("device_open", true) {
        if (handle == nullptr || descriptor == nullptr) return qvapalerr_invalidParameter;
        *handle = open(Kind::kDevice, deviceKey(descriptor));
        return 0;
    } QV_CODE_END;
}

#ifndef QV4711HAL_PARTIAL
// Absent from the partial build, so a binder sees this symbol missing.
QV_EXPORT std::int32_t device_close(void* handle) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    enter("device_close");
    return close(handle, Kind::kDevice);
}
#endif

// Each call appends a new context, even for an id already given; every context lives until its
// session is closed. The flag is ignored.
QV_EXPORT std::int32_t device_getContext(void* handle, std::uint32_t contextId, std::uint8_t flag, void** context) {
    (void)flag;
    QV_CODE_FRAME("device_getContext", true) {
        Session* s = session(handle, Kind::kDevice);
        if (s == nullptr || context == nullptr) return qvapalerr_invalidParameter;
        state().lastContextId = contextId;
        s->contexts.push_back(Context{s, contextId});
        *context = &s->contexts.back();
        return 0;
    } QV_CODE_END;
}

// A context of an open device session with the expected id.
static bool validContext(void* context, std::uint32_t id) {
    auto* c = static_cast<Context*>(context);
    if (c == nullptr || state().sessions.count(c->device) == 0) return false;
    for (const Context& own : c->device->contexts) {
        if (&own == c) return own.id == id;
    }
    return false;
}

// ---- data-access functions ----------------------------------------------------

QV_EXPORT std::int32_t da_open(const char* descriptor, void* context, void** handle, qverr::Status* status) {
    // Requires a device context obtained with id 32; any other context makes the open fail with
    // invalidParameter.
    QV_STATUS_FRAME("da_open", true);
    if (handle == nullptr || descriptor == nullptr || !validContext(context, 32)) {
        raise(status, qvapalerr_invalidParameter, "da_open");
        return qvapalerr_invalidParameter;
    }
    *handle = open(Kind::kDataAccess, deviceKey(descriptor));
    return 0;
}

// Counted but never failed; the handle is checked against open data-access sessions.
QV_EXPORT std::int32_t da_close(void* handle) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    enter("da_close");
    return close(handle, Kind::kDataAccess);
}

// Raises the code into the call's status record, named by the enclosing function, and returns it.
#define QV_FAIL(code)                           \
    do {                                        \
        raise(status, code, __func__);          \
        return code;                            \
    } while (false)

// Handles written are accessor addresses, in the order the accessors were added; at most *count
// are written, and *count becomes the number written.
QV_EXPORT std::int32_t da_getAccessors(void* handle, void** accessors, std::uint64_t* count, qverr::Status* status) {
    QV_STATUS_FRAME("da_getAccessors", accessors != nullptr);
    Session* s = session(handle, Kind::kDataAccess);
    if (s == nullptr || count == nullptr) QV_FAIL(qvapalerr_invalidParameter);
    auto& list = state().devices[s->key];
    if (accessors == nullptr) {
        *count = list.size();
        return 0;
    }
    std::uint64_t n = 0;
    for (auto it = list.begin(); it != list.end() && n < *count; ++it) accessors[n++] = &*it;
    *count = n;
    return 0;
}

// Accessor descriptors are reported without a terminating NUL: the size is
// the text's length.
QV_EXPORT std::int32_t da_getAccessorDescriptor(void* handle, void* accessorHandle, std::int32_t* location,
                                                char* buffer, std::uint64_t* size, qverr::Status* status) {
    // With a null buffer only the size and location are reported. Because the size counts no NUL,
    // a descriptor "abc" reports 3 and needs exactly 3 bytes.
    QV_STATUS_FRAME("da_getAccessorDescriptor", buffer != nullptr);
    Accessor* a = accessor(handle, accessorHandle);
    if (a == nullptr || size == nullptr) QV_FAIL(qvapalerr_invalidParameter);
    if (location != nullptr) *location = a->location;
    if (buffer == nullptr) {
        *size = a->descriptor.size();
        return 0;
    }
    if (*size < a->descriptor.size()) {
        *size = a->descriptor.size();
        QV_FAIL(qvapalerr_bufferTooSmall);
    }
    std::memcpy(buffer, a->descriptor.data(), a->descriptor.size());
    *size = a->descriptor.size();
    return 0;
}

// Ids come out in ascending order; *count is cut to the number actually written.
QV_EXPORT std::int32_t da_getPartitionList(void* handle, void* accessorHandle, std::uint32_t* ids,
                                           std::uint64_t* count, qverr::Status* status) {
    QV_STATUS_FRAME("da_getPartitionList", ids != nullptr);
    Accessor* a = accessor(handle, accessorHandle);
    if (a == nullptr || count == nullptr) QV_FAIL(qvapalerr_invalidParameter);
    if (ids == nullptr) {
        *count = a->partitions.size();
        return 0;
    }
    std::uint64_t n = 0;
    for (auto it = a->partitions.begin(); it != a->partitions.end() && n < *count; ++it) ids[n++] = it->first;
    *count = n;
    return 0;
}

// Paths are reported without a terminating NUL, like accessor descriptors.
QV_EXPORT std::int32_t da_getPartitionPath(void* handle, void* accessorHandle, std::uint32_t partitionId,
                                           char* buffer, std::uint64_t* size, qverr::Status* status) {
    // Only partitions that exist have a path; an absent one raises resourceNotFound.
    QV_STATUS_FRAME("da_getPartitionPath", buffer != nullptr);
    Accessor* a = accessor(handle, accessorHandle);
    if (a == nullptr || size == nullptr) QV_FAIL(qvapalerr_invalidParameter);
    if (a->partitions.count(partitionId) == 0) QV_FAIL(qvapalerr_resourceNotFound);
    // Example: location 2 and partition 7 give "/sim/2/7", size 8.
    const std::string path = "/sim/" + std::to_string(a->location) + "/" + std::to_string(partitionId);
    if (buffer == nullptr) {
        *size = path.size();
        return 0;
    }
    if (*size < path.size()) {
        *size = path.size();
        QV_FAIL(qvapalerr_bufferTooSmall);
    }
    std::memcpy(buffer, path.data(), path.size());
    *size = path.size();
    return 0;
}

// A missing partition reports QV4711HALSIM_PARTITION_EMPTY, while one stored with size 0 reads
// successfully as 0 bytes. This lets a caller tell "never written" from "written empty".
QV_EXPORT std::int32_t da_readPartition(void* handle, void* accessorHandle, std::uint32_t partitionId, void* buffer,
                                        std::uint64_t* size, std::uint32_t* changeCount, qverr::Status* status) {
    QV_STATUS_FRAME("da_readPartition", buffer != nullptr);
    Accessor* a = accessor(handle, accessorHandle);
    if (a == nullptr || size == nullptr) QV_FAIL(qvapalerr_invalidParameter);
    auto it = a->partitions.find(partitionId);
    if (it == a->partitions.end()) QV_FAIL(QV4711HALSIM_PARTITION_EMPTY);
    // The change count is reported before a pending change is applied, so a reader's query and
    // later fetch see different counts when another writer interfered.
    if (changeCount != nullptr) *changeCount = it->second.changeCount;
    const std::vector<unsigned char>& bytes = it->second.bytes;
    if (buffer == nullptr) {
        *size = bytes.size();
        // Simulates a write landing between a reader's size query and its fetch. Example: 4 bytes
        // stored and 3 pending to append: the query reports 4, then content becomes 7 bytes, and a
        // fetch with *size 4 gets bufferTooSmall with 7.
        auto pending = state().pendingChanges.find({a, partitionId});
        if (pending != state().pendingChanges.end() && pending->second.times > 0) {
            --pending->second.times;
            const std::vector<unsigned char>& change = pending->second.bytes;
            if (pending->second.append) {
                it->second.bytes.insert(it->second.bytes.end(), change.begin(), change.end());
            } else {
                it->second.bytes = change;
            }
            ++it->second.changeCount;
        }
        return 0;
    }
    if (*size < bytes.size()) {
        *size = bytes.size();
        QV_FAIL(qvapalerr_bufferTooSmall);
    }
    // An empty partition copies nothing, so a null data pointer of an empty vector is never passed
    // to memcpy.
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    *size = bytes.size();
    return 0;
}

// Creates the partition if absent and replaces its whole content; the flag only feeds
// qv4711halsim_lastWriteFlag.
QV_EXPORT std::int32_t da_writePartition(void* handle, void* accessorHandle, std::uint32_t partitionId,
                                         std::uint8_t flag, const void* data, std::uint64_t byteCount,
                                         std::uint32_t* changeCount, qverr::Status* status) {
    QV_STATUS_FRAME("da_writePartition", true);
    // Recorded before validation, so even a rejected call updates qv4711halsim_lastWriteFlag.
    state().lastWriteFlag = flag;
    Accessor* a = accessor(handle, accessorHandle);
    // A null data pointer is allowed only with a byte count of 0, which stores an empty partition.
    if (a == nullptr || (data == nullptr && byteCount != 0)) QV_FAIL(qvapalerr_invalidParameter);
    Partition& p = a->partitions[partitionId];
    const auto* bytes = static_cast<const unsigned char*>(data);
    p.bytes.assign(bytes, bytes + byteCount);
    ++p.changeCount;
    if (changeCount != nullptr) *changeCount = p.changeCount;
    return 0;
}

// Nothing is buffered, so flushing only confirms that the partition exists.
QV_EXPORT std::int32_t da_flushPartition(void* handle, void* accessorHandle, std::uint32_t partitionId,
                                         qverr::Status* status) {
    QV_STATUS_FRAME("da_flushPartition", true);
    Accessor* a = accessor(handle, accessorHandle);
    if (a == nullptr) QV_FAIL(qvapalerr_invalidParameter);
    if (a->partitions.count(partitionId) == 0) QV_FAIL(qvapalerr_resourceNotFound);
    return 0;
}

QV_EXPORT std::int32_t da_deletePartition(void* handle, void* accessorHandle, std::uint32_t partitionId, void* p,
                                          qverr::Status* status) {
    (void)p;
    QV_STATUS_FRAME("da_deletePartition", true);
    Accessor* a = accessor(handle, accessorHandle);
    if (a == nullptr) QV_FAIL(qvapalerr_invalidParameter);
    // erase returns how many entries it removed; 0 means the partition did not exist.
    if (a->partitions.erase(partitionId) == 0) QV_FAIL(qvapalerr_resourceNotFound);
    return 0;
}

// ---- self-calibration functions ---------------------------------------------

QV_EXPORT std::int32_t selfcal_open(const char* descriptor, void* context, void** handle) {
    // Requires a device context obtained with id 24; da_open instead requires id 32.
    QV_CODE_FRAME("selfcal_open", true) {
        if (handle == nullptr || descriptor == nullptr || !validContext(context, 24)) {
            return qvapalerr_invalidParameter;
        }
        *handle = open(Kind::kSelfCal, deviceKey(descriptor));
        return 0;
    } QV_CODE_END;
}

// Counted but never failed; the handle is checked against open self-calibration sessions.
QV_EXPORT std::int32_t selfcal_close(void* handle) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    enter("selfcal_close");
    return close(handle, Kind::kSelfCal);
}

// The call itself succeeds; the outcome set by qv4711halsim_setSelfTestResult goes into the result
// record. A code of 0 leaves the record untouched.
QV_EXPORT std::int32_t selfcal_intermediateSelfTestDevice(void* handle, qverr::Status* result) {
    QV_CODE_FRAME("selfcal_intermediateSelfTestDevice", true) {
        if (session(handle, Kind::kSelfCal) == nullptr) return qvapalerr_invalidParameter;
        raise(result, state().selfTestResult, "selfcal_intermediateSelfTestDevice");
        return 0;
    } QV_CODE_END;
}

// The text argument is ignored; only the session is checked.
QV_EXPORT std::int32_t selfcal_selfCalibrate(void* handle, const char* text) {
    (void)text;
    QV_CODE_FRAME("selfcal_selfCalibrate", true) {
        return session(handle, Kind::kSelfCal) != nullptr ? 0 : qvapalerr_invalidParameter;
    } QV_CODE_END;
}

#ifndef QV4711HAL_PARTIAL
// Absent from the partial build, so a binder sees this symbol missing.
QV_EXPORT std::int32_t selfcal_standaloneSelfCalibrate(void* handle) {
    QV_CODE_FRAME("selfcal_standaloneSelfCalibrate", true) {
        return session(handle, Kind::kSelfCal) != nullptr ? 0 : qvapalerr_invalidParameter;
    } QV_CODE_END;
}
#endif

// Each use defines a whole exported function that ignores every argument but the handle and checks
// that it is a self-calibration session.
#define QV_SELFCAL_RANGE(name)                                                                               \
    QV_EXPORT std::int32_t name(void* handle, const char* text, void* p, std::uint32_t flag, double v1,    \
                                double v2, double v3, double v4, double v5) {                              \
        (void)text, (void)p, (void)flag, (void)v1, (void)v2, (void)v3, (void)v4, (void)v5;                 \
        QV_CODE_FRAME(#name, true) {                                                                       \
            return session(handle, Kind::kSelfCal) != nullptr ? 0 : qvapalerr_invalidParameter;            \
        } QV_CODE_END;                                                                                     \
    }

QV_SELFCAL_RANGE(selfcal_Rcvr_SelfCalibrateRange)
QV_SELFCAL_RANGE(selfcal_Gnrt_SelfCalibrateRange)

// ---- radio-head functions -----------------------------------------------------

QV_EXPORT std::int32_t orvhead_open(const char* path, const char* options, void** handle) {
    (void)options;
    // The session key is the path as given, which is what qv4711halsim_notifyHeads compares
    // against.
    QV_CODE_FRAME("orvhead_open", true) {
        if (handle == nullptr || path == nullptr) return qvapalerr_invalidParameter;
        *handle = open(Kind::kHead, path);
        return 0;
    } QV_CODE_END;
}

// Takes gNotifyMutex before gMutex, the same order the notifier thread uses, so the two never wait
// on each other in opposite order.
QV_EXPORT std::int32_t orvhead_close(void* handle) {
    // Waits for a callback in progress: none arrives after the close.
    std::lock_guard<std::mutex> notifying(gNotifyMutex);
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    enter("orvhead_close");
    return close(handle, Kind::kHead);
}

#ifndef QV4711HAL_PARTIAL
// Absent from the partial build. A new registration replaces the previous callback and context;
// registering null stops notifications for this session.
QV_EXPORT std::int32_t orvhead_registerNotificationCallback(void* handle, orvheaddynlib::NotificationCallback callback,
                                                            void* context) {
    QV_CODE_FRAME("orvhead_registerNotificationCallback", true) {
        Session* s = session(handle, Kind::kHead);
        if (s == nullptr) return qvapalerr_invalidParameter;
        s->callback = callback;
        s->callbackContext = context;
        return 0;
    } QV_CODE_END;
}
#endif

// ---- test controls ------------------------------------------------------------

QV_EXPORT void qv4711halsim_reset(void) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    State& s = state();
    s.modules.clear();
    s.devices.clear();
    s.failures.clear();
    s.calls.clear();
    s.callLog.clear();
    s.pendingChanges.clear();
    s.selfTestResult = 0;
    s.lastSelfTestTarget.clear();
    s.lastContextId = 0;
    s.lastWriteFlag = -1;
    s.nullDevice.clear();
}

// Replaces any earlier injection for the same function. A times of 0 disables it; a code of 0
// makes calls use up times without effect.
QV_EXPORT void qv4711halsim_failNext(const char* function, std::int32_t code, std::uint32_t times,
                                     int onlyWithBuffer) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    state().failures[text(function)] = Failure{code, times, onlyWithBuffer != 0};
}

// Functions never called since the last reset report 0.
QV_EXPORT std::uint32_t qv4711halsim_callCount(const char* function) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    auto it = state().calls.find(text(function));
    return it != state().calls.end() ? it->second : 0;
}

// Counts sessions of all five sets together.
QV_EXPORT std::uint32_t qv4711halsim_openSessions(void) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return static_cast<std::uint32_t>(state().sessions.size());
}

// Replaces the whole identity, which also clears a failure set by qv4711halsim_failSerialNumber.
QV_EXPORT void qv4711halsim_setIdentity(const char* interfacePath, const char* device, const char* serialNumber,
                                        const char* firmwareRev, const char* moduleRev, std::uint32_t partNumber) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    Identity& id = state().modules[text(interfacePath)].identities[text(device)];
    id = Identity{text(serialNumber), text(firmwareRev), text(moduleRev), partNumber, 0};
}

// assign with an explicit size keeps embedded NULs and allows a serial with no terminating NUL.
QV_EXPORT void qv4711halsim_setSerialBytes(const char* interfacePath, const char* device, const char* bytes,
                                           std::size_t size) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    state().modules[text(interfacePath)].identities[text(device)].serialNumber.assign(bytes, size);
}

// Keyed by sensor name only; the module is created if absent.
QV_EXPORT void qv4711halsim_setTemperature(const char* interfacePath, const char* sensor, double value) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    state().modules[text(interfacePath)].temperatures[text(sensor)] = value;
}

// Zero-initialised so the reserved bytes and the unused tail of the descriptor are 0. A descriptor
// of 128 bytes or more fills the field with no NUL, and any excess is dropped.
QV_EXPORT void qv4711halsim_addConnectedDevice(const char* interfacePath, std::uint64_t productId,
                                               std::uint64_t parentProductId, std::uint8_t port,
                                               std::uint8_t parentPort, const char* descriptor) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    ConnectedDevice record{};
    record.productId = productId;
    record.parentProductId = parentProductId;
    record.port = port;
    record.parentPort = parentPort;
    const std::string d = text(descriptor);
    std::memcpy(record.descriptor, d.data(), std::min(d.size(), sizeof record.descriptor));
    state().modules[text(interfacePath)].connected.push_back(record);
}

// Creates the module if absent, then empties its attached-device list.
QV_EXPORT void qv4711halsim_clearConnectedDevices(const char* interfacePath) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    state().modules[text(interfacePath)].connected.clear();
}

// Applies to rfplat_getSerialNumber and rfplat_getSerialNumber2 for this identity until set back
// to 0 or replaced by qv4711halsim_setIdentity.
QV_EXPORT void qv4711halsim_failSerialNumber(const char* interfacePath, const char* device, std::int32_t code) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    state().modules[text(interfacePath)].identities[text(device)].serialNumberFailure = code;
}

// A new module already lists "flash0", so the first added name becomes the second entry unless the
// list is cleared first.
QV_EXPORT void qv4711halsim_addFlashDevice(const char* interfacePath, const char* name) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    auto& list = state().modules[text(interfacePath)].flashDevices;
    if (name == nullptr) {
        list.clear();
    } else {
        list.push_back(name);
    }
}

// Same list handling as flash devices, but the list starts empty.
QV_EXPORT void qv4711halsim_addPort(const char* interfacePath, const char* name) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    auto& list = state().modules[text(interfacePath)].ports;
    if (name == nullptr) {
        list.clear();
    } else {
        list.push_back(name);
    }
}

// Indexes count up from 0 per device key, so a JSON descriptor and its bare path share one
// numbering.
QV_EXPORT std::uint32_t qv4711halsim_addAccessor(const char* device, std::int32_t location, const char* descriptor) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    auto& list = state().devices[deviceKey(device)];
    list.push_back(Accessor{location, text(descriptor), {}});
    return static_cast<std::uint32_t>(list.size() - 1);
}

// An unknown device or index is ignored. A null data pointer stores an empty partition whatever
// the size, and each store raises the change count; a new partition starts at 1.
QV_EXPORT void qv4711halsim_setPartition(const char* device, std::uint32_t accessorIndex, std::uint32_t partitionId,
                                         const void* data, std::size_t size) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    Accessor* a = accessorAt(device, accessorIndex);
    if (a == nullptr) return;
    Partition& p = a->partitions[partitionId];
    const auto* bytes = static_cast<const unsigned char*>(data);
    p.bytes.assign(bytes, bytes + (bytes != nullptr ? size : 0));
    ++p.changeCount;
}

// Returns the full size even when it exceeds capacity, so the caller can compare the result with
// its capacity to detect truncation.
QV_EXPORT std::size_t qv4711halsim_getPartition(const char* device, std::uint32_t accessorIndex,
                                                std::uint32_t partitionId, void* data, std::size_t capacity) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    Accessor* a = accessorAt(device, accessorIndex);
    if (a == nullptr) return 0;
    auto it = a->partitions.find(partitionId);
    if (it == a->partitions.end()) return 0;
    const std::vector<unsigned char>& bytes = it->second.bytes;
    if (data != nullptr && !bytes.empty()) std::memcpy(data, bytes.data(), std::min(capacity, bytes.size()));
    return bytes.size();
}

// Replaces any earlier pending change of the same partition. It is tied to the accessor's address,
// so it is dropped when a reset frees the accessor.
QV_EXPORT void qv4711halsim_changeAfterSizeQuery(const char* device, std::uint32_t accessorIndex,
                                                 std::uint32_t partitionId, const void* data, std::size_t size,
                                                 std::uint32_t times, int append) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    Accessor* a = accessorAt(device, accessorIndex);
    if (a == nullptr) return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    PendingChange& change = state().pendingChanges[{a, partitionId}];
    change.bytes.assign(bytes, bytes + (bytes != nullptr ? size : 0));
    change.times = times;
    change.append = append != 0;
}

// Reports 1, 0 or -1 from the map noteDevice fills.
QV_EXPORT std::int32_t qv4711halsim_lastDeviceWasNull(const char* function) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    const auto it = state().nullDevice.find(text(function));
    if (it == state().nullDevice.end()) return -1;
    return it->second ? 1 : 0;
}

// Example: a log of rfplat_open then rfplat_close gives "rfplat_open,rfplat_close", length 24.
// With capacity 10 the buffer gets 9 characters and a NUL, and 24 is still returned.
QV_EXPORT std::size_t qv4711halsim_callLog(char* buffer, std::size_t capacity) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    std::string log;
    for (const std::string& name : state().callLog) {
        if (!log.empty()) log += ',';
        log += name;
    }
    if (buffer != nullptr && capacity > 0) {
        const std::size_t n = std::min(capacity - 1, log.size());
        std::memcpy(buffer, log.data(), n);
        buffer[n] = '\0';
    }
    return log.size();
}

// Read by every later selfcal_intermediateSelfTestDevice until changed or reset.
QV_EXPORT void qv4711halsim_setSelfTestResult(std::int32_t code) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    state().selfTestResult = code;
}

// The pointer refers to the string held in the state, not to a copy.
QV_EXPORT const char* qv4711halsim_lastSelfTestTarget(void) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return state().lastSelfTestTarget.c_str();
}

QV_EXPORT std::int32_t qv4711halsim_lastWriteFlag(void) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return state().lastWriteFlag;
}

QV_EXPORT std::uint32_t qv4711halsim_lastContextId(void) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return state().lastContextId;
}

// A fresh thread stands in for the library's own notification thread; join makes the count final
// before it is read.
QV_EXPORT std::uint32_t qv4711halsim_notifyHeads(const char* interfacePath, std::int32_t code, std::uint8_t flag) {
    std::uint32_t called = 0;
    const std::string path = text(interfacePath);
    std::thread notifier([&] {
        // Held for the whole round, so an orvhead_close on another thread waits until every
        // callback has returned.
        std::lock_guard<std::mutex> notifying(gNotifyMutex);
        std::vector<std::pair<orvheaddynlib::NotificationCallback, void*>> targets;
        {
            // Targets are collected under gMutex, which is then released, so the callbacks do not
            // run while the simulation lock is held.
            std::lock_guard<std::recursive_mutex> lock(gMutex);
            for (Session* s : state().sessions) {
                if (s->kind == Kind::kHead && s->key == path && s->callback != nullptr) {
                    targets.emplace_back(s->callback, s->callbackContext);
                }
            }
        }
        for (const auto& target : targets) {
            target.first(target.second, code, flag);
            ++called;
        }
    });
    notifier.join();
    return called;
}

// The exported functions have exactly the signatures the tables bind.
#define QV_SAME_SIGNATURE(ns, name) \
    static_assert(std::is_same<decltype(&name), ns::name##_fn>::value, #name " signature")
// The macro pastes the name into a type, e.g. rfplat_open_fn in namespace rfplatdynlib, and
// compares it with the type of the exported function.
QV_SAME_SIGNATURE(rfplatdynlib, rfplat_open);
QV_SAME_SIGNATURE(rfplatdynlib, rfplat_getSerialNumber);
QV_SAME_SIGNATURE(rfplatdynlib, rfplat_getFirmwareRev);
QV_SAME_SIGNATURE(rfplatdynlib, rfplat_getModuleRev);
QV_SAME_SIGNATURE(rfplatdynlib, rfplat_getTemperature);
QV_SAME_SIGNATURE(rfplatdynlib, rfplat_getModulePartNumber);
QV_SAME_SIGNATURE(rfplatdynlib, rfplat_getAvailablePorts);
QV_SAME_SIGNATURE(rfplatdynlib, rfplat_getConnectedDevices);
QV_SAME_SIGNATURE(rfplatdynlib, rfplat_selfTest);
QV_SAME_SIGNATURE(rfplatdynlib, rfplat_getFlashDevices);
QV_SAME_SIGNATURE(rfplatdynlib, rfplat_writePartition2);
QV_SAME_SIGNATURE(rfplatdynlib, rfplat_getDriverAttribute);
// Device functions bound by the devicehaldynlib table.
QV_SAME_SIGNATURE(devicehaldynlib, device_open);
QV_SAME_SIGNATURE(devicehaldynlib, device_getContext);
// Data-access functions bound by the dataaccesshaldynlib table.
QV_SAME_SIGNATURE(dataaccesshaldynlib, da_open);
QV_SAME_SIGNATURE(dataaccesshaldynlib, da_getAccessorDescriptor);
QV_SAME_SIGNATURE(dataaccesshaldynlib, da_readPartition);
QV_SAME_SIGNATURE(dataaccesshaldynlib, da_writePartition);
QV_SAME_SIGNATURE(dataaccesshaldynlib, da_deletePartition);
// Self-calibration functions, including both range functions generated by QV_SELFCAL_RANGE.
QV_SAME_SIGNATURE(selfcalhaldynlib, selfcal_open);
QV_SAME_SIGNATURE(selfcalhaldynlib, selfcal_intermediateSelfTestDevice);
QV_SAME_SIGNATURE(selfcalhaldynlib, selfcal_Rcvr_SelfCalibrateRange);
QV_SAME_SIGNATURE(selfcalhaldynlib, selfcal_Gnrt_SelfCalibrateRange);
// Radio-head functions bound by the orvheaddynlib table.
QV_SAME_SIGNATURE(orvheaddynlib, orvhead_open);
QV_SAME_SIGNATURE(orvheaddynlib, orvhead_close);
