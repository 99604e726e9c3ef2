// What a host holds: a device list over a fake client, and sessions owned
// through their `release` slot.
#ifndef SIMZARPPLUGIN_TESTS_HOSTFIXTURE_H
#define SIMZARPPLUGIN_TESTS_HOSTFIXTURE_H

#include <gtest/gtest.h>
#include <qvzarp/devicelist.h>
#include <simzarpplugin/simdevicelist.h>

#include <memory>

#include "FakeClient.h"

namespace simzarptest {

// Deleter for unique_ptr that calls release instead of delete, the way a host hands objects back.
struct Releaser {
    template <typename T>
    void operator()(T* object) const {
        object->release();
    }
};

using ListPtr = std::unique_ptr<qvzarp::IDeviceList, Releaser>;
using SessionPtr = std::unique_ptr<qvzarp::IFpgaSession180, Releaser>;
using TraditionalPtr = std::unique_ptr<qvzarp::IFpgaSessionTraditional, Releaser>;

// The list takes ownership of a new FakeClient; with no registry, registerCallback fails, as
// SimDeviceListTest shows.
inline ListPtr makeList(std::shared_ptr<ClientState> state,
                        std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry> registry = nullptr) {
    return ListPtr(new simZARPplugin::SimDeviceList(std::make_unique<FakeClient>(std::move(state)),
                                                    std::move(registry)));
}

// One refreshed list with one device ("A", model "Model-A", product 0x7A1B,
// uuid "uuid-A"), as a host sees it.
class HostFixture : public ::testing::Test {
  protected:
    // A new list is empty, so it must refresh without error before getDevice(0) can return a
    // device; ASSERT stops the test otherwise.
    void SetUp() override {
        state_->records = {record("A", "alias-A")};
        nQVAPALS100::tStatus status;
        list_->refresh(status);
        ASSERT_EQ(status.code, 0);
        device_ = list_->getDevice(0);
        ASSERT_NE(device_, nullptr);
    }

    // The session copies the device number when it opens, so the number is set before openSession.
    SessionPtr open(std::int32_t deviceNumber = 3) {
        device_->setDeviceNumber(deviceNumber);
        nQVAPALS100::tStatus status;
        SessionPtr session(device_->openSession(0, status));
        EXPECT_EQ(status.code, 0);
        return session;
    }

    static TraditionalPtr traditional(qvzarp::IFpgaSession180& session) {
        nQVAPALS100::tStatus status;
        TraditionalPtr result(session.openTraditionalSession(0, status));
        EXPECT_EQ(status.code, 0);
        return result;
    }

    // state_ is declared before list_, so it is already built when list_'s initializer passes it
    // to makeList.
    std::shared_ptr<ClientState> state_ = std::make_shared<ClientState>();
    ListPtr list_ = makeList(state_);
    // Borrowed from list_, and never released by the fixture.
    qvzarp::IDevice* device_ = nullptr;
};

}  // namespace simzarptest

#endif
