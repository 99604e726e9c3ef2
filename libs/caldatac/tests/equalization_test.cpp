// Layouts of the wideband equalizer configuration, IQ calibration, creation
// parameter, filter map, auxiliary selection and scaling factor records.
#include <caldatac/equalization.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "equalizationTestSupport.h"

namespace {

using namespace CalDataC;
using namespace eqtest;
using qvapal::tStatus;

// ---------------------------------------------------------------------------
// WidebandEqConfigTable

Bytes filterBytes(const Bytes& list0, double a, double b, double c) {
    // Builds one stored filter: the given list0 bytes, three empty list counts, then three
    // big-endian doubles. With an empty list0 that is 4 + 12 + 24 = 40 bytes, the size a default
    // filter writes.
    return concat({list0, u32be(0), u32be(0), u32be(0), f64be(a), f64be(b), f64be(c)});
}

// Builds one stored record in which each list of the layout holds at least one element somewhere,
// so an exact round trip covers every field. The counts come before their elements: the band's
// `u32be(2), u32be(1), u32be(2)` is list0 = {1, 2}.
Bytes fullConfigTable() {
    return concat({
        hex("03 03 03"),
        u32be(1), u32be(7), u32be(0),                                   // list0, list1
        u32be(1),                                                       // one band
        f64be(1.0), f64be(-2.0), u32be(2), u32be(1), u32be(2), u32be(0),  // band values and lists
        u32be(1), u32be(1), f64be(0.5), u32be(0),                        // one states element
        u32be(1), f64be(3.0),                                           // values
        u32be(1),                                                       // one filter matrix entry
        u32be(1), u32be(2),                                             // 1 x 2 filters
        filterBytes(concat({u32be(1), f32be(1.5f)}), 1.0, 2.0, 3.0),
        filterBytes(u32be(0), 0.0, 0.0, -1.0),
        f64be(4.0), f64be(5.0),                                         // entry values
        f64be(6.5), storedTime(0x12345678, 0x8000000000000001ULL),     // value and time stamp
        u32be(1), hex("AB"),                                            // the table's byte block
        u32be(2), hex("01 02"),                                         // trailing block
    });
}

// The record must read the stored bytes and write back exactly the same bytes, so any field read
// but not written, or written in another order, changes the output.
TEST(WidebandEqConfigTableRecord, FullTableInStreamOrder) {
    const Bytes stored = fullConfigTable();
    WidebandEqConfigTable record;
    EXPECT_EQ(readAndWriteBack(stored, &record), stored);
    const WidebandEqConfigTableTable& table = record.table;
    EXPECT_EQ(table.list0, std::vector<std::uint32_t>{7});
    ASSERT_EQ(table.bands.size(), 1u);
    const WidebandEqConfigTableBand& band = table.bands[0];
    EXPECT_EQ(band.real1, -2.0);
    EXPECT_EQ(band.list0, (std::vector<std::uint32_t>{1, 2}));
    ASSERT_EQ(band.states.size(), 1u);
    EXPECT_EQ(band.states[0].list0, std::vector<double>{0.5});
    ASSERT_EQ(band.filterMatrices.size(), 1u);
    const WidebandEqConfigTableFilterMatrix& entry = band.filterMatrices[0];
    ASSERT_EQ(entry.filters.size(), 1u);
    ASSERT_EQ(entry.filters[0].size(), 2u);
    EXPECT_EQ(entry.filters[0][0].list0, std::vector<float>{1.5f});
    EXPECT_EQ(entry.filters[0][1].real2, -1.0);
    EXPECT_EQ(entry.real1, 5.0);
    // The value and time stamp read elsewhere as the calibration time.
    EXPECT_EQ(table.real0, 6.5);
    // The fraction word has its top bit set, so equality shows it comes back whole after the round
    // trip.
    EXPECT_EQ(table.timeStamp, qv::cmn::AbsTime(0x12345678, 0x8000000000000001ULL));
    EXPECT_EQ(table.bytes, hex("AB"));
    EXPECT_EQ(record.trailingBytes, hex("01 02"));
    // Each shorter cut of the stored bytes is expected to fail as truncated rather than read as a
    // smaller valid record.
    expectEveryPrefixTruncated<WidebandEqConfigTable>(stored);
}

// Default elements write only their counts and scalars. A filter matrix is rows, columns and two
// doubles (4 + 4 + 16 = 24). A states element is two list counts (8). A band is two doubles plus
// five counts (16 + 20 = 36).
TEST(WidebandEqConfigTableRecord, ElementSizesAndNames) {
    EXPECT_EQ(bytesOfFields(WidebandEqConfigTableFilter()).size(), 40u);
    EXPECT_EQ(bytesOfFields(WidebandEqConfigTableFilterMatrix()), zeros(24));
    EXPECT_EQ(bytesOfFields(WidebandEqConfigTableStates()), zeros(8));
    EXPECT_EQ(bytesOfFields(WidebandEqConfigTableBand()).size(), 36u);
    EXPECT_STREQ(WidebandEqConfigTableTable().getClassName(), "WidebandEqConfigTableTable");
    EXPECT_STREQ(WidebandEqConfigTableBand().getClassName(), "WidebandEqConfigTableBand");
    EXPECT_STREQ(WidebandEqConfigTableStates().getClassName(), "WidebandEqConfigTableStates");
    EXPECT_STREQ(WidebandEqConfigTableFilter().getClassName(), "WidebandEqConfigTableFilter");
}

// The filter is cut one byte short inside its third double. Both read paths must report
// truncation, and the whole filter must read cleanly and serialize back byte for byte.
TEST(WidebandEqConfigTableRecord, ElementClassesEndShortDataThemselves) {
    // A filter cut inside its last value: the filter itself reports it.
    const Bytes filter = filterBytes(u32be(0), 1.0, 2.0, 3.0);
    WidebandEqConfigTableFilter element;
    EXPECT_EQ(readInto(element, Bytes(filter.begin(), filter.end() - 1)).code, kTruncated);
    EXPECT_EQ(deserializeCode(Bytes(filter.begin(), filter.end() - 1), element), kTruncated);
    EXPECT_EQ(readInto(element, filter).code, 0);
    EXPECT_EQ(written([&](tDataWriter& w, tStatus&) { element.serialize(w); }), filter);
    WidebandEqConfigTableStates states;
    // A states element needs at least its two 4-byte counts, so 7 bytes is one short.
    EXPECT_EQ(readInto(states, hex("00 00 00 00 00 00 00")).code, kTruncated);
}

// Each count here claims far more elements than the bytes that follow could hold, and the read
// must fail as truncated.
TEST(WidebandEqConfigTableRecord, HostileCountsAreRefusedBeforeAllocation) {
    const Bytes head = hex("03 03 03");
    // A band count no stream of this size can hold, and a filter matrix of
    // 2^32-1 x 2^32-1 filters.
    const Bytes hugeBands = concat({head, u32be(0), u32be(0), u32be(0xFFFFFFFF), zeros(40)});
    WidebandEqConfigTable record;
    // After the header come list0 count 0, list1 count 0 and a band count of 2^32-1, followed by
    // only 40 bytes. That is barely room for one 36-byte band.
    EXPECT_EQ(readInto(record, hugeBands).code, kTruncated);
    // The band list stays empty after the failure, so no band was kept from the hostile count.
    EXPECT_TRUE(record.table.bands.empty());
    // One band follows, made of two doubles, three empty counts and no values. It holds a single
    // filter matrix whose rows and columns are both 2^32-1, with only 64 bytes behind them.
    const Bytes hugeFilters = concat({head, u32be(0), u32be(0), u32be(1), f64be(0), f64be(0), zeros(12), u32be(0),
                                      u32be(1), u32be(0xFFFFFFFF), u32be(0xFFFFFFFF), zeros(64)});
    EXPECT_EQ(readInto(record, hugeFilters).code, kTruncated);
}

// ---------------------------------------------------------------------------
// IqWidebandEqCalDataStructures

Bytes fullIqCal() {
    // Builds an IQ record with one entry whose first flag byte is 5, not 1, to show how a non-zero
    // flag is normalized. It ends with an empty trailing block.
    return concat({
        hex("01 01 01"),
        u32be(2), u32be(1), u32be(0xFFFFFFFF),                      // list0
        u32be(1),                                                    // one entry
        f64be(1.25), hex("05"), f64be(-0.5), hex("00"),              // values with flags
        u32be(2), u32be(1), f64be(9.0), u32be(0),                    // value lists
        u32be(1), f64be(2.0),                                        // values
        u32be(1), u32be(1), u32be(1),                                // one 1 x 1 filter matrix
        filterBytes(concat({u32be(2), f32be(0.25f), f32be(-8.0f)}), 1.0, 2.0, 3.0),
        f64be(7.0), f64be(8.0),
        f64be(123.0), storedTime(-5, 42),                           // value and time stamp
        u32be(0),                                                    // trailing block
    });
}

TEST(IqWidebandEqCalRecord, FullRecordInStreamOrder) {
    const Bytes stored = fullIqCal();
    IqWidebandEqCalDataStructures record;
    Bytes back = readAndWriteBack(stored, &record);
    // The flag byte 5 reads as true and comes back as 1.
    Bytes expected = stored;
    // The first flag sits after 3 header bytes, 12 bytes of list0 (a count and two values), the
    // 4-byte entry count and the 8-byte real0, so it is at offset 27. Only that byte differs
    // between input and output.
    expected[3 + 12 + 4 + 8] = 0x01;
    EXPECT_EQ(back, expected);
    const IqWidebandEqCalData& data = record.data;
    EXPECT_EQ(data.list0, (std::vector<std::uint32_t>{1, 0xFFFFFFFF}));
    ASSERT_EQ(data.entries.size(), 1u);
    const IqWidebandEqCalEntry& entry = data.entries[0];
    EXPECT_EQ(entry.real0, 1.25);
    EXPECT_TRUE(entry.flag0);
    EXPECT_FALSE(entry.flag1);
    ASSERT_EQ(entry.valueLists.size(), 2u);
    EXPECT_EQ(entry.valueLists[0], std::vector<double>{9.0});
    EXPECT_TRUE(entry.valueLists[1].empty());
    ASSERT_EQ(entry.filterMatrices.size(), 1u);
    EXPECT_EQ(entry.filterMatrices[0].filters[0][0].list0, (std::vector<float>{0.25f, -8.0f}));
    EXPECT_EQ(entry.filterMatrices[0].real1, 8.0);
    EXPECT_EQ(data.real0, 123.0);
    // A negative seconds part round-trips unchanged.
    EXPECT_EQ(data.timeStamp, qv::cmn::AbsTime(-5, 42));
    // Short data inside a filter is reported by the record at its end.
    expectEveryPrefixTruncated<IqWidebandEqCalDataStructures>(stored);
}

TEST(IqWidebandEqCalRecord, EntrySizes) {
    // A default entry writes real0 (8), a flag (1), a double (8), a flag (1) and three empty
    // counts (12), which is 30 bytes.
    EXPECT_EQ(bytesOfFields(IqWidebandEqCalEntry()), zeros(30));
    EXPECT_EQ(bytesOfFields(IqWidebandEqCalFilterMatrix()), zeros(24));
    EXPECT_EQ(bytesOfFields(IqWidebandEqCalFilter()), zeros(40));
}

// ---------------------------------------------------------------------------
// EqCreationParameters and EqFilterMapConfigTable

TEST(EqCreationParametersRecord, EntriesInStreamOrder) {
    // A quiet NaN and a negative zero are stored as complex parts. Comparing doubles with == would
    // miss -0.0 versus 0.0, so the byte comparison is what checks them.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The second of the two second entries has integer0 4, two zero doubles and three empty
    // counts: the 32 bytes a default second entry writes.
    const Bytes stored = concat({
        hex("01 01 01"),
        u32be(1), f64be(0.5), u32be(1), u32be(9),                              // first entry
        u32be(2),                                                              // two second entries
        u32be(3), f64be(1.0), f64be(2.0), u32be(1), f64be(4.0), u32be(0),
        u32be(2), f64be(1.0), f64be(-1.0), f64be(nan), f64be(-0.0),            // complex values
        u32be(4), zeros(16), zeros(12),                                        // all lists empty
        u32be(0),
    });
    EqCreationParameters record;
    EXPECT_EQ(readAndWriteBack(stored, &record), stored);  // complex values bit for bit
    ASSERT_EQ(record.data.firstEntries.size(), 1u);
    EXPECT_EQ(record.data.firstEntries[0].list0, std::vector<std::uint32_t>{9});
    ASSERT_EQ(record.data.secondEntries.size(), 2u);
    const EqCreationSecondEntry& second = record.data.secondEntries[0];
    EXPECT_EQ(second.integer0, 3u);
    EXPECT_EQ(second.list0, std::vector<double>{4.0});
    ASSERT_EQ(second.complexValues.size(), 2u);
    EXPECT_EQ(second.complexValues[0], std::complex<double>(1.0, -1.0));
    // NaN never compares equal, so it is checked with `std::isnan` instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(second.complexValues[1].real()));
    EXPECT_EQ(bytesOfFields(EqCreationSecondEntry()).size(), 32u);
    expectEveryPrefixTruncated<EqCreationParameters>(stored);
}

// The map entry is integer0 5 followed by the list {1, 2}. The values nest four levels deep, with
// one empty branch at level 1 and a final level of two f64 lists.
TEST(EqFilterMapConfigTableRecord, NestedValuesAndTwoByteBlocks) {
    const Bytes stored = concat({
        hex("01 01 01"),
        u32be(1), u32be(5), u32be(2), u32be(1), u32be(2),  // one map entry
        u32be(2),                                          // level 1: two lists
        u32be(0),                                          //   the first empty
        u32be(1), u32be(1), u32be(2),                      //   level 2, 3, 4
        u32be(1), f64be(3.5), u32be(0),                    //   two f64 lists
        u32be(2), hex("CA FE"),                            // the map's byte block
        u32be(1), hex("EE"),                               // trailing block
    });
    EqFilterMapConfigTable record;
    EXPECT_EQ(readAndWriteBack(stored, &record), stored);
    ASSERT_EQ(record.data.entries.size(), 1u);
    EXPECT_EQ(record.data.entries[0].integer0, 5u);
    ASSERT_EQ(record.data.values.size(), 2u);
    EXPECT_TRUE(record.data.values[0].empty());
    // Level 4 of the second level-1 list holds two f64 lists: {3.5} and an empty one.
    EXPECT_EQ(record.data.values[1][0][0].size(), 2u);
    EXPECT_EQ(record.data.values[1][0][0][0], std::vector<double>{3.5});
    EXPECT_EQ(record.data.bytes, hex("CA FE"));
    EXPECT_EQ(record.trailingBytes, hex("EE"));
    expectEveryPrefixTruncated<EqFilterMapConfigTable>(stored);

    // A level-1 list holding one empty level-2 list is the counts 1 and 0.
    EqFilterMapConfigTable shaped;
    shaped.data.values.resize(1);
    // After the header come: no map entries, one level-1 element, zero elements inside it, an
    // empty byte block and an empty trailing block.
    EXPECT_EQ(writeOf(shaped), concat({hex("01 01 01"), u32be(0), u32be(1), u32be(0), u32be(0), u32be(0)}));
}

// ---------------------------------------------------------------------------
// WidebandEqAuxSelectionData and WidebandEqScalingFactors

TEST(WidebandEqAuxSelectionRecord, GroupsOfMatricesOfCells) {
    // A cell is list0 {4}, list1 {0.125}, two empty lists and a one-byte block. A default cell is
    // the five zero counts that make up the `zeros(20)` second cell below.
    const Bytes cell = concat({u32be(1), u32be(4), u32be(1), f64be(0.125), u32be(0), u32be(0), u32be(1), hex("7F")});
    const Bytes stored = concat({
        hex("01 01 01"),
        u32be(2),                                         // two groups
        u32be(2),                                         // the first: two matrices
        u32be(1), u32be(2), cell, zeros(20),              //   1 x 2 cells
        u32be(3), u32be(0),                               //   three empty rows
        u32be(0),                                         // the second: no matrices
        u32be(0),
    });
    WidebandEqAuxSelectionData record;
    EXPECT_EQ(readAndWriteBack(stored, &record), stored);
    ASSERT_EQ(record.groups.size(), 2u);
    ASSERT_EQ(record.groups[0].size(), 2u);
    const WidebandEqAuxSelectionCell& first = record.groups[0][0][0][0];
    EXPECT_EQ(first.list0, std::vector<std::uint32_t>{4});
    EXPECT_EQ(first.list1, std::vector<double>{0.125});
    EXPECT_EQ(first.bytes, hex("7F"));
    // A 3 x 0 matrix keeps its three empty rows, so the exact round trip shows it writes back as 3
    // rows of 0 columns.
    EXPECT_EQ(record.groups[0][1].size(), 3u);
    EXPECT_TRUE(record.groups[1].empty());
    EXPECT_EQ(bytesOfFields(WidebandEqAuxSelectionCell()), zeros(20));
    expectEveryPrefixTruncated<WidebandEqAuxSelectionData>(stored);

    // A matrix stored with no rows but columns is written back as (0, 0).
    const Bytes noRows = concat({hex("01 01 01"), u32be(1), u32be(1), u32be(0), u32be(7), u32be(0)});
    // With no rows there is nothing to hold the column count, so 0 x 7 reads as an empty matrix
    // and writes back as 0 x 0.
    EXPECT_EQ(readAndWriteBack<WidebandEqAuxSelectionData>(noRows),
              concat({hex("01 01 01"), u32be(1), u32be(1), u32be(0), u32be(0), u32be(0)}));
}

// The scaling cell holds a list of double pairs and a 2 x 1 f32 matrix. The table's time stamp
// comes before its value, unlike the configuration table, where the value comes first.
TEST(WidebandEqScalingFactorsRecord, MatricesThenTimeStampThenValue) {
    const Bytes stored = concat({
        hex("01 01 01"),
        u32be(1),                                              // one matrix
        u32be(1), u32be(1),                                    // of 1 x 1 cells
        u32be(1), f64be(1.0), f64be(2.0),                      // one pair
        u32be(2), u32be(1), f32be(0.5f), f32be(-0.0f),         // 2 x 1 f32 matrix
        storedTime(100, 7), f64be(-3.0),                      // time stamp before the value
        u32be(1), hex("11"),
        u32be(0),
    });
    WidebandEqScalingFactors record;
    EXPECT_EQ(readAndWriteBack(stored, &record), stored);
    ASSERT_EQ(record.data.matrices.size(), 1u);
    const WidebandEqScalingCell& cell = record.data.matrices[0][0][0];
    ASSERT_EQ(cell.pairs.size(), 1u);
    EXPECT_EQ(cell.pairs[0].second, 2.0);
    // -0.0f equals 0.0f here, so its sign is checked only by the byte round trip above.
    EXPECT_EQ(cell.matrix, (std::vector<std::vector<float>>{{0.5f}, {-0.0f}}));
    EXPECT_EQ(record.data.timeStamp, qv::cmn::AbsTime(100, 7));
    EXPECT_EQ(record.data.real0, -3.0);
    // A default cell writes the pair count and the matrix's rows and columns, three zero u32s.
    EXPECT_EQ(bytesOfFields(WidebandEqScalingCell()), zeros(12));
    expectEveryPrefixTruncated<WidebandEqScalingFactors>(stored);
}

}  // namespace
