// Self-calibration sessions over the simulated hardware library.
#include <selfcalhal/SelfCalHALProxy.h>

#include <devicehal/DeviceHALProxy.h>
#include <haldynlib/LibBinding.h>
#include <qv4711halsim.h>
#include <qverr/exception.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <string>

namespace {

constexpr char kDescription[] = R"({"deviceInterfacePath":"/dev/qv/if0"})";

// Defaults to haldynlib's library name. A failed load is reported as a test failure, but the
// handle is still returned and the test goes on.
void* load(const char* path = haldynlib::kLibraryName) {
    qverr::Status status;
    void* library = haldynlib::loadLibrary(status, path);
    EXPECT_EQ(status.code, 0) << status.payload();
    return library;
}

// Returns the payload of the qverr::Exception that `call` throws, after checking its code. Other
// exception types are not caught. When nothing is thrown, a failure is recorded and an empty
// string is returned.
std::string thrownPayload(const std::function<void()>& call, std::int32_t expectedCode) {
    try {
        call();
    } catch (const qverr::Exception& e) {
        EXPECT_EQ(e.code(), expectedCode);
        return e.status().payload();
    }
    ADD_FAILURE() << "no qverr::Exception";
    return {};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SelfCalTest : public ::testing::Test {
protected:
    void SetUp() override { qv4711halsim_reset(); }
    // Every fixture test must leave the simulator with no open session, so every session opened in
    // a test must be closed by its end.
    void TearDown() override { EXPECT_EQ(qv4711halsim_openSessions(), 0u); }

    // Declared before the bindings so that the library is loaded before they are built from it,
    // because members initialise in declaration order.
    void* library_ = load();
    haldynlib::LibBinding<devicehaldynlib::DeviceHAL> device_{library_};
    haldynlib::LibBinding<selfcalhaldynlib::SelfCalHAL> selfCal_{library_};
};

TEST_F(SelfCalTest, SelfTestOutcomeIsLeftToTheCaller) {
    // A zero binding status means no name of the set was missing from the full library.
    EXPECT_EQ(selfCal_.status.code, 0);
    devicehal::DeviceHALProxy device(device_.table, kDescription, "none");
    // The session needs the device's self-calibration context, so the device proxy is declared
    // first and therefore destroyed last.
    selfcalhal::SelfCalHALProxy proxy(selfCal_.table, kDescription,
                                      device.getContext(devicehal::kContextSelfCalibration, 0));
    qverr::Status result;
    proxy.intermediateSelfTestDevice(&result);
    EXPECT_EQ(result.code, 0);

    // A failed test outcome is written into the result, not thrown.
    qv4711halsim_setSelfTestResult(-1700);
    qverr::Status failed;
    EXPECT_NO_THROW(proxy.intermediateSelfTestDevice(&failed));
    EXPECT_EQ(failed.code, -1700);
}

TEST_F(SelfCalTest, CalibrationsAndTheirErrorSites) {
    devicehal::DeviceHALProxy device(device_.table, kDescription, "none");
    selfcalhal::SelfCalHALProxy proxy(selfCal_.table, kDescription,
                                      device.getContext(devicehal::kContextSelfCalibration, 0));
    // Each calibration runs once with the simulator's default success before any failure is
    // injected.
    proxy.standaloneSelfCalibrate();
    proxy.selfCalibrate("all");
    proxy.Rcvr_SelfCalibrateRange("rx", nullptr, 1, 1e9, 2e9, 0.5, -10.0, 3.0);
    proxy.Gnrt_SelfCalibrateRange("tx", nullptr, 0, 1e9, 2e9, 0.5, -10.0, 3.0);

    struct Case {
        const char* function;
        std::function<void()> call;
        const char* line;
    };
    const Case cases[] = {
        {"selfcal_intermediateSelfTestDevice", [&] { qverr::Status r; proxy.intermediateSelfTestDevice(&r); },
         R"("line":50)"},
        {"selfcal_selfCalibrate", [&] { proxy.selfCalibrate(""); }, R"("line":56)"},
        {"selfcal_standaloneSelfCalibrate", [&] { proxy.standaloneSelfCalibrate(); }, R"("line":62)"},
        {"selfcal_Rcvr_SelfCalibrateRange", [&] { proxy.Rcvr_SelfCalibrateRange("", nullptr, 0, 0, 0, 0, 0, 0); },
         R"("line":70)"},
        {"selfcal_Gnrt_SelfCalibrateRange", [&] { proxy.Gnrt_SelfCalibrateRange("", nullptr, 0, 0, 0, 0, 0, 0); },
         R"("line":78)"},
    };
    // For each operation, an injected negative code must be thrown with that operation's fixed
    // line and the retCode constant. A positive code, which is a warning, must pass without a
    // throw.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        qv4711halsim_failNext(c.function, -61, 1, 0);
        const std::string payload = thrownPayload(c.call, -61);
        EXPECT_TRUE(contains(payload, c.line)) << payload;
        EXPECT_TRUE(contains(payload, R"("error_constant":"retCode")")) << payload;
        qv4711halsim_failNext(c.function, 61, 1, 0);
        EXPECT_NO_THROW(c.call());
    }
}

TEST_F(SelfCalTest, OpenFailureLeavesNoSession) {
    devicehal::DeviceHALProxy device(device_.table, kDescription, "none");
    void* context = device.getContext(devicehal::kContextSelfCalibration, 0);
    // The open throws inside the constructor, so the proxy is never completed and no close is
    // attempted for its handle.
    qv4711halsim_failNext("selfcal_open", -5, 1, 0);
    const std::string payload =
        thrownPayload([&] { selfcalhal::SelfCalHALProxy proxy(selfCal_.table, kDescription, context); }, -5);
    EXPECT_TRUE(contains(payload, R"("line":35)")) << payload;
    EXPECT_EQ(qv4711halsim_openSessions(), 1u);  // the device session only

    haldynlib::LibBinding<selfcalhaldynlib::SelfCalHAL> unbound(nullptr);
    const std::string refused =
        thrownPayload([&] { selfcalhal::SelfCalHALProxy proxy(unbound.table, kDescription, context); }, -52006);
    EXPECT_TRUE(contains(refused, R"("line":31)")) << refused;
    EXPECT_EQ(qv4711halsim_callCount("selfcal_open"), 1u);
}

TEST(SelfCalMissingFunction, IsRefusedWhileTheSessionStaysOpen) {
    // No fixture is used here: the simulator is neither reset nor checked for open sessions at the
    // end.
    void* partial = load(QV4711HAL_PARTIAL_PATH);
    // The session count is read through the partial library's own symbol rather than the linked
    // function.
    auto openSessions = reinterpret_cast<std::uint32_t (*)()>(dlsym(partial, "qv4711halsim_openSessions"));
    ASSERT_NE(openSessions, nullptr);
    haldynlib::LibBinding<selfcalhaldynlib::SelfCalHAL> selfCal(partial);
    haldynlib::LibBinding<devicehaldynlib::DeviceHAL> device(partial);
    // The missing symbol leaves only its own slot unavailable, and the table is still used.
    EXPECT_FALSE(selfCal.table.has_selfcal_standaloneSelfCalibrate());
    {
        // The partial library has no device_close: open a context through
        // the table directly and leave that device session to the library.
        void* deviceHandle = nullptr;
        ASSERT_EQ(device.table.device_open(kDescription, "none", &deviceHandle), 0);
        void* context = nullptr;
        ASSERT_EQ(device.table.device_getContext(deviceHandle, 24, 0, &context), 0);
        const std::uint32_t before = openSessions();
        {
            // Open and close are present, so the session opens even though another function is
            // missing.
            selfcalhal::SelfCalHALProxy proxy(selfCal.table, kDescription, context);
            const std::string payload = thrownPayload([&] { proxy.standaloneSelfCalibrate(); }, -52006);
            EXPECT_TRUE(contains(payload, R"("line":62)")) << payload;
            // The refusal leaves the session open, so it is still counted.
            EXPECT_EQ(openSessions(), before + 1);
        }
        // Leaving the scope runs the destructor, whose selfcal_close brings the count back.
        EXPECT_EQ(openSessions(), before);
    }
}

}  // namespace
