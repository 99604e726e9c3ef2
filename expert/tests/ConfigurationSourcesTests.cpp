/*
 * Checks the helpers that derive the Orvel configuration paths from a state directory, and
 * ConfigurationSources, which takes a state root and a driver tree, creates the product
 * configuration file when it is missing, binds a PXI query library, and hands
 * qvjsonconfig::Configuration the file, iterator factory and attribute provider it loads from. The
 * fixture moves the state into a TempRoot with the main directory made, describes PCI devices
 * through a FakeDriverTree, and resets the simulated PXI query library around each test. load()
 * does one complete load-and-save cycle and returns one entry's attributes, so a second call sees
 * what the first one saved.
 */
#include <orvelexpert/ConfigurationSources.h>
#include <qverr/exception.h>
#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/ConfigurationData.h>
#include <qvqpxisim.h>

#include <regex>

#include "../../libs/qvjsonconfig/tests/SyncTestSupport.h"
#include "TestSupport.h"

namespace {

using namespace orvelexperttest;
using OrvelVudEVIExpert::ConfigurationSources;
using qvjsonconfig::test::FakeDriverTree;

// Key under which the present PCI device of these tests appears; its DEV_ field 3D91 and the last
// four SUBSYS digits 4E04 are what the first test expects as device_id and subsystem_id.
constexpr char kRealToken[] = "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/S";

// Every path hangs off the given root: the main directory is root plus /qvtolm/config/qv-orvel,
// and each simulated-device file sits in its own simdev subdirectory; the product and debug files
// differ only by a hyphen in their names.
TEST(OrvelConfigurationPaths, AreBuiltBelowTheSharedStateDirectory) {
    EXPECT_EQ(OrvelVudEVIExpert::mainDirectory("/srv/state"), "/srv/state/qvtolm/config/qv-orvel");
    EXPECT_EQ(OrvelVudEVIExpert::productConfigurationFile("/srv/state"),
              "/srv/state/qvtolm/config/qv-orvel/qvorvel.config");
    EXPECT_EQ(OrvelVudEVIExpert::debugConfigurationFile("/srv/state"),
              "/srv/state/qvtolm/config/qv-orvel/qv-orvel.config");
    EXPECT_EQ(OrvelVudEVIExpert::headDirectory("/srv/state"), "/srv/state/qvtolm/config/qv-orvel/simdev/orvelhead");
    EXPECT_EQ(OrvelVudEVIExpert::switchDirectory("/srv/state"),
              "/srv/state/qvtolm/config/qv-orvel/simdev/orvelrfswitch");
    EXPECT_EQ(OrvelVudEVIExpert::simulatedHeadFile("/srv/state"),
              "/srv/state/qvtolm/config/qv-orvel/simdev/orvelhead/qvsimdev_orvelhead.config");
    EXPECT_EQ(OrvelVudEVIExpert::simulatedSwitchFile("/srv/state"),
              "/srv/state/qvtolm/config/qv-orvel/simdev/orvelrfswitch/qvsimdev_orvelRfSwitch.config");
}

// The no-argument forms use /var/lib as the root, so this test only holds while the process
// environment does not move the state directory.
TEST(OrvelConfigurationPaths, StandardFormUsesTheStandardSharedStateDirectory) {
    // No relocation is set up for this test process.
    EXPECT_EQ(OrvelVudEVIExpert::mainDirectory(), "/var/lib/qvtolm/config/qv-orvel");
    EXPECT_EQ(OrvelVudEVIExpert::headDirectory(), "/var/lib/qvtolm/config/qv-orvel/simdev/orvelhead");
    EXPECT_EQ(OrvelVudEVIExpert::switchDirectory(), "/var/lib/qvtolm/config/qv-orvel/simdev/orvelrfswitch");
}

// A re-rooted state directory with the main directory, a fixture driver
// tree, and the simulated PXI query library this test links.
class OrvelSources : public ::testing::Test {
  protected:
    // The main directory must exist before ConfigurationSources is built, because the last test
    // shows that construction throws without it; the PXI reset clears chassis devices an earlier
    // test added.
    OrvelSources() {
        root_.makeMainDirectory();
        qvqpxisim_reset();
    }
    // Resetting again keeps this test's simulated devices from reaching the next test in the same
    // process.
    ~OrvelSources() override { qvqpxisim_reset(); }

    // Loads and saves the configuration once; returns the stored attributes
    // of `token` and, when asked, its runtime ones.
    qvjsonlh::CppJson load(const std::string& token, qvjsonlh::CppJson* runtime = nullptr) {
        // Status code 0 means the query library was bound; the payload explains any other code.
        ConfigurationSources sources(root_.path(), driver_.root());
        EXPECT_EQ(sources.status().code, 0) << sources.status().payload();
        // save() writes back whatever loading added, which lets later loads and direct file reads
        // see the completed entry.
        qvjsonconfig::Configuration loaded(sources.file(), sources.iteratorFactory(), sources.attributeProvider());
        loaded.save();
        // findEntry gives nullptr when no device has this token; the test then records a failure
        // and returns an empty object, so the caller's key checks fail instead of dereferencing
        // null.
        const qvjsonconfig::DeviceEntry* entry = loaded.data().findEntry(token);
        if (entry == nullptr) {
            ADD_FAILURE() << "no entry " << token;
            return qvjsonlh::CppJson("{}");
        }
        if (runtime != nullptr) {
            *runtime = qvjsonlh::CppJson(qvjsonlh::duplicate(entry->attributes(qvjsonconfig::kRuntimeAttributes)));
        }
        return qvjsonlh::CppJson(qvjsonlh::duplicate(entry->attributes(qvjsonconfig::kStoredAttributes)));
    }

    // The product file under this fixture's root, which tests read and rewrite directly between
    // loads.
    std::string path() const { return OrvelVudEVIExpert::productConfigurationFile(root_.path()); }

    TempRoot root_;
    FakeDriverTree driver_;
};

// Walks the cJSON child list in document order, so comparing the result checks key order as well
// as key names.
std::vector<std::string> keysOf(const cJSON* object) {
    std::vector<std::string> keys;
    for (const cJSON* member = object->child; member != nullptr; member = member->next) keys.push_back(member->string);
    return keys;
}

// Looks up `key` and reads it as a string.
std::string text(const cJSON* object, const char* key) {
    return qvjsonlh::getString(qvjsonlh::getMember(object, key));
}

// Looks up `key` and reads it as a boolean.
bool flag(const cJSON* object, const char* key) { return qvjsonlh::getBool(qvjsonlh::getMember(object, key)); }

// Accepts only lowercase hex inside braces, with version nibble 4 and a variant nibble of 8, 9, a
// or b; an uppercase or unbraced UUID does not match.
bool isBracedUuid(const std::string& value) {
    static const std::regex form("\\{[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\}");
    return std::regex_match(value, form);
}

// The driver device "qv-4" sits on PCI bus 4, and the simulated library reports a device with 4 as
// its first argument and 1, 2 as its last two, which the checks below read back as chassis 1, slot
// 2 and alias PXI1Slot2.
TEST_F(OrvelSources, NewPresentDeviceGetsEveryKeyInProviderOrder) {
    FakeDriverTree::Pci pci;
    pci.bus = 4;
    driver_.addDevice("qv-4", pci);
    qvqpxisim_addDevice(4, 0, 0, 1, 2);

    qvjsonlh::CppJson runtime;
    const qvjsonlh::CppJson stored = load(kRealToken, &runtime);
    // The stored keys must come out in exactly this order, which is the provider's order, not an
    // alphabetical one.
    EXPECT_EQ(keysOf(stored.get()),
              (std::vector<std::string>{"serial_number", "simulated", "debug_session_configuration",
                                        "debug_session_server_is_out_of_process", "device_id", "subsystem_id",
                                        "associated_lo", "associated_lo2", "associated_baseband", "refclk_source",
                                        "associated_aux", "uuid", "alias", "pxi_chassis_number", "pxi_slot_number"}));
    // The five association keys are filled with "<Not Specified>" for a device that has no value
    // for them.
    for (const char* key : {"associated_lo", "associated_lo2", "associated_baseband", "refclk_source", "associated_aux"}) {
        EXPECT_EQ(text(stored.get(), key), "<Not Specified>") << key;
    }
    EXPECT_EQ(text(stored.get(), "serial_number"), pci.serialNumber);
    EXPECT_TRUE(isBracedUuid(text(stored.get(), "uuid"))) << text(stored.get(), "uuid");
    EXPECT_EQ(text(stored.get(), "alias"), "PXI1Slot2");
    EXPECT_EQ(qvjsonlh::getInt32Member(stored.get(), "pxi_chassis_number"), 1);
    EXPECT_EQ(qvjsonlh::getInt32Member(stored.get(), "pxi_slot_number"), 2);
    // 0x3D91 and 0x4E04 are the DEV_ field and the low four hex digits of SUBSYS in kRealToken.
    EXPECT_EQ(qvjsonlh::getUInt32Member(stored.get(), "device_id"), 0x3D91u);
    EXPECT_EQ(qvjsonlh::getUInt32Member(stored.get(), "subsystem_id"), 0x4E04u);
    // is_present, device_matching_token and pci_bus are runtime attributes; they never appear
    // among the stored keys checked above.
    EXPECT_TRUE(flag(runtime.get(), "is_present"));
    EXPECT_FALSE(flag(stored.get(), "simulated"));
    EXPECT_EQ(text(runtime.get(), "device_matching_token"), "qv-4");
    EXPECT_EQ(qvjsonlh::getInt32Member(runtime.get(), "pci_bus"), 4);
}

// The file is edited between two loads as a user would edit it; the second load must keep those
// edits and the first UUID, and with nothing left to add its save must leave the bytes unchanged.
TEST_F(OrvelSources, StoredValuesSurviveAReload) {
    driver_.addDevice("qv-4");
    qvqpxisim_addDevice(4, 0, 0, 1, 2);
    const qvjsonlh::CppJson first = load(kRealToken);

    // A user's choices, written into the file between two loads.
    qvjsonlh::CppJson document(readFile(path()));
    // Entries are stored under "devices", keyed by the device token.
    cJSON* entry = cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(document.get(), "devices"), kRealToken);
    ASSERT_NE(entry, nullptr);
    cJSON_ReplaceItemInObjectCaseSensitive(entry, "associated_lo", cJSON_CreateString("LO-A"));
    cJSON_ReplaceItemInObjectCaseSensitive(entry, "refclk_source", cJSON_CreateString("PXI_CLK"));
    cJSON_ReplaceItemInObjectCaseSensitive(entry, "alias", cJSON_CreateString("mine"));
    writeFile(path(), qvjsonlh::printFormatted(document.get()));
    // Captured after the rewrite, so the final check compares against the exact bytes the user
    // wrote.
    const std::string written = readFile(path());

    const qvjsonlh::CppJson second = load(kRealToken);
    EXPECT_EQ(text(second.get(), "associated_lo"), "LO-A");
    EXPECT_EQ(text(second.get(), "refclk_source"), "PXI_CLK");
    EXPECT_EQ(text(second.get(), "associated_lo2"), "<Not Specified>");
    EXPECT_EQ(text(second.get(), "alias"), "mine");
    // The UUID made on the first load is kept, not generated again.
    EXPECT_EQ(text(second.get(), "uuid"), text(first.get(), "uuid"));
    // Nothing to add: the file is left as the user wrote it.
    EXPECT_EQ(readFile(path()), written);
}

// No PXI device is added for bus 4, so the alias falls back to "qv-orvel1" and chassis and slot
// are both -1.
TEST_F(OrvelSources, DeviceOutsideEveryChassisIsNumberedAfterTheBaseName) {
    driver_.addDevice("qv-4");
    const qvjsonlh::CppJson stored = load(kRealToken);
    EXPECT_EQ(text(stored.get(), "alias"), "qv-orvel1");
    EXPECT_EQ(qvjsonlh::getInt32Member(stored.get(), "pxi_chassis_number"), -1);
    EXPECT_EQ(qvjsonlh::getInt32Member(stored.get(), "pxi_slot_number"), -1);
}

// An entry a user wrote by hand with only the essentials is completed and
// keeps what it held.
TEST_F(OrvelSources, MinimalSimulatedEntryIsCompleted) {
    // 15761 and 19972 are 0x3D91 and 0x4E04 in decimal; the entry lacks serial, UUID, chassis,
    // slot and the association keys, which loading must add.
    writeFile(path(), configuration(R"("SIM:min": {"simulated": true, "alias": "bare", "device_id": 15761,
                                               "subsystem_id": 19972})"));
    qvjsonlh::CppJson runtime;
    const qvjsonlh::CppJson stored = load("SIM:min", &runtime);
    EXPECT_EQ(text(stored.get(), "alias"), "bare");
    EXPECT_EQ(qvjsonlh::getUInt32Member(stored.get(), "device_id"), 15761u);
    EXPECT_EQ(qvjsonlh::getUInt32Member(stored.get(), "subsystem_id"), 19972u);
    EXPECT_EQ(text(stored.get(), "serial_number"), "");
    EXPECT_TRUE(isBracedUuid(text(stored.get(), "uuid")));
    EXPECT_EQ(qvjsonlh::getInt32Member(stored.get(), "pxi_chassis_number"), -1);
    EXPECT_EQ(qvjsonlh::getInt32Member(stored.get(), "pxi_slot_number"), -1);
    EXPECT_EQ(text(stored.get(), "associated_baseband"), "<Not Specified>");
    // The simulated entry counts as present even though the driver tree holds no device for it.
    EXPECT_TRUE(flag(runtime.get(), "is_present"));
    // The completion was written back.
    EXPECT_NE(readFile(path()).find("<Not Specified>"), std::string::npos);
}

// With the query library linked, binding succeeds and both the library handle and the iterator
// factory are set.
TEST_F(OrvelSources, BindTheLinkedQueryLibrary) {
    ConfigurationSources sources(root_.path(), driver_.root());
    EXPECT_EQ(sources.status().code, 0);
    EXPECT_NE(sources.pxiLibrary(), nullptr);
    EXPECT_NE(sources.iteratorFactory(), nullptr);
}

// The inner scope ends both objects before the file is read, and the file already exists right
// after construction, before anything is loaded.
TEST_F(OrvelSources, CreateTheProductFileWhenMissing) {
    {
        ConfigurationSources sources(root_.path(), driver_.root());
        EXPECT_TRUE(fileExists(path()));
        qvjsonconfig::Configuration loaded(sources.file(), sources.iteratorFactory(), sources.attributeProvider());
        EXPECT_TRUE(loaded.data().entries().empty());
    }
    // A created file holds the empty configuration, with no device entries.
    EXPECT_EQ(readFile(path()), configuration(""));
}

TEST(OrvelConfigurationSources, MissingDirectoryFailsWithResourceNotFound) {
    TempRoot root;
    // Without makeMainDirectory the constructor throws code -52006, and it does not create the
    // directory on the way.
    EXPECT_EQ(thrownCode([&] { ConfigurationSources sources(root.path()); }), -52006);
    EXPECT_FALSE(fileExists(OrvelVudEVIExpert::mainDirectory(root.path())));
}

}  // namespace
