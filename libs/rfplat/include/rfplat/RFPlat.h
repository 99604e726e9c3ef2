// The platform functions of the platform hardware library "libqv4711hal.so",
// bound at run time by name into a table of function pointers.
//
// The table only holds the addresses: per function an availability test and a
// forwarder that calls the function with the caller's arguments unchanged.
// Calling the forwarder of a function whose availability test is false is
// outside the contract; the session proxies test availability first.
#ifndef RFPLAT_RFPLAT_H
#define RFPLAT_RFPLAT_H

#include <qverr/status.h>

#include <cstddef>
#include <cstdint>

namespace rfplatdynlib {

// The C signature of every function of the set, in binding order. Every
// function returns a status code (0 success, negative error, positive
// warning); for those reporting through a qverr::Status the result is unused.
using rfplat_open_fn = std::int32_t (*)(const char*, const char*, void**);
using rfplat_close_fn = std::int32_t (*)(void*);
using rfplat_resetDevice_fn = std::int32_t (*)(void*);
using rfplat_getSerialNumber_fn = std::int32_t (*)(void*, const char*, char*, std::uint32_t);
using rfplat_getFirmwareRev_fn = std::int32_t (*)(void*, const char*, char*, std::uint32_t*);
using rfplat_getModuleRev_fn = std::int32_t (*)(void*, const char*, char*, std::uint32_t*);
using rfplat_checkInitializationStatus_fn = std::int32_t (*)(void*, void*);
using rfplat_getTemperature_fn = std::int32_t (*)(void*, const char*, std::uint32_t, double*);
using rfplat_getModulePowerConsumption_fn = std::int32_t (*)(void*, double*);
using rfplat_getModulePartNumber_fn = std::int32_t (*)(void*, const char*, std::uint32_t, std::uint32_t*);
using rfplat_getModuleAssemblyNumber_fn = std::int32_t (*)(void*, const char*, char*, std::uint32_t*);
using rfplat_getAvailablePorts_fn = std::int32_t (*)(void*, char**, std::uint32_t*, std::uint32_t);
using rfplat_getConnectedDevices_fn = std::int32_t (*)(void*, void*, std::uint32_t*, qverr::Status*);
using rfplat_selfTest_fn = std::int32_t (*)(void*, const char*, qverr::Status*);
using rfplat_getDriverInterfaceVersion_fn = std::int32_t (*)(void*, std::uint32_t*);
using rfplat_getTarnVariant_fn = std::int32_t (*)(void*, void*, std::uint32_t*);
using rfplat_getFlashDevices_fn = std::int32_t (*)(void*, char**, std::uint32_t*, std::uint32_t);
using rfplat_getFlashDeviceInfo_fn = std::int32_t (*)(void*, void*, void*, void*);
using rfplat_readPartitionTable_fn = std::int32_t (*)(void*, void*, std::uint32_t, std::uint8_t);
using rfplat_getPartitionSize_fn = std::int32_t (*)(void*, std::uint32_t, void*);
using rfplat_readPartition_fn = std::int32_t (*)(void*, std::uint32_t, std::uint32_t, void*, std::uint32_t, std::uint8_t);
using rfplat_writePartition_fn = std::int32_t (*)(void*, std::uint32_t, std::uint32_t, void*, std::uint32_t, std::uint8_t);
using rfplat_createPartition_fn = std::int32_t (*)(void*, std::uint32_t, std::uint32_t, std::uint8_t);
using rfplat_deletePartition_fn = std::int32_t (*)(void*, std::uint32_t, std::uint8_t);
using rfplat_resizePartition_fn = std::int32_t (*)(void*, std::uint32_t, std::uint32_t, std::uint8_t);
using rfplat_getSerialNumber2_fn = std::int32_t (*)(void*, const char*, char*, std::uint32_t, const char*);
using rfplat_getFirmwareRev2_fn = std::int32_t (*)(void*, const char*, const char*, char*, std::uint32_t*);
using rfplat_getFlashDeviceInfo2_fn = std::int32_t (*)(void*, void*, void*, void*, void*);
using rfplat_readPartitionTable2_fn = std::int32_t (*)(void*, void*, std::uint32_t, std::uint8_t, void*);
using rfplat_readPartition2_fn = std::int32_t (*)(void*, std::uint32_t, void*, void*, void*, void*);
using rfplat_writePartition2_fn = std::int32_t (*)(void*, std::uint32_t, void*, std::uint32_t, std::uint8_t, void*, void*);
using rfplat_deletePartition2_fn = std::int32_t (*)(void*, std::uint32_t, void*, void*);
using rfplat_getPartitionList_fn = std::int32_t (*)(void*, void*, void*, void*);
using rfplat_reserveDeviceForFirmwareUpdate_fn = std::int32_t (*)(void*);
using rfplat_unreserveDeviceAfterFirmwareUpdate_fn = std::int32_t (*)(void*);
using rfplat_getOldestCompatibleFirmwareRev_fn = std::int32_t (*)(void*, void*, void*, char*, std::uint32_t*);
using rfplat_programFirmwareRevisions_fn = std::int32_t (*)(void*, void*, void*, std::uint32_t, std::uint32_t);
using rfplat_getDriverAttribute_fn = std::int32_t (*)(void*, void*, std::uint32_t, char*, std::uint32_t*);

constexpr std::size_t kFunctionCount = 38;
// The symbol names, in binding order (the order of the table's pointers).
extern const char* const kFunctionNames[kFunctionCount];

class RFPlatInterface {
public:
    virtual ~RFPlatInterface() = default;

    virtual bool has_rfplat_open() const noexcept = 0;
    virtual std::int32_t rfplat_open(const char* descriptor, const char* options, void** handle) const = 0;

    virtual bool has_rfplat_close() const noexcept = 0;
    virtual std::int32_t rfplat_close(void* handle) const = 0;

    virtual bool has_rfplat_resetDevice() const noexcept = 0;
    virtual std::int32_t rfplat_resetDevice(void* handle) const = 0;

    virtual bool has_rfplat_getSerialNumber() const noexcept = 0;
    virtual std::int32_t rfplat_getSerialNumber(void* handle, const char* device, char* buffer, std::uint32_t bufferSize) const = 0;

    virtual bool has_rfplat_getFirmwareRev() const noexcept = 0;
    virtual std::int32_t rfplat_getFirmwareRev(void* handle, const char* device, char* buffer, std::uint32_t* length) const = 0;

    virtual bool has_rfplat_getModuleRev() const noexcept = 0;
    virtual std::int32_t rfplat_getModuleRev(void* handle, const char* device, char* buffer, std::uint32_t* length) const = 0;

    virtual bool has_rfplat_checkInitializationStatus() const noexcept = 0;
    virtual std::int32_t rfplat_checkInitializationStatus(void* handle, void* p) const = 0;

    virtual bool has_rfplat_getTemperature() const noexcept = 0;
    virtual std::int32_t rfplat_getTemperature(void* handle, const char* sensor, std::uint32_t channel, double* value) const = 0;

    virtual bool has_rfplat_getModulePowerConsumption() const noexcept = 0;
    virtual std::int32_t rfplat_getModulePowerConsumption(void* handle, double* value) const = 0;

    virtual bool has_rfplat_getModulePartNumber() const noexcept = 0;
    virtual std::int32_t rfplat_getModulePartNumber(void* handle, const char* name, std::uint32_t selector, std::uint32_t* value) const = 0;

    virtual bool has_rfplat_getModuleAssemblyNumber() const noexcept = 0;
    virtual std::int32_t rfplat_getModuleAssemblyNumber(void* handle, const char* device, char* buffer, std::uint32_t* length) const = 0;

    virtual bool has_rfplat_getAvailablePorts() const noexcept = 0;
    virtual std::int32_t rfplat_getAvailablePorts(void* handle, char** buffers, std::uint32_t* count, std::uint32_t bytesPerBuffer) const = 0;

    virtual bool has_rfplat_getConnectedDevices() const noexcept = 0;
    virtual std::int32_t rfplat_getConnectedDevices(void* handle, void* records, std::uint32_t* count, qverr::Status* status) const = 0;

    virtual bool has_rfplat_selfTest() const noexcept = 0;
    virtual std::int32_t rfplat_selfTest(void* handle, const char* target, qverr::Status* status) const = 0;

    virtual bool has_rfplat_getDriverInterfaceVersion() const noexcept = 0;
    virtual std::int32_t rfplat_getDriverInterfaceVersion(void* handle, std::uint32_t* value) const = 0;

    virtual bool has_rfplat_getTarnVariant() const noexcept = 0;
    virtual std::int32_t rfplat_getTarnVariant(void* handle, void* p, std::uint32_t* value) const = 0;

    virtual bool has_rfplat_getFlashDevices() const noexcept = 0;
    virtual std::int32_t rfplat_getFlashDevices(void* handle, char** buffers, std::uint32_t* count, std::uint32_t bytesPerBuffer) const = 0;

    virtual bool has_rfplat_getFlashDeviceInfo() const noexcept = 0;
    virtual std::int32_t rfplat_getFlashDeviceInfo(void* handle, void* p1, void* p2, void* p3) const = 0;

    virtual bool has_rfplat_readPartitionTable() const noexcept = 0;
    virtual std::int32_t rfplat_readPartitionTable(void* handle, void* p, std::uint32_t u, std::uint8_t flag) const = 0;

    virtual bool has_rfplat_getPartitionSize() const noexcept = 0;
    virtual std::int32_t rfplat_getPartitionSize(void* handle, std::uint32_t u, void* p) const = 0;

    virtual bool has_rfplat_readPartition() const noexcept = 0;
    virtual std::int32_t rfplat_readPartition(void* handle, std::uint32_t u1, std::uint32_t u2, void* p, std::uint32_t u3, std::uint8_t flag) const = 0;

    virtual bool has_rfplat_writePartition() const noexcept = 0;
    virtual std::int32_t rfplat_writePartition(void* handle, std::uint32_t u1, std::uint32_t u2, void* p, std::uint32_t u3, std::uint8_t flag) const = 0;

    virtual bool has_rfplat_createPartition() const noexcept = 0;
    virtual std::int32_t rfplat_createPartition(void* handle, std::uint32_t u1, std::uint32_t u2, std::uint8_t flag) const = 0;

    virtual bool has_rfplat_deletePartition() const noexcept = 0;
    virtual std::int32_t rfplat_deletePartition(void* handle, std::uint32_t u, std::uint8_t flag) const = 0;

    virtual bool has_rfplat_resizePartition() const noexcept = 0;
    virtual std::int32_t rfplat_resizePartition(void* handle, std::uint32_t u1, std::uint32_t u2, std::uint8_t flag) const = 0;

    virtual bool has_rfplat_getSerialNumber2() const noexcept = 0;
    virtual std::int32_t rfplat_getSerialNumber2(void* handle, const char* device, char* buffer, std::uint32_t bufferSize, const char* descriptor) const = 0;

    virtual bool has_rfplat_getFirmwareRev2() const noexcept = 0;
    virtual std::int32_t rfplat_getFirmwareRev2(void* handle, const char* component, const char* device, char* buffer, std::uint32_t* length) const = 0;

    virtual bool has_rfplat_getFlashDeviceInfo2() const noexcept = 0;
    virtual std::int32_t rfplat_getFlashDeviceInfo2(void* handle, void* p1, void* p2, void* p3, void* p4) const = 0;

    virtual bool has_rfplat_readPartitionTable2() const noexcept = 0;
    virtual std::int32_t rfplat_readPartitionTable2(void* handle, void* p1, std::uint32_t u, std::uint8_t flag, void* p2) const = 0;

    virtual bool has_rfplat_readPartition2() const noexcept = 0;
    virtual std::int32_t rfplat_readPartition2(void* handle, std::uint32_t u, void* p1, void* p2, void* p3, void* p4) const = 0;

    virtual bool has_rfplat_writePartition2() const noexcept = 0;
    virtual std::int32_t rfplat_writePartition2(void* handle, std::uint32_t u1, void* p1, std::uint32_t u2, std::uint8_t flag, void* p2, void* p3) const = 0;

    virtual bool has_rfplat_deletePartition2() const noexcept = 0;
    virtual std::int32_t rfplat_deletePartition2(void* handle, std::uint32_t u, void* p1, void* p2) const = 0;

    virtual bool has_rfplat_getPartitionList() const noexcept = 0;
    virtual std::int32_t rfplat_getPartitionList(void* handle, void* p1, void* p2, void* p3) const = 0;

    virtual bool has_rfplat_reserveDeviceForFirmwareUpdate() const noexcept = 0;
    virtual std::int32_t rfplat_reserveDeviceForFirmwareUpdate(void* handle) const = 0;

    virtual bool has_rfplat_unreserveDeviceAfterFirmwareUpdate() const noexcept = 0;
    virtual std::int32_t rfplat_unreserveDeviceAfterFirmwareUpdate(void* handle) const = 0;

    virtual bool has_rfplat_getOldestCompatibleFirmwareRev() const noexcept = 0;
    virtual std::int32_t rfplat_getOldestCompatibleFirmwareRev(void* handle, void* p1, void* p2, char* buffer, std::uint32_t* length) const = 0;

    virtual bool has_rfplat_programFirmwareRevisions() const noexcept = 0;
    virtual std::int32_t rfplat_programFirmwareRevisions(void* handle, void* p1, void* p2, std::uint32_t u1, std::uint32_t u2) const = 0;

    virtual bool has_rfplat_getDriverAttribute() const noexcept = 0;
    virtual std::int32_t rfplat_getDriverAttribute(void* handle, void* p, std::uint32_t attribute, char* buffer, std::uint32_t* length) const = 0;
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

    bool has_rfplat_open() const noexcept override { return functions_[0] != nullptr; }
    std::int32_t rfplat_open(const char* descriptor, const char* options, void** handle) const override {
        return reinterpret_cast<rfplat_open_fn>(functions_[0])(descriptor, options, handle);
    }

    bool has_rfplat_close() const noexcept override { return functions_[1] != nullptr; }
    std::int32_t rfplat_close(void* handle) const override {
        return reinterpret_cast<rfplat_close_fn>(functions_[1])(handle);
    }

    bool has_rfplat_resetDevice() const noexcept override { return functions_[2] != nullptr; }
    std::int32_t rfplat_resetDevice(void* handle) const override {
        return reinterpret_cast<rfplat_resetDevice_fn>(functions_[2])(handle);
    }

    bool has_rfplat_getSerialNumber() const noexcept override { return functions_[3] != nullptr; }
    std::int32_t rfplat_getSerialNumber(void* handle, const char* device, char* buffer, std::uint32_t bufferSize) const override {
        return reinterpret_cast<rfplat_getSerialNumber_fn>(functions_[3])(handle, device, buffer, bufferSize);
    }

    bool has_rfplat_getFirmwareRev() const noexcept override { return functions_[4] != nullptr; }
    std::int32_t rfplat_getFirmwareRev(void* handle, const char* device, char* buffer, std::uint32_t* length) const override {
        return reinterpret_cast<rfplat_getFirmwareRev_fn>(functions_[4])(handle, device, buffer, length);
    }

    bool has_rfplat_getModuleRev() const noexcept override { return functions_[5] != nullptr; }
    std::int32_t rfplat_getModuleRev(void* handle, const char* device, char* buffer, std::uint32_t* length) const override {
        return reinterpret_cast<rfplat_getModuleRev_fn>(functions_[5])(handle, device, buffer, length);
    }

    bool has_rfplat_checkInitializationStatus() const noexcept override { return functions_[6] != nullptr; }
    std::int32_t rfplat_checkInitializationStatus(void* handle, void* p) const override {
        return reinterpret_cast<rfplat_checkInitializationStatus_fn>(functions_[6])(handle, p);
    }

    bool has_rfplat_getTemperature() const noexcept override { return functions_[7] != nullptr; }
    std::int32_t rfplat_getTemperature(void* handle, const char* sensor, std::uint32_t channel, double* value) const override {
        return reinterpret_cast<rfplat_getTemperature_fn>(functions_[7])(handle, sensor, channel, value);
    }

    bool has_rfplat_getModulePowerConsumption() const noexcept override { return functions_[8] != nullptr; }
    std::int32_t rfplat_getModulePowerConsumption(void* handle, double* value) const override {
        return reinterpret_cast<rfplat_getModulePowerConsumption_fn>(functions_[8])(handle, value);
    }

    bool has_rfplat_getModulePartNumber() const noexcept override { return functions_[9] != nullptr; }
    std::int32_t rfplat_getModulePartNumber(void* handle, const char* name, std::uint32_t selector, std::uint32_t* value) const override {
        return reinterpret_cast<rfplat_getModulePartNumber_fn>(functions_[9])(handle, name, selector, value);
    }

    bool has_rfplat_getModuleAssemblyNumber() const noexcept override { return functions_[10] != nullptr; }
    std::int32_t rfplat_getModuleAssemblyNumber(void* handle, const char* device, char* buffer, std::uint32_t* length) const override {
        return reinterpret_cast<rfplat_getModuleAssemblyNumber_fn>(functions_[10])(handle, device, buffer, length);
    }

    bool has_rfplat_getAvailablePorts() const noexcept override { return functions_[11] != nullptr; }
    std::int32_t rfplat_getAvailablePorts(void* handle, char** buffers, std::uint32_t* count, std::uint32_t bytesPerBuffer) const override {
        return reinterpret_cast<rfplat_getAvailablePorts_fn>(functions_[11])(handle, buffers, count, bytesPerBuffer);
    }

    bool has_rfplat_getConnectedDevices() const noexcept override { return functions_[12] != nullptr; }
    std::int32_t rfplat_getConnectedDevices(void* handle, void* records, std::uint32_t* count, qverr::Status* status) const override {
        return reinterpret_cast<rfplat_getConnectedDevices_fn>(functions_[12])(handle, records, count, status);
    }

    bool has_rfplat_selfTest() const noexcept override { return functions_[13] != nullptr; }
    std::int32_t rfplat_selfTest(void* handle, const char* target, qverr::Status* status) const override {
        return reinterpret_cast<rfplat_selfTest_fn>(functions_[13])(handle, target, status);
    }

    bool has_rfplat_getDriverInterfaceVersion() const noexcept override { return functions_[14] != nullptr; }
    std::int32_t rfplat_getDriverInterfaceVersion(void* handle, std::uint32_t* value) const override {
        return reinterpret_cast<rfplat_getDriverInterfaceVersion_fn>(functions_[14])(handle, value);
    }

    bool has_rfplat_getTarnVariant() const noexcept override { return functions_[15] != nullptr; }
    std::int32_t rfplat_getTarnVariant(void* handle, void* p, std::uint32_t* value) const override {
        return reinterpret_cast<rfplat_getTarnVariant_fn>(functions_[15])(handle, p, value);
    }

    bool has_rfplat_getFlashDevices() const noexcept override { return functions_[16] != nullptr; }
    std::int32_t rfplat_getFlashDevices(void* handle, char** buffers, std::uint32_t* count, std::uint32_t bytesPerBuffer) const override {
        return reinterpret_cast<rfplat_getFlashDevices_fn>(functions_[16])(handle, buffers, count, bytesPerBuffer);
    }

    bool has_rfplat_getFlashDeviceInfo() const noexcept override { return functions_[17] != nullptr; }
    std::int32_t rfplat_getFlashDeviceInfo(void* handle, void* p1, void* p2, void* p3) const override {
        return reinterpret_cast<rfplat_getFlashDeviceInfo_fn>(functions_[17])(handle, p1, p2, p3);
    }

    bool has_rfplat_readPartitionTable() const noexcept override { return functions_[18] != nullptr; }
    std::int32_t rfplat_readPartitionTable(void* handle, void* p, std::uint32_t u, std::uint8_t flag) const override {
        return reinterpret_cast<rfplat_readPartitionTable_fn>(functions_[18])(handle, p, u, flag);
    }

    bool has_rfplat_getPartitionSize() const noexcept override { return functions_[19] != nullptr; }
    std::int32_t rfplat_getPartitionSize(void* handle, std::uint32_t u, void* p) const override {
        return reinterpret_cast<rfplat_getPartitionSize_fn>(functions_[19])(handle, u, p);
    }

    bool has_rfplat_readPartition() const noexcept override { return functions_[20] != nullptr; }
    std::int32_t rfplat_readPartition(void* handle, std::uint32_t u1, std::uint32_t u2, void* p, std::uint32_t u3, std::uint8_t flag) const override {
        return reinterpret_cast<rfplat_readPartition_fn>(functions_[20])(handle, u1, u2, p, u3, flag);
    }

    bool has_rfplat_writePartition() const noexcept override { return functions_[21] != nullptr; }
    std::int32_t rfplat_writePartition(void* handle, std::uint32_t u1, std::uint32_t u2, void* p, std::uint32_t u3, std::uint8_t flag) const override {
        return reinterpret_cast<rfplat_writePartition_fn>(functions_[21])(handle, u1, u2, p, u3, flag);
    }

    bool has_rfplat_createPartition() const noexcept override { return functions_[22] != nullptr; }
    std::int32_t rfplat_createPartition(void* handle, std::uint32_t u1, std::uint32_t u2, std::uint8_t flag) const override {
        return reinterpret_cast<rfplat_createPartition_fn>(functions_[22])(handle, u1, u2, flag);
    }

    bool has_rfplat_deletePartition() const noexcept override { return functions_[23] != nullptr; }
    std::int32_t rfplat_deletePartition(void* handle, std::uint32_t u, std::uint8_t flag) const override {
        return reinterpret_cast<rfplat_deletePartition_fn>(functions_[23])(handle, u, flag);
    }

    bool has_rfplat_resizePartition() const noexcept override { return functions_[24] != nullptr; }
    std::int32_t rfplat_resizePartition(void* handle, std::uint32_t u1, std::uint32_t u2, std::uint8_t flag) const override {
        return reinterpret_cast<rfplat_resizePartition_fn>(functions_[24])(handle, u1, u2, flag);
    }

    bool has_rfplat_getSerialNumber2() const noexcept override { return functions_[25] != nullptr; }
    std::int32_t rfplat_getSerialNumber2(void* handle, const char* device, char* buffer, std::uint32_t bufferSize, const char* descriptor) const override {
        return reinterpret_cast<rfplat_getSerialNumber2_fn>(functions_[25])(handle, device, buffer, bufferSize, descriptor);
    }

    bool has_rfplat_getFirmwareRev2() const noexcept override { return functions_[26] != nullptr; }
    std::int32_t rfplat_getFirmwareRev2(void* handle, const char* component, const char* device, char* buffer, std::uint32_t* length) const override {
        return reinterpret_cast<rfplat_getFirmwareRev2_fn>(functions_[26])(handle, component, device, buffer, length);
    }

    bool has_rfplat_getFlashDeviceInfo2() const noexcept override { return functions_[27] != nullptr; }
    std::int32_t rfplat_getFlashDeviceInfo2(void* handle, void* p1, void* p2, void* p3, void* p4) const override {
        return reinterpret_cast<rfplat_getFlashDeviceInfo2_fn>(functions_[27])(handle, p1, p2, p3, p4);
    }

    bool has_rfplat_readPartitionTable2() const noexcept override { return functions_[28] != nullptr; }
    std::int32_t rfplat_readPartitionTable2(void* handle, void* p1, std::uint32_t u, std::uint8_t flag, void* p2) const override {
        return reinterpret_cast<rfplat_readPartitionTable2_fn>(functions_[28])(handle, p1, u, flag, p2);
    }

    bool has_rfplat_readPartition2() const noexcept override { return functions_[29] != nullptr; }
    std::int32_t rfplat_readPartition2(void* handle, std::uint32_t u, void* p1, void* p2, void* p3, void* p4) const override {
        return reinterpret_cast<rfplat_readPartition2_fn>(functions_[29])(handle, u, p1, p2, p3, p4);
    }

    bool has_rfplat_writePartition2() const noexcept override { return functions_[30] != nullptr; }
    std::int32_t rfplat_writePartition2(void* handle, std::uint32_t u1, void* p1, std::uint32_t u2, std::uint8_t flag, void* p2, void* p3) const override {
        return reinterpret_cast<rfplat_writePartition2_fn>(functions_[30])(handle, u1, p1, u2, flag, p2, p3);
    }

    bool has_rfplat_deletePartition2() const noexcept override { return functions_[31] != nullptr; }
    std::int32_t rfplat_deletePartition2(void* handle, std::uint32_t u, void* p1, void* p2) const override {
        return reinterpret_cast<rfplat_deletePartition2_fn>(functions_[31])(handle, u, p1, p2);
    }

    bool has_rfplat_getPartitionList() const noexcept override { return functions_[32] != nullptr; }
    std::int32_t rfplat_getPartitionList(void* handle, void* p1, void* p2, void* p3) const override {
        return reinterpret_cast<rfplat_getPartitionList_fn>(functions_[32])(handle, p1, p2, p3);
    }

    bool has_rfplat_reserveDeviceForFirmwareUpdate() const noexcept override { return functions_[33] != nullptr; }
    std::int32_t rfplat_reserveDeviceForFirmwareUpdate(void* handle) const override {
        return reinterpret_cast<rfplat_reserveDeviceForFirmwareUpdate_fn>(functions_[33])(handle);
    }

    bool has_rfplat_unreserveDeviceAfterFirmwareUpdate() const noexcept override { return functions_[34] != nullptr; }
    std::int32_t rfplat_unreserveDeviceAfterFirmwareUpdate(void* handle) const override {
        return reinterpret_cast<rfplat_unreserveDeviceAfterFirmwareUpdate_fn>(functions_[34])(handle);
    }

    bool has_rfplat_getOldestCompatibleFirmwareRev() const noexcept override { return functions_[35] != nullptr; }
    std::int32_t rfplat_getOldestCompatibleFirmwareRev(void* handle, void* p1, void* p2, char* buffer, std::uint32_t* length) const override {
        return reinterpret_cast<rfplat_getOldestCompatibleFirmwareRev_fn>(functions_[35])(handle, p1, p2, buffer, length);
    }

    bool has_rfplat_programFirmwareRevisions() const noexcept override { return functions_[36] != nullptr; }
    std::int32_t rfplat_programFirmwareRevisions(void* handle, void* p1, void* p2, std::uint32_t u1, std::uint32_t u2) const override {
        return reinterpret_cast<rfplat_programFirmwareRevisions_fn>(functions_[36])(handle, p1, p2, u1, u2);
    }

    bool has_rfplat_getDriverAttribute() const noexcept override { return functions_[37] != nullptr; }
    std::int32_t rfplat_getDriverAttribute(void* handle, void* p, std::uint32_t attribute, char* buffer, std::uint32_t* length) const override {
        return reinterpret_cast<rfplat_getDriverAttribute_fn>(functions_[37])(handle, p, attribute, buffer, length);
    }

private:
    void* functions_[kFunctionCount] = {};
};

}  // namespace rfplatdynlib

#endif
