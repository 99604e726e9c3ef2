// What is known of one radio head or RF switch between its discovery (or
// its simulated entry) and the creation of its item.
#ifndef ORVELEXPERT_ACCESSORYRECORD_H
#define ORVELEXPERT_ACCESSORYRECORD_H

#include <cstdint>
#include <map>
#include <string>

namespace OrvelVudEVIExpert {

struct AccessoryRecord {
    std::string descriptor;            // device descriptor (simulated: the alias)
    std::uint64_t productId = 0;
    std::uint64_t port = 0;            // IF-module port of a head, port of a switch on its head
    std::string serialNumber;
    std::string parentName;            // item the accessory hangs on
    std::uint32_t parentProductId = 0;
    std::uint64_t parentPort = 0;      // switch: IF-module port of its head
    std::string ifModuleName;
    std::string interfacePath;         // of the IF module; empty for a simulated accessory
};

// Staged records by accessory key (the item name), ordered bytewise.
using AccessoryMap = std::map<std::string, AccessoryRecord>;

constexpr std::uint32_t kRfSwitchProductId = 0x4E06;
constexpr std::uint32_t kHeadWithoutSwitchesId = 0x4E09;  // never has switches attached
constexpr std::uint32_t kHeadHidingSwitchesId = 0x4E07;   // switches behind it are not offered

}  // namespace OrvelVudEVIExpert

#endif
