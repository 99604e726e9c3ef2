// The RF output and RF input gain measurement tables, layout by layout (the
// frame rules every record shares are tested over the whole registry in
// recordFrame_test).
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
// RF output gain measurement tables

// A CascadeUids: u32, then a list of u32.
Bytes cascade(std::uint32_t id, std::initializer_list<std::uint32_t> uids) {
    // Writes the id, then the number of uids as a u32, then each uid; cascade(9, {1, 2, 3}) is 4 +
    // 4 + 12 = 20 bytes.
    Bytes out = concat({u32be(id), u32be(static_cast<std::uint32_t>(uids.size()))});
    for (const std::uint32_t uid : uids) {
        const Bytes b = u32be(uid);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// A 1×2 matrix from matrix12, then a matrix with 2 rows and 1 column holding 3.0 and 4.0, which
// reads back as {{3.0}, {4.0}}.
Bytes measurement() { return concat({matrix12(1.0, 2.0), u32be(2), u32be(1), f64be(3.0), f64be(4.0)}); }

// A gain state with the given flag byte, and a subset holding two of them.
Bytes rfOutGainState(std::uint8_t flag) {
    // A count of 1 with the value 1.0 (firstValues), the value 2.0, a zero count, then the flag
    // byte.
    return concat({u32be(1), f64be(1.0), f64be(2.0), u32be(0), Bytes{flag}});
}
Bytes rfOutSubset(std::uint8_t flag) {
    // Two gain states, the second with flag 0; FF FF FF FF reads as index -1; a zero count; the
    // value 5.0; a one-element list {6.0} (secondValues); and the flag.
    return concat({u32be(2), rfOutGainState(flag), rfOutGainState(0), hex("FF FF FF FF"), u32be(0), f64be(5.0),
                   u32be(1), f64be(6.0), Bytes{flag}});
}

// Two subsets, the second with flag 1; a list {7.0}; then two measurements, the second written as
// 16 zero bytes, which is what an empty measurement writes.
Bytes rfOutBandTail(std::uint8_t flag) {
    return concat({u32be(2), rfOutSubset(flag), rfOutSubset(1), u32be(1), f64be(7.0), u32be(2), measurement(),
                   zeros(16)});
}

Bytes rfOutRecord(std::uint8_t flag) {
    // Flag, a point count of 2 and six doubles, three per point (so points[1].third is 6.0), then
    // the entry's cascade.
    const Bytes entry = concat({Bytes{flag}, u32be(2), f64be(1), f64be(2), f64be(3), f64be(4), f64be(5), f64be(6),
                                cascade(9, {1, 2, 3})});
    // Five leading doubles followed by the band tail.
    const Bytes band = concat({f64be(1), f64be(2), f64be(3), f64be(4), f64be(5), rfOutBandTail(flag)});
    // Header 04 04 04; two cascades; two cascade entries, the second all empty; three values 10,
    // 11, 12; two bands, the second as 52 zero bytes; the double 8.0, time stamp and matrix; then
    // a count of 1 with the trailing byte EE.
    return concat({hex("04 04 04"), cascade(1, {}), cascade(2, {7}), u32be(2), entry,
                   concat({hex("00"), u32be(0), cascade(0, {})}), u32be(3), u32be(10), u32be(11), u32be(12),
                   u32be(2), band, concat({zeros(40), zeros(12)}), f64be(8.0), kTimestamp, matrix12(1, 2),
                   u32be(1), hex("EE")});
}

// An LF entry holds a flag, a two-double range and a cascade in place of the point list.
Bytes rfOutLfRecord(std::uint8_t flag) {
    const Bytes entry = concat({Bytes{flag}, f64be(1.5), f64be(2.5), cascade(3, {4})});
    // An LF band has two leading doubles instead of five before the same tail.
    const Bytes band = concat({f64be(1), f64be(2), rfOutBandTail(flag)});
    // Header 01 01 01, two cascades, one entry, one band, 8.0, the time stamp, an empty matrix and
    // a zero trailing count.
    return concat({hex("01 01 01"), cascade(1, {5, 6}), cascade(2, {}), u32be(1), entry, u32be(1), band,
                   f64be(8.0), kTimestamp, kEmptyMatrix, u32be(0)});
}

TEST(RfOutGainMeasTables, ElementSizesAndClassNames) {
    // An empty measurement writes four zero counts, the row and column counts of its two matrices.
    EXPECT_EQ(writeOf(GainMeasTablesMeasurements()), zeros(16));
    // 5 leading doubles (40) plus zero counts for subsets, values and measurements (12) make 52.
    EXPECT_EQ(writeOf(RfOutGainMeasTableBand()).size(), 52u);
    // 2 leading doubles (16) plus the same three zero counts (12) make 28.
    EXPECT_EQ(writeOf(RfOutLfGainMeasTableBand()).size(), 28u);
    EXPECT_STREQ(RfOutGainMeasTableTable().getClassName(), "RfOutGainMeasTableTable");
    EXPECT_STREQ(RfOutGainMeasTableBand().getClassName(), "RfOutGainMeasTableBand");
    EXPECT_STREQ(RfOutLfGainMeasTableTable().getClassName(), "RfOutLfGainMeasTableTable");
    EXPECT_STREQ(RfOutLfGainMeasTableBand().getClassName(), "RfOutLfGainMeasTableBand");
    EXPECT_STREQ(RfOutGainMeasTableGainStatesSubset().getClassName(), "RfOutGainMeasTableGainStatesSubset");
    EXPECT_STREQ(GainMeasTablesMeasurements().getClassName(), "GainMeasTablesMeasurements");
}

TEST(RfOutGainMeasTables, FullRecordReadsInStreamOrder) {
    RfOutGainMeasTable record;
    // Flag bytes of 2 are used here, so each flag below that reads true shows that any nonzero
    // byte is taken as true.
    ASSERT_EQ(readInto(record, rfOutRecord(2)).code, 0);
    const RfOutGainMeasTableTable& t = record.table;
    EXPECT_EQ(t.firstCascade.id, 1u);
    EXPECT_EQ(t.secondCascade.uids, (std::vector<std::uint32_t>{7}));
    ASSERT_EQ(t.cascadeEntries.size(), 2u);
    EXPECT_TRUE(t.cascadeEntries[0].flag);
    ASSERT_EQ(t.cascadeEntries[0].points.size(), 2u);
    EXPECT_EQ(t.cascadeEntries[0].points[1].third, 6.0);
    EXPECT_EQ(t.cascadeEntries[0].cascade.uids, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_FALSE(t.cascadeEntries[1].flag);
    EXPECT_EQ(t.values, (std::vector<std::uint32_t>{10, 11, 12}));
    ASSERT_EQ(t.bands.size(), 2u);
    const RfOutGainMeasTableBand& band = t.bands[0];
    EXPECT_EQ(band.leadingValues[4], 5.0);
    ASSERT_EQ(band.subsets.size(), 2u);
    // The stored bytes FF FF FF FF read as the signed index -1.
    EXPECT_EQ(band.subsets[0].index, -1);
    ASSERT_EQ(band.subsets[0].states.size(), 2u);
    EXPECT_EQ(band.subsets[0].states[0].firstValues, (std::vector<double>{1.0}));
    EXPECT_EQ(band.subsets[0].states[0].value, 2.0);
    EXPECT_TRUE(band.subsets[0].states[0].flag);
    EXPECT_EQ(band.subsets[0].value, 5.0);
    EXPECT_EQ(band.subsets[0].secondValues, (std::vector<double>{6.0}));
    EXPECT_TRUE(band.subsets[0].flag);
    EXPECT_EQ(band.values, (std::vector<double>{7.0}));
    ASSERT_EQ(band.measurements.size(), 2u);
    EXPECT_EQ(band.measurements[0].first, (MatrixF64{{1.0, 2.0}}));
    EXPECT_EQ(band.measurements[0].second, (MatrixF64{{3.0}, {4.0}}));
    // The 16 zero bytes of the second measurement give an empty first matrix.
    EXPECT_TRUE(band.measurements[1].first.empty());
    // The second band, stored as 52 zero bytes, has no subsets.
    EXPECT_TRUE(t.bands[1].subsets.empty());
    // The bytes after the trailing count land in trailingBytes.
    EXPECT_EQ(record.trailingBytes, hex("EE"));

    RfOutLfGainMeasTable lf;
    ASSERT_EQ(readInto(lf, rfOutLfRecord(1)).code, 0);
    ASSERT_EQ(lf.table.cascadeEntries.size(), 1u);
    EXPECT_EQ(lf.table.cascadeEntries[0].range.second, 2.5);
    EXPECT_EQ(lf.table.cascadeEntries[0].cascade.uids, (std::vector<std::uint32_t>{4}));
    ASSERT_EQ(lf.table.bands.size(), 1u);
    EXPECT_EQ(lf.table.bands[0].leadingValues[1], 2.0);
    // The LF band reuses the tail, so it also holds the two subsets built there.
    EXPECT_EQ(lf.table.bands[0].subsets.size(), 2u);
}

// ===========================================================================
// RF input gain measurement tables

Bytes rfInSubset(std::uint8_t flag) {
    // Values count 1 with 0.5, the flag, then two signed settings: FF FF FF FE is -2, followed by
    // 3.
    const Bytes state = concat({u32be(1), f64be(0.5), Bytes{flag}, u32be(2), hex("FF FF FF FE 00 00 00 03")});
    // Two states, the second being two zero counts around a zero flag (9 bytes); 80 00 00 00 reads
    // as the least int32 index; a list {9.0}; and the flag.
    return concat({u32be(2), state, concat({u32be(0), hex("00"), u32be(0)}), hex("80 00 00 00"), u32be(1),
                   f64be(9.0), Bytes{flag}});
}

Bytes rfInBand(std::uint8_t flag) {
    // Three leading doubles, one subset, a zero count, one measurement, then the band's flag byte;
    // empty, that is 24 + 4 + 4 + 4 + 1 = 37 bytes.
    return concat({f64be(1), f64be(2), f64be(3), u32be(1), rfInSubset(flag), u32be(0), u32be(1), measurement(),
                   Bytes{flag}});
}

Bytes rfInRecord(std::uint8_t flag) {
    const Bytes band = rfInBand(flag);
    // Header 03 03 03; two cascade lists whose entries are a cascade plus a flag byte; values
    // {77}; three bands, the middle one as 37 zero bytes; 2.0, the time stamp and a matrix; a zero
    // trailing count.
    return concat({hex("03 03 03"),
                   u32be(2), cascade(1, {2}), Bytes{flag}, cascade(3, {}), hex("00"),  // first cascade list
                   u32be(1), cascade(4, {5, 6}), hex("01"),                           // second, of another length
                   u32be(1), u32be(77), u32be(3), band, zeros(37), band, f64be(2.0), kTimestamp, matrix12(3, 4),
                   u32be(0)});
}

Bytes rfInLfSubset(std::uint8_t flag) {
    // An LF state: values {0.5}, the value 1.5, an empty second list, then the flag.
    const Bytes state = concat({u32be(1), f64be(0.5), f64be(1.5), u32be(0), Bytes{flag}});
    // One state; index 00 00 00 2A (42); a zero count; the value 3.0; a list {4.0}; the flag.
    // Empty, that is 4 + 4 + 4 + 8 + 4 + 1 = 25 bytes.
    return concat({u32be(1), state, hex("00 00 00 2A"), u32be(0), f64be(3.0), u32be(1), f64be(4.0), Bytes{flag}});
}

Bytes rfInLfBand(std::uint8_t flag) {
    // Two leading doubles, two subsets (the second as 25 zero bytes), a list {5.0}, then one
    // measurement; empty, that is 16 + 4 + 4 + 4 = 28 bytes.
    return concat({f64be(1), f64be(2), u32be(2), rfInLfSubset(flag), zeros(25), u32be(1), f64be(5.0), u32be(1),
                   measurement()});
}

Bytes rfInLfRecord(std::uint8_t flag) {
    // Header 02 02 02, three cascades, two bands (the second as 28 zero bytes), 2.0, the time
    // stamp, an empty matrix, and two trailing bytes 00 01.
    return concat({hex("02 02 02"), cascade(1, {}), cascade(2, {3}), cascade(4, {5, 6}), u32be(2), rfInLfBand(flag),
                   zeros(28), f64be(2.0), kTimestamp, kEmptyMatrix, u32be(2), hex("00 01")});
}

TEST(RfInGainMeasTables, ElementSizesAndClassNames) {
    // These sizes are the empty layouts traced above: 37 for the band, 28 for the LF band, 13 and
    // 25 for the two subsets.
    EXPECT_EQ(writeOf(RfInGainMeasTableBand()).size(), 37u);
    EXPECT_EQ(writeOf(RfInLfGainMeasTableBand()).size(), 28u);
    EXPECT_EQ(writeOf(RfInGainMeasTableGainStatesSubset()).size(), 13u);
    EXPECT_EQ(writeOf(RfInLfGainMeasTableGainStatesSubset()).size(), 25u);
    // 9 equals an empty gain state: two zero counts and a flag byte.
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) {
                  writeStructure(RfInGainMeasTableGainState(), w, s);
              }).size(),
              9u);
    // 17 equals an empty LF gain state: a zero count, one double, a zero count and a flag byte.
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) {
                  writeStructure(RfInLfGainMeasTableGainState(), w, s);
              }).size(),
              17u);
    // 9 equals an empty cascade (id and count, 8 bytes) plus its flag byte.
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) {
                  writeStructure(RfInGainMeasTableCascadeEntry(), w, s);
              }).size(),
              9u);
    EXPECT_STREQ(RfInGainMeasTableTable().getClassName(), "RfInGainMeasTableTable");
    EXPECT_STREQ(RfInGainMeasTableBand().getClassName(), "RfInGainMeasTableBand");
    EXPECT_STREQ(RfInGainMeasTableGainStatesSubset().getClassName(), "RfInGainMeasTableGainStatesSubset");
    EXPECT_STREQ(RfInLfGainMeasTableTable().getClassName(), "RfInLfGainMeasTableTable");
    EXPECT_STREQ(RfInLfGainMeasTableBand().getClassName(), "RfInLfGainMeasTableBand");
    EXPECT_STREQ(RfInLfGainMeasTableGainStatesSubset().getClassName(), "RfInLfGainMeasTableGainStatesSubset");
}

TEST(RfInGainMeasTables, FullRecordsReadInStreamOrder) {
    RfInGainMeasTable record;
    ASSERT_EQ(readInto(record, rfInRecord(2)).code, 0);
    const RfInGainMeasTableTable& t = record.table;
    ASSERT_EQ(t.firstCascadeEntries.size(), 2u);
    EXPECT_EQ(t.firstCascadeEntries[0].cascade.uids, (std::vector<std::uint32_t>{2}));
    EXPECT_TRUE(t.firstCascadeEntries[0].flag);
    EXPECT_FALSE(t.firstCascadeEntries[1].flag);
    ASSERT_EQ(t.secondCascadeEntries.size(), 1u);
    EXPECT_EQ(t.secondCascadeEntries[0].cascade.id, 4u);
    EXPECT_EQ(t.values, (std::vector<std::uint32_t>{77}));
    ASSERT_EQ(t.bands.size(), 3u);
    const RfInGainMeasTableBand& band = t.bands[0];
    EXPECT_EQ(band.leadingValues[2], 3.0);
    ASSERT_EQ(band.subsets.size(), 1u);
    ASSERT_EQ(band.subsets[0].states.size(), 2u);
    EXPECT_EQ(band.subsets[0].states[0].values, (std::vector<double>{0.5}));
    EXPECT_TRUE(band.subsets[0].states[0].flag);
    // FF FF FF FE read as a signed setting gives -2.
    EXPECT_EQ(band.subsets[0].states[0].settings, (std::vector<std::int32_t>{-2, 3}));
    // The index bytes 80 00 00 00 give the least int32 value.
    EXPECT_EQ(band.subsets[0].index, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(band.subsets[0].values, (std::vector<double>{9.0}));
    ASSERT_EQ(band.measurements.size(), 1u);
    EXPECT_TRUE(band.flag);
    // The zero-filled middle band has a false flag and no subsets.
    EXPECT_FALSE(t.bands[1].flag);
    EXPECT_TRUE(t.bands[1].subsets.empty());

    RfInLfGainMeasTable lf;
    ASSERT_EQ(readInto(lf, rfInLfRecord(1)).code, 0);
    EXPECT_EQ(lf.table.thirdCascade.uids, (std::vector<std::uint32_t>{5, 6}));
    ASSERT_EQ(lf.table.bands.size(), 2u);
    ASSERT_EQ(lf.table.bands[0].subsets.size(), 2u);
    // The index comes from the bytes 00 00 00 2A.
    EXPECT_EQ(lf.table.bands[0].subsets[0].index, 42);
    EXPECT_EQ(lf.table.bands[0].subsets[0].states[0].secondValues, std::vector<double>{});
    EXPECT_EQ(lf.table.bands[0].subsets[0].states[0].value, 1.5);
    EXPECT_EQ(lf.table.bands[0].measurements[0].second, (MatrixF64{{3.0}, {4.0}}));
    // The record's final count of 2 is followed by these two bytes.
    EXPECT_EQ(lf.trailingBytes, hex("00 01"));
}

// ===========================================================================
// Full records, hostile counts and element classes of this group

TEST(RfGainMeasTableRecords, FullRecordsRoundTripAndRefuseEveryCut) {
    // Each entry gives a name and the stored bytes, and sometimes the bytes expected on writing
    // back; the flag 2, 0x80 and 0xFF variants expect the flag-1 stream.
    expectFullRecordsRoundTripAndRefuseEveryCut({        // Flag bytes other than 0 and 1 come back as 1.
        fullRecord<RfOutGainMeasTable>("RfOutGainMeasTable", rfOutRecord(1)),
        fullRecord<RfOutGainMeasTable>("RfOutGainMeasTable flags 2", rfOutRecord(2), rfOutRecord(1)),
        fullRecord<RfOutLfGainMeasTable>("RfOutLfGainMeasTable", rfOutLfRecord(1)),
        fullRecord<RfOutLfGainMeasTable>("RfOutLfGainMeasTable flags 0x80", rfOutLfRecord(0x80), rfOutLfRecord(1)),
        fullRecord<RfInGainMeasTable>("RfInGainMeasTable", rfInRecord(1)),
        fullRecord<RfInGainMeasTable>("RfInGainMeasTable flags 2", rfInRecord(2), rfInRecord(1)),
        fullRecord<RfInLfGainMeasTable>("RfInLfGainMeasTable", rfInLfRecord(1)),
        fullRecord<RfInLfGainMeasTable>("RfInLfGainMeasTable flags 0xFF", rfInLfRecord(0xFF), rfInLfRecord(1)),
    });
}

TEST(RfGainMeasTableRecords, HostileCountsAreTruncatedWithoutLargeAllocations) {
    // Each stream stops at a count that claims far more elements than follow, e.g. 0x20000000
    // cascade points after two empty cascades and a flagged entry, or a 0x10000 by 0x10000 matrix
    // in a band's measurement; 4096 is the bound the helper checks against.
    expectHostileCountsTruncatedWithoutLargeAllocations({        hostile<RfOutGainMeasTable>("RF out cascade points",
                                    concat({hex("04 04 04"), zeros(16), u32be(1), hex("01"), u32be(0x20000000)})),
        hostile<RfOutGainMeasTable>("RF out measurement matrix",
                                    concat({hex("04 04 04"), zeros(16), zeros(8), u32be(1), zeros(40), zeros(8),
                                            u32be(1), u32be(0x10000), u32be(0x10000)})),
        hostile<RfOutLfGainMeasTable>("RF out LF gain states",
                                      concat({hex("01 01 01"), zeros(16), zeros(4), u32be(1), zeros(16), u32be(1),
                                              u32be(0x10000000)})),
        hostile<RfInGainMeasTable>("RF in cascade entries", concat({hex("03 03 03"), u32be(0x7FFFFFFF)})),
        hostile<RfInGainMeasTable>("RF in gain-state settings",
                                   concat({hex("03 03 03"), zeros(12), u32be(1), zeros(24), u32be(1), u32be(1),
                                           u32be(0), hex("01"), u32be(0x3FFFFFFF)})),
        hostile<RfInLfGainMeasTable>("RF in LF cascade uids", concat({hex("02 02 02"), zeros(4), u32be(0x3FFFFFFF)})),
    }, 4096u);
}

TEST(RfGainMeasTableElements, SlotsRoundTripAndShortDataEndsInTheElement) {
    // Each element class is paired with the bytes of one standalone element; the table classes
    // take their bytes from fieldsOfRecord, whose second argument matches the number of trailing
    // bytes each record carries (1, 0, 0 and 2).
    expectElementSlotsRoundTripAndShortDataEndsInTheElement({        elementClass<GainMeasTablesMeasurements>("GainMeasTablesMeasurements", measurement()),
        elementClass<RfOutGainMeasTableGainStatesSubset>("RfOutGainMeasTableGainStatesSubset", rfOutSubset(1)),
        elementClass<RfOutGainMeasTableBand>("RfOutGainMeasTableBand",
                                             concat({f64be(1), f64be(2), f64be(3), f64be(4), f64be(5),
                                                     rfOutBandTail(1)})),
        elementClass<RfOutGainMeasTableTable>("RfOutGainMeasTableTable", fieldsOfRecord(rfOutRecord(1), 1)),
        elementClass<RfOutLfGainMeasTableBand>("RfOutLfGainMeasTableBand",
                                               concat({f64be(1), f64be(2), rfOutBandTail(1)})),
        elementClass<RfOutLfGainMeasTableTable>("RfOutLfGainMeasTableTable", fieldsOfRecord(rfOutLfRecord(1), 0)),
        elementClass<RfInGainMeasTableGainStatesSubset>("RfInGainMeasTableGainStatesSubset", rfInSubset(1)),
        elementClass<RfInGainMeasTableBand>("RfInGainMeasTableBand", rfInBand(1)),
        elementClass<RfInGainMeasTableTable>("RfInGainMeasTableTable", fieldsOfRecord(rfInRecord(1), 0)),
        elementClass<RfInLfGainMeasTableGainStatesSubset>("RfInLfGainMeasTableGainStatesSubset", rfInLfSubset(1)),
        elementClass<RfInLfGainMeasTableBand>("RfInLfGainMeasTableBand", rfInLfBand(1)),
        elementClass<RfInLfGainMeasTableTable>("RfInLfGainMeasTableTable", fieldsOfRecord(rfInLfRecord(1), 2)),
    });
}

}  // namespace
