// Device and data-access sessions over the simulated hardware library.
#include <dataaccesshal/DataAccessHALProxy.h>
#include <devicehal/DeviceHALProxy.h>

#include <haldynlib/LibBinding.h>
#include <qv4711halsim.h>
#include <qverr/exception.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Device descriptor for the device session. It also serves as accessor 0's descriptor text, which
// must come back unchanged.
constexpr char kDescription[] =
    R"({"deviceInterfacePath":"/dev/qv/if0","resourceName":"PXI1Slot2","pid":18193})";
// Key under which the simulator files accessors and partitions; later tests open data sessions
// with this key.
constexpr char kPath[] = "/dev/qv/if0";
// Partition id shared by the set, list, read, write, path and delete calls; the expected path ends
// in the same digits.
constexpr std::uint32_t kCalibrationInfo = 65680;

// On a load failure the status payload is reported, but the test goes on with whatever handle came
// back.
void* load(const char* path = haldynlib::kLibraryName) {
    qverr::Status status;
    void* library = haldynlib::loadLibrary(status, path);
    EXPECT_EQ(status.code, 0) << status.payload();
    return library;
}

// Code and payload of a caught qverr::Exception, so a test can check both after the call has
// returned.
struct Thrown {
    std::int32_t code = 0;
    std::string payload;
};

// Any other exception type passes through; a call that returns normally records a failure and
// yields code 0 with an empty payload.
Thrown thrown(const std::function<void()>& call) {
    try {
        call();
    } catch (const qverr::Exception& e) {
        return {e.code(), e.status().payload()};
    }
    ADD_FAILURE() << "no qverr::Exception";
    return {};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class DataAccessTest : public ::testing::Test {
protected:
    // The members bind the library in the fixture's constructor, so binding happens before SetUp
    // resets the simulator.
    void SetUp() override { qv4711halsim_reset(); }
    // Every test must have destroyed its proxies by now; a session left open fails here.
    void TearDown() override { EXPECT_EQ(qv4711halsim_openSessions(), 0u); }

    // One library handle shared by both bindings below.
    void* library_ = load();
    haldynlib::LibBinding<devicehaldynlib::DeviceHAL> device_{library_};
    haldynlib::LibBinding<dataaccesshaldynlib::DataAccessHAL> dataAccess_{library_};
};

// Index 2 is the last of the three device functions and 9 the last of the ten data-access
// functions, pinning the end of each binding order.
TEST_F(DataAccessTest, BothSetsBindCompletely) {
    EXPECT_EQ(device_.status.code, 0) << device_.status.payload();
    EXPECT_EQ(dataAccess_.status.code, 0) << dataAccess_.status.payload();
    EXPECT_STREQ(devicehaldynlib::kFunctionNames[2], "device_getContext");
    EXPECT_STREQ(dataaccesshaldynlib::kFunctionNames[9], "da_deletePartition");
}

TEST_F(DataAccessTest, DataAccessSessionIsOpenedWithTheCalibrationContext) {
    auto device = OrvelVudEVIExpert::newDeviceHALProxy(device_, kDescription, "none");
    {
        // The inner scope ends the data session before the device session whose context it holds;
        // inside it both sessions count as open.
        auto data = OrvelVudEVIExpert::newDataAccessHALProxy(dataAccess_, *device, kDescription);
        EXPECT_EQ(qv4711halsim_lastContextId(), devicehal::kContextCalibrationData);
        EXPECT_EQ(qv4711halsim_openSessions(), 2u);
    }
    // Exactly one da_close, from the data proxy's destructor at the end of the scope.
    EXPECT_EQ(qv4711halsim_callCount("da_close"), 1u);
}

TEST_F(DataAccessTest, DeviceSessionErrorsAndWarnings) {
    // The next device_open is made to fail with -9; the proxy must throw it.
    qv4711halsim_failNext("device_open", -9, 1, 0);
    Thrown t = thrown([&] { devicehal::DeviceHALProxy proxy(device_.table, kDescription, "none"); });
    EXPECT_EQ(t.code, -9);
    EXPECT_TRUE(contains(t.payload, R"("error_constant":"retCode")")) << t.payload;
    // The device proxy's error records the location from its own source, unlike the data-access
    // open, whose status comes straight from the library.
    EXPECT_TRUE(contains(t.payload, R"("line":21)")) << t.payload;

    devicehal::DeviceHALProxy proxy(device_.table, kDescription, "none");
    // A warning still hands the context out.
    qv4711halsim_failNext("device_getContext", 3, 1, 0);
    // Code 3 is positive, so a warning: the context still comes back non-null.
    EXPECT_NE(proxy.getContext(32, 0), nullptr);
    qv4711halsim_failNext("device_getContext", -3, 1, 0);
    t = thrown([&] { proxy.getContext(32, 0); });
    EXPECT_EQ(t.code, -3);
    EXPECT_TRUE(contains(t.payload, R"("line":41)")) << t.payload;
    EXPECT_TRUE(contains(t.payload, "dep_mirror/deps/DeviceHALProxy/includes/DeviceHALProxy/DeviceHALProxy"));
}

// Runs without the fixture. The partial library lacks device_close, so binding reports -52005
// naming that symbol, while device_getContext stays bound.
TEST(DeviceSessionWithoutClose, IsRefusedBeforeAnythingIsCalled) {
    void* partial = load(QV4711HAL_PARTIAL_PATH);
    haldynlib::LibBinding<devicehaldynlib::DeviceHAL> device(partial);
    EXPECT_EQ(device.status.code, -52005);
    EXPECT_TRUE(contains(device.status.payload(), R"("qvdynlib_symbol":"device_close")"));
    EXPECT_TRUE(device.table.has_device_getContext());

    Thrown t = thrown([&] { devicehal::DeviceHALProxy proxy(device.table, kDescription, "none"); });
    // The proxy refuses with -52006 because close is missing, although open is present.
    EXPECT_EQ(t.code, -52006);
    EXPECT_TRUE(contains(t.payload, R"("error_constant":"qvapalerr_resourceNotFound")")) << t.payload;
    EXPECT_TRUE(contains(t.payload, R"("line":17)")) << t.payload;
    // The counter is looked up in the partial library's handle, so the count is the one that
    // library keeps; zero proves the refusal came before device_open.
    auto callCount = reinterpret_cast<std::uint32_t (*)(const char*)>(dlsym(partial, "qv4711halsim_callCount"));
    ASSERT_NE(callCount, nullptr);
    EXPECT_EQ(callCount("device_open"), 0u);
}

TEST_F(DataAccessTest, OpenStatusIsThrownAsTheLibraryFilledItAndAWarningIsDropped) {
    devicehal::DeviceHALProxy device(device_.table, kDescription, "none");
    void* context = device.getContext(devicehal::kContextCalibrationData, 0);

    // A positive open status is dropped: the session opens, and the block's end closes it again.
    qv4711halsim_failNext("da_open", 12, 1, 0);
    { dataaccesshal::DataAccessHALProxy proxy(dataAccess_.table, kDescription, context); }

    qv4711halsim_failNext("da_open", -12, 1, 0);
    Thrown t = thrown([&] { dataaccesshal::DataAccessHALProxy proxy(dataAccess_.table, kDescription, context); });
    EXPECT_EQ(t.code, -12);
    // The payload names the library function, not the proxy's source, because the status is thrown
    // as the library filled it.
    EXPECT_TRUE(contains(t.payload, R"("file":"da_open")")) << t.payload;
    EXPECT_FALSE(contains(t.payload, "DataAccessHALProxy")) << t.payload;

    // The library refuses a context of another id.
    void* selfCalContext = device.getContext(devicehal::kContextSelfCalibration, 0);
    // A context of id 24 instead of 32 makes the library's open fail with -52005, which the proxy
    // throws unchanged.
    t = thrown([&] { dataaccesshal::DataAccessHALProxy proxy(dataAccess_.table, kDescription, selfCalContext); });
    EXPECT_EQ(t.code, -52005);
}

TEST_F(DataAccessTest, AccessorsAndTheirDescriptions) {
    // Two accessors on the simulated device: location 0 with the descriptor text, location 1 with
    // an empty one.
    qv4711halsim_addAccessor(kPath, 0, kDescription);
    qv4711halsim_addAccessor(kPath, 1, "");
    auto device = OrvelVudEVIExpert::newDeviceHALProxy(device_, kDescription, "none");
    auto data = OrvelVudEVIExpert::newDataAccessHALProxy(dataAccess_, *device, kPath);

    std::uint64_t count = 0;
    // A null array makes the first call only set count; the second fills an array of that size.
    data->getAccessors(nullptr, &count);
    ASSERT_EQ(count, 2u);
    std::vector<void*> accessors(count, nullptr);
    data->getAccessors(accessors.data(), &count);

    // The library reports the descriptor's length without a NUL: the text
    // is taken whole.
    dataaccesshal::AccessorDescription description{9, "stale"};
    // The stale location 9 and text "stale" are both overwritten by a successful call.
    data->getAccessorDescriptor(accessors[0], description);
    EXPECT_EQ(description.location, 0);
    EXPECT_EQ(description.descriptor, kDescription);

    // An empty descriptor: the second call gets no buffer but sets the location.
    const std::uint32_t before = qv4711halsim_callCount("da_getAccessorDescriptor");
    data->getAccessorDescriptor(accessors[1], description);
    // Two library calls even for an empty descriptor: the size query and the call that sets the
    // location.
    EXPECT_EQ(qv4711halsim_callCount("da_getAccessorDescriptor"), before + 2);
    EXPECT_EQ(description.location, 1);
    EXPECT_EQ(description.descriptor, "");

    qv4711halsim_failNext("da_getAccessorDescriptor", -20, 1, 1);
    // Each injected error surfaces as an exception carrying its own code.
    EXPECT_EQ(thrown([&] { data->getAccessorDescriptor(accessors[0], description); }).code, -20);
    qv4711halsim_failNext("da_getAccessorDescriptor", -21, 1, 0);
    EXPECT_EQ(thrown([&] { data->getAccessorDescriptor(accessors[0], description); }).code, -21);
}

TEST_F(DataAccessTest, PartitionsAreListedReadWrittenAndDeleted) {
    qv4711halsim_addAccessor(kPath, 0, kDescription);
    const unsigned char stored[] = {1, 2, 3, 4, 5};
    // Five bytes are stored before the session opens; the first read reports change count 1.
    qv4711halsim_setPartition(kPath, 0, kCalibrationInfo, stored, sizeof stored);
    auto device = OrvelVudEVIExpert::newDeviceHALProxy(device_, kDescription, "none");
    auto data = OrvelVudEVIExpert::newDataAccessHALProxy(dataAccess_, *device, kPath);
    void* accessor = nullptr;
    // count enters as 1, the room for one accessor, and is checked to come back as 1.
    std::uint64_t count = 1;
    data->getAccessors(&accessor, &count);
    ASSERT_EQ(count, 1u);

    std::uint32_t id = 0;
    count = 1;
    data->getPartitionList(accessor, &id, &count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(id, kCalibrationInfo);

    std::uint64_t size = 0;
    std::uint32_t changeCount = 0;
    // A size query with a null buffer: size becomes 5, the stored length, and changeCount 1.
    data->readPartition(accessor, kCalibrationInfo, nullptr, &size, &changeCount);
    ASSERT_EQ(size, sizeof stored);
    EXPECT_EQ(changeCount, 1u);
    std::vector<unsigned char> bytes(size);
    data->readPartition(accessor, kCalibrationInfo, bytes.data(), &size, &changeCount);
    EXPECT_EQ(0, std::memcmp(bytes.data(), stored, sizeof stored));

    const unsigned char written[] = {9, 8, 7};
    // Writing 3 bytes moves the change count from 1 to 2 and leaves the simulator holding those 3
    // bytes.
    data->writePartition(accessor, kCalibrationInfo, 1, written, sizeof written, &changeCount);
    EXPECT_EQ(changeCount, 2u);
    unsigned char copy[8] = {};
    // getPartition returns the stored length, 3, although copy has room for 8.
    EXPECT_EQ(qv4711halsim_getPartition(kPath, 0, kCalibrationInfo, copy, sizeof copy), sizeof written);
    EXPECT_EQ(0, std::memcmp(copy, written, sizeof written));

    size = 0;
    // A path length query, then a string of that size filled in place.
    data->getPartitionPath(accessor, kCalibrationInfo, nullptr, &size);
    std::string path(size, '\0');
    data->getPartitionPath(accessor, kCalibrationInfo, &path[0], &size);
    EXPECT_EQ(path, "/sim/0/65680");

    data->flushPartition(accessor, kCalibrationInfo);
    data->deletePartition(accessor, kCalibrationInfo, nullptr);
    // A partition that holds nothing is the library's own error.
    Thrown t = thrown([&] { data->readPartition(accessor, kCalibrationInfo, nullptr, &size, &changeCount); });
    EXPECT_EQ(t.code, QV4711HALSIM_PARTITION_EMPTY);
}

// After a thrown error the same session answers the next call normally.
TEST_F(DataAccessTest, FailedOperationsThrowAndLeaveTheSessionUsable) {
    qv4711halsim_addAccessor(kPath, 0, kDescription);
    auto device = OrvelVudEVIExpert::newDeviceHALProxy(device_, kDescription, "none");
    auto data = OrvelVudEVIExpert::newDataAccessHALProxy(dataAccess_, *device, kPath);
    std::uint64_t count = 0;
    qv4711halsim_failNext("da_getAccessors", -30, 1, 0);
    Thrown t = thrown([&] { data->getAccessors(nullptr, &count); });
    EXPECT_EQ(t.code, -30);
    EXPECT_TRUE(contains(t.payload, R"("file":"da_getAccessors")")) << t.payload;
    // Warnings are dropped.
    qv4711halsim_failNext("da_getAccessors", 30, 1, 0);
    // Warning 30 is dropped: the call returns, and count is filled with the one accessor.
    data->getAccessors(nullptr, &count);
    EXPECT_EQ(count, 1u);
}

}  // namespace
