// Radio-head sessions and their notifications over the simulated library.
#include <orvhead/orvHeadProxy.h>

#include <haldynlib/LibBinding.h>
#include <qv4711halsim.h>
#include <qverr/exception.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Device path for every session here; the first test checks that a notification sent to a
// different path reaches no session.
constexpr char kPath[] = "/dev/qv/if0";

// Any load failure is recorded as a test failure with the status payload, but the handle is still
// returned so the binding can report its own status.
void* load(const char* path = haldynlib::kLibraryName) {
    qverr::Status status;
    void* library = haldynlib::loadLibrary(status, path);
    EXPECT_EQ(status.code, 0) << status.payload();
    return library;
}

// Records each callback in arrival order; the two vectors stay parallel, pairing every event with
// the thread that delivered it.
struct Received {
    std::vector<std::pair<std::int32_t, std::uint8_t>> events;
    std::vector<std::thread::id> threads;
};

// Matches the callback shape the proxy registers; `context` is the Received pointer given at
// registration and is used without locking.
void onHeadEvent(void* context, std::int32_t code, std::uint8_t flag) {
    auto* received = static_cast<Received*>(context);
    received->events.emplace_back(code, flag);
    received->threads.push_back(std::this_thread::get_id());
}

class orvHeadTest : public ::testing::Test {
protected:
    // Resets the simulator so that sessions and injected failures from one test cannot affect the
    // next.
    void SetUp() override { qv4711halsim_reset(); }
    // Each proxy's destructor must have closed its session, including after the constructor or a
    // registration has thrown.
    void TearDown() override { EXPECT_EQ(qv4711halsim_openSessions(), 0u); }

    // Initialised in the fixture's constructor, so the library is loaded before SetUp resets the
    // simulator.
    haldynlib::LibBinding<orvheaddynlib::orvHead> binding_{load()};
};

// notifyHeads returns how many sessions it reached: one for kPath while the proxy lives, none for
// another path, and none once the proxy is gone.
TEST_F(orvHeadTest, NotificationsReachTheRegisteredContextUntilTheSessionCloses) {
    EXPECT_EQ(binding_.status.code, 0);
    Received received;
    {
        orvhead::orvHeadProxy proxy(binding_.table, kPath, "");
        proxy.registerNotificationCallback(&onHeadEvent, &received);
        EXPECT_EQ(qv4711halsim_notifyHeads(kPath, 0, 1), 1u);
        EXPECT_EQ(qv4711halsim_notifyHeads("/dev/qv/other", 0, 1), 0u);
        EXPECT_EQ(qv4711halsim_notifyHeads(kPath, -7, 0), 1u);
    }
    // The proxy's scope has ended, so no session remains and nothing beyond the two earlier events
    // is recorded.
    EXPECT_EQ(qv4711halsim_notifyHeads(kPath, 0, 1), 0u);
    ASSERT_EQ(received.events.size(), 2u);
    EXPECT_EQ(received.events[0], std::make_pair(std::int32_t{0}, std::uint8_t{1}));
    EXPECT_EQ(received.events[1], std::make_pair(std::int32_t{-7}, std::uint8_t{0}));
    // The library calls on a thread of its own.
    EXPECT_NE(received.threads[0], std::this_thread::get_id());
}

// failNext makes the next named simulated call return the given code, which the proxy rethrows as
// qverr::Exception with that code and its raising site in the payload.
TEST_F(orvHeadTest, OpenAndRegistrationFailures) {
    qv4711halsim_failNext("orvhead_open", -40, 1, 0);
    try {
        orvhead::orvHeadProxy proxy(binding_.table, kPath, "");
        ADD_FAILURE() << "no exception";
    } catch (const qverr::Exception& e) {
        EXPECT_EQ(e.code(), -40);
        EXPECT_NE(std::string(e.what()).find(R"("line":21)"), std::string::npos) << e.what();
    }
    // A fresh open now succeeds, showing the injected failure did not persist.
    orvhead::orvHeadProxy proxy(binding_.table, kPath, "");
    qv4711halsim_failNext("orvhead_registerNotificationCallback", -41, 1, 0);
    try {
        proxy.registerNotificationCallback(&onHeadEvent, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const qverr::Exception& e) {
        EXPECT_EQ(e.code(), -41);
        EXPECT_NE(std::string(e.what()).find(R"("line":42)"), std::string::npos) << e.what();
    }
}

// Not a fixture test: the simulator is not reset, so close calls are counted relative to their
// value before the session.
TEST(orvHeadMissingFunction, RegistrationIsRefusedAndTheDestructorStillCloses) {
    void* partial = load(QV4711HAL_PARTIAL_PATH);
    // The counter belongs to the partially loaded library, so it is looked up through dlsym on
    // that handle.
    auto callCount = reinterpret_cast<std::uint32_t (*)(const char*)>(dlsym(partial, "qv4711halsim_callCount"));
    ASSERT_NE(callCount, nullptr);
    haldynlib::LibBinding<orvheaddynlib::orvHead> binding(partial);
    // The binding reports a non-zero status for the partial library, yet the table is still passed
    // to the proxy below.
    EXPECT_EQ(binding.status.code, -52005);
    const std::uint32_t closesBefore = callCount("orvhead_close");
    {
        orvhead::orvHeadProxy proxy(binding.table, kPath, "");
        try {
            proxy.registerNotificationCallback(&onHeadEvent, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const qverr::Exception& e) {
            EXPECT_EQ(e.code(), -52006);
            const std::string payload = e.what();
            EXPECT_NE(payload.find(R"("line":36)"), std::string::npos) << payload;
            EXPECT_NE(payload.find("dep_mirror/deps/orvHeadProxy/includes/orvHeadProxy/orvHeadProxy"),
                      std::string::npos);
        }
    }
    // Exactly one additional close shows the destructor closed the session even though
    // registration was refused.
    EXPECT_EQ(callCount("orvhead_close"), closesBefore + 1);
}

// A binding made from a null handle has no functions, so the constructor must throw before opening
// any session.
TEST(orvHeadUnbound, ConstructorRefusesWithoutOpenAndClose) {
    haldynlib::LibBinding<orvheaddynlib::orvHead> unbound(nullptr);
    try {
        orvhead::orvHeadProxy proxy(unbound.table, kPath, "");
        ADD_FAILURE() << "no exception";
    } catch (const qverr::Exception& e) {
        EXPECT_EQ(e.code(), -52006);
        EXPECT_NE(std::string(e.what()).find(R"("line":17)"), std::string::npos) << e.what();
    }
}

}  // namespace
