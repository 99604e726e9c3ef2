/*
 * Tests how OrvelItemFactory lists item names from module entries in the main configuration and
 * from simulated head and switch entries. It also tests how the factory discovers the accessories
 * connected at each module's interface path through the simulated hardware library, and how it
 * stages those records until createItems takes them. Each test connects devices first and then
 * calls makeFactory. makeFactory writes the configurations and builds the factory with an
 * IF-module creator that records its arguments, so the tests can check what the factory hands it.
 * An accessory's name joins the module name, ports and serial number, as in "IF/2/S1" for a head
 * and "IF/2/1/W1" for a switch on it.
 */
#include <orvelexpert/OrvelItemFactory.h>

#include <orvelexpert/AccessoryItems.h>

#include "AccessoryTestSupport.h"

#include <vudevicpp/itemcache.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace accessorytest;
using namespace OrvelVudEVIExpert;
using Names = std::vector<std::string>;

constexpr char kPath[] = "/dev/qv/if0";
constexpr char kPath9[] = "/dev/qv/if9";

// A connected device with its serial number.
void connect(const char* path, std::uint64_t productId, std::uint64_t parentProductId, std::uint8_t port,
             std::uint8_t parentPort, const char* descriptor, const char* serial) {
    // Registers the device under the path, then gives it an identity keyed by its descriptor that
    // carries the serial number.
    qv4711halsim_addConnectedDevice(path, productId, parentProductId, port, parentPort, descriptor);
    qv4711halsim_setIdentity(path, descriptor, serial, "1.0", "A", 1);
}

// Head 0x4E05 on port 2 ("S1") with switch "W1" on its port 1; a switch
// behind a 0x4E07 head; a device of another product.
void connectFixture() {
    connect(kPath, 0x4E05, 0, 2, 0, "head-S1", "S1");
    connect(kPath, 0x4E06, 0x4E05, 1, 2, "sw-W1", "W1");
    connect(kPath, 0x4E06, 0x4E07, 3, 4, "sw-hidden", "W2");
    connect(kPath, 0x1234, 0, 5, 0, "other", "X");
}

Names namesOf(const std::vector<vudevicpp::ItemHolderPtr>& items) {
    Names names;
    // Each holder is dereferenced to the item it holds, whose name is read.
    for (const auto& item : items) names.push_back((*item)->getName());
    return names;
}

class OrvelItemFactoryTest : public HardwareTest {
  protected:
    // The creator of IF-module items stands in with a switch item of the
    // same name and records what it was given.
    IFModuleItemCreator recordingCreator() {
        return [this](const IFModuleItemArguments& arguments) -> vudevicpp::Item* {
            // The arguments are copied before the item is built, so created_ keeps them in call
            // order.
            created_.push_back(arguments);
            AccessoryRecord record;
            // The switch item needs a record, so one is made with the switch product id.
            record.productId = kRfSwitchProductId;
            return new t9047Item(arguments.name, record, *configs_->switches);
        };
    }
    void makeFactory(const std::string& modules, const std::string& heads = "", const std::string& switches = "") {
        // Replaces any earlier configurations and factory; discovery runs when names are listed,
        // so the devices must be connected before then.
        configs_ = std::make_unique<Configurations>(tree_, modules, heads, switches);
        factory_ = std::make_unique<OrvelItemFactory>(*configs_->main, *configs_->heads, *configs_->switches, nullptr,
                                                      &services_, recordingCreator());
    }
    ~OrvelItemFactoryTest() override {
        // The factory is released before the configurations it was built over.
        factory_.reset();
        configs_.reset();
    }

    StateTree tree_;
    ExpertServices services_;
    std::unique_ptr<Configurations> configs_;
    std::unique_ptr<OrvelItemFactory> factory_;
    std::vector<IFModuleItemArguments> created_;
};

TEST_F(OrvelItemFactoryTest, DiscoveryKeysHeadsAndSwitchesAndHangsSwitchesOnTheirHead) {
    connectFixture();
    connect(kPath9, 0x4E09, 0, 1, 0, "head-S9", "S9");
    connect(kPath9, 0x4E06, 0x4E09, 1, 1, "sw-W9", "W9");
    makeFactory(moduleEntry("IF", kPath) + "," + moduleEntry("IF9", kPath9, 0x4E08));

    // Module names come first, then accessory keys in sorted order, which puts "IF/2/1/W1" before
    // "IF/2/S1". The switch behind the 0x4E07 head and the 0x1234 device give no names.
    EXPECT_EQ(factory_->listItemNames(), (Names{"IF", "IF9", "IF/2/1/W1", "IF/2/S1", "IF9/1/1/W9", "IF9/1/S9"}));
    // Four devices on kPath and two on kPath9 make six serial reads.
    EXPECT_EQ(qv4711halsim_callCount("rfplat_getSerialNumber2"), 6u);  // every record, the ignored ones too
    const AccessoryMap staged = factory_->stagedAccessories();
    const AccessoryRecord& head = staged.at("IF/2/S1");
    EXPECT_EQ(head.descriptor, "head-S1");
    EXPECT_EQ(head.productId, 0x4E05u);
    EXPECT_EQ(head.port, 2u);
    EXPECT_EQ(head.serialNumber, "S1");
    EXPECT_EQ(head.parentName, "IF");
    // The head's parent product is the module's subsystem id, which moduleEntry stores as 0x4E04
    // when no product is given.
    EXPECT_EQ(head.parentProductId, 0x4E04u);
    EXPECT_EQ(head.interfacePath, kPath);
    const AccessoryRecord& rfSwitch = staged.at("IF/2/1/W1");
    EXPECT_EQ(rfSwitch.parentName, "IF/2/S1");
    EXPECT_EQ(rfSwitch.parentProductId, 0x4E05u);
    // A switch's parentPort is its head's port, 2, which is also the second field of its key.
    EXPECT_EQ(rfSwitch.parentPort, 2u);
    EXPECT_EQ(rfSwitch.ifModuleName, "IF");
    EXPECT_EQ(staged.at("IF9/1/1/W9").parentName, "IF9/1/S9");

    // createItems takes the staged records it builds from, so none remain afterwards.
    const auto items = factory_->createItems(factory_->listItemNames());
    EXPECT_EQ(namesOf(items), (Names{"IF", "IF9", "IF/2/1/W1", "IF/2/S1", "IF9/1/1/W9", "IF9/1/S9"}));
    // items[3] is "IF/2/S1", which has W1 hung on it; items[5] is "IF9/1/S9".
    EXPECT_EQ(dynamic_cast<t836XItem&>(*items[3]->get()).attachedSwitchCount(), 1);
    EXPECT_EQ(dynamic_cast<t836XItem&>(*items[5]->get()).attachedSwitchCount(), 0);
    EXPECT_NE(dynamic_cast<t9047Item*>(items[2]->get()), nullptr);
    EXPECT_TRUE(factory_->stagedAccessories().empty());
}

TEST_F(OrvelItemFactoryTest, SwitchesHangOnlyOnRadioHeads) {
    connect(kPath, 0x4E06, 0x4E06, 4, 4, "sw-self", "SS");      // would be its own parent
    connect(kPath, 0x4E06, 0x4E06, 1, 7, "sw-on-drop", "SO");   // would hang on the dropped switch
    connect(kPath, 0x4E06, 0x4E07, 7, 9, "sw-drop", "SD");      // behind a 0x4E07 head: dropped
    makeFactory(moduleEntry("IF", kPath));
    // "IF/4/4/SS" and "IF/7/1/SO" follow the switch key pattern of parent port, port and serial
    // number; "sw-drop" gives no name.
    EXPECT_EQ(factory_->listItemNames(), (Names{"IF", "IF/4/4/SS", "IF/7/1/SO"}));
    const AccessoryMap staged = factory_->stagedAccessories();
    // Neither switch finds a head to hang on, so both hang on the module "IF".
    EXPECT_EQ(staged.at("IF/4/4/SS").parentName, "IF");
    EXPECT_EQ(staged.at("IF/7/1/SO").parentName, "IF");
}

TEST_F(OrvelItemFactoryTest, SerialFailureEndsThatModuleQuietlyKeepingWhatWasFound) {
    connect(kPath, 0x4E05, 0, 1, 0, "head-A", "A");
    connect(kPath, 0x4E05, 0, 2, 0, "head-B", "B");
    connect(kPath, 0x4E06, 0x4E05, 1, 1, "sw-C", "C");
    connect(kPath9, 0x4E05, 0, 1, 0, "head-D", "D");
    qv4711halsim_failSerialNumber(kPath, "head-B", -52008);
    makeFactory(moduleEntry("IF", kPath) + "," + moduleEntry("IF9", kPath9));
    // Discovery on kPath stops at the failing head. It keeps "IF/1/A", found before the failure,
    // and loses "head-B" and "sw-C"; kPath9 still yields "IF9/1/D", and no error escapes the
    // listing.
    EXPECT_EQ(factory_->listItemNames(), (Names{"IF", "IF9", "IF/1/A", "IF9/1/D"}));
    // Every session opened during discovery is closed again, the failed one included.
    EXPECT_EQ(qv4711halsim_openSessions(), 0u);
}

TEST_F(OrvelItemFactoryTest, FirstTokenKeepsADuplicateKeyAndDiscoveredBeatsSimulated) {
    // Both tokens give the item name "PCI:a-b", so their accessories share keys.
    connect(kPath, 0x4E05, 0, 2, 0, "head-1", "S1");
    connect(kPath9, 0x4E0A, 0, 2, 0, "head-2", "S1");
    // In token order "PCI:a-b" sorts before "PCI:a/b", because "-" precedes "/", so kPath's
    // discovery fills the shared key first; the simulated entry with the same key is replaced by
    // the discovered record.
    makeFactory(moduleEntry("PCI:a-b", kPath) + "," + moduleEntry("PCI:a/b", kPath9),
                simulatedEntry("PCI:a-b/2/S1", "sim", 0x4E05, 7, "PCI:a-b"));
    const Names names = factory_->listItemNames();
    // Both module entries list their shared name, so it appears twice.
    EXPECT_EQ(names, (Names{"PCI:a-b", "PCI:a-b", "PCI:a-b/2/S1"}));
    const AccessoryRecord record = factory_->stagedAccessories().at("PCI:a-b/2/S1");
    EXPECT_EQ(record.interfacePath, kPath);
    EXPECT_EQ(record.productId, 0x4E05u);
    EXPECT_EQ(record.serialNumber, "S1");
}

TEST_F(OrvelItemFactoryTest, ModuleWithoutInterfacePathOpensNoSession) {
    // An empty interface path lists the module but skips discovery.
    makeFactory(moduleEntry("SIM:1", ""));
    EXPECT_EQ(factory_->listItemNames(), (Names{"SIM:1"}));
    EXPECT_EQ(qv4711halsim_callCount("rfplat_open"), 0u);
    EXPECT_TRUE(factory_->stagedAccessories().empty());
}

TEST_F(OrvelItemFactoryTest, RecordsNotAskedForStayStagedForTheNextRefresh) {
    connectFixture();
    makeFactory(moduleEntry("IF", kPath));
    factory_->listItemNames();

    // A refresh asks only for the head: the switch stays staged and still counts.
    const auto heads = factory_->createItems({"IF/2/S1"});
    ASSERT_EQ(namesOf(heads), (Names{"IF/2/S1"}));
    EXPECT_EQ(dynamic_cast<t836XItem&>(*heads[0]->get()).attachedSwitchCount(), 1);
    EXPECT_EQ(factory_->stagedAccessories().count("IF/2/1/W1"), 1u);

    // A worker stages a newly found accessory between two refreshes; the
    // switch staged before keeps its record.
    AccessoryMap found;
    connect(kPath, 0x4E06, 0x4E05, 2, 2, "sw-W3", "W3");
    // Discovering into a caller's map stages nothing. addAccessories does stage, and it keeps a
    // record already staged under a key over the new one.
    factory_->discoverConnectedAccessories(kPath, "IF", 0x4E04, found);
    found.erase("IF/2/S1");
    found.at("IF/2/1/W1").descriptor = "changed";
    factory_->addAccessories(found);
    EXPECT_EQ(factory_->stagedAccessories().at("IF/2/1/W1").descriptor, "sw-W1");
    EXPECT_EQ(namesOf(factory_->createItems({"IF/2/1/W1", "IF/2/2/W3"})), (Names{"IF/2/1/W1", "IF/2/2/W3"}));

    // Asked again, a taken record is gone and the name is no IF module either.
    EXPECT_TRUE(factory_->createItems({"IF/2/S1", "IF/2/2/W3"}).empty());
    // No requested name was an IF-module name, so the creator was never called.
    EXPECT_TRUE(created_.empty());
}

TEST_F(OrvelItemFactoryTest, AddingKeepsAStagedRecordAndSimulatedAccessoriesAreStaged) {
    makeFactory(moduleEntry("IF", kPath));
    // Adding a second head under "{H}" keeps the first one, so its descriptor stays "rf0".
    factory_->addSimulatedHead("{H}", "rf0", 0, "IF");
    factory_->addSimulatedHead("{H}", "other", 5, "IF");
    factory_->addSimulatedSwitch("{S}", "rf0switch1", 1, "{H}");
    const AccessoryMap staged = factory_->stagedAccessories();
    EXPECT_EQ(staged.at("{H}").descriptor, "rf0");
    EXPECT_EQ(staged.at("{H}").productId, 0x4E05u);
    EXPECT_EQ(staged.at("{S}").productId, 0x4E06u);
    EXPECT_EQ(staged.at("{S}").parentName, "{H}");
    // Simulated accessories carry no interface path.
    EXPECT_TRUE(staged.at("{S}").interfacePath.empty());
}

TEST_F(OrvelItemFactoryTest, ANameTwoTokensMapToIsCreatedFromTheFirstInTokenOrder) {
    // "PCI:a-b/c" and "PCI:a/b-c" both give "PCI:a-b-c"; "-" sorts before "/".
    makeFactory(moduleEntry("PCI:a/b-c", kPath9) + "," + moduleEntry("PCI:a-b/c", kPath) + "," +
                moduleEntry("USB:q/r", kPath9, 0x4E03));
    // Results follow the request order. "USB:q/r" is a token, not a name, so nothing is built for
    // it, while the repeated name is built twice.
    const auto items = factory_->createItems({"USB:q-r", "PCI:a-b-c", "PCI:a-b-c", "USB:q/r"});
    EXPECT_EQ(namesOf(items), (Names{"USB:q-r", "PCI:a-b-c", "PCI:a-b-c"}));
    ASSERT_EQ(created_.size(), 3u);
    EXPECT_EQ(created_[0].subsystemId, 0x4E03u);
    // Both "PCI:a-b-c" items come from "PCI:a-b/c", the first token in order, so both get kPath.
    EXPECT_EQ(created_[1].interfacePath, kPath);
    EXPECT_EQ(created_[2].interfacePath, kPath);
    // The item is handed the token found, not one derived from its name again.
    EXPECT_EQ(created_[0].token, "USB:q/r");
    EXPECT_EQ(created_[1].token, "PCI:a-b/c");
}

TEST_F(OrvelItemFactoryTest, IFModuleItemsAreFoundByTheirTokenMappedForward) {
    makeFactory(moduleEntry("PCI:a-b/c/d", kPath) + "," + moduleEntry("SIM:x/y", kPath9, 0x4E03));
    // Only the first "/" of "PCI:a-b/c/d" becomes "-"; "SIM:x/y" has no bus prefix and keeps its
    // slash.
    EXPECT_EQ(factory_->listItemNames(), (Names{"PCI:a-b-c/d", "SIM:x/y"}));
    // "PCI:a/b-c/d" is asked for as a name, which no module lists, and "unknown" matches nothing,
    // so neither is built.
    const auto items = factory_->createItems({"PCI:a-b-c/d", "SIM:x/y", "PCI:a/b-c/d", "unknown"});
    EXPECT_EQ(namesOf(items), (Names{"PCI:a-b-c/d", "SIM:x/y"}));
    ASSERT_EQ(created_.size(), 2u);
    EXPECT_EQ(created_[0].interfacePath, kPath);
    EXPECT_EQ(created_[0].subsystemId, 0x4E04u);
    EXPECT_TRUE(created_[0].present);
    EXPECT_EQ(created_[0].services, &services_);
    EXPECT_EQ(created_[0].library, factory_->library());
    EXPECT_EQ(created_[0].debugConfigurationPath,
              OrvelVudEVIExpert::debugConfigurationFile(qvsysq::getSharedStateDir()));
    EXPECT_EQ(created_[1].interfacePath, kPath9);
    EXPECT_EQ(created_[0].token, "PCI:a-b/c/d");
    EXPECT_EQ(created_[1].token, "SIM:x/y");
}

TEST_F(OrvelItemFactoryTest, SimulatedEntriesAreListedAndBuiltByTheirProduct) {
    // "{X}" carries a product the factory builds no accessory item for, so it is listed but not
    // created.
    makeFactory(moduleEntry("IF", ""),
                simulatedEntry("{H}", "rf0", 0x4E05, 0, "IF") + "," + simulatedEntry("{X}", "odd", 0x4E03, 0, "IF"),
                simulatedEntry("{S}", "rf0switch1", 0x4E06, 1, "{H}"));
    // Module names come first, then the simulated keys in sorted order.
    EXPECT_EQ(factory_->listItemNames(), (Names{"IF", "{H}", "{S}", "{X}"}));
    const auto items = factory_->createItems({"{H}", "{S}", "{X}"});
    ASSERT_EQ(namesOf(items), (Names{"{H}", "{S}"}));
    EXPECT_EQ(dynamic_cast<t836XItem&>(*items[0]->get()).attachedSwitchCount(), 0);
    // Built from the configuration when nothing is staged any more.
    const auto again = factory_->createItems({"{S}"});
    // The first createItems took the staged "{S}", so this item is built from the switch
    // configuration entry.
    ASSERT_EQ(namesOf(again), (Names{"{S}"}));
    (*again[0])->refresh();
    EXPECT_EQ(bagOf(*again[0]->get()).getInt(0x100B000), 1);
}

TEST_F(OrvelItemFactoryTest, MissingAttributeFailsTheListingAndKeepsTheStagedRecords) {
    // The head entry lacks the attributes the listing needs, so listing throws.
    makeFactory(moduleEntry("IF", ""), R"("{H}": {"alias": "rf0"})");
    factory_->addSimulatedHead("{K}", "keep", 0, "IF");
    EXPECT_NE(thrownCode([&] { factory_->listItemNames(); }), 0);
    // A failed listing leaves the records staged before it in place.
    EXPECT_EQ(factory_->stagedAccessories().count("{K}"), 1u);
}

TEST_F(OrvelItemFactoryTest, ItemCacheShowsTheDiscoveredAccessories) {
    connectFixture();
    makeFactory(moduleEntry("IF", kPath));
    vudevicpp::ItemCache cache(*factory_);
    // refresh lists and creates the items through the factory, so the cache holds the module and
    // both discovered accessories.
    cache.refresh();
    Names names;
    cache.getItemNames(names);
    EXPECT_EQ(names, (Names{"IF", "IF/2/1/W1", "IF/2/S1"}));
    const auto head = cache.getItem("IF/2/S1");
    (*head)->refresh();
    // The head's bag holds the discovered descriptor, its serial number and the module as its
    // parent.
    const auto bag = bagOf(*head->get());
    EXPECT_EQ(bag.getString(0x101F000), "head-S1");
    EXPECT_EQ(bag.getString(0x1007000), "S1");
    EXPECT_EQ(bag.getString(0x100A000), "IF");
    const auto rfSwitch = cache.getItem("IF/2/1/W1");
    (*rfSwitch)->refresh();
    // The switch's parent is its head, not the module.
    EXPECT_EQ(bagOf(*rfSwitch->get()).getString(0x100A000), "IF/2/S1");
}

}  // namespace
