// Reading typed records by reference over the stand-in hardware library.
#include <calinfoaccessor/CalibrationInfoAccessorV2.h>

#include <caldatac/equalization.h>
#include <vudevicpp/hresultexception.h>

#include <gtest/gtest.h>

#include "standinDevice.h"

namespace {

using namespace standin;
using CalInfoAccessor::CalibrationInfoAccessorV2;
using Reading = CalibrationInfoAccessorV2::ConfigReading;
using qv::cmn::AbsTime;

// Class names of the two equalization record groups. In these tests, readConfigPair and
// readConfigOfKind with kind 0 read the first, and kind 1 reads the second.
constexpr char kWidebandEqClass[] = "Wideband EQ Config Data.dqclass";
constexpr char kIqWidebandEqClass[] = "IQ WB Eq Cal Data.dqclass";
// Each reference decodes as DataRef.Decoding shows; this one gives partition 0x000600A0, UID type
// 257 and instance 225.
constexpr std::uint64_t kFirstRef = 0x00E10101000600A0;
constexpr std::uint64_t kSecondRef = 0x00CD0101000500A0;
constexpr std::uint64_t kJsonRef = 0x00040000000100A0;

// Serializes one wideband record with revision info (3, 3, 3), whose value and time the tests read
// back.
pb::Bytes widebandEq(double value, AbsTime time) {
    CalDataC::WidebandEqConfigTable record;
    record.revisionInfo = CalDataC::RevisionInfo(3, 3, 3);
    record.table.real0 = value;
    record.table.timeStamp = time;
    return pb::storedBytes(record);
}

pb::Bytes iqWidebandEq(double value, AbsTime time) {
    CalDataC::IqWidebandEqCalDataStructures record;
    record.revisionInfo = CalDataC::RevisionInfo(1, 1, 1);
    record.data.real0 = value;
    record.data.timeStamp = time;
    return pb::storedBytes(record);
}

// Every test here has one accessor at location 1 with the empty descriptor, the location the reads
// below are given.
class V2Test : public StandinTest {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        qv4711halsim_addAccessor(kDevice, 1, "");
    }
    CalibrationInfoAccessorV2 accessor_{deviceBinding_, dataAccessBinding_, kDeviceText, kDeviceText};
};

// The low 32 bits are the partition, the next 16 the UID type and the next 8 the instance:
// 0x00E10101000600A0 gives 0x000600A0, 0x0101 = 257 and 0xE1 = 225. The top byte is ignored, since
// 0xFF040000000100A0 decodes like 0x00040000000100A0.
TEST(DataRef, Decoding) {
    const struct {
        std::uint64_t ref;
        std::uint32_t partition;
        std::uint16_t type;
        std::uint8_t instance;
    } cases[] = {
        {0x00E10101000600A0, 0x000600A0, 257, 225},
        {0x00CD0101000500A0, 0x000500A0, 257, 205},
        {0x00040000000100A0, 0x000100A0, 0, 4},
        {0xFF040000000100A0, 0x000100A0, 0, 4},
        {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFF, 0xFFFF, 0xFF},
    };
    for (const auto& c : cases) {
        const auto parts = CalibrationInfoAccessorV2::decode(c.ref);
        EXPECT_EQ(parts.partitionId, c.partition) << std::hex << c.ref;
        EXPECT_EQ(parts.uidType, c.type) << std::hex << c.ref;
        EXPECT_EQ(parts.instance, c.instance) << std::hex << c.ref;
    }
}

TEST_F(V2Test, ReadsBothKindsOfEqualizationRecordsByReference) {
    const AbsTime first(3800000000, 1), second(3800000100, 2);
    store(0, 0x000600A0,
          pb::partitionBytes({pb::Group{kWidebandEqClass, {{CalDataC::Uid(257, 225), 0, widebandEq(1.5, first)}}},
                              pb::Group{kIqWidebandEqClass, {{CalDataC::Uid(257, 225), 0, iqWidebandEq(2.5, second)}}}}));
    Reading wideband, iq, unused;
    // One reference is passed twice; only the first reading is checked.
    EXPECT_TRUE(accessor_.readConfigPair(0, kFirstRef, kFirstRef, wideband, unused, "", 1));
    EXPECT_TRUE(wideband.valid);
    EXPECT_EQ(wideband.timeStamp, first);
    EXPECT_EQ(wideband.value, 1.5);
    EXPECT_TRUE(accessor_.readConfigOfKind(1, kFirstRef, iq));
    EXPECT_TRUE(iq.valid);
    EXPECT_EQ(iq.timeStamp, second);
    EXPECT_EQ(iq.value, 2.5);
}

TEST_F(V2Test, APairIsTrueWhenOneReadSucceeds) {
    const AbsTime time(3800000000, 0);
    store(0, 0x000500A0,
          pb::partitionBytes({pb::Group{kWidebandEqClass, {{CalDataC::Uid(257, 205), 0, widebandEq(4.0, time)}}}}));
    Reading first, second;
    // The first partition is not stored at all: its adapter finds no
    // accessor for it.
    EXPECT_TRUE(accessor_.readConfigPair(0, kFirstRef, kSecondRef, first, second, "", 1));
    EXPECT_FALSE(first.valid);
    EXPECT_TRUE(second.valid);
    EXPECT_EQ(second.value, 4.0);
    // Both partitions are registered as providers, including the one whose read failed.
    EXPECT_TRUE(accessor_.hasProvider(0x000600A0));
    EXPECT_TRUE(accessor_.hasProvider(0x000500A0));
    // Neither: false.
    Reading a, b;
    // Kind 1 finds no IQ record in either partition, so neither reading succeeds.
    EXPECT_FALSE(accessor_.readConfigPair(1, kFirstRef, kSecondRef, a, b, "", 1));
}

TEST_F(V2Test, FailuresOfSingleReads) {
    // No provider for the partition.
    EXPECT_THROW(accessor_.getConfigData(kJsonRef, TeshDataServer::ConfigDataType{103}), std::out_of_range);
    Reading reading;
    EXPECT_FALSE(accessor_.readConfigOfKind(2, kJsonRef, reading));

    // Two records of one key and type.
    store(0, 0x000100A0, pb::partitionBytes({pb::Group{pb::kJsonTextClass,
                                                       {{CalDataC::Uid(0, 4), 1, pb::jsonText("a")},
                                                        {CalDataC::Uid(0, 4), 2, pb::jsonText("b")}}}}));
    accessor_.addProvider(0x000100A0, "", 1);
    // With the provider in place, two entries of the same UID make the lookup fail;
    // readConfigOfKind turns that failure into false.
    EXPECT_THROW(accessor_.getConfigData(kJsonRef, TeshDataServer::ConfigDataType{103}), vudevicpp::FailException);
    EXPECT_FALSE(accessor_.readConfigOfKind(2, kJsonRef, reading));

    // Another kind than the three: false without touching the device.
    const std::uint32_t before = qv4711halsim_callCount("device_open");
    EXPECT_FALSE(accessor_.readConfigOfKind(3, kJsonRef, reading));
    // No device_open call is counted, because the kind is rejected before any session is opened.
    EXPECT_EQ(qv4711halsim_callCount("device_open"), before);
}

TEST_F(V2Test, JsonTextsEndAtTheirFirstNulAndLeaveValidAlone) {
    store(0, 0x000100A0,
          pb::partitionBytes({pb::Group{pb::kJsonTextClass,
                                        {{CalDataC::Uid(0, 4), 0, pb::jsonText(std::string("{\"a\":1}\0tail", 12))}}}}));
    std::string text = "unset";
    EXPECT_TRUE(accessor_.readJsonTextOf(kJsonRef, "", 1, text));
    // The stored 12 bytes continue after a NUL with "tail"; only the 7 characters before the NUL
    // are kept.
    EXPECT_EQ(text, "{\"a\":1}");
    Reading reading;
    reading.valid = true;
    // The 0xFF top byte does not change the decoded reference, so this reads the same record.
    EXPECT_TRUE(accessor_.readConfigOfKind(2, 0xFF040000000100A0, reading));
    EXPECT_EQ(reading.text, "{\"a\":1}");
    // A JSON read neither sets nor clears valid: true stays true here, and false stays false
    // below.
    EXPECT_TRUE(reading.valid);
    reading.valid = false;
    EXPECT_TRUE(accessor_.readConfigOfKind(2, kJsonRef, reading));
    EXPECT_FALSE(reading.valid);
    // A record of another class under the kind's type cannot be read.
    EXPECT_FALSE(accessor_.readConfigOfKind(0, kJsonRef, reading));
    // Instance 5 has no record, so the read fails and the text is cleared rather than left as it
    // was.
    EXPECT_FALSE(accessor_.readJsonTextOf(0x00050000000100A0, "", 1, text));
    EXPECT_EQ(text, "");
}

TEST_F(V2Test, AnUnchangedPartitionIsNotReadAgain) {
    store(0, 0x000100A0,
          pb::partitionBytes({pb::Group{pb::kJsonTextClass, {{CalDataC::Uid(0, 4), 0, pb::jsonText("first")}}}}));
    std::string text;
    ASSERT_TRUE(accessor_.readJsonTextOf(kJsonRef, "", 1, text));
    const std::uint32_t before = qv4711halsim_callCount("da_readPartition");
    ASSERT_TRUE(accessor_.readJsonTextOf(kJsonRef, "", 1, text));
    // The change count has not moved, so the cached text is returned after only the count query.
    EXPECT_EQ(qv4711halsim_callCount("da_readPartition") - before, 1u);  // the change-count query only
    EXPECT_EQ(text, "first");

    store(0, 0x000100A0,
          pb::partitionBytes({pb::Group{pb::kJsonTextClass, {{CalDataC::Uid(0, 4), 0, pb::jsonText("second")}}}}));
    // The new store moves the change count, so the partition is read again.
    ASSERT_TRUE(accessor_.readJsonTextOf(kJsonRef, "", 1, text));
    EXPECT_EQ(text, "second");
}

}  // namespace
