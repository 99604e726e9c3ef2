// The item provider of the expert's item cache: lists the names of every
// item (IF modules of the main configuration, the radio heads and RF
// switches found behind them, the simulated accessories of the two
// simulated-accessory configurations) and builds the items for names the
// cache asks for.
//
// Accessories are discovered when names are listed (and again by an IF
// module when its accessories change), while their items are built later:
// the accessory map stages their records in between. Its mutex is held only
// for map operations, never across a library call.
//
// The platform hardware library is loaded once and stays loaded; its
// platform functions are bound into the factory's table.
#ifndef ORVELEXPERT_ORVELITEMFACTORY_H
#define ORVELEXPERT_ORVELITEMFACTORY_H

#include <orvelexpert/AccessoryRecord.h>

#include <haldynlib/LibBinding.h>
#include <qvjsonconfig/SynchronizedConfiguration.h>
#include <rfplat/RFPlat.h>
#include <vudevicpp/item.h>
#include <vudevicpp/itemcache.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vudevicpp {
class AutoTaskQueue;
class AsyncNotificationHandler;
}  // namespace vudevicpp

namespace OrvelVudEVIExpert {

class AccessorResources;
class OrvelItemFactory;

// Owned by the expert; handed through the factory to every IF-module item.
struct ExpertServices {
    vudevicpp::AutoTaskQueue* queue = nullptr;
    vudevicpp::AsyncNotificationHandler* asyncHandler = nullptr;
    OrvelItemFactory* factory = nullptr;
    vudevicpp::ItemCache* cache = nullptr;
};

// What an IF-module item is built from.
struct IFModuleItemArguments {
    std::string name;
    // The key of the module's main-configuration entry, as the factory found
    // it; empty: derived from the name (deviceTokenOfItemName), which is
    // exact only for names without a '-' before the bus name's first '/'.
    std::string token;
    std::uint32_t subsystemId = 0;
    bool present = false;
    qvjsonconfig::SynchronizedConfiguration* mainConfiguration = nullptr;
    AccessorResources* accessorResources = nullptr;
    std::string debugConfigurationPath;
    std::string interfacePath;
    void* library = nullptr;
    ExpertServices* services = nullptr;
    const AccessoryMap* accessories = nullptr;  // the records taken out with this item's creation
};

// Builds one IF-module item; null gives no item. Tests pass their own.
using IFModuleItemCreator = std::function<vudevicpp::Item*(const IFModuleItemArguments&)>;

// The item name of a main-configuration token: "PCI:" and "USB:" tokens
// have their first "/" replaced by "-".
std::string itemNameOfToken(const std::string& token);

class OrvelItemFactory : public vudevicpp::ItemFactory {
  public:
    // Loads "libqv4711hal.so" (its failure is thrown) and binds the platform
    // functions. The configurations, resources and services are borrowed.
    // Without `createIFModuleItem` IF modules are built as t471XItem.
    OrvelItemFactory(qvjsonconfig::SynchronizedConfiguration& mainConfiguration,
                     qvjsonconfig::SynchronizedConfiguration& headConfiguration,
                     qvjsonconfig::SynchronizedConfiguration& switchConfiguration,
                     AccessorResources* accessorResources, ExpertServices* services,
                     IFModuleItemCreator createIFModuleItem = IFModuleItemCreator());
    ~OrvelItemFactory() override;
    OrvelItemFactory(const OrvelItemFactory&) = delete;
    OrvelItemFactory& operator=(const OrvelItemFactory&) = delete;

    // IF-module names in token order, then accessory keys in key order.
    // Replaces the staged records with what it found.
    std::vector<std::string> listItemNames() override;
    // Takes out the staged records of the asked names only; the others stay
    // staged for a later call.
    std::vector<vudevicpp::ItemHolderPtr> createItems(const std::vector<std::string>& names) override;

    // Stages the records; a key already staged keeps its record.
    void addAccessories(const AccessoryMap& accessories);
    void addSimulatedHead(const std::string& name, const std::string& alias, std::uint64_t port,
                          const std::string& parentName);
    void addSimulatedSwitch(const std::string& name, const std::string& alias, std::uint64_t port,
                            const std::string& parentName);

    // Adds to `accessories` the heads and switches connected to one IF
    // module. Never throws: a failure ends the discovery, keeping what was
    // found before it.
    void discoverConnectedAccessories(const std::string& interfacePath, const std::string& itemName,
                                      std::uint32_t productId, AccessoryMap& accessories) const noexcept;
    // The same over any bound platform table.
    static void discoverConnectedAccessories(const haldynlib::LibBinding<rfplatdynlib::RFPlat>& platform,
                                             const std::string& interfacePath, const std::string& itemName,
                                             std::uint32_t productId, AccessoryMap& accessories) noexcept;

    // A copy of the staged records.
    AccessoryMap stagedAccessories() const;
    void* library() const noexcept { return platform_.library; }
    const haldynlib::LibBinding<rfplatdynlib::RFPlat>& platform() const noexcept { return platform_; }
    const std::string& debugConfigurationPath() const noexcept { return debugConfigurationPath_; }

  private:
    void addSimulated(const std::string& name, const std::string& alias, std::uint32_t productId,
                      std::uint64_t port, const std::string& parentName);

    qvjsonconfig::SynchronizedConfiguration& main_;
    qvjsonconfig::SynchronizedConfiguration& heads_;
    qvjsonconfig::SynchronizedConfiguration& switches_;
    AccessorResources* accessorResources_;
    haldynlib::LibBinding<rfplatdynlib::RFPlat> platform_;
    std::string debugConfigurationPath_;
    AccessoryMap accessories_;  // guarded by accessoriesMutex_
    mutable std::mutex accessoriesMutex_;
    ExpertServices* services_;
    IFModuleItemCreator createIFModuleItem_;
};

}  // namespace OrvelVudEVIExpert

#endif
