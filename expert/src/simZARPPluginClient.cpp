/*
 * Lists the simulated devices for the simulated-device plugin and keeps a process-wide
 * devices-changed flag and notification registry. listDevices loads the configuration, which
 * merges the present devices, and turns each entry whose stored "simulated" is true into a
 * SimDeviceInfo. An entry that throws is reported and the error rethrown, so no partial list is
 * returned. createSimZARPDeviceList installs the registry and creates a client, using the test
 * driver root if one was set. notifyDevicesChanged raises the flag and notifies the installed
 * registry. The flag starts true, so the first check reports a change.
 */
#include <orvelexpert/simZARPPluginClient.h>

#include <orvelexpert/ConfigurationSources.h>
#include <orvelexpert/nUtils.h>
#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/ConfigurationData.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvsdbg/qvsdbg.h>
#include <qvsysq/stdpath_util.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <utility>

namespace OrvelVudEVIExpert {

namespace {

// Process-wide: a list made by any host thread and the expert's threads
// meet here.
std::atomic<bool> gDevicesChanged{true};

// Guards gRegistry, which createSimZARPDeviceList installs and notifyDevicesChanged reads from any
// thread.
std::mutex gRegistryMutex;
std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry> gRegistry;

void installRegistry(std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry> registry) {
    std::unique_lock<std::mutex> lock(gRegistryMutex);
    gRegistry.swap(registry);
    lock.unlock();
    // The previous registry, possibly the last reference, goes outside the lock.
}

// Empty: the driver's own tree.
std::mutex gDriverRootMutex;
std::string gDriverRoot;

// Returns a copy taken under the lock.
std::string deviceListDriverRoot() {
    std::lock_guard<std::mutex> lock(gDriverRootMutex);
    return gDriverRoot;
}

// Copying the shared_ptr keeps the registry alive after the lock is released, while notifyAll
// runs.
std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry> currentRegistry() {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    return gRegistry;
}

simZARPplugin::SimDeviceInfo recordOf(const qvjsonconfig::DeviceEntry& entry) {
    const cJSON* stored = entry.attributes(qvjsonconfig::kStoredAttributes);
    simZARPplugin::SimDeviceInfo record;
    record.isSimulated = true;
    // For example, pxi_chassis_number 2 gives "PXI2".
    record.chassisName = "PXI" + std::to_string(qvjsonlh::getInt32Member(stored, "pxi_chassis_number"));
    record.token = entry.token();
    record.alias = qvjsonconfig::getEntryString(entry, "alias", qvjsonconfig::kStoredAttributes);
    record.uuid = qvjsonconfig::getEntryString(entry, "uuid", qvjsonconfig::kStoredAttributes);
    record.productId = qvjsonlh::getUInt32Member(stored, "subsystem_id");
    // An unknown subsystem_id throws here, which stops the whole listing.
    record.modelName = nUtils::modelNameFromProductId(record.productId);
    record.idBase = static_cast<std::int32_t>(simZARPplugin::kSimulatedDeviceIdBase);
    record.serialNumber = qvjsonconfig::getEntryString(entry, "serial_number", qvjsonconfig::kStoredAttributes);
    record.slotNumber = qvjsonlh::getInt32Member(stored, "pxi_slot_number");
    return record;
}

// Names the file, the entry and the member that stop the listing, as a
// failed load of the configuration does, so that the user knows what to fix.
// The report never takes the error's place.
void reportStoppingEntry(const std::string& path, const std::string& token, const std::exception& error) noexcept {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    // If building the place runs out of memory, the message is printed without it.
    try {
        const std::string place = qvjsonconfig::failurePlace(path, "", token, error);
        qvsdbg_printMessage(QVSDBG_LEVEL_ERROR, &site, "Fatal configuration error! %s: %s", place.c_str(),
                            error.what());
    } catch (const std::bad_alloc&) {
        qvsdbg_printMessage(QVSDBG_LEVEL_ERROR, &site, "Fatal configuration error! %s", error.what());
    }
}

}  // namespace

simZARPPluginClient::simZARPPluginClient(std::string sharedStateDir, std::string driverRoot)
    : sharedStateDir_(std::move(sharedStateDir)), driverRoot_(std::move(driverRoot)) {}

simZARPPluginClient::~simZARPPluginClient() = default;

// Reads the flag without clearing it.
bool simZARPPluginClient::devicesChanged() noexcept { return gDevicesChanged.load(); }

void simZARPPluginClient::clearChanged() noexcept { gDevicesChanged.store(false); }

// Reads and clears the flag in one atomic step, so a change raised between a separate read and
// clear is not lost.
bool simZARPPluginClient::takeChanged() noexcept { return gDevicesChanged.exchange(false); }

void simZARPPluginClient::markChanged() noexcept { gDevicesChanged.store(true); }

std::vector<simZARPplugin::SimDeviceInfo> simZARPPluginClient::listDevices() {
    // With both places empty the default sources are used; otherwise each empty place falls back
    // to the system's shared-state directory or the driver root.
    const std::unique_ptr<ConfigurationSources> sources =
        sharedStateDir_.empty() && driverRoot_.empty()
            ? std::make_unique<ConfigurationSources>()
            : std::make_unique<ConfigurationSources>(
                  sharedStateDir_.empty() ? qvsysq::getSharedStateDir() : sharedStateDir_,
                  driverRoot_.empty() ? qvapal::tDeviceInterfaceIterator::kDriverRoot : driverRoot_);
    // Loading locks the file, merges the present devices and writes the file
    // back when that changed it; destruction unlocks.
    const qvjsonconfig::Configuration configuration(sources->file(), sources->iteratorFactory(),
                                                    sources->attributeProvider());

    std::vector<simZARPplugin::SimDeviceInfo> records;
    // The map is ordered by byte comparison of the tokens.
    for (const auto& item : configuration.data().entries()) {
        const qvjsonconfig::DeviceEntry& entry = *item.second;
        try {
            // Entries not marked simulated are left out of the list.
            if (!qvjsonconfig::getEntryBool(entry, "simulated", qvjsonconfig::kStoredAttributes)) continue;
            records.push_back(recordOf(entry));
        } catch (const std::exception& error) {
            // The token item.first names the entry in the report before the rethrow.
            reportStoppingEntry(sources->file().path(), item.first, error);
            throw;
        }
    }
    return records;
}

void simZARPPluginClient::notifyDevicesChanged() noexcept {
    gDevicesChanged.store(true);
    if (const auto registry = currentRegistry()) registry->notifyAll();
}

std::unique_ptr<simZARPplugin::SimDeviceList> createSimZARPDeviceList(
    std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry> registry) {
    // The global keeps its own copy of the registry; the parameter is then moved into the list.
    installRegistry(registry);
    const std::string driverRoot = deviceListDriverRoot();
    // An empty test root means a client with the default places.
    auto client = driverRoot.empty() ? std::make_unique<simZARPPluginClient>()
                                     : std::make_unique<simZARPPluginClient>(std::string(), driverRoot);
    return std::make_unique<simZARPplugin::SimDeviceList>(std::move(client), std::move(registry));
}

void setDeviceListDriverRootForTesting(const char* driverRoot) {
    std::lock_guard<std::mutex> lock(gDriverRootMutex);
    // Null resets the root to empty, which means the driver's own tree.
    gDriverRoot = driverRoot != nullptr ? driverRoot : "";
}

}  // namespace OrvelVudEVIExpert
