// The data-access adapter over the stand-in hardware library.
#include <calinfoaccessor/DataAccessAdapter.h>

#include <vudevicpp/hresultexception.h>

#include <gtest/gtest.h>

#include "standinDevice.h"

namespace {

using namespace standin;
using CalInfoAccessor::DataAccessAdapter;

constexpr std::uint32_t kPartition = 0x000600A0;

class AdapterTest : public StandinTest {
protected:
    DataAccessAdapter adapter(std::uint32_t partition = kPartition, const std::string& descriptor = "",
                              std::int32_t location = 1) {
        return DataAccessAdapter(&deviceBinding_, &dataAccessBinding_, &deviceText_, &deviceText_, partition,
                                 descriptor, location);
    }
    std::string text(const qvapal::tBasicString& bytes) { return std::string(bytes.view()); }
};

// A single change-count query must run the whole sequence: the device session opens, then the
// data-access session, the accessor is looked up, the partition is read, and da_close comes before
// device_close. The second half checks the same closing order after a read fails, and that no
// session is left open.
TEST_F(AdapterTest, EachOperationOpensBothSessionsAndClosesTheDataAccessSessionFirst) {
    qv4711halsim_addAccessor(kDevice, 1, "");
    store(0, kPartition, {1, 2, 3});
    DataAccessAdapter a = adapter();
    EXPECT_EQ(a.getPartitionChangeCount(kPartition), 1u);
    // The log is compared whole, so any added, dropped or reordered library call fails this test.
    EXPECT_EQ(callLog(),
              "device_open,device_getContext,da_open,da_getAccessors,da_getAccessors,da_getAccessorDescriptor,"
              "da_getAccessorDescriptor,da_getPartitionList,da_getPartitionList,da_readPartition,da_close,"
              "device_close");

    // Also when the operation fails.
    qv4711halsim_reset();
    // The reset drops the accessor and the stored bytes, so both are set up again. The adapter `a`
    // is reused across the reset, which works only if it keeps no session open between operations.
    qv4711halsim_addAccessor(kDevice, 1, "");
    store(0, kPartition, {1});
    qv4711halsim_failNext("da_readPartition", -7, 1, 0);
    qvapal::tBasicString bytes;
    std::uint32_t changeCount = 0;
    // thrownCode must give back -7, the code injected into the library, so the adapter passes the
    // library's code on unchanged.
    EXPECT_EQ(thrownCode([&] { a.readPartition(kPartition, bytes, &changeCount); }), -7);
    const std::string log = callLog();
    // Only the tail of the log is compared here, because the earlier calls were already checked
    // above. On a mismatch the whole log is printed.
    EXPECT_EQ(log.substr(log.size() - std::string("da_close,device_close").size()), "da_close,device_close") << log;
    EXPECT_EQ(qv4711halsim_openSessions(), 0u);
}

// getLocation gives back what the constructor was given without opening a device session.
TEST_F(AdapterTest, TheLocationNeedsNoLibrary) {
    DataAccessAdapter a = adapter(kPartition, "head", 4);
    EXPECT_EQ(a.getLocation().location, 4);
    EXPECT_EQ(a.getLocation().deviceDescriptor, "head");
    EXPECT_EQ(qv4711halsim_callCount("device_open"), 0u);
}

// The store indices follow the order the accessors were added (0 to 4). Only indices 3 and 4 have
// location 1, the exact descriptor "head" and kPartition, and 3 comes first. So the read returns
// the 5 bytes "right", and never the bytes of 0, 1 or 4.
TEST_F(AdapterTest, TheFirstAccessorOfLocationAndDescriptorListingThePartitionIsUsed) {
    qv4711halsim_addAccessor(kDevice, 1, "headX");  // a longer descriptor
    qv4711halsim_addAccessor(kDevice, 0, "head");   // another location
    qv4711halsim_addAccessor(kDevice, 1, "head");   // does not list the partition
    qv4711halsim_addAccessor(kDevice, 1, "head");   // the one
    qv4711halsim_addAccessor(kDevice, 1, "head");   // later
    store(0, kPartition, {'x'});
    store(1, kPartition, {'l'});
    // Accessor 2 lists only a different partition, so it is passed over even though its location
    // and descriptor match.
    store(2, 0x000700A0, {'o'});
    store(3, kPartition, {'r', 'i', 'g', 'h', 't'});
    store(4, kPartition, {'s'});
    DataAccessAdapter a = adapter(kPartition, "head", 1);
    qvapal::tBasicString bytes;
    std::uint32_t changeCount = 0;
    EXPECT_EQ(a.readPartition(kPartition, bytes, &changeCount), 5u);
    EXPECT_EQ(text(bytes), "right");
    // The partition list comes from the found accessor alone.
    EXPECT_EQ(a.getPartitionList(), std::vector<std::uint32_t>{kPartition});
    EXPECT_EQ(a.getPartitionPath(kPartition), "/sim/1/" + std::to_string(kPartition));
}

TEST_F(AdapterTest, NoAccessorOrNoMatchingOneFails) {
    DataAccessAdapter a = adapter();
    // Runs the operation again on each call. It returns the exception's errorInfo, or "" when
    // errorInfo is null, and returns "nothing thrown" when no exception comes, which fails both
    // checks.
    const auto errorInfo = [&]() -> std::string {
        try {
            a.getPartitionChangeCount(kPartition);
        } catch (const vudevicpp::FailException& e) {
            return e.errorInfo() != nullptr ? e.errorInfo() : "";
        }
        return "nothing thrown";
    };
    // With no accessor at all and with only a non-matching one, the operation throws from
    // different places. errorInfo records different "line" entries for the two, which tells the
    // two failures apart.
    EXPECT_NE(errorInfo().find(R"("line":156)"), std::string::npos) << errorInfo();
    qv4711halsim_addAccessor(kDevice, 1, "other");
    EXPECT_NE(errorInfo().find(R"("line":192)"), std::string::npos) << errorInfo();
}

TEST_F(AdapterTest, ReadingEmptyAndGrowingPartitions) {
    qv4711halsim_addAccessor(kDevice, 1, "");
    DataAccessAdapter a = adapter();
    qvapal::tBasicString bytes;
    bytes.assign("old", 3);
    std::uint32_t changeCount = 0;

    // The size query reports nothing stored: the bytes stay.
    store(0, kPartition, {7});
    // When the library reports the partition empty here, the read returns 0 and leaves the
    // caller's bytes unchanged ("old").
    qv4711halsim_failNext("da_readPartition", QV4711HALSIM_PARTITION_EMPTY, 1, 0);
    EXPECT_EQ(a.readPartition(kPartition, bytes, &changeCount), 0u);
    EXPECT_EQ(text(bytes), "old");

    // Stored empty: one size query, no read.
    store(0, kPartition, {});
    // Counting the calls shows that a stored-empty partition costs only the size query, which is
    // itself a da_readPartition call. No second call is made to fetch zero bytes.
    const std::uint32_t readsBefore = qv4711halsim_callCount("da_readPartition");
    EXPECT_EQ(a.readPartition(kPartition, bytes, &changeCount), 0u);
    EXPECT_EQ(text(bytes), "");
    EXPECT_EQ(qv4711halsim_callCount("da_readPartition") - readsBefore, 1u);

    // Emptied between the size query and the read: no undefined bytes.
    store(0, kPartition, {1, 2, 3, 4});
    bytes.assign("old", 3);
    // The bytes were "old" and the size query saw 4 bytes. The result must still be length 0, not
    // a buffer of 4 unfilled bytes.
    qv4711halsim_failNext("da_readPartition", QV4711HALSIM_PARTITION_EMPTY, 1, 1);
    EXPECT_EQ(a.readPartition(kPartition, bytes, &changeCount), 0u);
    EXPECT_EQ(bytes.length(), 0u);

    // Grown between the size query and the read: read again, whole.
    store(0, kPartition, {'g', 'r', 'o'});
    qv4711halsim_changeAfterSizeQuery(kDevice, 0, kPartition, "wn!", 3, 1, 1);
    EXPECT_EQ(a.readPartition(kPartition, bytes, &changeCount), 6u);
    EXPECT_EQ(text(bytes), "grown!");
    // 5 is one more than the four stores made so far in this test, because the change happens
    // during this read.
    EXPECT_EQ(changeCount, 5u);  // the count of the second, whole read

    // Shrunk in between: cut to what was read, never padded.
    qv4711halsim_changeAfterSizeQuery(kDevice, 0, kPartition, "ab", 2, 1, 0);
    // The partition shrinks to "ab" after the size query. The result is cut to the 2 bytes
    // actually read and not padded to the queried size.
    EXPECT_EQ(a.readPartition(kPartition, bytes, &changeCount), 2u);
    EXPECT_EQ(text(bytes), "ab");

    // Growing on every attempt: a bounded number of reads, then a failure.
    store(0, kPartition, {1});
    qv4711halsim_changeAfterSizeQuery(kDevice, 0, kPartition, "more", 4, 100, 1);
    const std::uint32_t before = qv4711halsim_callCount("da_readPartition");
    EXPECT_EQ(thrownCode([&] { a.readPartition(kPartition, bytes, &changeCount); }), qvapalerr_resourceBusy);
    // The adapter gives up after a fixed number of calls, 8 here with size queries included. It
    // throws qvapalerr_resourceBusy and leaves the bytes empty.
    EXPECT_EQ(qv4711halsim_callCount("da_readPartition") - before, 8u);
    EXPECT_EQ(bytes.length(), 0u);
}

// The caller's change count is written only when a read succeeds.
TEST_F(AdapterTest, AFailedReadLeavesTheCallersChangeCount) {
    qv4711halsim_addAccessor(kDevice, 1, "");
    DataAccessAdapter a = adapter();
    store(0, kPartition, {1, 2});
    store(0, kPartition, {1, 2, 3});
    qvapal::tBasicString bytes;
    std::uint32_t changeCount = 77;
    // The size query answers (with the device's count), the read fails.
    qv4711halsim_failNext("da_readPartition", -7, 1, 1);
    EXPECT_EQ(thrownCode([&] { a.readPartition(kPartition, bytes, &changeCount); }), -7);
    EXPECT_EQ(changeCount, 77u);
    EXPECT_EQ(a.readPartition(kPartition, bytes, &changeCount), 3u);
    // After a successful read, the count handed back equals the one the device reports.
    EXPECT_EQ(changeCount, a.getPartitionChangeCount(kPartition));
    EXPECT_NE(changeCount, 77u);
}

// Unlike the empty-partition case, any other error clears the bytes before the code is passed on.
TEST_F(AdapterTest, OtherReadErrorsEmptyTheBytesAndPassOn) {
    qv4711halsim_addAccessor(kDevice, 1, "");
    store(0, kPartition, {1, 2});
    DataAccessAdapter a = adapter();
    qvapal::tBasicString bytes;
    bytes.assign("old", 3);
    std::uint32_t changeCount = 0;
    qv4711halsim_failNext("da_readPartition", -9, 1, 0);
    EXPECT_EQ(thrownCode([&] { a.readPartition(kPartition, bytes, &changeCount); }), -9);
    EXPECT_EQ(bytes.length(), 0u);
}

TEST_F(AdapterTest, WritesAndDeletesGoToTheFoundAccessor) {
    qv4711halsim_addAccessor(kDevice, 1, "");
    store(0, kPartition, {1});
    DataAccessAdapter a = adapter();
    std::uint32_t changeCount = 0;
    // After one store, the write hands back change count 2 through the pointer.
    a.writePartition(kPartition, "new", 3, 2, &changeCount);
    EXPECT_EQ(stored(0, kPartition), (pb::Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(changeCount, 2u);
    // lastWriteFlag shows the flag the adapter handed to the library: 0 after the call passing 2,
    // and 1 after the call passing 1.
    EXPECT_EQ(qv4711halsim_lastWriteFlag(), 0);
    a.writePartition(kPartition, "one", 3, 1, &changeCount);
    EXPECT_EQ(qv4711halsim_lastWriteFlag(), 1);
    a.deletePartition(kPartition, nullptr);
    EXPECT_EQ(qv4711halsim_getPartition(kDevice, 0, kPartition, nullptr, 0), 0u);
}

}  // namespace
