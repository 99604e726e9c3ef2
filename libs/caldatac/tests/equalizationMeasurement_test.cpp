// Layouts of the shared wideband equalizer measurement elements, the RF
// input and output wideband equalizer measurement records, the LF flatness
// measurement record and the RF flatness configuration record.
#include <caldatac/equalizationMeasurement.h>
#include <gtest/gtest.h>

#include "equalizationTestSupport.h"

namespace {

using namespace CalDataC;
using namespace eqtest;
using qvapal::tStatus;

// ---------------------------------------------------------------------------
// Shared elements

TEST(WidebandEqMeasTablesElements, EmptySizesAndNames) {
    // A default element writes only zero bytes, so each count is its empty width: the frequency
    // offsets array is 6 bytes, a 16-bit value plus a 32-bit list count, and one measurement is
    // 48, six 8-byte reals.
    EXPECT_EQ(bytesOfFields(WidebandEqMeasTablesMeasurements()), zeros(48));
    EXPECT_EQ(bytesOfFields(WidebandEqMeasTablesFrequencyOffsetsArray()), zeros(6));
    EXPECT_EQ(bytesOfFields(WidebandEqMeasTablesGainStates()), zeros(17));
    EXPECT_EQ(bytesOfFields(WidebandEqMeasTablesSettings()), zeros(19));
    EXPECT_EQ(bytesOfFields(WidebandEqMeasTablesSettingsSubset()), zeros(23));
    EXPECT_EQ(bytesOfFields(WidebandEqMeasTablesMeasurementParameters()), zeros(44));
    // The 65 bytes are 8 + 4 + 4 for the head, 4 + 4 for each of the two empty parameter lists
    // with their leading integers, 1 + 8 + 8 for the flagged values and 8 + 8 for the pair.
    EXPECT_EQ(bytesOfFields(WidebandEqMeasTablesFilterParameters()), zeros(65));
    EXPECT_EQ(bytesOfFields(WidebandEqMeasTablesResponse()), zeros(12));
    // These two are checked only by class name, because their bytes are checked inside the filter
    // parameters below.
    EXPECT_STREQ(WidebandEqMeasTablesFreqResponseParameters().getClassName(),
                 "WidebandEqMeasTablesFreqResponseParameters");
    EXPECT_STREQ(WidebandEqMeasTablesImpairmentParameters().getClassName(), "WidebandEqMeasTablesImpairmentParameters");
}

TEST(WidebandEqMeasTablesElements, FilterParametersInStreamOrder) {
    // The sub-elements follow one another with no padding, in the order the fields are read.
    const Bytes stored = concat({
        f64be(1.0), u32be(0xFFFFFFFF), u32be(2),
        u32be(3), u32be(1), f64be(1.0), f64be(2.0), f64be(3.0), f64be(4.0),  // frequency response
        u32be(4), u32be(1), f64be(5.0), f64be(6.0), f64be(7.0),              // impairment
        hex("05"), f64be(8.0), f64be(9.0),                                   // flag and two values
        f64be(10.0), f64be(11.0),                                            // pair
    });
    WidebandEqMeasTablesFilterParameters element;
    ASSERT_EQ(readInto(element, stored).code, 0);
    // The integer stored as 0xFFFFFFFF reads back as -1, so this field is signed.
    EXPECT_EQ(element.integer0, -1);
    EXPECT_EQ(element.freqResponseParameters.integer0, 3);
    // A frequency response entry holds four reals and an impairment entry holds three, and these
    // widths fix where the flag byte lands.
    EXPECT_EQ(element.freqResponseParameters.entries[0].real3, 4.0);
    EXPECT_EQ(element.impairmentParameters.entries[0].real2, 7.0);
    // Any non-zero flag byte reads as true.
    EXPECT_TRUE(element.flaggedValues.flag);
    EXPECT_EQ(element.valuePair.real1, 11.0);
    // The flag byte 5 comes back as 1; everything else unchanged.
    Bytes expected = stored;
    // The flag byte sits at offset 88: a 16-byte head, then 40 bytes of frequency response
    // (integer, count, four reals), then 32 bytes of impairment (integer, count, three reals).
    expected[8 + 8 + 4 + 4 + 32 + 4 + 4 + 24] = 0x01;
    EXPECT_EQ(bytesOfFields(element), expected);
    // The serialize path through a tDataWriter must produce the same bytes as writeFields,
    // including the normalized flag.
    EXPECT_EQ(written([&](tDataWriter& w, tStatus&) { element.serialize(w); }), expected);
}

TEST(WidebandEqMeasTablesElements, ResponseMatricesAndShortData) {
    // A matrix stored as 0 x 7 reads empty and is written as (0, 0); one
    // stored as 3 x 0 is written back as (3, 0).
    const Bytes stored = concat({u32be(0), u32be(0), u32be(2), u32be(0), u32be(7), u32be(3), u32be(0)});
    WidebandEqMeasTablesResponse response;
    ASSERT_EQ(readInto(response, stored).code, 0);
    ASSERT_EQ(response.matrices.size(), 2u);
    // The 0 x 7 matrix has no row that could carry its column count, so it reads as an empty
    // vector.
    EXPECT_TRUE(response.matrices[0].empty());
    EXPECT_EQ(response.matrices[1].size(), 3u);
    // The first matrix's column count 7 is lost on writing, while the second keeps its three empty
    // rows, so its row count survives.
    EXPECT_EQ(bytesOfFields(response),
              concat({u32be(0), u32be(0), u32be(2), u32be(0), u32be(0), u32be(3), u32be(0)}));

    // Data ending inside a measurement's sixth value: the element reports it.
    const Bytes offsets = concat({u16be(1), u32be(1), zeros(47)});
    WidebandEqMeasTablesFrequencyOffsetsArray array;
    EXPECT_EQ(readInto(array, offsets).code, kTruncated);
    // deserializeCode reads through the other entry point and must report the same truncation
    // code.
    EXPECT_EQ(deserializeCode(offsets, array), kTruncated);
}

// ---------------------------------------------------------------------------
// RF wideband equalizer measurement records

WidebandEqMeasTablesFilterParameters someFilterParameters() {
    // Non-default values sit in the head, in both parameter lists, in the flag and in the pair, so
    // a misplaced field in any of them changes the round-tripped bytes.
    WidebandEqMeasTablesFilterParameters p;
    p.real0 = 0.5;
    p.integer1 = -7;
    p.freqResponseParameters.entries.resize(1);
    p.freqResponseParameters.entries[0].real2 = 2.0;
    p.impairmentParameters.entries.resize(2);
    p.flaggedValues.flag = true;
    p.valuePair.real0 = 3.0;
    return p;
}

// The value goes into both integer0 and the only measurement's real5, so arrays at different
// matrix positions can be told apart after reading.
WidebandEqMeasTablesFrequencyOffsetsArray someOffsets(std::uint16_t value) {
    WidebandEqMeasTablesFrequencyOffsetsArray a;
    a.integer0 = value;
    a.measurements.resize(1);
    a.measurements[0].real5 = value;
    return a;
}

// The first settings and the further settings differ (one has a gain state list, the other a
// flag), so swapping them on reading would show.
WidebandEqMeasTablesSettingsSubset someSubset() {
    WidebandEqMeasTablesSettingsSubset s;
    s.first.integer0 = 4;
    s.first.gainStates.list2 = {1.0, 2.0};
    s.further.resize(1);
    s.further[0].gainStates.flag = true;
    return s;
}

TEST(RfInWidebandEqMeasTableRecord, EmptySizesAndFullRoundTrip) {
    // The 3 header bytes plus 64 bytes for the empty fields give 67 in all.
    EXPECT_EQ(writeOf(RfInWidebandEqMeasTable()).size(), 3u + 4 * 8 + 4 + 8 + 16 + 4);
    EXPECT_EQ(bytesOfFields(RfInWidebandEqMeasTableBand()).size(), 112u);
    EXPECT_EQ(bytesOfFields(RfInWidebandEqMeasTableResponseEntry()), zeros(12));

    RfInWidebandEqMeasTable record;
    record.revisionInfo = RevisionInfo(5, 5, 5);
    RfInWidebandEqMeasTableTable& table = record.table;
    table.uids0.id = 1;
    table.uids3.uids = {7, 8};
    table.bands.resize(1);
    RfInWidebandEqMeasTableBand& band = table.bands[0];
    band.real3 = -1.0;
    band.settingsSubsets = {someSubset()};
    band.response.list1 = {4.0};
    band.response.entries.resize(2);
    band.response.entries[0].arrays = {someOffsets(1)};
    // This is a one-row matrix of two arrays, and the stream holds one column count taken from
    // that row.
    band.response.entries[0].matrix = {{someOffsets(2), someOffsets(3)}};
    band.measurementParameters.list0 = {5.0};
    band.filterParameters = {someFilterParameters()};
    band.real4 = 6.0;
    band.list1 = {9};
    table.real0 = 2.5;
    table.timeStamp = qv::cmn::AbsTime(11, 12);
    // The trailing bytes after the table must survive the round trip unchanged.
    record.trailingBytes = hex("01 02 03");

    // The stored form is the writer's own output, so reading it through each entry point and
    // writing it back must reproduce it exactly.
    const Bytes stored = writeOf(record);
    RfInWidebandEqMeasTable back;
    EXPECT_EQ(readAndWriteBack(stored, &back), stored);
    EXPECT_EQ(back.table.uids3.uids, (std::vector<std::uint32_t>{7, 8}));
    ASSERT_EQ(back.table.bands.size(), 1u);
    // matrix[0][1] was built from someOffsets(3), so its measurement holds 3.0.
    EXPECT_EQ(back.table.bands[0].response.entries[0].matrix[0][1].measurements[0].real5, 3.0);
    EXPECT_EQ(back.table.bands[0].real4, 6.0);
    EXPECT_TRUE(back.table.bands[0].filterParameters[0].flaggedValues.flag);
    EXPECT_EQ(back.table.timeStamp, qv::cmn::AbsTime(11, 12));
    // Every proper prefix, including one that ends inside the trailing bytes, must fail with
    // kTruncated.
    expectEveryPrefixTruncated<RfInWidebandEqMeasTable>(stored);
}

TEST(RfOutWidebandEqMeasTableRecord, EmptySizesAndFullRoundTrip) {
    // The 3 header bytes plus 60 bytes for the empty fields give 63.
    EXPECT_EQ(writeOf(RfOutWidebandEqMeasTable()).size(), 3u + 8 + 8 + 4 + 8 + 4 + 8 + 16 + 4);
    EXPECT_EQ(bytesOfFields(RfOutWidebandEqMeasTableBand()).size(), 104u);

    // An output entry is 27 bytes with an empty identifier list; flag 2 comes
    // back as 1.
    const Bytes entry = concat({hex("02"), f64be(1.0), f64be(2.0), u32be(5), u32be(0), u16be(0x0A0B)});
    RfOutWidebandEqMeasTable record;
    record.revisionInfo = RevisionInfo(5, 5, 5);
    record.table.uids1.uids = {3};
    record.table.uids2.id = 9;
    record.table.bands.resize(1);
    RfOutWidebandEqMeasTableBand& band = record.table.bands[0];
    band.settingsSubsets = {someSubset(), someSubset()};
    band.response.matrices = {{{someOffsets(1)}, {someOffsets(2)}}};
    band.filterParameters = {someFilterParameters()};
    band.list0 = {1, 2};
    record.table.real0 = 4.0;
    // The written record has an empty entry list, so the entry is spliced in by hand below.
    Bytes stored = writeOf(record);
    // Put the stored entry into the entry list, after two identifier sets.
    const std::size_t entryList = 3 + 8 + (8 + 4);  // header, an empty and a one-value identifier set
    ASSERT_EQ(Bytes(stored.begin() + entryList, stored.begin() + entryList + 4), u32be(0));
    // Setting the low byte of the big-endian count to 1 announces the single entry inserted right
    // after it.
    stored[entryList + 3] = 1;
    stored.insert(stored.begin() + entryList + 4, entry.begin(), entry.end());

    RfOutWidebandEqMeasTable back;
    Bytes expected = stored;
    // The inserted entry starts with its flag, so the stored 2 is expected back as 1 at this
    // offset.
    expected[entryList + 4] = 0x01;
    EXPECT_EQ(readAndWriteBack(stored, &back), expected);
    ASSERT_EQ(back.table.entries.size(), 1u);
    EXPECT_TRUE(back.table.entries[0].flag);
    EXPECT_EQ(back.table.entries[0].uids.id, 5u);
    EXPECT_EQ(back.table.entries[0].integer0, 0x0A0B);
    EXPECT_EQ(back.table.uids2.id, 9u);
    ASSERT_EQ(back.table.bands.size(), 1u);
    // Each row of the 2 x 1 matrix holds one array, and row 1 was built from someOffsets(2).
    EXPECT_EQ(back.table.bands[0].response.matrices[0][1][0].integer0, 2);
    EXPECT_EQ(back.table.bands[0].list0, (std::vector<std::uint32_t>{1, 2}));
    // The truncation check runs over the stream with the spliced entry, so cuts inside the entry
    // are covered too.
    expectEveryPrefixTruncated<RfOutWidebandEqMeasTable>(stored);
}

// ---------------------------------------------------------------------------
// LfFlatnessMeasTable

TEST(LfFlatnessMeasTableRecord, TableInStreamOrder) {
    // The 27 bytes are 3 header bytes, 20 for the empty table (two list counts, the matrix's row
    // and column counts and the filter parameter count) and a final 4-byte count.
    EXPECT_EQ(writeOf(LfFlatnessMeasTable()).size(), 3u + 20 + 4);
    const Bytes stored = concat({
        hex("03 03 03"),
        u32be(1), u32be(10), u32be(0),
        u32be(2), u32be(3), f64be(1.0), f64be(2.0), f64be(3.0), f64be(4.0), f64be(5.0), f64be(6.0),
        u32be(1), bytesOfFields(someFilterParameters()),
        u32be(0),
    });
    LfFlatnessMeasTable record;
    EXPECT_EQ(readAndWriteBack(stored, &record), stored);
    EXPECT_EQ(record.table.list0, std::vector<std::uint32_t>{10});
    // The 2 x 3 matrix is stored as its row count, its column count and then six reals row by row.
    EXPECT_EQ(record.table.matrix, (std::vector<std::vector<double>>{{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}}));
    ASSERT_EQ(record.table.filterParameters.size(), 1u);
    // The -7 comes from someFilterParameters, whose bytes were embedded verbatim in the stream.
    EXPECT_EQ(record.table.filterParameters[0].integer1, -7);
    expectEveryPrefixTruncated<LfFlatnessMeasTable>(stored);
    // A matrix stored as 0 x 3 is written back as (0, 0).
    const Bytes noRows = concat({hex("03 03 03"), zeros(8), u32be(0), u32be(3), zeros(8)});
    // A matrix of 0 rows and 3 columns reads as empty and its column count is not kept, so all 24
    // bytes after the header are written as zero.
    EXPECT_EQ(readAndWriteBack<LfFlatnessMeasTable>(noRows), concat({hex("03 03 03"), zeros(24)}));
}

// ---------------------------------------------------------------------------
// RfFlatnessConfigTableRfFlatnessConfigTable

TEST(RfFlatnessConfigTableRecord, DataBlockArrayShapes) {
    // An empty data block is a real followed by three 32-bit extents: 8 + 12 = 20.
    EXPECT_EQ(bytesOfFields(RfFlatnessConfigTableData()), zeros(20));
    // (1, 2, 3): the values in the order [0][0][0], [0][0][1], ... [0][1][2].
    const Bytes shaped = concat({f64be(0.5), u32be(1), u32be(2), u32be(3), f64be(0), f64be(1), f64be(2), f64be(10),
                                 f64be(11), f64be(12)});
    // The shaped block is 8 + 12 + six 8-byte values = 68.
    EXPECT_EQ(shaped.size(), 68u);
    RfFlatnessConfigTableData data;
    ASSERT_EQ(readInto(data, shaped).code, 0);
    // The last index runs fastest, so the fourth value, 10, starts the second row of the only
    // plane.
    EXPECT_EQ(data.values, (std::vector<std::vector<std::vector<double>>>{{{0, 1, 2}, {10, 11, 12}}}));
    EXPECT_EQ(bytesOfFields(data), shaped);

    // Each case gives the stored extents, the extents written back and the number of outer entries
    // that reading makes.
    struct Case {
        Bytes extents;
        Bytes writtenExtents;
        std::size_t outer;
    };
    // (2, 0, 5) gives two planes without rows, so the 5 is dropped; (0, 3, 4) gives no planes, so
    // nothing below is kept; (2, 3, 0) is held exactly as two planes of three empty rows. No
    // values follow in any case, since each product is zero.
    const std::vector<Case> cases = {
        {concat({u32be(2), u32be(0), u32be(5)}), concat({u32be(2), u32be(0), u32be(0)}), 2},
        {concat({u32be(0), u32be(3), u32be(4)}), concat({u32be(0), u32be(0), u32be(0)}), 0},
        {concat({u32be(2), u32be(3), u32be(0)}), concat({u32be(2), u32be(3), u32be(0)}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.extents));
        RfFlatnessConfigTableData block;
        ASSERT_EQ(readInto(block, concat({f64be(1.0), c.extents})).code, 0);
        EXPECT_EQ(block.values.size(), c.outer);
        EXPECT_EQ(bytesOfFields(block), concat({f64be(1.0), c.writtenExtents}));
    }
    // Data ending after d0 is truncated.
    RfFlatnessConfigTableData cut;
    // Only the first extent follows the real, so reading stops with kTruncated before the second
    // extent.
    EXPECT_EQ(readInto(cut, concat({f64be(1.0), u32be(2)})).code, kTruncated);
}

TEST(RfFlatnessConfigTableRecord, SizesAndFullRoundTrip) {
    // An empty band writes 84 zero bytes and an empty table writes 38.
    EXPECT_EQ(bytesOfFields(RfFlatnessConfigTableBand()), zeros(84));
    EXPECT_EQ(bytesOfFields(RfFlatnessConfigTableTable()), zeros(38));
    EXPECT_STREQ(RfFlatnessConfigTableResponse().getClassName(), "RfFlatnessConfigTableResponse");

    RfFlatnessConfigTableRfFlatnessConfigTable record;
    record.revisionInfo = RevisionInfo(2, 2, 2);
    record.table.integer0 = 0x1234;
    // Only the second of the two bands is filled, so a default band must round-trip next to a full
    // one.
    record.table.bands.resize(2);
    RfFlatnessConfigTableBand& band = record.table.bands[1];
    band.integer1 = 77;
    band.flatnessSettings.resize(1);
    band.flatnessSettings[0].list3 = {1.5};
    band.measurementParameters.real2 = 2.5;
    band.measurementParameters.list0 = {3.5, 4.5};
    band.response.valuePair.real1 = 5.5;
    band.response.data.real0 = 6.5;
    // This is a 2 x 1 x 2 block, regular in every dimension, which writing requires.
    band.response.data.values = {{{1, 2}}, {{3, 4}}};
    record.table.real0 = 7.5;
    record.table.timeStamp = qv::cmn::AbsTime(1, 1);
    record.table.matrix = {{8.0}};
    const Bytes stored = writeOf(record);
    RfFlatnessConfigTableRfFlatnessConfigTable back;
    EXPECT_EQ(readAndWriteBack(stored, &back), stored);
    ASSERT_EQ(back.table.bands.size(), 2u);
    EXPECT_EQ(back.table.bands[1].response.data.values, band.response.data.values);
    EXPECT_EQ(back.table.bands[1].measurementParameters.list0, (std::vector<double>{3.5, 4.5}));
    EXPECT_EQ(back.table.matrix, (std::vector<std::vector<double>>{{8.0}}));
    // The truncation check also covers the empty first band and the nested data block.
    expectEveryPrefixTruncated<RfFlatnessConfigTableRfFlatnessConfigTable>(stored);
}

// ---------------------------------------------------------------------------
// Shapes the format cannot hold

TEST(EqualizationRaggedShapes, AreRefusedInsteadOfReadPastAShorterRow) {
    // The stream takes the inner extents from the first row or plane; a
    // shorter later row would have to be read past its end.
    RfFlatnessConfigTableRfFlatnessConfigTable flatness;
    flatness.revisionInfo = RevisionInfo(2, 2, 2);
    flatness.table.bands.resize(1);
    // The second plane's only row has one value while the first has two, and a single column count
    // cannot describe both.
    flatness.table.bands[0].response.data.values = {{{1.0, 2.0}}, {{3.0}}};
    Outcome outcome;
    // writeOf reports the failure in the outcome instead of producing bytes for the shape.
    writeOf(flatness, &outcome);
    EXPECT_EQ(outcome.code, qvkzl::kErrorSoftwareFault);
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer);
    // Calling serialize directly throws, and the thrown code is the same software fault.
    EXPECT_EQ(thrownCode([&] { flatness.serialize(writer); }), qvkzl::kErrorSoftwareFault);

    RfOutWidebandEqMeasTable out;
    out.revisionInfo = RevisionInfo(5, 5, 5);
    out.table.bands.resize(1);
    // The second row holds one array against two in the first.
    out.table.bands[0].response.matrices = {{{someOffsets(1), someOffsets(2)}, {someOffsets(3)}}};
    writeOf(out, &outcome);
    EXPECT_EQ(outcome.code, qvkzl::kErrorSoftwareFault);

    LfFlatnessMeasTable lf;
    lf.revisionInfo = RevisionInfo(3, 3, 3);
    // A one-value row is followed by an empty row, so the rows have different lengths.
    lf.table.matrix = {{1.0}, {}};
    writeOf(lf, &outcome);
    EXPECT_EQ(outcome.code, qvkzl::kErrorSoftwareFault);
}

}  // namespace
