// Layouts of the LO input power, LO output, LO power-sensor and reference
// clock records.
#include <caldatac/synthesizerLo.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include "synthesizerTestBytes.h"

namespace {

using namespace CalDataC;

// The error code each read must report when its data ends early or promises more than it holds.
constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;

// Three revision bytes opening a record; the LO output records open with kRev2 instead.
const Bytes kRev1 = hex("01 01 01");
const Bytes kRev2 = hex("02 02 02");
// A zero count of trailing bytes; in the system calibration case a count of 1 is followed by one
// byte, which is kept in trailingBytes.
const Bytes kNoTrailing = u32be(0);

// ---------------------------------------------------------------------------
// LO input power

TEST(LoInPowerRecords, ListOfEntryListsAndEntrySizes) {
    // A default entry is written as 28 bytes, all zero: an f64 value, the two dimensions of the
    // double matrix, the count of more.values and the two dimensions of the float matrix.
    LoInPowerEntry empty;
    LoInPowerEntry withMatrices;
    withMatrices.matrix = {{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}};
    LoInPowerConfigTable record;
    record.revisionInfo = RevisionInfo(1, 1, 1);
    // One empty inner list and one holding a default entry. Each inner list adds its own 4-byte
    // count, giving 4 + 4 + 28 over the 43 bytes of an empty record: revision 3, ids count 4,
    // values count 4, outer count 4, value 8, time stamp 16 and trailing count 4.
    record.table.entryLists = {{}, {empty}};
    EXPECT_EQ(writeOf(record).size(), 43u + 4u + 4u + 28u);

    record.table.entryLists = {{withMatrices}};
    // The 2 x 3 double matrix adds six 8-byte values after its two dimensions, and only one inner
    // count remains.
    EXPECT_EQ(writeOf(record).size(), 43u + 4u + 28u + 48u);
    record.table.entryLists[0][0].more.matrix = {{1.5f, 2.5f, 3.5f}, {4.5f, 5.5f, 6.5f}};
    record.table.entryLists[0][0].more.values = {9.0};
    record.table.ids = {1, 2};
    record.table.values = {0.5};
    record.value = -1.0;
    record.timeStamp = qv::cmn::AbsTime(5, 6);
    const Bytes stored = writeOf(record);
    // A single-precision matrix of 2 x 3 takes 24 bytes, not 48.
    EXPECT_EQ(stored.size(), 43u + 8u + 8u + 4u + 28u + 48u + 8u + 24u);
    // Stream order: ids, values, outer and inner counts, then for each entry its value, the double
    // matrix (rows, columns, then values row by row), more.values and the float matrix; last come
    // the record value, time stamp and trailing count.
    const Bytes expected = concat({kRev1, u32be(2), u32be(1), u32be(2), f64List({0.5}), u32be(1), u32be(1),
                                   f64be(0.0), u32be(2), u32be(3), f64Run(6), f64List({9.0}), u32be(2), u32be(3),
                                   f32be(1.5f), f32be(2.5f), f32be(3.5f), f32be(4.5f), f32be(5.5f), f32be(6.5f),
                                   f64be(-1.0), storedTime(5, 6), kNoTrailing});
    EXPECT_EQ(stored, expected);
    const auto back = readsAndRewrites<LoInPowerConfigTable>(stored);
    ASSERT_EQ(back.table.entryLists.size(), 1u);
    ASSERT_EQ(back.table.entryLists[0].size(), 1u);
    // [1][2] is the last of six values, which holds only if rows are stored first and filled row
    // by row.
    EXPECT_EQ(back.table.entryLists[0][0].more.matrix[1][2], 6.5f);
    EXPECT_EQ(back.timeStamp, qv::cmn::AbsTime(5, 6));
}

TEST(LoInPowerRecords, OuterCountLargerThanTheData) {
    // After the one empty inner list only eight bytes follow. That is too few for the remaining
    // inner lists plus value, time stamp and trailing count, so both a small overshoot of 2 and
    // the largest count must end as truncated on either reader path.
    for (std::uint32_t count : {2u, 0xFFFFFFFFu}) {
        const Bytes stored = concat({kRev1, u32be(0), u32be(0), u32be(count), u32be(0), f64be(1.0)});
        for (bool direct : {true, false}) {
            LoInPowerConfigTable record;
            EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
        }
    }
}

TEST(LoInPowerRecords, SystemCalInStreamOrder) {
    // No counted entries here: two f64 lists, a value and a time stamp, then one trailing byte
    // that is kept and written back.
    const Bytes stored =
        concat({kRev1, f64List({1.0, 2.0}), f64List({3.0}), f64be(4.0), storedTime(7, 8), hex("00 00 00 01 EE")});
    const auto back = readsAndRewrites<LoInPowerSystemCal>(stored);
    EXPECT_EQ(back.data.first, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(back.data.second, std::vector<double>{3.0});
    EXPECT_EQ(back.data.value, 4.0);
    EXPECT_EQ(back.data.timeStamp, qv::cmn::AbsTime(7, 8));
    EXPECT_EQ(back.trailingBytes, hex("EE"));
}

// ---------------------------------------------------------------------------
// LO output

Bytes cascadeInfo(std::int32_t id, std::initializer_list<std::int32_t> values) {
    // Ids and values are written as the unsigned 32-bit pattern of the signed number, so -1
    // becomes FF FF FF FF and reads back as -1.
    Bytes out = concat({u32be(static_cast<std::uint32_t>(id)), u32be(static_cast<std::uint32_t>(values.size()))});
    for (const std::int32_t value : values) out = concat({out, u32be(static_cast<std::uint32_t>(value))});
    return out;
}

TEST(LoOutRecord, FullLayoutReadsAndWritesBack) {
    // 8 + (4 + 8) + 4 + (4 + 16) + 8 = 52 bytes: a leading value, three counted lists and a last
    // value.
    const Bytes configuration = concat({f64be(1.0), f64List({2.0}), f64List({}), f64List({3.0, 4.0}), f64be(5.0)});
    ASSERT_EQ(configuration.size(), 52u);
    // Four CascadeInfo blocks with no count in front. Then come the configurations' value, three
    // counted lists of configurations (holding 1, 0 and 2) and two flag bytes.
    const Bytes stored =
        concat({kRev2, cascadeInfo(-1, {}), cascadeInfo(2, {3, -4}), cascadeInfo(0, {}), cascadeInfo(9, {1}),
                f64be(0.5), u32be(1), configuration, u32be(0), u32be(2), configuration, configuration, hex("01 00"),
                kNoTrailing});
    const auto back = readsAndRewrites<LoOutMeas>(stored);
    EXPECT_EQ(back.table.cascades[0].id, -1);
    EXPECT_EQ(back.table.cascades[1].values, (std::vector<std::int32_t>{3, -4}));
    EXPECT_EQ(back.table.cascades[3].values, std::vector<std::int32_t>{1});
    EXPECT_EQ(back.table.configurations.value, 0.5);
    ASSERT_EQ(back.table.configurations.lists[0].size(), 1u);
    EXPECT_TRUE(back.table.configurations.lists[1].empty());
    ASSERT_EQ(back.table.configurations.lists[2].size(), 2u);
    EXPECT_EQ(back.table.configurations.lists[2][1].lists[2], (std::vector<double>{3.0, 4.0}));
    EXPECT_EQ(back.table.configurations.lists[2][1].last, 5.0);
    EXPECT_TRUE(back.table.firstFlag);
    EXPECT_FALSE(back.table.secondFlag);
}

TEST(LoOutRecord, FlagTwoIsWrittenAsOne) {
    // 32 zero bytes are four empty CascadeInfo blocks of id and count, followed by a zero value
    // and three empty configuration lists.
    const Bytes body = concat({Bytes(32, 0), f64be(0.0), u32be(0), u32be(0), u32be(0)});
    LoOutMeas record;
    // A stored flag of 2 reads as true and is written back as 01, so this record does not
    // round-trip byte for byte.
    ASSERT_EQ(readInto(record, concat({kRev2, body, hex("02 02"), kNoTrailing})).code, 0);
    EXPECT_EQ(writeOf(record), concat({kRev2, body, hex("01 01"), kNoTrailing}));
}

TEST(LoOutRecord, DataEndingInsideAnElementClass) {
    // 36 bytes: 8 + 12 + 4 + 4 + 8.
    const Bytes configuration = concat({f64be(1.0), f64List({2.0}), f64List({}), f64List({}), f64be(5.0)});
    // Inside the second CascadeInfo's list; inside a LoOutConfiguration.
    const Bytes insideCascade = concat({kRev2, cascadeInfo(1, {}), u32be(2), u32be(2), u32be(7)});
    // Dropping the last 3 bytes leaves the configuration's final f64 five bytes long.
    const Bytes insideConfiguration =
        concat({kRev2, Bytes(32, 0), f64be(0.0), u32be(1), Bytes(configuration.begin(), configuration.end() - 3)});
    for (const Bytes& stored : {insideCascade, insideConfiguration}) {
        for (bool direct : {true, false}) {
            LoOutMeas record;
            EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
        }
    }
    // The element classes on their own do the same.
    CascadeInfo cascade;
    // Id 1, count 2, a single value 7: the element class read alone also reports truncation.
    EXPECT_EQ(deserializeCode(hex("00 00 00 01 00 00 00 02 00 00 00 07"), cascade), kTruncated);
    LoOutConfiguration alone;
    EXPECT_EQ(deserializeCode(Bytes(configuration.begin(), configuration.end() - 1), alone), kTruncated);
    EXPECT_EQ(deserializeCode(configuration, alone), 0);
    // Serializing the configuration read alone gives back its 36 bytes.
    EXPECT_EQ(written([&](tDataWriter& w, qvapal::tStatus&) { alone.serialize(w); }), configuration);
    EXPECT_STREQ(alone.getClassName(), "LoOutConfiguration");
    EXPECT_STREQ(cascade.getClassName(), "CascadeInfo");
    EXPECT_STREQ(LoOutTable().getClassName(), "LoOutTable");
    EXPECT_STREQ(LoPowerSensorTable().getClassName(), "LoPowerSensorTable");
    EXPECT_STREQ(RefClockMeasTable().getClassName(), "RefClockMeasTable");
}

// ---------------------------------------------------------------------------
// LO power sensor

TEST(LoPowerSensorRecord, EntriesInStreamOrder) {
    // 8 + (4 + 24) + 4 + 8 + 8 = 56 bytes; the last value is the one read as high.
    const Bytes entry = concat({f64be(1.0), f64List({2.0, 3.0, 4.0}), f64List({}), f64be(5.0), f64be(6.0)});
    ASSERT_EQ(entry.size(), 56u);
    // Here the cascade is a single CascadeInfo with id FF FF FF FE, read as -2, and one value 8.
    // It is followed by the measurements' value list and a count of two entries.
    const Bytes stored = concat({kRev1, u32be(0xFFFFFFFE), u32be(1), u32be(8), f64List({0.25}), u32be(2), entry,
                                 entry, kNoTrailing});
    const auto back = readsAndRewrites<LoPowerSensorMeas>(stored);
    EXPECT_EQ(back.table.cascade.id, -2);
    EXPECT_EQ(back.table.cascade.values, std::vector<std::int32_t>{8});
    EXPECT_EQ(back.table.measurements.values, std::vector<double>{0.25});
    ASSERT_EQ(back.table.measurements.entries.size(), 2u);
    EXPECT_EQ(back.table.measurements.entries[1].first.size(), 3u);
    EXPECT_EQ(back.table.measurements.entries[1].high, 6.0);

    // Data ending inside an entry.
    const Bytes cut(stored.begin(), stored.end() - 4 - 10);
    // Removing the trailing count and 10 more bytes drops the second entry's last value and two
    // bytes of the value before it.
    LoPowerSensorMeas record;
    EXPECT_EQ(deserializeCode(cut, record), kTruncated);
}

// ---------------------------------------------------------------------------
// Reference clock

TEST(RefClockMeasRecord, TableInStreamOrder) {
    // Two 32-bit numbers, then four f64 values with no count: 3 + 4 + 4 + 32 + 4 = 47 bytes.
    const Bytes stored = concat({kRev1, hex("FF FF FF FF"), u32be(3), f64Run(4, 0.5), kNoTrailing});
    ASSERT_EQ(stored.size(), 47u);
    const auto back = readsAndRewrites<RefClockMeas>(stored);
    EXPECT_EQ(back.table.first, -1);
    EXPECT_EQ(back.table.second, 3);
    // f64Run(4, 0.5) gives 0.5, 1.5, 2.5 and 3.5.
    EXPECT_EQ(back.table.values[3], 3.5);

    RefClockMeas record;
    // 20 bytes end one byte into the second value.
    EXPECT_EQ(deserializeCode(Bytes(stored.begin(), stored.begin() + 20), record), kTruncated);
    RefClockMeasTable table;
    // The table alone starts after the revision and holds 4 + 4 + 32 = 40 bytes with no trailing
    // count, so 39 bytes are one short.
    EXPECT_EQ(deserializeCode(Bytes(stored.begin() + 3, stored.begin() + 42), table), kTruncated);
    EXPECT_EQ(deserializeCode(Bytes(stored.begin() + 3, stored.begin() + 43), table), 0);
    EXPECT_EQ(table.values[3], 3.5);
}

}  // namespace
