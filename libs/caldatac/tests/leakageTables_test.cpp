// The layouts of the leakage configuration and measurement tables (general,
// RF input, RF output) byte for byte.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "powerTablesTestSupport.h"

namespace {

using namespace powertest;

// ---------------------------------------------------------------------------
// LeakageConfigTables

TEST(LeakageConfigTablesRecord, EmptyBandAddsFortyBytes) {
    // A leakage configuration record holding a single default band, checked against its exact byte
    // image, its size, and both read paths.
    LeakageConfigTables record;
    record.revisionInfo = RevisionInfo(2, 2, 2);
    record.table.bands.resize(1);
    // The stored image is 3 revision bytes, 8 zero bytes, the big-endian band count, a 40-byte
    // empty band, then 28 bytes for the fields after the band list. That makes 3 + 8 + 4 + 40 + 28
    // = 83 bytes, so a table with no bands would take 43.
    const Bytes stored = concat({hex("02 02 02"), zeros(8), u32be(1), zeros(40), zeros(8 + 16 + 4)});
    EXPECT_EQ(writeOf(record), stored);
    EXPECT_EQ(stored.size(), 43u + 40u);
    // The same bytes are read once with the direct flag set and once without it, and both reads
    // must accept them.
    for (bool direct : {true, false}) {
        LeakageConfigTables back;
        ASSERT_EQ(readInto(back, stored, direct).code, 0);
        EXPECT_EQ(back.table.bands.size(), 1u);
    }
    EXPECT_STREQ(LeakageConfigTablesTable().getClassName(), "LeakageConfigTablesTable");
    EXPECT_STREQ(LeakageConfigTablesBand().getClassName(), "LeakageConfigTablesBand");
    EXPECT_STREQ(LeakageConfigTablesStates().getClassName(), "LeakageConfigTablesStates");
}

TEST(LeakageConfigTablesRecord, ComplexMatrixLayout) {
    LeakageConfigTablesBand band;
    // A 2 by 3 matrix of complex values takes 6 × 16 = 96 bytes on top of the 40 bytes of an empty
    // band.
    band.values.assign(2, std::vector<std::complex<double>>(3));
    band.values[0][0] = {1.0, 2.0};
    band.values[1][2] = {-1.0, 0.5};
    const Bytes out = encoded(band);
    ASSERT_EQ(out.size(), 40u + 96u);
    // f64, f64, two empty u32 lists, the state-group count, then the matrix.
    const Bytes matrix(out.begin() + 28, out.begin() + 28 + 8 + 96);
    // The matrix is written as its row and column counts, then each element as real part followed
    // by imaginary part. Element (0, 0) is therefore the first 16 bytes after the two counts.
    EXPECT_EQ(Bytes(matrix.begin(), matrix.begin() + 24), concat({u32be(2), u32be(3), f64be(1.0), f64be(2.0)}));
    // Elements are stored row by row, so (1, 2), the last element, fills the final 16 bytes of the
    // matrix.
    EXPECT_EQ(Bytes(matrix.end() - 16, matrix.end()), concat({f64be(-1.0), f64be(0.5)}));

    // Rows but no columns, or columns but no rows.
    const Bytes noRows = concat({zeros(28), u32be(0), u32be(5), zeros(4)});
    LeakageConfigTablesBand back;
    ASSERT_EQ(readInto(back, noRows).code, 0);
    EXPECT_TRUE(back.values.empty());
    // Rows 0 with columns 5 reads as an empty matrix. It is written back as 0 by 0, so the stored
    // column count of 5 is not kept.
    EXPECT_EQ(encoded(back), concat({zeros(28), zeros(8), zeros(4)}));
}

TEST(LeakageConfigTablesRecord, BandCountAboveTheBandsStored) {
    LeakageConfigTables twoBands;
    twoBands.revisionInfo = RevisionInfo(2, 2, 2);
    twoBands.table.bands.resize(2);
    // Each band gets five doubles in its last list, so the bands are not empty and one can be told
    // from another after the read.
    for (auto& band : twoBands.table.bands) band.lastList.assign(5, 1.0);
    Bytes stored = writeOf(twoBands);
    // Offset 3 + 8 + 3 = 14 is the low byte of the big-endian band count, which starts after the 3
    // revision bytes and the 8 bytes that follow them.
    stored[3 + 8 + 3] = 3;  // band count 3, data of two
    for (bool direct : {true, false}) {
        LeakageConfigTables record;
        EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
        // The read fails, but the bands already read stay in the record. The second band keeps its
        // five values and the third stays default.
        EXPECT_EQ(record.table.bands.size(), 3u) << "the list is sized before its elements are read";
        EXPECT_EQ(record.table.bands[1].lastList.size(), 5u);
    }
    // A count the remaining bytes cannot back is refused before sizing.
    stored[3 + 8 + 3] = 9;
    LeakageConfigTables record;
    EXPECT_EQ(readInto(record, stored).code, kTruncated);
    EXPECT_TRUE(record.table.bands.empty());
}

// ---------------------------------------------------------------------------
// LeakageMeasTable

TEST(LeakageMeasTableRecord, TableAndEmptyBandLayout) {
    LeakageMeasTable record;
    record.revisionInfo = RevisionInfo(1, 1, 1);
    record.table.firstWord = 0x0102;
    record.table.secondWord = 0x0304;
    record.table.thirdWord = 0x0506;
    record.table.signedValue = -2;
    record.table.unsignedValue = 7;
    record.table.bands.resize(1);
    record.table.value = 1.0;
    // The measurement header is 3 revision bytes, three 16-bit words, then a 32-bit signed and a
    // 32-bit unsigned value. The -2 is stored as FF FF FF FE in two's complement.
    const Bytes stored = concat({hex("01 01 01 01 02 03 04 05 06 FF FF FF FE 00 00 00 07"), u32be(1), zeros(28),
                                 f64be(1.0), zeros(16), zeros(4)});
    EXPECT_EQ(writeOf(record), stored);
    // 17 header bytes, the band count, a 28-byte empty band and 28 bytes of trailing fields give
    // 77 bytes, so a table with no bands would take 49.
    EXPECT_EQ(stored.size(), 49u + 28u);
    LeakageMeasTable back;
    ASSERT_EQ(readInto(back, stored).code, 0);
    EXPECT_EQ(back.table.signedValue, -2);
    EXPECT_EQ(back.table.thirdWord, 0x0506);
    // Writing what was read must reproduce the input exactly, which covers the sign of
    // signedValue.
    EXPECT_EQ(writeOf(back), stored);
}

TEST(LeakageMeasTableRecord, MatricesOfElements) {
    LeakageMeasTableBand band;
    // Each additional-settings element takes 24 bytes, so this 2 by 3 matrix stores 8 bytes of
    // counts plus 144 bytes of elements.
    band.additionalSettings.assign(2, std::vector<LeakageMeasTableAdditionalSettings>(3));
    band.additionalSettings[1][2].third = 6.0;
    LeakageMeasTableLeakage one;
    one.values = {{1.0, 2.0}};
    band.leakage = {{LeakageMeasTableLeakage(), one}};
    const Bytes out = encoded(band);
    ASSERT_EQ(out.size(), 4u + (8 + 144) + 8 + 32);
    EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 12), concat({u32be(2), u32be(3)}));
    // Element (1, 2) is element 5 in row order and starts at 5 × 24 = 120. Its third field sits 16
    // bytes further in, at 136.
    EXPECT_EQ(Bytes(out.begin() + 4 + 8 + 136, out.begin() + 4 + 8 + 144), f64be(6.0));
    // The leakage matrix is 1 by 2. Element (0, 0) is only a zero count, and element (0, 1) is a
    // count of 1 followed by a pair of doubles.
    EXPECT_EQ(Bytes(out.end() - 32, out.end()),
              concat({u32be(1), u32be(2), u32be(0), u32be(1), f64be(1.0), f64be(2.0)}));

    LeakageMeasTableBand back;
    ASSERT_EQ(readInto(back, out).code, 0);
    EXPECT_EQ(back.additionalSettings[1][2].third, 6.0);
    ASSERT_EQ(back.leakage.size(), 1u);
    EXPECT_EQ(back.leakage[0][1].values, one.values);
    EXPECT_STREQ(back.additionalSettings[0][0].getClassName(), "LeakageMeasTableAdditionalSettings");
    EXPECT_STREQ(back.leakage[0][0].getClassName(), "LeakageMeasTableLeakage");
    EXPECT_STREQ(LeakageMeasTableSettings().getClassName(), "LeakageMeasTableSettings");
    EXPECT_STREQ(back.getClassName(), "LeakageMeasTableBand");
    EXPECT_STREQ(LeakageMeasTableTable().getClassName(), "LeakageMeasTableTable");
}

TEST(LeakageMeasTableRecord, MatrixShapesWithoutElements) {
    // 3 rows of 0 columns stay three empty rows; 0 rows of 5 columns are no
    // matrix at all and come back as 0 by 0.
    const Bytes stored = concat({u32be(0), u32be(3), u32be(0), zeros(8), u32be(0), u32be(5)});
    LeakageMeasTableBand band;
    ASSERT_EQ(readInto(band, stored).code, 0);
    EXPECT_EQ(band.additionalSettings.size(), 3u);
    EXPECT_TRUE(band.leakage.empty());
    // Only the 0 by 5 shape changes on writing: it comes back as two zero counts.
    EXPECT_EQ(encoded(band), concat({u32be(0), u32be(3), u32be(0), zeros(8), zeros(8)}));
}

TEST(LeakageMeasTableRecord, DataEndingInsideTheAdditionalSettings) {
    LeakageMeasTableBand band;
    band.additionalSettings.assign(2, std::vector<LeakageMeasTableAdditionalSettings>(3));
    const Bytes whole = encoded(band);
    // The cut keeps the 4 leading bytes, the 8 count bytes, five whole 24-byte elements and 8
    // bytes of the sixth. That leaves 128 bytes after the counts, fewer than the 6 × 24 = 144 the
    // counts claim.
    const Bytes cut(whole.begin(), whole.begin() + 4 + 8 + 5 * 24 + 8);
    for (bool direct : {true, false}) {
        LeakageMeasTableBand back;
        EXPECT_EQ(readInto(back, cut, direct).code, kTruncated);
        EXPECT_TRUE(back.additionalSettings.empty()) << "six triples cannot be in the bytes left";
    }
}

TEST(LeakageMeasTableRecord, BandsCopyDeeply) {
    const LeakageMeasTable filled = filledLeakageMeasTable();
    const LeakageMeasTableBand copy(filled.table.bands[0]);
    EXPECT_EQ(encoded(copy), encoded(filled.table.bands[0]));
    // Different data pointers show that the copy constructor gives the copy its own storage for
    // the nested value lists.
    EXPECT_NE(copy.leakage[0][0].values.data(), filled.table.bands[0].leakage[0][0].values.data());
}

// ---------------------------------------------------------------------------
// Measured response and RfInLeakageMeasTable

TEST(RfInLeakageMeasTableRecord, ElementSizesAndFlagByte) {
    // These are the encoded sizes of default-built elements. The gain states are 8 bytes plus one
    // flag byte.
    EXPECT_EQ(encoded(RfInLeakageMeasTableBand()).size(), 56u);
    EXPECT_EQ(encoded(RfInLeakageMeasTableGainStates()).size(), 9u);
    EXPECT_EQ(encoded(LeakageMeasTableResponse()).size(), 12u);
    EXPECT_EQ(encoded(RfInLeakageMeasTableMeasurementParameters()).size(), 8u);

    const Bytes stored = concat({zeros(8), hex("02")});
    RfInLeakageMeasTableGainStates states;
    ASSERT_EQ(readInto(states, stored).code, 0);
    // Flag byte 02 reads as true. It is written back as 01, so such a record does not come back
    // byte for byte.
    EXPECT_TRUE(states.flag);
    EXPECT_EQ(encoded(states), concat({zeros(8), hex("01")}));

    EXPECT_STREQ(states.getClassName(), "RfInLeakageMeasTableGainStates");
    EXPECT_STREQ(RfInLeakageMeasTableMeasurementParameters().getClassName(),
                 "RfInLeakageMeasTableMeasurementParameters");
    EXPECT_STREQ(RfInLeakageMeasTableBand().getClassName(), "RfInLeakageMeasTableBand");
    EXPECT_STREQ(RfInLeakageMeasTableTable().getClassName(), "RfInLeakageMeasTableTable");
    EXPECT_STREQ(LeakageMeasTableResponse().getClassName(), "LeakageMeasTableResponse");
    EXPECT_STREQ(LeakageMeasTableMeasurement().getClassName(), "LeakageMeasTableMeasurement");
}

TEST(RfInLeakageMeasTableRecord, ResponseGridRowByRow) {
    const LeakageMeasTableResponse response = filledResponse();
    const Bytes stored = encoded(response);
    const Bytes expected =
        concat({u32be(2), f64be(10.0), f64be(20.0), u32be(2), u32be(3),
                u32be(1), f64be(1.0), f64be(2.0),                                          // (0, 0)
                u32be(0),                                                                  // (0, 1)
                u32be(2), f64be(3.0), f64be(4.0), f64be(5.0), f64be(6.0),                  // (0, 2)
                u32be(2), f64be(3.0), f64be(4.0), f64be(5.0), f64be(6.0),                  // (1, 0)
                u32be(1), f64be(1.0), f64be(2.0), u32be(1), f64be(1.0), f64be(2.0)});      // (1, 1), (1, 2)
    EXPECT_EQ(stored, expected);
    for (bool direct : {true, false}) {
        LeakageMeasTableResponse back;
        ASSERT_EQ(readInto(back, stored, direct).code, 0);
        ASSERT_EQ(back.measurements.size(), 2u);
        EXPECT_EQ(back.measurements[0][2].values, response.measurements[0][2].values);
        EXPECT_TRUE(back.measurements[0][1].values.empty());
    }
    // Data ending inside the third measurement.
    const std::size_t third = 4 + 16 + 8 + (4 + 16) + 4;
    LeakageMeasTableResponse cut;
    // The cut keeps the count of 2 at the start of (0, 2) but only 8 of its 32 value bytes.
    EXPECT_EQ(readInto(cut, Bytes(stored.begin(), stored.begin() + third + 4 + 8)).code, kTruncated);
}

TEST(RfInLeakageMeasTableRecord, ResponseShapesWithoutMeasurements) {
    LeakageMeasTableResponse noRows;
    ASSERT_EQ(readInto(noRows, concat({u32be(0), u32be(0), u32be(5)})).code, 0);
    EXPECT_TRUE(noRows.measurements.empty());
    // A 0 by 5 grid is written as twelve zero bytes: the empty list count and two zero grid
    // counts.
    EXPECT_EQ(encoded(noRows), zeros(12));

    LeakageMeasTableResponse noColumns;
    const Bytes stored = concat({u32be(0), u32be(3), u32be(0)});
    ASSERT_EQ(readInto(noColumns, stored).code, 0);
    EXPECT_EQ(noColumns.measurements.size(), 3u);
    // A 3 by 0 grid keeps its three empty rows and round-trips unchanged.
    EXPECT_EQ(encoded(noColumns), stored);
}

// ---------------------------------------------------------------------------
// RfOutLeakageMeasTable

TEST(RfOutLeakageMeasTableRecord, ElementSizesAndFlagBytes) {
    // A cascade entry is written bare with writeStructure. Its 27 bytes are a flag byte, two
    // doubles, two 32-bit values and a 16-bit index.
    EXPECT_EQ(written([](tDataWriter& w, tStatus& s) {
                  writeStructure(RfOutLeakageMeasTableCascadeEntry(), w, s);
              }).size(),
              27u);
    EXPECT_EQ(encoded(RfOutLeakageMeasTableBand()).size(), 76u);
    EXPECT_EQ(encoded(RfOutLeakageMeasTableGainStates()).size(), 17u);

    RfOutLeakageMeasTableGainStates states;
    ASSERT_EQ(readInto(states, concat({zeros(16), hex("02")})).code, 0);
    EXPECT_TRUE(states.flag);
    EXPECT_EQ(encoded(states), concat({zeros(16), hex("01")}));

    // One cascade entry with flag byte 02 in an otherwise empty table.
    const Bytes entry = concat({hex("02"), f64be(1.0), f64be(2.0), u32be(9), u32be(0), hex("12 34")});
    // This table has 3 revision bytes, 16 bytes, an entry count of 1, the 27-byte entry, then 40
    // zero bytes for the remaining fields.
    const Bytes stored = concat({hex("03 03 03"), zeros(16), u32be(1), entry, zeros(8 + 4 + 8 + 16 + 4)});
    RfOutLeakageMeasTable record;
    ASSERT_EQ(readInto(record, stored).code, 0);
    ASSERT_EQ(record.table.entries.size(), 1u);
    EXPECT_TRUE(record.table.entries[0].flag);
    EXPECT_EQ(record.table.entries[0].range.high, 2.0);
    EXPECT_EQ(record.table.entries[0].cascade.id, 9u);
    EXPECT_EQ(record.table.entries[0].index, 0x1234);
    Bytes expected = stored;
    // Offset 3 + 16 + 4 = 23 is the entry's flag byte, which reads 02 and is written as 01.
    expected[3 + 16 + 4] = 0x01;
    EXPECT_EQ(writeOf(record), expected);

    EXPECT_STREQ(states.getClassName(), "RfOutLeakageMeasTableGainStates");
    EXPECT_STREQ(RfOutLeakageMeasTableMeasurementParameters().getClassName(),
                 "RfOutLeakageMeasTableMeasurementParameters");
    EXPECT_STREQ(RfOutLeakageMeasTableBand().getClassName(), "RfOutLeakageMeasTableBand");
    EXPECT_STREQ(RfOutLeakageMeasTableTable().getClassName(), "RfOutLeakageMeasTableTable");
}

TEST(RfOutLeakageMeasTableRecord, SignedMeasurementParameter) {
    const Bytes stored = concat({hex("FF FF FF FE"), u32be(3), u32be(0)});
    RfOutLeakageMeasTableMeasurementParameters parameters;
    ASSERT_EQ(readInto(parameters, stored).code, 0);
    // FF FF FF FE is read back as -2 through two's complement.
    EXPECT_EQ(parameters.signedValue, -2);
    EXPECT_EQ(parameters.unsignedValue, 3u);
    EXPECT_EQ(encoded(parameters), stored);
}

TEST(RfOutLeakageMeasTableRecord, DataEndingInsideTheSecondCascadeEntry) {
    // The entries are plain structures: the table turns their short read
    // into an error.
    const Bytes entry = concat({hex("00"), zeros(16), u32be(0), u32be(7), zeros(7 * 4), zeros(2)});
    // The 56 bytes after the entry count hold one whole entry and just the flag byte of the
    // second.
    const Bytes stored = concat({hex("03 03 03"), zeros(16), u32be(2), entry, hex("01")});
    for (bool direct : {true, false}) {
        RfOutLeakageMeasTable record;
        EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
        EXPECT_EQ(record.table.entries.size(), 2u);
        // The second entry keeps the flag it read before the data ran out.
        EXPECT_TRUE(record.table.entries[1].flag);
    }
    RfOutLeakageMeasTableTable table;
    // Read on its own without the 3 revision bytes, the table reports the same truncation.
    EXPECT_EQ(readInto(table, Bytes(stored.begin() + 3, stored.end())).code, kTruncated);
}

TEST(RfOutLeakageMeasTableRecord, BandsCopyDeeply) {
    const RfOutLeakageMeasTable filled = filledRfOutLeakageMeasTable();
    const RfOutLeakageMeasTableBand copy(filled.table.bands[0]);
    // Copies of the filled RF output and RF input bands must encode to the same bytes as their
    // sources.
    EXPECT_EQ(encoded(copy), encoded(filled.table.bands[0]));
    const RfInLeakageMeasTable in = filledRfInLeakageMeasTable();
    const RfInLeakageMeasTableBand inCopy(in.table.bands[0]);
    EXPECT_EQ(encoded(inCopy), encoded(in.table.bands[0]));
}

}  // namespace
