// The layouts of the power detector, power sensor, LTC5587, multimeter and
// filter, mixer and generic DSA records byte for byte.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "powerTablesTestSupport.h"

namespace {

using namespace powertest;

// ---------------------------------------------------------------------------
// Power detectors, power sensor, LTC5587

TEST(PowerDetectorConfigTableRecord, HeaderRaisedAndSettingByteKept) {
    // After 1.0, the setting byte 07 and 2.0 come a one-value list [3.0], a 1 × 2 matrix {4.0,
    // 5.0}, the value 6.0, sixteen zero bytes and a zero trailing count.
    const Bytes body = concat({f64be(1.0), hex("07"), f64be(2.0), u32be(1), f64be(3.0), u32be(1), u32be(2),
                               f64be(4.0), f64be(5.0), f64be(6.0), zeros(16), zeros(4)});
    PowerDetectorConfigTable record;
    // The header is read as 01 00 01 and written as 01 01 01, so the middle byte is raised to 1
    // while the body comes back unchanged.
    ASSERT_EQ(readInto(record, concat({hex("01 00 01"), body})).code, 0);
    EXPECT_EQ(record.setting, 7);
    EXPECT_EQ(record.matrix, (RealMatrix{{4.0, 5.0}}));
    EXPECT_EQ(writeOf(record), concat({hex("01 01 01"), body}));
}

TEST(PowerDetectorDynamicRecord, DataEndingInsideTheIdentifier) {
    // The data holds a header, an empty entry list and the value 1.0, then only the first two
    // bytes of the 3-byte identifier.
    const Bytes stored = concat({hex("01 01 01"), u32be(0), f64be(1.0), hex("12 34")});
    for (bool direct : {true, false}) {
        PowerDetectorDynamic record;
        EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
        // The value read before the data ran out is kept in the record even though the read fails.
        EXPECT_EQ(record.data.value, 1.0);
    }
    PowerDetectorDynamic whole;
    // Adding the identifier's last byte 05 and a zero trailing count makes the record complete,
    // and the identifier becomes Uid(0x1234, 5).
    ASSERT_EQ(readInto(whole, concat({stored, hex("05"), u32be(0)})).code, 0);
    EXPECT_EQ(whole.data.uid, Uid(0x1234, 5));
}

TEST(PowerDetectorStaticRecord, TwoEntriesLayout) {
    PowerDetectorStatic record;
    record.revisionInfo = RevisionInfo(1, 1, 1);
    record.entries.resize(2);
    record.entries[1].first = {1.0, 2.0, 3.0};
    const Bytes stored = writeOf(record);
    // 51 bytes = 3 header + 4 count + 8 for the first entry's two empty lists + 4 + 24 for the
    // three values + 4 for an empty list + 4 trailing count.
    EXPECT_EQ(stored.size(), 51u);
    EXPECT_EQ(stored, concat({hex("01 01 01"), u32be(2), zeros(8), u32be(3), f64be(1.0), f64be(2.0), f64be(3.0),
                              u32be(0), u32be(0)}));
    PowerDetectorStatic back;
    ASSERT_EQ(readInto(back, stored).code, 0);
    EXPECT_EQ(back.entries[1].first, record.entries[1].first);
}

TEST(PwrSensorGainConfigRecord, ElementsAndDataEndingInsideTheTemperatureMatrix) {
    EXPECT_STREQ(PowerCorrection().getClassName(), "PowerCorrection");
    EXPECT_STREQ(TemperatureCoefficients().getClassName(), "TemperatureCoefficients");
    // The sizes of the empty elements fix where fields start. The 20 zero bytes in stored below
    // are an empty PowerCorrection, so the temperature element starts at offset 23.
    EXPECT_EQ(encoded(PowerCorrection()).size(), 20u);
    EXPECT_EQ(encoded(TemperatureCoefficients()).size(), 12u);

    // Temperature matrix of 1 x 2 with one value stored.
    const Bytes stored =
        concat({hex("03 03 03"), zeros(20), u32be(0), u32be(1), u32be(2), f64be(1.0), zeros(4)});
    for (bool direct : {true, false}) {
        PwrSensorGainConfig record;
        EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
    }
    // The element ends its own short read.
    TemperatureCoefficients element;
    EXPECT_EQ(readInto(element, Bytes(stored.begin() + 23, stored.end())).code, kTruncated);
}

TEST(Ltc5587Record, Layout) {
    Ltc5587 record = filledLtc5587();
    record.revisionInfo = RevisionInfo(3, 3, 3);
    // The 32-bit value 0xDEADBEEF is written big-endian between the two doubles and the two
    // counted lists.
    EXPECT_EQ(writeOf(record), concat({hex("03 03 03"), f64be(1.0), f64be(2.0), hex("DE AD BE EF"), u32be(1),
                                           f64be(3.0), u32be(2), f64be(4.0), f64be(5.0), u32be(0)}));
}

// ---------------------------------------------------------------------------
// Multimeter tables

TEST(DmmUidTableRecord, FlagBytesAndIdentifiers) {
    // The entry has a nonzero flag byte 05, Uid(1, 2), the signed value FF FF FF FD (which is -3)
    // and Uid(4, 5). The plain entry has a zero flag.
    const Bytes entry = concat({hex("05 00 01 02"), hex("FF FF FF FD"), hex("00 04 05")});
    const Bytes plain = concat({hex("00 00 07 08"), u32be(9), hex("00 0A 0B")});
    const Bytes stored = concat({hex("01 01 01"), u32be(1), storedText("DMM"), u32be(2), entry, plain, u32be(0)});
    for (bool direct : {true, false}) {
        DmmUidTable record;
        ASSERT_EQ(readInto(record, stored, direct).code, 0);
        ASSERT_EQ(record.entries.size(), 2u);
        EXPECT_TRUE(record.entries[0].flag);
        EXPECT_EQ(record.entries[0].first, Uid(1, 2));
        EXPECT_EQ(record.entries[0].value, -3);
        EXPECT_EQ(record.entries[0].second, Uid(4, 5));
        EXPECT_FALSE(record.entries[1].flag);
        EXPECT_EQ(str(record.names[0]), "DMM");
        Bytes expected = stored;
        // Offset 18 (3 header + 4 name count + 7 for "DMM" + 4 entry count) is the first entry's
        // flag. It is written back as 01 rather than 05, because only its truth value is kept.
        expected[3 + 4 + 7 + 4] = 0x01;
        EXPECT_EQ(writeOf(record), expected);
    }
    // Data ending inside the second identifier of the last entry.
    const Bytes cut(stored.begin(), stored.end() - 4 - 1);
    for (bool direct : {true, false}) {
        DmmUidTable record;
        EXPECT_EQ(readInto(record, cut, direct).code, kTruncated);
    }
}

TEST(DmmTableRecord, PairListShorterThanItsCount) {
    // After an empty value list, the pair list declares two pairs but only one pair's 16 bytes
    // follow.
    const Bytes stored = concat({hex("01 01 01"), u32be(0), u32be(2), f64be(1.0), f64be(2.0)});
    for (bool direct : {true, false}) {
        DmmTable record;
        EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
    }
    DmmTable record = filledDmmTable();
    record.revisionInfo = RevisionInfo(1, 1, 1);
    EXPECT_EQ(writeOf(record), concat({hex("01 01 01"), u32be(3), u32be(1), u32be(2), u32be(3), u32be(1), f64be(1.0),
                                       f64be(2.0), u32be(0), u32be(2), f64be(3.0), f64be(4.0), f64be(5.0),
                                       f64be(6.0), u32be(0)}));
}

TEST(DmmCalTableRecord, ComplexMatrixOfTwoRowsOfThree) {
    DmmCalTable record = filledDmmCalTable();
    record.revisionInfo = RevisionInfo(1, 1, 1);
    const Bytes stored = writeOf(record);
    // 15 = 3 header + 4 count + the single 8-byte value. The matrix starts with its rows and
    // columns, then the first complex value as two doubles.
    const std::size_t matrixAt = 3 + 4 + 8;
    EXPECT_EQ(Bytes(stored.begin() + matrixAt, stored.begin() + matrixAt + 24),
              concat({u32be(2), u32be(3), f64be(1.0), f64be(2.0)}));
    // Each complex value takes 16 bytes, so the 2 × 3 matrix adds 96 bytes to the total.
    EXPECT_EQ(stored.size(), 51u + 8 + 2 * 3 * 16 + 16);
    DmmCalTable back;
    ASSERT_EQ(readInto(back, stored).code, 0);
    EXPECT_EQ(back.firstMatrix, record.firstMatrix);
    EXPECT_EQ(writeOf(back), stored);
}

// ---------------------------------------------------------------------------
// Filter, mixer and generic DSA elements

TEST(FilterElementRecord, SignedMatrixValuesAndShapes) {
    const Bytes stored =
        concat({hex("05 05 05"), zeros(8), u32be(1), u32be(2), hex("FF FF FF FE 00 00 00 03"), zeros(4), zeros(4)});
    FilterElement record;
    ASSERT_EQ(readInto(record, stored).code, 0);
    EXPECT_EQ(record.data.matrix, (std::vector<std::vector<std::int32_t>>{{-2, 3}}));
    EXPECT_EQ(writeOf(record), stored);

    // Two rows of no columns are kept; no rows of three columns are none.
    const Bytes noColumns = concat({hex("05 05 05"), zeros(8), u32be(2), u32be(0), zeros(8)});
    FilterElement twoEmptyRows;
    ASSERT_EQ(readInto(twoEmptyRows, noColumns).code, 0);
    EXPECT_EQ(twoEmptyRows.data.matrix.size(), 2u);
    EXPECT_EQ(writeOf(twoEmptyRows), noColumns);
    FilterElement noRows;
    ASSERT_EQ(readInto(noRows, concat({hex("05 05 05"), zeros(8), u32be(0), u32be(3), zeros(8)})).code, 0);
    // A shape of 0 rows by 3 columns is written back as 0 by 0, so the column count is not kept
    // when there are no rows.
    EXPECT_EQ(writeOf(noRows), concat({hex("05 05 05"), zeros(16), zeros(8)}));

    // Data ending inside the matrix values.
    const Bytes cut(stored.begin(), stored.begin() + 3 + 8 + 8 + 6);
    for (bool direct : {true, false}) {
        FilterElement shortRecord;
        EXPECT_EQ(readInto(shortRecord, cut, direct).code, kTruncated);
    }
}

TEST(FilterElementRecord, RevisionFiveHeaders) {
    const Bytes body = zeros(24);
    FilterElement record;
    ASSERT_EQ(readInto(record, concat({hex("07 00 00"), body})).code, 0);
    // The header 07 00 00 is accepted and written as 07 05 05: the first byte is kept and the
    // other two come out as 5. The headers 04 04 04 and 05 06 05 are refused as too old and too
    // new.
    EXPECT_EQ(writeOf(record), concat({hex("07 05 05"), body}));
    FilterElement old;
    EXPECT_EQ(readInto(old, concat({hex("04 04 04"), body})).code, kTooOld);
    FilterElement newer;
    EXPECT_EQ(readInto(newer, concat({hex("05 06 05"), body})).code, kTooNew);
}

TEST(MixerElementRecord, EntryLayout) {
    MixerElementEntry entry;
    entry.pair = {1.0, 2.0};
    const Bytes out = written([&](tDataWriter& w, tStatus& s) { writeStructure(entry, w, s); });
    // Only the pair is nonzero in the entry's 32 bytes, and readStructure must consume exactly
    // those 32 bytes.
    EXPECT_EQ(out, concat({zeros(8), f64be(1.0), f64be(2.0), zeros(8)}));

    MixerElementEntry back;
    tStatus status;
    tDataReader reader(out.data(), out.size());
    readStructure(back, reader, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(back.pair.second, 2.0);
    EXPECT_EQ(reader.position(), 32u);
}

TEST(GenericdsaRecord, StringAndDataEndingBeforeTheTrailingCount) {
    Genericdsa record = filledGenericdsa();
    record.revisionInfo = RevisionInfo(1, 1, 1);
    const Bytes stored = writeOf(record);
    EXPECT_EQ(stored, concat({hex("01 01 01"), u32be(1), f64be(1.0), u32be(2), f64be(2.0), f64be(3.0),
                              storedText("attenuator"), u32be(0)}));
    for (bool direct : {true, false}) {
        Genericdsa cut;
        // Dropping the trailing count fails the read, but the text read before the cut stays in
        // the record.
        EXPECT_EQ(readInto(cut, Bytes(stored.begin(), stored.end() - 4), direct).code, kTruncated);
        EXPECT_EQ(str(cut.text), "attenuator");
    }
    // A string count past the end of the data.
    Genericdsa longText;
    // After two empty lists, the text declares 20 characters while only 2 follow.
    EXPECT_EQ(readInto(longText, concat({hex("01 01 01"), zeros(8), u32be(20), hex("41 42")})).code, kTruncated);
}

}  // namespace
