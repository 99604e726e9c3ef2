// The platform functions of the platform hardware library "libqv4711hal.so",
// bound at run time by name into a table of function pointers.
//
// The table only holds the addresses: per function an availability test and a
// forwarder that calls the function with the caller's arguments unchanged.
// Calling the forwarder of a function whose availability test is false is
// outside the contract; the session proxies test availability first.
#ifndef RFPLAT_RFPLAT_H
#define RFPLAT_RFPLAT_H

#include <qvdynlib/FunctionTable.h>
#include <qverr/status.h>

#include <cstddef>
#include <cstdint>

// Every function of the set in binding order, the order of the table's
// slots and of kFunctionNames: X(name, result, (parameters), (arguments)).
// Every function returns a status code (0 success, negative error, positive
// warning); for those reporting through a qverr::Status the result is unused.
#define RFPLAT_FUNCTIONS(X) \
    X(rfplat_open, std::int32_t, (const char* descriptor, const char* options, void** handle), (descriptor, options, handle)) \
    X(rfplat_close, std::int32_t, (void* handle), (handle)) \
    X(rfplat_resetDevice, std::int32_t, (void* handle), (handle)) \
    X(rfplat_getSerialNumber, std::int32_t, (void* handle, const char* device, char* buffer, std::uint32_t bufferSize), (handle, device, buffer, bufferSize)) \
    X(rfplat_getFirmwareRev, std::int32_t, (void* handle, const char* device, char* buffer, std::uint32_t* length), (handle, device, buffer, length)) \
    X(rfplat_getModuleRev, std::int32_t, (void* handle, const char* device, char* buffer, std::uint32_t* length), (handle, device, buffer, length)) \
    X(rfplat_checkInitializationStatus, std::int32_t, (void* handle, void* p), (handle, p)) \
    X(rfplat_getTemperature, std::int32_t, (void* handle, const char* sensor, std::uint32_t channel, double* value), (handle, sensor, channel, value)) \
    X(rfplat_getModulePowerConsumption, std::int32_t, (void* handle, double* value), (handle, value)) \
    X(rfplat_getModulePartNumber, std::int32_t, (void* handle, const char* name, std::uint32_t selector, std::uint32_t* value), (handle, name, selector, value)) \
    X(rfplat_getModuleAssemblyNumber, std::int32_t, (void* handle, const char* device, char* buffer, std::uint32_t* length), (handle, device, buffer, length)) \
    X(rfplat_getAvailablePorts, std::int32_t, (void* handle, char** buffers, std::uint32_t* count, std::uint32_t bytesPerBuffer), (handle, buffers, count, bytesPerBuffer)) \
    X(rfplat_getConnectedDevices, std::int32_t, (void* handle, void* records, std::uint32_t* count, qverr::Status* status), (handle, records, count, status)) \
    X(rfplat_selfTest, std::int32_t, (void* handle, const char* target, qverr::Status* status), (handle, target, status)) \
    X(rfplat_getDriverInterfaceVersion, std::int32_t, (void* handle, std::uint32_t* value), (handle, value)) \
    X(rfplat_getTarnVariant, std::int32_t, (void* handle, void* p, std::uint32_t* value), (handle, p, value)) \
    X(rfplat_getFlashDevices, std::int32_t, (void* handle, char** buffers, std::uint32_t* count, std::uint32_t bytesPerBuffer), (handle, buffers, count, bytesPerBuffer)) \
    X(rfplat_getFlashDeviceInfo, std::int32_t, (void* handle, void* p1, void* p2, void* p3), (handle, p1, p2, p3)) \
    X(rfplat_readPartitionTable, std::int32_t, (void* handle, void* p, std::uint32_t u, std::uint8_t flag), (handle, p, u, flag)) \
    X(rfplat_getPartitionSize, std::int32_t, (void* handle, std::uint32_t u, void* p), (handle, u, p)) \
    X(rfplat_readPartition, std::int32_t, (void* handle, std::uint32_t u1, std::uint32_t u2, void* p, std::uint32_t u3, std::uint8_t flag), (handle, u1, u2, p, u3, flag)) \
    X(rfplat_writePartition, std::int32_t, (void* handle, std::uint32_t u1, std::uint32_t u2, void* p, std::uint32_t u3, std::uint8_t flag), (handle, u1, u2, p, u3, flag)) \
    X(rfplat_createPartition, std::int32_t, (void* handle, std::uint32_t u1, std::uint32_t u2, std::uint8_t flag), (handle, u1, u2, flag)) \
    X(rfplat_deletePartition, std::int32_t, (void* handle, std::uint32_t u, std::uint8_t flag), (handle, u, flag)) \
    X(rfplat_resizePartition, std::int32_t, (void* handle, std::uint32_t u1, std::uint32_t u2, std::uint8_t flag), (handle, u1, u2, flag)) \
    X(rfplat_getSerialNumber2, std::int32_t, (void* handle, const char* device, char* buffer, std::uint32_t bufferSize, const char* descriptor), (handle, device, buffer, bufferSize, descriptor)) \
    X(rfplat_getFirmwareRev2, std::int32_t, (void* handle, const char* component, const char* device, char* buffer, std::uint32_t* length), (handle, component, device, buffer, length)) \
    X(rfplat_getFlashDeviceInfo2, std::int32_t, (void* handle, void* p1, void* p2, void* p3, void* p4), (handle, p1, p2, p3, p4)) \
    X(rfplat_readPartitionTable2, std::int32_t, (void* handle, void* p1, std::uint32_t u, std::uint8_t flag, void* p2), (handle, p1, u, flag, p2)) \
    X(rfplat_readPartition2, std::int32_t, (void* handle, std::uint32_t u, void* p1, void* p2, void* p3, void* p4), (handle, u, p1, p2, p3, p4)) \
    X(rfplat_writePartition2, std::int32_t, (void* handle, std::uint32_t u1, void* p1, std::uint32_t u2, std::uint8_t flag, void* p2, void* p3), (handle, u1, p1, u2, flag, p2, p3)) \
    X(rfplat_deletePartition2, std::int32_t, (void* handle, std::uint32_t u, void* p1, void* p2), (handle, u, p1, p2)) \
    X(rfplat_getPartitionList, std::int32_t, (void* handle, void* p1, void* p2, void* p3), (handle, p1, p2, p3)) \
    X(rfplat_reserveDeviceForFirmwareUpdate, std::int32_t, (void* handle), (handle)) \
    X(rfplat_unreserveDeviceAfterFirmwareUpdate, std::int32_t, (void* handle), (handle)) \
    X(rfplat_getOldestCompatibleFirmwareRev, std::int32_t, (void* handle, void* p1, void* p2, char* buffer, std::uint32_t* length), (handle, p1, p2, buffer, length)) \
    X(rfplat_programFirmwareRevisions, std::int32_t, (void* handle, void* p1, void* p2, std::uint32_t u1, std::uint32_t u2), (handle, p1, p2, u1, u2)) \
    X(rfplat_getDriverAttribute, std::int32_t, (void* handle, void* p, std::uint32_t attribute, char* buffer, std::uint32_t* length), (handle, p, attribute, buffer, length))

namespace rfplatdynlib {

QVDYNLIB_FUNCTION_TABLE(RFPLAT_FUNCTIONS)
static_assert(kFunctionCount == 38, "the set has 38 functions");

class RFPlatInterface {
public:
    virtual ~RFPlatInterface() = default;

    RFPLAT_FUNCTIONS(QVDYNLIB_DECLARE_FUNCTION)
};

class RFPlat final : public RFPlatInterface {
public:
    RFPlat() noexcept = default;
    ~RFPlat() override;
    RFPlat(const RFPlat&) = delete;
    RFPlat& operator=(const RFPlat&) = delete;

    // Looks up every name of kFunctionNames in `library`, also after a miss;
    // a missing symbol leaves its function unavailable, and `bindingStatus`
    // keeps the first failure (see haldynlib::bindFunctions).
    void bind(void* library, qverr::Status& bindingStatus) noexcept;

    RFPLAT_FUNCTIONS(QVDYNLIB_FORWARD_FUNCTION)

private:
    void* functions_[kFunctionCount] = {};
};

}  // namespace rfplatdynlib

#endif
