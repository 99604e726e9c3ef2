/*
 * Checks the stream layouts of the IQ calibration records: DC offset, impairments config table,
 * gain, AC gain, impedance, vertical ranges, config policy and ADC input-buffer data. Expected
 * bytes are assembled from the reflectometerTestBytes.h helpers, read with readInto (often on both
 * of its paths) and compared with writeOf output. The DC offset record reads revision-2 points as
 * 11 doubles and converts them with convertDcOffsetEntry into 13-double points. Those 13-double
 * points are what gets written. Nonzero flag bytes read as true and are written as 1, so some
 * rewrites differ from their input. Short data and unbacked counts must end in the truncation
 * code.
 */
#include <caldatac/reflectometerIq.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "reflectometerTestBytes.h"

namespace {

using namespace CalDataC;
using qvapal::tStatus;

constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;
// Expected when writing a record whose header this writer may read but not write.
constexpr std::int64_t kTooNew = qvkzl::kErrorCalDataRevisionTooNew;

// Byte size of one nested element as writeOnce emits it, with no record header around it.
template <class T>
std::size_t sizeOf(const T& value) {
    return written([&](tDataWriter& w, tStatus& s) { writeOnce(value, w, s); }).size();
}

// n consecutive doubles starting at first; values(1.0, 3) gives 1.0, 2.0, 3.0, so each slot is
// recognisable after a read.
Bytes values(double first, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out = concat({out, f64be(first + i)});
    return out;
}

// ---------------------------------------------------------------------------
// IqDcOffsetScalarCalDataStructure

Bytes dcOffsetRecord(const Bytes& head, int pointValues) {
    // The body after the header has a one-element u32 list {7} and one entry with value list
    // {0.5}. That entry holds one point of pointValues doubles. The record value 9.0, a time stamp
    // and a zero trailing count follow.
    return concat({head, u32be(1), u32be(7), u32be(1), f64list({0.5}), u32be(1), values(1.0, pointValues),
                   f64be(9.0), storedTime(10, 11), u32be(0)});
}

TEST(IqDcOffsetRecord, RevisionTwoPointsGainTwoZeros) {
    for (bool direct : {true, false}) {
        IqDcOffsetScalarCalDataStructure record;
        // With 11 doubles, the point's value is 1.0 and its ten values are 2.0 to 11.0. Index 9 is
        // therefore 11.0, and slots 10 and 11 are zero.
        ASSERT_EQ(readInto(record, dcOffsetRecord(hex("02 02 02"), 11), direct).code, 0);
        ASSERT_EQ(record.entries.size(), 1u);
        EXPECT_EQ(record.entries[0].values, std::vector<double>{0.5});
        ASSERT_EQ(record.entries[0].points.size(), 1u);
        const IqDcOffsetPoint& point = record.entries[0].points[0];
        EXPECT_EQ(point.value, 1.0);
        EXPECT_EQ(point.values[9], 11.0);
        EXPECT_EQ(point.values[10], 0.0);
        EXPECT_EQ(point.values[11], 0.0);
        EXPECT_EQ(record.value, 9.0);
        // Written back in the revision-3 layout under a revision-3 header.
        Bytes expected = dcOffsetRecord(hex("03 03 03"), 13);
        // The two added slots are written as zeros, not 12.0 and 13.0. They start after header 3,
        // u32 list 8, entry count 4, value list 12, point count 4 and the point's first 11
        // doubles.
        std::fill(expected.begin() + 3 + 8 + 4 + 12 + 4 + 11 * 8, expected.begin() + 3 + 8 + 4 + 12 + 4 + 13 * 8, 0);
        EXPECT_EQ(writeOf(record), expected);
    }
}

// Revision-2 point counts are bounded by the revision-2 point size (11 x
// f64): ten such points fit in fewer bytes than ten revision-3 points take.
TEST(IqDcOffsetRecord, RevisionTwoCountsBoundedByTheirOwnPointSize) {
    Bytes points;
    for (int i = 0; i < 10; ++i) points = concat({points, values(1.0 + i, 11)});
    const Bytes stored = concat({hex("02 02 02"), u32be(0), u32be(1), f64list({}), u32be(10), points, f64be(9.0),
                                 storedTime(10, 11), u32be(0)});
    // Ten 104-byte revision-3 points would not fit in this stream, so the count of 10 only passes
    // if it is checked against the 88-byte revision-2 point.
    ASSERT_LT(stored.size(), 3 + 4 + 4 + 4 + 4 + 10 * 104u);
    IqDcOffsetScalarCalDataStructure record;
    ASSERT_EQ(readInto(record, stored).code, 0);
    ASSERT_EQ(record.entries.size(), 1u);
    ASSERT_EQ(record.entries[0].points.size(), 10u);
    EXPECT_EQ(record.entries[0].points[9].value, 10.0);
    // Point 9 was filled from 10.0, so its value is 10.0, values[9] is 20.0, and the slot added by
    // conversion is zero.
    EXPECT_EQ(record.entries[0].points[9].values[9], 20.0);
    EXPECT_EQ(record.entries[0].points[9].values[11], 0.0);
    EXPECT_EQ(record.value, 9.0);
}

TEST(IqDcOffsetRecord, RevisionThreeAndLaterReadAsStored) {
    const Bytes current = dcOffsetRecord(hex("03 03 03"), 13);
    // rewritten reads and writes again; a revision-3 record must come back unchanged.
    EXPECT_EQ(rewritten<IqDcOffsetScalarCalDataStructure>(current), current);
    // A newer data revision that a revision-3 reader may read.
    const Bytes newer = dcOffsetRecord(hex("04 03 03"), 13);
    EXPECT_EQ(rewritten<IqDcOffsetScalarCalDataStructure>(newer), newer);
    // Readable, but not writable.
    IqDcOffsetScalarCalDataStructure record;
    // This header reads, but writing fails with kTooNew in two ways: as the status from writeOf
    // and as the code thrown by serialize.
    ASSERT_EQ(readInto(record, dcOffsetRecord(hex("03 03 04"), 13)).code, 0);
    Outcome write;
    writeOf(record, &write);
    EXPECT_EQ(write.code, kTooNew);
    EXPECT_EQ(write.line, 75u);
    EXPECT_EQ(thrownCode([&] {
                  qvapal::tByteBuffer buffer;
                  tDataWriter writer(buffer);
                  record.serialize(writer);
              }),
              kTooNew);
}

TEST(IqDcOffsetRecord, EmptyRevisionTwoListsAndEntrySizes) {
    IqDcOffsetScalarCalDataStructure record;
    // Header, empty u32 list, zero entries, value, 16-byte time stamp and trailing count: the
    // entry list reads as empty.
    const Bytes noEntries = concat({hex("02 02 02"), u32be(0), u32be(0), f64be(0), zeros(16), u32be(0)});
    ASSERT_EQ(readInto(record, noEntries).code, 0);
    EXPECT_TRUE(record.entries.empty());
    const Bytes noPoints =
        concat({hex("02 02 02"), u32be(0), u32be(1), f64list({1.0, 2.0}), u32be(0), f64be(0), zeros(16), u32be(0)});
    ASSERT_EQ(readInto(record, noPoints).code, 0);
    ASSERT_EQ(record.entries.size(), 1u);
    EXPECT_EQ(record.entries[0].values.size(), 2u);
    EXPECT_TRUE(record.entries[0].points.empty());

    IqDcOffsetEntry entry;
    entry.values = {1.0, 2.0, 3.0};
    entry.points.resize(2);
    // writeFields emits the header and the revision-3 layout. Each default point takes 104 bytes
    // (13 doubles), so the entry is 4 + 24 for its values plus 4 + 208 for its points.
    EXPECT_EQ(written([&](tDataWriter& w, tStatus& s) {
                  IqDcOffsetScalarCalDataStructure r;
                  r.entries = {entry};
                  r.writeFields(w, s);
              }).size(),
              3 + 4 + 4 + (4 + 8 * 3 + 4 + 104 * 2) + 8 + 16 + 4u);
}

TEST(IqDcOffsetRecord, ShortRevisionTwoDataKeepsTheStoredCount) {
    // Two entries announced, the stream ends inside the first point.
    const Bytes stored = concat({hex("02 02 02"), u32be(0), u32be(2), f64list({}), u32be(1), values(1.0, 5)});
    IqDcOffsetScalarCalDataStructure record;
    EXPECT_EQ(readInto(record, stored).code, kTruncated);
    // The entry list is sized from the stored count of 2 before its elements are read, and keeps
    // that size after the failure; deserialize throws the same truncation code.
    EXPECT_EQ(record.entries.size(), 2u);
    EXPECT_EQ(deserializeCode(stored, record), kTruncated);
}

TEST(IqDcOffsetRecord, ConversionCopiesValuesAsTheyAre) {
    IqDcOffsetEntryRevision2 source;
    source.values = {-0.0, 1e300};
    source.points.resize(1);
    source.points[0].value = -1.0;
    source.points[0].values.fill(2.0);
    IqDcOffsetEntry target;
    target.values = {5.0, 6.0, 7.0};
    target.points.resize(3);
    target.points[2].values.fill(9.0);
    // After conversion the target's sizes follow the source, not its old contents. The value and
    // the ten copied slots keep their exact bits, including -0.0, and slots 10 and 11, which a
    // revision-2 point lacks, become positive zero.
    convertDcOffsetEntry(target, source);
    EXPECT_EQ(target.values.size(), 2u);
    EXPECT_TRUE(std::signbit(target.values[0]));
    ASSERT_EQ(target.points.size(), 1u);
    EXPECT_EQ(target.points[0].value, -1.0);
    EXPECT_EQ(target.points[0].values[9], 2.0);
    EXPECT_FALSE(std::signbit(target.points[0].values[10]));
    EXPECT_EQ(target.points[0].values[11], 0.0);
}

// ---------------------------------------------------------------------------
// IqImpairmentsConfigTableIqImpairmentsConfigTable

TEST(IqImpairmentsRecord, SizesAndElementNames) {
    // Default sizes are 37 bytes for the whole record, 136 for a band and 48 for the filter
    // parameters. The 48 is one double plus two triples of double, int32 and double (8 + 2 × 20).
    // getClassName gives each element's name as spelled.
    EXPECT_EQ(writeOf(IqImpairmentsConfigTableIqImpairmentsConfigTable()).size(), 37u);
    EXPECT_EQ(sizeOf(IqImpairmentsConfigTableBand()), 136u);
    EXPECT_EQ(sizeOf(IqImpairmentsConfigTableFilterParameters()), 48u);
    EXPECT_STREQ(IqImpairmentsConfigTableTable().getClassName(), "IqImpairmentsConfigTableTable");
    EXPECT_STREQ(IqImpairmentsConfigTableBand().getClassName(), "IqImpairmentsConfigTableBand");
    EXPECT_STREQ(Settings().getClassName(), "Settings");
    EXPECT_STREQ(IqImpairmentsConfigTableMeasurmentParameter().getClassName(),
                 "IqImpairmentsConfigTableMeasurmentParameter");
    EXPECT_STREQ(IqImpairmentsConfigTableFilterParameters().getClassName(),
                 "IqImpairmentsConfigTableFilterParameters");
    EXPECT_STREQ(IqImpairmentsConfigTableResponse().getClassName(), "IqImpairmentsConfigTableResponse");
    EXPECT_STREQ(IqImpairmentsConfigTableQCorrections().getClassName(), "IqImpairmentsConfigTableQCorrections");
}

TEST(IqImpairmentsRecord, BandInStreamOrder) {
    // The corrections are a 1 × 2 matrix of correction lists, each correction three doubles. The
    // first cell holds one correction and the second two, so corrections[0][1][1] is 7.0, 8.0,
    // 9.0.
    const Bytes corrections = concat({u32be(1), u32be(2),                 // 1 x 2 cells
                                      u32be(1), values(1.0, 3),           // one correction
                                      u32be(2), values(4.0, 3), values(7.0, 3)});
    // The cells are a 1 × 1 matrix whose cell is two doubles and two double lists.
    const Bytes cells = concat({u32be(1), u32be(1), f64be(10.0), f64be(11.0), f64list({12.0}), f64list({})});
    // Band order starts with three u32 values and one settings element of four double lists. The
    // measurement parameter comes next: a u32 count, three doubles from 5.0 and a list. The filter
    // parameters follow, where FF FF FF FF is the first triple's int32 -1. Three response doubles,
    // the corrections and the cells end the band.
    const Bytes band = concat({u32be(1), u32be(2), u32be(3),
                               u32be(1), f64list({1.0}), f64list({}), f64list({}), f64list({2.0}),  // settings
                               u32be(4), values(5.0, 3), f64list({8.0}),                          // measurement
                               f64be(9.0), f64be(1.0), hex("FF FF FF FF"), f64be(2.0), f64be(3.0), u32be(5),
                               f64be(4.0),                                                          // filter
                               values(20.0, 3), corrections, cells});
    // Header, the two-byte value AB CD, band count 1, the band, the table value 6.0, a time stamp
    // and one trailing byte.
    const Bytes stored = concat({hex("01 01 01"), hex("AB CD"), u32be(1), band, f64be(6.0), storedTime(7, 8),
                                 u32be(1), hex("00")});
    for (bool direct : {true, false}) {
        IqImpairmentsConfigTableIqImpairmentsConfigTable record;
        ASSERT_EQ(readInto(record, stored, direct).code, 0);
        EXPECT_EQ(record.value, 0xABCD);
        ASSERT_EQ(record.table.bands.size(), 1u);
        const IqImpairmentsConfigTableBand& b = record.table.bands[0];
        EXPECT_EQ(b.third, 3u);
        EXPECT_EQ(b.settings[0].fourth, std::vector<double>{2.0});
        EXPECT_EQ(b.measurementParameter.count, 4u);
        EXPECT_EQ(b.measurementParameter.third, 7.0);
        EXPECT_EQ(b.filterParameters.firstTriple.second, -1);
        EXPECT_EQ(b.filterParameters.secondTriple.second, 5);
        ASSERT_EQ(b.response.corrections.size(), 1u);
        ASSERT_EQ(b.response.corrections[0].size(), 2u);
        EXPECT_EQ(b.response.corrections[0][0].size(), 1u);
        ASSERT_EQ(b.response.corrections[0][1].size(), 2u);
        EXPECT_EQ(b.response.corrections[0][1][1].third, 9.0);
        EXPECT_EQ(b.response.cells[0][0].firstList, std::vector<double>{12.0});
        EXPECT_EQ(record.table.value, 6.0);
        EXPECT_EQ(writeOf(record), stored);
    }
    // Cut inside the correction lists: the band reports it, nothing later is read.
    IqImpairmentsConfigTableIqImpairmentsConfigTable record;
    // This ends 10 bytes before the corrections close, inside the last correction's doubles. The
    // read stops there, so the table value after the bands stays 0.0.
    const std::size_t cut = 3 + 2 + 4 + band.size() - cells.size() - 10;
    EXPECT_EQ(readInto(record, Bytes(stored.begin(), stored.begin() + cut)).code, kTruncated);
    EXPECT_EQ(record.table.value, 0.0);
}

TEST(IqImpairmentsRecord, MatrixShapes) {
    // 2 rows of no cells read as two empty rows and write back as (2, 0);
    // 0 rows of 3 columns read as an empty matrix and write back as (0, 0).
    const Bytes twoEmptyRows = concat({values(1.0, 3), u32be(2), u32be(0), u32be(0), u32be(3)});
    IqImpairmentsConfigTableResponse response;
    ASSERT_EQ(deserializeCode(twoEmptyRows, response), 0);
    EXPECT_EQ(response.corrections.size(), 2u);
    EXPECT_TRUE(response.cells.empty());
    EXPECT_EQ(written([&](tDataWriter& w, tStatus& s) { response.writeFields(w, s); }),
              concat({values(1.0, 3), u32be(2), u32be(0), u32be(0), u32be(0)}));
    // The response on its own reports short data.
    EXPECT_EQ(deserializeCode(concat({values(1.0, 3), u32be(1), u32be(1), u32be(1), zeros(8)}), response), kTruncated);
}

// ---------------------------------------------------------------------------
// IQ gain, AC gain and impedance

TEST(IqGainRecords, SizesAndLayouts) {
    // An empty gain table is an empty value list, a zero pair count and a zero trailing count.
    EXPECT_EQ(writeOf(IqGainConfigTable()), concat({hex("01 01 01"), zeros(12)}));
    // An empty scalar entry is 22 bytes: a double, a flag byte, a double, a flag byte and a zero
    // sub-entry count (8 + 1 + 8 + 1 + 4). A sub-entry is a double list followed by two doubles.
    EXPECT_EQ(sizeOf(IqScalarEntry()), 22u);
    IqScalarSubEntry sub;
    sub.values = {1.0, 2.0};
    EXPECT_EQ(sizeOf(sub), 4 + 8 * 2 + 16u);

    const Bytes pair = concat({f64list({1.0}), f64list({2.0, 3.0})});
    // Header, a value list, a pair count of 2 and two pairs of double lists, then a zero trailing
    // count.
    const Bytes gain = concat({hex("01 01 01"), f64list({4.0}), u32be(2), pair, pair, u32be(0)});
    IqGainConfigTable table;
    ASSERT_EQ(readInto(table, gain).code, 0);
    EXPECT_EQ(table.data.pairs[1].second, (std::vector<double>{2.0, 3.0}));
    EXPECT_EQ(writeOf(table), gain);
}

TEST(IqGainRecords, AcGainAndImpedanceShareTheLayoutAndNormaliseFlags) {
    // One entry: a double, flag byte 02, a double, flag byte 00, and one sub-entry of list {3.0}
    // with the doubles 4.0 and 5.0.
    const Bytes entry = concat({f64be(1.0), hex("02"), f64be(2.0), hex("00"), u32be(1), f64list({3.0}), f64be(4.0),
                                f64be(5.0)});
    const Bytes stored =
        concat({hex("01 01 01"), u32be(1), u32be(6), u32be(1), entry, f64be(7.0), storedTime(8, 9), u32be(0)});
    Bytes normalised = stored;
    // Offset 3 + 8 + 4 + 8 skips the header, the u32 list {6}, the entry count and the entry's
    // first double to reach the 02 flag byte, which is written back as 01.
    normalised[3 + 8 + 4 + 8] = 1;

    IqAcGainScalarCalDataStructure acGain;
    ASSERT_EQ(readInto(acGain, stored).code, 0);
    EXPECT_TRUE(acGain.data.entries[0].leading.firstFlag);
    EXPECT_FALSE(acGain.data.entries[0].leading.secondFlag);
    EXPECT_EQ(acGain.data.entries[0].subEntries[0].second, 5.0);
    EXPECT_EQ(writeOf(acGain), normalised);
    IqImpedanceCalDataStructure impedance;
    ASSERT_EQ(readInto(impedance, stored).code, 0);
    // The impedance record reads the same bytes and normalises the same flag, and a normalised
    // stream rewrites unchanged.
    EXPECT_EQ(writeOf(impedance), normalised);
    EXPECT_EQ(rewritten<IqImpedanceCalDataStructure>(normalised), normalised);
}

// ---------------------------------------------------------------------------
// Vertical ranges, configuration policy, ADC input-buffer data

TEST(IqVerticalRangeRecords, FlagsAreWrittenAsOneOrZero) {
    // Each empty range is four zero counts and a zero trailing count, under different revision
    // headers.
    EXPECT_EQ(writeOf(IqInVerticalRange()), concat({hex("02 02 02"), zeros(16), u32be(0)}));
    EXPECT_EQ(writeOf(IqOutVerticalRange()), concat({hex("01 01 01"), zeros(16), u32be(0)}));

    // The in range holds a double list, a flag count with one byte per flag, two more double lists
    // and a trailing count; the flag byte 05 reads as true.
    const Bytes in = concat({hex("02 02 02"), f64list({1.0}), u32be(3), hex("00 01 05"), f64list({}), f64list({2.0}),
                             u32be(0)});
    IqInVerticalRange inRecord;
    ASSERT_EQ(readInto(inRecord, in).code, 0);
    EXPECT_EQ(inRecord.data.flags, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(inRecord.data.third, std::vector<double>{2.0});
    Bytes inNormalised = in;
    // 3 + 12 + 4 + 2 reaches the third flag byte, which is written back as 01.
    inNormalised[3 + 12 + 4 + 2] = 1;
    EXPECT_EQ(writeOf(inRecord), inNormalised);

    // The out range holds a double list, two flag lists and the u32 list {42}. Its flags are
    // already 0 or 1, so it rewrites unchanged.
    const Bytes out = concat({hex("01 01 01"), f64list({}), u32be(1), hex("01"), u32be(2), hex("00 01"), u32be(1),
                              u32be(42), u32be(0)});
    IqOutVerticalRange outRecord;
    ASSERT_EQ(readInto(outRecord, out).code, 0);
    EXPECT_EQ(outRecord.data.secondFlags, (std::vector<bool>{false, true}));
    EXPECT_EQ(outRecord.data.counts, std::vector<std::uint32_t>{42});
    EXPECT_EQ(writeOf(outRecord), out);
}

TEST(IqConfigPolicyRecord, EntriesOfItems) {
    // An empty policy entry is a zero u32 list and a zero item count; an item is a double list and
    // one double.
    EXPECT_EQ(sizeOf(IqConfigPolicyEntry()), 8u);
    IqConfigPolicyItem item;
    item.values = {1.0, 2.0, 3.0};
    EXPECT_EQ(sizeOf(item), 4 + 8 * 3 + 8u);

    // Two entries: the first has u32 list {5} and one item of {1.0} and 2.0. The second has an
    // empty list and no items. A zero trailing count follows.
    const Bytes stored = concat({hex("01 01 01"), u32be(2), u32be(1), u32be(5), u32be(1), f64list({1.0}), f64be(2.0),
                                 u32be(0), u32be(0), u32be(0)});
    IqConfigPolicy policy;
    ASSERT_EQ(readInto(policy, stored).code, 0);
    ASSERT_EQ(policy.entries.size(), 2u);
    EXPECT_EQ(policy.entries[0].items[0].value, 2.0);
    EXPECT_TRUE(policy.entries[1].items.empty());
    EXPECT_EQ(writeOf(policy), stored);
}

TEST(IqAdcInputBufferRecord, ValueStructureKeepsItsByte) {
    // The empty values element is 29 bytes: three doubles, a u32 count and one byte (24 + 4 + 1).
    EXPECT_EQ(sizeOf(IqAdcInputBufferValues()), 29u);
    // Header, u32 list {3}, one pair of double lists, the value list {2.0}, then the scalars 3.0,
    // 4.0, 5.0, count 6 and byte FF. A zero trailing count ends it.
    const Bytes stored = concat({hex("01 01 01"), u32be(1), u32be(3), u32be(1), f64list({1.0}), f64list({}),
                                 f64list({2.0}), f64be(3.0), f64be(4.0), f64be(5.0), u32be(6), hex("FF"), u32be(0)});
    for (bool direct : {true, false}) {
        IqAdcInputBufferMeasData record;
        ASSERT_EQ(readInto(record, stored, direct).code, 0);
        EXPECT_EQ(record.counts, std::vector<std::uint32_t>{3});
        EXPECT_EQ(record.pairs[0].first, std::vector<double>{1.0});
        EXPECT_EQ(record.values, std::vector<double>{2.0});
        EXPECT_EQ(record.scalars.third, 5.0);
        EXPECT_EQ(record.scalars.count, 6u);
        EXPECT_EQ(record.scalars.byte, 0xFF);
        EXPECT_EQ(writeOf(record), stored);
    }
}

// ---------------------------------------------------------------------------
// Counts read from flash

TEST(IqCounts, HostileCountsAreRefusedAsShortData) {
    const Bytes huge = hex("FF FF FF FF");
    const Bytes pad(64, 0);
    // Each case sets an all-ones count where a list or matrix size is read, followed by 64 padding
    // bytes. For the correction matrix, every field before it is zeroed: three band u32 values
    // (12), no settings, a 32-byte measurement parameter, 48-byte filter parameters and 24
    // response bytes. All-ones rows and columns follow.
    const std::vector<HostileCount> cases = {
        hostile<IqDcOffsetScalarCalDataStructure>(
            "revision-2 points", concat({hex("02 02 02"), u32be(0), u32be(1), u32be(0), huge, pad})),
        hostile<IqImpairmentsConfigTableIqImpairmentsConfigTable>(
            "bands", concat({hex("01 01 01"), hex("00 00"), huge, pad})),
        hostile<IqImpairmentsConfigTableIqImpairmentsConfigTable>(
            "correction matrix", concat({hex("01 01 01"), hex("00 00"), u32be(1), zeros(12), u32be(0),
                                         zeros(32), zeros(48), zeros(24), huge, huge, pad})),
        hostile<IqInVerticalRange>("flags", concat({hex("02 02 02"), u32be(0), huge, pad})),
        hostile<IqConfigPolicy>("policy items", concat({hex("01 01 01"), u32be(1), u32be(0), huge, pad})),
    };
    expectHostileCountsTruncated(cases);
}

}  // namespace
