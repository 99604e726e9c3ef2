// The device functions of the platform hardware library "libqv4711hal.so",
// bound at run time by name into a table of function pointers.
//
// The table only holds the addresses: per function an availability test and a
// forwarder that calls the function with the caller's arguments unchanged.
// Calling the forwarder of a function whose availability test is false is
// outside the contract; the session proxies test availability first.
#ifndef DEVICEHAL_DEVICEHAL_H
#define DEVICEHAL_DEVICEHAL_H

#include <qvdynlib/FunctionTable.h>
#include <qverr/status.h>

#include <cstddef>
#include <cstdint>

// Every function of the set in binding order, the order of the table's
// slots and of kFunctionNames: X(name, result, (parameters), (arguments)).
// Every function returns a status code (0 success, negative error, positive
// warning); for those reporting through a qverr::Status the result is unused.
#define DEVICEHAL_FUNCTIONS(X) \
    X(device_open, std::int32_t, (const char* descriptor, const char* options, void** handle), (descriptor, options, handle)) \
    X(device_close, std::int32_t, (void* handle), (handle)) \
    X(device_getContext, std::int32_t, (void* handle, std::uint32_t contextId, std::uint8_t flag, void** context), (handle, contextId, flag, context))

namespace devicehaldynlib {

QVDYNLIB_FUNCTION_TABLE(DEVICEHAL_FUNCTIONS)
static_assert(kFunctionCount == 3, "the set has 3 functions");

class DeviceHALInterface {
public:
    virtual ~DeviceHALInterface() = default;

    DEVICEHAL_FUNCTIONS(QVDYNLIB_DECLARE_FUNCTION)
};

class DeviceHAL final : public DeviceHALInterface {
public:
    DeviceHAL() noexcept = default;
    ~DeviceHAL() override;
    DeviceHAL(const DeviceHAL&) = delete;
    DeviceHAL& operator=(const DeviceHAL&) = delete;

    // Looks up every name of kFunctionNames in `library`, also after a miss;
    // a missing symbol leaves its function unavailable, and `bindingStatus`
    // keeps the first failure (see haldynlib::bindFunctions).
    void bind(void* library, qverr::Status& bindingStatus) noexcept;

    DEVICEHAL_FUNCTIONS(QVDYNLIB_FORWARD_FUNCTION)

private:
    void* functions_[kFunctionCount] = {};
};

}  // namespace devicehaldynlib

#endif
