/*
 * Exercises Session and Device against FakeQPXILibrary. Each test opens a session over the fake,
 * opens the one device the fixture registers, reads attributes and then checks what the fake
 * recorded. The fixture's destructor runs after every test body, so each test, including its
 * throwing paths, must leave every handle closed exactly once. Copies and moves of Device are
 * checked against the fake's count of open handles.
 */
#include <gtest/gtest.h>
#include <qverr/exception.h>
#include <qvtestsupport/ThrownCode.h>
#include <qvqpxi/Item.h>
#include <qvqpxi/testing/FakeQPXILibrary.h>

#include <string>
#include <utility>

namespace qvqpxi {
namespace {

using testing::FakeQPXILibrary;
using Function = FakeQPXILibrary::Function;

class PXIItemTest : public ::testing::Test {
  protected:
    // The tests below read this device back as bus 5, device 0 and function 0, in chassis 1 and
    // slot 2.
    PXIItemTest() { library_.addDevice(5, 0, 0, 1, 2); }
    ~PXIItemTest() override {
        // This runs after the test body's locals are destroyed, so a leak in any destructor shows
        // up here.
        EXPECT_EQ(library_.openHandles(), 0u) << "a handle was not closed";
        EXPECT_EQ(library_.badCloses(), 0) << "a handle was closed twice or was never open";
    }

    FakeQPXILibrary library_;
};

using qvtestsupport::thrownCode;

TEST_F(PXIItemTest, ASessionFindsTheChassisAndSlotOfADeviceByItsPCIAddress) {
    {
        Session session(1, library_);
        // The address fields are reserved, bus, device and function, as the recorded address
        // checked below shows.
        Device device = session.openDeviceByAddr({0, 5, 0, 0});
        EXPECT_EQ(device.getU32Attribute(kAttributeChassisNumber), 1u);
        EXPECT_EQ(device.getU32Attribute(kAttributeSlotNumber), 2u);
        // Two handles are open inside the scope: the session's and the device's.
        EXPECT_EQ(library_.openHandles(), 2u);
    }
    EXPECT_EQ(library_.sessionValues(), std::vector<std::uint32_t>{1});
    ASSERT_EQ(library_.addresses().size(), 1u);
    const DeviceAddress address = library_.addresses()[0];
    EXPECT_EQ(address.reserved, 0u);
    EXPECT_EQ(address.bus, 5u);
    EXPECT_EQ(address.device, 0u);
    EXPECT_EQ(address.function, 0u);
}

TEST_F(PXIItemTest, EveryLibraryErrorIsThrownWithItsStatusAndNoHandleIsLeft) {
    struct Case {
        const char* name;
        Function function;
        std::int32_t code;
    };
    // Each case makes one library function fail. The lambda opens a session and a device and then
    // reads an attribute, so the failing step stops the rest and its status must be the thrown
    // code.
    const Case cases[] = {
        {"session refused", Function::openPXISession, -52008},
        {"device open refused", Function::openDeviceByAddr, -52024},
        {"attribute read refused", Function::getU32Attribute, -52003},
        {"missing session function", Function::openPXISession, kErrorMissingFunction},
        {"missing device function", Function::openDeviceByAddr, kErrorMissingFunction},
        {"missing attribute function", Function::getU32Attribute, kErrorMissingFunction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library_.failWith(c.function, c.code);
        EXPECT_EQ(thrownCode([&] {
                      Session session(1, library_);
                      session.openDeviceByAddr({0, 5, 0, 0}).getU32Attribute(kAttributeChassisNumber);
                  }),
                  c.code);
        // Code 0 clears the failure, so the next case starts from a working fake.
        library_.failWith(c.function, 0);
        // Whichever step threw, the handles opened before it must already be closed.
        EXPECT_EQ(library_.openHandles(), 0u);
    }
}

TEST_F(PXIItemTest, ADeviceOutsideEveryChassisCannotBeOpened) {
    Session session(1, library_);
    EXPECT_EQ(thrownCode([&] {
                  // No device is registered on bus 6, so the open fails with the fake's own error
                  // code.
                  session.openDeviceByAddr({0, 6, 0, 0});
              }),
              FakeQPXILibrary::kErrorNoSuchDevice);
    // A failed open must not leave a device handle counted as opened.
    EXPECT_EQ(library_.devicesOpened(), 0);
}

TEST_F(PXIItemTest, ALibraryErrorKeepsItsPayload) {
    library_.failWith(Function::openPXISession, -52008);
    try {
        Session session(1, library_);
        FAIL() << "the session opened";
    } catch (const qverr::Exception& error) {
        // The message must still carry the payload text the fake attached, which names the fake.
        EXPECT_NE(std::string(error.what()).find("FakeQPXILibrary"), std::string::npos) << error.what();
    }
}

TEST_F(PXIItemTest, WarningsAreDropped) {
    // A positive status counts as a warning: the read still succeeds and returns the value.
    library_.failWith(Function::getU32Attribute, 52012);
    Session session(1, library_);
    EXPECT_EQ(session.openDeviceByAddr({0, 5, 0, 0}).getU32Attribute(kAttributeSlotNumber), 2u);
}

TEST_F(PXIItemTest, CopiesDuplicateTheHandleAndMovesHandItOver) {
    Session session(1, library_);
    Device original = session.openDeviceByAddr({0, 5, 0, 0});
    {
        // Copying duplicates through the library, so the copy gets its own handle and the count
        // rises from 2 to 3; leaving the scope closes that handle again.
        Device copy(original);
        EXPECT_NE(copy.handle(), original.handle());
        EXPECT_EQ(copy.getU32Attribute(kAttributeSlotNumber), 2u);
        EXPECT_EQ(library_.openHandles(), 3u);
    }
    const Handle handle = original.handle();
    // The move hands over the handle and nulls the source, so the count stays at 2 and only
    // `moved` closes the handle.
    Device moved(std::move(original));
    EXPECT_EQ(moved.handle(), handle);
    EXPECT_EQ(original.handle(), nullptr);
    EXPECT_EQ(library_.openHandles(), 2u);
}

TEST_F(PXIItemTest, CopyingANullHandleCallsNothingAndAFailedDuplicateThrows) {
    Device empty(library_, nullptr);
    // Duplicate is removed before copying the null handle, so this copy succeeding shows that a
    // null copy never calls it.
    library_.removeFunction(Function::duplicate);
    Device copy(empty);
    EXPECT_EQ(copy.handle(), nullptr);

    Session session(1, library_);
    Device device = session.openDeviceByAddr({0, 5, 0, 0});
    // A real handle does need duplicate, which is now missing, so the copy throws
    // kErrorMissingFunction; the fixture's destructor then confirms no extra handle is left open.
    EXPECT_EQ(thrownCode([&] { Device failed(device); }), kErrorMissingFunction);
}

}  // namespace
}  // namespace qvqpxi
