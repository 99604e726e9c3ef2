// Binding of the platform function set from the simulated hardware library
// and the platform session proxy over it.
#include <rfplat/RFPlatProxy.h>

#include <haldynlib/LibBinding.h>
#include <haldynlib/ProxyErrors.h>
#include <qv4711halsim.h>
#include <qverr/exception.h>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Binding = haldynlib::LibBinding<rfplatdynlib::RFPlat>;

// Interface path that every session in these tests is opened on, and that the simulator setters
// key their state by.
constexpr char kPath[] = "/dev/qv/if0";
// The file name the proxy reports in its payloads, compared against the "file" member.
constexpr char kProxyFile[] = "dep_mirror/deps/RFPlatProxy/includes/RFPlatProxy/RFPlatProxy";

// The members of a status payload the tests look at.
struct Payload {
    // Members that are absent or not strings stay empty, and a missing numeric "line" stays -1, so
    // a test can tell a payload without that key from one that has it.
    std::string errorConstant, file, component, extraValue;
    int line = -1;
};

// Parses the status payload as JSON. An unparsable payload yields the default Payload rather than
// failing, which leaves the test assertions to report the mismatch.
Payload parse(const qverr::Status& status, const char* extraKey = nullptr) {
    Payload p;
    cJSON* json = cJSON_Parse(status.payload());
    if (json == nullptr) return p;
    auto str = [&](const char* key) {
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, key);
        // cJSON_GetObjectItemCaseSensitive returns the first member with the key. When a payload
        // repeats a key, this helper only sees the first value.
        return cJSON_IsString(item) ? std::string(item->valuestring) : std::string();
    };
    p.errorConstant = str("error_constant");
    p.file = str("file");
    p.component = str("component");
    // The optional extra key reads a member named after the refused argument, such as
    // "deviceDescriptor".
    if (extraKey != nullptr) p.extraValue = str(extraKey);
    const cJSON* line = cJSON_GetObjectItemCaseSensitive(json, "line");
    if (cJSON_IsNumber(line)) p.line = line->valueint;
    // The parsed tree is freed before returning, since all wanted values have been copied into
    // std::string.
    cJSON_Delete(json);
    return p;
}

// Runs `call`, which must throw qverr::Exception, and returns its status.
std::int32_t thrownCode(const std::function<void()>& call, Payload* payload = nullptr,
                        const char* extraKey = nullptr) {
    // Only qverr::Exception is caught. Any other exception escapes and fails the test through
    // gtest.
    try {
        call();
    } catch (const qverr::Exception& e) {
        if (payload != nullptr) *payload = parse(e.status(), extraKey);
        return e.code();
    }
    // A call that returns normally is recorded as a failure, and the 0 returned then matches none
    // of the negative codes the tests expect.
    ADD_FAILURE() << "no qverr::Exception";
    return 0;
}

void* loadWhole() {
    qverr::Status status;
    // Loads the library under its production name; the status must stay 0 for the test library.
    void* library = haldynlib::loadLibrary(status);
    EXPECT_EQ(status.code, 0) << status.payload();
    return library;
}

void* loadPartial() {
    qverr::Status status;
    // Loads the variant library that lacks rfplat_getSerialNumber2 and rfplat_getFirmwareRev2.
    void* library = haldynlib::loadLibrary(status, QV4711HAL_PARTIAL_PATH);
    EXPECT_EQ(status.code, 0) << status.payload();
    return library;
}

class RFPlatProxyTest : public ::testing::Test {
protected:
    // Resets the simulator before each test so that call counts, failures and devices left over
    // from earlier tests do not leak in.
    void SetUp() override { qv4711halsim_reset(); }
    // After each test, every session must have been closed, which holds because each proxy closes
    // its session in its destructor.
    void TearDown() override { EXPECT_EQ(qv4711halsim_openSessions(), 0u); }

    // Each test gets a fresh binding of the whole library, made when the fixture is constructed.
    Binding binding_{loadWhole()};
};

TEST(RFPlatBinding, EveryPlatformFunctionOfTheLibraryIsBoundByItsPlainName) {
    Binding binding(loadWhole());
    // A complete binding leaves both the code and the text of its status unset.
    EXPECT_EQ(binding.status.code, 0) << binding.status.payload();
    EXPECT_EQ(binding.status.text, nullptr);
    ASSERT_EQ(rfplatdynlib::kFunctionCount, 38u);
    // The first and last names pin the slot order to the function list: slot 0 is open and slot 37
    // is the last entry.
    EXPECT_STREQ(rfplatdynlib::kFunctionNames[0], "rfplat_open");
    EXPECT_STREQ(rfplatdynlib::kFunctionNames[37], "rfplat_getDriverAttribute");
    // Every bound address is the library's own symbol of that name.
    EXPECT_TRUE(binding.table.has_rfplat_open());
    EXPECT_TRUE(binding.table.has_rfplat_getSerialNumber2());
    EXPECT_TRUE(binding.table.has_rfplat_getDriverAttribute());
    // rfplat_resizePartition is never called by the proxy, but it is bound all the same, like
    // every other name of the set.
    EXPECT_TRUE(binding.table.has_rfplat_resizePartition());
}

TEST(RFPlatBinding, MissingFunctionsStayUnavailableAndTheFirstMissIsKept) {
    void* library = loadPartial();
    Binding binding(library);
    // Both newer functions are missing from the partial library, while their older counterparts
    // are bound.
    EXPECT_FALSE(binding.table.has_rfplat_getSerialNumber2());
    EXPECT_FALSE(binding.table.has_rfplat_getFirmwareRev2());
    EXPECT_TRUE(binding.table.has_rfplat_getSerialNumber());
    EXPECT_TRUE(binding.table.has_rfplat_getFirmwareRev());
    // Names after the misses are still looked up.
    EXPECT_TRUE(binding.table.has_rfplat_getDriverAttribute());

    // The binding status holds -52005 with the binder's own site, "dynload" at 140, and not a
    // proxy site.
    EXPECT_EQ(binding.status.code, -52005);
    const Payload p = parse(binding.status);
    EXPECT_EQ(p.errorConstant, "qvapalerr_invalidParameter");
    EXPECT_EQ(p.file, "dynload");
    EXPECT_EQ(p.line, 140);
    const std::string payload = binding.status.payload();
    // The payload names only the first missing symbol in list order. getSerialNumber2 comes before
    // getFirmwareRev2, and the second miss leaves no trace.
    EXPECT_NE(payload.find("\"qvdynlib_symbol\":\"rfplat_getSerialNumber2\""), std::string::npos) << payload;
    EXPECT_EQ(payload.find("rfplat_getFirmwareRev2"), std::string::npos) << payload;
}

TEST(RFPlatBinding, ALibraryThatCannotBeLoadedIsReportedWithTheLoadersMessage) {
    qverr::Status status;
    void* library = haldynlib::loadLibrary(status, "/nonexistent/libqv4711hal.so");
    // A failed load gives a null handle, and the payload carries the path and the loader's dlerror
    // text.
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(status.code, -52005);
    const std::string payload = status.payload();
    EXPECT_NE(payload.find("\"path\":\"/nonexistent/libqv4711hal.so\""), std::string::npos) << payload;
    EXPECT_NE(payload.find("\"api\":\"dlerror\""), std::string::npos) << payload;

    // Nothing to bind from: every function stays unavailable.
    Binding binding(library);
    EXPECT_FALSE(binding.table.has_rfplat_open());
    EXPECT_EQ(binding.status.code, -52005);
}

TEST(RFPlatBinding, TheProductionNameAndFlags) {
    EXPECT_STREQ(haldynlib::kLibraryName, "libqv4711hal.so");
    // The loader's fixed name and dlopen flags, checked as plain values.
    EXPECT_EQ(haldynlib::kLoadFlags, 0x102);
}

TEST_F(RFPlatProxyTest, SessionIsOpenedOnThePathAndClosedByTheDestructor) {
    {
        // Opening through the factory is the same as direct construction on the binding's table.
        auto proxy = OrvelVudEVIExpert::newRFPlatProxy(binding_, kPath, "");
        EXPECT_EQ(qv4711halsim_openSessions(), 1u);
    }
    // Leaving the scope destroys the proxy, and its destructor issues exactly one close.
    EXPECT_EQ(qv4711halsim_callCount("rfplat_close"), 1u);
}

TEST_F(RFPlatProxyTest, ConstructorNeedsOpenAndCloseAndThrowsAFailedOpen) {
    // A binding made from a null library has every function unavailable.
    Binding unbound(nullptr);
    Payload p;
    // The constructor refuses at site 18 before any library call, as the open count of 0 shows.
    EXPECT_EQ(thrownCode([&] { rfplat::RFPlatProxy proxy(unbound.table, kPath, ""); }, &p), -52006);
    EXPECT_EQ(p.errorConstant, "qvapalerr_resourceNotFound");
    EXPECT_EQ(p.file, kProxyFile);
    EXPECT_EQ(p.line, 18);
    EXPECT_EQ(p.component, "qvorvelvudeviexpert");
    EXPECT_EQ(qv4711halsim_callCount("rfplat_open"), 0u);

    // The simulator's next rfplat_open returns -1234 once; the last argument 0 lets it apply to
    // any call.
    qv4711halsim_failNext("rfplat_open", -1234, 1, 0);
    EXPECT_EQ(thrownCode([&] { rfplat::RFPlatProxy proxy(binding_.table, kPath, ""); }, &p), -1234);
    // A code the library returned is reported under the "retCode" constant at the open site, 22.
    EXPECT_EQ(p.errorConstant, "retCode");
    EXPECT_EQ(p.line, 22);
    // The failed open never produced a session, so nothing was closed.
    EXPECT_EQ(qv4711halsim_callCount("rfplat_close"), 0u);

    // A warning from the open leaves a usable session.
    qv4711halsim_failNext("rfplat_open", 77, 1, 0);
    rfplat::RFPlatProxy proxy(binding_.table, kPath, "");
    EXPECT_EQ(qv4711halsim_openSessions(), 1u);
    EXPECT_NO_THROW(proxy.resetDevice());
}

TEST_F(RFPlatProxyTest, IdentityTexts) {
    // Identity values for the module itself (null device) and for "head-a", in the order serial,
    // firmware, module revision and part number.
    qv4711halsim_setIdentity(kPath, nullptr, "SN123", "1.2.3", "B", 7);
    qv4711halsim_setIdentity(kPath, "head-a", "SNHEAD", "2.0", "C", 9);
    rfplat::RFPlatProxy proxy(binding_.table, kPath, "");
    EXPECT_EQ(proxy.getSerialNumber(nullptr, ""), "SN123");
    // With the full library, the descriptor reaches rfplat_getSerialNumber2 and selects the head's
    // serial.
    EXPECT_EQ(proxy.getSerialNumber(nullptr, "head-a"), "SNHEAD");
    EXPECT_EQ(proxy.getFirmwareRev("", ""), "1.2.3");  // length 6 with the NUL
    EXPECT_EQ(proxy.getFirmwareRev("", "head-a"), "2.0");
    EXPECT_EQ(proxy.getModuleRev(nullptr), "B");
    EXPECT_EQ(proxy.getModuleRev("head-a"), "C");
    EXPECT_EQ(proxy.getModulePartNumber("", 1), 7u);
    EXPECT_EQ(proxy.getModulePartNumber("head-a", 1), 9u);
    // The simulator builds the assembly number from the serial, so "ASM-SN123" comes from the
    // identity set above.
    EXPECT_EQ(proxy.getModuleAssemblyNumber(nullptr), "ASM-SN123");
}

TEST_F(RFPlatProxyTest, SerialNumberIsTheBufferUpToItsFirstNul) {
    rfplat::RFPlatProxy proxy(binding_.table, kPath, "");
    // 128 bytes with no NUL fill the serial buffer completely, and the whole buffer is expected
    // back.
    const std::string full(128, 'X');
    qv4711halsim_setSerialBytes(kPath, nullptr, full.data(), full.size());
    EXPECT_EQ(proxy.getSerialNumber(nullptr, nullptr), full);
    // The sizeof minus 1 drops the literal's final NUL. The embedded NUL after "abc" ends the
    // serial there.
    const char shortSerial[] = "abc\0def";
    qv4711halsim_setSerialBytes(kPath, nullptr, shortSerial, sizeof shortSerial - 1);
    EXPECT_EQ(proxy.getSerialNumber(nullptr, nullptr), "abc");
}

TEST_F(RFPlatProxyTest, AnEmptyRevisionIsAnsweredAfterTheLengthQueryAlone) {
    // Empty firmware and module revisions make the simulator report length 0 for both.
    qv4711halsim_setIdentity(kPath, nullptr, "SN", "", "", 1);
    rfplat::RFPlatProxy proxy(binding_.table, kPath, "");
    EXPECT_EQ(proxy.getFirmwareRev("", ""), "");
    // One call, the length query alone, shows that the fetch was skipped.
    EXPECT_EQ(qv4711halsim_callCount("rfplat_getFirmwareRev2"), 1u);
    EXPECT_EQ(proxy.getModuleRev(nullptr), "");
    EXPECT_EQ(qv4711halsim_callCount("rfplat_getModuleRev"), 1u);
}

TEST_F(RFPlatProxyTest, ErrorsOfStatusCodeFunctionsAreThrownWithTheOperationsSite) {
    rfplat::RFPlatProxy proxy(binding_.table, kPath, "");
    struct Case {
        const char* function;
        std::function<void()> call;
        int line;
        // True means only the call that carries a buffer fails, which singles out the fetch site
        // after a successful query.
        bool onlyWithBuffer;
    };
    const Case cases[] = {
        {"rfplat_resetDevice", [&] { proxy.resetDevice(); }, 261, false},
        {"rfplat_getTemperature", [&] { proxy.getTemperature("if", 1); }, 187, false},
        {"rfplat_getModulePartNumber", [&] { proxy.getModulePartNumber("", 1); }, 217, false},
        {"rfplat_getSerialNumber2", [&] { proxy.getSerialNumber(nullptr, ""); }, 63, false},
        {"rfplat_getFirmwareRev2", [&] { proxy.getFirmwareRev("", ""); }, 108, false},
        {"rfplat_getFirmwareRev2", [&] { proxy.getFirmwareRev("", ""); }, 126, true},
        {"rfplat_getModuleRev", [&] { proxy.getModuleRev(nullptr); }, 145, false},
        {"rfplat_getModuleRev", [&] { proxy.getModuleRev(nullptr); }, 156, true},
        {"rfplat_getFlashDevices", [&] { proxy.getFlashDevices(); }, 407, false},
        {"rfplat_getFlashDevices", [&] { proxy.getFlashDevices(); }, 428, true},
        {"rfplat_getDriverInterfaceVersion", [&] { proxy.getDriverInterfaceVersion(); }, 373, false},
        {"rfplat_deletePartition2", [&] { proxy.deletePartition(1, nullptr, nullptr); }, 504, false},
        {"rfplat_getDriverAttribute", [&] { proxy.getDriverAttribute(nullptr, 5); }, 650, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " line " + std::to_string(c.line));
        // Exactly one failure, so the repeated call below meets a working library.
        qv4711halsim_failNext(c.function, -4321, 1, c.onlyWithBuffer);
        Payload p;
        EXPECT_EQ(thrownCode(c.call, &p), -4321);
        EXPECT_EQ(p.errorConstant, "retCode");
        EXPECT_EQ(p.file, kProxyFile);
        EXPECT_EQ(p.line, c.line);
        EXPECT_EQ(p.component, "qvorvelvudeviexpert");
        // The session stays usable after the exception.
        EXPECT_NO_THROW(c.call());
    }
}

TEST_F(RFPlatProxyTest, WarningsNeverReachTheCaller) {
    qv4711halsim_setTemperature(kPath, "lo", 41.5);
    rfplat::RFPlatProxy proxy(binding_.table, kPath, "");
    // Warning 5 on the single call; the value the simulator wrote is still returned.
    qv4711halsim_failNext("rfplat_getTemperature", 5, 1, 0);
    EXPECT_DOUBLE_EQ(proxy.getTemperature("lo", 1), 41.5);
    // Two warnings cover both the length query and the fetch, and "1.0.0" is the simulator's
    // default firmware revision.
    qv4711halsim_failNext("rfplat_getFirmwareRev2", 5, 2, 0);
    EXPECT_EQ(proxy.getFirmwareRev("", ""), "1.0.0");
    qv4711halsim_failNext("rfplat_selfTest", 5, 1, 0);
    EXPECT_NO_THROW(proxy.selfTest("if"));
    // With no devices added, only the count query runs, and its warning still gives an empty list.
    qv4711halsim_failNext("rfplat_getConnectedDevices", 5, 2, 0);
    EXPECT_TRUE(proxy.getConnectedDevices().empty());
}

TEST_F(RFPlatProxyTest, SelfTestPassesTheTargetAndThrowsTheLibrarysStatus) {
    rfplat::RFPlatProxy proxy(binding_.table, kPath, "");
    proxy.selfTest("if");
    EXPECT_STREQ(qv4711halsim_lastSelfTestTarget(), "if");
    proxy.selfTest();
    // The no-argument overload delivers an empty target.
    EXPECT_STREQ(qv4711halsim_lastSelfTestTarget(), "");

    // The failure arrives through the status record rather than the return code, since selfTest
    // judges only the record.
    qv4711halsim_failNext("rfplat_selfTest", -777, 1, 0);
    Payload p;
    EXPECT_EQ(thrownCode([&] { proxy.selfTest("if"); }, &p), -777);
    // The status as the library filled it: no record of the proxy's.
    EXPECT_EQ(p.file, "rfplat_selfTest");
    EXPECT_EQ(p.component, "qv4711hal");
}

TEST_F(RFPlatProxyTest, ConnectedDevicesInTheLibrarysOrder) {
    // Arguments are product id, parent product id, port, parent port and descriptor, in the field
    // order of ConnectedDeviceRecord.
    qv4711halsim_addConnectedDevice(kPath, 0x4E05, 0x4711, 1, 0, "head-1");
    // A 130-character descriptor is longer than the 128-byte field.
    qv4711halsim_addConnectedDevice(kPath, 0x4E20, 0x4E05, 0, 1, std::string(130, 'd').c_str());
    rfplat::RFPlatProxy proxy(binding_.table, kPath, "");
    const auto records = proxy.getConnectedDevices();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].productId, 0x4E05u);
    EXPECT_EQ(records[0].parentProductId, 0x4711u);
    EXPECT_EQ(records[0].port, 1);
    EXPECT_STREQ(records[0].descriptor, "head-1");
    // The second device's parent port, 1, is read from the record's parentPort field.
    EXPECT_EQ(records[1].parentPort, 1);
    // A descriptor filling the whole field is cut to it by the library.
    EXPECT_EQ(std::string(records[1].descriptor, sizeof records[1].descriptor), std::string(128, 'd'));
}

TEST_F(RFPlatProxyTest, ConnectedDevicesRetriesAFailingFetchAHundredTimes) {
    qv4711halsim_addConnectedDevice(kPath, 0x4E05, 0x4711, 1, 0, "head-1");
    rfplat::RFPlatProxy proxy(binding_.table, kPath, "");

    // 1000 failures applied only to calls with a buffer, so every fetch fails and every count
    // query succeeds.
    qv4711halsim_failNext("rfplat_getConnectedDevices", -52, 1000, 1);
    EXPECT_EQ(thrownCode([&] { proxy.getConnectedDevices(); }), -52);
    // 100 rounds of one count query plus one fetch each make 200 calls; the last fetch's -52 is
    // then thrown.
    EXPECT_EQ(qv4711halsim_callCount("rfplat_getConnectedDevices"), 200u);

    // A fetch that fails a few times and then succeeds gives the records.
    qv4711halsim_reset();
    qv4711halsim_addConnectedDevice(kPath, 0x4E05, 0x4711, 1, 0, "head-1");
    qv4711halsim_failNext("rfplat_getConnectedDevices", -52, 3, 1);
    EXPECT_EQ(proxy.getConnectedDevices().size(), 1u);
    // Three failing rounds of 2 calls each plus the successful round of 2 make 8 calls.
    EXPECT_EQ(qv4711halsim_callCount("rfplat_getConnectedDevices"), 8u);
}

TEST_F(RFPlatProxyTest, ConnectedDevicesThrowsAFailingCountAtOnceAndAnswersNoneAfterOneCall) {
    rfplat::RFPlatProxy proxy(binding_.table, kPath, "");
    // An empty device set answers with nothing after the count query alone.
    EXPECT_TRUE(proxy.getConnectedDevices().empty());
    EXPECT_EQ(qv4711halsim_callCount("rfplat_getConnectedDevices"), 1u);

    qv4711halsim_addConnectedDevice(kPath, 0x4E05, 0x4711, 1, 0, "head-1");
    // With the last argument 0 the failure hits the count query, which is thrown without a retry.
    // The second call in total shows that no fetch followed.
    qv4711halsim_failNext("rfplat_getConnectedDevices", -53, 1, 0);
    EXPECT_EQ(thrownCode([&] { proxy.getConnectedDevices(); }), -53);
    EXPECT_EQ(qv4711halsim_callCount("rfplat_getConnectedDevices"), 2u);
}

TEST_F(RFPlatProxyTest, TextLists) {
    rfplat::RFPlatProxy proxy(binding_.table, kPath, "");
    // An empty port list is a valid answer, not an error.
    EXPECT_TRUE(proxy.getAvailablePorts().empty());
    qv4711halsim_addPort(kPath, "port0");
    qv4711halsim_addPort(kPath, std::string(200, 'p').c_str());
    const auto ports = proxy.getAvailablePorts();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0], "port0");
    // The 200-character port is cut to the 128 bytes the library may write per entry.
    EXPECT_EQ(ports[1], std::string(128, 'p'));  // at most 128 characters

    // "flash0" is the simulator's default flash device.
    EXPECT_EQ(proxy.getFlashDevices(), std::vector<std::string>{"flash0"});
    // After this call the simulator reports zero flash devices, as the empty-list error at site
    // 412 shows.
    qv4711halsim_addFlashDevice(kPath, nullptr);
    Payload p;
    EXPECT_EQ(thrownCode([&] { proxy.getFlashDevices(); }, &p), -52003);
    EXPECT_EQ(p.errorConstant, "qvapalerr_softwareFaultAPALInternalUseOnly");
    EXPECT_EQ(p.line, 412);
}

TEST_F(RFPlatProxyTest, OutValuesOfTheNumericQueries) {
    qv4711halsim_setTemperature(kPath, "rx", -3.25);
    rfplat::RFPlatProxy proxy(binding_.table, kPath, "");
    EXPECT_DOUBLE_EQ(proxy.getTemperature("rx", 1), -3.25);
    // An unknown sensor reads the simulator's default of 25.0, not an error.
    EXPECT_DOUBLE_EQ(proxy.getTemperature("unknown", 1), 25.0);
    EXPECT_DOUBLE_EQ(proxy.getModulePowerConsumption(), 42.5);
    EXPECT_EQ(proxy.getDriverInterfaceVersion(), 3u);
    EXPECT_EQ(proxy.getTarnVariant(nullptr), 1u);
    EXPECT_EQ(proxy.getOldestCompatibleFirmwareRev(nullptr, nullptr), "0.9.0");
    // The simulator builds the attribute text from the attribute number, giving "attribute-7" for
    // 7.
    EXPECT_EQ(proxy.getDriverAttribute(nullptr, 7), "attribute-7");
}

// Against the library without rfplat_getSerialNumber2 and rfplat_getFirmwareRev2.
class RFPlatOlderLibraryTest : public ::testing::Test {
protected:
    // The binding is built from the partial library; library_ is declared first, so it is
    // initialized before binding_.
    RFPlatOlderLibraryTest() : library_(loadPartial()), binding_(library_) {
        // The counter is looked up in the partial library itself, so the counts it returns belong
        // to the library this binding calls.
        callCount_ = reinterpret_cast<std::uint32_t (*)(const char*)>(dlsym(library_, "qv4711halsim_callCount"));
    }

    void* library_;
    Binding binding_;
    std::uint32_t (*callCount_)(const char*) = nullptr;
};

TEST_F(RFPlatOlderLibraryTest, SerialNumberWithoutTheDescriptorFunction) {
    ASSERT_NE(callCount_, nullptr);
    rfplat::RFPlatProxy proxy(binding_.table, kPath, "");
    // "SIM00000" is the partial library's default serial. Null and empty descriptors both use the
    // older function.
    EXPECT_EQ(proxy.getSerialNumber(nullptr, nullptr), "SIM00000");
    EXPECT_EQ(proxy.getSerialNumber(nullptr, ""), "SIM00000");
    // Both calls reached rfplat_getSerialNumber, one each.
    EXPECT_EQ(callCount_("rfplat_getSerialNumber"), 2u);

    Payload p;
    // A non-empty descriptor is refused. The extra key reads the refusal text stored under
    // "deviceDescriptor".
    EXPECT_EQ(thrownCode([&] { proxy.getSerialNumber(nullptr, "head-1"); }, &p, "deviceDescriptor"), -52005);
    EXPECT_EQ(p.errorConstant, "qvapalerr_invalidParameter");
    EXPECT_EQ(p.line, 54);
    EXPECT_EQ(p.extraValue, "invalid device descriptor");
    // The count is unchanged, so the refusal happened before any library call.
    EXPECT_EQ(callCount_("rfplat_getSerialNumber"), 2u);
}

TEST_F(RFPlatOlderLibraryTest, FirmwareRevisionWithoutTheComponentFunction) {
    rfplat::RFPlatProxy proxy(binding_.table, kPath, "");
    EXPECT_EQ(proxy.getFirmwareRev(nullptr, ""), "1.0.0");
    // Null and empty components both fall back to the older function.
    EXPECT_EQ(proxy.getFirmwareRev("", ""), "1.0.0");
    // The payload names the raising component and then, under the same key,
    // the refused argument.
    try {
        proxy.getFirmwareRev("fpga", "");
        ADD_FAILURE() << "no exception";
    } catch (const qverr::Exception& e) {
        EXPECT_EQ(e.code(), -52005);
        // The component refusal is raised at site 93.
        EXPECT_EQ(parse(e.status()).line, 93);
        const std::string payload = e.status().payload();
        // The raw payload is searched because it holds "component" twice, once for the raising
        // component and once for the refusal, and parse would only see the first.
        EXPECT_NE(payload.find("\"component\":\"qvorvelvudeviexpert\",\"component\":\"invalid component\""),
                  std::string::npos)
            << payload;
    }
}

TEST(RFPlatProxyMissingFunction, TheOlderSerialFunctionIsRequiredEvenWithTheNewerOne) {
    // A table with everything but rfplat_getSerialNumber: bound from the
    // whole library, then checked through a table that hides the one entry.
    struct HidingTable : rfplatdynlib::RFPlatInterface {
        // Forwards open and close to the real binding, so a real session is opened and closed
        // through it.
        explicit HidingTable(const rfplatdynlib::RFPlatInterface& inner) : inner(inner) {}
        const rfplatdynlib::RFPlatInterface& inner;
        bool has_rfplat_open() const noexcept override { return inner.has_rfplat_open(); }
        std::int32_t rfplat_open(const char* d, const char* o, void** h) const override {
            return inner.rfplat_open(d, o, h);
        }
        bool has_rfplat_close() const noexcept override { return inner.has_rfplat_close(); }
        std::int32_t rfplat_close(void* h) const override { return inner.rfplat_close(h); }
        // Reports the older serial function as missing, so the proxy's require for it must fail.
        bool has_rfplat_getSerialNumber() const noexcept override { return false; }
        // Reports the newer serial function as present, which shows that require checks the older
        // one first even when the newer exists.
        bool has_rfplat_getSerialNumber2() const noexcept override { return true; }
// Every other entry is unavailable, and its forwarder only returns -1, which no test expects to be
// reached.
#define QV_UNUSED_ENTRY(name, ...)                                                    \
    bool has_##name() const noexcept override { return false; }                       \
    std::int32_t name(__VA_ARGS__) const override { return -1; }
        std::int32_t rfplat_getSerialNumber(void*, const char*, char*, std::uint32_t) const override { return -1; }
        std::int32_t rfplat_getSerialNumber2(void*, const char*, char*, std::uint32_t, const char*) const override {
            // Any call here fails the test, so the proxy must refuse before this forwarder runs.
            ADD_FAILURE() << "called";
            return -1;
        }
        QV_UNUSED_ENTRY(rfplat_resetDevice, void*)
        QV_UNUSED_ENTRY(rfplat_getFirmwareRev, void*, const char*, char*, std::uint32_t*)
        QV_UNUSED_ENTRY(rfplat_getModuleRev, void*, const char*, char*, std::uint32_t*)
        QV_UNUSED_ENTRY(rfplat_checkInitializationStatus, void*, void*)
        QV_UNUSED_ENTRY(rfplat_getTemperature, void*, const char*, std::uint32_t, double*)
        QV_UNUSED_ENTRY(rfplat_getModulePowerConsumption, void*, double*)
        QV_UNUSED_ENTRY(rfplat_getModulePartNumber, void*, const char*, std::uint32_t, std::uint32_t*)
        QV_UNUSED_ENTRY(rfplat_getModuleAssemblyNumber, void*, const char*, char*, std::uint32_t*)
        QV_UNUSED_ENTRY(rfplat_getAvailablePorts, void*, char**, std::uint32_t*, std::uint32_t)
        QV_UNUSED_ENTRY(rfplat_getConnectedDevices, void*, void*, std::uint32_t*, qverr::Status*)
        QV_UNUSED_ENTRY(rfplat_selfTest, void*, const char*, qverr::Status*)
        QV_UNUSED_ENTRY(rfplat_getDriverInterfaceVersion, void*, std::uint32_t*)
        QV_UNUSED_ENTRY(rfplat_getTarnVariant, void*, void*, std::uint32_t*)
        QV_UNUSED_ENTRY(rfplat_getFlashDevices, void*, char**, std::uint32_t*, std::uint32_t)
        QV_UNUSED_ENTRY(rfplat_getFlashDeviceInfo, void*, void*, void*, void*)
        QV_UNUSED_ENTRY(rfplat_readPartitionTable, void*, void*, std::uint32_t, std::uint8_t)
        QV_UNUSED_ENTRY(rfplat_getPartitionSize, void*, std::uint32_t, void*)
        QV_UNUSED_ENTRY(rfplat_readPartition, void*, std::uint32_t, std::uint32_t, void*, std::uint32_t, std::uint8_t)
        QV_UNUSED_ENTRY(rfplat_writePartition, void*, std::uint32_t, std::uint32_t, void*, std::uint32_t, std::uint8_t)
        QV_UNUSED_ENTRY(rfplat_createPartition, void*, std::uint32_t, std::uint32_t, std::uint8_t)
        QV_UNUSED_ENTRY(rfplat_deletePartition, void*, std::uint32_t, std::uint8_t)
        QV_UNUSED_ENTRY(rfplat_resizePartition, void*, std::uint32_t, std::uint32_t, std::uint8_t)
        QV_UNUSED_ENTRY(rfplat_getFirmwareRev2, void*, const char*, const char*, char*, std::uint32_t*)
        QV_UNUSED_ENTRY(rfplat_getFlashDeviceInfo2, void*, void*, void*, void*, void*)
        QV_UNUSED_ENTRY(rfplat_readPartitionTable2, void*, void*, std::uint32_t, std::uint8_t, void*)
        QV_UNUSED_ENTRY(rfplat_readPartition2, void*, std::uint32_t, void*, void*, void*, void*)
        QV_UNUSED_ENTRY(rfplat_writePartition2, void*, std::uint32_t, void*, std::uint32_t, std::uint8_t, void*, void*)
        QV_UNUSED_ENTRY(rfplat_deletePartition2, void*, std::uint32_t, void*, void*)
        QV_UNUSED_ENTRY(rfplat_getPartitionList, void*, void*, void*, void*)
        QV_UNUSED_ENTRY(rfplat_reserveDeviceForFirmwareUpdate, void*)
        QV_UNUSED_ENTRY(rfplat_unreserveDeviceAfterFirmwareUpdate, void*)
        QV_UNUSED_ENTRY(rfplat_getOldestCompatibleFirmwareRev, void*, void*, void*, char*, std::uint32_t*)
        QV_UNUSED_ENTRY(rfplat_programFirmwareRevisions, void*, void*, void*, std::uint32_t, std::uint32_t)
        QV_UNUSED_ENTRY(rfplat_getDriverAttribute, void*, void*, std::uint32_t, char*, std::uint32_t*)
#undef QV_UNUSED_ENTRY
    };
    // A plain TEST has no fixture SetUp, so the simulator is reset here.
    qv4711halsim_reset();
    Binding binding(loadWhole());
    HidingTable table(binding.table);
    {
        rfplat::RFPlatProxy proxy(table, kPath, "");
        Payload p;
        // A non-empty descriptor with the newer function reported present still ends at site 38,
        // the check of the older function.
        EXPECT_EQ(thrownCode([&] { proxy.getSerialNumber(nullptr, "head"); }, &p), -52006);
        EXPECT_EQ(p.line, 38);
        // Every operation whose function is missing is refused the same way.
        EXPECT_EQ(thrownCode([&] { proxy.resetDevice(); }, &p), -52006);
        EXPECT_EQ(p.line, 257);
        EXPECT_EQ(thrownCode([&] { proxy.getConnectedDevices(); }, &p), -52006);
        EXPECT_EQ(p.line, 311);
        EXPECT_EQ(thrownCode([&] { proxy.selfTest("if"); }, &p), -52006);
        EXPECT_EQ(p.line, 355);
        EXPECT_EQ(thrownCode([&] { proxy.getTemperature("if", 1); }, &p), -52006);
        EXPECT_EQ(p.line, 182);
    }
    // The proxy's destructor closed its session through the forwarded rfplat_close.
    EXPECT_EQ(qv4711halsim_openSessions(), 0u);
}

// The proxies' judges throw nothing while another exception propagates (a
// proxy judging a result during unwinding would end the process).
struct JudgesInDestructor {
    // Chooses which judge the destructor runs: the status-record judge or the return-code judge.
    bool record;
    ~JudgesInDestructor() {
        if (record) {
            qverr::Status status;
            // An error code in a status record, which the record judge would throw on outside
            // unwinding.
            status.setCode(-52008);
            haldynlib::checkStatusRecord(status);
        } else {
            // The return-code judge with an error code, using a made-up file and site.
            haldynlib::checkReturnCode(-52008, "proxy", 1);
        }
    }
};

TEST(ProxyErrors, JudgesAreSilentWhileAnotherExceptionPropagates) {
    for (const bool record : {false, true}) {
        try {
            // The guard's destructor runs during the unwinding of the runtime_error below. If a
            // judge threw there, std::terminate would end the process.
            JudgesInDestructor guard{record};
            throw std::runtime_error("first");
        } catch (const std::runtime_error& e) {
            // Only the original exception arrives, which shows that the judge in the destructor
            // threw nothing.
            EXPECT_STREQ(e.what(), "first");
        }
    }
}

}  // namespace
