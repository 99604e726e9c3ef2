// The route-control library "libqvrocoapi.so.1", bound at run time by name
// into a table of function pointers.
//
// The library is shipped separately; nothing links against it. The table
// holds one pointer per C function (all beginning "qvrocoapi_"), null until
// bound. Per function it offers an availability test and a forwarder that
// calls the function with the caller's arguments unchanged; calling the
// forwarder of a function whose availability test is false is outside the
// contract. rocout::RoCoSession reaches the typed pointers directly.
//
// Handles (sessions, routes' attributes, constraints, modifiers, device and
// terminal containers and iterators) are the library's opaque values. Texts
// and string arrays the library returns are released with
// qvrocoapi_destroyString and qvrocoapi_destroyStringArray. Functions that
// take a qverr::Status report through it (negative error, positive warning).
#ifndef ROCOUT_ROCOLIB_H
#define ROCOUT_ROCOLIB_H

#include <qvdynlib/FunctionTable.h>
#include <qverr/status.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>

// Every function of the library in binding order:
//   X(name, result type, (parameters), (arguments))
#define QVROCOAPI_FUNCTIONS(X)                                                                                   \
    X(qvrocoapi_createSession, void*, (qverr::Status * status), (status))                                        \
    X(qvrocoapi_createRemoteSession, void*, (const char* host, qverr::Status* status), (host, status))           \
    X(qvrocoapi_createImmediateSession, void*, (qverr::Status * status), (status))                               \
    X(qvrocoapi_destroySession, std::int32_t, (void* session), (session))                                        \
    X(qvrocoapi_calculateRoute, std::uint32_t,                                                                   \
      (void* session, const char* source, const char* destination, void* attributes, qverr::Status* status),    \
      (session, source, destination, attributes, status))                                                        \
    X(qvrocoapi_reserveRoute, void, (void* session, std::uint32_t route, qverr::Status* status),                 \
      (session, route, status))                                                                                  \
    X(qvrocoapi_programRoute, void, (void* session, std::uint32_t route, qverr::Status* status),                 \
      (session, route, status))                                                                                  \
    X(qvrocoapi_unprogramRoute, void, (void* session, std::uint32_t route, qverr::Status* status),               \
      (session, route, status))                                                                                  \
    X(qvrocoapi_unreserveRoute, void, (void* session, std::uint32_t route, qverr::Status* status),               \
      (session, route, status))                                                                                  \
    X(qvrocoapi_destroyRoute, void, (void* session, std::uint32_t route, qverr::Status* status),                 \
      (session, route, status))                                                                                  \
    X(qvrocoapi_destroyImmediateRoute, void,                                                                     \
      (void* session, const char* source, const char* destination, qverr::Status* status),                      \
      (session, source, destination, status))                                                                    \
    X(qvrocoapi_destroyAllImmediateRoutes, void, (void* session, qverr::Status* status), (session, status))      \
    X(qvrocoapi_destroyImmediateRoutesOnDevice, void, (void* session, const char* device, qverr::Status* status), \
      (session, device, status))                                                                                 \
    X(qvrocoapi_destroyImmediateRoutesFromSource, void,                                                          \
      (void* session, const char* source, qverr::Status* status), (session, source, status))                     \
    X(qvrocoapi_destroyImmediateRoutesToDest, void,                                                              \
      (void* session, const char* destination, qverr::Status* status), (session, destination, status))           \
    X(qvrocoapi_showRoute, char**, (void* session, std::uint32_t route, qverr::Status* status),                  \
      (session, route, status))                                                                                  \
    X(qvrocoapi_getRouteInfo, char*, (void* session, std::uint32_t route, qverr::Status* status),                \
      (session, route, status))                                                                                  \
    X(qvrocoapi_DeviceContainer_begin, void*, (void* container), (container))                                    \
    X(qvrocoapi_DeviceIterator_next, void*, (void* iterator), (iterator))                                        \
    X(qvrocoapi_DeviceIterator_getTerminalContainer, void*, (void* iterator, qverr::Status* status),             \
      (iterator, status))                                                                                        \
    X(qvrocoapi_DeviceIterator_getDeviceName, const char*, (void* iterator, qverr::Status* status),              \
      (iterator, status))                                                                                        \
    X(qvrocoapi_DeviceIterator_isEnd, std::int32_t, (void* iterator, std::int32_t* atEnd), (iterator, atEnd))    \
    X(qvrocoapi_DeviceContainer_destroy, std::int32_t, (void* container), (container))                           \
    X(qvrocoapi_getSystemChangeNumber, std::uint32_t, (void* session, qverr::Status* status), (session, status)) \
    X(qvrocoapi_hasTerminalInformationChanged, std::int32_t,                                                     \
      (void* session, std::uint32_t changeNumber, qverr::Status* status), (session, changeNumber, status))       \
    X(qvrocoapi_getRoutableDevices, void*, (void* session, qverr::Status* status), (session, status))            \
    X(qvrocoapi_getTerminalNamesAndAttributesForDevice, void*,                                                   \
      (void* session, const char* device, const char* const* attributeNames, qverr::Status* status),            \
      (session, device, attributeNames, status))                                                                 \
    X(qvrocoapi_destroyStringArray, std::int32_t, (char** array), (array))                                       \
    X(qvrocoapi_destroyString, std::int32_t, (char* text), (text))                                               \
    X(qvrocoapi_resetTerminal, void,                                                                             \
      (void* session, const char* terminal, void* attributes, qverr::Status* status),                            \
      (session, terminal, attributes, status))                                                                   \
    X(qvrocoapi_calculateResetTerminal, std::uint32_t,                                                           \
      (void* session, const char* terminal, void* attributes, qverr::Status* status),                            \
      (session, terminal, attributes, status))                                                                   \
    X(qvrocoapi_validateTerminalURI, std::int32_t, (void* session, const char* uri, qverr::Status* status),      \
      (session, uri, status))                                                                                    \
    X(qvrocoapi_areTerminalURIsEqual, std::int32_t,                                                              \
      (void* session, const char* first, const char* second, qverr::Status* status),                            \
      (session, first, second, status))                                                                          \
    X(qvrocoapi_TerminalContainer_begin, void*, (void* container), (container))                                  \
    X(qvrocoapi_TerminalIterator_next, void*, (void* iterator), (iterator))                                      \
    X(qvrocoapi_TerminalIterator_isEnd, std::int32_t, (void* iterator, std::int32_t* atEnd), (iterator, atEnd))  \
    X(qvrocoapi_TerminalContainer_destroy, std::int32_t, (void* container), (container))                         \
    X(qvrocoapi_TerminalIterator_getStringAttribute, const char*,                                                \
      (void* iterator, const char* attribute, const char* fallback, qverr::Status* status),                      \
      (iterator, attribute, fallback, status))                                                                   \
    X(qvrocoapi_TerminalIterator_getBoolAttribute, std::int32_t,                                                 \
      (void* iterator, const char* attribute, const std::int32_t* fallback, qverr::Status* status),              \
      (iterator, attribute, fallback, status))                                                                   \
    X(qvrocoapi_RouteAttributes_new, void*, (qverr::Status * status), (status))                                  \
    X(qvrocoapi_RouteAttributes_destroy, std::int32_t, (void* attributes), (attributes))                         \
    X(qvrocoapi_RouteAttributes_getConstraints, void*, (void* attributes), (attributes))                         \
    X(qvrocoapi_RouteAttributes_getSourceConstraints, void*, (void* attributes), (attributes))                   \
    X(qvrocoapi_RouteAttributes_getDestinationConstraints, void*, (void* attributes), (attributes))              \
    X(qvrocoapi_RouteAttributes_setLifetime, void,                                                               \
      (void* attributes, std::uint32_t lifetime, qverr::Status* status), (attributes, lifetime, status))         \
    X(qvrocoapi_RouteAttributes_setCalculationTargetState, void,                                                 \
      (void* attributes, std::uint32_t state, qverr::Status* status), (attributes, state, status))               \
    X(qvrocoapi_RouteAttributes_setForceMultiDeviceRoute, void,                                                  \
      (void* attributes, std::uint32_t force, qverr::Status* status), (attributes, force, status))               \
    X(qvrocoapi_RouteAttributes_setOwnerName, void, (void* attributes, const char* owner, qverr::Status* status), \
      (attributes, owner, status))                                                                               \
    X(qvrocoapi_RouteConstraints_setBoolConstraint, void,                                                        \
      (void* constraints, const char* name, std::uint32_t value, qverr::Status* status),                         \
      (constraints, name, value, status))                                                                        \
    X(qvrocoapi_RouteConstraints_setStringConstraint, void,                                                      \
      (void* constraints, const char* name, const char* value, qverr::Status* status),                           \
      (constraints, name, value, status))                                                                        \
    X(qvrocoapi_RouteAttributes_getOptionalModifiers, void*, (void* attributes), (attributes))                   \
    X(qvrocoapi_RouteAttributes_getRequiredModifiers, void*, (void* attributes), (attributes))                   \
    X(qvrocoapi_RouteAttributes_getDestinationRequiredModifiers, void*, (void* attributes), (attributes))        \
    X(qvrocoapi_RouteModifiers_setBoolModifier, void,                                                            \
      (void* modifiers, const char* name, std::uint32_t value, qverr::Status* status),                           \
      (modifiers, name, value, status))                                                                          \
    X(qvrocoapi_RouteModifiers_setStringModifier, void,                                                          \
      (void* modifiers, const char* name, const char* value, qverr::Status* status),                             \
      (modifiers, name, value, status))                                                                          \
    X(qvrocoapi_initiateDeviceReset, void, (void* session, const char* device, qverr::Status* status),           \
      (session, device, status))                                                                                 \
    X(qvrocoapi_completeDeviceReset, void, (void* session, const char* device, qverr::Status* status),           \
      (session, device, status))

namespace qvrocoapi {
namespace dynlib {

// The file name the library is loaded by (through the loader's search path).
constexpr char kLibraryName[] = "libqvrocoapi.so.1";
// Immediate binding, symbols visible to libraries loaded later.
constexpr int kLoadFlags = RTLD_NOW | RTLD_GLOBAL;
// The check pins the combined flag value, so building against a dlfcn.h whose constants differ
// fails at compile time instead of quietly opening the library with other binding or visibility
// flags.
static_assert(kLoadFlags == 0x102, "the library is loaded with RTLD_NOW | RTLD_GLOBAL");

// The pointer type <name>_fn and the slot Function::<name> of every function,
// FunctionType<F>::type, kFunctionCount and kFunctionNames (the symbol names,
// in binding order).
QVDYNLIB_FUNCTION_TABLE(QVROCOAPI_FUNCTIONS)
static_assert(kFunctionCount == 57, "the library has 57 functions");

// The library's surface as a base class. It carries one member per library function and nothing
// else, so code that only needs to call the library can depend on this type rather than on RoCoLib
// and its pointer table. Because its constructors are protected, it exists only as the base of a
// derived class such as RoCoLib.
class RoCoLibInterface {
public:
    // Virtual, so deleting a RoCoLib through a RoCoLibInterface pointer runs the RoCoLib
    // destructor as well as this one.
    virtual ~RoCoLibInterface() = default;

    // Expanding the list with the declare macro gives the interface one member per library
    // function, in the same binding order as kFunctionNames. Any change to QVROCOAPI_FUNCTIONS
    // therefore changes this interface, the slots, the names and the forwarders together, and the
    // count check above must be updated with it.
    QVROCOAPI_FUNCTIONS(QVDYNLIB_DECLARE_FUNCTION)

protected:
    // Protected, so the interface cannot be created on its own, only as the base part of a derived
    // object.
    RoCoLibInterface() = default;
    // Copying is open to derived classes only, so outside code cannot slice a derived object by
    // copying it through a base reference.
    RoCoLibInterface(const RoCoLibInterface&) = default;
    // Copy assignment is likewise limited to derived classes. RoCoLib deletes its own copy
    // operations, so this protected assignment is never reached through it.
    RoCoLibInterface& operator=(const RoCoLibInterface&) = default;
};

// The bound table itself. The expected sequence is to construct it (every slot null), call bind
// once with a library handle obtained by the caller, and then, per function, test availability
// before calling its forwarder or pointer(). The class declares functions_ as its only data
// member, so it keeps no library handle and no binding status of its own; the caller holds the
// Status that bind fills in.
class RoCoLib final : public RoCoLibInterface {
public:
    // Needs no work beyond the default member initializer of functions_, which sets all 57 slots
    // to null. A fresh object therefore reports every function as unavailable until bind finds its
    // symbol.
    RoCoLib() noexcept = default;
    // Overrides the interface's virtual destructor, so destruction through a RoCoLibInterface
    // pointer reaches it.
    ~RoCoLib() override;
    // Copying is deleted. Because no move operations are declared, a RoCoLib also cannot be moved:
    // any move falls back to these deleted copies. Hold it in place and hand it around by
    // reference or pointer.
    RoCoLib(const RoCoLib&) = delete;
    // Assignment is deleted as well, so a bound table can never be overwritten by another object's
    // table.
    RoCoLib& operator=(const RoCoLib&) = delete;

    // Looks up every name of kFunctionNames in `library`, in order, also
    // after a miss; a missing symbol leaves its pointer null, and
    // `bindingStatus` keeps the first failure with its payload.
    void bind(void* library, qverr::Status& bindingStatus) noexcept;

    // The bound address of function F, or null.
    template <Function F>
    typename FunctionType<F>::type pointer() const noexcept {
        // Reads the slot whose index is F's enumerator value, so it depends on Function's
        // enumerators matching the positions in kFunctionNames that bind fills. The slot's void*
        // is then cast to the function's own pointer type. For Function::qvrocoapi_destroySession,
        // that is a pointer to a function taking void* and returning std::int32_t. Converting an
        // object pointer to a function pointer is conditionally supported in C++, and POSIX
        // platforms provide it. The template parameter limits the index to Function's enumerators,
        // so no range check happens at run time. A null slot comes back as a null function
        // pointer, never as a fault here.
        return reinterpret_cast<typename FunctionType<F>::type>(functions_[static_cast<std::size_t>(F)]);
    }

    // Expanding the list with the forward macro adds the availability tests and forwarders
    // described at the top of the file. They read the same functions_ slots as pointer(). Because
    // bind keeps going after a missing symbol, a table with only some functions bound is a normal
    // result, so availability has to be checked per function rather than once for the whole
    // library.
    QVROCOAPI_FUNCTIONS(QVDYNLIB_FORWARD_FUNCTION)

private:
    // Slot i holds the address bind found for kFunctionNames[i], or null. Storing every entry as
    // void* lets one array serve functions of different signatures; pointer() restores the typed
    // form on each read. The {} initializer nulls every slot.
    void* functions_[kFunctionCount] = {};
};

}  // namespace dynlib
}  // namespace qvrocoapi

#endif
