// The gain-at-offset, gain-state, target power and power constraint tables,
// layout by layout (the frame rules every record shares are tested over the
// whole registry in recordFrame_test).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gainTablesTestSupport.h"

namespace {

using namespace gaintest;

// ===========================================================================
// Gain-at-offset tables

Bytes f32list(std::initializer_list<float> values) {
    // Builds a float list the way the stream stores it: a big-endian u32 element count, then each
    // value as a 4-byte f32. So {1, 2} takes 4 + 2 × 4 = 12 bytes, and an empty list is just its
    // 4-byte zero count.
    Bytes out = u32be(static_cast<std::uint32_t>(values.size()));
    for (const float v : values) {
        const Bytes b = f32be(v);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// One cell of a filter entry's pair array is the first float list followed directly by the second,
// with nothing between them. So pair({1}, {}) is 8 + 4 = 12 bytes.
Bytes pair(std::initializer_list<float> a, std::initializer_list<float> b) { return concat({f32list(a), f32list(b)}); }

Bytes filterRecord() {
    // A 2 by 2 pair array is a row count, a column count, then the four cells row by row, then the
    // entry's f32. The second cell written is therefore pairs[0][1] and the third is pairs[1][0],
    // as the reading test checks.
    const Bytes entry2x2 = concat({u32be(2), u32be(2), pair({1}, {}), pair({}, {2, 3}), pair({4}, {5}),
                                   pair({}, {}), f32be(0.25f)});
    // A 1 by 1 entry whose single cell holds lists of two and three floats, so the cell alone is 4
    // + 8 + 4 + 12 = 28 bytes.
    const Bytes entry1x1 = concat({u32be(1), u32be(1), pair({1, 2}, {3, 4, 5}), f32be(-1.0f)});
    // With 3 rows of 0 columns no cell bytes follow the dimensions, so the f32 comes right after
    // the two counts; reading still keeps three empty rows.
    const Bytes entry3x0 = concat({u32be(3), u32be(0), f32be(2.0f)});
    // After the three revision bytes come a row count and each row as an entry count followed by
    // its entries. Then follow an f64, the timestamp, a three-byte count-prefixed list, and the
    // trailing count with one trailing byte. The middle row's count of 0 must read as an empty row
    // and must not end the table.
    return concat({hex("01 01 01"), u32be(3),
                   u32be(2), entry2x2, entry1x1,  // first row
                   u32be(0),                      // an empty row
                   u32be(1), entry3x0,            // rows without columns
                   f64be(6.5), kTimestamp, u32be(3), hex("00 7F FF"), u32be(1), hex("42")});
}

// One point is an f64, a one-element f64 list, then a 2 by 3 f32 matrix given as 24 raw bytes; the
// widening test checks some of these cells one by one.
Bytes rfPoint() {
    return concat({f64be(0.5), u32be(1), f64be(1.5), u32be(2), u32be(3),
                   hex("3F 8C CC CD 7F 80 00 00 FF C0 00 00 00 00 00 01 80 00 00 00 C2 28 00 00")});
}

Bytes rfAtOffsetRecord() {
    // A band is an f64, a 1 by 2 f64 matrix, a point count of 2, the point above, and a second
    // point with an empty list and a 3 by 0 matrix.
    const Bytes band = concat({f64be(1.0), matrix12(2, 3), u32be(2), rfPoint(),
                               concat({f64be(0), u32be(0), u32be(3), u32be(0)})});
    // After the header come a u32 list {1, 2}, a band count of 2, and the band above. Next is an
    // empty band (f64 0, a 0 by 0 matrix, no points), then an f64, the timestamp, a 1 by 2 matrix
    // and a trailing count of 0.
    return concat({hex("01 01 01"), u32be(2), u32be(1), u32be(2), u32be(2), band,
                   concat({f64be(0), kEmptyMatrix, u32be(0)}), f64be(9.0), kTimestamp, matrix12(7, 8), u32be(0)});
}

TEST(GainAtOffsetTables, StructureSizes) {
    // An empty entry is 12 bytes: a row count and a column count of 0, then the f32 value, with no
    // cells.
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) { writeStructure(FilterGainAtOffsetEntry{}, w, s); }), zeros(12));
    FilterGainAtOffsetEntry entry;
    entry.pairs = {{FloatVectorPair{{1, 2}, {3, 4, 5}}}};
    // 40 = 8 bytes of dimensions + (4 + 2 × 4) for the first list + (4 + 3 × 4) for the second + 4
    // for the f32 value.
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(entry, w, s); }).size(), 40u);
    // An empty band is 20 bytes: its f64, an 8-byte 0 by 0 matrix and a point count of 0.
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) { writeStructure(RfGainAtOffsetBand{}, w, s); }), zeros(20));
    RfGainAtOffsetPoint point;
    point.matrix.assign(2, std::vector<double>(3, 1.0));
    // 44 = 8 for the f64 + 4 for the empty list count + 8 for the dimensions + 6 cells × 4 bytes.
    // The matrix is stored as f32 although it is held as double.
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(point, w, s); }).size(), 44u);
}

TEST(GainAtOffsetTables, FilterRecordReadsInStreamOrder) {
    FilterGainAtOffsetConfigTable record;
    ASSERT_EQ(readInto(record, filterRecord()).code, 0);
    const FilterGainAtOffsetTable& t = record.table;
    ASSERT_EQ(t.rows.size(), 3u);
    ASSERT_EQ(t.rows[0].size(), 2u);
    const FilterGainAtOffsetEntry& e = t.rows[0][0];
    ASSERT_EQ(e.pairs.size(), 2u);
    ASSERT_EQ(e.pairs[0].size(), 2u);
    EXPECT_EQ(e.pairs[0][1].second, (std::vector<float>{2, 3}));
    EXPECT_EQ(e.pairs[1][0].first, (std::vector<float>{4}));
    EXPECT_EQ(e.value, 0.25f);
    EXPECT_EQ(t.rows[0][1].pairs[0][0].second.size(), 3u);
    // The row written with an entry count of 0 stays in place as an empty row; it is not dropped.
    EXPECT_TRUE(t.rows[1].empty());
    ASSERT_EQ(t.rows[2].size(), 1u);
    EXPECT_EQ(t.rows[2][0].pairs.size(), 3u);
    // The 3 by 0 entry keeps its three rows, each empty, so the row count survives without any
    // columns.
    EXPECT_TRUE(t.rows[2][0].pairs[0].empty());
    EXPECT_EQ(t.value, 6.5);
    EXPECT_EQ(t.bytes, hex("00 7F FF"));
    EXPECT_EQ(record.trailingBytes, hex("42"));
}

TEST(GainAtOffsetTables, PointMatrixIsWidenedAndNarrowedExactly) {
    RfGainAtOffsetConfigTable record;
    ASSERT_EQ(readInto(record, rfAtOffsetRecord()).code, 0);
    ASSERT_EQ(record.table.bands.size(), 2u);
    const RfGainAtOffsetPoint& point = record.table.bands[0].points[0];
    ASSERT_EQ(point.matrix.size(), 2u);
    // The stored f32 nearest to 1.1 widens to exactly this double, not to 1.1, so reading adds no
    // rounding of its own.
    EXPECT_EQ(point.matrix[0][0], 1.10000002384185791015625);
    EXPECT_TRUE(std::isinf(point.matrix[0][1]));
    EXPECT_TRUE(std::isnan(point.matrix[0][2]));
    EXPECT_EQ(point.matrix[1][2], -42.0);
    // The second point's 3 by 0 matrix keeps its three rows after reading.
    EXPECT_EQ(record.table.bands[0].points[1].matrix.size(), 3u);
    EXPECT_EQ(record.table.values, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(record.table.matrix, (MatrixF64{{7, 8}}));

    // An f64 of exactly 1.1 is written as the nearest f32.
    RfGainAtOffsetPoint exact;
    // Writing narrows the double 1.1 to the nearest f32, which gives the same four bytes the
    // stored point was widened from.
    exact.matrix = {{1.1}};
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(exact, w, s); }),
              concat({zeros(8), u32be(0), u32be(1), u32be(1), hex("3F 8C CC CD")}));

    // A signalling NaN comes back quiet.
    const Bytes signalling = concat({zeros(8), u32be(0), u32be(1), u32be(1), hex("7F 80 00 01")});
    // The point is read as a bare structure with readStructure, without a record header or
    // trailing count, so the bytes start directly with its f64.
    RfGainAtOffsetPoint nan;
    tStatus status;
    tDataReader reader(signalling.data(), signalling.size());
    readStructure(nan, reader, status);
    ASSERT_EQ(status.code, 0);
    // On the way back only the quiet bit is added; the low payload bit of the stored NaN is still
    // in the written bytes.
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(nan, w, s); }),
              concat({zeros(8), u32be(0), u32be(1), u32be(1), hex("7F C0 00 01")}));
}

TEST(GainAtOffsetTables, InlineMatricesWithoutRowsOrColumns) {
    // 0 rows of 5 columns: empty, written back as 0 by 0.
    const Bytes zeroRows = concat({u32be(0), u32be(5), f32be(1.0f)});
    // 0 rows of 5 columns need no cells, so the reader goes straight on to the f32 value and keeps
    // no rows.
    FilterGainAtOffsetEntry entry;
    tStatus status;
    tDataReader reader(zeroRows.data(), zeroRows.size());
    readStructure(entry, reader, status);
    ASSERT_EQ(status.code, 0);
    EXPECT_TRUE(entry.pairs.empty());
    // An empty array has no column count of its own, so it is written as 0 by 0 before the value,
    // and the 5 is lost.
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(entry, w, s); }),
              concat({zeros(8), f32be(1.0f)}));

    // A point with a zero f64, an empty list and a 0 by 5 matrix is written back as 8 + 4 + 8 = 20
    // zero bytes, again without its column count.
    const Bytes pointZeroRows = concat({zeros(8), u32be(0), u32be(0), u32be(5)});
    RfGainAtOffsetPoint point;
    tDataReader pointReader(pointZeroRows.data(), pointZeroRows.size());
    readStructure(point, pointReader, status);
    ASSERT_EQ(status.code, 0);
    EXPECT_TRUE(point.matrix.empty());
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(point, w, s); }), zeros(20));

    // A ragged array cannot be stored.
    entry.pairs = {{FloatVectorPair{}}, {}};
    // A row holding one cell next to a row holding none cannot be described by a single row count
    // and column count. Writing therefore reports kErrorSoftwareFault through the code pointer.
    std::int64_t code = 0;
    written([&](tDataWriter& w, tStatus& s) { writeStructure(entry, w, s); }, &code);
    EXPECT_EQ(code, qvkzl::kErrorSoftwareFault);
}

// ===========================================================================
// Gain-state tables

Bytes distributionRecord() {
    // A data element is an f64 list {1, 2}, then a list of lists: a count of 3 followed by three
    // f64 lists, one of them empty.
    const Bytes data = concat({f64list({1, 2}), u32be(3), f64list({3}), f64list({}), f64list({4, 5})});
    // An entry has two named values, each a stored text and an f64, and the second name is empty.
    // Then come two data elements; the second is an empty list followed by zero inner lists.
    const Bytes entry = concat({u32be(2), storedText("abc"), f64be(0.5), storedText(""), f64be(-0.5),
                                u32be(2), data, concat({f64list({}), u32be(0)})});
    // After the header come an entry count of 2, the entry above, and an empty entry of 8 zero
    // bytes (no named values, no data). Then follow the stored text and two trailing bytes.
    return concat({hex("01 01 01"), u32be(2), entry, zeros(8), storedText("gain states"), u32be(2), hex("CA FE")});
}

Bytes definitionRecord() {
    // A setting is an f64 list {1.5}, a signed 32-bit setting read as -1, then an i32 list whose
    // two values read as 7 and the 32-bit minimum.
    const Bytes setting = concat({f64list({1.5}), hex("FF FF FF FF"), u32be(2), hex("00 00 00 07 80 00 00 00")});
    // A state is an f64, a stored name and a setting count of 2. Then come the setting above and
    // an empty 12-byte setting (empty list, setting 0, empty list).
    const Bytes state = concat({f64be(2.0), storedText("high"), u32be(2), setting, zeros(12)});
    // After the header come two names, the second empty, then a state count of 2 and the state
    // above. An empty state follows (f64 0, a 4-byte empty text, no settings), then a trailing
    // count of 0.
    return concat({hex("01 01 01"), u32be(2), storedText("first"), storedText(""), u32be(2), state,
                   concat({f64be(0), zeros(4), zeros(4)}), u32be(0)});
}

TEST(GainStateTables, StructureSizes) {
    // An empty entry is 8 bytes: the named-value count and the data count.
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) { writeStructure(GainStatesDataDistributionEntry{}, w, s); }), zeros(8));
    GainStatesDataDistributionNamedValue named;
    named.name = text("abc");
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(named, w, s); }),
              concat({storedText("abc"), zeros(8)}));
    GainStatesDataDistributionData data;
    data.lists.resize(2);
    // Each of the two inner lists adds only its own zero count after the outer count of 2.
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(data, w, s); }),
              concat({u32be(0), u32be(2), u32be(0), u32be(0)}));
    // An empty state is 16 bytes: an 8-byte f64, an empty stored text taking 4 zero bytes, and a
    // setting count.
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) { writeStructure(GainStatesDefinitionState{}, w, s); }), zeros(16));
    GainStatesDefinitionSetting setting;
    setting.setting = -1;
    // The setting is written as a two's-complement 32-bit value between the two empty list counts.
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(setting, w, s); }),
              concat({u32be(0), hex("FF FF FF FF"), u32be(0)}));
}

TEST(GainStateTables, RecordsReadInStreamOrder) {
    GainStatesDataDistributionTable distribution;
    ASSERT_EQ(readInto(distribution, distributionRecord()).code, 0);
    ASSERT_EQ(distribution.entries.size(), 2u);
    const GainStatesDataDistributionEntry& e = distribution.entries[0];
    ASSERT_EQ(e.namedValues.size(), 2u);
    EXPECT_EQ(str(e.namedValues[0].name), "abc");
    EXPECT_EQ(e.namedValues[1].value, -0.5);
    ASSERT_EQ(e.data.size(), 2u);
    EXPECT_EQ(e.data[0].values, (std::vector<double>{1, 2}));
    EXPECT_EQ(e.data[0].lists, (std::vector<std::vector<double>>{{3}, {}, {4, 5}}));
    EXPECT_TRUE(e.data[1].lists.empty());
    EXPECT_TRUE(distribution.entries[1].namedValues.empty());
    EXPECT_EQ(str(distribution.text), "gain states");
    EXPECT_EQ(distribution.trailingBytes, hex("CA FE"));

    GainStatesDefinition definition;
    ASSERT_EQ(readInto(definition, definitionRecord()).code, 0);
    ASSERT_EQ(definition.names.size(), 2u);
    EXPECT_EQ(str(definition.names[0]), "first");
    ASSERT_EQ(definition.states.size(), 2u);
    EXPECT_EQ(definition.states[0].value, 2.0);
    EXPECT_EQ(str(definition.states[0].name), "high");
    ASSERT_EQ(definition.states[0].settings.size(), 2u);
    EXPECT_EQ(definition.states[0].settings[0].values, (std::vector<double>{1.5}));
    // FF FF FF FF reads as the signed value -1.
    EXPECT_EQ(definition.states[0].settings[0].setting, -1);
    EXPECT_EQ(definition.states[0].settings[0].settings,
              (std::vector<std::int32_t>{7, std::numeric_limits<std::int32_t>::min()}));
    EXPECT_TRUE(definition.states[1].settings.empty());
}

// ===========================================================================
// Target power and power constraint tables

Bytes powerRecord() {
    // Two groups of three f64 lists come first. Then follow an f64, the timestamp, a 2 by 1 f64
    // matrix and one trailing byte. The matrix's first count is its rows, as the {{8}, {9}} check
    // shows.
    return concat({hex("01 01 01"), f64list({1}), f64list({}), f64list({2, 3}),  // first group
                   f64list({4, 5, 6}), f64list({7}), f64list({}),                  // second group
                   f64be(-3.0), kTimestamp, concat({u32be(2), u32be(1), f64be(8), f64be(9)}), u32be(1), hex("99")});
}

TEST(PowerTables, BothRecordsShareOneLayout) {
    const Bytes stored = powerRecord();
    TargetPowerTable target;
    PowerConstraintsTable constraints;
    ASSERT_EQ(readInto(target, stored).code, 0);
    // The same bytes are read as both record classes, so their layouts must agree field for field.
    ASSERT_EQ(readInto(constraints, stored).code, 0);
    EXPECT_EQ(target.table.data.first.first, (std::vector<double>{1}));
    EXPECT_EQ(target.table.data.first.third, (std::vector<double>{2, 3}));
    EXPECT_EQ(target.table.data.second.first, (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(target.table.data.second.second, (std::vector<double>{7}));
    EXPECT_EQ(target.table.value, -3.0);
    EXPECT_EQ(target.table.matrix, (MatrixF64{{8}, {9}}));
    EXPECT_EQ(constraints.table.data.second.first, target.table.data.second.first);
    EXPECT_EQ(constraints.table.matrix, target.table.matrix);
    EXPECT_EQ(constraints.trailingBytes, hex("99"));
    // What one writes the other reads.
    TargetPowerTable back;
    // Bytes written from the constraints record are read as a target record and written again;
    // that second write must equal the original stream.
    ASSERT_EQ(readInto(back, writeOf(constraints)).code, 0);
    EXPECT_EQ(writeOf(back), stored);

    const std::vector<std::pair<std::string, std::string>> names = {
        {TargetPowerTableTable().getClassName(), "TargetPowerTableTable"},
        {TargetPowerTableData().getClassName(), "TargetPowerTableData"},
        {TargetPowerTableTargets().getClassName(), "TargetPowerTableTargets"},
        {PowerConstraintsTableTable().getClassName(), "PowerConstraintsTableTable"},
        {PowerConstraintsTableData().getClassName(), "PowerConstraintsTableData"},
        {PowerConstraintsTableConstraints().getClassName(), "PowerConstraintsTableConstraints"},
    };
    for (const auto& [actual, expected] : names) EXPECT_EQ(actual, expected);
}

TEST(PowerTables, DataEndingInTheSecondGroupIsTruncated) {
    // Right after the first group, and inside the second.
    const Bytes firstGroup = concat({f64list({1}), f64list({}), f64list({2, 3})});
    // Two cuts are tested. One ends right after the first group; the other ends inside the second
    // group, after a list {4} and a count of 1 whose f64 is missing.
    for (const Bytes& cut : {firstGroup, concat({firstGroup, f64list({4}), u32be(1)})}) {
        TargetPowerTableData data;
        EXPECT_EQ(readInto(data, cut).code, kTruncated);
        // deserializeCode takes the element's own deserialize path, and it must report the same
        // code as readInto.
        EXPECT_EQ(deserializeCode(cut, data), kTruncated);
    }
}

// ===========================================================================
// Full records, hostile counts and element classes of this group

TEST(GainOffsetStateTableRecords, FullRecordsRoundTripAndRefuseEveryCut) {
    // In the last two rows, 24 zero bytes are the six empty lists and 8 are the f64, followed by
    // the timestamp and the matrix dimensions. A 3 by 0 matrix comes back unchanged. A 0 by 5
    // matrix comes back as 0 by 0, so the expected bytes put 8 zero bytes in place of its
    // dimensions.
    expectFullRecordsRoundTripAndRefuseEveryCut({        fullRecord<FilterGainAtOffsetConfigTable>("FilterGainAtOffsetConfigTable", filterRecord()),
        fullRecord<RfGainAtOffsetConfigTable>("RfGainAtOffsetConfigTable", rfAtOffsetRecord()),
        fullRecord<GainStatesDataDistributionTable>("GainStatesDataDistributionTable", distributionRecord()),
        fullRecord<GainStatesDefinition>("GainStatesDefinition", definitionRecord()),
        fullRecord<TargetPowerTable>("TargetPowerTable", powerRecord()),
        fullRecord<PowerConstraintsTable>("PowerConstraintsTable", powerRecord()),
        // 3 rows of 0 columns stay; 0 rows of 5 columns come back as 0 by 0.
        fullRecord<TargetPowerTable>("TargetPowerTable 3x0",
                                     concat({hex("01 01 01"), zeros(24), zeros(8), kTimestamp, u32be(3), u32be(0),
                                             u32be(0)})),
        fullRecord<PowerConstraintsTable>("PowerConstraintsTable 0x5",
                                          concat({hex("01 01 01"), zeros(24), zeros(8), kTimestamp, u32be(0),
                                                  u32be(5), u32be(0)}),
                                          concat({hex("01 01 01"), zeros(24), zeros(8), kTimestamp, zeros(8),
                                                  u32be(0)})),
    });
}

TEST(GainOffsetStateTableRecords, HostileCountsAreTruncatedWithoutLargeAllocations) {
    // Each stream ends right after a count far larger than the bytes that follow. Cases with a
    // zero second dimension have no per-element data to bound them, yet the record must still end
    // truncated. Zero bytes fill the fields before each count: in "filter byte list", the 24 zero
    // bytes after a row count of 0 are the f64 and the timestamp. 4096 is passed as the largest
    // allowed request.
    expectHostileCountsTruncatedWithoutLargeAllocations({        hostile<FilterGainAtOffsetConfigTable>("filter pair array",
                                               concat({hex("01 01 01"), u32be(1), u32be(1), u32be(0x10000),
                                                       u32be(0x10000)})),
        hostile<FilterGainAtOffsetConfigTable>("filter pair array of empty rows",
                                               concat({hex("01 01 01"), u32be(1), u32be(1), u32be(0x7FFFFFFF),
                                                       u32be(0)})),
        hostile<FilterGainAtOffsetConfigTable>("filter byte list",
                                               concat({hex("01 01 01"), u32be(0), zeros(24), u32be(0x7FFFFFFF)})),
        hostile<RfGainAtOffsetConfigTable>("RF point f32 matrix",
                                           concat({hex("01 01 01"), u32be(0), u32be(1), zeros(8), kEmptyMatrix,
                                                   u32be(1), zeros(8), u32be(0), u32be(0x10000), u32be(0x10000)})),
        hostile<GainStatesDataDistributionTable>("distribution inner lists",
                                                 concat({hex("01 01 01"), u32be(1), u32be(0), u32be(1), u32be(0),
                                                         u32be(0x3FFFFFFF)})),
        hostile<GainStatesDataDistributionTable>("distribution name length",
                                                 concat({hex("01 01 01"), u32be(1), u32be(1), u32be(0x7FFFFFFF)})),
        hostile<GainStatesDefinition>("definition names", concat({hex("01 01 01"), u32be(0x3FFFFFFF)})),
        hostile<GainStatesDefinition>("definition settings",
                                      concat({hex("01 01 01"), u32be(0), u32be(1), zeros(12), u32be(0x10000000)})),
        hostile<TargetPowerTable>("target power list", concat({hex("01 01 01"), u32be(0x1FFFFFFF)})),
        hostile<PowerConstraintsTable>("power constraints matrix",
                                       concat({hex("01 01 01"), zeros(24), zeros(8), zeros(16), u32be(0x10000),
                                               u32be(0x10000)})),
    }, 4096u);
}

TEST(GainOffsetStateTableElements, SlotsRoundTripAndShortDataEndsInTheElement) {
    // The power record's fields with 3 header bytes dropped in front and 4 + 1 bytes of trailing
    // count and trailing byte dropped at the end.
    const Bytes powerFields = fieldsOfRecord(powerRecord(), 1);
    const Bytes firstPowerGroup = concat({f64list({1}), f64list({}), f64list({2, 3})});
    // The data-element samples drop the table's last 48 bytes: the f64 (8), the timestamp (16),
    // and the 2 by 1 matrix (8 bytes of dimensions + 16 of values).
    expectElementSlotsRoundTripAndShortDataEndsInTheElement({        elementClass<TargetPowerTableTargets>("TargetPowerTableTargets", firstPowerGroup),
        elementClass<TargetPowerTableData>("TargetPowerTableData", Bytes(powerFields.begin(), powerFields.end() - 48)),
        elementClass<TargetPowerTableTable>("TargetPowerTableTable", powerFields),
        elementClass<PowerConstraintsTableConstraints>("PowerConstraintsTableConstraints", firstPowerGroup),
        elementClass<PowerConstraintsTableData>("PowerConstraintsTableData",
                                                Bytes(powerFields.begin(), powerFields.end() - 48)),
        elementClass<PowerConstraintsTableTable>("PowerConstraintsTableTable", powerFields),
    });
}

}  // namespace
