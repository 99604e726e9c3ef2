/*
 * Checks the stream layouts of the mismatch config table, the receiver and source mismatch tables,
 * the S-parameter config table and the reflectometer gain records. Each test assembles nested
 * levels from the reflectometerTestBytes.h helpers, reads them with readInto and expects writeOf
 * to reproduce the bytes. Default-constructed elements are measured with sizeOf to pin each empty
 * layout. Cut streams must fail with the truncation code, leaving the fields after the cut unread.
 * Unbacked counts must be refused as short data.
 */
#include <caldatac/reflectometerMismatch.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <string>

#include "reflectometerTestBytes.h"

namespace {

using namespace CalDataC;
using qvapal::tStatus;

constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;

// Size of one element as writeOnce emits it, without a record header.
template <class T>
std::size_t sizeOf(const T& value) {
    return written([&](tDataWriter& w, tStatus& s) { writeOnce(value, w, s); }).size();
}

// ---------------------------------------------------------------------------
// MismatchConfigTable

TEST(MismatchConfigTableRecord, SizesOfEmptyLevels) {
    // An empty table is the header, a zero entry count and a zero trailing count. An empty level-1
    // element is 32 bytes: text length 4, entry count 4, a double 8 and a 16-byte time stamp. A
    // level-4 element is two counts plus 16 bytes per complex value.
    EXPECT_EQ(writeOf(MismatchConfigTable()), concat({hex("01 01 01"), zeros(8)}));
    EXPECT_EQ(sizeOf(MismatchConfigLevel1()), 32u);
    EXPECT_EQ(sizeOf(MismatchConfigLevel4()), 8u);
    MismatchConfigLevel4 level4;
    level4.complexValues = {{1.0, 2.0}, {3.0, 4.0}};
    EXPECT_EQ(sizeOf(level4), 8u + 2 * 16);
}

TEST(MismatchConfigTableRecord, FourLevelsInStreamOrder) {
    // Level 4 is a double list and a complex list, and level 3 is text, a count and level-4
    // elements. Level 2 is a double, a double list, a count and level-3 elements. Level 1 is text,
    // a count, level-2 elements, a double and a time stamp.
    const Bytes level4 = concat({f64list({1.0}), complexList({2.0, -2.0})});
    const Bytes level3 = concat({storedText("L3"), u32be(2), level4, level4});
    const Bytes level2 = concat({f64be(3.0), f64list({4.0, 5.0}), u32be(1), level3});
    const Bytes level1 = concat({storedText("L1"), u32be(1), level2, f64be(6.0), storedTime(7, 8)});
    // Two level-1 entries, then three trailing bytes that must come back as trailingBytes.
    const Bytes stored = concat({hex("01 01 01"), u32be(2), level1, level1, u32be(3), hex("01 02 03")});
    for (bool direct : {true, false}) {
        MismatchConfigTable table;
        ASSERT_EQ(readInto(table, stored, direct).code, 0);
        ASSERT_EQ(table.entries.size(), 2u);
        const MismatchConfigLevel1& first = table.entries[0];
        EXPECT_EQ(str(first.text), "L1");
        EXPECT_EQ(first.value, 6.0);
        EXPECT_EQ(first.timestamp.seconds(), 7);
        ASSERT_EQ(first.entries.size(), 1u);
        EXPECT_EQ(first.entries[0].values, (std::vector<double>{4.0, 5.0}));
        EXPECT_EQ(str(first.entries[0].entries[0].text), "L3");
        EXPECT_EQ(first.entries[0].entries[0].entries[1].complexValues[0], std::complex<double>(2.0, -2.0));
        EXPECT_EQ(table.trailingBytes, hex("01 02 03"));
        EXPECT_EQ(writeOf(table), stored);
    }
    // Cut inside the last level-4 entry: the trailing block is never reached.
    const std::size_t cut = 3 + 4 + 6 + 4 + 8 + 20 + 4 + 6 + 4 + level4.size() + 10;
    MismatchConfigTable table;
    const Outcome read = readInto(table, Bytes(stored.begin(), stored.begin() + cut));
    EXPECT_EQ(read.code, kTruncated);
    EXPECT_TRUE(table.trailingBytes.empty());
}

// ---------------------------------------------------------------------------
// Receiver and source mismatch records

TEST(MismatchRecords, EmptySizesAndEntrySizes) {
    // The receiver table has three uid groups (an id and a u32 list each, 8 bytes empty) and the
    // source table two. Each adds an entry count, a 16-byte closing block of a double and two u32,
    // and a trailing count: 51 and 43. The collect tables are header, entry count, time stamp and
    // trailing count, 27.
    EXPECT_EQ(writeOf(ReceiverMismatchMeasTable()).size(), 51u);
    EXPECT_EQ(writeOf(SourceMismatchMeasTable()).size(), 43u);
    EXPECT_EQ(writeOf(ReceiverMismatchCollectConfigTable()).size(), 27u);
    EXPECT_EQ(writeOf(SourceMismatchCollectConfigTable()).size(), 27u);
    EXPECT_EQ(sizeOf(ReceiverMismatchCollectEntry()), 56u);
    EXPECT_EQ(sizeOf(SourceMismatchCollectEntry()), 60u);
    EXPECT_EQ(sizeOf(ReceiverMismatchSubEntry()), 16u);
    EXPECT_EQ(sizeOf(SourceMismatchSubEntry()), 12u);
}

TEST(MismatchRecords, MeasurementTablesInStreamOrder) {
    const Bytes receiverSub = concat({f64list({1.0}), f64list({}), f64list({2.0}), f64list({3.0})});
    // Receiver layout: uid groups (1, none), (2, none) and (3, {4}), then one entry of a double, a
    // list and one four-list sub-entry. The closing block 7.0, 8, 9 and one trailing byte follow.
    const Bytes receiver = concat({hex("01 01 01"), u32be(1), u32be(0), u32be(2), u32be(0), u32be(3), u32be(1),
                                   u32be(4), u32be(1), f64be(5.0), f64list({6.0}), u32be(1), receiverSub,
                                   f64be(7.0), u32be(8), u32be(9), u32be(1), hex("FF")});
    ReceiverMismatchMeasTable table;
    ASSERT_EQ(readInto(table, receiver).code, 0);
    EXPECT_EQ(table.thirdUids.id, 3u);
    EXPECT_EQ(table.thirdUids.uids, std::vector<std::uint32_t>{4});
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].subEntries[0].fourth, std::vector<double>{3.0});
    EXPECT_EQ(table.closing.value, 7.0);
    EXPECT_EQ(table.closing.second, 9u);
    EXPECT_EQ(writeOf(table), receiver);

    const Bytes sourceSub = concat({f64list({1.0}), f64list({}), f64list({2.0})});
    // Source layout: two uid groups, then two entries. The first has two three-list sub-entries.
    // The second is a zero double, an empty list and no sub-entries. The closing block follows,
    // with no trailing bytes.
    const Bytes source = concat({hex("01 01 01"), u32be(1), u32be(0), u32be(2), u32be(0), u32be(2), f64be(5.0),
                                 f64list({}), u32be(2), sourceSub, sourceSub, f64be(0.0), u32be(0), u32be(0),
                                 f64be(7.0), u32be(8), u32be(9), u32be(0)});
    for (bool direct : {true, false}) {
        SourceMismatchMeasTable back;
        ASSERT_EQ(readInto(back, source, direct).code, 0);
        ASSERT_EQ(back.entries.size(), 2u);
        EXPECT_EQ(back.entries[0].subEntries[1].third, std::vector<double>{2.0});
        EXPECT_EQ(writeOf(back), source);
    }
    // Cut inside the closing block.
    SourceMismatchMeasTable cut;
    // Dropping 10 bytes removes the trailing count and the last 6 bytes of the closing block.
    const Outcome read = readInto(cut, Bytes(source.begin(), source.end() - 10));
    EXPECT_EQ(read.code, kTruncated);
}

TEST(MismatchRecords, CollectionEntriesDifferByTheirText) {
    // Entry tail shared by both collection tables: four doubles, two double lists and a 32-bit
    // float.
    const Bytes tail = concat({f64be(1.0), f64be(2.0), f64be(3.0), f64be(4.0), f64list({5.0}), f64list({}),
                               f32be(0.5f)});
    const Bytes receiver = concat({hex("01 01 01"), u32be(1), f64be(9.0), f64list({}), tail, storedTime(1, 1),
                                   u32be(0)});
    // The source entry adds its text between the leading list and the tail, which is the 4 bytes
    // separating the 56- and 60-byte empty entries. The time stamp follows the entries in both
    // records.
    const Bytes source = concat({hex("01 01 01"), u32be(1), f64be(9.0), f64list({}), storedText("src"), tail,
                                 storedTime(1, 1), u32be(0)});
    ReceiverMismatchCollectConfigTable r;
    ASSERT_EQ(readInto(r, receiver).code, 0);
    EXPECT_EQ(r.entries[0].fourth, 4.0);
    EXPECT_EQ(r.entries[0].firstList, std::vector<double>{5.0});
    EXPECT_EQ(r.entries[0].last, 0.5f);
    EXPECT_EQ(writeOf(r), receiver);
    SourceMismatchCollectConfigTable s;
    ASSERT_EQ(readInto(s, source).code, 0);
    EXPECT_EQ(str(s.entries[0].text), "src");
    EXPECT_EQ(s.entries[0].last, 0.5f);
    EXPECT_EQ(writeOf(s), source);
    // Cut inside the time stamp.
    EXPECT_EQ(readInto(r, Bytes(receiver.begin(), receiver.end() - 8)).code, kTruncated);
}

// ---------------------------------------------------------------------------
// SParamsConfigTableSParamsConfigTable

TEST(SParamsConfigRecord, SizesAndZeroedElements) {
    // An empty band is 32 bytes: a double, a u32 list, matrix rows and columns, the response list
    // and its rows and columns. A data element holds eight doubles, so a 2 × 3 response is 4 + 8 +
    // 6 × 64 = 396. Default elements hold only zeros.
    EXPECT_EQ(writeOf(SParamsConfigTableSParamsConfigTable()).size(), 47u);
    EXPECT_EQ(sizeOf(SParamsConfigTableBand()), 32u);
    SParamsConfigTableResponse response;
    response.data.assign(2, std::vector<SParamsConfigTableData>(3));
    EXPECT_EQ(sizeOf(response), 396u);
    for (const auto& row : response.data)
        for (const auto& element : row)
            for (double v : element.values) EXPECT_EQ(v, 0.0);

    // Rows with no elements write row count 2 and zero columns, and read back as two rows.
    response.data.assign(2, {});
    const Bytes rowsWithoutElements = concat({u32be(0), u32be(2), u32be(0)});
    EXPECT_EQ(written([&](tDataWriter& w, tStatus& s) { response.writeFields(w, s); }), rowsWithoutElements);
    SParamsConfigTableResponse back;
    EXPECT_EQ(deserializeCode(rowsWithoutElements, back), 0);
    EXPECT_EQ(back.data.size(), 2u);
    EXPECT_STREQ(back.getClassName(), "SParamsConfigTableResponse");
    EXPECT_STREQ(SParamsConfigTableBand().getClassName(), "SParamsConfigTableBand");
    EXPECT_STREQ(SParamsConfigTableData().getClassName(), "SParamsConfigTableData");
}

// Eight consecutive doubles from first, the size of one data element.
Bytes dataElement(double first) {
    Bytes out;
    for (int i = 0; i < 8; ++i) out = concat({out, f64be(first + i)});
    return out;
}

TEST(SParamsConfigRecord, BandsOfResponsesInStreamOrder) {
    // Band: value 1.0, u32 list {7}, a 1 × 1 matrix {2.0} and the response list {3.0}. A 1 × 2
    // matrix of data elements filled from 10.0 and 20.0 follows.
    const Bytes band = concat({f64be(1.0), u32be(1), u32be(7), u32be(1), u32be(1), f64be(2.0),
                               f64list({3.0}), u32be(1), u32be(2), dataElement(10), dataElement(20)});
    // Record: header, u32 list {5}, one band, value 4.0, a time stamp, a 1 × 2 matrix {7.0, 8.0}
    // and two trailing bytes.
    const Bytes stored = concat({hex("01 01 01"), u32be(1), u32be(5), u32be(1), band, f64be(4.0), storedTime(5, 6),
                                 u32be(1), u32be(2), f64be(7.0), f64be(8.0), u32be(2), hex("AA BB")});
    for (bool direct : {true, false}) {
        SParamsConfigTableSParamsConfigTable table;
        ASSERT_EQ(readInto(table, stored, direct).code, 0);
        EXPECT_EQ(table.body.values, std::vector<std::uint32_t>{5});
        ASSERT_EQ(table.body.bands.size(), 1u);
        const SParamsConfigTableBand& b = table.body.bands[0];
        EXPECT_EQ(b.values, std::vector<std::uint32_t>{7});
        EXPECT_EQ(b.matrix, std::vector<std::vector<double>>{{2.0}});
        ASSERT_EQ(b.response.data.size(), 1u);
        ASSERT_EQ(b.response.data[0].size(), 2u);
        EXPECT_EQ(b.response.data[0][1].values[0], 20.0);
        EXPECT_EQ(b.response.data[0][1].values[7], 27.0);
        EXPECT_EQ(table.body.matrix, (std::vector<std::vector<double>>{{7.0, 8.0}}));
        EXPECT_EQ(writeOf(table), stored);
    }
    // A stream that ends inside the second data element: nothing later is read.
    const std::size_t cut = 3 + 8 + 4 + band.size() - 30;
    SParamsConfigTableSParamsConfigTable table;
    EXPECT_EQ(readInto(table, Bytes(stored.begin(), stored.begin() + cut)).code, kTruncated);
    EXPECT_EQ(table.body.value, 0.0);
    // A data element read alone reports its own short data.
    SParamsConfigTableData element;
    const Bytes whole = dataElement(0);
    // One byte short of 64 fails; the whole element reads with values 0.0 to 7.0.
    EXPECT_EQ(deserializeCode(Bytes(whole.begin(), whole.end() - 1), element), kTruncated);
    EXPECT_EQ(deserializeCode(whole, element), 0);
    EXPECT_EQ(element.values[7], 7.0);
}

// ---------------------------------------------------------------------------
// Reflectometer gain calibration

TEST(ReflectometerGainRecords, EmptySizesAndNestedSizes) {
    // Empty sizes: coefficients 11 (header, group count, trailing count) and a group 28 (entry
    // count, double, time stamp). A set is 12 (three counts). A config table is 8 (two counts)
    // plus 20 per default point (list count and two doubles). A measurement entry is 28 (double,
    // list, two 0 × 0 matrices).
    EXPECT_EQ(writeOf(ReflectometerGainCalCoefficients()).size(), 11u);
    EXPECT_EQ(writeOf(ReflectometerGainCalConfig()).size(), 43u);
    EXPECT_EQ(writeOf(ReflectometerGainMeasTable()).size(), 43u);
    EXPECT_EQ(sizeOf(ReflectometerGainCalCoefficientGroup()), 28u);
    EXPECT_EQ(sizeOf(ReflectometerGainCalCoefficientSet()), 12u);
    EXPECT_EQ(sizeOf(ReflectometerGainCalConfigTable()), 8u);
    ReflectometerGainCalConfigTable onePoint;
    onePoint.points.resize(1);
    EXPECT_EQ(sizeOf(onePoint), 8u + 20u);
    EXPECT_EQ(sizeOf(ReflectometerGainMeasEntry()), 28u);
}

TEST(ReflectometerGainRecords, CoefficientsInStreamOrder) {
    // A set is a double list and two complex lists. An entry is a double, a list and a count of
    // sets. The group holds its entries, then value 5.0 and a time stamp.
    const Bytes set = concat({f64list({1.0}), complexList({2.0, 3.0}), complexList({})});
    const Bytes entry = concat({f64be(4.0), f64list({}), u32be(2), set, set});
    const Bytes stored = concat({hex("01 01 01"), u32be(1), u32be(1), entry, f64be(5.0), storedTime(6, 7), u32be(0)});
    ReflectometerGainCalCoefficients record;
    ASSERT_EQ(readInto(record, stored).code, 0);
    ASSERT_EQ(record.groups.size(), 1u);
    EXPECT_EQ(record.groups[0].value, 5.0);
    EXPECT_EQ(record.groups[0].entries[0].sets[1].firstComplex[0], std::complex<double>(2.0, 3.0));
    EXPECT_EQ(writeOf(record), stored);
}

TEST(ReflectometerGainRecords, ConfigurationTablesOfPoints) {
    const Bytes point = concat({f64list({1.0, 2.0}), f64be(3.0), f64be(4.0)});
    // Table: two points, each a double list and two doubles, then an int32 list in which FF FF FF
    // FE is -2.
    const Bytes table = concat({u32be(2), point, point, u32be(2), hex("FF FF FF FE 00 00 00 01")});
    const Bytes entry = concat({f64be(5.0), f64list({6.0}), u32be(1), table});
    // Record: header, two u32 words, text "cfg", one entry, the float 1.5, a time stamp and a zero
    // trailing count.
    const Bytes stored = concat({hex("01 01 01"), u32be(3), u32be(0), storedText("cfg"), u32be(1), entry,
                                 f32be(1.5f), storedTime(8, 9), u32be(0)});
    for (bool direct : {true, false}) {
        ReflectometerGainCalConfig record;
        ASSERT_EQ(readInto(record, stored, direct).code, 0);
        EXPECT_EQ(str(record.text), "cfg");
        ASSERT_EQ(record.entries[0].tables.size(), 1u);
        EXPECT_EQ(record.entries[0].tables[0].points[1].second, 4.0);
        EXPECT_EQ(record.entries[0].tables[0].values, (std::vector<std::int32_t>{-2, 1}));
        EXPECT_EQ(record.value, 1.5f);
        EXPECT_EQ(writeOf(record), stored);
    }
    // Cut inside a configuration point.
    const std::size_t cut = 3 + 8 + 7 + 4 + 8 + 12 + 4 + 4 + 10;
    for (bool direct : {true, false}) {
        ReflectometerGainCalConfig cutRecord;
        EXPECT_EQ(readInto(cutRecord, Bytes(stored.begin(), stored.begin() + cut), direct).code, kTruncated);
        EXPECT_TRUE(cutRecord.trailingBytes.empty());
    }
}

TEST(ReflectometerGainRecords, MeasurementLeadingBlockPrecedesTheEntries) {
    // Header, the u32 words 1, 0, 2, 0, and the leading block 3.0, 4, 5. One entry follows: a
    // double, list {7.0}, a 1 × 2 first matrix {8.0, 9.0} and a 0 × 0 second matrix. A zero
    // trailing count ends it.
    const Bytes stored = concat({hex("01 01 01"), u32be(1), u32be(0), u32be(2), u32be(0), f64be(3.0), u32be(4),
                                 u32be(5), u32be(1), f64be(6.0), f64list({7.0}), u32be(1), u32be(2), f64be(8.0),
                                 f64be(9.0), u32be(0), u32be(0), u32be(0)});
    ReflectometerGainMeasTable table;
    ASSERT_EQ(readInto(table, stored).code, 0);
    EXPECT_EQ(table.leading.value, 3.0);
    EXPECT_EQ(table.leading.first, 4u);
    EXPECT_EQ(table.leading.second, 5u);
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].firstMatrix, (std::vector<std::vector<double>>{{8.0, 9.0}}));
    EXPECT_TRUE(table.entries[0].secondMatrix.empty());
    EXPECT_EQ(writeOf(table), stored);
}

// ---------------------------------------------------------------------------
// Counts read from flash

TEST(MismatchCounts, HostileCountsAreRefusedAsShortData) {
    const Bytes huge = hex("FF FF FF FF");
    const Bytes pad(64, 0);
    // Each case zeroes the fields before one count, sets that count to all ones and follows it
    // with 64 padding bytes. The counts hit are the level-2 count in a level-1 entry, a band's
    // response rows and columns, a config table's point count and a source entry's sub-entry
    // count.
    const std::vector<HostileCount> cases = {
        hostile<MismatchConfigTable>("level-2 entries",
                                     concat({hex("01 01 01"), u32be(1), u32be(0), huge, pad})),
        hostile<SParamsConfigTableSParamsConfigTable>(
            "data matrix", concat({hex("01 01 01"), u32be(0), u32be(1), f64be(0), u32be(0), zeros(8),
                                   u32be(0), huge, huge, pad})),
        hostile<ReflectometerGainCalConfig>(
            "configuration points",
            concat({hex("01 01 01"), zeros(8), u32be(0), u32be(1), f64be(0), u32be(0), u32be(1), huge, pad})),
        hostile<SourceMismatchMeasTable>(
            "sub-entries", concat({hex("01 01 01"), zeros(16), u32be(1), f64be(0), u32be(0), huge, pad})),
    };
    expectHostileCountsTruncated(cases);
}

}  // namespace
