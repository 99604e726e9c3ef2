// Loads through the whole provider chain the product gives its main
// configuration, over present devices and an in-memory PXI query library.
#include <qvjsonconfig/AliasFactory.h>
#include <qvjsonconfig/AttributeProviders.h>
#include <qvjsonconfig/Configuration.h>
#include <qvqpxi/testing/FakeQPXILibrary.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "PolicyTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using qvqpxi::testing::FakeQPXILibrary;

// The providers of the main configuration, in the product's order.
class MainConfigurationProviders : public CompositeAttributeProvider {
  public:
    // Each addProvider call fixes where that provider's members fall in a new entry: the first
    // test expects stored members from serial_number through pxi_slot_number in exactly this
    // order. Runtime members, such as is_present and interface_path, appear in a separate object
    // in the same relative order. Moving a call reorders both lists.
    explicit MainConfigurationProviders(const qvqpxi::QPXILibrary* library)
        : aliasFactory_(library, "qv-orvel"), alias_(aliasFactory_), pxi_(library) {
        addProvider(serialNumber_);
        addProvider(isSimulatedAndIsPresent_);
        addProvider(interfacePath_);
        addProvider(debugSession_);
        addProvider(pci_);
        // The five association providers are added in array order, which keeps associated_lo
        // through associated_aux next to each other in the stored object.
        for (auto& association : associations_) addProvider(association);
        addProvider(uuid_);
        addProvider(alias_);
        addProvider(pxi_);
        addProvider(deviceMatchingToken_);
    }

  private:
    // This must stay declared above alias_, because alias_ is constructed from it. Moving it below
    // would hand alias_ a factory that has not been constructed yet.
    PXIAliasFactory aliasFactory_;
    SerialNumberAttributeProvider serialNumber_;
    IsSimulatedAndIsPresentAttributeProvider isSimulatedAndIsPresent_;
    InterfacePathAttributeProvider interfacePath_;
    DebugSessionAttributeProvider debugSession_;
    PCIAttributeProvider pci_;
    // Each pair gives a member name and the value a new module stores for it; the first test sees
    // "<Not Specified>" in all five.
    GenericFileBackedAttributeProvider<std::string> associations_[5] = {
        {"associated_lo", "<Not Specified>"},
        {"associated_lo2", "<Not Specified>"},
        {"associated_baseband", "<Not Specified>"},
        {"refclk_source", "<Not Specified>"},
        {"associated_aux", "<Not Specified>"}};
    UUIDAttributeProvider uuid_;
    AliasAttributeProvider alias_;
    PXIAttributeProvider pxi_;
    DeviceMatchingTokenAttributeProvider deviceMatchingToken_;
};

// Matches lower-case, brace-wrapped version-4 UUID text: the fixed 4 and the [89ab] nibble pin the
// version and variant fields.
const std::regex kUUIDText("\\{[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\}");

// The three tokens differ only in the trailing /5, /6 and /7, and the tests pair them with buses
// 5, 6 and 7 respectively.
const std::string kTokenA = "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/5";
const std::string kTokenB = "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/6";
const std::string kTokenC = "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/7";

// Collects the object's key names in stored order, so tests can check both which members exist and
// where they sit.
std::vector<std::string> memberNames(const cJSON* object) {
    std::vector<std::string> names;
    const cJSON* member = nullptr;
    cJSON_ArrayForEach(member, object) names.emplace_back(member->string);
    return names;
}

// Reads only from the stored attributes; runtime values go through numberOf with
// kRuntimeAttributes.
std::string stringOf(const DeviceEntry& entry, const char* name) {
    return getEntryString(entry, name, kStoredAttributes);
}

// Defaults to the stored attributes; pass kRuntimeAttributes to read values such as
// pci_link_width.
int numberOf(const DeviceEntry& entry, const char* name, int kind = kStoredAttributes) {
    return qvjsonlh::getInt32Member(entry.attributes(kind), name);
}

class ProviderChainLoadTest : public ::testing::Test {
  protected:
    // path_ is declared before file_ and so is built first; file_ takes path_.c_str(), so swapping
    // their declarations would open an empty path.
    ProviderChainLoadTest() : path_(dir_.file("qvorvel.config")), file_(path_.c_str(), true) {
        library_.addDevice(5, 0, 0, 1, 2);  // A: chassis 1, slot 2; B (bus 6) is in no chassis
        library_.addDevice(7, 0, 0, 1, 2);  // C: another module reported in the same slot
    }
    // Runs after every test, while providers_ and library_ still exist, and requires the fake
    // library to report no bad closes.
    ~ProviderChainLoadTest() override { EXPECT_EQ(library_.badCloses(), 0); }

    // Loads and saves with `devices` present and the chain over `library`.
    std::unique_ptr<Configuration> load(const std::vector<PciDevice>& devices,
                                        const qvqpxi::QPXILibrary* library) {
        // Each call replaces providers_, destroying the chain that an earlier Configuration was
        // built over. The later tests therefore let the previous Configuration go out of scope, or
        // reset it, before loading again.
        providers_ = std::make_unique<MainConfigurationProviders>(library);
        // An empty vector means no device is present; the absent-device tests rely on this.
        PciIterator iterator(devices);
        return std::make_unique<Configuration>(file_, iterator, *providers_);
    }
    std::unique_ptr<Configuration> load(const std::vector<PciDevice>& devices) {
        return load(devices, &library_);
    }

    // Declared first, so it is destroyed last: file_ is closed before the temporary directory goes
    // away.
    TempDir dir_;
    std::string path_;
    LockableFile file_;
    FakeQPXILibrary library_;
    // Declared after library_, so the chain, which holds a pointer to library_, is destroyed
    // before the fake library.
    std::unique_ptr<MainConfigurationProviders> providers_;
};

TEST_F(ProviderChainLoadTest, ANewModuleReceivesEveryMemberInTheDocumentsOrder) {
    // A on bus 5 is known to the fake library, while B on bus 6 is not, so one load covers both
    // alias paths.
    auto configuration = load({pciDevice(kTokenA, 5), pciDevice(kTokenB, 6)});
    const DeviceEntry& a = configuration->data().getEntry(kTokenA);
    EXPECT_EQ(memberNames(a.attributes(kStoredAttributes)),
              (std::vector<std::string>{"serial_number", "simulated", "debug_session_configuration",
                                        "debug_session_server_is_out_of_process", "device_id", "subsystem_id",
                                        "associated_lo", "associated_lo2", "associated_baseband",
                                        "refclk_source", "associated_aux", "uuid", "alias",
                                        "pxi_chassis_number", "pxi_slot_number"}));
    EXPECT_EQ(
        memberNames(a.attributes(kRuntimeAttributes)),
        (std::vector<std::string>{"is_present", "interface_path", "pci_bus", "pci_device", "pci_function",
                                  "pci_link_width", "pci_max_link_width", "device_matching_token"}));

    // The UUID is random, so it is captured here and spliced into the expected text below.
    const std::string uuid = stringOf(a, "uuid");
    EXPECT_TRUE(std::regex_match(uuid, kUUIDText)) << uuid;
    // 15761 is 0x3D91 and 19972 is 0x4E04, matching DEV_3D91 and the low half of SUBSYS_7F3A4E04
    // in the token. The alias PXI1Slot2 comes from chassis 1, slot 2.
    EXPECT_EQ(compact(a.attributes(kStoredAttributes)),
              R"({"serial_number":"SN-5","simulated":false,"debug_session_configuration":1,)"
              R"("debug_session_server_is_out_of_process":false,"device_id":15761,"subsystem_id":19972,)"
              R"("associated_lo":"<Not Specified>","associated_lo2":"<Not Specified>",)"
              R"("associated_baseband":"<Not Specified>","refclk_source":"<Not Specified>",)"
              R"("associated_aux":"<Not Specified>","uuid":")" +
                  uuid + R"(","alias":"PXI1Slot2","pxi_chassis_number":1,"pxi_slot_number":2})");
    // The bus number 5 reappears in pci_bus, in the interface path and in the matching token
    // "qv-5".
    EXPECT_EQ(compact(a.attributes(kRuntimeAttributes)),
              R"({"is_present":true,"interface_path":"/proc/driver/qv/qv-5/deviceInterfaces/drover_qv4711k",)"
              R"("pci_bus":5,"pci_device":0,"pci_function":0,"pci_link_width":4,"pci_max_link_width":8,)"
              R"("device_matching_token":"qv-5"})");

    // Not in a chassis: a numbered alias and -1 locations.
    const DeviceEntry& b = configuration->data().getEntry(kTokenB);
    // B has no chassis location, so it takes the first numbered alias.
    EXPECT_EQ(stringOf(b, "alias"), "qv-orvel1");
    EXPECT_EQ(numberOf(b, "pxi_chassis_number"), -1);
    EXPECT_EQ(numberOf(b, "pxi_slot_number"), -1);
    // Each module gets its own UUID.
    EXPECT_NE(stringOf(b, "uuid"), uuid);

    // The file holds exactly what was built.
    EXPECT_EQ(readFile(path_), qvjsonlh::printFormatted(configuration->data().document()));
    EXPECT_EQ(library_.openHandles(), 1u) << "only the provider's session stays open";
}

TEST_F(ProviderChainLoadTest, UUIDAndAliasAreGivenOnceAndAnUnchangedLoadWritesNothing) {
    std::string uuid;
    std::string text;
    {
        auto configuration = load({pciDevice(kTokenA, 5)});
        uuid = stringOf(configuration->data().getEntry(kTokenA), "uuid");
        // This text is the saved form after the first load, used as the baseline for the
        // no-rewrite check.
        text = readFile(path_);
    }
    // Mark the file: an unchanged load must not rewrite it.
    writeFile(path_, text + "\n");
    {
        auto configuration = load({pciDevice(kTokenA, 5)});
        EXPECT_EQ(readFile(path_), text + "\n");
        EXPECT_EQ(stringOf(configuration->data().getEntry(kTokenA), "uuid"), uuid);
    }
    // Moved out of its chassis: the location follows, the alias and UUID stay.
    FakeQPXILibrary elsewhere;
    {
        // The empty fake knows no devices, so A's location becomes -1 while its alias and UUID are
        // kept.
        auto configuration = load({pciDevice(kTokenA, 5)}, &elsewhere);
        const DeviceEntry& a = configuration->data().getEntry(kTokenA);
        EXPECT_EQ(stringOf(a, "alias"), "PXI1Slot2");
        EXPECT_EQ(stringOf(a, "uuid"), uuid);
        EXPECT_EQ(numberOf(a, "pxi_chassis_number"), -1);
        EXPECT_EQ(numberOf(a, "pxi_slot_number"), -1);
    }
    // Absent: everything stored stays, the runtime attributes say so.
    {
        // This load runs against library_ again, restoring the stored location to 1 and 2. Without
        // it, the absent load below would see the -1 left by the load above.
        auto configuration = load({pciDevice(kTokenA, 5)});
        configuration.reset();
        configuration = load({});
        const DeviceEntry& a = configuration->data().getEntry(kTokenA);
        EXPECT_EQ(stringOf(a, "alias"), "PXI1Slot2");
        EXPECT_EQ(stringOf(a, "uuid"), uuid);
        EXPECT_EQ(stringOf(a, "serial_number"), "SN-5");
        EXPECT_EQ(numberOf(a, "pxi_chassis_number"), 1);
        EXPECT_EQ(numberOf(a, "pxi_slot_number"), 2);
        // For an absent device the runtime values fall back to empty strings, zeros and -1 link
        // widths.
        EXPECT_EQ(compact(a.attributes(kRuntimeAttributes)),
                  R"({"is_present":false,"interface_path":"","pci_bus":0,"pci_device":0,"pci_function":0,)"
                  R"("pci_link_width":-1,"pci_max_link_width":-1,"device_matching_token":""})");
    }
}

TEST_F(ProviderChainLoadTest, WithoutThePXIQueryLibraryModulesAreNumberedAndAtMinusOne) {
    // With no library, no chassis is known, so both modules are numbered in device order.
    auto configuration = load({pciDevice(kTokenA, 5), pciDevice(kTokenB, 6)}, nullptr);
    const DeviceEntry& a = configuration->data().getEntry(kTokenA);
    const DeviceEntry& b = configuration->data().getEntry(kTokenB);
    EXPECT_EQ(stringOf(a, "alias"), "qv-orvel1");
    EXPECT_EQ(stringOf(b, "alias"), "qv-orvel2");
    for (const DeviceEntry* entry : {&a, &b}) {
        EXPECT_EQ(numberOf(*entry, "pxi_chassis_number"), -1);
        EXPECT_EQ(numberOf(*entry, "pxi_slot_number"), -1);
    }
    // Confirms the fixture's library was never touched.
    EXPECT_EQ(library_.sessionsOpened(), 0);
}

// Alias numbers are compared without regard to letter case, so 1, 2 and 5 are taken by B, X and Y.
TEST_F(ProviderChainLoadTest, ManyNewModulesAreNumberedAroundTheAliasesOfKnownDevices) {
    // Absent devices hold some numbers in other letters; one known module
    // is present again and keeps its number.
    writeFile(path_, R"({"version": 1, "devices": {
        "X": {"alias": "QV-ORVEL2", "simulated": false},
        "Y": {"alias": "qv-orvel5", "simulated": false},
        ")" + kTokenB + R"(": {"alias": "Qv-Orvel1", "simulated": false}}})");
    std::vector<PciDevice> devices;
    for (int i = 0; i < 40; ++i) {
        devices.push_back(pciDevice("PCI:NEW/" + std::to_string(i), 10 + i));
        // B is inserted after new module 20, so one known module sits among the new ones.
        if (i == 20) devices.push_back(pciDevice(kTokenB, 6));
    }
    auto configuration = load(devices, nullptr);
    std::vector<std::string> expected;
    // Builds the forty expected aliases, starting at 3 and skipping 5: qv-orvel3, 4, 6, 7, and so
    // on through 42.
    for (int n = 3; static_cast<int>(expected.size()) < 40; ++n) {
        if (n != 5) expected.push_back("qv-orvel" + std::to_string(n));
    }
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(stringOf(configuration->data().getEntry("PCI:NEW/" + std::to_string(i)), "alias"), expected[i])
            << "module " << i;
    }
    // B keeps its stored alias with its original letter case and uses up no new number.
    EXPECT_EQ(stringOf(configuration->data().getEntry(kTokenB), "alias"), "Qv-Orvel1");
    // The test expects no alias index once loading has finished.
    EXPECT_EQ(configuration->data().aliasIndex(), nullptr) << "the index lives only while the data loads";
}

TEST_F(ProviderChainLoadTest, StoredMembersInAnyLetterCaseAreUpdatedInPlaceAndAliasesStayUnique) {
    // Two absent devices hold the PXI alias and its first number in lower
    // case; A was stored with a serial number member in other letters.
    writeFile(path_,
              R"({"version": 1, "oldest_compatible_version": 1, "devices": {
        ")" + kTokenA +
                  R"(": {"Serial_Number": "old", "uuid": "{kept}", "alias": "Bench", "simulated": false},
        "X": {"alias": "pxi1slot2", "simulated": false},
        "Y": {"alias": "pxi1slot2_1", "simulated": false}}})");
    // C sits in the same chassis slot as A in the fake library.
    PciDevice c = pciDevice(kTokenC, 7);
    // 0xFFFFFFFF as the link width must read back as -1, while the maximum width stays 8.
    c.bus["pcieLinkWidth"] = 0xFFFFFFFF;  // the driver does not know the width
    auto configuration = load({pciDevice(kTokenA, 5), c});

    const DeviceEntry& a = configuration->data().getEntry(kTokenA);
    const std::vector<std::string> names = memberNames(a.attributes(kStoredAttributes));
    // The differently cased member is replaced in place, keeping its front position, and its value
    // is refreshed from the device.
    EXPECT_EQ(names.front(), "serial_number");
    EXPECT_EQ(std::count(names.begin(), names.end(), "serial_number"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Serial_Number"), 0);
    EXPECT_EQ(stringOf(a, "serial_number"), "SN-5");
    EXPECT_EQ(stringOf(a, "uuid"), "{kept}");
    EXPECT_EQ(stringOf(a, "alias"), "Bench");

    const DeviceEntry& newModule = configuration->data().getEntry(kTokenC);
    // pxi1slot2 and pxi1slot2_1 are held in lower case, so the case-insensitive check skips past
    // them and C gets suffix _2. A keeps Bench, so it takes none of these aliases.
    EXPECT_EQ(stringOf(newModule, "alias"), "PXI1Slot2_2");
    EXPECT_EQ(numberOf(newModule, "pci_link_width", kRuntimeAttributes), -1);
    EXPECT_EQ(numberOf(newModule, "pci_max_link_width", kRuntimeAttributes), 8);
}

TEST_F(ProviderChainLoadTest, ModulesFoundInOneLoadDoNotShareAnAlias) {
    auto configuration = load({pciDevice(kTokenA, 5), pciDevice(kTokenC, 7)});
    EXPECT_EQ(stringOf(configuration->data().getEntry(kTokenA), "alias"), "PXI1Slot2");
    // A and C report the same chassis and slot, so the second module found gets the _1 suffix.
    EXPECT_EQ(stringOf(configuration->data().getEntry(kTokenC), "alias"), "PXI1Slot2_1");
}

TEST_F(ProviderChainLoadTest, AbsentDevicesCountAsPresentOnlyWhenSimulated) {
    writeFile(path_, R"({"version": 1, "devices": {"SIM:1": {"alias": "Sim1", "simulated": true},
                                                    "OLD": {"alias": "Old", "simulated": false}}})");
    auto configuration = load({});
    // Only the simulated entry counts as present when no devices are given.
    EXPECT_EQ(configuration->data().getEntry("SIM:1").getBool("is_present", kRuntimeAttributes),
              std::optional<bool>(true));
    EXPECT_EQ(configuration->data().getEntry("OLD").getBool("is_present", kRuntimeAttributes),
              std::optional<bool>(false));
    // No alias is made for an absent device, and its identity is recorded as 0.
    EXPECT_EQ(stringOf(configuration->data().getEntry("SIM:1"), "alias"), "Sim1");
    // The test expects device_id 0 for an absent entry.
    EXPECT_EQ(numberOf(configuration->data().getEntry("SIM:1"), "device_id"), 0);
}

TEST_F(ProviderChainLoadTest, AWronglyTypedMemberFailsTheLoadAndLeavesTheFile) {
    // "simulated" is stored as a string rather than a boolean.
    const std::string text = R"({"version": 1, "devices": {"SIM:1": {"alias": "Sim1", "simulated": "yes"}}})";
    writeFile(path_, text);
    // The load is expected to raise error code -52004, and the check below confirms the file text
    // is left untouched.
    EXPECT_EQ(expectQverr([&] { load({}); }).code(), -52004);
    EXPECT_EQ(readFile(path_), text);
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
