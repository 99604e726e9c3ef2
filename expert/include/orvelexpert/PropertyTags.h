// The property tags this expert reports, named once: the items write them,
// the tests read them and the tools print their names (tagName).
//
// Some tags mean different things on different items; their names say
// both, for example kTagParentOrChassis: the parent item of an accessory,
// the chassis of an IF module. Tags whose meaning lies with the host
// framework alone, and which the items only fill with fixed values, are
// written where they are used and have no name here.
#ifndef ORVELEXPERT_PROPERTYTAGS_H
#define ORVELEXPERT_PROPERTYTAGS_H

#include <cstdint>
#include <string>

namespace OrvelVudEVIExpert {

// Identity.
constexpr std::uint32_t kTagVendor = 0x1004000;
constexpr std::uint32_t kTagProductId = 0x1005000;
constexpr std::uint32_t kTagModel = 0x1006000;
constexpr std::uint32_t kTagSerial = 0x1007000;
constexpr std::uint32_t kTagSimulated = 0x1009000;
constexpr std::uint32_t kTagItemName = 0x101D000;
constexpr std::uint32_t kTagExpertName = 0x101E000;
// The alias of an IF module; the resource name of an accessory; the name
// asked for in a create request.
constexpr std::uint32_t kTagAliasOrResourceName = 0x101F000;
constexpr std::uint32_t kTagUuid = 0x1022000;
constexpr std::uint32_t kTagModuleRevision = 0x1075000;
constexpr std::uint32_t kTagFirmwareRevision = 0x102F000;
constexpr std::uint32_t kTagModuleVariant = 0x12020000;
constexpr std::uint32_t kTagPortLayout = 0x12021000;

// Location and presence. The parent item of an accessory, the chassis
// ("PXI<n>") of an IF module; the port of an accessory on its parent (the
// slot of a simulated one), the slot of an IF module.
constexpr std::uint32_t kTagParentOrChassis = 0x100A000;
constexpr std::uint32_t kTagSlotOrPort = 0x100B000;
constexpr std::uint32_t kTagPresent = 0x1024000;
constexpr std::uint32_t kTagRemovable = 0x1072000;
constexpr std::uint32_t kTagInterfacePath = 0x1070000;
constexpr std::uint32_t kTagHardwareLibrary = 0x16002000;
constexpr std::uint32_t kTagHardwareInterfacePath = 0x16003000;
constexpr std::uint32_t kTagPciBus = 0x1018000;
constexpr std::uint32_t kTagPciDevice = 0x1019000;
constexpr std::uint32_t kTagPciFunction = 0x101A000;
constexpr std::uint32_t kTagPcieLinkWidth = 0x1030000;
constexpr std::uint32_t kTagPcieMaxLinkWidth = 0x1031000;
constexpr std::uint32_t kTagPcieMaxRate = 0x1078000;
constexpr std::uint32_t kTagPcieRate = 0x1079000;

// Calibration, temperature and ports: the slowly filled attributes that the
// accessories and the IF modules share, and the lists written with them.
constexpr std::uint32_t kTagLastCalibration = 0x1015000;
constexpr std::uint32_t kTagCalibrationDue = 0x1017000;
constexpr std::uint32_t kTagCalibrationInterval = 0x1069000;  // months
constexpr std::uint32_t kTagDigest = 0x10A0000;
constexpr std::uint32_t kTagCredential = 0x106D000;
constexpr std::uint32_t kTagNewCredential = 0x106E000;
constexpr std::uint32_t kTagListCount = 0x1064000;     // count of the double and string lists
constexpr std::uint32_t kTagTemperature = 0x102E000;   // + i: signal path i
constexpr std::uint32_t kTagSignalPath = 0x1065000;    // + i: name of signal path i
constexpr std::uint32_t kTagSensorLimitLow = 0x1066000;
constexpr std::uint32_t kTagSensorLimitHigh = 0x1067000;
constexpr std::uint32_t kTagPortCount = 0x10B3000;     // entries of the port calibration list
constexpr std::uint32_t kTagPortName = 0x10B4000;      // + i: port calibration entry i
constexpr std::uint32_t kTagPortTime = 0x1011000;      // + i
constexpr std::uint32_t kTagPortValue = 0x1012000;     // + i
constexpr std::uint32_t kTagPortNames = 0x1200C000;    // in port; + 1 the out port
constexpr std::uint32_t kTagPortEntries = 0x1200B000;  // number of ports

// Debug-session settings of an IF module.
constexpr std::uint32_t kTagDebugValid = 0x10001000;
constexpr std::uint32_t kTagDebugConfiguration = 0x10002000;
constexpr std::uint32_t kTagDebugOutOfProcess = 0x10003000;

// Associations of an IF module: the chosen device and the candidates.
constexpr std::uint32_t kTagLO = 0x12003000;
constexpr std::uint32_t kTagLOCandidates = 0x12007000;
constexpr std::uint32_t kTagBaseband = 0x12019000;
constexpr std::uint32_t kTagBasebandCandidates = 0x1201A000;
constexpr std::uint32_t kTagReferenceClock = 0x12022000;
constexpr std::uint32_t kTagReferenceClocks = 0x12023000;
constexpr std::uint32_t kTagLO2 = 0x12024000;
constexpr std::uint32_t kTagLO2Candidates = 0x12025000;
constexpr std::uint32_t kTagAux = 0x12026000;

struct TagName {
    std::uint32_t tag;
    const char* name;
};

// Every named tag with its printed name.
inline constexpr TagName kTagNames[] = {
    {kTagVendor, "vendor"},
    {kTagProductId, "product id"},
    {kTagModel, "model"},
    {kTagSerial, "serial number"},
    {kTagSimulated, "simulated"},
    {kTagItemName, "item name"},
    {kTagExpertName, "expert name"},
    {kTagAliasOrResourceName, "alias/resource name"},
    {kTagUuid, "uuid"},
    {kTagModuleRevision, "module revision"},
    {kTagFirmwareRevision, "firmware revision"},
    {kTagModuleVariant, "module variant"},
    {kTagPortLayout, "port layout"},
    {kTagParentOrChassis, "parent/chassis"},
    {kTagSlotOrPort, "slot/port"},
    {kTagPresent, "present"},
    {kTagRemovable, "removable"},
    {kTagInterfacePath, "interface path"},
    {kTagHardwareLibrary, "hardware library"},
    {kTagHardwareInterfacePath, "hardware interface path"},
    {kTagPciBus, "PCI bus"},
    {kTagPciDevice, "PCI device"},
    {kTagPciFunction, "PCI function"},
    {kTagPcieLinkWidth, "PCIe link width"},
    {kTagPcieMaxLinkWidth, "PCIe max link width"},
    {kTagPcieMaxRate, "PCIe max rate"},
    {kTagPcieRate, "PCIe rate"},
    {kTagLastCalibration, "last calibration"},
    {kTagCalibrationDue, "calibration due"},
    {kTagCalibrationInterval, "calibration interval"},
    {kTagDigest, "calibration digest"},
    {kTagCredential, "credential"},
    {kTagNewCredential, "new credential"},
    {kTagListCount, "list count"},
    {kTagTemperature, "temperature"},
    {kTagSignalPath, "signal path"},
    {kTagSensorLimitLow, "sensor limit low"},
    {kTagSensorLimitHigh, "sensor limit high"},
    {kTagPortCount, "port calibration count"},
    {kTagPortName, "port calibration name"},
    {kTagPortTime, "port calibration time"},
    {kTagPortValue, "port calibration value"},
    {kTagPortNames, "port name"},
    {kTagPortEntries, "port count"},
    {kTagDebugValid, "debug settings valid"},
    {kTagDebugConfiguration, "debug session configuration"},
    {kTagDebugOutOfProcess, "debug out of process"},
    {kTagLO, "LO"},
    {kTagLOCandidates, "LO candidates"},
    {kTagBaseband, "baseband"},
    {kTagBasebandCandidates, "baseband candidates"},
    {kTagReferenceClock, "reference clock"},
    {kTagReferenceClocks, "reference clocks"},
    {kTagLO2, "LO2"},
    {kTagLO2Candidates, "LO2 candidates"},
    {kTagAux, "aux"},
};

// The printed name of a tag: its name in kTagNames; an element of a list
// (a named tag plus an index from 1 to 0xFFF; tags are 0x1000 apart) as
// the list's name and the index, "temperature[1]"; empty for any other tag.
inline std::string tagName(std::uint32_t tag) {
    const std::uint32_t index = tag & 0xFFFu;
    const std::uint32_t base = tag - index;
    for (const TagName& entry : kTagNames) {
        if (entry.tag != base) continue;
        std::string name = entry.name;
        if (index != 0) name += "[" + std::to_string(index) + "]";
        return name;
    }
    return std::string();
}

}  // namespace OrvelVudEVIExpert

#endif
