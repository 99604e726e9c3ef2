/*
 * Holds the simulated devices pulled from the client as SimDevice objects, rebuilt on each
 * refresh, and forwards change-listener registration to a shared registry. The client's changed
 * state is taken before listing and marked again if the listing throws.
 */
#include <simzarpplugin/simdevicelist.h>

#include <stdexcept>
#include <utility>

#include "raisesites.h"

namespace simZARPplugin {

SimDeviceList::SimDeviceList(std::unique_ptr<iSimZARPPlugin> client,
                             std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry> registry)
    : client_(std::move(client)), registry_(std::move(registry)) {
    // Only the client is required, because hasChanged and refresh call it without a check. The
    // registry may be null, and registerCallback then raises a status.
    if (!client_) throw std::invalid_argument("device list without client");
}

// Devices go first, then the registry reference, then the client.
SimDeviceList::~SimDeviceList() {
    devices_.clear();
    registry_.reset();
    client_.reset();
}

std::int32_t SimDeviceList::getInterfaceVersion() { return 0; }

bool SimDeviceList::hasChanged() { return client_->devicesChanged(); }

void SimDeviceList::refresh(nQVAPALS100::tStatus& status) {
    // Devices from the previous refresh are destroyed here, so pointers obtained from getDevice
    // become invalid. After a failed listing the list stays empty.
    devices_.clear();

    // Taken before listing: a change marked while the listing runs stays
    // marked for the next refresh.
    const bool wasChanged = client_->takeChanged();
    std::vector<SimDeviceInfo> records;
    try {
        records = client_->listDevices();
    } catch (...) {
        mapCurrentException(status, sites::kListDevices);
        if (wasChanged) client_->markChanged();
        return;
    }

    // A record that fails to become a device is skipped and the loop goes on, but ids still use
    // the record's position. If record 1 fails, the device at index 1 gets base plus 2.
    for (std::size_t position = 0; position < records.size(); ++position) {
        try {
            devices_.push_back(std::make_unique<SimDevice>(records[position], position));
        } catch (...) {
            mapCurrentException(status, sites::kMakeDevice);
        }
    }
}

std::size_t SimDeviceList::getCount() { return devices_.size(); }

qvzarp::IDevice* SimDeviceList::getDevice(std::uint32_t index) {
    if (index >= devices_.size()) return nullptr;
    return devices_[index].get();
}

void SimDeviceList::release() { delete this; }

void SimDeviceList::registerCallback(qvzarp::IChangeCallback* listener, nQVAPALS100::tStatus& status) {
    try {
        if (!registry_) {
            raiseAt(status, qvapalerr_softwareFaultAPALInternalUseOnly, sites::kRegisterCallback);
            return;
        }
        registry_->add(listener);
    } catch (...) {
        mapCurrentException(status, sites::kRegisterCallback);
    }
}

void SimDeviceList::unregisterCallback(qvzarp::IChangeCallback* listener) {
    // Unregistering a listener that was never added, or doing so without a registry, does nothing.
    if (registry_) registry_->remove(listener);
}

}  // namespace simZARPplugin
