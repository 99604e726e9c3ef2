// The PXI query library bound at run time from the simulated library (whole,
// without a function, absent) and the handle owners over it.
#include <qvqpxi/DynamicQPXILibrary.h>
#include <qvqpxi/Item.h>

#include <qverr/exception.h>
#include <qvtestsupport/ThrownCode.h>
#include <qvqpxisim.h>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qvqpxi {
namespace {

// A path that cannot exist, so the load fails with the loader's message and nothing gets bound.
constexpr char kMissingLibrary[] = "/nonexistent/libqvqpxi.so.1";

// A library loaded from another build.
class LibraryFrom : public DynamicQPXILibrary {
public:
    // Forwards to the constructor that takes a library file, so a test can choose which build is
    // loaded.
    LibraryFrom(const char* libraryFile, qverr::Status& status) : DynamicQPXILibrary(libraryFile, status) {}
};

// One string or number member of a JSON object text ("" when absent);
// `object` names a nested object to look in.
std::string member(const char* json, const char* key, const char* object = nullptr) {
    // cJSON lookups on a null object return null, so text that does not parse or lacks `object` or
    // `key` ends as an empty string.
    cJSON* root = cJSON_Parse(json);
    const cJSON* scope = object != nullptr ? cJSON_GetObjectItemCaseSensitive(root, object) : root;
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(scope, key);
    std::string value;
    if (cJSON_IsString(item)) value = item->valuestring;
    // Numbers come back as their integer value in decimal, so a line number is compared as text
    // such as "140".
    if (cJSON_IsNumber(item)) value = std::to_string(item->valueint);
    cJSON_Delete(root);
    return value;
}

using qvtestsupport::thrownCode;

// ---- loading and binding ----

TEST(DynamicQPXILibraryBinding, EveryFunctionIsBoundFromTheLibrary) {
    qverr::Status status;
    // Loads by kLibraryName, so this passes only where that name resolves to a library holding all
    // the functions.
    DynamicQPXILibrary library(status);
    EXPECT_EQ(status.code, 0) << status.payload();
    EXPECT_TRUE(library.isLoaded());
    for (std::size_t i = 0; i < kFunctionCount; ++i) EXPECT_TRUE(library.isBound(i)) << kFunctionNames[i];
    EXPECT_FALSE(library.isBound(kFunctionCount));
    // The names follow the interface order, from openPXISession at index 0 to
    // cancelWaitForInvalidation at 16, seventeen in all.
    EXPECT_STREQ(kFunctionNames[0], "qvqpxi_openPXISession");
    EXPECT_STREQ(kFunctionNames[16], "qvqpxi_cancelWaitForInvalidation");
    EXPECT_STREQ(kLibraryName, "libqvqpxi.so.1");
    EXPECT_EQ(kLoadFlags, 0x102);
}

TEST(DynamicQPXILibraryBinding, TheLookupStopsAtTheFirstMissingFunction) {
    qverr::Status status;
    // That library lacks qvqpxi_getItemContainer, index 7 in the interface order, so indices 0 to
    // 6 bind and 7 to 16 stay unbound.
    LibraryFrom library(QVQPXI_PARTIAL_PATH, status);
    EXPECT_TRUE(library.isLoaded());
    EXPECT_EQ(status.code, -52005);
    // These describe the failed lookup as the loader reports it; the symbol sits under
    // qvdynlib_debug.
    EXPECT_EQ(member(status.payload(), "file"), "dynload");
    EXPECT_EQ(member(status.payload(), "line"), "140");
    EXPECT_EQ(member(status.payload(), "qvdynlib_symbol", "qvdynlib_debug"), "qvqpxi_getItemContainer");
    for (std::size_t i = 0; i < kFunctionCount; ++i) {
        // Those before the miss are bound; the miss and all after it are not,
        // although the library has them.
        EXPECT_EQ(library.isBound(i), i < 7) << kFunctionNames[i];
    }

    // An unbound operation reports the missing function; one without a
    // status does nothing.
    qverr::Status callStatus;
    EXPECT_EQ(library.getItemContainer(nullptr, kContainerChassisOfSession, callStatus), nullptr);
    EXPECT_EQ(callStatus.code, kErrorMissingFunction);
    // The operation's own report puts the symbol at the top level, unlike the loader's.
    EXPECT_EQ(member(callStatus.payload(), "qvdynlib_symbol"), "qvqpxi_getItemContainer");
    qverr::Status waitStatus;
    EXPECT_EQ(library.waitForSessionInvalidation(nullptr, 0, waitStatus), 0u);
    EXPECT_EQ(waitStatus.code, kErrorMissingFunction);
    // Made-up handles are enough here: with these functions unbound nothing is called, and the
    // test only has to finish without a crash.
    library.close(reinterpret_cast<Handle>(0x10));
    library.destroyItemContainer(reinterpret_cast<Handle>(0x10));
    library.cancelWaitForInvalidation(nullptr);
}

TEST(DynamicQPXILibraryBinding, AMissingLibraryIsReportedWithTheLoadersMessage) {
    qverr::Status status;
    LibraryFrom library(kMissingLibrary, status);
    EXPECT_FALSE(library.isLoaded());
    EXPECT_EQ(status.code, -52005);
    // The loader's report carries the path and the dlerror text; the text varies by system, so
    // only its presence is checked.
    EXPECT_EQ(member(status.payload(), "line"), "65");
    EXPECT_EQ(member(status.payload(), "path", "qvdynlib_debug"), kMissingLibrary);
    EXPECT_EQ(member(status.payload(), "api", "internal_error"), "dlerror");
    EXPECT_NE(member(status.payload(), "string", "internal_error"), "") << status.payload();
    for (std::size_t i = 0; i < kFunctionCount; ++i) EXPECT_FALSE(library.isBound(i)) << kFunctionNames[i];

    // Whoever uses it anyway gets the failure instead of a crash.
    EXPECT_EQ(thrownCode([&] { Session session(1, library); }), kErrorMissingFunction);
}

TEST(DynamicQPXILibraryBinding, AnEarlierErrorLeavesTheLibraryUnloaded) {
    qverr::Status status;
    // An error is set before construction; the constructor returns at once and leaves both the
    // code and the payload as they were.
    status.setCode(-52008);
    status.setPayload("{\"earlier\":true}");
    DynamicQPXILibrary library(status);
    EXPECT_FALSE(library.isLoaded());
    for (std::size_t i = 0; i < kFunctionCount; ++i) EXPECT_FALSE(library.isBound(i)) << kFunctionNames[i];
    EXPECT_EQ(status.code, -52008);
    EXPECT_STREQ(status.payload(), "{\"earlier\":true}");
}

// ---- the wrappers over the loaded library ----

class PXIQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts each test from an empty simulated table. It then lists four devices as bus,
        // device, function, chassis, slot: buses 5 and 6 in chassis 1 slot 2, bus 7 function 1 in
        // chassis 1 slot 4, and bus 9 in chassis 3 slot 1. Trigger bridges 1 and 2 go in chassis
        // 1.
        qvqpxisim_reset();
        // A library that failed to load stops the test here, before any wrapper calls through
        // unbound functions.
        ASSERT_EQ(loadStatus_.code, 0) << loadStatus_.payload();
        qvqpxisim_addDevice(5, 0, 0, 1, 2);
        qvqpxisim_addDevice(6, 0, 0, 1, 2);
        qvqpxisim_addDevice(7, 0, 1, 1, 4);
        qvqpxisim_addDevice(9, 0, 0, 3, 1);
        qvqpxisim_addTriggerBridge(1, 1);
        qvqpxisim_addTriggerBridge(1, 2);
    }
    void TearDown() override {
        // The test body's locals are destroyed by now, so anything the simulator still counts as
        // open was left by the wrappers.
        EXPECT_EQ(qvqpxisim_openHandles(), 0u) << "a handle or container was left open";
        EXPECT_EQ(qvqpxisim_badCloses(), 0u) << "a handle was closed twice or was never open";
    }

    // Declared before library_ so it exists when library_'s constructor reports into it.
    qverr::Status loadStatus_;
    DynamicQPXILibrary library_{loadStatus_};
};

TEST_F(PXIQueryTest, TheChassisAndSlotOfAPCIDeviceAreFoundByItsAddress) {
    Session session(1, library_);
    // The braces hold reserved, bus, device and function; bus 5 was listed in chassis 1, slot 2.
    const Device device = session.openDeviceByAddr({0, 5, 0, 0});
    EXPECT_EQ(device.getU32Attribute(kAttributeChassisNumber), 1u);
    EXPECT_EQ(device.getU32Attribute(kAttributeSlotNumber), 2u);

    const DeviceAddress address = device.getAddress();
    EXPECT_EQ(address.reserved, 0u);
    EXPECT_EQ(address.bus, 5u);
    EXPECT_EQ(address.device, 0u);
    EXPECT_EQ(address.function, 0u);

    const Slot slot = device.getContainingSlot();
    EXPECT_STREQ(slot.getStringAttribute(QVQPXISIM_ATTRIBUTE_NAME), "PXI1Slot2");
    EXPECT_EQ(slot.getU32Attribute(kAttributeSlotNumber), 2u);
    EXPECT_STREQ(device.getContainingChassis().getStringAttribute(QVQPXISIM_ATTRIBUTE_NAME), "PXI1");
    EXPECT_STREQ(slot.getContainingChassis().getStringAttribute(QVQPXISIM_ATTRIBUTE_NAME), "PXI1");

    std::string payload;
    // Bus 5 device 1 is not in the table; the wrapper throws the library's -52006 together with
    // its payload.
    EXPECT_EQ(thrownCode([&] { session.openDeviceByAddr({0, 5, 1, 0}); }, &payload), -52006);
    EXPECT_EQ(member(payload.c_str(), "error_constant"), "qvqpxierr_deviceNotFound");
    EXPECT_EQ(member(payload.c_str(), "file"), "qvqpxi");
}

TEST_F(PXIQueryTest, ChassisSlotsDevicesAndBridgesAreListed) {
    Session session(1, library_);
    const std::vector<Chassis> chassis = session.getChassis();
    ASSERT_EQ(chassis.size(), 2u);
    EXPECT_EQ(chassis[0].getU32Attribute(kAttributeChassisNumber), 1u);
    EXPECT_EQ(chassis[1].getU32Attribute(kAttributeChassisNumber), 3u);

    const std::vector<Slot> slots = chassis[0].getSlots();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].getU32Attribute(kAttributeSlotNumber), 2u);
    EXPECT_EQ(slots[1].getU32Attribute(kAttributeSlotNumber), 4u);
    // Slot 2 of chassis 1 holds buses 5 and 6.
    const std::vector<Device> devices = slots[0].getDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].getAddress().bus, 5u);
    EXPECT_EQ(devices[1].getAddress().bus, 6u);

    const std::vector<TriggerBridge> bridges = chassis[0].getTriggerBridges();
    ASSERT_EQ(bridges.size(), 2u);
    EXPECT_EQ(bridges[1].getU32Attribute(QVQPXISIM_ATTRIBUTE_BRIDGE_NUMBER), 2u);
    EXPECT_EQ(bridges[1].getContainingChassis().getU32Attribute(kAttributeChassisNumber), 1u);
    // Chassis 3 has no bridges, so its container is empty; it must still be destroyed, which the
    // count check below covers.
    EXPECT_TRUE(chassis[1].getTriggerBridges().empty());

    const Chassis third = session.openChassisByNumber(3);
    EXPECT_EQ(third.getItems(kContainerSlotsOfChassis).size(), 1u);
    EXPECT_EQ(thrownCode([&] { session.openChassisByNumber(2); }), -52006);

    // Every container was given back, empty ones too.
    EXPECT_EQ(qvqpxisim_callCount("qvqpxi_destroyItemContainer"), qvqpxisim_callCount("qvqpxi_getItemContainer"));
}

TEST_F(PXIQueryTest, AFailedWalkGivesBackItsContainerAndTheItemsGatheredSoFar) {
    Session session(1, library_);
    const Chassis chassis = session.openChassisByNumber(1);
    const char* const steps[] = {"qvqpxi_getItemContainer", "qvqpxi_ItemIterator_begin", "qvqpxi_ItemIterator_end",
                                 "qvqpxi_ItemIterator_nextItem"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        // Injects -52008 into the next call of this step, so the walk throws there; afterwards
        // only the session and the chassis may remain open.
        qvqpxisim_failNext(step, -52008, 1);
        std::string payload;
        EXPECT_EQ(thrownCode([&] { chassis.getSlots(); }, &payload), -52008);
        EXPECT_EQ(member(payload.c_str(), "function"), step);
        EXPECT_EQ(qvqpxisim_openHandles(), 2u);  // the session and the chassis
    }
    // Failures after the first item: the items gathered are closed again.
    const std::pair<const char*, std::uint32_t> laterSteps[] = {
        {"qvqpxi_ItemIterator_end", 1},       // items fetched before the failure
        {"qvqpxi_ItemIterator_nextItem", 2},  // the second fetch fails
    };
    for (const auto& step : laterSteps) {
        SCOPED_TRACE(step.first);
        // The first call of the step succeeds and later ones fail. For the end check, that means
        // one slot was fetched (one nextItem call); for nextItem, the second call fails (two
        // calls). The slot already gathered must be closed again.
        qvqpxisim_failAfter(step.first, 1, -52008);
        const std::uint32_t nextCalls = qvqpxisim_callCount("qvqpxi_ItemIterator_nextItem");
        EXPECT_EQ(thrownCode([&] { chassis.getSlots(); }), -52008);
        EXPECT_EQ(qvqpxisim_callCount("qvqpxi_ItemIterator_nextItem"), nextCalls + step.second);
        EXPECT_EQ(qvqpxisim_openHandles(), 2u);
    }

    // Warnings are dropped.
    qvqpxisim_failNext("qvqpxi_ItemIterator_nextItem", 52012, 5);
    EXPECT_EQ(chassis.getSlots().size(), 2u);
}

TEST_F(PXIQueryTest, CopiesDuplicateTheHandleAndNullHandlesCostNoCall) {
    Session session(1, library_);
    {
        const Device device = session.openDeviceByAddr({0, 7, 0, 1});
        const Device copy(device);
        // Copying calls duplicate once and owns a distinct handle to the same device, bus 7
        // function 1 in slot 4.
        EXPECT_NE(copy.handle(), device.handle());
        EXPECT_EQ(copy.getU32Attribute(kAttributeSlotNumber), 4u);
        EXPECT_EQ(qvqpxisim_callCount("qvqpxi_duplicate"), 1u);
    }
    const Item none(library_, nullptr);
    const Item copy(none);
    // A null handle is copied as null without calling duplicate, so the count stays at 1.
    EXPECT_EQ(copy.handle(), nullptr);
    EXPECT_EQ(qvqpxisim_callCount("qvqpxi_duplicate"), 1u);

    qvqpxisim_failNext("qvqpxi_duplicate", -52000, 1);
    const Device device = session.openDeviceByAddr({0, 7, 0, 1});
    // A failing duplicate makes the copy constructor throw its code.
    EXPECT_EQ(thrownCode([&] { Device failed(device); }), -52000);
}

TEST_F(PXIQueryTest, TheWaitForInvalidationAnswersAChangedTable) {
    Session session(1, library_);
    // A cancel with no wait pending must be harmless. A wait then reports 0 while the table is
    // unchanged and 1 once a device has been added.
    session.cancelWaitForInvalidation();
    EXPECT_EQ(session.waitForSessionInvalidation(0), 0u);
    qvqpxisim_addDevice(10, 0, 0, 4, 1);
    EXPECT_EQ(session.waitForSessionInvalidation(0), 1u);
    EXPECT_EQ(qvqpxisim_callCount("qvqpxi_cancelWaitForInvalidation"), 1u);
}

TEST_F(PXIQueryTest, EveryFunctionOfTheLibraryIsReachedThroughTheInterface) {
    {
        Session session(1, library_);
        const Chassis chassis = session.openChassisByNumber(1);
        qverr::Status status;
        // A raw slot handle from the library, wrapped in Item so it is closed at the end of the
        // block.
        Item slot(library_, library_.openSlotByNumber(chassis.handle(), 4, status));
        EXPECT_EQ(status.code, 0) << status.payload();
        EXPECT_EQ(slot.getU32Attribute(kAttributeSlotNumber), 4u);
        const Handle container = library_.getItemContainer(slot.handle(), kContainerDevicesOfSlot, status);
        const Handle copy = library_.duplicateItemContainer(container, status);
        // Slot 4 holds one device (bus 7), so the duplicated container's end position is 1.
        EXPECT_EQ(library_.ItemIterator_end(copy, status), 1u);
        library_.destroyItemContainer(copy);
        library_.destroyItemContainer(container);
        EXPECT_EQ(status.code, 0) << status.payload();
        session.getChassis();
        // The temporary device and slot are closed at the end of this statement.
        session.openDeviceByAddr({0, 5, 0, 0}).getContainingSlot().getStringAttribute(QVQPXISIM_ATTRIBUTE_NAME);
        const Device device = session.openDeviceByAddr({0, 5, 0, 0});
        const Device duplicate(device);
        session.waitForSessionInvalidation(0);
        session.cancelWaitForInvalidation();
    }
    // Each of the seventeen names must have been called at least once through the interface.
    for (const char* name : kFunctionNames) EXPECT_GT(qvqpxisim_callCount(name), 0u) << name;
}

}  // namespace
}  // namespace qvqpxi
