/*
 * Implements RoCoSession by calling the bound route-control table and turning each status the
 * library fills into a throw through throwIfError. Session operations reach the table through
 * mainSession, whose createLibrarySession first calls requireLoaded, so past that point every
 * pointer is bound. Handle operations fetch their own function through require and open no
 * session. Device resets keep a separate library session in deviceResetSession_, and the
 * destructor closes it and the main session.
 */
#include <rocout/RoCoSession.h>

#include <qverr/exception.h>

#include <exception>

namespace rocout {

using qvrocoapi::dynlib::Function;

using qverr::throwCopyIfError;
using qverr::throwIfError;

RoCoSession::RoCoSession() : RoCoSession(qvrocoapi::dynlib::kLibraryName) {}

// library_ writes into loadStatus_ while it is built; that works because loadStatus_ is declared
// before library_ and so is constructed first. A failed load stays in the status and does not
// throw.
RoCoSession::RoCoSession(const char* libraryFile)
    : library_(libraryFile, qvrocoapi::dynlib::kLoadFlags, loadStatus_) {
    // Nothing is looked up in a library that did not load; the load status
    // already says why.
    if (!loadStatus_.isError()) library_.getInterface().bind(library_.getLibraryHandle(), loadStatus_);
    // table_ is set even after a failed load: the unbound table then gives null for every pointer,
    // which the destructor and require test for.
    table_ = &library_.getInterface();
}

RoCoSession::~RoCoSession() {
    // Sessions are opened only after requireLoaded passed, when every function is bound, so a null
    // destroySession means no session was ever opened.
    const auto destroySession = table_->pointer<Function::qvrocoapi_destroySession>();
    if (destroySession == nullptr) return;
    if (mainSession_ != nullptr) {
        destroySession(mainSession_);
        mainSession_ = nullptr;
    }
    if (deviceResetSession_ != nullptr) {
        destroySession(deviceResetSession_);
        deviceResetSession_ = nullptr;
    }
}

// The load status is copied into the throw and left as it is, so every later call refuses the same
// way.
void RoCoSession::requireLoaded() const { throwCopyIfError(loadStatus_); }

// Handle calls need no session and use this instead of requireLoaded: they refuse only when their
// own function is missing, so with a partial library the functions that did bind still run.
template <Function F>
typename qvrocoapi::dynlib::FunctionType<F>::type RoCoSession::require() const {
    const auto function = table_->pointer<F>();
    if (function == nullptr) {
        // Only possible when loading or binding failed, so the load status
        // holds the error; a call through a null pointer must never happen.
        qverr::Exception error;
        error.status().merge(loadStatus_);
        throw error;
    }
    return function;
}

void* RoCoSession::createLibrarySession() {
    requireLoaded();
    qverr::Status status;
    // A passed requireLoaded means binding found every function, so this pointer and those used
    // after mainSession are called without a null check.
    void* session = table_->pointer<Function::qvrocoapi_createSession>()(&status);
    throwIfError(status);
    return session;
}

void* RoCoSession::mainSession() {
    // If creation throws, mainSession_ stays null and the next operation tries again; once set,
    // the session is reused until the destructor.
    if (mainSession_ == nullptr) mainSession_ = createLibrarySession();
    return mainSession_;
}

std::uint32_t RoCoSession::calculateRoute(const char* source, const char* destination, void* attributes) {
    void* session = mainSession();
    qverr::Status status;
    const std::uint32_t route =
        table_->pointer<Function::qvrocoapi_calculateRoute>()(session, source, destination, attributes, &status);
    throwIfError(status);
    return route;
}

// Stamps out the five route-state operations, which differ only in the library function they call
// on the main session.
#define ROCOUT_ROUTE_OPERATION(operation, function)                   \
    void RoCoSession::operation(std::uint32_t route) {                \
        void* session = mainSession();                                \
        qverr::Status status;                                         \
        table_->pointer<Function::function>()(session, route, &status); \
        throwIfError(status);                                        \
    }
ROCOUT_ROUTE_OPERATION(reserveRoute, qvrocoapi_reserveRoute)
ROCOUT_ROUTE_OPERATION(programRoute, qvrocoapi_programRoute)
ROCOUT_ROUTE_OPERATION(unprogramRoute, qvrocoapi_unprogramRoute)
ROCOUT_ROUTE_OPERATION(unreserveRoute, qvrocoapi_unreserveRoute)
ROCOUT_ROUTE_OPERATION(destroyRoute, qvrocoapi_destroyRoute)
#undef ROCOUT_ROUTE_OPERATION

void RoCoSession::resetTerminal(const char* terminal, void* attributes) {
    void* session = mainSession();
    qverr::Status status;
    table_->pointer<Function::qvrocoapi_resetTerminal>()(session, terminal, attributes, &status);
    throwIfError(status);
}

std::uint32_t RoCoSession::calculateResetTerminal(const char* terminal, void* attributes) {
    void* session = mainSession();
    qverr::Status status;
    const std::uint32_t route =
        table_->pointer<Function::qvrocoapi_calculateResetTerminal>()(session, terminal, attributes, &status);
    throwIfError(status);
    return route;
}

void RoCoSession::destroyImmediateRoute(const char* source, const char* destination) {
    void* session = mainSession();
    qverr::Status status;
    table_->pointer<Function::qvrocoapi_destroyImmediateRoute>()(session, source, destination, &status);
    throwIfError(status);
}

void RoCoSession::initiateDeviceReset(const char* deviceName) {
    // Every reset starts on a session of its own.
    if (deviceResetSession_ != nullptr) {
        requireLoaded();
        // The old session is cleared before the new one is opened, so if opening throws,
        // deviceResetSession_ is null rather than a closed session.
        table_->pointer<Function::qvrocoapi_destroySession>()(deviceResetSession_);
        deviceResetSession_ = nullptr;
    }
    deviceResetSession_ = createLibrarySession();
    qverr::Status status;
    // If the initiation fails, the new session stays stored and completeDeviceReset reuses it.
    table_->pointer<Function::qvrocoapi_initiateDeviceReset>()(deviceResetSession_, deviceName, &status);
    throwIfError(status);
}

void RoCoSession::completeDeviceReset(const char* deviceName) {
    // Without an earlier initiation the reset session is opened here; the main session is neither
    // used nor opened.
    if (deviceResetSession_ == nullptr) deviceResetSession_ = createLibrarySession();
    qverr::Status status;
    table_->pointer<Function::qvrocoapi_completeDeviceReset>()(deviceResetSession_, deviceName, &status);
    throwIfError(status);
}

void* RoCoSession::getTerminalNamesAndAttributesForDevice(const char* device,
                                                          const std::vector<std::string>& attributeNames) {
    // The library gets a null-terminated array that lives only for the call.
    std::vector<const char*> names;
    // One slot more for the closing null: {"direction"} becomes {"direction", nullptr}, and an
    // empty list becomes {nullptr}.
    names.reserve(attributeNames.size() + 1);
    for (const std::string& name : attributeNames) names.push_back(name.c_str());
    names.push_back(nullptr);

    void* session = mainSession();
    qverr::Status status;
    void* container = table_->pointer<Function::qvrocoapi_getTerminalNamesAndAttributesForDevice>()(
        session, device, names.data(), &status);
    throwIfError(status);
    return container;
}

// Handle calls return the library's result unchecked; the caller reads it.
void* RoCoSession::terminalContainerBegin(void* container) {
    return require<Function::qvrocoapi_TerminalContainer_begin>()(container);
}

void* RoCoSession::terminalIteratorNext(void* iterator) {
    return require<Function::qvrocoapi_TerminalIterator_next>()(iterator);
}

std::int32_t RoCoSession::terminalIteratorIsEnd(void* iterator, std::int32_t* atEnd) {
    return require<Function::qvrocoapi_TerminalIterator_isEnd>()(iterator, atEnd);
}

std::int32_t RoCoSession::terminalContainerDestroy(void* container) {
    return require<Function::qvrocoapi_TerminalContainer_destroy>()(container);
}

const char* RoCoSession::terminalIteratorGetStringAttribute(void* iterator, const char* attribute,
                                                            const char* fallback) {
    // Of the calls that go through require, only the two attribute readers and the target-state
    // setter take a status, so only they throw the library's error.
    const auto function = require<Function::qvrocoapi_TerminalIterator_getStringAttribute>();
    qverr::Status status;
    const char* value = function(iterator, attribute, fallback, &status);
    throwIfError(status);
    return value;
}

std::int32_t RoCoSession::terminalIteratorGetBoolAttribute(void* iterator, const char* attribute,
                                                           const std::int32_t* fallback) {
    const auto function = require<Function::qvrocoapi_TerminalIterator_getBoolAttribute>();
    qverr::Status status;
    const std::int32_t value = function(iterator, attribute, fallback, &status);
    throwIfError(status);
    return value;
}

void* RoCoSession::routeAttributesNew() {
    // No session is needed, but the clean load is still required, since the pointer below is
    // called unchecked.
    requireLoaded();
    qverr::Status status;
    void* attributes = table_->pointer<Function::qvrocoapi_RouteAttributes_new>()(&status);
    throwIfError(status);
    return attributes;
}

std::int32_t RoCoSession::routeAttributesDestroy(void* attributes) {
    return require<Function::qvrocoapi_RouteAttributes_destroy>()(attributes);
}

void RoCoSession::routeAttributesSetCalculationTargetState(void* attributes, std::uint32_t state) {
    const auto function = require<Function::qvrocoapi_RouteAttributes_setCalculationTargetState>();
    qverr::Status status;
    function(attributes, state, &status);
    throwIfError(status);
}

std::int32_t RoCoSession::validateTerminalURI(const char* uri) {
    void* session = mainSession();
    qverr::Status status;
    const std::int32_t valid = table_->pointer<Function::qvrocoapi_validateTerminalURI>()(session, uri, &status);
    throwIfError(status);
    return valid;
}

std::int32_t RoCoSession::areTerminalURIsEqual(const char* first, const char* second) {
    void* session = mainSession();
    qverr::Status status;
    const std::int32_t equal =
        table_->pointer<Function::qvrocoapi_areTerminalURIsEqual>()(session, first, second, &status);
    throwIfError(status);
    return equal;
}

}  // namespace rocout
