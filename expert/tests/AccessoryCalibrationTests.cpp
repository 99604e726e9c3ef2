// Calibration attributes and changes of found accessories over the stand-in
// hardware library's partition store: the accessory's own calibration
// partitions sit behind a flash accessor named by its resource name, the
// credential that guards changes behind the IF module's (empty-named) one,
// and the port calibration records behind the module's file accessor.
#include <orvelexpert/AccessoryItems.h>

#include "AccessoryCalibrationTestSupport.h"

#include <caldatac/equalization.h>

#include "partitionBuilder.h"

#include <cmath>
#include <optional>
#include <set>
#include <string>

namespace {

using namespace accessorycalibrationtest;

// Tests calibration of a found radio head through t836XItem and OrvelItemAccessory against
// simulated partitions. Filling reads the head's calibration times and port calibration and
// returns true only when the bag changed; validating and applying check the IF module's
// credential, not the head's, and write the head's times. widebandEq builds a port calibration
// partition and storedTime reads a stored time back the way the items read it. kInvCalCredentials
// is the HRESULT thrown when the credential does not match.
constexpr HRESULT kInvCalCredentials = static_cast<HRESULT>(0x8004038Eu);

pb::Bytes widebandEq(std::uint8_t instance, double value, AbsTime time) {
    CalDataC::WidebandEqConfigTable record;
    record.revisionInfo = CalDataC::RevisionInfo(3, 3, 3);
    record.table.real0 = value;
    record.table.timeStamp = time;
    return pb::partitionBytes(
        {pb::Group{"Wideband EQ Config Data.dqclass", {{CalDataC::Uid(257, instance), 0, pb::storedBytes(record)}}}});
}

// The time of the record of `instance` in the calibration partition behind
// the flash accessor named `descriptor`, read as the items read it.
AbsTime storedTime(const char* descriptor, std::uint8_t instance) {
    // Static, so the library bindings are made once and shared by every call.
    static const haldynlib::LibBinding<devicehaldynlib::DeviceHAL> device(loadHardwareLibrary());
    static const haldynlib::LibBinding<dataaccesshaldynlib::DataAccessHAL> dataAccess(loadHardwareLibrary());
    const auto deviceSession = newDeviceHALProxy(device, kPath, "none");
    const auto dataSession = newDataAccessHALProxy(dataAccess, *deviceSession, kPath);
    PartitionChangeCache cache;
    CalibrationInfoAccessor accessor(*dataSession, cache, CalInfoAccessor::MasterCredential());
    AbsTime time;
    std::int32_t interval = 0;
    // Instance 1 holds the time written from tag 0x1015000 and instance 3 the one from 0x1017000,
    // as the apply test shows.
    const bool read = instance == 1
                          ? accessor.getCalibrationTime(kCalibrationInfoPartitionId, time, interval, descriptor, 0)
                          : accessor.getCalibrationTimeOf(kCalibrationInfoPartitionId, time, descriptor, 0);
    EXPECT_TRUE(read) << descriptor << " " << int(instance);
    return time;
}

TEST_F(AccessoryCalibrationTest, CalibrationTimesComeFromTheAccessorysOwnPartitionAndChangeOnlyOnce) {
    // The first fill sets the stored time, fraction 7 included, the due time and an interval of
    // 12; an identical second fill reports no change.
    EXPECT_TRUE(item_->fillPropertyBag({0x1015000, 0x10A0000}));
    const auto bag = bagOf(*item_);
    const kzSysAttrTimestampUTC last = stamp(bag, 0x1015000);
    EXPECT_EQ(last.seconds, kCalibrated.seconds());
    EXPECT_EQ(last.fraction, kCalibrated.fraction());
    EXPECT_EQ(stamp(bag, 0x1017000).seconds, kDue.seconds());
    EXPECT_EQ(bag.getInt(0x1069000), 12);
    EXPECT_EQ(bag.getString(0x10A0000).size(), 43u);
    // Nothing changed on the device: nothing changes in the bag.
    EXPECT_FALSE(item_->fillPropertyBag({0x1015000, 0x10A0000}));

    // A new partition with interval 6 is seen even when only the interval tag is asked.
    store(headFlash_, kCalibrationInfoPartitionId, calibrationPartition("HEAD", AbsTime(3850000000, 0), 6));
    EXPECT_TRUE(item_->fillPropertyBag({0x1069000}));
    EXPECT_EQ(bagOf(*item_).getInt(0x1069000), 6);
}

TEST_F(AccessoryCalibrationTest, WithoutAStoredDueDateTheDueDateIsTheIntervalAfterTheCalibration) {
    store(headFlash_, kCalibrationInfoPartitionId,
          pb::calibrationInfoPartition(kCalibrationInfoPartitionId, "HEAD", kCalibrated, 6, std::nullopt));
    EXPECT_TRUE(item_->fillPropertyBag({0x1017000}));
    const auto bag = bagOf(*item_);
    EXPECT_EQ(stamp(bag, 0x1015000).seconds, kCalibrated.seconds());
    // With interval 6 the due date is 3800000000 + 6 × 2,628,000 = 3815768000 seconds.
    EXPECT_EQ(stamp(bag, 0x1017000).seconds, kCalibrated.seconds() + 6 * 2'628'000);
    EXPECT_EQ(bag.getInt(0x1069000), 6);
}

TEST_F(AccessoryCalibrationTest, TimesThatCouldNotBeShownAreReadAgainAtTheNextFill) {
    // Built directly so each fill can be given its own bag.
    OrvelItemAccessory accessory("IF/2/S1", kHead, "IF", 0x4E04, kPath, *configs_->heads);
    // A bag whose interval holds text takes no times.
    auto refusing = newBag();
    refusing.setString(0x1069000, "twelve");
    EXPECT_FALSE(accessory.fillPropertyBag({0x1015000}, refusing));
    // The partition has not changed since: its times are read all the same.
    auto bag = newBag();
    // A refused bag must not mark the times as shown, so the unchanged partition is read again and
    // fills the fresh bag.
    EXPECT_TRUE(accessory.fillPropertyBag({0x1015000}, bag));
    EXPECT_EQ(stamp(bag, 0x1015000).seconds, kCalibrated.seconds());
    EXPECT_EQ(stamp(bag, 0x1017000).seconds, kDue.seconds());
    EXPECT_EQ(bag.getInt(0x1069000), 12);
}

TEST_F(AccessoryCalibrationTest, CredentialOfTheModuleGuardsChanges) {
    std::set<std::uint32_t> accepted;
    std::string message;
    // Of the four tags, 0x106E000 is not accepted; the other three pass with the module's
    // credential.
    item_->validateChanges(changes("ABCD").get(), {0x1015000, 0x1017000, 0x106D000, 0x106E000}, accepted, message);
    EXPECT_EQ(accepted, (std::set<std::uint32_t>{0x1015000, 0x1017000, 0x106D000}));
    accepted.clear();
    // The accessory's own stored credential is not the one checked.
    EXPECT_EQ(thrownHResult([&] {
                  item_->validateChanges(changes("HEAD").get(), {0x1015000}, accepted, message);
              }),
              kInvCalCredentials);
    EXPECT_TRUE(accepted.empty());
}

TEST_F(AccessoryCalibrationTest, ApplyingWritesBothTimesOfTheAccessory) {
    apply(changes("ABCD"), {0x1015000, 0x1017000, 0x106D000});
    EXPECT_EQ(storedTime(kHead, 1).seconds(), 4000000000);
    EXPECT_EQ(storedTime(kHead, 3).seconds(), 4100000000);
    // The module's own calibration partition keeps its time.
    EXPECT_EQ(storedTime("", 1).seconds(), kCalibrated.seconds());
}

TEST_F(AccessoryCalibrationTest, ApplyingAloneChecksTheCredentialBeforeWriting) {
    // A wrong credential and none at all (changes then leaves 0x106D000 unset) both throw before
    // any partition write.
    for (const char* credential : {"WXYZ", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(thrownHResult([&] { apply(changes(credential), {0x1015000, 0x1017000}); }), kInvCalCredentials);
    }
    EXPECT_EQ(qv4711halsim_callCount("da_writePartition"), 0u);
    EXPECT_EQ(storedTime(kHead, 1).seconds(), kCalibrated.seconds());
}

TEST_F(AccessoryCalibrationTest, AFailedWriteIsReportedAfterTheRemainingTags) {
    // The first write fails, yet the due time is still written and the error is thrown after it.
    qv4711halsim_failNext("da_writePartition", -52008, 1, 0);
    EXPECT_EQ(thrownCode([&] { apply(changes("ABCD"), {0x1015000, 0x1017000}); }), -52008);
    EXPECT_EQ(storedTime(kHead, 1).seconds(), kCalibrated.seconds());
    EXPECT_EQ(storedTime(kHead, 3).seconds(), 4100000000);
}

TEST_F(AccessoryCalibrationTest, PortCalibrationOfAListedHead) {
    // The head list holds "S1" named "head", matching foundHead's serial and descriptor, so port
    // entries are produced.
    const pb::Bytes json = pb::partitionBytes(
        {pb::Group{pb::kJsonTextClass,
                   {{CalDataC::Uid(0, 4), 0,
                     pb::jsonText(R"({"ConnectedHeads": [{"Serial": "S0", "Resource Name": "head"},)"
                                  R"( {"Serial": "S1", "Resource Name": "head"}]})")}}}});
    store(moduleFile_, 0x100A0, json);
    // Port 2, no switches, variant 1: instances 243 (RF In) and 241 (RF Out).
    store(moduleFile_, 0x600A0, widebandEq(243, 1.5, AbsTime(3800000100, 0)));
    store(moduleFile_, 0x500A0, widebandEq(241, 2.5, AbsTime(3800000200, 0)));

    const std::vector<std::uint32_t> tags{0x1015000, 0x1200C000};
    EXPECT_TRUE(item_->fillPropertyBag(tags));
    auto bag = bagOf(*item_);
    EXPECT_EQ(bag.getInt(0x10B3000), 2);
    EXPECT_EQ(bag.getUInt(0x1200B000), 2u);
    EXPECT_EQ(bag.getString(0x10B4000), "RF In");
    EXPECT_EQ(bag.getString(0x10B4001), "RF Out");
    EXPECT_EQ(bag.getString(0x1200C000), "RF In");
    EXPECT_EQ(bag.getString(0x1200C001), "RF Out");
    EXPECT_EQ(number(bag, 0x1012000), 1.5);
    EXPECT_EQ(number(bag, 0x1012001), 2.5);
    // Both entries carry the later of the two port times.
    EXPECT_EQ(stamp(bag, 0x1011000).seconds, 3800000200);  // both carry the RF Out time
    EXPECT_EQ(stamp(bag, 0x1011001).seconds, 3800000200);
    EXPECT_FALSE(item_->fillPropertyBag(tags));

    // An RF In reading older than the calibration does not count.
    store(moduleFile_, 0x600A0, widebandEq(243, 1.5, AbsTime(3700000000, 0)));
    EXPECT_TRUE(item_->fillPropertyBag(tags));
    bag = bagOf(*item_);
    EXPECT_EQ(bag.getInt(0x10B3000), 1);
    EXPECT_EQ(bag.getString(0x10B4000), "RF Out");
    EXPECT_FALSE(has(bag, 0x10B4001));
    EXPECT_FALSE(has(bag, 0x1012001));

    // Neither counts: one unknown entry, different on every call.
    store(moduleFile_, 0x500A0, widebandEq(241, 2.5, AbsTime(3700000000, 0)));
    // Both fills report a change; the unknown entry has a NaN value and the entry count is 1.
    EXPECT_TRUE(item_->fillPropertyBag(tags));
    EXPECT_TRUE(item_->fillPropertyBag(tags));
    bag = bagOf(*item_);
    EXPECT_EQ(bag.getString(0x10B4000), "<unknown>");
    EXPECT_TRUE(std::isnan(number(bag, 0x1012000)));
    EXPECT_EQ(bag.getUInt(0x1200B000), 1u);
}

TEST_F(AccessoryCalibrationTest, PortCalibrationNeedsTheHeadListedAndAPortTagAsked) {
    // "S1" is listed under resource name "x", not "head", so no port entries come from a port tag,
    // nor from a tag outside the port group.
    store(moduleFile_, 0x100A0,
          pb::partitionBytes({pb::Group{pb::kJsonTextClass,
                                        {{CalDataC::Uid(0, 4), 0,
                                          pb::jsonText(R"({"ConnectedHeads": [{"Serial": "S1", "Resource Name": "x"}]})")}}}}));
    store(moduleFile_, 0x600A0, widebandEq(243, 1.5, AbsTime(3800000100, 0)));
    store(moduleFile_, 0x500A0, widebandEq(241, 2.5, AbsTime(3800000200, 0)));
    EXPECT_FALSE(item_->fillPropertyBag({0x1200C000}));
    EXPECT_FALSE(has(bagOf(*item_), 0x10B3000));
    EXPECT_FALSE(item_->fillPropertyBag({0x102E000}));
    EXPECT_FALSE(has(bagOf(*item_), 0x10B3000));
}

}  // namespace
