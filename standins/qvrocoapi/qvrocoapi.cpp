// Stand-in for the route-control library "libqvrocoapi.so.1": its 57 C
// functions over an in-memory simulation, plus the test controls of
// <qvrocoapisim.h>.
//
// Built twice: whole, and (QVROCOAPI_PARTIAL) without qvrocoapi_showRoute
// and qvrocoapi_destroyString, so that binding a library that lacks symbols
// can be exercised.
#include <qvrocoapisim.h>

#include <rocout/RoCoLib.h>

#include <qverr/status.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// Exported functions get C linkage and default visibility, so each is found by its plain name even
// when the rest of the library is built hidden; the signature check that follows each export makes
// the build fail if an exported function and the binding table's pointer type drift apart.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))
// The exported signature must be the one the binding table calls through.
#define QV_CHECK_SIGNATURE(name)                                                            \
    static_assert(std::is_same<decltype(&name), qvrocoapi::dynlib::name##_fn>::value, \
                  #name " does not have the signature the table binds")

namespace {

// Component name recorded in every SourceLocation this library sets on a status, both for ordinary
// errors and for injected failures.
constexpr char kComponent[] = "qvrocoapi";
// Negative status codes mean failure; enter treats any injected code below zero the same way.
constexpr std::int32_t kInvalidParameter = -52005;
constexpr std::int32_t kNotFound = -52006;
constexpr std::int32_t kInvalidState = -52010;

// The numeric values double as indexes into kStateNames and as the range checked by the
// target-state setter, whose upper limit is kProgrammed.
enum RouteState : std::uint32_t { kCalculated = 0, kReserved = 1, kProgrammed = 2 };
const char* const kStateNames[] = {"calculated", "reserved", "programmed"};

// One terminal of a device; `strings` and `bools` are kept apart so the string and bool getters
// each look only in their own map.
struct Terminal {
    std::string name;
    std::map<std::string, std::string> strings;
    std::map<std::string, bool> bools;
};

// Both ends hold the canonical lower-case URI made by resolveTerminal, so routes can be matched
// with plain string equality.
struct Route {
    std::string source;
    std::string destination;
    std::uint32_t state = kCalculated;
};

// `nextRoute` starts at 1 and only grows, so route numbers are never reused within a session and 0
// stays free to mean failure from calculateRoute.
struct Session {
    std::uint32_t serial = 0;
    std::uint32_t nextRoute = 1;
    std::map<std::uint32_t, Route> routes;
};

// Name-to-value pairs; bool settings are stored as the strings "true" and "false".
struct Settings {
    std::map<std::string, std::string> values;
};

// The addresses of the six Settings members are themselves the constraints and modifiers handles
// given out by settingsOf, so they stay valid exactly as long as this Attributes object.
struct Attributes {
    std::uint32_t lifetime = 0;
    std::uint32_t targetState = kCalculated;
    std::uint32_t forceMultiDevice = 0;
    std::string owner;
    Settings constraints, sourceConstraints, destinationConstraints;
    Settings optionalModifiers, requiredModifiers, destinationRequiredModifiers;
};

// Iterators are positions inside their container and live as long as it.
struct TerminalContainer;
// `index` runs from 0 to the container's size, where size means past the end.
struct TerminalIterator {
    TerminalContainer* container;
    std::size_t index;
};
// Owning the iterators here means destroying the container also frees every iterator made from it,
// and those handles stop being found.
struct TerminalContainer {
    std::vector<Terminal> terminals;
    std::vector<std::unique_ptr<TerminalIterator>> iterators;
};

struct DeviceContainer;
// Same scheme as TerminalIterator, over device names.
struct DeviceIterator {
    DeviceContainer* container;
    std::size_t index;
};
// A snapshot of device names taken when the container was made; later changes to the device table
// do not alter it.
struct DeviceContainer {
    std::vector<std::string> devices;
    std::vector<std::unique_ptr<DeviceIterator>> iterators;
};

// `times` is always above zero while stored, since failNext erases the entry instead of storing
// zero.
struct Failure {
    std::int32_t code;
    std::uint32_t times;
};

// All simulation data lives here behind one mutex; every exported function locks it for the whole
// call.
struct State {
    std::mutex mutex;
    std::map<std::string, std::vector<Terminal>> devices;  // key: device name as added
    // Starts at 1 and is incremented by every change to the device table and by
    // qvrocoapisim_reset, so an old number compares unequal afterwards.
    std::uint32_t changeNumber = 1;
    std::map<std::string, int> resets;  // key: device name in lower case
    std::map<std::string, Failure> failures;
    std::map<std::string, std::uint32_t> calls;
    // Serial of the session seen by the last successful session lookup of each function.
    std::map<std::string, std::uint32_t> lastSerial;
    std::uint32_t lastAttributeNameCount = 0;
    // Not cleared by qvrocoapisim_reset, so session serials keep rising for the life of the
    // process.
    std::uint32_t serials = 0;
    // Each map is keyed by the address of the object it owns, so a handle is simply that address
    // and lookup is a map find.
    std::map<void*, std::unique_ptr<Session>> sessions;
    std::map<void*, std::unique_ptr<Attributes>> attributes;
    std::map<void*, std::unique_ptr<TerminalContainer>> terminalContainers;
    std::map<void*, std::unique_ptr<DeviceContainer>> deviceContainers;
};

// Allocated once on first use; the object is deliberately leaked so calls made during static
// destruction still find it.
State& state() {
    static State* instance = new State;  // never destroyed: callers may outlive static destruction
    return *instance;
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127, which would otherwise
// be negative chars.
std::string lower(const std::string& text) {
    std::string result = text;
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Case-insensitive only for what std::tolower folds in the current locale.
bool equalNoCase(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// A null status makes errors silent; the recorded line is that of the RAISE use, not of this
// function.
void raise(qverr::Status* status, std::int32_t code, const char* constant, std::int32_t line) {
    if (status == nullptr) return;
    const qverr::SourceLocation site{"qvrocoapi", line, kComponent, constant};
    status->setCodeAt(code, site);
}
#define RAISE(status, code, constant) raise(status, code, constant, __LINE__)

// Counts the call and applies an injected failure; true when the call must
// fail without effect. Called with the state locked.
bool enter(State& s, const char* function, qverr::Status* status) {
    // Counting comes first, so calls that then fail or are rejected still show in
    // qvrocoapisim_callCount.
    ++s.calls[function];
    const auto found = s.failures.find(function);
    // With a null status an injected failure is not consumed and the call goes on normally.
    if (found == s.failures.end() || status == nullptr) return false;
    const std::int32_t code = found->second.code;
    // Example: failNext(f, -1, 2) makes the first call drop times to 1, the second to 0 and erase
    // the entry, and the third runs normally.
    if (--found->second.times == 0) s.failures.erase(found);
    const qverr::SourceLocation site{"qvrocoapisim", 1, kComponent, "injected"};
    // The function name is added as payload only when setCodeAt accepts the code.
    if (status->setCodeAt(code, site)) {
        char* cursor = status->payloadCursor(0);
        status->addString(cursor, "function", function);
    }
    // A positive code is a warning: the status already holds it, but false lets the caller do its
    // work anyway.
    return code < 0;
}

Session* findSession(State& s, void* handle, qverr::Status* status) {
    const auto found = s.sessions.find(handle);
    if (found == s.sessions.end()) {
        // A handle not in the sessions map, including one already destroyed, is reported as an
        // invalid parameter rather than not found.
        RAISE(status, kInvalidParameter, "qvrocoapierr_invalidSession");
        return nullptr;
    }
    return found->second.get();
}

// Combines counting, failure injection and session lookup; lastSerial is updated only when the
// session is actually found.
Session* enterSession(State& s, const char* function, void* handle, qverr::Status* status) {
    if (enter(s, function, status)) return nullptr;
    Session* session = findSession(s, handle, status);
    if (session != nullptr) s.lastSerial[function] = session->serial;
    return session;
}

Attributes* findAttributes(State& s, void* handle) {
    const auto found = s.attributes.find(handle);
    return found != s.attributes.end() ? found->second.get() : nullptr;
}

// The settings object behind a constraints or modifiers handle.
Settings* findSettings(State& s, void* handle) {
    // Linear search over every attributes object, comparing the handle with the address of each of
    // its six Settings members.
    for (auto& entry : s.attributes) {
        Attributes& a = *entry.second;
        for (Settings* settings : {&a.constraints, &a.sourceConstraints, &a.destinationConstraints,
                                   &a.optionalModifiers, &a.requiredModifiers, &a.destinationRequiredModifiers}) {
            if (settings == handle) return settings;
        }
    }
    return nullptr;
}

// Iterator handles are not keyed anywhere, so every iterator of every container is scanned.
TerminalIterator* findTerminalIterator(State& s, void* handle) {
    for (auto& entry : s.terminalContainers) {
        for (auto& iterator : entry.second->iterators) {
            if (iterator.get() == handle) return iterator.get();
        }
    }
    return nullptr;
}

DeviceIterator* findDeviceIterator(State& s, void* handle) {
    for (auto& entry : s.deviceContainers) {
        for (auto& iterator : entry.second->iterators) {
            if (iterator.get() == handle) return iterator.get();
        }
    }
    return nullptr;
}

// Splits "/<device>/<terminal>"; false when the text has another shape.
bool splitURI(const char* uri, std::string& device, std::string& terminal) {
    // Example: "/mixer/out1" splits into "mixer" and "out1"; "mixer/out1", "//out1", "/mixer/",
    // "/mixer" and "/a/b/c" are all rejected.
    if (uri == nullptr || uri[0] != '/') return false;
    const char* separator = std::strchr(uri + 1, '/');
    // An empty device part or an empty terminal part makes the URI invalid.
    if (separator == nullptr || separator == uri + 1 || separator[1] == '\0') return false;
    if (std::strchr(separator + 1, '/') != nullptr) return false;
    device.assign(uri + 1, separator);
    terminal.assign(separator + 1);
    return true;
}

// A linear scan is needed because the map is ordered by the exact spelling, while devices are
// matched without case.
std::vector<Terminal>* findDevice(State& s, const std::string& name) {
    for (auto& entry : s.devices) {
        if (equalNoCase(entry.first, name)) return &entry.second;
    }
    return nullptr;
}

Terminal* findTerminal(State& s, const std::string& device, const std::string& terminal) {
    std::vector<Terminal>* terminals = findDevice(s, device);
    if (terminals == nullptr) return nullptr;
    // Terminal names may repeat within a device; the first match wins.
    for (Terminal& t : *terminals) {
        if (equalNoCase(t.name, terminal)) return &t;
    }
    return nullptr;
}

// An existing terminal named by `uri`, in canonical form "/<device>/<terminal>".
bool resolveTerminal(State& s, const char* uri, std::string& canonical, qverr::Status* status) {
    std::string device, terminal;
    if (!splitURI(uri, device, terminal)) {
        RAISE(status, kInvalidParameter, "qvrocoapierr_invalidTerminalURI");
        return false;
    }
    if (findTerminal(s, device, terminal) == nullptr) {
        RAISE(status, kNotFound, "qvrocoapierr_terminalNotFound");
        return false;
    }
    // Example: "/Mixer/OUT1" becomes "/mixer/out1", so routes built from either spelling compare
    // equal.
    canonical = "/" + lower(device) + "/" + lower(terminal);
    return true;
}

std::string deviceOf(const std::string& canonicalURI) {
    // Example: for "/mixer/out1" the second slash is at 6, so the result is substr(1, 5), "mixer";
    // relies on the canonical form always having that slash.
    return canonicalURI.substr(1, canonicalURI.find('/', 1) - 1);
}

// Allocated with malloc so the caller can release it with the destroy functions, which call free.
char* duplicate(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// `erase` returns the next position, which keeps the iteration valid while routes are removed.
template <typename Predicate>
void eraseRoutes(Session& session, Predicate matches) {
    for (auto it = session.routes.begin(); it != session.routes.end();) {
        it = matches(it->second) ? session.routes.erase(it) : std::next(it);
    }
}

// Shared by the three session creators; the pre-increment makes the first serial 1, and the
// session's own address becomes its handle.
void* newSession(const char* function, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, function, status)) return nullptr;
    auto session = std::make_unique<Session>();
    session->serial = ++s.serials;
    void* handle = session.get();
    s.sessions[handle] = std::move(session);
    return handle;
}

// Moves a route of `session` from one of `from` to `to`.
void moveRoute(const char* function, void* handle, std::uint32_t route, std::initializer_list<std::uint32_t> from,
               std::uint32_t to, qverr::Status* status) {
    // Used by the four route-state transitions; the session check raises its own error, so only a
    // missing route or a disallowed state is reported here.
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Session* session = enterSession(s, function, handle, status);
    if (session == nullptr) return;
    const auto found = session->routes.find(route);
    if (found == session->routes.end()) {
        RAISE(status, kNotFound, "qvrocoapierr_routeNotFound");
        return;
    }
    // The first allowed state that matches moves the route; if none matches, the route stays
    // unchanged and an invalid-state error is raised.
    for (std::uint32_t allowed : from) {
        if (found->second.state == allowed) {
            found->second.state = to;
            return;
        }
    }
    RAISE(status, kInvalidState, "qvrocoapierr_invalidRouteState");
}

// Shared by the four constraint and modifier setters; an existing value under the same name is
// overwritten.
void setSetting(const char* function, void* handle, const char* name, const std::string& value,
                qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, function, status)) return;
    Settings* settings = findSettings(s, handle);
    // The handle must be a Settings member of a live attributes object, and an empty name is
    // rejected as well as a null one.
    if (settings == nullptr || name == nullptr || name[0] == '\0') {
        RAISE(status, kInvalidParameter, "qvrocoapierr_invalidParameter");
        return;
    }
    settings->values[name] = value;
}

// Counts the call but skips enter, so failures injected for the settings getters are never
// applied; an unknown handle just gives null.
Settings* settingsOf(const char* function, void* handle, Settings Attributes::*member) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls[function];
    Attributes* attributes = findAttributes(s, handle);
    return attributes != nullptr ? &(attributes->*member) : nullptr;
}

// Copies the terminals, so the container is a snapshot unaffected by later simulation changes.
void* terminalContainerOf(State& s, const std::vector<Terminal>& terminals) {
    auto container = std::make_unique<TerminalContainer>();
    container->terminals = terminals;
    void* handle = container.get();
    s.terminalContainers[handle] = std::move(container);
    return handle;
}

}  // namespace

// ---- sessions ----

QV_EXPORT void* qvrocoapi_createSession(qverr::Status* status) {
    return newSession("qvrocoapi_createSession", status);
}
QV_CHECK_SIGNATURE(qvrocoapi_createSession);

QV_EXPORT void* qvrocoapi_createRemoteSession(const char* host, qverr::Status* status) {
    // An empty or missing host still goes through counting and failure injection; the invalid-host
    // error is raised only when no injected failure took the call.
    if (host == nullptr || host[0] == '\0') {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!enter(s, "qvrocoapi_createRemoteSession", status)) {
            RAISE(status, kInvalidParameter, "qvrocoapierr_invalidHost");
        }
        return nullptr;
    }
    // Every host is this one.
    return newSession("qvrocoapi_createRemoteSession", status);
}
QV_CHECK_SIGNATURE(qvrocoapi_createRemoteSession);

QV_EXPORT void* qvrocoapi_createImmediateSession(qverr::Status* status) {
    return newSession("qvrocoapi_createImmediateSession", status);
}
QV_CHECK_SIGNATURE(qvrocoapi_createImmediateSession);

// Reports through its return value rather than a status, so failure injection does not apply and
// only counting does.
QV_EXPORT std::int32_t qvrocoapi_destroySession(void* session) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls["qvrocoapi_destroySession"];
    const auto found = s.sessions.find(session);
    if (found == s.sessions.end()) return kInvalidParameter;
    s.lastSerial["qvrocoapi_destroySession"] = found->second->serial;
    s.sessions.erase(found);
    return 0;
}
QV_CHECK_SIGNATURE(qvrocoapi_destroySession);

// ---- routes ----

QV_EXPORT std::uint32_t qvrocoapi_calculateRoute(void* handle, const char* source, const char* destination,
                                                 void* attributesHandle, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Session* session = enterSession(s, "qvrocoapi_calculateRoute", handle, status);
    // Every error path returns 0, the one number no route can have.
    if (session == nullptr) return 0;
    Route route;
    if (!resolveTerminal(s, source, route.source, status)) return 0;
    if (!resolveTerminal(s, destination, route.destination, status)) return 0;
    // Without attributes the route starts as calculated; with them it starts directly in their
    // target state, even reserved or programmed.
    if (attributesHandle != nullptr) {
        const Attributes* attributes = findAttributes(s, attributesHandle);
        if (attributes == nullptr) {
            RAISE(status, kInvalidParameter, "qvrocoapierr_invalidAttributes");
            return 0;
        }
        route.state = attributes->targetState;
    }
    // Post-increment: the first route of a session is 1, the next 2, and so on.
    const std::uint32_t number = session->nextRoute++;
    session->routes[number] = route;
    return number;
}
QV_CHECK_SIGNATURE(qvrocoapi_calculateRoute);

QV_EXPORT void qvrocoapi_reserveRoute(void* session, std::uint32_t route, qverr::Status* status) {
    // Only a calculated route can be reserved.
    moveRoute("qvrocoapi_reserveRoute", session, route, {kCalculated}, kReserved, status);
}
QV_CHECK_SIGNATURE(qvrocoapi_reserveRoute);

QV_EXPORT void qvrocoapi_programRoute(void* session, std::uint32_t route, qverr::Status* status) {
    // Programming is allowed from calculated as well as from reserved.
    moveRoute("qvrocoapi_programRoute", session, route, {kCalculated, kReserved}, kProgrammed, status);
}
QV_CHECK_SIGNATURE(qvrocoapi_programRoute);

QV_EXPORT void qvrocoapi_unprogramRoute(void* session, std::uint32_t route, qverr::Status* status) {
    // Unprogramming goes back to reserved, not to calculated.
    moveRoute("qvrocoapi_unprogramRoute", session, route, {kProgrammed}, kReserved, status);
}
QV_CHECK_SIGNATURE(qvrocoapi_unprogramRoute);

QV_EXPORT void qvrocoapi_unreserveRoute(void* session, std::uint32_t route, qverr::Status* status) {
    // Only a reserved route can be unreserved; a programmed one must first be unprogrammed.
    moveRoute("qvrocoapi_unreserveRoute", session, route, {kReserved}, kCalculated, status);
}
QV_CHECK_SIGNATURE(qvrocoapi_unreserveRoute);

QV_EXPORT void qvrocoapi_destroyRoute(void* handle, std::uint32_t route, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Session* session = enterSession(s, "qvrocoapi_destroyRoute", handle, status);
    if (session == nullptr) return;
    // erase returns how many entries went, so 0 means no such route number in this session.
    if (session->routes.erase(route) == 0) RAISE(status, kNotFound, "qvrocoapierr_routeNotFound");
}
QV_CHECK_SIGNATURE(qvrocoapi_destroyRoute);

QV_EXPORT void qvrocoapi_destroyImmediateRoute(void* handle, const char* source, const char* destination,
                                               qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Session* session = enterSession(s, "qvrocoapi_destroyImmediateRoute", handle, status);
    std::string from, to;
    // Short-circuit order checks the session before either URI; every route with the same source
    // and destination is removed, and finding none is not an error.
    if (session == nullptr || !resolveTerminal(s, source, from, status) ||
        !resolveTerminal(s, destination, to, status)) {
        return;
    }
    eraseRoutes(*session, [&](const Route& r) { return r.source == from && r.destination == to; });
}
QV_CHECK_SIGNATURE(qvrocoapi_destroyImmediateRoute);

QV_EXPORT void qvrocoapi_destroyAllImmediateRoutes(void* handle, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Session* session = enterSession(s, "qvrocoapi_destroyAllImmediateRoutes", handle, status);
    // Routes are removed whatever their state.
    if (session != nullptr) session->routes.clear();
}
QV_CHECK_SIGNATURE(qvrocoapi_destroyAllImmediateRoutes);

QV_EXPORT void qvrocoapi_destroyImmediateRoutesOnDevice(void* handle, const char* device, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Session* session = enterSession(s, "qvrocoapi_destroyImmediateRoutesOnDevice", handle, status);
    if (session == nullptr) return;
    // The device must be known, but matching uses lower case because routes store canonical URIs.
    if (device == nullptr || findDevice(s, device) == nullptr) {
        RAISE(status, kNotFound, "qvrocoapierr_deviceNotFound");
        return;
    }
    const std::string name = lower(device);
    eraseRoutes(*session, [&](const Route& r) { return deviceOf(r.source) == name || deviceOf(r.destination) == name; });
}
QV_CHECK_SIGNATURE(qvrocoapi_destroyImmediateRoutesOnDevice);

QV_EXPORT void qvrocoapi_destroyImmediateRoutesFromSource(void* handle, const char* source, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Session* session = enterSession(s, "qvrocoapi_destroyImmediateRoutesFromSource", handle, status);
    std::string from;
    if (session == nullptr || !resolveTerminal(s, source, from, status)) return;
    eraseRoutes(*session, [&](const Route& r) { return r.source == from; });
}
QV_CHECK_SIGNATURE(qvrocoapi_destroyImmediateRoutesFromSource);

QV_EXPORT void qvrocoapi_destroyImmediateRoutesToDest(void* handle, const char* destination, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Session* session = enterSession(s, "qvrocoapi_destroyImmediateRoutesToDest", handle, status);
    std::string to;
    if (session == nullptr || !resolveTerminal(s, destination, to, status)) return;
    eraseRoutes(*session, [&](const Route& r) { return r.destination == to; });
}
QV_CHECK_SIGNATURE(qvrocoapi_destroyImmediateRoutesToDest);

#ifndef QVROCOAPI_PARTIAL
// The terminals of a route in order, null-terminated; released with
// qvrocoapi_destroyStringArray.
QV_EXPORT char** qvrocoapi_showRoute(void* handle, std::uint32_t route, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Session* session = enterSession(s, "qvrocoapi_showRoute", handle, status);
    if (session == nullptr) return nullptr;
    const auto found = session->routes.find(route);
    if (found == session->routes.end()) {
        RAISE(status, kNotFound, "qvrocoapierr_routeNotFound");
        return nullptr;
    }
    // calloc zeroes the three slots, so the third is the null terminator and an unset second slot
    // is null, which the cleanup below relies on.
    char** hops = static_cast<char**>(std::calloc(3, sizeof(char*)));
    if (hops == nullptr || (hops[0] = duplicate(found->second.source)) == nullptr ||
        (hops[1] = duplicate(found->second.destination)) == nullptr) {
        // hops[0] may be null here; freeing a null pointer does nothing.
        if (hops != nullptr) std::free(hops[0]);
        std::free(hops);
        // A code without a named constant in this file, used only for allocation failures.
        RAISE(status, -52000, "qvapalerr_memoryFull");
        return nullptr;
    }
    return hops;
}
QV_CHECK_SIGNATURE(qvrocoapi_showRoute);
#endif

// {"source":...,"destination":...,"state":...}; released with
// qvrocoapi_destroyString.
QV_EXPORT char* qvrocoapi_getRouteInfo(void* handle, std::uint32_t route, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Session* session = enterSession(s, "qvrocoapi_getRouteInfo", handle, status);
    if (session == nullptr) return nullptr;
    const auto found = session->routes.find(route);
    if (found == session->routes.end()) {
        RAISE(status, kNotFound, "qvrocoapierr_routeNotFound");
        return nullptr;
    }
    // Terminal names are stored in lower case and hold no characters that
    // need escaping in the simulation's use.
    char* info = duplicate("{\"source\":\"" + found->second.source + "\",\"destination\":\"" +
                           found->second.destination + "\",\"state\":\"" + kStateNames[found->second.state] +
                           "\"}");
    // The status is set only when allocation fails; on success it is left untouched.
    if (info == nullptr) RAISE(status, -52000, "qvapalerr_memoryFull");
    return info;
}
QV_CHECK_SIGNATURE(qvrocoapi_getRouteInfo);

// ---- devices ----

QV_EXPORT void* qvrocoapi_DeviceContainer_begin(void* handle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls["qvrocoapi_DeviceContainer_begin"];
    const auto found = s.deviceContainers.find(handle);
    if (found == s.deviceContainers.end()) return nullptr;
    // Each begin call makes a fresh iterator at index 0 owned by the container, so several walks
    // can run side by side.
    found->second->iterators.push_back(std::make_unique<DeviceIterator>(DeviceIterator{found->second.get(), 0}));
    return found->second->iterators.back().get();
}
QV_CHECK_SIGNATURE(qvrocoapi_DeviceContainer_begin);

QV_EXPORT void* qvrocoapi_DeviceIterator_next(void* handle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls["qvrocoapi_DeviceIterator_next"];
    DeviceIterator* iterator = findDeviceIterator(s, handle);
    if (iterator == nullptr) return nullptr;
    // Advancing stops at the end position, so extra next calls are harmless; the same handle is
    // returned.
    if (iterator->index < iterator->container->devices.size()) ++iterator->index;
    return iterator;
}
QV_CHECK_SIGNATURE(qvrocoapi_DeviceIterator_next);

QV_EXPORT void* qvrocoapi_DeviceIterator_getTerminalContainer(void* handle, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvrocoapi_DeviceIterator_getTerminalContainer", status)) return nullptr;
    DeviceIterator* iterator = findDeviceIterator(s, handle);
    // An iterator at the end has no current device and counts as invalid.
    if (iterator == nullptr || iterator->index >= iterator->container->devices.size()) {
        RAISE(status, kInvalidParameter, "qvrocoapierr_invalidIterator");
        return nullptr;
    }
    // The device may have been cleared by qvrocoapisim_reset since the container was made; it then
    // yields an empty terminal container instead of an error.
    const std::vector<Terminal>* terminals = findDevice(s, iterator->container->devices[iterator->index]);
    return terminalContainerOf(s, terminals != nullptr ? *terminals : std::vector<Terminal>{});
}
QV_CHECK_SIGNATURE(qvrocoapi_DeviceIterator_getTerminalContainer);

QV_EXPORT const char* qvrocoapi_DeviceIterator_getDeviceName(void* handle, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvrocoapi_DeviceIterator_getDeviceName", status)) return nullptr;
    DeviceIterator* iterator = findDeviceIterator(s, handle);
    if (iterator == nullptr || iterator->index >= iterator->container->devices.size()) {
        RAISE(status, kInvalidParameter, "qvrocoapierr_invalidIterator");
        return nullptr;
    }
    // Points into the container's own copy of the name, valid until that container is destroyed.
    return iterator->container->devices[iterator->index].c_str();
}
QV_CHECK_SIGNATURE(qvrocoapi_DeviceIterator_getDeviceName);

QV_EXPORT std::int32_t qvrocoapi_DeviceIterator_isEnd(void* handle, std::int32_t* atEnd) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls["qvrocoapi_DeviceIterator_isEnd"];
    DeviceIterator* iterator = findDeviceIterator(s, handle);
    if (iterator == nullptr || atEnd == nullptr) return kInvalidParameter;
    *atEnd = iterator->index >= iterator->container->devices.size() ? 1 : 0;
    return 0;
}
QV_CHECK_SIGNATURE(qvrocoapi_DeviceIterator_isEnd);

QV_EXPORT std::int32_t qvrocoapi_DeviceContainer_destroy(void* handle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls["qvrocoapi_DeviceContainer_destroy"];
    // Erasing the container also frees its iterators.
    return s.deviceContainers.erase(handle) != 0 ? 0 : kInvalidParameter;
}
QV_CHECK_SIGNATURE(qvrocoapi_DeviceContainer_destroy);

QV_EXPORT std::uint32_t qvrocoapi_getSystemChangeNumber(void* handle, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The number is read under the same lock that every change takes.
    return enterSession(s, "qvrocoapi_getSystemChangeNumber", handle, status) != nullptr ? s.changeNumber : 0;
}
QV_CHECK_SIGNATURE(qvrocoapi_getSystemChangeNumber);

QV_EXPORT std::int32_t qvrocoapi_hasTerminalInformationChanged(void* handle, std::uint32_t changeNumber,
                                                               qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enterSession(s, "qvrocoapi_hasTerminalInformationChanged", handle, status) == nullptr) return 0;
    // Any difference counts as a change, whether the given number is older or newer.
    return changeNumber != s.changeNumber ? 1 : 0;
}
QV_CHECK_SIGNATURE(qvrocoapi_hasTerminalInformationChanged);

QV_EXPORT void* qvrocoapi_getRoutableDevices(void* handle, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enterSession(s, "qvrocoapi_getRoutableDevices", handle, status) == nullptr) return nullptr;
    auto container = std::make_unique<DeviceContainer>();
    // Names come out in the map's byte-wise key order and in the spelling first used for each
    // device.
    for (const auto& device : s.devices) container->devices.push_back(device.first);
    void* result = container.get();
    s.deviceContainers[result] = std::move(container);
    return result;
}
QV_CHECK_SIGNATURE(qvrocoapi_getRoutableDevices);

// The terminals of `device` with only the named attributes.
QV_EXPORT void* qvrocoapi_getTerminalNamesAndAttributesForDevice(void* handle, const char* device,
                                                                 const char* const* attributeNames,
                                                                 qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enterSession(s, "qvrocoapi_getTerminalNamesAndAttributesForDevice", handle, status) == nullptr) {
        return nullptr;
    }
    if (attributeNames == nullptr) {
        RAISE(status, kInvalidParameter, "qvrocoapierr_invalidParameter");
        return nullptr;
    }
    std::set<std::string> wanted;
    std::uint32_t count = 0;
    // Duplicates are counted but kept once: for {"a", "a", null} the count is 2 and `wanted` holds
    // one name.
    for (const char* const* name = attributeNames; *name != nullptr; ++name, ++count) wanted.insert(*name);
    // Recorded before the device lookup, so the count is kept even when the device is not found.
    s.lastAttributeNameCount = count;
    const std::vector<Terminal>* terminals = device != nullptr ? findDevice(s, device) : nullptr;
    if (terminals == nullptr) {
        RAISE(status, kNotFound, "qvrocoapierr_deviceNotFound");
        return nullptr;
    }
    std::vector<Terminal> selected;
    for (const Terminal& terminal : *terminals) {
        // The name is copied whatever was asked, since the "name" attribute is always served from
        // it.
        Terminal copy{terminal.name, {}, {}};
        for (const auto& a : terminal.strings) {
            if (wanted.count(a.first) != 0) copy.strings.insert(a);
        }
        for (const auto& a : terminal.bools) {
            if (wanted.count(a.first) != 0) copy.bools.insert(a);
        }
        selected.push_back(std::move(copy));
    }
    return terminalContainerOf(s, selected);
}
QV_CHECK_SIGNATURE(qvrocoapi_getTerminalNamesAndAttributesForDevice);

QV_EXPORT std::int32_t qvrocoapi_destroyStringArray(char** array) {
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        ++s.calls["qvrocoapi_destroyStringArray"];
    }
    if (array == nullptr) return kInvalidParameter;
    // The array must end with a null entry, as qvrocoapi_showRoute's does.
    for (char** text = array; *text != nullptr; ++text) std::free(*text);
    std::free(array);
    return 0;
}
QV_CHECK_SIGNATURE(qvrocoapi_destroyStringArray);

#ifndef QVROCOAPI_PARTIAL
QV_EXPORT std::int32_t qvrocoapi_destroyString(char* text) {
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        ++s.calls["qvrocoapi_destroyString"];
    }
    // Counting happens even for a null pointer, which is then rejected.
    if (text == nullptr) return kInvalidParameter;
    std::free(text);
    return 0;
}
QV_CHECK_SIGNATURE(qvrocoapi_destroyString);
#endif

// ---- terminals ----

// Removes the routes of the session that use the terminal.
QV_EXPORT void qvrocoapi_resetTerminal(void* handle, const char* terminal, void* attributes, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Session* session = enterSession(s, "qvrocoapi_resetTerminal", handle, status);
    std::string uri;
    if (session == nullptr || !resolveTerminal(s, terminal, uri, status)) return;
    // The attributes handle is only checked for being live; its contents do not change which
    // routes go.
    if (attributes != nullptr && findAttributes(s, attributes) == nullptr) {
        RAISE(status, kInvalidParameter, "qvrocoapierr_invalidAttributes");
        return;
    }
    // A route goes when either end is the terminal.
    eraseRoutes(*session, [&](const Route& r) { return r.source == uri || r.destination == uri; });
}
QV_CHECK_SIGNATURE(qvrocoapi_resetTerminal);

// The number of routes of the session a reset of the terminal would remove.
QV_EXPORT std::uint32_t qvrocoapi_calculateResetTerminal(void* handle, const char* terminal, void* attributes,
                                                         qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Session* session = enterSession(s, "qvrocoapi_calculateResetTerminal", handle, status);
    std::string uri;
    if (session == nullptr || !resolveTerminal(s, terminal, uri, status)) return 0;
    if (attributes != nullptr && findAttributes(s, attributes) == nullptr) {
        RAISE(status, kInvalidParameter, "qvrocoapierr_invalidAttributes");
        return 0;
    }
    // Uses the same test as qvrocoapi_resetTerminal, so the count equals what a reset would remove
    // at this moment.
    std::uint32_t count = 0;
    for (const auto& r : session->routes) {
        if (r.second.source == uri || r.second.destination == uri) ++count;
    }
    return count;
}
QV_CHECK_SIGNATURE(qvrocoapi_calculateResetTerminal);

// 1 for a well-formed URI, 0 otherwise (whether the terminal exists or not).
QV_EXPORT std::int32_t qvrocoapi_validateTerminalURI(void* handle, const char* uri, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only the shape of the URI is checked, never whether the device or terminal exists.
    if (enterSession(s, "qvrocoapi_validateTerminalURI", handle, status) == nullptr) return 0;
    std::string device, terminal;
    return splitURI(uri, device, terminal) ? 1 : 0;
}
QV_CHECK_SIGNATURE(qvrocoapi_validateTerminalURI);

QV_EXPORT std::int32_t qvrocoapi_areTerminalURIsEqual(void* handle, const char* first, const char* second,
                                                      qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enterSession(s, "qvrocoapi_areTerminalURIsEqual", handle, status) == nullptr) return 0;
    std::string device1, terminal1, device2, terminal2;
    // A malformed URI is an error here, unlike in qvrocoapi_validateTerminalURI, which just
    // answers 0.
    if (!splitURI(first, device1, terminal1) || !splitURI(second, device2, terminal2)) {
        RAISE(status, kInvalidParameter, "qvrocoapierr_invalidTerminalURI");
        return 0;
    }
    // Example: "/Mixer/Out1" and "/mixer/OUT1" are equal.
    return equalNoCase(device1, device2) && equalNoCase(terminal1, terminal2) ? 1 : 0;
}
QV_CHECK_SIGNATURE(qvrocoapi_areTerminalURIsEqual);

QV_EXPORT void* qvrocoapi_TerminalContainer_begin(void* handle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls["qvrocoapi_TerminalContainer_begin"];
    const auto found = s.terminalContainers.find(handle);
    if (found == s.terminalContainers.end()) return nullptr;
    // Each begin call creates a new iterator owned by the container, starting at the first
    // terminal.
    found->second->iterators.push_back(
        std::make_unique<TerminalIterator>(TerminalIterator{found->second.get(), 0}));
    return found->second->iterators.back().get();
}
QV_CHECK_SIGNATURE(qvrocoapi_TerminalContainer_begin);

QV_EXPORT void* qvrocoapi_TerminalIterator_next(void* handle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls["qvrocoapi_TerminalIterator_next"];
    TerminalIterator* iterator = findTerminalIterator(s, handle);
    if (iterator == nullptr) return nullptr;
    // Stops at the end position, so calling next past the end leaves the iterator there.
    if (iterator->index < iterator->container->terminals.size()) ++iterator->index;
    return iterator;
}
QV_CHECK_SIGNATURE(qvrocoapi_TerminalIterator_next);

QV_EXPORT std::int32_t qvrocoapi_TerminalIterator_isEnd(void* handle, std::int32_t* atEnd) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls["qvrocoapi_TerminalIterator_isEnd"];
    TerminalIterator* iterator = findTerminalIterator(s, handle);
    if (iterator == nullptr || atEnd == nullptr) return kInvalidParameter;
    *atEnd = iterator->index >= iterator->container->terminals.size() ? 1 : 0;
    return 0;
}
QV_CHECK_SIGNATURE(qvrocoapi_TerminalIterator_isEnd);

QV_EXPORT std::int32_t qvrocoapi_TerminalContainer_destroy(void* handle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls["qvrocoapi_TerminalContainer_destroy"];
    // Frees the container together with every iterator made from it.
    return s.terminalContainers.erase(handle) != 0 ? 0 : kInvalidParameter;
}
QV_CHECK_SIGNATURE(qvrocoapi_TerminalContainer_destroy);

// The attribute "name" is the terminal's name. A missing attribute gives the
// fallback, or -52006 without one.
QV_EXPORT const char* qvrocoapi_TerminalIterator_getStringAttribute(void* handle, const char* attribute,
                                                                    const char* fallback, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvrocoapi_TerminalIterator_getStringAttribute", status)) return nullptr;
    TerminalIterator* iterator = findTerminalIterator(s, handle);
    if (iterator == nullptr || attribute == nullptr || iterator->index >= iterator->container->terminals.size()) {
        RAISE(status, kInvalidParameter, "qvrocoapierr_invalidIterator");
        return nullptr;
    }
    const Terminal& terminal = iterator->container->terminals[iterator->index];
    // Checked before the strings map, so a string attribute stored under "name" is never returned.
    if (std::strcmp(attribute, "name") == 0) return terminal.name.c_str();
    const auto found = terminal.strings.find(attribute);
    // The returned pointer lives in the container's copy of the terminal and stays valid until the
    // container is destroyed.
    if (found != terminal.strings.end()) return found->second.c_str();
    // With a fallback the missing attribute is not an error and the fallback pointer itself is
    // returned.
    if (fallback == nullptr) RAISE(status, kNotFound, "qvrocoapierr_attributeNotFound");
    return fallback;
}
QV_CHECK_SIGNATURE(qvrocoapi_TerminalIterator_getStringAttribute);

QV_EXPORT std::int32_t qvrocoapi_TerminalIterator_getBoolAttribute(void* handle, const char* attribute,
                                                                   const std::int32_t* fallback,
                                                                   qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvrocoapi_TerminalIterator_getBoolAttribute", status)) return 0;
    TerminalIterator* iterator = findTerminalIterator(s, handle);
    if (iterator == nullptr || attribute == nullptr || iterator->index >= iterator->container->terminals.size()) {
        RAISE(status, kInvalidParameter, "qvrocoapierr_invalidIterator");
        return 0;
    }
    const Terminal& terminal = iterator->container->terminals[iterator->index];
    const auto found = terminal.bools.find(attribute);
    // Stored bools come back as 1 or 0.
    if (found != terminal.bools.end()) return found->second ? 1 : 0;
    if (fallback == nullptr) {
        RAISE(status, kNotFound, "qvrocoapierr_attributeNotFound");
        return 0;
    }
    // The fallback value is returned as given, not reduced to 0 or 1.
    return *fallback;
}
QV_CHECK_SIGNATURE(qvrocoapi_TerminalIterator_getBoolAttribute);

// ---- route attributes ----

QV_EXPORT void* qvrocoapi_RouteAttributes_new(qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Each new attributes object starts with calculated as target state, zero lifetime, no owner
    // and empty settings.
    if (enter(s, "qvrocoapi_RouteAttributes_new", status)) return nullptr;
    auto attributes = std::make_unique<Attributes>();
    void* handle = attributes.get();
    s.attributes[handle] = std::move(attributes);
    return handle;
}
QV_CHECK_SIGNATURE(qvrocoapi_RouteAttributes_new);

QV_EXPORT std::int32_t qvrocoapi_RouteAttributes_destroy(void* handle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.calls["qvrocoapi_RouteAttributes_destroy"];
    // Any constraints or modifiers handles taken from this object are freed with it.
    return s.attributes.erase(handle) != 0 ? 0 : kInvalidParameter;
}
QV_CHECK_SIGNATURE(qvrocoapi_RouteAttributes_destroy);

// The stringized function name is what settingsOf counts under.
#define QVROCOAPI_SETTINGS_GETTER(function, member)                          \
    QV_EXPORT void* function(void* attributes) {                             \
        return settingsOf(#function, attributes, &Attributes::member);       \
    }                                                                        \
    QV_CHECK_SIGNATURE(function);
// Each getter returns the address of a different member, which findSettings later recognises as a
// settings handle.
QVROCOAPI_SETTINGS_GETTER(qvrocoapi_RouteAttributes_getConstraints, constraints)
QVROCOAPI_SETTINGS_GETTER(qvrocoapi_RouteAttributes_getSourceConstraints, sourceConstraints)
QVROCOAPI_SETTINGS_GETTER(qvrocoapi_RouteAttributes_getDestinationConstraints, destinationConstraints)
QVROCOAPI_SETTINGS_GETTER(qvrocoapi_RouteAttributes_getOptionalModifiers, optionalModifiers)
QVROCOAPI_SETTINGS_GETTER(qvrocoapi_RouteAttributes_getRequiredModifiers, requiredModifiers)
QVROCOAPI_SETTINGS_GETTER(qvrocoapi_RouteAttributes_getDestinationRequiredModifiers, destinationRequiredModifiers)
#undef QVROCOAPI_SETTINGS_GETTER

// Sets one number of the attributes; `limit` is its largest valid value.
#define QVROCOAPI_NUMBER_SETTER(function, member, limit)                                      \
    QV_EXPORT void function(void* handle, std::uint32_t value, qverr::Status* status) {      \
        State& s = state();                                                                   \
        std::lock_guard<std::mutex> lock(s.mutex);                                            \
        if (enter(s, #function, status)) return;                                              \
        Attributes* attributes = findAttributes(s, handle);                                   \
        if (attributes == nullptr || value > (limit)) {                                       \
            RAISE(status, kInvalidParameter, "qvrocoapierr_invalidParameter");                \
            return;                                                                           \
        }                                                                                     \
        attributes->member = value;                                                           \
    }                                                                                         \
    QV_CHECK_SIGNATURE(function);
QVROCOAPI_NUMBER_SETTER(qvrocoapi_RouteAttributes_setLifetime, lifetime, 0xFFFFFFFFu)
QVROCOAPI_NUMBER_SETTER(qvrocoapi_RouteAttributes_setCalculationTargetState, targetState, kProgrammed)
QVROCOAPI_NUMBER_SETTER(qvrocoapi_RouteAttributes_setForceMultiDeviceRoute, forceMultiDevice, 1u)
#undef QVROCOAPI_NUMBER_SETTER

QV_EXPORT void qvrocoapi_RouteAttributes_setOwnerName(void* handle, const char* owner, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enter(s, "qvrocoapi_RouteAttributes_setOwnerName", status)) return;
    Attributes* attributes = findAttributes(s, handle);
    // An empty owner name is accepted; only null is refused.
    if (attributes == nullptr || owner == nullptr) {
        RAISE(status, kInvalidParameter, "qvrocoapierr_invalidParameter");
        return;
    }
    attributes->owner = owner;
}
QV_CHECK_SIGNATURE(qvrocoapi_RouteAttributes_setOwnerName);

QV_EXPORT void qvrocoapi_RouteConstraints_setBoolConstraint(void* constraints, const char* name, std::uint32_t value,
                                                            qverr::Status* status) {
    // Any nonzero value is stored as "true".
    setSetting("qvrocoapi_RouteConstraints_setBoolConstraint", constraints, name, value != 0 ? "true" : "false",
               status);
}
QV_CHECK_SIGNATURE(qvrocoapi_RouteConstraints_setBoolConstraint);

QV_EXPORT void qvrocoapi_RouteConstraints_setStringConstraint(void* constraints, const char* name, const char* value,
                                                              qverr::Status* status) {
    // A null value is stored as an empty string rather than rejected.
    setSetting("qvrocoapi_RouteConstraints_setStringConstraint", constraints, name, value != nullptr ? value : "",
               status);
}
QV_CHECK_SIGNATURE(qvrocoapi_RouteConstraints_setStringConstraint);

QV_EXPORT void qvrocoapi_RouteModifiers_setBoolModifier(void* modifiers, const char* name, std::uint32_t value,
                                                        qverr::Status* status) {
    // Same storage as constraints; the handle must come from a modifiers getter for the name to
    // reflect its use, but any settings handle is accepted.
    setSetting("qvrocoapi_RouteModifiers_setBoolModifier", modifiers, name, value != 0 ? "true" : "false", status);
}
QV_CHECK_SIGNATURE(qvrocoapi_RouteModifiers_setBoolModifier);

QV_EXPORT void qvrocoapi_RouteModifiers_setStringModifier(void* modifiers, const char* name, const char* value,
                                                          qverr::Status* status) {
    // A null value becomes an empty string.
    setSetting("qvrocoapi_RouteModifiers_setStringModifier", modifiers, name, value != nullptr ? value : "", status);
}
QV_CHECK_SIGNATURE(qvrocoapi_RouteModifiers_setStringModifier);

// ---- device reset ----

// Any device name is accepted: the simulation resets whatever it is told to.
QV_EXPORT void qvrocoapi_initiateDeviceReset(void* handle, const char* device, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enterSession(s, "qvrocoapi_initiateDeviceReset", handle, status) == nullptr) return;
    if (device == nullptr || device[0] == '\0') {
        RAISE(status, kInvalidParameter, "qvrocoapierr_invalidDeviceName");
        return;
    }
    // Keys are lower-cased so qvrocoapisim_deviceResetState finds the device in any spelling; a
    // later call overwrites the state.
    s.resets[lower(device)] = QVROCOAPISIM_RESET_INITIATED;
}
QV_CHECK_SIGNATURE(qvrocoapi_initiateDeviceReset);

QV_EXPORT void qvrocoapi_completeDeviceReset(void* handle, const char* device, qverr::Status* status) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (enterSession(s, "qvrocoapi_completeDeviceReset", handle, status) == nullptr) return;
    if (device == nullptr || device[0] == '\0') {
        RAISE(status, kInvalidParameter, "qvrocoapierr_invalidDeviceName");
        return;
    }
    // Completion does not require an earlier initiation.
    s.resets[lower(device)] = QVROCOAPISIM_RESET_COMPLETED;
}
QV_CHECK_SIGNATURE(qvrocoapi_completeDeviceReset);

// ---- test controls ----

QV_EXPORT void qvrocoapisim_reset(void) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Sessions, route attributes, containers and the serial counter are left alone, so open
    // handles keep working.
    s.devices.clear();
    s.resets.clear();
    s.failures.clear();
    s.calls.clear();
    s.lastSerial.clear();
    s.lastAttributeNameCount = 0;
    // Bumping rather than resetting makes numbers taken before the reset read as changed.
    ++s.changeNumber;
}

QV_EXPORT void qvrocoapisim_addTerminal(const char* device, const char* terminal) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (device == nullptr || terminal == nullptr) return;
    std::vector<Terminal>* terminals = findDevice(s, device);
    // A new device is stored under the spelling of its first addition; later spellings differing
    // only in case reach the same list.
    if (terminals == nullptr) terminals = &s.devices[device];
    // Adding an existing terminal name again creates a second entry; lookups find only the first.
    terminals->push_back(Terminal{terminal, {}, {}});
    ++s.changeNumber;
}

QV_EXPORT void qvrocoapisim_setStringAttribute(const char* device, const char* terminal, const char* name,
                                               const char* value) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Terminal* t = device != nullptr && terminal != nullptr ? findTerminal(s, device, terminal) : nullptr;
    // Setting an attribute on an unknown terminal is silently ignored and leaves the change number
    // alone.
    if (t == nullptr || name == nullptr || value == nullptr) return;
    t->strings[name] = value;
    ++s.changeNumber;
}

QV_EXPORT void qvrocoapisim_setBoolAttribute(const char* device, const char* terminal, const char* name, int value) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Terminal* t = device != nullptr && terminal != nullptr ? findTerminal(s, device, terminal) : nullptr;
    if (t == nullptr || name == nullptr) return;
    // Any nonzero value is stored as true.
    t->bools[name] = value != 0;
    ++s.changeNumber;
}

QV_EXPORT void qvrocoapisim_failNext(const char* function, std::int32_t code, std::uint32_t times) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (function == nullptr) return;
    // A zero code or zero count cancels any pending failure for the function.
    if (code == 0 || times == 0) {
        s.failures.erase(function);
    } else {
        // Replaces any earlier pending failure for the same function instead of adding to it.
        s.failures[function] = Failure{code, times};
    }
}

QV_EXPORT std::uint32_t qvrocoapisim_callCount(const char* function) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A null name or a function never called gives 0.
    const auto found = function != nullptr ? s.calls.find(function) : s.calls.end();
    return found != s.calls.end() ? found->second : 0;
}

QV_EXPORT std::uint32_t qvrocoapisim_openSessions(void) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<std::uint32_t>(s.sessions.size());
}

QV_EXPORT std::uint32_t qvrocoapisim_openHandles(void) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Sessions are not included; they have their own count.
    return static_cast<std::uint32_t>(s.attributes.size() + s.terminalContainers.size() + s.deviceContainers.size());
}

QV_EXPORT std::uint32_t qvrocoapisim_lastSessionSerial(const char* function) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto found = function != nullptr ? s.lastSerial.find(function) : s.lastSerial.end();
    return found != s.lastSerial.end() ? found->second : 0;
}

QV_EXPORT int qvrocoapisim_deviceResetState(const char* device) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Looked up in lower case to match how the reset functions store device names.
    const auto found = device != nullptr ? s.resets.find(lower(device)) : s.resets.end();
    return found != s.resets.end() ? found->second : QVROCOAPISIM_RESET_NONE;
}

QV_EXPORT std::uint32_t qvrocoapisim_lastAttributeNameCount(void) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.lastAttributeNameCount;
}
