// The gain configuration tables and the gain measurement table, layout by
// layout (the frame rules every record shares are tested over the whole
// registry in recordFrame_test).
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
// Gain configuration tables

TEST(GainConfigTables, EmptyGainConfigRecordLayout) {
    // An empty record has no bands and an empty matrix. Its three scalars are set to fixed values
    // so that the written bytes can be compared.
    GainConfigTableGainConfigTable record;
    record.revisionInfo = RevisionInfo(2, 2, 2);
    record.table.firstValue = 1.0;
    record.table.secondValue = -1.0;
    // The same seconds and fraction that `kTimestamp` holds, so the written stamp matches those
    // stored bytes.
    record.table.timestamp = qv::cmn::AbsTime(0xDEADBEEF, 0x8000000000000001ULL);
    const Bytes expected = concat({hex("02 02 02"), u32be(0), f64be(1.0), f64be(-1.0), kTimestamp, kEmptyMatrix,
                                   u32be(0)});
    // 3 header bytes, a 4-byte band count, two 8-byte doubles and a 4-byte trailing count make 27.
    // The time stamp and empty matrix supply the other 24.
    EXPECT_EQ(expected.size(), 51u);
    EXPECT_EQ(writeOf(record), expected);
}

TEST(GainConfigTables, ElementSizesAndClassNames) {
    // A default band writes first, second and two zero counts (16 bytes). An LO or RF band writes
    // a double, an empty matrix's two counts, an empty values count and an empty f32 matrix's two
    // counts (8 + 8 + 4 + 8 = 28).
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) { GainConfigTableBand().writeFields(w, s); }).size(), 16u);
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) { LoGainConfigTableBand().writeFields(w, s); }).size(), 28u);
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) { RfGainConfigTableBand().writeFields(w, s); }).size(), 28u);
    const std::vector<std::pair<std::string, std::string>> names = {
        {GainConfigTableTable().getClassName(), "GainConfigTableTable"},
        {GainConfigTableBand().getClassName(), "GainConfigTableBand"},
        {GainConfigTableGainSettings().getClassName(), "GainConfigTableGainSettings"},
        {GainConfigTableResponse().getClassName(), "GainConfigTableResponse"},
        {GainConfigTableFrequencyRange().getClassName(), "GainConfigTableFrequencyRange"},
        {GainConfigTableData().getClassName(), "GainConfigTableData"},
        {LoGainConfigTableTable().getClassName(), "LoGainConfigTableTable"},
        {LoGainConfigTableBand().getClassName(), "LoGainConfigTableBand"},
        {RfGainConfigTableTable().getClassName(), "RfGainConfigTableTable"},
        {RfGainConfigTableBand().getClassName(), "RfGainConfigTableBand"},
        {GainConfigTablesResponses().getClassName(), "GainConfigTablesResponses"},
    };
    // Structured bindings split each pair into the reported class name and the expected one.
    for (const auto& [actual, expected] : names) EXPECT_EQ(actual, expected);
}

Bytes fullGainConfigRecord() {
    // A response is a frequency range (1e9 to 2e9), a value and a 1 x 2 matrix.
    const Bytes response = concat({f64be(1e9), f64be(2e9), f64be(0.25), matrix12(1.5, -2.5)});
    // The first band holds two gain settings, a 1 x 2 matrix and a 3 x 0 matrix, and one response.
    // Its second field, 0xFFFFFFFF, checks that a full u32 survives.
    const Bytes band = concat({u32be(7), u32be(0xFFFFFFFF),
                               u32be(2), matrix12(3.0, 4.0), concat({u32be(3), u32be(0)}),  // 3 rows of 0 columns
                               u32be(1), response});
    // The second band is first 1, second 2 and two empty counts. After it come the two doubles,
    // the time stamp, a 1 x 2 matrix and a two-byte trailing block.
    return concat({hex("02 02 02"), u32be(2), band, concat({u32be(1), u32be(2), zeros(8)}), f64be(10.0),
                   f64be(20.0), kTimestamp, matrix12(5.0, 6.0), u32be(2), hex("AB CD")});
}

TEST(GainConfigTables, FullGainConfigRecordReadsInStreamOrder) {
    const Bytes stored = fullGainConfigRecord();
    GainConfigTableGainConfigTable record;
    ASSERT_EQ(readInto(record, stored).code, 0);
    const GainConfigTableTable& t = record.table;
    ASSERT_EQ(t.bands.size(), 2u);
    EXPECT_EQ(t.bands[0].first, 7u);
    EXPECT_EQ(t.bands[0].second, 0xFFFFFFFFu);
    ASSERT_EQ(t.bands[0].gainSettings.size(), 2u);
    EXPECT_EQ(t.bands[0].gainSettings[0].values, (MatrixF64{{3.0, 4.0}}));
    // Three rows of zero columns read as three empty rows, not as an empty matrix.
    EXPECT_EQ(t.bands[0].gainSettings[1].values, (MatrixF64{{}, {}, {}}));
    ASSERT_EQ(t.bands[0].responses.size(), 1u);
    EXPECT_EQ(t.bands[0].responses[0].frequencyRange.first, 1e9);
    EXPECT_EQ(t.bands[0].responses[0].frequencyRange.second, 2e9);
    EXPECT_EQ(t.bands[0].responses[0].data.value, 0.25);
    EXPECT_EQ(t.bands[0].responses[0].data.response, (MatrixF64{{1.5, -2.5}}));
    EXPECT_EQ(t.bands[1].first, 1u);
    EXPECT_EQ(t.bands[1].second, 2u);
    EXPECT_TRUE(t.bands[1].gainSettings.empty());
    EXPECT_TRUE(t.bands[1].responses.empty());
    EXPECT_EQ(t.firstValue, 10.0);
    EXPECT_EQ(t.secondValue, 20.0);
    EXPECT_EQ(t.timestamp, qv::cmn::AbsTime(0xDEADBEEF, 0x8000000000000001ULL));
    EXPECT_EQ(t.matrix, (MatrixF64{{5.0, 6.0}}));
    EXPECT_EQ(record.trailingBytes, hex("AB CD"));
}

// An LO or RF band: f64, 1x1 matrix, responses (list of 1, 1x2 f32 matrix).
Bytes configBand() {
    // The eight raw bytes are the two big-endian floats 0.5 and -2.0, which the LO read is
    // expected to produce as doubles.
    return concat({f64be(3.5), u32be(1), u32be(1), f64be(9.0), u32be(1), f64be(-1.0), u32be(1), u32be(2),
                   hex("3F 00 00 00 C0 00 00 00")});
}

Bytes loRecord() {
    // An LO table begins with a leading u32 (42) before its values list {1, 2}. It ends with a
    // double, the time stamp and an empty matrix.
    return concat({hex("02 02 02"), u32be(42), u32be(2), u32be(1), u32be(2), u32be(1), configBand(), f64be(8.0),
                   kTimestamp, kEmptyMatrix, u32be(0)});
}

Bytes rfRecord() {
    // An RF table has no leading value: its values list {5} comes first, then two bands. The table
    // matrix is stored as 0 rows of 5 columns.
    return concat({hex("02 02 02"), u32be(1), u32be(5), u32be(2), configBand(), configBand(), f64be(8.0), kTimestamp,
                   concat({u32be(0), u32be(5)}), u32be(0)});
}

TEST(GainConfigTables, LoAndRfRecordsReadInStreamOrder) {
    LoGainConfigTable lo;
    ASSERT_EQ(readInto(lo, loRecord()).code, 0);
    EXPECT_EQ(lo.table.leadingValue, 42u);
    EXPECT_EQ(lo.table.values, (std::vector<std::uint32_t>{1, 2}));
    ASSERT_EQ(lo.table.bands.size(), 1u);
    EXPECT_EQ(lo.table.bands[0].value, 3.5);
    EXPECT_EQ(lo.table.bands[0].matrix, (MatrixF64{{9.0}}));
    EXPECT_EQ(lo.table.bands[0].responses.values, (std::vector<double>{-1.0}));
    EXPECT_EQ(lo.table.bands[0].responses.matrix, (MatrixF64{{0.5, -2.0}}));
    EXPECT_EQ(lo.table.value, 8.0);

    RfGainConfigTable rf;
    ASSERT_EQ(readInto(rf, rfRecord()).code, 0);
    EXPECT_EQ(rf.table.values, (std::vector<std::uint32_t>{5}));
    ASSERT_EQ(rf.table.bands.size(), 2u);
    EXPECT_EQ(rf.table.bands[1].responses.matrix, (MatrixF64{{0.5, -2.0}}));
    // With no rows, the column count has nowhere to be kept, so the matrix is empty.
    EXPECT_TRUE(rf.table.matrix.empty()) << "0 rows of 5 columns is an empty matrix";
}

TEST(GainConfigTables, LoAndRfBandsShareOneLayout) {
    const Bytes band = configBand();
    LoGainConfigTableBand lo;
    RfGainConfigTableBand rf;
    ASSERT_EQ(readInto(lo, band).code, 0);
    ASSERT_EQ(readInto(rf, band).code, 0);
    EXPECT_EQ(lo.value, rf.value);
    EXPECT_EQ(lo.matrix, rf.matrix);
    EXPECT_EQ(lo.responses.matrix, rf.responses.matrix);
    // LO and RF bands write the same bytes they read, so the two types share one stream layout.
    EXPECT_EQ(writeOf(lo), band);
    EXPECT_EQ(writeOf(rf), band);
}

TEST(GainConfigTables, ResponsesMatrixIsSinglePrecisionInTheStream) {
    GainConfigTablesResponses responses;
    responses.matrix = {{0.1, 1.0 / 3.0}};
    // The leading zero is the empty values list. Each double in the matrix is narrowed to float on
    // writing, so 0.1 becomes the nearest float, not the double's bits.
    EXPECT_EQ(writeOf(responses), concat({u32be(0), u32be(1), u32be(2), hex("3D CC CC CD"), f32be(1.0f / 3.0f)}));
    // Halfway between two floats: rounds to the even one.
    responses.matrix = {{1.0 + std::ldexp(1.0, -24)}};
    // 1 + 2^-24 lies exactly halfway between 1.0f and the next float, 1 + 2^-23.
    // Round-to-nearest-even chooses 1.0f.
    EXPECT_EQ(writeOf(responses), concat({u32be(0), u32be(1), u32be(1), hex("3F 80 00 00")}));

    // Special values come back bit for bit; a signalling NaN comes back quiet.
    const Bytes stored = concat({u32be(0), u32be(1), u32be(4), hex("7F 80 00 00 FF 80 00 00 7F C0 00 05 00 00 00 01")});
    GainConfigTablesResponses back;
    ASSERT_EQ(readInto(back, stored).code, 0);
    EXPECT_EQ(writeOf(back), stored);
    // The signalling NaN is written back with its quiet bit set and its low payload bit kept.
    ASSERT_EQ(readInto(back, concat({u32be(0), u32be(1), u32be(1), hex("7F 80 00 01")})).code, 0);
    EXPECT_EQ(writeOf(back), concat({u32be(0), u32be(1), u32be(1), hex("7F C0 00 01")}));
}

TEST(GainConfigTables, RaggedMatricesAreRefusedOnWriting) {
    GainConfigTablesResponses responses;
    // Rows of different lengths cannot be given one column count, so writing fails with a software
    // fault instead of emitting bytes.
    responses.matrix = {{1.0, 2.0}, {3.0}};
    Outcome outcome;
    writeOf(responses, &outcome);
    EXPECT_EQ(outcome.code, qvkzl::kErrorSoftwareFault);
    GainConfigTableGainSettings settings;
    settings.values = {{1.0}, {}};
    writeOf(settings, &outcome);
    EXPECT_EQ(outcome.code, qvkzl::kErrorSoftwareFault);
}

TEST(GainConfigTables, ElementClassesMapShortDataThemselves) {
    GainConfigTableFrequencyRange range;
    // A frequency range is two doubles (16 bytes), so 15 bytes is truncated.
    EXPECT_EQ(readInto(range, zeros(15)).code, kTruncated);
    EXPECT_EQ(deserializeCode(zeros(15), range), kTruncated);
    GainConfigTableBand band;
    // A gain-settings count of 2 followed by one and a half.
    EXPECT_EQ(readInto(band, concat({u32be(1), u32be(2), u32be(2), kEmptyMatrix, u32be(1), u32be(1)})).code,
              kTruncated);
    // After the failed read the list already holds two elements. That is the reverse of the
    // hostile-count checks, where a count larger than the data must not lead to a large
    // allocation.
    EXPECT_EQ(band.gainSettings.size(), 2u) << "the list is sized before its elements are read";
}

// ===========================================================================
// Gain measurement table

Bytes cell(double a, double b, std::uint16_t c) {
    // A measurement cell is two doubles followed by a big-endian u16, 18 bytes in all.
    return concat({f64be(a), f64be(b), Bytes{static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)}});
}

// A grid of rows x columns cells numbered from `start`.
Bytes grid(std::uint32_t rows, std::uint32_t columns, std::uint16_t start) {
    // Cell i in row-major order holds first i, second -i and third `start + i`. For example, index
    // 7 of a grid started at 200 has third 207.
    Bytes out = concat({u32be(rows), u32be(columns)});
    for (std::uint32_t i = 0; i < rows * columns; ++i) {
        const Bytes c = cell(i, -static_cast<double>(i), static_cast<std::uint16_t>(start + i));
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

Bytes gainMeasBand() {
    const Bytes settings = concat({u32be(2),                                     // two entries
                                   u32be(1), f64be(1.0), u32be(0),               // {1.0}, {}
                                   u32be(0), u32be(2), f64be(2.0), f64be(3.0)});  // {}, {2.0, 3.0}
    const Bytes responses = concat({u32be(1), f64be(7.0), matrix12(8.0, 9.0)});
    // The four grids are 1 x 1, 2 x 4, 3 x 0 and 0 x 0. The second response has an empty values
    // list and an empty matrix. The band ends with three doubles.
    return concat({u32be(2), settings, u32be(0),                                  // second settings: no entry
                   u32be(4), grid(1, 1, 100), grid(2, 4, 200), grid(3, 0, 0), grid(0, 0, 0),
                   u32be(2), responses, concat({u32be(0), kEmptyMatrix}),
                   f64be(0.5), f64be(1.5), f64be(2.5)});
}

Bytes gainMeasRecord() {
    // The two u16 fields are 0x0001 and 0xFFFE. Two identical bands follow, then a double, the
    // time stamp, a 1 x 2 matrix and a three-byte trailing block.
    return concat({hex("04 04 04"), hex("00 01 FF FE"), u32be(2), gainMeasBand(), gainMeasBand(), f64be(4.0),
                   kTimestamp, matrix12(1.0, 2.0), u32be(3), hex("01 02 03")});
}

TEST(GainMeasTableRecord, ElementSizes) {
    // A default band is three zero counts (settings, grids, responses) and three doubles: 12 + 24
    // = 36 bytes.
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) { GainMeasTableBand().writeFields(w, s); }).size(), 36u);
    GainMeasTableAdditionalSettingsGrid twoByThree(2, std::vector<GainMeasTableAdditionalSettings>(3));
    // A 2 x 3 grid writes its two dimensions and then six 18-byte cells, 8 + 108 bytes.
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(twoByThree, w, s); }),
              concat({u32be(2), u32be(3), zeros(6 * 18)}));
    GainMeasTableSettings settings;
    settings.entries.resize(1);
    // One settings entry with two empty lists writes its count followed by two zero list counts.
    EXPECT_EQ(writeOf(settings), concat({u32be(1), u32be(0), u32be(0)}));
    EXPECT_STREQ(GainMeasTableTable().getClassName(), "GainMeasTableTable");
    EXPECT_STREQ(GainMeasTableBand().getClassName(), "GainMeasTableBand");
    EXPECT_STREQ(GainMeasTableSettings().getClassName(), "GainMeasTableSettings");
    EXPECT_STREQ(GainMeasTableAdditionalSettings().getClassName(), "GainMeasTableAdditionalSettings");
    EXPECT_STREQ(GainMeasTableResponses().getClassName(), "GainMeasTableResponses");
}

TEST(GainMeasTableRecord, FullRecordReadsInStreamOrder) {
    GainMeasTable record;
    ASSERT_EQ(readInto(record, gainMeasRecord()).code, 0);
    const GainMeasTableTable& t = record.table;
    EXPECT_EQ(t.first, 1);
    EXPECT_EQ(t.second, 0xFFFE);
    ASSERT_EQ(t.bands.size(), 2u);
    const GainMeasTableBand& band = t.bands[1];
    ASSERT_EQ(band.settings.size(), 2u);
    ASSERT_EQ(band.settings[0].entries.size(), 2u);
    EXPECT_EQ(band.settings[0].entries[0].first, (std::vector<double>{1.0}));
    EXPECT_TRUE(band.settings[0].entries[0].second.empty());
    EXPECT_EQ(band.settings[0].entries[1].second, (std::vector<double>{2.0, 3.0}));
    EXPECT_TRUE(band.settings[1].entries.empty());
    ASSERT_EQ(band.grids.size(), 4u);
    ASSERT_EQ(band.grids[1].size(), 2u);
    ASSERT_EQ(band.grids[1][1].size(), 4u);
    // Row 1, column 3 of the 2 x 4 grid is row-major index 1 * 4 + 3 = 7. The cell holds 7.0, -7.0
    // and 200 + 7.
    EXPECT_EQ(band.grids[1][1][3].first, 7.0);
    EXPECT_EQ(band.grids[1][1][3].second, -7.0);
    EXPECT_EQ(band.grids[1][1][3].third, 207);
    EXPECT_EQ(band.grids[2].size(), 3u);
    EXPECT_TRUE(band.grids[2][0].empty());
    EXPECT_TRUE(band.grids[3].empty());
    ASSERT_EQ(band.responses.size(), 2u);
    EXPECT_EQ(band.responses[0].values, (std::vector<double>{7.0}));
    EXPECT_EQ(band.responses[0].matrix, (MatrixF64{{8.0, 9.0}}));
    EXPECT_EQ(band.third, 2.5);
    EXPECT_EQ(t.value, 4.0);
    EXPECT_EQ(record.trailingBytes, hex("01 02 03"));
}

TEST(GainMeasTableRecord, GridWithRowsButNoColumnsAndTheReverse) {
    GainMeasTableAdditionalSettingsGrid g;
    tStatus status;
    const Bytes zeroRows = concat({u32be(0), u32be(5)});
    tDataReader reader(zeroRows.data(), zeroRows.size());
    readStructure(g, reader, status);
    EXPECT_EQ(status.code, 0);
    // Zero rows read as an empty grid even though 5 columns were stored, and the grid writes back
    // as 0 x 0.
    EXPECT_TRUE(g.empty());
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(g, w, s); }),
              zeros(8));
    // Three empty rows keep the row count and write as 3 x 0.
    g.assign(3, {});
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(g, w, s); }),
              concat({u32be(3), u32be(0)}));
    // A ragged grid cannot be stored.
    g = {{GainMeasTableAdditionalSettings()}, {}};
    std::int64_t code = 0;
    written([&](tDataWriter& w, tStatus& s) { writeStructure(g, w, s); }, &code);
    EXPECT_EQ(code, qvkzl::kErrorSoftwareFault);
}

TEST(GainMeasTableRecord, BandsCopyDeeply) {
    GainMeasTable record;
    ASSERT_EQ(readInto(record, gainMeasRecord()).code, 0);
    GainMeasTableBand copy(record.table.bands[0]);
    // Changing a cell and a settings list in the copy must leave the record's band untouched. Its
    // first grid cell is still third 200, and its bytes still equal the stored band.
    copy.grids[1][0][0].third = 999;
    copy.settings[0].entries[0].first.push_back(5.0);
    EXPECT_EQ(record.table.bands[0].grids[1][0][0].third, 200);
    EXPECT_EQ(record.table.bands[0].settings[0].entries[0].first.size(), 1u);
    EXPECT_EQ(writeOf(record.table.bands[0]), gainMeasBand());
}

// ===========================================================================
// Full records, hostile counts and element classes of this group

TEST(GainConfigTableRecords, FullRecordsRoundTripAndRefuseEveryCut) {
    // Each full record must read and write back to the given bytes, and every cut of it must be
    // refused. The RF record is paired with the bytes it is expected to write back.
    expectFullRecordsRoundTripAndRefuseEveryCut({
        fullRecord<GainConfigTableGainConfigTable>("GainConfigTableGainConfigTable", fullGainConfigRecord()),
        fullRecord<LoGainConfigTable>("LoGainConfigTable", loRecord()),
        // 0 rows of 5 columns is written back as 0 rows of 0.
        fullRecord<RfGainConfigTable>("RfGainConfigTable", rfRecord(), [] {
            Bytes out = rfRecord();
            // The stored bytes end with the 4-byte trailing count, and before it the matrix's
            // 8-byte row and column counts. Byte 7 of that header is the low byte of the column
            // count 5, which becomes 0.
            const std::size_t matrix = out.size() - 4 - 8;
            out[matrix + 7] = 0;
            return out;
        }()),
        fullRecord<GainMeasTable>("GainMeasTable", gainMeasRecord()),
    });
}

TEST(GainConfigTableRecords, HostileCountsAreTruncatedWithoutLargeAllocations) {
    // Each stream claims a count far larger than its bytes could hold, and the read must end as
    // truncated. 4096 is the bound handed to the shared check. One case is a grid of 0x7FFFFFFF
    // rows with zero columns, where the row count alone is large.
    expectHostileCountsTruncatedWithoutLargeAllocations({
        hostile<GainConfigTableGainConfigTable>("gain config band count",
                                                concat({hex("02 02 02"), u32be(0x40000000)})),
        hostile<GainConfigTableGainConfigTable>(
            "gain settings matrix", concat({hex("02 02 02"), u32be(1), zeros(8), u32be(1), u32be(0x10000), u32be(0x10000)})),
        hostile<LoGainConfigTable>("LO responses f32 matrix",
                                   concat({hex("02 02 02"), zeros(8), u32be(1), f64be(0), kEmptyMatrix, u32be(0),
                                           u32be(0xFFFFFFFF), u32be(0xFFFFFFFF)})),
        hostile<RfGainConfigTable>("RF u32 list", concat({hex("02 02 02"), u32be(0xFFFFFFFF)})),
        hostile<GainMeasTable>("gain meas grid cells",
                               concat({hex("04 04 04"), zeros(4), u32be(1), u32be(0), u32be(1),
                                       u32be(0x7FFFFFFF), u32be(0x7FFFFFFF)})),
        hostile<GainMeasTable>("gain meas grid of empty rows",
                               concat({hex("04 04 04"), zeros(4), u32be(1), u32be(0), u32be(1),
                                       u32be(0x7FFFFFFF), u32be(0)})),
        hostile<GainMeasTable>("gain meas settings entries",
                               concat({hex("04 04 04"), zeros(4), u32be(1), u32be(1), u32be(0xFFFFFFF0)})),
    }, 4096u);
}

TEST(GainConfigTableElements, SlotsRoundTripAndShortDataEndsInTheElement) {
    // Each element class gets bytes for one element. The bytes for the table classes come from the
    // full records built above.
    expectElementSlotsRoundTripAndShortDataEndsInTheElement({
        elementClass<GainConfigTableFrequencyRange>("GainConfigTableFrequencyRange", concat({f64be(1), f64be(2)})),
        elementClass<GainConfigTableData>("GainConfigTableData", concat({f64be(1), matrix12(2, 3)})),
        elementClass<GainConfigTableResponse>("GainConfigTableResponse",
                                              concat({f64be(1), f64be(2), f64be(3), matrix12(4, 5)})),
        elementClass<GainConfigTableGainSettings>("GainConfigTableGainSettings", matrix12(1, 2)),
        elementClass<GainConfigTableBand>("GainConfigTableBand",
                                          concat({u32be(7), u32be(8), u32be(1), matrix12(3, 4), u32be(1), f64be(1),
                                                  f64be(2), f64be(3), kEmptyMatrix})),
        elementClass<GainConfigTableTable>("GainConfigTableTable", fieldsOfRecord(fullGainConfigRecord(), 2)),
        elementClass<GainConfigTablesResponses>("GainConfigTablesResponses",
                                                concat({u32be(1), f64be(-1), u32be(1), u32be(1), f32be(0.5f)})),
        elementClass<LoGainConfigTableBand>("LoGainConfigTableBand", configBand()),
        elementClass<RfGainConfigTableBand>("RfGainConfigTableBand", configBand()),
        elementClass<LoGainConfigTableTable>("LoGainConfigTableTable", fieldsOfRecord(loRecord(), 0)),
        elementClass<RfGainConfigTableTable>("RfGainConfigTableTable",
                                             concat({u32be(1), u32be(5), u32be(1), configBand(), f64be(8),
                                                     kTimestamp, matrix12(1, 2)})),
        elementClass<GainMeasTableAdditionalSettings>("GainMeasTableAdditionalSettings", cell(1, 2, 3)),
        elementClass<GainMeasTableSettings>("GainMeasTableSettings",
                                            concat({u32be(1), f64list({1}), f64list({2, 3})})),
        elementClass<GainMeasTableResponses>("GainMeasTableResponses", concat({f64list({1}), matrix12(2, 3)})),
        elementClass<GainMeasTableBand>("GainMeasTableBand", gainMeasBand()),
        elementClass<GainMeasTableTable>("GainMeasTableTable", fieldsOfRecord(gainMeasRecord(), 3)),
    });
}

}  // namespace
