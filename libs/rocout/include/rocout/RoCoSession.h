// A session of the route-control library: routes, terminals and the reset of
// a device through the library's own sessions.
//
// Constructing a session loads "libqvrocoapi.so.1" and binds all of its
// functions; neither a missing library nor a missing function throws there.
// The outcome is kept, and every operation that needs a library session
// throws it as qverr::Exception (-52005 with the loader's or the symbol
// lookup's message) before calling anything.
//
// Library sessions are opened on demand: the main session by the first route
// or terminal operation, the device-reset session by initiateDeviceReset
// (which replaces any earlier one) or completeDeviceReset. Both stay open
// until the destructor. Every status the library fills is examined after the
// call: an error is thrown as qverr::Exception carrying the library's status
// and payload, a warning is dropped.
//
// Resetting a device:
//
//     rocout::RoCoSession session;
//     session.initiateDeviceReset(resourceName);
//     session.completeDeviceReset(resourceName);
//
// A session belongs to one thread and is neither copied nor shared.
#ifndef ROCOUT_ROCOSESSION_H
#define ROCOUT_ROCOSESSION_H

#include <qvdynlib/AutoLib.h>
#include <qverr/status.h>
#include <rocout/RoCoLib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rocout {

class RoCoSessionInterface {
public:
    virtual ~RoCoSessionInterface() = default;

    // Route numbers, terminal texts, attribute handles and results are the
    // library's; the session passes them through.
    virtual std::uint32_t calculateRoute(const char* source, const char* destination, void* attributes) = 0;
    virtual void reserveRoute(std::uint32_t route) = 0;
    virtual void programRoute(std::uint32_t route) = 0;
    virtual void unprogramRoute(std::uint32_t route) = 0;
    virtual void unreserveRoute(std::uint32_t route) = 0;
    virtual void destroyRoute(std::uint32_t route) = 0;
    virtual void resetTerminal(const char* terminal, void* attributes) = 0;
    virtual std::uint32_t calculateResetTerminal(const char* terminal, void* attributes) = 0;
    virtual void destroyImmediateRoute(const char* source, const char* destination) = 0;
    // The two halves of a device reset, for the device of that resource name.
    virtual void initiateDeviceReset(const char* deviceName) = 0;
    virtual void completeDeviceReset(const char* deviceName) = 0;
    // A terminal container of the device holding the named attributes; the
    // caller destroys it with terminalContainerDestroy.
    virtual void* getTerminalNamesAndAttributesForDevice(const char* device,
                                                         const std::vector<std::string>& attributeNames) = 0;
    // Straight calls on handles the library gave out: no status, no check.
    virtual void* terminalContainerBegin(void* container) = 0;
    virtual void* terminalIteratorNext(void* iterator) = 0;
    virtual std::int32_t terminalIteratorIsEnd(void* iterator, std::int32_t* atEnd) = 0;
    virtual std::int32_t terminalContainerDestroy(void* container) = 0;
    virtual const char* terminalIteratorGetStringAttribute(void* iterator, const char* attribute,
                                                           const char* fallback) = 0;
    virtual std::int32_t terminalIteratorGetBoolAttribute(void* iterator, const char* attribute,
                                                          const std::int32_t* fallback) = 0;
    // Route attributes; the caller destroys them with routeAttributesDestroy.
    virtual void* routeAttributesNew() = 0;
    virtual std::int32_t routeAttributesDestroy(void* attributes) = 0;
    virtual void routeAttributesSetCalculationTargetState(void* attributes, std::uint32_t state) = 0;
    virtual std::int32_t validateTerminalURI(const char* uri) = 0;
    virtual std::int32_t areTerminalURIsEqual(const char* first, const char* second) = 0;

protected:
    RoCoSessionInterface() = default;
    RoCoSessionInterface(const RoCoSessionInterface&) = default;
    RoCoSessionInterface& operator=(const RoCoSessionInterface&) = default;
};

class RoCoSession : public RoCoSessionInterface {
public:
    RoCoSession();
    ~RoCoSession() override;
    RoCoSession(const RoCoSession&) = delete;
    RoCoSession& operator=(const RoCoSession&) = delete;

    std::uint32_t calculateRoute(const char* source, const char* destination, void* attributes) override;
    void reserveRoute(std::uint32_t route) override;
    void programRoute(std::uint32_t route) override;
    void unprogramRoute(std::uint32_t route) override;
    void unreserveRoute(std::uint32_t route) override;
    void destroyRoute(std::uint32_t route) override;
    void resetTerminal(const char* terminal, void* attributes) override;
    std::uint32_t calculateResetTerminal(const char* terminal, void* attributes) override;
    void destroyImmediateRoute(const char* source, const char* destination) override;
    void initiateDeviceReset(const char* deviceName) override;
    void completeDeviceReset(const char* deviceName) override;
    void* getTerminalNamesAndAttributesForDevice(const char* device,
                                                 const std::vector<std::string>& attributeNames) override;
    void* terminalContainerBegin(void* container) override;
    void* terminalIteratorNext(void* iterator) override;
    std::int32_t terminalIteratorIsEnd(void* iterator, std::int32_t* atEnd) override;
    std::int32_t terminalContainerDestroy(void* container) override;
    const char* terminalIteratorGetStringAttribute(void* iterator, const char* attribute,
                                                   const char* fallback) override;
    std::int32_t terminalIteratorGetBoolAttribute(void* iterator, const char* attribute,
                                                  const std::int32_t* fallback) override;
    void* routeAttributesNew() override;
    std::int32_t routeAttributesDestroy(void* attributes) override;
    void routeAttributesSetCalculationTargetState(void* attributes, std::uint32_t state) override;
    std::int32_t validateTerminalURI(const char* uri) override;
    std::int32_t areTerminalURIsEqual(const char* first, const char* second) override;

    // The outcome of loading and binding (code 0 when every function was
    // found).
    const qverr::Status& loadStatus() const noexcept { return loadStatus_; }

protected:
    // Loads the library from `libraryFile` instead of kLibraryName; for
    // tests that bind another build of it.
    explicit RoCoSession(const char* libraryFile);

private:
    // Throws a copy of the load status when it holds an error.
    void requireLoaded() const;
    // The main session, created on first use.
    void* mainSession();
    // Opens a library session (the load status must be clean).
    void* createLibrarySession();
    // Throws a copy of the load status when function F is missing; the
    // pointer otherwise.
    template <qvrocoapi::dynlib::Function F>
    typename qvrocoapi::dynlib::FunctionType<F>::type require() const;

    void* mainSession_ = nullptr;
    void* deviceResetSession_ = nullptr;
    qverr::Status loadStatus_;
    qvdynlib::AutoLibWithInterface<qvrocoapi::dynlib::RoCoLib> library_;
    const qvrocoapi::dynlib::RoCoLib* table_ = nullptr;
};

}  // namespace rocout

#endif
