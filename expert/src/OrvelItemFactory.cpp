/*
 * Builds the expert's item list and items from three configurations and from accessories found on
 * the hardware. listItemNames reads each main-configuration entry, asks the RF platform behind its
 * interface path for connected radio heads and RF switches, adds the simulated head and switch
 * entries, and swaps the result into a mutex-guarded staging map; it returns module names first,
 * then accessory keys. createItems takes the asked records out of that map and builds a head,
 * switch or IF-module item for each name, so a listing must come before the creation that should
 * see its accessories. addAccessories and the addSimulated calls stage more records between the
 * two under the same mutex.
 */
#include <orvelexpert/OrvelItemFactory.h>

#include <orvelexpert/AccessoryItems.h>
#include <orvelexpert/ConfigurationSources.h>
#include <orvelexpert/OrvelItemAccessory.h>
#include <orvelexpert/nUtils.h>
#include <orvelexpert/t471XItem.h>

#include <qvapal/status.h>
#include <qvjsonconfig/ConfigurationData.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvsdbg/qvsdbg.h>
#include <qvsysq/stdpath_util.h>
#include <rfplat/RFPlatProxy.h>

#include <boost/numeric/conversion/cast.hpp>

#include <cstring>
#include <exception>
#include <map>
#include <memory>

namespace OrvelVudEVIExpert {

namespace {

// Product id recorded for heads staged by addSimulatedHead.
constexpr std::uint32_t kSimulatedHeadId = 0x4E05;
constexpr std::int32_t kErrorLevel = QVSDBG_LEVEL_ERROR;

// Configuration names used only in error messages.
constexpr char kMainConfiguration[] = "main";
constexpr char kHeadConfiguration[] = "simulated radio head";
constexpr char kSwitchConfiguration[] = "simulated RF switch";

// Names the device entry whose stored attributes stop the item listing, and
// the member at fault, so that the user knows what to fix; the error then
// goes on as before. Call only inside a catch handler.
[[noreturn]] void rethrowNamingEntry(const char* configuration, const std::string& token) {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    std::string member;
    const char* problem = "cannot be read";
    try {
        // Rethrows the exception being handled so that its type picks the problem text; an unknown
        // type keeps "cannot be read" and an empty member.
        throw;
    } catch (const qvjsonlh::MemberError& error) {
        member = error.member();
        problem = error.code() == qvapalerr_resourceNotFound ? "is missing" : "is of the wrong type";
    } catch (const boost::numeric::bad_numeric_cast&) {
        problem = "is out of range";
    } catch (...) {
    }
    qvsdbg_printMessage(kErrorLevel, &site, "Device \"%s\" of the %s configuration stops the item listing: member \"%s\" %s",
                        token.c_str(), configuration, member.c_str(), problem);
    // Once the inner handler has ended, the caller's exception is current again, so this rethrows
    // the original object unchanged.
    throw;
}

// Turns the fixed-size descriptor field into a string that stops at the first NUL or at the
// array's end.
std::string describeConnected(const rfplat::ConnectedDeviceRecord& record) {
    // The field need not hold a NUL: 128 characters at most.
    return std::string(record.descriptor, strnlen(record.descriptor, sizeof record.descriptor));
}

// Key of a discovered head, made of the module item name, the port and the serial: "M", port 3 and
// serial "A1" give "M/3/A1". The port is narrowed to int before it is printed.
std::string headKey(const std::string& itemName, std::uint64_t port, const std::string& serial) {
    return itemName + "/" + std::to_string(static_cast<int>(port)) + "/" + serial;
}

// Key of a discovered switch, with the parent's port before its own: "M", parent port 1, port 2
// and serial "S" give "M/1/2/S".
std::string switchKey(const std::string& itemName, std::uint64_t parentPort, std::uint64_t port,
                      const std::string& serial) {
    return itemName + "/" + std::to_string(static_cast<int>(parentPort)) + "/" +
           std::to_string(static_cast<int>(port)) + "/" + serial;
}

// The record of a simulated accessory's configuration entry.
AccessoryRecord simulatedRecord(const qvjsonconfig::DeviceEntry& entry) {
    // A missing or mistyped member makes the getters throw. Callers either name the entry and
    // rethrow, or, in createItems, drop that one item.
    const cJSON* stored = entry.attributes(qvjsonconfig::kStoredAttributes);
    AccessoryRecord record;
    record.descriptor = qvjsonlh::getString(qvjsonlh::getMember(stored, "alias"));
    record.parentName = qvjsonlh::getString(qvjsonlh::getMember(stored, "parentItemName"));
    record.productId = qvjsonlh::getUInt32Member(stored, "subsystem_id");
    // The signed slot number is widened through int64, so -1 becomes the largest uint64 instead of
    // failing.
    record.port = static_cast<std::uint64_t>(static_cast<std::int64_t>(qvjsonlh::getInt32Member(stored, "pxi_slot_number")));
    return record;
}

void addSimulatedEntries(const qvjsonconfig::SynchronizedConfiguration& configuration, const char* name,
                         AccessoryMap& into) {
    const auto data = configuration.snapshot();
    for (const auto& entry : data->entries()) {
        try {
            // emplace keeps a record already under the same key. A discovered accessory therefore
            // wins over a simulated entry of that name, and a head entry wins over a switch entry,
            // since heads are added first.
            into.emplace(entry.first, simulatedRecord(*entry.second));
        } catch (...) {
            rethrowNamingEntry(name, entry.first);
        }
    }
}

// Says that an IF module's product id has no model: its item is made, but
// its properties cannot be shown.
void reportProductWithoutModel(const std::string& token, std::uint32_t productId) {
    // Asking for the model name is only a probe: the result is dropped, and any exception from it
    // means the product id has no model.
    try {
        (void)nUtils::modelNameFromProductId(productId);
    } catch (...) {
        static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
        qvsdbg_printMessage(kErrorLevel, &site,
                            "Device \"%s\" of the %s configuration: member \"subsystem_id\" holds product id %u "
                            "(0x%X), which has no model; the device's properties cannot be listed",
                            token.c_str(), kMainConfiguration, productId, productId);
    }
}

// Staged record and, for a head, the switches staged under it.
struct Taken {
    AccessoryRecord record;
    // Filled only for discovered heads; it stays 0 for switches and for simulated heads.
    std::int32_t attachedSwitches = 0;
};

// The IF-module items the expert shows, unless a caller builds its own.
IFModuleItemCreator orIFModuleItem(IFModuleItemCreator creator) {
    // A non-empty caller function wins. Otherwise the default makes a t471XItem, and createItems
    // takes ownership of the returned pointer.
    if (creator) return creator;
    return [](const IFModuleItemArguments& arguments) -> vudevicpp::Item* { return new t471XItem(arguments); };
}

}  // namespace

// Only "PCI:" and "USB:" tokens change, and only their first slash becomes a dash: "PCI:3/0/1"
// gives "PCI:3-0/1", while "Dev1" stays "Dev1".
std::string itemNameOfToken(const std::string& token) {
    if (token.compare(0, 4, "PCI:") != 0 && token.compare(0, 4, "USB:") != 0) return token;
    std::string name = token;
    const std::size_t slash = name.find('/');
    if (slash != std::string::npos) name[slash] = '-';
    return name;
}

// Keeps references to the three configurations, so they must outlive the factory. The hardware
// library is loaded and the debug configuration path is worked out once, here.
OrvelItemFactory::OrvelItemFactory(qvjsonconfig::SynchronizedConfiguration& mainConfiguration,
                                   qvjsonconfig::SynchronizedConfiguration& headConfiguration,
                                   qvjsonconfig::SynchronizedConfiguration& switchConfiguration,
                                   AccessorResources* accessorResources, ExpertServices* services,
                                   IFModuleItemCreator createIFModuleItem)
    : main_(mainConfiguration),
      heads_(headConfiguration),
      switches_(switchConfiguration),
      accessorResources_(accessorResources),
      platform_(loadHardwareLibrary()),
      debugConfigurationPath_(debugConfigurationFile(qvsysq::getSharedStateDir())),
      services_(services),
      createIFModuleItem_(orIFModuleItem(std::move(createIFModuleItem))) {}

OrvelItemFactory::~OrvelItemFactory() = default;

// Uses the library bound at construction; the static overload takes any binding.
void OrvelItemFactory::discoverConnectedAccessories(const std::string& interfacePath, const std::string& itemName,
                                                    std::uint32_t productId,
                                                    AccessoryMap& accessories) const noexcept {
    discoverConnectedAccessories(platform_, interfacePath, itemName, productId, accessories);
}

void OrvelItemFactory::discoverConnectedAccessories(const haldynlib::LibBinding<rfplatdynlib::RFPlat>& platform,
                                                    const std::string& interfacePath, const std::string& itemName,
                                                    std::uint32_t productId, AccessoryMap& accessories) noexcept {
    // A module with no interface path is not asked, and accessories stays unchanged.
    if (interfacePath.empty()) return;
    try {
        // A proxy session is opened on each call, so each module's discovery has its own session.
        const auto session = newRFPlatProxy(platform, interfacePath.c_str(), "");
        for (const rfplat::ConnectedDeviceRecord& device : session->getConnectedDevices()) {
            const std::string descriptor = describeConnected(device);
            // The serial becomes part of the key, so two accessories on the same port still differ
            // by serial.
            const std::string serial = session->getSerialNumber(nullptr, descriptor.c_str());
            AccessoryRecord record;
            record.descriptor = descriptor;
            record.productId = device.productId;
            record.port = device.port;
            record.serialNumber = serial;
            // Until the pass below, every found accessory hangs on the module itself.
            record.parentName = itemName;
            record.ifModuleName = itemName;
            record.interfacePath = interfacePath;
            // Devices that are neither heads nor the switch product are skipped.
            if (nUtils::isHeadId(static_cast<std::uint32_t>(device.productId))) {
                // A head's parent is the module, so the module's product id is recorded.
                record.parentProductId = productId;
                accessories.emplace(headKey(itemName, device.port, serial), record);
            } else if (device.productId == kRfSwitchProductId) {
                record.parentProductId = static_cast<std::uint32_t>(device.parentProductId);
                record.parentPort = device.parentPort;
                accessories.emplace(switchKey(itemName, device.parentPort, device.port, serial), record);
            }
        }
        // Hang each switch on its head when the head was found.
        for (auto it = accessories.begin(); it != accessories.end();) {
            AccessoryRecord& candidate = it->second;
            if (candidate.productId != kRfSwitchProductId) {
                ++it;
                continue;
            }
            // Switches reported under this parent id are removed from the map; erase returns the
            // next iterator, so the loop goes on.
            if (candidate.parentProductId == kHeadHidingSwitchesId) {
                it = accessories.erase(it);
                continue;
            }
            // Only a radio head can carry a switch: a switch reported behind a
            // switch (possibly itself, or one dropped here) stays on the module.
            for (const auto& parent : accessories) {
                if (nUtils::isHeadId(static_cast<std::uint32_t>(parent.second.productId)) &&
                    parent.second.productId == candidate.parentProductId &&
                    parent.second.port == candidate.parentPort) {
                    candidate.parentName = parent.first;
                    break;
                }
            }
            ++it;
        }
    } catch (...) {
        // Platform failures end this module's discovery; nothing reaches the caller.
    }
}

// Rebuilds the staging map from scratch. The swap below drops everything staged before, including
// records from addAccessories or addSimulated, unless they are found again here.
std::vector<std::string> OrvelItemFactory::listItemNames() {
    std::vector<std::string> names;
    AccessoryMap found;
    {
        const auto data = main_.snapshot();
        for (const auto& entry : data->entries()) {
            // Module names come first in the result, in entry order; accessory keys follow in key
            // order.
            const std::string name = itemNameOfToken(entry.first);
            names.push_back(name);
            const std::string path =
                qvjsonconfig::getEntryString(*entry.second, "interface_path", qvjsonconfig::kRuntimeAttributes);
            std::uint32_t productId = 0;
            try {
                productId = qvjsonlh::getUInt32Member(entry.second->attributes(qvjsonconfig::kStoredAttributes),
                                                      "subsystem_id");
            } catch (...) {
                // An unreadable product id fails the whole listing, not only this module.
                rethrowNamingEntry(kMainConfiguration, entry.first);
            }
            AccessoryMap module;
            // Each module gets a fresh map, so the head-and-switch pass sees only that module's
            // accessories.
            discoverConnectedAccessories(path, name, productId, module);
            found.insert(module.begin(), module.end());  // the first module keeps a key
        }
    }
    // Simulated entries go in after the discovered ones and, through emplace, never replace them;
    // their keys are the configuration tokens.
    addSimulatedEntries(heads_, kHeadConfiguration, found);
    addSimulatedEntries(switches_, kSwitchConfiguration, found);
    // Every key in found is returned, including heads and switches that exist only in the
    // simulated configurations.
    for (const auto& accessory : found) names.push_back(accessory.first);
    {
        std::lock_guard<std::mutex> lock(accessoriesMutex_);
        // Swapping under the lock replaces the staged map in one step; the old map ends up in
        // found and is destroyed after the lock is released.
        accessories_.swap(found);
    }
    return names;
}

// Works in two phases. Under the lock it copies and removes the asked records, counting switches
// for discovered heads. Then, without the lock, it builds an item for each name, in the order of
// names, from the taken records or from the configuration snapshots.
std::vector<vudevicpp::ItemHolderPtr> OrvelItemFactory::createItems(const std::vector<std::string>& names) {
    // Only the asked records leave the staging map: an accessory staged by a
    // worker after this refresh began waits for the refresh that asks for it.
    std::map<std::string, Taken> taken;
    AccessoryMap takenRecords;
    {
        std::lock_guard<std::mutex> lock(accessoriesMutex_);
        // How many staged records name each parent, counted once for all heads.
        std::map<std::string, std::int32_t> childCounts;
        // Counting happens lazily, so a request without any discovered head never scans the map.
        bool counted = false;
        for (const std::string& name : names) {
            auto it = accessories_.find(name);
            // Names not staged are skipped here; they may still turn out to be simulated or
            // IF-module names below.
            if (it == accessories_.end()) continue;
            Taken t{it->second, 0};
            // A simulated head (no interface path) counts no switches, as one built
            // from its configuration entry does.
            if (nUtils::isHeadId(static_cast<std::uint32_t>(t.record.productId)) &&
                t.record.productId != kHeadWithoutSwitchesId && !t.record.interfacePath.empty()) {
                if (!counted) {
                    // Each staged record counts under its parentName, so a head's count is the
                    // number of records naming its key: two switches hung on "M/3/A1" give that
                    // head 2. Records taken in this call are still in the map and still count.
                    for (const auto& other : accessories_) ++childCounts[other.second.parentName];
                    counted = true;
                }
                const auto children = childCounts.find(name);
                t.attachedSwitches = children != childCounts.end() ? children->second : 0;
            }
            // A name listed twice is taken once, because emplace keeps the first.
            taken.emplace(name, t);
        }
        for (const auto& t : taken) {
            takenRecords.emplace(t.first, t.second.record);
            // Taken records are erased so that a later createItems does not build them again;
            // takenRecords keeps copies for the IF-module items.
            accessories_.erase(t.first);
        }
    }
    // Snapshots are taken after the lock is released, and the items below read their entries from
    // them.
    const auto mainData = main_.snapshot();
    const auto headData = heads_.snapshot();
    const auto switchData = switches_.snapshot();

    // IF-module names by the token they come from, the first token in token
    // order keeping a name; built at the first name that is not its own token
    // (every "PCI:" and "USB:" module), so that a refresh stays linear.
    std::map<std::string, const qvjsonconfig::DeviceEntry*> modulesByName;
    bool modulesIndexed = false;

    std::vector<vudevicpp::ItemHolderPtr> items;
    for (const std::string& name : names) {
        try {
            std::unique_ptr<vudevicpp::Item> item;
            auto staged = taken.find(name);
            // The head configuration is searched before the switch configuration.
            const qvjsonconfig::DeviceEntry* simulated = headData->findEntry(name);
            if (simulated == nullptr) simulated = switchData->findEntry(name);
            // A staged record wins over a simulated entry of the same name.
            if (staged != taken.end() || simulated != nullptr) {
                const bool isStaged = staged != taken.end();
                const AccessoryRecord record = isStaged ? staged->second.record : simulatedRecord(*simulated);
                const auto id = static_cast<std::uint32_t>(record.productId);
                if (nUtils::isHeadId(id)) {
                    // A head built only from a configuration entry gets no switch count.
                    const std::int32_t switches = isStaged ? staged->second.attachedSwitches : 0;
                    item = std::make_unique<t836XItem>(name, record, heads_, switches);
                } else if (record.productId == kRfSwitchProductId) {
                    item = std::make_unique<t9047Item>(name, record, switches_);
                }
            } else if (createIFModuleItem_) {
                // Found by mapping tokens forward: the reverse of the name rule is lossy.
                const qvjsonconfig::DeviceEntry* entry = mainData->findEntry(name);
                // The direct lookup serves names equal to their token. For other names, such as
                // "PCI:3-0" from the token "PCI:3/0", the index built once maps the name back to
                // its token.
                if (entry == nullptr || itemNameOfToken(entry->token()) != name) {
                    if (!modulesIndexed) {
                        for (const auto& candidate : mainData->entries())
                            modulesByName.emplace(itemNameOfToken(candidate.first), candidate.second.get());
                        modulesIndexed = true;
                    }
                    const auto found = modulesByName.find(name);
                    entry = found != modulesByName.end() ? found->second : nullptr;
                }
                // A name matching no staged record, simulated entry or module gives no item and no
                // error.
                if (entry == nullptr) continue;
                IFModuleItemArguments arguments;
                arguments.name = name;
                // The name's reverse rule is lossy: the item reads the entry found here.
                arguments.token = entry->token();
                arguments.subsystemId =
                    qvjsonlh::getUInt32Member(entry->attributes(qvjsonconfig::kStoredAttributes), "subsystem_id");
                // Only logs; the item is still built.
                reportProductWithoutModel(entry->token(), arguments.subsystemId);
                arguments.present = qvjsonconfig::getEntryBool(*entry, "is_present", qvjsonconfig::kRuntimeAttributes);
                arguments.mainConfiguration = &main_;
                arguments.accessorResources = accessorResources_;
                arguments.debugConfigurationPath = debugConfigurationPath_;
                arguments.interfacePath =
                    qvjsonconfig::getEntryString(*entry, "interface_path", qvjsonconfig::kRuntimeAttributes);
                arguments.library = platform_.library;
                arguments.services = services_;
                // The item gets the records taken in this call, keyed by accessory name.
                arguments.accessories = &takenRecords;
                item.reset(createIFModuleItem_(arguments));
            }
            // A staged or simulated record that is neither a head nor a switch leaves item empty
            // and adds nothing.
            if (item) items.push_back(vudevicpp::makeItemHolder(item.release()));
        } catch (...) {
            // One bad name gives no item; the others go on.
        }
    }
    return items;
}

// insert keeps any record already staged under a key, so these never replace one. They wait for a
// createItems that asks for their names, and a listItemNames run before that drops them.
void OrvelItemFactory::addAccessories(const AccessoryMap& accessories) {
    std::lock_guard<std::mutex> lock(accessoriesMutex_);
    accessories_.insert(accessories.begin(), accessories.end());
}

void OrvelItemFactory::addSimulated(const std::string& name, const std::string& alias, std::uint32_t productId,
                                    std::uint64_t port, const std::string& parentName) {
    // The record has no interface path, serial or module name, so createItems gives a staged
    // simulated head no switch count.
    AccessoryRecord record;
    record.descriptor = alias;
    record.productId = productId;
    record.port = port;
    record.parentName = parentName;
    std::lock_guard<std::mutex> lock(accessoriesMutex_);
    // An existing staged record under the same name is kept.
    accessories_.emplace(name, record);
}

void OrvelItemFactory::addSimulatedHead(const std::string& name, const std::string& alias, std::uint64_t port,
                                        const std::string& parentName) {
    addSimulated(name, alias, kSimulatedHeadId, port, parentName);
}

void OrvelItemFactory::addSimulatedSwitch(const std::string& name, const std::string& alias, std::uint64_t port,
                                          const std::string& parentName) {
    addSimulated(name, alias, kRfSwitchProductId, port, parentName);
}

AccessoryMap OrvelItemFactory::stagedAccessories() const {
    std::lock_guard<std::mutex> lock(accessoriesMutex_);
    // Returns a copy taken under the lock, so the caller can read it while other threads change
    // the map.
    return accessories_;
}

}  // namespace OrvelVudEVIExpert
