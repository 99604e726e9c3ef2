// The contract between the simulated-device plug-in and the expert that
// knows the simulated devices: the plug-in pulls device records and the
// devices-changed state from a client object behind iSimZARPPlugin.
#ifndef SIMZARPPLUGIN_SIMZARPPLUGIN_H
#define SIMZARPPLUGIN_SIMZARPPLUGIN_H

#include <cstdint>
#include <string>
#include <vector>

namespace simZARPplugin {

// Base of the identifiers of the simulated devices the expert offers.
constexpr std::uint32_t kSimulatedDeviceIdBase = 0xF0020000u;

// One simulated device as the client hands it over.
struct SimDeviceInfo {
    // Identifier of the first listed device; a device's id is its position
    // in the listing plus this base.
    std::int32_t idBase = static_cast<std::int32_t>(0xF0000000u);
    std::uint32_t productId = 0;
    std::string modelName;
    std::string token;  // key of the device's configuration entry
    std::string alias;
    std::string chassisName;  // "PXI" and the chassis number
    std::int32_t slotNumber = -1;
    std::string uuid;
    bool isSimulated = true;
    std::string serialNumber;
};

// Implemented by the expert. A device list owns its client and deletes it
// through this interface.
class iSimZARPPlugin {
  public:
    virtual ~iSimZARPPlugin() = default;

    // Whether the simulated devices may have changed since the last
    // successful listing.
    virtual bool devicesChanged() noexcept = 0;
    // The records of the simulated devices, in listing order. Reports
    // failure by throwing.
    virtual std::vector<SimDeviceInfo> listDevices() = 0;
    virtual void clearChanged() noexcept = 0;
    // Atomically clears the changed state and returns what it was, so that a
    // change marked while a listing runs stays marked.
    virtual bool takeChanged() noexcept = 0;
    // Marks the devices as changed again (a listing taken with takeChanged
    // failed).
    virtual void markChanged() noexcept = 0;
};

}  // namespace simZARPplugin

#endif
