/*
 * Tests of the attribute providers, which fill a stored attribute object and a runtime one for a
 * device that may be absent (a null iterator). Each case goes through run, which parses both
 * texts, calls provide once and prints both trees compactly, so an expected text also fixes the
 * order of members and the letter case of keys. Tables cover the single providers, the composite,
 * and the PXI provider. The PXI tests share a fixture whose fake library counts handles and
 * sessions. Failures are checked by the code that expectQverr reports, and out-of-range numbers by
 * boost's overflow exceptions.
 */
#include <qvjsonconfig/AttributeProviders.h>
#include <qvqpxi/testing/FakeQPXILibrary.h>

#include <boost/numeric/conversion/cast.hpp>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "PolicyTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using qvqpxi::testing::FakeQPXILibrary;
using Function = FakeQPXILibrary::Function;

// Both attribute texts after a run, printed without formatting, so that equality also checks where
// a member was put.
struct Provided {
    std::string stored;
    std::string runtime;
};

// Runs `provider` over attribute objects parsed from the texts given and
// returns them, printed unformatted.
Provided run(AttributeProviderInterface& provider, const DeviceIteratorInterface* device,
             const std::string& stored, const std::string& runtime = "{}",
             const ConfigurationData& data = ConfigurationData()) {
    qvjsonlh::CppJson storedTree(stored);
    qvjsonlh::CppJson runtimeTree(runtime);
    // The provider changes both trees in place; runtime defaults to an empty object and data to a
    // default-built ConfigurationData.
    provider.provide(device, data, storedTree.get(), runtimeTree.get());
    return {compact(storedTree.get()), compact(runtimeTree.get())};
}

// Braces around lowercase hex groups of 8-4-4-4-12 digits, with version digit 4 and a variant
// digit of 8, 9, a or b.
const std::regex kUUIDText("\\{[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\}");

// The "uuid" text of a stored object, printed unformatted.
std::string uuidOf(const std::string& stored) {
    qvjsonlh::CppJson tree(stored);
    const cJSON* uuid = cJSON_GetObjectItemCaseSensitive(tree.get(), "uuid");
    // A missing or non-string uuid gives an empty text, which then fails the regex match.
    return cJSON_IsString(uuid) ? uuid->valuestring : std::string();
}

// ---- single providers ----------------------------------------------------------------------

TEST(FileBackedAttributes, TheDefaultIsAppendedOnlyWhenTheKeyIsMissingInAnyLetterCase) {
    GenericFileBackedAttributeProvider<std::string> lo("associated_lo", "<Not Specified>");
    GenericFileBackedAttributeProvider<unsigned int> subsystem("subsystem_id", 0);
    GenericFileBackedAttributeProvider<bool> simulated("simulated", false);
    DebugSessionAttributeProvider debug;
    struct Case {
        AttributeProviderInterface* provider;
        std::string before;
        std::string after;
    };
    // A key found in any letter case, holding any type, stops the default: "Associated_LO" and the
    // number 5 are both kept as they stand. Defaults go after the existing members, as in
    // {"x":1,"associated_lo":...}.
    const Case cases[] = {
        {&lo, R"({})", R"({"associated_lo":"<Not Specified>"})"},
        {&lo, R"({"x":1})", R"({"x":1,"associated_lo":"<Not Specified>"})"},
        {&lo, R"({"Associated_LO":"LO-2"})", R"({"Associated_LO":"LO-2"})"},
        {&lo, R"({"associated_lo":5})", R"({"associated_lo":5})"},
        {&subsystem, R"({})", R"({"subsystem_id":0})"},
        {&subsystem, R"({"subsystem_id":20000})", R"({"subsystem_id":20000})"},
        {&simulated, R"({})", R"({"simulated":false})"},
        {&simulated, R"({"SIMULATED":true})", R"({"SIMULATED":true})"},
        {&debug, R"({})",
         R"({"debug_session_configuration":1,"debug_session_server_is_out_of_process":false})"},
        {&debug, R"({"debug_session_server_is_out_of_process":true})",
         R"({"debug_session_server_is_out_of_process":true,"debug_session_configuration":1})"},
    };
    const PciIterator device({pciDevice("PCI:A", 5)});
    for (const Case& c : cases) {
        // Every case runs both without and with a device, so these providers must ignore it and
        // leave the runtime object empty.
        for (const DeviceIteratorInterface* withDevice :
             {static_cast<const DeviceIteratorInterface*>(nullptr),
              static_cast<const DeviceIteratorInterface*>(&device)}) {
            const Provided result = run(*c.provider, withDevice, c.before);
            EXPECT_EQ(result.stored, c.after) << "from " << c.before;
            EXPECT_EQ(result.runtime, "{}");
        }
    }
    // A stored text that is not an object, such as 5, fails with -52004.
    EXPECT_EQ(expectQverr([&] { run(lo, nullptr, "5"); }).code(), -52004);
}

TEST(SerialNumberAttribute, FollowsTheHardwareAndIsReplacedInPlace) {
    struct Case {
        const char* what;
        bool present;
        std::string property;  // the device property, terminator included
        std::string before;
        std::string after;
    };
    // The property is read up to its first NUL, so "AB\0CD\0" gives "AB". With a device present,
    // the value replaces any stored one in place under the lower-case key. Without one, a stored
    // value is kept, and a missing one becomes "".
    const Case cases[] = {
        {"new present device", true, std::string("SN-5\0", 5), R"({})", R"({"serial_number":"SN-5"})"},
        {"replaced at every load", true, std::string("SN-5\0", 5), R"({"serial_number":"SN-4","x":1})",
         R"({"serial_number":"SN-5","x":1})"},
        {"replaced in place in another letter case", true, std::string("SN-5\0", 5),
         R"({"a":1,"Serial_Number":"old","b":2})", R"({"a":1,"serial_number":"SN-5","b":2})"},
        {"up to the first NUL", true, std::string("AB\0CD\0", 6), R"({})", R"({"serial_number":"AB"})"},
        {"an empty text replaces too", true, std::string("\0", 1), R"({"serial_number":"SN-4"})",
         R"({"serial_number":""})"},
        {"an empty property", true, "", R"({})", R"({"serial_number":""})"},
        {"absent device without one", false, "", R"({"x":1})", R"({"x":1,"serial_number":""})"},
        {"absent device keeps its own", false, "", R"({"SERIAL_NUMBER":"SN-4"})",
         R"({"SERIAL_NUMBER":"SN-4"})"},
    };
    SerialNumberAttributeProvider provider;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PciDevice device = pciDevice("PCI:A", 5);
        // A fresh device for each case, so that one case's property cannot reach the next.
        device.properties["serialNumber"] = c.property;
        const PciIterator iterator({device});
        EXPECT_EQ(run(provider, c.present ? &iterator : nullptr, c.before).stored, c.after);
    }
    PciDevice without = pciDevice("PCI:A", 5);
    // With no properties at all, the serial number is missing rather than empty, and the provider
    // fails with -52006 instead of writing "".
    without.properties.clear();
    const PciIterator iterator({without});
    EXPECT_EQ(expectQverr([&] { run(provider, &iterator, "{}"); }).code(), -52006);
}

TEST(IsSimulatedAndIsPresentAttributes, APresentOrSimulatedDeviceIsPresent) {
    struct Case {
        bool present;
        std::string storedBefore;
        std::string runtimeBefore;
        std::string storedAfter;
        std::string runtimeAfter;
    };
    // is_present is true when a device is given, or when a stored "simulated" is true in any
    // letter case. A missing "simulated" is appended as false. A non-boolean "simulated" is kept
    // when a device is present. A stale runtime "IS_PRESENT" is replaced in place under the
    // lower-case key.
    const Case cases[] = {
        {true, R"({})", R"({})", R"({"simulated":false})", R"({"is_present":true})"},
        {false, R"({})", R"({})", R"({"simulated":false})", R"({"is_present":false})"},
        {false, R"({"Simulated":true})", R"({})", R"({"Simulated":true})", R"({"is_present":true})"},
        {true, R"({"simulated":"yes"})", R"({})", R"({"simulated":"yes"})", R"({"is_present":true})"},
        {true, R"({})", R"({"x":1,"IS_PRESENT":false})", R"({"simulated":false})",
         R"({"x":1,"is_present":true})"},
    };
    IsSimulatedAndIsPresentAttributeProvider provider;
    const PciIterator device({pciDevice("PCI:A", 5)});
    for (const Case& c : cases) {
        const Provided result = run(provider, c.present ? &device : nullptr, c.storedBefore, c.runtimeBefore);
        EXPECT_EQ(result.stored, c.storedAfter) << c.storedBefore;
        EXPECT_EQ(result.runtime, c.runtimeAfter) << c.storedBefore;
    }
    // The non-boolean "simulated" that a present device lets pass is an error without one, and so
    // is a runtime text that is an array.
    EXPECT_EQ(expectQverr([&] { run(provider, nullptr, R"({"simulated":"yes"})"); }).code(), -52004);
    EXPECT_EQ(expectQverr([&] { run(provider, &device, "{}", "[]"); }).code(), -52004);
}

TEST(PCIAttributes, TheIdentityIsRecordedOnceAndTheLocationAtEveryLoad) {
    struct Case {
        const char* what;
        bool present;
        std::uint32_t linkWidth;
        std::string storedBefore;
        std::string runtimeBefore;
        std::string storedAfter;
        std::string runtimeAfter;
    };
    // The identity (device_id, subsystem_id) is kept once stored, but one half is completed from
    // the device. In that case, Device_ID 7 is overwritten in place as device_id, and subsystem_id
    // is appended. The location goes to runtime on every run. Without a device, it is 0 for bus,
    // device and function and -1 for both widths. A link width of 0xFFFFFFFF reads as -1, and
    // 0x80000000 keeps its bits as -2147483648.
    const Case cases[] = {
        {"present device", true, 4, R"({})", R"({})", R"({"device_id":15761,"subsystem_id":19972})",
         R"({"pci_bus":5,"pci_device":3,"pci_function":1,"pci_link_width":4,"pci_max_link_width":8})"},
        {"absent device", false, 4, R"({})", R"({})", R"({"device_id":0,"subsystem_id":0})",
         R"({"pci_bus":0,"pci_device":0,"pci_function":0,"pci_link_width":-1,"pci_max_link_width":-1})"},
        {"identity kept once recorded", true, 4, R"({"device_id":0,"subsystem_id":0})", R"({})",
         R"({"device_id":0,"subsystem_id":0})",
         R"({"pci_bus":5,"pci_device":3,"pci_function":1,"pci_link_width":4,"pci_max_link_width":8})"},
        {"half an identity is completed in place", true, 4, R"({"Device_ID":7,"x":1})", R"({})",
         R"({"device_id":15761,"x":1,"subsystem_id":19972})",
         R"({"pci_bus":5,"pci_device":3,"pci_function":1,"pci_link_width":4,"pci_max_link_width":8})"},
        {"without a device a stored product id is kept", false, 4, R"({"subsystem_id":30001,"x":1})", R"({})",
         R"({"subsystem_id":30001,"x":1,"device_id":0})",
         R"({"pci_bus":0,"pci_device":0,"pci_function":0,"pci_link_width":-1,"pci_max_link_width":-1})"},
        {"without a device a stored device id is kept", false, 4, R"({"Device_ID":7})", R"({})",
         R"({"Device_ID":7,"subsystem_id":0})",
         R"({"pci_bus":0,"pci_device":0,"pci_function":0,"pci_link_width":-1,"pci_max_link_width":-1})"},
        {"an unknown link width is -1", true, 0xFFFFFFFF, R"({"device_id":1,"subsystem_id":2})", R"({})",
         R"({"device_id":1,"subsystem_id":2})",
         R"({"pci_bus":5,"pci_device":3,"pci_function":1,"pci_link_width":-1,"pci_max_link_width":8})"},
        {"a width past the signed range keeps its bits", true, 0x80000000,
         R"({"device_id":1,"subsystem_id":2})", R"({})", R"({"device_id":1,"subsystem_id":2})",
         R"({"pci_bus":5,"pci_device":3,"pci_function":1,"pci_link_width":-2147483648,"pci_max_link_width":8})"},
        {"a second run replaces in place", true, 4, R"({"device_id":1,"subsystem_id":2})",
         R"({"is_present":true,"pci_bus":0,"pci_device":0,"pci_function":0,"pci_link_width":-1,"pci_max_link_width":-1})",
         R"({"device_id":1,"subsystem_id":2})",
         R"({"is_present":true,"pci_bus":5,"pci_device":3,"pci_function":1,"pci_link_width":4,"pci_max_link_width":8})"},
    };
    PCIAttributeProvider provider;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PciDevice device = pciDevice("PCI:A", 5, 3, 1);
        // Only the current link width varies per case; the max width of 8 comes from pciDevice.
        device.bus["pcieLinkWidth"] = c.linkWidth;
        const PciIterator iterator({device});
        const Provided result =
            run(provider, c.present ? &iterator : nullptr, c.storedBefore, c.runtimeBefore);
        EXPECT_EQ(result.stored, c.storedAfter);
        EXPECT_EQ(result.runtime, c.runtimeAfter);
    }
    PciDevice device = pciDevice("PCI:A", 5);
    // Without pcieMaxLinkWidth on the bus, the provider fails with -52006.
    device.bus.erase("pcieMaxLinkWidth");
    const PciIterator iterator({device});
    EXPECT_EQ(expectQverr([&] { run(provider, &iterator, "{}"); }).code(), -52006);
}

TEST(UUIDAttribute, ARandomUUIDIsGivenOnceAndNeverChanged) {
    UUIDAttributeProvider provider;
    // Two runs over objects without a uuid must produce different well-formed values, so the value
    // is generated each time and not fixed.
    const std::string first = uuidOf(run(provider, nullptr, R"({"x":1})").stored);
    const std::string second = uuidOf(run(provider, nullptr, R"({})").stored);
    EXPECT_TRUE(std::regex_match(first, kUUIDText)) << first;
    EXPECT_TRUE(std::regex_match(second, kUUIDText)) << second;
    EXPECT_NE(first, second);
    // Position 0 shows the uuid was appended after the existing member, not put first.
    EXPECT_EQ(run(provider, nullptr, R"({"x":1})").stored.find(R"({"x":1,"uuid":")"), 0u);

    const PciIterator device({pciDevice("PCI:A", 5)});
    // Any stored uuid is kept, even when a device is present: another letter case, an empty text,
    // or a number.
    for (const char* kept : {R"({"uuid":"{mine}"})", R"({"UUID":""})", R"({"uuid":5})"}) {
        EXPECT_EQ(run(provider, &device, kept).stored, kept);
    }
}

// Counts the calls to makeAlias and keeps the address of the data it was given; the members are
// mutable because makeAlias is const.
class CountingAliasFactory final : public AliasFactoryInterface {
  public:
    std::string makeAlias(const DeviceIteratorInterface& device,
                          const ConfigurationData& data) const override {
        ++calls;
        lastData = &data;
        return "alias-of-" + device.token();
    }
    mutable int calls = 0;
    mutable const ConfigurationData* lastData = nullptr;
};

TEST(AliasAttribute, OnlyAPresentDeviceWithoutAliasGetsOne) {
    CountingAliasFactory factory;
    AliasAttributeProvider provider(factory);
    const PciIterator device({pciDevice("PCI:A", 5)});
    const ConfigurationData data;

    // No device, or an alias stored in any letter case, means the factory is never called.
    EXPECT_EQ(run(provider, nullptr, R"({"x":1})").stored, R"({"x":1})");
    EXPECT_EQ(factory.calls, 0);
    EXPECT_EQ(run(provider, &device, R"({"Alias":"Mine"})").stored, R"({"Alias":"Mine"})");
    EXPECT_EQ(factory.calls, 0);
    EXPECT_EQ(run(provider, &device, R"({"x":1})", "{}", data).stored, R"({"x":1,"alias":"alias-of-PCI:A"})");
    EXPECT_EQ(factory.calls, 1);
    // The same address shows the factory got the very ConfigurationData passed to run.
    EXPECT_EQ(factory.lastData, &data);
}

TEST(DeviceAttributes, InterfacePathAndMatchingTokenComeFromThePresentDevice) {
    InterfacePathAttributeProvider path;
    DeviceMatchingTokenAttributeProvider token;
    const PciIterator device({pciDevice("PCI:A", 5)});
    // Both values go to the runtime object and are empty texts without a device.
    EXPECT_EQ(run(path, &device, "{}").runtime,
              R"({"interface_path":"/proc/driver/qv/qv-5/deviceInterfaces/drover_qv4711k"})");
    EXPECT_EQ(run(path, nullptr, "{}").runtime, R"({"interface_path":""})");
    EXPECT_EQ(run(token, &device, "{}").runtime, R"({"device_matching_token":"qv-5"})");
    EXPECT_EQ(run(token, nullptr, "{}").runtime, R"({"device_matching_token":""})");
    // The token provider leaves the stored object as it was.
    EXPECT_EQ(run(token, &device, R"({"x":1})").stored, R"({"x":1})");
}

TEST(CompositeAttributes, ChildrenRunInTheOrderTheyWereAdded) {
    GenericFileBackedAttributeProvider<std::string> b("b", "2");
    GenericFileBackedAttributeProvider<std::string> a("a", "1");
    InterfacePathAttributeProvider path;
    CompositeAttributeProvider inner;
    inner.addProvider(path);
    CompositeAttributeProvider composite;
    composite.addProvider(b);
    composite.addProvider(inner);
    composite.addProvider(a);
    const Provided result = run(composite, nullptr, "{}");
    // The children were added as b, inner, a, so stored shows b before a. Path, run by the nested
    // composite, writes into runtime.
    EXPECT_EQ(result.stored, R"({"b":"2","a":"1"})");
    EXPECT_EQ(result.runtime, R"({"interface_path":""})");
    CompositeAttributeProvider empty;
    // With no children, the objects pass through unchanged.
    EXPECT_EQ(run(empty, nullptr, R"({"x":1})").stored, R"({"x":1})");
}

// ---- PXI attributes -------------------------------------------------------------------------

class PXIAttributesTest : public ::testing::Test {
  protected:
    PXIAttributesTest() {
        // The fake library knows devices at buses 5 and 6. For bus 5, the first case reads chassis
        // 1 and slot 2. Bus 6 reports all-ones numbers, which the provider turns into -1.
        library_.addDevice(5, 0, 0, 1, 2);
        library_.addDevice(6, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF);
    }
    // Runs after every test, so any test that closes a handle wrongly fails.
    ~PXIAttributesTest() override { EXPECT_EQ(library_.badCloses(), 0); }

    // The PXI members of the stored attributes after a run.
    static std::string pxiOf(const std::string& stored) {
        qvjsonlh::CppJson tree(stored);
        std::string result;
        const cJSON* member = nullptr;
        cJSON_ArrayForEach(member, tree.get()) {
            // Only members whose names start with "pxi_" are listed, in the order the object holds
            // them.
            if (std::string(member->string).rfind("pxi_", 0) == 0) {
                // valueint is the integer cJSON keeps beside the double, so 3.7 prints as 3.
                result += std::string(member->string) + "=" + std::to_string(member->valueint) + " ";
            }
        }
        return result;
    }

    FakeQPXILibrary library_;
};

TEST_F(PXIAttributesTest, APresentDeviceGetsItsLocationAndAnAbsentOneKeepsWhatWasStored) {
    struct Case {
        const char* what;
        int bus;  // of the present device; 0 for none
        std::string before;
        std::string pxi;
    };
    // A present device's location replaces stored values, and a bus in no chassis, such as 9,
    // gives -1 for both. An absent device keeps stored values, renamed to lower case, and appends
    // -1 for a missing half.
    const Case cases[] = {
        {"in a chassis", 5, R"({})", "pxi_chassis_number=1 pxi_slot_number=2 "},
        {"moved", 5, R"({"pxi_chassis_number":4,"pxi_slot_number":9})",
         "pxi_chassis_number=1 pxi_slot_number=2 "},
        {"outside every chassis", 9, R"({"pxi_chassis_number":4,"pxi_slot_number":9})",
         "pxi_chassis_number=-1 pxi_slot_number=-1 "},
        {"unknown numbers are -1", 6, R"({})", "pxi_chassis_number=-1 pxi_slot_number=-1 "},
        {"absent", 0, R"({"pxi_chassis_number":4,"pxi_slot_number":9})",
         "pxi_chassis_number=4 pxi_slot_number=9 "},
        {"absent in another letter case", 0, R"({"PXI_Chassis_Number":4,"pxi_slot_number":9})",
         "pxi_chassis_number=4 pxi_slot_number=9 "},
        {"absent, nothing stored", 0, R"({})", "pxi_chassis_number=-1 pxi_slot_number=-1 "},
        {"absent, half stored", 0, R"({"pxi_slot_number":9})", "pxi_slot_number=9 pxi_chassis_number=-1 "},
        {"absent, a fraction is truncated", 0, R"({"pxi_chassis_number":3.7,"pxi_slot_number":-2.5})",
         "pxi_chassis_number=3 pxi_slot_number=-2 "},
    };
    // Built once for all cases, so the single session it opens serves every run.
    PXIAttributeProvider provider(&library_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A bus of 0 stands for no device at all.
        const PciIterator device({pciDevice("PCI:A", static_cast<std::uint32_t>(c.bus))});
        const Provided result = run(provider, c.bus != 0 ? &device : nullptr, c.before);
        EXPECT_EQ(pxiOf(result.stored), c.pxi);
        // The PCI attributes come with them.
        EXPECT_NE(result.stored.find(R"("device_id":)"), std::string::npos);
        EXPECT_NE(result.runtime.find(R"("pci_max_link_width":)"), std::string::npos);
        // Each run's device handle must be closed again, so only the session remains open.
        EXPECT_EQ(library_.openHandles(), 1u) << "only the session stays open";
    }
    // Exactly one session value over all cases: the provider opened one session and kept it.
    EXPECT_EQ(library_.sessionValues(), std::vector<std::uint32_t>{1})
        << "one session for the provider's life";
}

TEST_F(PXIAttributesTest, EveryPXIQueryFailureGivesMinusOne) {
    struct Case {
        const char* what;
        Function function;
        std::int32_t code;
    };
    // Both error codes from the fake library and a missing library function must end in -1,
    // overriding the stored 4 and 9.
    const Case cases[] = {
        {"device not openable", Function::openDeviceByAddr, -52006},
        {"attribute not readable", Function::getU32Attribute, -52024},
        {"library without its device function", Function::openDeviceByAddr, qvqpxi::kErrorMissingFunction},
        {"library without its attribute function", Function::getU32Attribute, qvqpxi::kErrorMissingFunction},
    };
    PXIAttributeProvider provider(&library_);
    const PciIterator device({pciDevice("PCI:A", 5)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library_.failWith(c.function, c.code);
        EXPECT_EQ(pxiOf(run(provider, &device, R"({"pxi_chassis_number":4,"pxi_slot_number":9})").stored),
                  "pxi_chassis_number=-1 pxi_slot_number=-1 ");
        // The failure is cleared before the next case, and the handle count shows a failed query
        // left no handle open.
        library_.failWith(c.function, 0);
        EXPECT_EQ(library_.openHandles(), 1u);
    }
}

TEST_F(PXIAttributesTest, WithoutALibraryOrASessionEveryPresentDeviceIsAtMinusOne) {
    const PciIterator device({pciDevice("PCI:A", 5)});
    const std::string stored = R"({"pxi_chassis_number":4,"pxi_slot_number":9})";
    {
        // With no library, a present device gets -1, while an absent one keeps what was stored.
        PXIAttributeProvider provider(nullptr);
        EXPECT_EQ(pxiOf(run(provider, &device, stored).stored), "pxi_chassis_number=-1 pxi_slot_number=-1 ");
        EXPECT_EQ(pxiOf(run(provider, nullptr, stored).stored), "pxi_chassis_number=4 pxi_slot_number=9 ");
    }
    for (const std::int32_t code : {-52008, qvqpxi::kErrorMissingFunction}) {
        library_.failWith(Function::openPXISession, code);
        PXIAttributeProvider provider(&library_);
        // Opening the session fails only while the provider is being built; clearing the failure
        // afterwards shows that run does not try again.
        library_.failWith(Function::openPXISession, 0);
        EXPECT_EQ(pxiOf(run(provider, &device, stored).stored), "pxi_chassis_number=-1 pxi_slot_number=-1 ");
        EXPECT_EQ(library_.sessionsOpened(), 0) << "the session is not tried again";
    }
}

TEST_F(PXIAttributesTest, TheSessionIsClosedWithTheProvider) {
    {
        PXIAttributeProvider provider(&library_);
        EXPECT_EQ(library_.openHandles(), 1u);
    }
    // Destroying the provider closes its session.
    EXPECT_EQ(library_.openHandles(), 0u);
}

TEST_F(PXIAttributesTest, AStoredLocationMustBeASignedNumber) {
    PXIAttributeProvider provider(&library_);
    const PciIterator device({pciDevice("PCI:A", 5)});
    // A stored location that is a string or a boolean fails with -52004, whether or not a device
    // is present.
    EXPECT_EQ(expectQverr([&] { run(provider, nullptr, R"({"pxi_slot_number":"2"})"); }).code(), -52004);
    EXPECT_EQ(expectQverr([&] { run(provider, &device, R"({"pxi_chassis_number":true})"); }).code(), -52004);
    // Values outside the signed 32-bit range throw boost's overflow exceptions instead of -52004.
    // The lowest value, -2147483648, is still accepted, as the next check shows.
    EXPECT_THROW(run(provider, nullptr, R"({"pxi_chassis_number":2147483648})"),
                 boost::numeric::positive_overflow);
    EXPECT_THROW(run(provider, nullptr, R"({"pxi_slot_number":-2147483649})"),
                 boost::numeric::negative_overflow);
    EXPECT_EQ(pxiOf(run(provider, nullptr, R"({"pxi_chassis_number":-2147483648})").stored),
              "pxi_chassis_number=-2147483648 pxi_slot_number=-1 ");
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
