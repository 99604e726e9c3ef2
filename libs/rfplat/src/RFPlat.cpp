#include <rfplat/RFPlat.h>

#include <haldynlib/LibBinding.h>

namespace rfplatdynlib {

const char* const kFunctionNames[kFunctionCount] = {
    "rfplat_open",
    "rfplat_close",
    "rfplat_resetDevice",
    "rfplat_getSerialNumber",
    "rfplat_getFirmwareRev",
    "rfplat_getModuleRev",
    "rfplat_checkInitializationStatus",
    "rfplat_getTemperature",
    "rfplat_getModulePowerConsumption",
    "rfplat_getModulePartNumber",
    "rfplat_getModuleAssemblyNumber",
    "rfplat_getAvailablePorts",
    "rfplat_getConnectedDevices",
    "rfplat_selfTest",
    "rfplat_getDriverInterfaceVersion",
    "rfplat_getTarnVariant",
    "rfplat_getFlashDevices",
    "rfplat_getFlashDeviceInfo",
    "rfplat_readPartitionTable",
    "rfplat_getPartitionSize",
    "rfplat_readPartition",
    "rfplat_writePartition",
    "rfplat_createPartition",
    "rfplat_deletePartition",
    "rfplat_resizePartition",
    "rfplat_getSerialNumber2",
    "rfplat_getFirmwareRev2",
    "rfplat_getFlashDeviceInfo2",
    "rfplat_readPartitionTable2",
    "rfplat_readPartition2",
    "rfplat_writePartition2",
    "rfplat_deletePartition2",
    "rfplat_getPartitionList",
    "rfplat_reserveDeviceForFirmwareUpdate",
    "rfplat_unreserveDeviceAfterFirmwareUpdate",
    "rfplat_getOldestCompatibleFirmwareRev",
    "rfplat_programFirmwareRevisions",
    "rfplat_getDriverAttribute",
};

RFPlat::~RFPlat() = default;

void RFPlat::bind(void* library, qverr::Status& bindingStatus) noexcept {
    haldynlib::bindFunctions(library, kFunctionNames, kFunctionCount, functions_, bindingStatus);
}

}  // namespace rfplatdynlib
