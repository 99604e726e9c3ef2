// Property tags every kind of item of this expert reports alike. Tags whose
// meaning depends on the item (parent or chassis, port or slot, the names)
// are named where they are used.
#ifndef ORVELEXPERT_PROPERTYTAGS_H
#define ORVELEXPERT_PROPERTYTAGS_H

#include <cstdint>

namespace OrvelVudEVIExpert {

constexpr std::uint32_t kTagVendor = 0x1004000;
constexpr std::uint32_t kTagProductId = 0x1005000;
constexpr std::uint32_t kTagModel = 0x1006000;
constexpr std::uint32_t kTagSerial = 0x1007000;
constexpr std::uint32_t kTagSimulated = 0x1009000;
constexpr std::uint32_t kTagPresent = 0x1024000;
constexpr std::uint32_t kTagFirmwareRevision = 0x102F000;
constexpr std::uint32_t kTagCredential = 0x106D000;

}  // namespace OrvelVudEVIExpert

#endif
