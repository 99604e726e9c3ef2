/*
 * Tests how Partition reads and writes its byte form: the exact bytes of an empty partition and of
 * a partition with one group, the status code, file and line left by short data and by
 * out-of-range revision headers, the exceptions thrown by deserialize and serialize, group counts
 * larger than the data can hold, a full round trip, and huge declared counts read under an
 * allocation cap. Every read goes through parse, so each reading case can be run with both kinds
 * of reader. Expected bytes are built from hex, u32be and storedString pieces joined by concat.
 */
#include <caldatac/partition.h>

#include <qverr/exception.h>
#include <qvkzl/errors.h>

#include <gtest/gtest.h>

#include <string>

#include <qvtestsupport/AllocationProbe.h>
#include "testBytes.h"

using qvtestsupport::AllocationProbe;

namespace {

using CalDataC::ConfigData;
using CalDataC::ConfigDataGroupElement;
using CalDataC::Partition;
using CalDataC::Uid;
using qvapal::tStatus;

constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;

// Holds what a read leaves behind: the status code, file and line, and how far the reader got.
// Tests can then check where a failure was raised as well as which error it was.
struct ParseResult {
    std::int64_t code = 0;
    std::uint64_t line = 0;
    std::string file;
    std::size_t consumed = 0;
};

// direct builds the tDataReader straight on the bytes, and otherwise wraps them in a tArrayReader
// first. consumed is taken from the reader after readFields returns, so it also holds a value when
// the read fails partway.
ParseResult parse(const Bytes& stored, Partition& out, bool direct) {
    ParseResult result;
    tStatus status;
    if (direct) {
        tDataReader reader(stored.data(), stored.size());
        out.readFields(reader, status);
        result.consumed = reader.position();
    } else {
        tArrayReader source(stored.data(), stored.size());
        tDataReader reader(source);
        out.readFields(reader, status);
        result.consumed = reader.position();
    }
    result.code = status.code;
    result.line = status.line;
    result.file = status.file;
    return result;
}

// The status argument of the writer callback is unused, because serialize reports errors by
// throwing, as the failure test below shows.
Bytes serialized(const Partition& partition) {
    return written([&](tDataWriter& w, tStatus&) { partition.serialize(w); });
}

// The 39 bytes of a new calibration-information record with a zero time.
Bytes calibrationInfoRecord() {
    // The pieces add up to 3 + 4 + 16 + 8 + 4 + 4 = 39 bytes, which the golden test asserts before
    // it uses the record.
    return concat({hex("02 02 02"), u32be(0), Bytes(16, 0), Bytes(8, 0), u32be(0), u32be(0)});
}

// An empty partition is the 3 revision bytes followed by five zero 32-bit fields: id, two text
// lengths, group count and trailing count. A consumed count of 23 shows that the reader stops at
// the end of the partition and reads nothing past it.
TEST(PartitionGolden, EmptyPartitionIs23Bytes) {
    const Bytes stored = hex("02 02 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(serialized(Partition()), stored);
    for (bool direct : {true, false}) {
        Partition back;
        const ParseResult result = parse(stored, back, direct);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.consumed, 23u);
        EXPECT_TRUE(back.groups.empty());
        EXPECT_EQ(serialized(back), stored);
    }
}

TEST(PartitionGolden, CalibrationInformationPartition) {
    const Bytes record = calibrationInfoRecord();
    ASSERT_EQ(record.size(), 39u);
    // The 19-byte head holds the revision, the id 0x00010090, two empty text lengths and a group
    // count of 1. The class name, entry count and one entry follow. The entry is two zero bytes, a
    // 39-byte length with the record, and the 3-byte Uid(0, 3).
    const Bytes stored = concat({hex("02 02 02 00 01 00 90 00 00 00 00 00 00 00 00 00 00 00 01"),
                                 storedString("Calibration Info.dqclass"), hex("00 00 00 01"),
                                 hex("00 00"), u32be(39), record, hex("00 00 03"),  // the entry
                                 hex("00 00 00 00"),                                 // group trailing bytes
                                 hex("00 00 00 00")});                               // partition trailing bytes
    // Bytes 19 to 22 are the length prefix that storedString writes for the class name: 0x18 is
    // 24, the length of "Calibration Info.dqclass".
    EXPECT_EQ(Bytes(stored.begin() + 19, stored.begin() + 23), hex("00 00 00 18"));

    Partition partition;
    // 65680 is 0x00010090, so it lands as bytes 00 01 00 90 right after the revision.
    partition.revisionInfo = CalDataC::RevisionInfo(2, 2, 2);
    partition.header.id = 65680;
    ConfigDataGroupElement group;
    group.className = text("Calibration Info.dqclass");
    ConfigData entry;
    entry.uid = Uid(0, 3);
    // The entry carries the 39-byte record as raw bytes, which the partition writes behind its
    // 32-bit length.
    entry.bytes.assign(reinterpret_cast<const char*>(record.data()), record.size());
    group.entries.push_back(entry);
    partition.groups.push_back(group);
    EXPECT_EQ(serialized(partition), stored);

    for (bool direct : {true, false}) {
        Partition back;
        ASSERT_EQ(parse(stored, back, direct).code, 0);
        EXPECT_EQ(back.header.id, 65680u);
        ASSERT_EQ(back.groups.size(), 1u);
        EXPECT_EQ(str(back.groups[0].className), "Calibration Info.dqclass");
        ASSERT_EQ(back.groups[0].entries.size(), 1u);
        const ConfigData& got = back.groups[0].entries[0];
        EXPECT_EQ(got.uid, Uid(0, 3));
        EXPECT_EQ(Bytes(got.bytes.data(), got.bytes.data() + got.bytes.length()), record);
    }
}

// Each case pins the error down by its source file and line as well as by its code. Truncation is
// always raised inside tDataReader, while the two revision errors come from two different places
// in CalDataC/Partition.
TEST(PartitionFailures, ShortDataAndRevisionHeaders) {
    // These are the 20 bytes that follow the revision in an empty partition.
    const Bytes empty = hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    struct Case {
        const char* name;
        Bytes stored;
        std::int64_t code;
        const char* file;
        std::uint64_t line;
    };
    const std::vector<Case> cases = {
        {"no bytes", {}, kTruncated, tDataReader::kSourceFile, 288},
        {"revision too old", concat({hex("01 01 01"), empty}), qvkzl::kErrorCalDataRevisionTooOld,
         "CalDataC/Partition", 36},
        {"revision too new", concat({hex("02 03 03"), empty}), qvkzl::kErrorCalDataRevisionTooNew,
         "CalDataC/Partition", 37},
        // The header fields are read before the checks: data ending there is
        // truncated whatever the revision says.
        {"old revision cut short", hex("01 01 01 00 00"), kTruncated, tDataReader::kSourceFile, 288},
        {"no trailing count", concat({hex("02 02 02"), Bytes(empty.begin(), empty.end() - 4)}), kTruncated,
         tDataReader::kSourceFile, 288},
    };
    // Only the direct reader is used here, because the expected file and line belong to that path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Partition back;
        const ParseResult result = parse(c.stored, back, true);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.file, c.file);
        EXPECT_EQ(result.line, c.line);
    }
}

// deserialize reports a short read by throwing qverr::Exception, not through a status. serialize
// checks the revision before it writes anything, so a refused write leaves the buffer empty.
TEST(PartitionFailures, DeserializeThrowsAndSerializeRefusesNewerData) {
    const Bytes none;
    tDataReader reader(none.data(), none.size());
    Partition partition;
    try {
        partition.deserialize(reader);
        FAIL() << "no exception";
    } catch (const qverr::Exception& error) {
        EXPECT_EQ(error.code(), kTruncated);
    }

    partition.revisionInfo = CalDataC::RevisionInfo(2, 2, 3);
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer);
    try {
        partition.serialize(writer);
        FAIL() << "no exception";
    } catch (const qverr::Exception& error) {
        EXPECT_EQ(error.code(), qvkzl::kErrorCalDataRevisionTooNew);
        EXPECT_NE(std::string(error.what()).find("CalDataC/Partition"), std::string::npos);
    }
    EXPECT_EQ(buffer.length(), 0u);
}

TEST(PartitionFailures, GroupCountBeyondTheGroupsThatFollow) {
    // This head declares two groups. Each block below gives those groups a different number of
    // bytes to read from.
    const Bytes head = hex("02 02 02 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 02");
    {
        // One small group cannot back a count of 2: the list stays empty.
        const Bytes stored = concat({head, storedString("A"), u32be(0), u32be(0)});
        Partition back;
        EXPECT_EQ(parse(stored, back, true).code, kTruncated);
        EXPECT_TRUE(back.groups.empty());
    }
    {
        // One group large enough for two of the smallest: two groups, the
        // second empty.
        const Bytes stored = concat({head, storedString("Calibration Info.dqclass"), u32be(0), u32be(0)});
        // The 36 bytes after the head (4 + 24 + 4 + 4) are enough to size the list to two groups.
        // The second group stays default-constructed when its read hits the end of the data, and
        // the partition's trailing count is missing too.
        for (bool direct : {true, false}) {
            Partition back;
            EXPECT_EQ(parse(stored, back, direct).code, kTruncated);
            ASSERT_EQ(back.groups.size(), 2u);
            EXPECT_EQ(str(back.groups[0].className), "Calibration Info.dqclass");
            EXPECT_EQ(str(back.groups[1].className), "");
            EXPECT_TRUE(back.groups[1].entries.empty());
        }
    }
}

// The entries carry byte strings of length 0, 7 and 14, and both groups have their own trailing
// bytes, so every kind of variable-length field is present in the data.
TEST(PartitionRoundTrip, EverythingComesBackByteForByte) {
    Partition partition;
    partition.header.id = 0x00020088;
    partition.header.pathText = text("/flash/cal");
    partition.header.descriptorText = text("{\"pid\":1}");
    for (int g = 0; g < 2; ++g) {
        ConfigDataGroupElement group;
        group.className = text(g == 0 ? "Redirect.dqclass" : "Key Values Config Data.dqclass");
        group.trailingBytes = {static_cast<std::uint8_t>(g), 0xfe};
        for (int e = 0; e < 3; ++e) {
            ConfigData entry;
            entry.dataInstance = static_cast<std::uint8_t>(e);
            entry.secondByte = 0x5a;
            entry.bytes = text(std::string(static_cast<std::size_t>(e) * 7, static_cast<char>('a' + e)));
            entry.uid = Uid(static_cast<std::uint16_t>(0x100 + e), static_cast<std::uint8_t>(g));
            group.entries.push_back(entry);
        }
        partition.groups.push_back(group);
    }
    partition.trailingBytes = {1, 2, 3, 4, 5};

    const Bytes stored = serialized(partition);
    ASSERT_EQ(Bytes(stored.begin(), stored.begin() + 3), hex("02 02 02"));
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct" : "array source");
        Partition back;
        const ParseResult result = parse(stored, back, direct);
        ASSERT_EQ(result.code, 0);
        // consumed must equal the whole buffer, which shows that nothing written is left unread.
        EXPECT_EQ(result.consumed, stored.size());
        EXPECT_EQ(str(back.header.pathText), "/flash/cal");
        EXPECT_EQ(str(back.header.descriptorText), "{\"pid\":1}");
        EXPECT_EQ(back.groups[1].entries[2].secondByte, 0x5a);
        EXPECT_EQ(back.groups[1].trailingBytes, (Bytes{1, 0xfe}));
        EXPECT_EQ(back.trailingBytes, (Bytes{1, 2, 3, 4, 5}));
        EXPECT_EQ(serialized(back), stored);
    }

    // A later revision is kept; byte 1 is written as 2.
    Bytes later = stored;
    // The revision 05 01 01 reads without error. It comes back out as 05 02 02: the first byte is
    // kept and the other two are written as 2.
    later[0] = 5;
    later[1] = 1;
    later[2] = 1;
    Partition back;
    ASSERT_EQ(parse(later, back, true).code, 0);
    Bytes expected = stored;
    expected[0] = 5;
    EXPECT_EQ(serialized(back), expected);
}

// Each case declares a count or length near 2^32 with only a few bytes behind it. The probe
// refuses any allocation above 1 MiB, and the largest request must stay at or under 1024 bytes, so
// the reader may not reserve memory from a declared count before the data is there. The probe sits
// in its own block so that it is gone before the expectations run.
TEST(PartitionHostile, HugeCountsFailFastWithBoundedMemory) {
    const Bytes head = hex("02 02 02 00 00 00 01 00 00 00 00 00 00 00 00");
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"group count", concat({head, u32be(0xffffffff), u32be(0)})},
        {"entry count", concat({head, u32be(1), u32be(0), u32be(0xffffffff), u32be(0)})},
        {"class name length", concat({head, u32be(1), u32be(0xfffffff0), u32be(0)})},
        {"entry bytes length", concat({head, u32be(1), u32be(0), u32be(1), hex("00 00"), u32be(0xfffffff0),
                                       hex("00 00 00 00 00 00 00 00 00 00 00 00")})},
        {"trailing count", concat({head, u32be(0), u32be(0xffffffff)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        for (bool direct : {true, false}) {
            Partition back;
            ParseResult result;
            std::size_t largest = 0;
            {
                auto probe = AllocationProbe::refuseAbove(1 << 20);
                result = parse(c.second, back, direct);
                largest = probe.largestRequest();
            }
            EXPECT_LT(result.code, 0);
            EXPECT_LE(largest, 1024u);
        }
    }
}

}  // namespace
