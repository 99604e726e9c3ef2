// The expert's side of the simulated FPGA-device plug-in: the client from
// which a simulated device list pulls its records, and the devices-changed
// state shared by every list of the process.
#ifndef ORVELEXPERT_SIMZARPPLUGINCLIENT_H
#define ORVELEXPERT_SIMZARPPLUGINCLIENT_H

#include <qvapal/deviceInterface.h>
#include <simzarpplugin/changenotificationregistry.h>
#include <simzarpplugin/simdevicelist.h>
#include <simzarpplugin/simzarpplugin.h>

#include <memory>
#include <string>
#include <vector>

namespace OrvelVudEVIExpert {

// Lists the simulated devices of the main device configuration, loading the
// configuration afresh on every listing with the expert's full sources: the
// present devices of the driver are merged in and every entry is completed
// by the product attribute provider, as the expert's own loads do. The devices-changed flag is
// process-wide: it starts set, every list's refresh clears it, and
// notifyDevicesChanged sets it again.
class simZARPPluginClient final : public simZARPplugin::iSimZARPPlugin {
  public:
    // Reads the configuration under the standard shared-state directory.
    simZARPPluginClient() = default;
    // Reads the configuration under `sharedStateDir` instead, with the
    // driver's tree at `driverRoot` (tests pass a fixture tree).
    explicit simZARPPluginClient(std::string sharedStateDir,
                                 std::string driverRoot = qvapal::tDeviceInterfaceIterator::kDriverRoot);
    ~simZARPPluginClient() override;

    bool devicesChanged() noexcept override;
    // One record per entry whose stored "simulated" is true, in ascending
    // byte order of the device tokens. The providers complete what an entry
    // lacks ("uuid", "serial_number", the PXI numbers, ...) and the file is
    // written back when that changed it. A mistyped attribute, a
    // "subsystem_id" that is no product of the product table, a file that
    // cannot be opened, parsed or accepted, or a driver tree that cannot be
    // read fails the whole listing by exception. An entry that fails it is
    // reported in one debug line naming the file, the entry's token and the
    // member at fault, as a failed load is. The file is locked only while it
    // loads.
    std::vector<simZARPplugin::SimDeviceInfo> listDevices() override;
    void clearChanged() noexcept override;
    bool takeChanged() noexcept override;
    void markChanged() noexcept override;

    // Marks the simulated devices as changed, then tells the listeners of
    // the registry the last device list was made over (none before the
    // first list). Called on the expert's threads after a change of the
    // main configuration. The registry is held for the whole notice, so it
    // outlives a concurrent replacement.
    static void notifyDevicesChanged() noexcept;

  private:
    std::string sharedStateDir_;  // empty: the standard directory
    std::string driverRoot_;
};

// A new device list over a new client and `registry` (may be null: the list
// then refuses listeners). The registry also becomes the one
// notifyDevicesChanged tells, replacing the previous one.
std::unique_ptr<simZARPplugin::SimDeviceList> createSimZARPDeviceList(
    std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry> registry);

// Test builds of the plug-in only: the driver's tree that the clients of
// later createSimZARPDeviceList calls read instead of "/proc/driver/qv/"
// (null or empty: that one again).
void setDeviceListDriverRootForTesting(const char* driverRoot);

}  // namespace OrvelVudEVIExpert

#endif
