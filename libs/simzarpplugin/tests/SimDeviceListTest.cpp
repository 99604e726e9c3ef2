/*
 * Tests SimDeviceList over a FakeClient. Refresh turns the client's records into devices, and
 * failures leave the list empty with the change still reported. Other tests check how the change
 * flag follows the client, and that releasing the list deletes the client. Sessions opened through
 * SimDevice are checked for which kinds they accept and for honouring an earlier failed status.
 * Listeners are registered through lists that share one refcounted registry.
 */
#include <gtest/gtest.h>
#include <qverr/exception.h>
#include <qvzarp/codes.h>
#include <simzarpplugin/changenotificationregistry.h>

#include <new>
#include <stdexcept>
#include <string>

#include "HostFixture.h"

namespace {

using simzarptest::ClientState;
using simzarptest::HostFixture;
using simzarptest::ListPtr;
using simzarptest::makeList;
using simzarptest::record;
using simzarptest::SessionPtr;
using simzarptest::TraditionalPtr;

struct CountingListener final : qvzarp::IChangeCallback {
    void onChange() override { ++calls; }
    int calls = 0;
};

// Three records with tokens tokA to tokC and aliases first to third, in that order.
std::shared_ptr<ClientState> threeDevices() {
    auto state = std::make_shared<ClientState>();
    state->records = {record("tokA", "first"), record("tokB", "second"), record("tokC", "third")};
    return state;
}

TEST(SimDeviceList, FreshListIsEmptyUntilRefreshed) {
    auto state = threeDevices();
    ListPtr list = makeList(state);
    EXPECT_EQ(list->getInterfaceVersion(), 0);
    EXPECT_EQ(list->getCount(), 0u);
    EXPECT_EQ(list->getDevice(0), nullptr);
    EXPECT_TRUE(list->hasChanged());
    EXPECT_EQ(state->listings, 0);
}

// Device ids are the record's base plus the index, and the device number is -1 until a host sets
// it. Any index from 3 up, including the largest uint32, yields null. The refresh cleared the
// change flag.
TEST(SimDeviceList, RefreshMakesOneDevicePerRecordInOrder) {
    auto state = threeDevices();
    ListPtr list = makeList(state);
    nQVAPALS100::tStatus status;
    list->refresh(status);
    EXPECT_EQ(status.code, 0);
    ASSERT_EQ(list->getCount(), 3u);
    const char* const tokens[] = {"tokA", "tokB", "tokC"};
    const char* const aliases[] = {"first", "second", "third"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        qvzarp::IDevice* device = list->getDevice(i);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(static_cast<std::uint32_t>(device->getId()), 0xF0020000u + i);
        EXPECT_STREQ(device->getName(), tokens[i]);
        EXPECT_STREQ(device->getAlias(), aliases[i]);
        EXPECT_STREQ(device->getDisplayAlias(), aliases[i]);
        EXPECT_EQ(device->getDeviceNumber(), -1);
        EXPECT_EQ(device->getInterfaceVersion(), 0);
        EXPECT_EQ(device->isSimulated(), 1);
    }
    EXPECT_EQ(list->getDevice(3), nullptr);
    EXPECT_EQ(list->getDevice(0xFFFFFFFFu), nullptr);
    EXPECT_FALSE(list->hasChanged());
}

// The base comes from each record: with base 100 the device at index 1 gets id 101.
TEST(SimDeviceList, IdsCountFromTheRecordsBase) {
    auto state = std::make_shared<ClientState>();
    simZARPplugin::SimDeviceInfo info = record("x", "x");
    info.idBase = 100;
    state->records = {info, info};
    ListPtr list = makeList(state);
    nQVAPALS100::tStatus status;
    list->refresh(status);
    EXPECT_EQ(list->getDevice(1)->getId(), 101);
}

// A refresh builds new devices from the records, so the alias and device number set on the old
// device are gone.
TEST(SimDeviceList, RefreshReplacesDevicesAndForgetsHostChanges) {
    auto state = threeDevices();
    ListPtr list = makeList(state);
    nQVAPALS100::tStatus status;
    list->refresh(status);
    qvzarp::IDevice* device = list->getDevice(1);
    device->setDeviceNumber(7);
    device->setAlias("renamed", 0, nullptr, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_STREQ(device->getAlias(), "renamed");

    state->records.pop_back();
    list->refresh(status);
    ASSERT_EQ(list->getCount(), 2u);
    EXPECT_STREQ(list->getDevice(1)->getAlias(), "second");
    EXPECT_EQ(list->getDevice(1)->getDeviceNumber(), -1);
}

TEST(SimDeviceList, NullAliasIsRefusedAndKeepsTheOldOne) {
    auto state = threeDevices();
    ListPtr list = makeList(state);
    nQVAPALS100::tStatus status;
    list->refresh(status);
    qvzarp::IDevice* device = list->getDevice(0);
    device->setAlias(nullptr, 0, nullptr, status);
    EXPECT_EQ(status.code, -52005);
    EXPECT_STREQ(status.file, "SimDevice");
    EXPECT_EQ(status.line, 78u);
    EXPECT_STREQ(device->getAlias(), "first");
}

// A qverr failure keeps its own file, while the others are raised at SimDeviceList. In every case
// the list is emptied and the change stays reported, so a retry can list again and clear it.
TEST(SimDeviceList, FailedListingLeavesTheListEmptyAndTheChangeReported) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        std::int64_t code;
        const char* file;
    };
    const Case cases[] = {
        {"qverr",
         [] {
             throw qverr::Exception(-52006, {"Configuration.cpp", 12, "qvorvelvudeviexpert", nullptr});
         },
         -52006, "Configuration.cpp"},
        {"bad_alloc", [] { throw std::bad_alloc(); }, -52000, "SimDeviceList"},
        {"unknown", [] { throw 1; }, -52003, "SimDeviceList"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = threeDevices();
        ListPtr list = makeList(state);
        nQVAPALS100::tStatus status;
        list->refresh(status);
        ASSERT_EQ(list->getCount(), 3u);
        // Set again before the failing refresh, to show that a failure leaves the flag set.
        state->changed = true;

        state->duringListing = c.thrower;
        // The status is still 0 here, because the first refresh succeeded.
        list->refresh(status);
        EXPECT_EQ(status.code, c.code);
        EXPECT_STREQ(status.file, c.file);
        EXPECT_EQ(list->getCount(), 0u);
        EXPECT_TRUE(list->hasChanged());

        state->duringListing = nullptr;
        nQVAPALS100::tStatus retry;
        list->refresh(retry);
        EXPECT_EQ(retry.code, 0);
        EXPECT_EQ(list->getCount(), 3u);
        EXPECT_FALSE(list->hasChanged());
    }
}

TEST(SimDeviceList, ChangeMarkedWhileListingIsNotLost) {
    auto state = threeDevices();
    ListPtr list = makeList(state);
    // The expert marks a change while the listing runs (from another thread
    // in real life): the refresh must not clear it afterwards.
    state->duringListing = [&] { state->changed = true; };
    nQVAPALS100::tStatus status;
    list->refresh(status);
    EXPECT_EQ(list->getCount(), 3u);
    // The flag set during the listing is still reported after the refresh returns.
    EXPECT_TRUE(list->hasChanged());
}

// Unlike openSession, refresh still lists when the status already holds an error, and it leaves
// that error in place.
TEST(SimDeviceList, RefreshRunsDespiteAnEarlierErrorWhichStaysReported) {
    auto state = threeDevices();
    ListPtr list = makeList(state);
    nQVAPALS100::tStatus status;
    status.setCode(-52024, "earlier", "earlier.cpp", 3);
    list->refresh(status);
    EXPECT_EQ(list->getCount(), 3u);
    EXPECT_EQ(status.code, -52024);
    EXPECT_STREQ(status.file, "earlier.cpp");
}

TEST(SimDeviceList, ReleaseDeletesTheClient) {
    auto state = threeDevices();
    ListPtr list = makeList(state);
    list.reset();
    EXPECT_TRUE(state->destroyed);
}

// The constructor throws rather than reporting through a status, since there is no status to fill.
TEST(SimDeviceList, NullClientIsRefused) {
    EXPECT_THROW(simZARPplugin::SimDeviceList(nullptr, nullptr), std::invalid_argument);
}

class SimDeviceSessionsTest : public HostFixture {};

TEST_F(SimDeviceSessionsTest, KindsZeroToTwoOpenSessionsOthersAreRefused) {
    for (std::uint32_t kind : {0u, 1u, 2u}) {
        SCOPED_TRACE(kind);
        nQVAPALS100::tStatus status;
        SessionPtr session(device_->openSession(kind, status));
        EXPECT_NE(session, nullptr);
        EXPECT_EQ(status.code, 0);
        EXPECT_EQ(session->getInterfaceVersion(), 2);
    }
    for (std::uint32_t kind : {3u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(kind);
        nQVAPALS100::tStatus status;
        EXPECT_EQ(device_->openSession(kind, status), nullptr);
        EXPECT_EQ(status.code, qvzarp::kErrorUnsupportedSessionKind);
        EXPECT_STREQ(status.file, "SimDevice");
        EXPECT_EQ(status.line, 100u);
    }
}

// With a failed status, even an unsupported kind is not checked: nothing opens and the earlier
// error stays.
TEST_F(SimDeviceSessionsTest, FailedStatusOpensNothingAndStaysAsItWas) {
    nQVAPALS100::tStatus status;
    status.setCode(-52024, "earlier", "earlier.cpp", 3);
    EXPECT_EQ(device_->openSession(0, status), nullptr);
    EXPECT_EQ(device_->openSession(3, status), nullptr);
    EXPECT_EQ(status.code, -52024);
    EXPECT_STREQ(status.file, "earlier.cpp");
}

TEST_F(SimDeviceSessionsTest, SessionCopiesTheDeviceNumberWhenOpened) {
    nQVAPALS100::tStatus status;
    SessionPtr before(device_->openSession(0, status));
    EXPECT_EQ(device_->getDeviceNumber(), -1);
    device_->setDeviceNumber(7);
    EXPECT_EQ(device_->getDeviceNumber(), 7);
    SessionPtr after(device_->openSession(0, status));
    // The first session opened while the number was -1, which reads back as 0xFFFFFFFF when
    // unsigned; the later change to 7 did not reach it.
    EXPECT_EQ(traditional(*before)->getNumericAttribute(qvzarp::kNumericAttributeDeviceNumber), 0xFFFFFFFFu);
    TraditionalPtr attributes = traditional(*after);
    EXPECT_EQ(attributes->getNumericAttribute(qvzarp::kNumericAttributeDeviceNumber), 7u);
    char text[16];
    attributes->getStringAttribute(qvzarp::kStringAttributeModelName, text, sizeof text, nullptr, status);
    EXPECT_STREQ(text, "Model-A");
}

// Two lists share one registry, so a listener added through either list is held in the same place.
TEST(SimDeviceListCallbacks, ListenersRegisteredThroughTheListHearChanges) {
    auto registry = std::make_shared<qvzarp::RefcountedChangeNotificationRegistry>();
    ListPtr first = makeList(threeDevices(), registry);
    ListPtr second = makeList(threeDevices(), registry);
    CountingListener a;
    CountingListener b;
    nQVAPALS100::tStatus status;
    first->registerCallback(&a, status);
    second->registerCallback(&b, status);
    EXPECT_EQ(status.code, 0);
    registry->notifyAll();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);

    // Any list of the registry can take a listener back.
    second->unregisterCallback(&a);
    registry->notifyAll();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 2);

    // The registry outlives a released list.
    second.reset();
    registry->notifyAll();
    EXPECT_EQ(b.calls, 3);
}

TEST(SimDeviceListCallbacks, RegistrationFailures) {
    CountingListener listener;
    {
        ListPtr list = makeList(threeDevices());  // no registry
        nQVAPALS100::tStatus status;
        list->registerCallback(&listener, status);
        EXPECT_EQ(status.code, -52003);
        EXPECT_STREQ(status.file, "SimDeviceList");
        EXPECT_EQ(status.line, 79u);
        list->unregisterCallback(&listener);  // nothing to do, nothing reported
    }
    {
        auto registry = std::make_shared<qvzarp::RefcountedChangeNotificationRegistry>();
        ListPtr list = makeList(threeDevices(), registry);
        nQVAPALS100::tStatus status;
        list->registerCallback(nullptr, status);
        EXPECT_EQ(status.code, -52005);
        EXPECT_EQ(status.line, 79u);
        list->unregisterCallback(nullptr);
        list->unregisterCallback(&listener);
        registry->notifyAll();
        EXPECT_EQ(listener.calls, 0);
    }
}

}  // namespace
