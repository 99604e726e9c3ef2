// The host is compiled separately and calls every operation by its virtual
// slot. These tests call through raw slot numbers, as such a host does, so a
// reordered declaration fails here.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "HostFixture.h"

namespace {

using simzarptest::HostFixture;
using simzarptest::SessionPtr;
using simzarptest::TraditionalPtr;

// Calls slot `slot` of `object`'s table with the object as first argument
// (the x86-64 Itanium calling convention for member functions; references
// travel as pointers).
template <typename R, typename Object, typename... Args>
R callSlot(Object* object, std::size_t slot, Args... args) {
    using Function = R (*)(Object*, Args...);
    // Reads the table address stored in the object's first word; `table[slot]` is then the slot-th
    // entry, counted from the start of that table.
    void* const* table = *reinterpret_cast<void* const* const*>(object);
    // `Args` are deduced from the call's own arguments, so the tests cast every literal to the
    // parameter's exact type; a wrong width would be passed as it stands rather than converted.
    return reinterpret_cast<Function>(table[slot])(object, args...);
}

// Adds nothing: the fixture supplies `list_`, `device_`, `state_`, `open` and `traditional`.
class SlotOrderTest : public HostFixture {};

TEST_F(SlotOrderTest, DeviceList) {
    qvzarp::IDeviceList* list = list_.get();
    EXPECT_EQ(callSlot<std::int32_t>(list, 0), 0);
    EXPECT_EQ(callSlot<bool>(list, 1), false);  // refreshed by the fixture
    EXPECT_EQ(callSlot<std::size_t>(list, 3), 1u);
    // Slot 4 takes an index: 0 gives the fixture's only device, and 1, one past the count from
    // slot 3, gives null.
    EXPECT_EQ(callSlot<qvzarp::IDevice*>(list, 4, 0u), device_);
    EXPECT_EQ(callSlot<qvzarp::IDevice*>(list, 4, 1u), nullptr);
    nQVAPALS100::tStatus status;
    callSlot<void>(list, 6, static_cast<qvzarp::IChangeCallback*>(nullptr), &status);
    EXPECT_EQ(status.code, -52003);  // the fixture's list has no registry
    // A second record added to the shared state shows up only after slot 2 runs, so the count of 2
    // proves that slot 2 refreshes the list.
    state_->records.push_back(simzarptest::record("B", "alias-B"));
    nQVAPALS100::tStatus refreshed;
    callSlot<void>(list, 2, &refreshed);
    EXPECT_EQ(list->getCount(), 2u);
    device_ = nullptr;
}

TEST_F(SlotOrderTest, Device) {
    qvzarp::IDevice* device = device_;
    EXPECT_EQ(callSlot<std::int32_t>(device, 0), 0);
    EXPECT_STREQ(callSlot<const char*>(device, 1), "A");
    // Slot 2 returns a signed value whose expected bits exceed INT32_MAX, so it is compared as
    // unsigned.
    EXPECT_EQ(static_cast<std::uint32_t>(callSlot<std::int32_t>(device, 2)), 0xF0020000u);
    // Slot 3 stores the value that slot 4 reads back.
    callSlot<void>(device, 3, std::int32_t{9});
    EXPECT_EQ(callSlot<std::int32_t>(device, 4), 9);
    EXPECT_EQ(callSlot<std::int32_t>(device, 5), 1);
    nQVAPALS100::tStatus status;
    // Slot 8 renames the device; both slots 6 and 7 then report the new name.
    callSlot<void>(device, 8, "renamed", std::uint32_t{0}, static_cast<void*>(nullptr), &status);
    EXPECT_STREQ(callSlot<const char*>(device, 6), "renamed");
    EXPECT_STREQ(callSlot<const char*>(device, 7), "renamed");
    // Slot 9 opens a session: argument 2 succeeds with status 0, argument 3 yields null and status
    // -63193.
    SessionPtr session(callSlot<qvzarp::IFpgaSession180*>(device, 9, std::uint32_t{2}, &status));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(callSlot<qvzarp::IFpgaSession180*>(device, 9, std::uint32_t{3}, &status), nullptr);
    EXPECT_EQ(status.code, -63193);
}

TEST_F(SlotOrderTest, FpgaSession) {
    SessionPtr session = open(3);
    qvzarp::IFpgaSession180* s = session.get();
    EXPECT_EQ(callSlot<std::int32_t>(s, 0), 2);
    // Slot 118 reads back the state each call leaves: 3 after slot 52, 2 after slot 53, 0 after
    // slot 50. Each expectation depends on the call just before it.
    callSlot<void>(s, 52);
    EXPECT_EQ(callSlot<std::int32_t>(s, 118), 3);
    callSlot<void>(s, 53);
    EXPECT_EQ(callSlot<std::int32_t>(s, 118), 2);
    callSlot<void>(s, 50);
    EXPECT_EQ(callSlot<std::int32_t>(s, 118), 0);
    // Slot 56 returns its argument unchanged.
    EXPECT_EQ(callSlot<std::uint32_t>(s, 56, std::uint32_t{0xABCD}), 0xABCDu);
    int anchor = 0;
    void* target = nullptr;
    // Slot 58 writes the pointer it is given into `target`.
    callSlot<void>(s, 58, std::uint32_t{0}, static_cast<void*>(&anchor), &target);
    EXPECT_EQ(target, &anchor);
    EXPECT_STREQ(callSlot<const char*>(s, 106), "");
    std::uint32_t value = 5;
    // `value` starts at 5, so reading 0 afterwards proves that slot 111 wrote it.
    callSlot<void>(s, 111, std::uint32_t{0}, &value);
    EXPECT_EQ(value, 0u);

    // Family starts: array read of kind 3 at 28 + 3.
    nQVAPALS100::tStatus status;
    // Seeded with 1, so a 0 in the last element shows that all four were written.
    std::int32_t words[4] = {1, 1, 1, 1};
    callSlot<void>(s, 31, std::uint32_t{0}, words, std::size_t{4}, std::uint32_t{0}, &status);
    EXPECT_EQ(words[3], 0);
    // FIFO read of kind 2 at 61 + 2 and write of kind 0 at 72.
    std::int16_t shorts[2] = {1, 1};
    bool timedOut = true;
    // Seeded with 9, so a result of 0 shows that slot 63 set it.
    std::size_t remaining = 9;
    callSlot<void>(s, 63, std::uint32_t{0}, shorts, std::size_t{2}, std::uint32_t{0}, &timedOut, &remaining,
                   &status);
    EXPECT_EQ(shorts[1], 0);
    EXPECT_EQ(remaining, 0u);
    callSlot<void>(s, 72, std::uint32_t{0}, static_cast<const bool*>(nullptr), std::size_t{0},
                   std::uint32_t{0}, &timedOut, &remaining, &status);
    EXPECT_EQ(remaining, 1u);
    // Read-side acquisition of kind 10 at 83 + 10, write side of kind 0 at 94.
    double* doubles = nullptr;
    std::size_t acquired = 0;
    // Requests 3 elements; slot 93 returns a non-null block and reports all 3 acquired.
    callSlot<void>(s, 93, std::uint32_t{0}, &doubles, std::size_t{3}, std::uint32_t{0}, &timedOut, &acquired,
                   static_cast<std::size_t*>(nullptr), &status);
    EXPECT_NE(doubles, nullptr);
    EXPECT_EQ(acquired, 3u);
    bool* flags = nullptr;
    callSlot<void>(s, 94, std::uint32_t{0}, &flags, std::size_t{3}, std::uint32_t{0}, &timedOut, &acquired,
                   static_cast<std::size_t*>(nullptr), &status);
    // The write-side acquisition hands back the same address as the read side; the pointers differ
    // in type, so they are compared as `void*`.
    EXPECT_EQ(static_cast<void*>(flags), static_cast<void*>(doubles));
    EXPECT_EQ(status.code, 0);

    // Slot 1 opens the traditional session, slot 2 clones.
    TraditionalPtr attributes(callSlot<qvzarp::IFpgaSessionTraditional*>(s, 1, std::uint32_t{0}, &status));
    ASSERT_NE(attributes, nullptr);
    SessionPtr copy(callSlot<qvzarp::IFpgaSession180*>(s, 2, &status));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getState(), 1);

    // Slot 4 releases.
    callSlot<void>(copy.release(), 4);
    callSlot<void>(session.release(), 5);
}

TEST_F(SlotOrderTest, TraditionalSession) {
    SessionPtr session = open(3);
    TraditionalPtr attributes = traditional(*session);
    qvzarp::IFpgaSessionTraditional* t = attributes.get();
    // Slot 0 takes an attribute number: 1 gives 3, the value passed to `open`, and 28 gives all
    // ones.
    EXPECT_EQ(callSlot<std::uint32_t>(t, 0, std::uint32_t{1}), 3u);
    EXPECT_EQ(callSlot<std::uint32_t>(t, 0, std::uint32_t{28}), 0xFFFFFFFFu);
    char text[8];
    std::int32_t length = 0;
    nQVAPALS100::tStatus status;
    // Copies the text into the 8-byte buffer; the reported length of 5 does not count the
    // terminating NUL.
    callSlot<void>(t, 1, std::uint32_t{2}, text, std::uint32_t{sizeof text}, &length, &status);
    EXPECT_STREQ(text, "ZARP3");
    EXPECT_EQ(length, 5);
    // Slot 35 returns its argument unchanged.
    EXPECT_EQ(callSlot<std::uint32_t>(t, 35, std::uint32_t{77}), 77u);
    EXPECT_EQ(callSlot<std::int32_t>(t, 23), 0);
    EXPECT_EQ(callSlot<std::int32_t>(t, 32), 0);
    // Released through slot 36 after `release()`, so the owning pointer does not free the object a
    // second time.
    callSlot<void>(attributes.release(), 36);
}

}  // namespace
