// Layouts of the wideband equalizer measurement table, the temperature
// correction records, the DDS/DLL temperature record and the wideband
// frequency response record.
#include <caldatac/equalizationTables.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "equalizationTestSupport.h"

namespace {

using namespace CalDataC;
using namespace eqtest;
using qvapal::tStatus;

// ---------------------------------------------------------------------------
// WidebandEqMeasTableWidebandEqMeasTable

TEST(WidebandEqMeasTableRecord, ElementSizes) {
    // 148 is the width of an empty band with all its nested elements; the exact widths of its
    // parts are checked beside it.
    EXPECT_EQ(bytesOfFields(WidebandEqMeasTableBand()).size(), 148u);
    EXPECT_EQ(bytesOfFields(WidebandEqMeasTableSettingsSubset()), zeros(22));
    EXPECT_EQ(bytesOfFields(WidebandEqMeasTableResponseCell()), zeros(24));
    EXPECT_EQ(bytesOfFields(WidebandEqMeasTableMeasurmentParameter()).size(), 44u);
    EXPECT_EQ(bytesOfFields(WidebandEqMeasTableFilterParameters()).size(), 48u);
    EXPECT_EQ(bytesOfFields(WidebandEqMeasTableResponse()).size(), 40u);
    WidebandEqMeasTableFrequencyOffsetsArray offsets;
    offsets.corrections.resize(3);
    // Each correction adds 24 bytes, three 8-byte reals, to the 6-byte head: 6 + 72 = 78.
    EXPECT_EQ(bytesOfFields(offsets).size(), 6u + 24u * 3);
    // These two elements are checked only by class name.
    EXPECT_STREQ(WidebandEqMeasTableMeasurmentParameter().getClassName(), "WidebandEqMeasTableMeasurmentParameter");
    EXPECT_STREQ(WidebandEqMeasTableQCorrections().getClassName(), "WidebandEqMeasTableQCorrections");
}

// The returned stream covers every element of the table in stream order.
Bytes fullMeasTable() {
    // A settings element is a 16-bit integer and four real lists holding {1.0}, {}, {} and {2.0}:
    // 34 bytes.
    const Bytes settings = concat({u16be(0x0102), u32be(1), f64be(1.0), u32be(0), u32be(0), u32be(1), f64be(2.0)});
    // An offsets array is integer 9 with one correction of three reals: 30 bytes.
    const Bytes offsetsArray = concat({u16be(9), u32be(1), f64be(1.0), f64be(2.0), f64be(3.0)});
    // A response cell is two reals, the one-value list {6.0} and an empty list: 32 bytes.
    const Bytes cell = concat({f64be(4.0), f64be(5.0), u32be(1), f64be(6.0), u32be(0)});
    // The 16-bit 0xBEEF after the header is a record-level integer and is read before the band
    // count.
    return concat({
        hex("02 02 02"), u16be(0xBEEF),
        u32be(1),                                            // one band
        u32be(1), u32be(2), u32be(3),
        u32be(1), settings, u32be(1), settings,              // one subset with one further settings
        u32be(7), f64be(0.1), f64be(0.2), f64be(0.3), f64be(0.4), u32be(0), u32be(1), f64be(0.5),
        f64be(8.0), f64be(1.5), u32be(0xFFFFFFFF), f64be(2.5), f64be(3.5), u32be(5), f64be(4.5),
        f64be(1.0), f64be(2.0), f64be(3.0), f64be(4.0),      // response values
        u32be(1), u32be(1), u32be(2), offsetsArray, offsetsArray,
        u32be(2), u32be(1), u32be(1), cell, u32be(3), u32be(0),  // a 1 x 1 and a 3 x 0 matrix
        f64be(-1.0), storedTime(1, 2),
        u32be(0),
    });
}

TEST(WidebandEqMeasTableRecord, FullTableInStreamOrder) {
    const Bytes stored = fullMeasTable();
    WidebandEqMeasTableWidebandEqMeasTable record;
    // Reading through both entry points and writing back must reproduce every byte of the full
    // table.
    EXPECT_EQ(readAndWriteBack(stored, &record), stored);
    EXPECT_EQ(record.integer0, 0xBEEF);
    ASSERT_EQ(record.table.bands.size(), 1u);
    const WidebandEqMeasTableBand& band = record.table.bands[0];
    EXPECT_EQ(band.integer2, 3u);
    ASSERT_EQ(band.settingsSubsets.size(), 1u);
    EXPECT_EQ(band.settingsSubsets[0].first.integer0, 0x0102);
    // The further settings' fourth list holds the 2.0 that ends the settings bytes.
    EXPECT_EQ(band.settingsSubsets[0].further[0].lists.list3, std::vector<double>{2.0});
    EXPECT_EQ(band.measurementParameter.list1, std::vector<double>{0.5});
    // 0xFFFFFFFF reads as -1 in the first filter parameters, and the second holds 5.
    EXPECT_EQ(band.filterParameters.first.integer0, -1);
    EXPECT_EQ(band.filterParameters.second.integer0, 5);
    ASSERT_EQ(band.response.offsetMatrices.size(), 1u);
    // The single offset matrix is 1 x 2, and [0][0][1] is its second array, whose first
    // correction's third real is 3.0.
    EXPECT_EQ(band.response.offsetMatrices[0][0][1].corrections[0].real2, 3.0);
    ASSERT_EQ(band.response.cellMatrices.size(), 2u);
    EXPECT_EQ(band.response.cellMatrices[0][0][0].list0, std::vector<double>{6.0});
    // The 3 x 0 cell matrix keeps its three empty rows.
    EXPECT_EQ(band.response.cellMatrices[1].size(), 3u);
    EXPECT_EQ(record.table.timeStamp, qv::cmn::AbsTime(1, 2));
    expectEveryPrefixTruncated<WidebandEqMeasTableWidebandEqMeasTable>(stored);
}

TEST(WidebandEqMeasTableRecord, EmptyResponseMatrixWrittenAsZeroCounts) {
    WidebandEqMeasTableResponse response;
    response.cellMatrices.resize(1);  // a matrix without rows
    // 32 zero bytes for the values, an offset matrix count of 0, a cell matrix count of 1, and
    // that rowless matrix written as 0 rows and 0 columns.
    EXPECT_EQ(bytesOfFields(response), concat({zeros(32), u32be(0), u32be(1), zeros(8)}));
}

// ---------------------------------------------------------------------------
// TemperatureCorrection

Bytes temperatureBody() {
    // A cascade state is a real and a component count; each component is two 16-bit integers and a
    // real, 12 bytes. The body ends with a count of 1 and one byte.
    return concat({
        u32be(1), f64be(25.0), u32be(2),                       // a cascade state with two components
        u16be(1), u16be(2), f64be(0.5), u16be(3), u16be(4), f64be(-0.5),
        u32be(1), u32be(1), f64be(1.0), u32be(0),              // a correction entry
        u32be(2), u32be(1), f64be(2.0), f64be(3.0),            // 2 x 1 matrix
        u32be(1), hex("99"),
    });
}

TEST(TemperatureCorrectionRecord, EveryRevisionReadAlikeAndWrittenAsFour) {
    struct Case {
        Bytes stored;
        Bytes written;  // empty: refused on writing
    };
    // Revisions 1 to 4 and 04 04 04 all read alike and are written as 04 01 04. A stored 07 02 04
    // keeps its first byte, but its middle byte becomes 01. 07 02 07 reads but is refused on
    // writing.
    const std::vector<Case> cases = {
        {hex("01 01 01"), hex("04 01 04")}, {hex("02 02 02"), hex("04 01 04")}, {hex("03 03 03"), hex("04 01 04")},
        {hex("04 01 04"), hex("04 01 04")}, {hex("04 04 04"), hex("04 01 04")}, {hex("07 02 04"), hex("07 01 04")},
        {hex("07 02 07"), {}},
    };
    const Bytes body = temperatureBody();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.stored));
        TemperatureCorrection record;
        ASSERT_EQ(readInto(record, concat({c.stored, body})).code, 0);
        ASSERT_EQ(record.data.cascadeStates.size(), 1u);
        EXPECT_EQ(record.data.cascadeStates[0].components[1].pair.second, 4);
        EXPECT_EQ(record.data.cascadeStates[0].components[1].real0, -0.5);
        EXPECT_EQ(record.data.entries[0].matrix, (std::vector<std::vector<double>>{{2.0}, {3.0}}));
        Outcome written;
        const Bytes out = writeOf(record, &written);
        if (c.written.empty()) {
            EXPECT_EQ(written.code, kTooNew);
            EXPECT_EQ(written.line, 54u);
        } else {
            EXPECT_EQ(out, concat({c.written, body}));
        }
    }
    // The expected code is kTooOld whenever the first byte is 0, as for 00 05 00, and kTooNew for
    // 05 05 05.
    for (const Bytes& refused : {hex("05 05 05"), hex("00 00 00"), hex("00 05 00")}) {
        TemperatureCorrection record;
        EXPECT_EQ(readInto(record, concat({refused, body})).code, refused[0] == 0 ? kTooOld : kTooNew);
    }
    // The prefixes are taken from the revision 1 form of the record.
    expectEveryPrefixTruncated<TemperatureCorrection>(concat({hex("01 01 01"), body}));
}

TEST(TemperatureCorrectionRecord, ElementSizes) {
    TemperatureCorrectionCascadeStateInfo state;
    state.components.resize(2);
    // A cascade state is 12 bytes plus 12 per component: 12 + 24 = 36.
    EXPECT_EQ(bytesOfFields(state).size(), 12u + 12u * 2);
    EXPECT_EQ(bytesOfFields(TemperatureCorrectionEntry()), zeros(16));
    TemperatureCorrectionEntry rows;
    rows.matrix.resize(3);
    // The three empty rows are written as rows 3 and columns 0, after the 8 zero bytes of the
    // empty leading fields.
    EXPECT_EQ(bytesOfFields(rows), concat({zeros(8), u32be(3), u32be(0)}));
    TemperatureCorrectionComponentInfo component;
    // A component needs 12 bytes (two 16-bit integers and a real), so 11 bytes are one short.
    EXPECT_EQ(readInto(component, zeros(11)).code, kTruncated);
}

// ---------------------------------------------------------------------------
// TemperatureCorrectionV2 and Qv6417DdsDllTemperature

TEST(TemperatureCorrectionV2Record, EntriesInStreamOrder) {
    // The 32-bit 0xFFFFFFFE reads as -2, and the matrix entry holds 4-byte floats in a 1 x 2
    // shape.
    const Bytes stored = concat({
        hex("01 01 01"),
        u32be(1),
        f64be(1.5), u32be(1), u32be(42),                                   // value, integer list
        u32be(1), u32be(1), f64be(2.5), u32be(0xFFFFFFFE), storedText("ab"),  // list entry
        u32be(0),                                                          // value list
        u32be(1), u32be(0), u32be(1), u32be(2), f32be(0.5f), f32be(1.5f),  // matrix entry, 1 x 2
        storedText("sensor"),
        storedTime(3, 4),
        u32be(0),
    });
    TemperatureCorrectionV2 record;
    EXPECT_EQ(readAndWriteBack(stored, &record), stored);
    ASSERT_EQ(record.entries.size(), 1u);
    const TemperatureCorrectionV2Entry& entry = record.entries[0];
    EXPECT_EQ(entry.list0, std::vector<std::uint32_t>{42});
    EXPECT_EQ(entry.listEntries[0].integer0, -2);
    EXPECT_EQ(str(entry.listEntries[0].text), "ab");
    EXPECT_EQ(entry.matrixEntries[0].matrix, (std::vector<std::vector<float>>{{0.5f, 1.5f}}));
    EXPECT_EQ(str(entry.text), "sensor");
    EXPECT_EQ(record.timeStamp, qv::cmn::AbsTime(3, 4));
    EXPECT_EQ(bytesOfFields(TemperatureCorrectionV2Entry()).size(), 28u);
    EXPECT_EQ(bytesOfFields(TemperatureCorrectionV2ListEntry()), zeros(12));
    EXPECT_EQ(bytesOfFields(TemperatureCorrectionV2MatrixEntry()), zeros(12));
    // The record holds texts, and a cut inside one may end with kEndOfData on the array source,
    // which the helper accepts.
    expectEveryPrefixTruncated<TemperatureCorrectionV2>(stored, true);
}

TEST(Qv6417DdsDllTemperatureRecord, ByteMatrixAndSinglePrecisionBits) {
    // The quiet NaN with a payload must be written back with exactly these bits, not as some other
    // NaN.
    const Bytes nanBits = hex("7F C0 00 01");  // a quiet NaN with a payload
    // The entry is a one-float list, an empty list, a 2 x 3 byte matrix and a float: 4 + 4 + 4 + 8
    // + 6 + 4 = 30.
    const Bytes entry = concat({u32be(1), nanBits, u32be(0), u32be(2), u32be(3), hex("01 02 03 04 05 FF"), f32be(2.0f)});
    EXPECT_EQ(entry.size(), 4u + 4 + 4 + 8 + 6 + 4);
    // The second entry is 20 zero bytes, the width of an empty entry, and the time stamp has
    // negative seconds.
    const Bytes stored = concat({hex("01 01 01"), u32be(2), entry, zeros(20), storedTime(-1, 0), u32be(0)});
    Qv6417DdsDllTemperature record;
    EXPECT_EQ(readAndWriteBack(stored, &record), stored);  // the NaN keeps its bits
    ASSERT_EQ(record.entries.size(), 2u);
    // The bytes are read row by row, 3 per row.
    EXPECT_EQ(record.entries[0].byteMatrix,
              (std::vector<std::vector<std::uint8_t>>{{1, 2, 3}, {4, 5, 0xFF}}));
    EXPECT_TRUE(std::isnan(record.entries[0].list0[0]));
    EXPECT_EQ(record.entries[0].real0, 2.0f);
    EXPECT_EQ(bytesOfFields(Qv6417DdsDllTemperatureEntry()), zeros(20));
    Qv6417DdsDllTemperatureEntry emptyRows;
    emptyRows.byteMatrix.resize(2);
    // Two rows without columns are written as (2, 0), between 8 zero bytes before them and 4
    // after.
    EXPECT_EQ(bytesOfFields(emptyRows), concat({zeros(8), u32be(2), u32be(0), zeros(4)}));
    expectEveryPrefixTruncated<Qv6417DdsDllTemperature>(stored);
}

// ---------------------------------------------------------------------------
// WidebandFrequencyResponse

TEST(WidebandFrequencyResponseRecord, ArrayValuesLastIndexFastest) {
    WidebandFrequencyResponseElement element;
    element.real0 = 1.0f;
    // Each value is 100 i + 10 j + k, so every value shows its own index.
    element.values.assign(2, std::vector<std::vector<float>>(3, std::vector<float>(4)));
    Bytes values;
    // The loops append floats with k innermost, matching the stream order; for example, the fifth
    // float written is 10 (i 0, j 1, k 0).
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 4; ++k) {
                element.values[i][j][k] = static_cast<float>(100 * i + 10 * j + k);
                values = concat({values, f32be(static_cast<float>(100 * i + 10 * j + k))});
            }
    // The element is 4 + 4 + 12 + 24 * 4 = 116 bytes: a float, an empty count, three extents and
    // the values.
    const Bytes elementBytes = concat({f32be(1.0f), u32be(0), u32be(2), u32be(3), u32be(4), values});
    EXPECT_EQ(elementBytes.size(), 116u);
    EXPECT_EQ(bytesOfFields(element), elementBytes);

    // The group list is stored as a count of 2, then the first group's one element and the second
    // group's count of 0.
    const Bytes stored = concat({
        hex("01 01 01"),
        u32be(2), u32be(1), elementBytes, u32be(0),  // two groups, the second empty
        f64be(9.5), storedTime(7, 8),
        u32be(2), hex("DE AD"),                      // the data block's own bytes
        u32be(0),                                    // an empty trailing block
    });
    WidebandFrequencyResponse record;
    EXPECT_EQ(readAndWriteBack(stored, &record), stored);
    ASSERT_EQ(record.data.groups.size(), 2u);
    EXPECT_EQ(record.data.groups[0][0].values, element.values);
    EXPECT_TRUE(record.data.groups[1].empty());
    // The data block keeps its own two bytes, apart from the record's trailing bytes.
    EXPECT_EQ(record.data.bytes, hex("DE AD"));
    EXPECT_TRUE(record.trailingBytes.empty());
    expectEveryPrefixTruncated<WidebandFrequencyResponse>(stored);
}

TEST(WidebandFrequencyResponseRecord, ArrayShapes) {
    EXPECT_EQ(bytesOfFields(WidebandFrequencyResponseElement()), zeros(20));
    // Two planes without rows are (2, 0, 0) and read back as two empty planes.
    const Bytes twoEmptyPlanes = concat({zeros(8), u32be(2), u32be(0), u32be(0)});
    WidebandFrequencyResponseElement element;
    EXPECT_EQ(readInto(element, twoEmptyPlanes).code, 0);
    EXPECT_EQ(element.values.size(), 2u);
    EXPECT_EQ(bytesOfFields(element), twoEmptyPlanes);
    // Extents far beyond the data are refused before anything is shaped.
    WidebandFrequencyResponse record;
    // Extents of 0x10000 each call for 2^48 floats while only 40 bytes follow, so reading ends
    // with kTruncated.
    const Bytes huge = concat({hex("01 01 01"), u32be(1), u32be(1), zeros(8), u32be(0x10000), u32be(0x10000),
                               u32be(0x10000), zeros(40)});
    EXPECT_EQ(readInto(record, huge).code, kTruncated);
}

}  // namespace
