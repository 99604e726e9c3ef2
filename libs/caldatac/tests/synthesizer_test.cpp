// Layouts of the settling-time, VCO, virtual synthesizer, synthesizer chip,
// IF offsets map and signal path delay records, and the ordering of the
// settling points.
#include <caldatac/synthesizer.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include "synthesizerTestBytes.h"

namespace {

using namespace CalDataC;

// The error code expected from reads that end early.
constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;
// Used as a key; every comparison with it is false.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const Bytes kRev1 = hex("01 01 01");
// A zero count of trailing bytes closing each record.
const Bytes kNoTrailing = u32be(0);

// ---------------------------------------------------------------------------
// Settling times

Bytes settlingTimeRecord(std::initializer_list<double> keys, std::initializer_list<double> times) {
    // Layout: revision, a 16-bit code, three f64 values 1, 2 and 3, then the key list and the time
    // list, which starts 3 + 2 + 24 = 29 bytes in plus the key list's size.
    return concat({kRev1, u16be(0xBEEF), f64Run(3), f64List(keys), f64List(times), kNoTrailing});
}

TEST(SettlingTimeRecord, PairedListsAreOrderedOnReading) {
    struct Case {
        Bytes stored;
        std::vector<double> keys;   // after reading
        std::vector<double> times;  // after reading
        bool unchanged;             // written back as stored
    };
    // Keys already ascending, duplicates included, leave the record untouched whatever the length
    // of the times. When keys must move, each time follows its key and times beyond the key count
    // are dropped: keys 2, 1 with times 7, 8, 9 become keys 1, 2 with times 8, 7. In the last case
    // -5 keeps time 2, -1 keeps 1, 0 keeps 4 and 4 keeps 3.
    const std::vector<Case> cases = {
        {settlingTimeRecord({1, 2, 2, 5}, {10, 20, 30, 40}), {1, 2, 2, 5}, {10, 20, 30, 40}, true},
        {settlingTimeRecord({1, 2, 2, 5}, {10, 20, 30, 40, 50, 60}), {1, 2, 2, 5}, {10, 20, 30, 40, 50, 60}, true},
        {settlingTimeRecord({1, 2, 2, 5}, {10}), {1, 2, 2, 5}, {10}, true},
        {settlingTimeRecord({}, {7}), {}, {7}, true},
        {settlingTimeRecord({9}, {}), {9}, {}, true},
        {settlingTimeRecord({3, 1, 2}, {30, 10, 20}), {1, 2, 3}, {10, 20, 30}, false},
        {settlingTimeRecord({2, 1}, {7, 8, 9}), {1, 2}, {8, 7}, false},
        {settlingTimeRecord({-1, -5, 4, 0}, {1, 2, 3, 4}), {-5, -1, 0, 4}, {2, 1, 4, 3}, false},
    };
    for (const Case& k : cases) {
        // Prints the stored bytes with any failure, to tell the cases apart.
        SCOPED_TRACE(testing::PrintToString(k.stored));
        for (bool direct : {true, false}) {
            SettlingTime record;
            const Outcome read = readInto(record, k.stored, direct);
            ASSERT_EQ(read.code, 0);
            EXPECT_EQ(read.consumed, k.stored.size());
            EXPECT_EQ(record.data.code, 0xBEEF);
            // values[2] is the third of the values 1, 2, 3 written by f64Run.
            EXPECT_EQ(record.data.values[2], 3.0);
            EXPECT_EQ(record.data.keys, k.keys);
            EXPECT_EQ(record.data.times, k.times);
            const Bytes out = writeOf(record);
            if (k.unchanged) {
                EXPECT_EQ(out, k.stored);
            } else {
                // Written in the order read, and that order stays.
                EXPECT_NE(out, k.stored);
                EXPECT_EQ(rewritten<SettlingTime>(out), out);
            }
        }
    }
}

// Only reading puts the pairs in order: a record made in code is written
// as it is held, and writing leaves it untouched.
TEST(SettlingTimeRecord, WritingKeepsTheOrderHeld) {
    SettlingTime record;
    record.data.code = 0xBEEF;
    record.data.values = {1.0, 2.0, 3.0};
    // Out of order, with one time for three keys; the write gives exactly these bytes.
    record.data.keys = {3, 1, 2};
    record.data.times = {30};
    const Bytes out = writeOf(record);
    EXPECT_EQ(out, settlingTimeRecord({3, 1, 2}, {30}));
    // Writing leaves the held vectors as they were.
    EXPECT_EQ(record.data.keys, (std::vector<double>{3, 1, 2}));
    EXPECT_EQ(record.data.times, (std::vector<double>{30}));
}

TEST(SettlingTimeRecord, ShortPairedListOutOfOrderIsRefused) {
    SettlingTime record;
    // Out-of-order keys with fewer times than keys make the read throw std::out_of_range instead
    // of returning an error code.
    EXPECT_THROW(deserializeCode(settlingTimeRecord({2, 1}, {5}), record), std::out_of_range);
    // A stream ending before the second list leaves it empty.
    const Bytes full = settlingTimeRecord({2, 1}, {5, 6});
    // 3 revision bytes + 2 code bytes + 24 value bytes + 20 for the key list (count and two keys):
    // the stream stops right before the time list's count.
    const Bytes cut(full.begin(), full.begin() + 3 + 2 + 24 + 20);
    SettlingTime other;
    EXPECT_THROW(deserializeCode(cut, other), std::out_of_range);
    // Keys in order: the short stream is simply truncated.
    const Bytes ordered = settlingTimeRecord({1, 2}, {5, 6});
    SettlingTime third;
    EXPECT_EQ(deserializeCode(Bytes(ordered.begin(), ordered.begin() + 3 + 2 + 24 + 20), third), kTruncated);
}

TEST(SettlingTimeRecord, NaNKeysStayPairedAndInsideTheList) {
    // Scanning: a comparison with NaN never counts as out of order.
    SettlingTimeData data;
    data.keys = {kNaN, 1.0, kNaN, 2.0};
    data.times = {1, 2, 3};
    // No adjacent pair compares as out of order, so nothing moves, and the time list, one shorter
    // than the keys, is not refused here.
    sortSettlingPoints(data);
    EXPECT_EQ(data.times, (std::vector<double>{1, 2, 3}));

    // Many NaNs among numbers out of order: every pair is kept, the numbers
    // ascend, and no element comes from outside the list.
    data.keys.clear();
    data.times.clear();
    std::multimap<double, double> numbers;
    int nans = 0;
    // 200 pairs, each with time i. Every third key (i = 0, 3, ..., 198, 67 of them) is NaN; the
    // rest are (i * 37) % 101, so i = 4 gives 47.
    for (int i = 0; i < 200; ++i) {
        const bool nan = i % 3 == 0;
        const double key = nan ? kNaN : static_cast<double>((i * 37) % 101);
        data.keys.push_back(key);
        data.times.push_back(i);
        if (nan) {
            ++nans;
        } else {
            numbers.emplace(key, i);
        }
    }
    sortSettlingPoints(data);
    // Sorting neither drops nor adds pairs when both lists have the same length.
    ASSERT_EQ(data.keys.size(), 200u);
    ASSERT_EQ(data.times.size(), 200u);
    int nansSeen = 0;
    // Below the smallest possible numeric key 0, so the first number always passes.
    double previous = -1.0;
    for (std::size_t i = 0; i < data.keys.size(); ++i) {
        // The time still carries the index the pair started at, so the key can be recomputed from
        // it.
        const int original = static_cast<int>(data.times[i]);
        ASSERT_GE(original, 0);
        ASSERT_LT(original, 200);
        if (std::isnan(data.keys[i])) {
            ++nansSeen;
            EXPECT_EQ(original % 3, 0);
        } else {
            // A numeric key must match the key computed from its own time; this fails if sorting
            // moved keys without their times.
            EXPECT_EQ(data.keys[i], static_cast<double>((original * 37) % 101)) << "pair split";
            // Numbers must ascend across the list even with NaNs between them.
            EXPECT_GE(data.keys[i], previous);
            previous = data.keys[i];
        }
    }
    // The NaN count is unchanged after sorting.
    EXPECT_EQ(nansSeen, nans);
}

TEST(SettlingRecords, FrequencySettlingAndDeltaElements) {
    // 35 bytes: id -1, then two points of a 32-bit index and an f64 value, a 16-bit code and one
    // setting byte.
    const Bytes element = concat({u32be(0xFFFFFFFF), u32be(2), u32be(3), f64be(0.5), u32be(4), f64be(1.5),
                                  u16be(0x1234), hex("FE")});
    // Both lists hold this same element, counted 1 and 2.
    const Bytes stored = concat({kRev1, u32be(1), element, u32be(2), element, element, kNoTrailing});
    const auto back = readsAndRewrites<FrequencySettling>(stored);
    ASSERT_EQ(back.first.size(), 1u);
    EXPECT_EQ(back.first[0].id, -1);
    ASSERT_EQ(back.first[0].points.size(), 2u);
    EXPECT_EQ(back.first[0].points[1].index, 4);
    EXPECT_EQ(back.first[0].points[1].value, 1.5);
    EXPECT_EQ(back.first[0].code, 0x1234);
    EXPECT_EQ(back.second[1].setting, 0xFE);

    // A delta element: an f64, a 16-bit code and two counted lists, 18 bytes. The second delta,
    // written inline below, has code 8 and lists {1.0} and {2.0, 3.0}.
    const Bytes delta = concat({f64be(2.0), u16be(7), f64List({}), f64List({})});
    ASSERT_EQ(delta.size(), 8u + 2u + 4u + 4u);
    const Bytes deltaStored =
        concat({kRev1, u32be(2), delta, f64be(3.0), u16be(8), f64List({1.0}), f64List({2.0, 3.0}), kNoTrailing});
    const auto deltas = readsAndRewrites<SettlingTimeDelta>(deltaStored);
    ASSERT_EQ(deltas.elements.size(), 2u);
    EXPECT_EQ(deltas.elements[1].code, 8);
    EXPECT_EQ(deltas.elements[1].second, (std::vector<double>{2.0, 3.0}));
}

// ---------------------------------------------------------------------------
// VCO band table

TEST(VcoConfigTableRecord, BandsResponsesAndFrequencyTables) {
    const Bytes head = hex("04 04 04");
    // Three unsigned 32-bit values; FF FF FF FF reads as 0xFFFFFFFF, not -1.
    const Bytes freqTable = concat({u32be(1), u32be(2), u32be(0xFFFFFFFF)});
    // A band is its response (three f64s and a counted list of frequency tables) followed by three
    // more f64s. Here those are 4, 5, 6, so values[2] is 6.
    const Bytes emptyBand = concat({f64Run(3), u32be(0), f64Run(3, 4.0)});
    ASSERT_EQ(emptyBand.size(), 3u * 8u + 4u + 3u * 8u);
    const Bytes band = concat({f64Run(3, 10.0), u32be(2), freqTable, freqTable, f64Run(3, 20.0)});
    // Two bands, then a value, a time stamp and the trailing count.
    const Bytes stored = concat({head, u32be(2), emptyBand, band, f64be(0.75), storedTime(9, 1), kNoTrailing});
    const auto back = readsAndRewrites<VcoConfigTableVcoConfigTable>(stored);
    ASSERT_EQ(back.table.bands.size(), 2u);
    EXPECT_EQ(back.table.bands[0].values[2], 6.0);
    ASSERT_EQ(back.table.bands[1].response.freqTables.size(), 2u);
    EXPECT_EQ(back.table.bands[1].response.freqTables[1].values[2], 0xFFFFFFFFu);
    EXPECT_EQ(back.table.bands[1].response.values[0], 10.0);
    EXPECT_EQ(back.table.timeStamp, qv::cmn::AbsTime(9, 1));

    // Data ending inside a frequency table entry.
    const Bytes cut(stored.begin(), stored.begin() + 3 + 4 + emptyBand.size() + 24 + 4 + 6);
    // The cut passes the header, band count, first band, the second band's 24 response bytes and
    // its table count, then stops 6 bytes into its first 12-byte frequency table.
    for (bool direct : {true, false}) {
        VcoConfigTableVcoConfigTable record;
        EXPECT_EQ(readInto(record, cut, direct).code, kTruncated);
    }
    VcoConfigTableFreqTable entry;
    EXPECT_EQ(deserializeCode(Bytes(freqTable.begin(), freqTable.end() - 1), entry), kTruncated);
    EXPECT_EQ(deserializeCode(freqTable, entry), 0);
    // Written back alone, the entry gives the same 12 bytes.
    EXPECT_EQ(written([&](tDataWriter& w, qvapal::tStatus&) { entry.serialize(w); }), freqTable);
    EXPECT_STREQ(entry.getClassName(), "VcoConfigTableFreqTable");
    EXPECT_STREQ(VcoConfigTableResponse().getClassName(), "VcoConfigTableResponse");
    EXPECT_STREQ(VcoConfigTableBand().getClassName(), "VcoConfigTableBand");
    EXPECT_STREQ(VcoConfigTableTable().getClassName(), "VcoConfigTableTable");
}

// ---------------------------------------------------------------------------
// Virtual synthesizer group B

TEST(VirtualSynthGroupBRecord, FullLayoutReadsAndWritesBack) {
    const Bytes head = hex("05 05 05");
    // 15 bytes: three single bytes, then three 32-bit words.
    const Bytes six = concat({hex("01 FF 80"), u32be(1), u32be(2), u32be(3)});
    const Bytes pair = concat({f64List({1.0}), f64List({})});
    // An id count of 1 with id -1, then three counted lists: 28 bytes.
    const Bytes tableA = concat({u32be(1), u32be(0xFFFFFFFF), f64List({}), f64List({2.0}), f64List({})});
    // An empty id list, two counted lists, and a count of 2 with ids 5 and 6: 32 bytes.
    const Bytes tableB = concat({u32be(0), f64List({}), f64List({3.0}), u32be(2), u32be(5), u32be(6)});
    // Order: entries, pairs, then the table A lists (an empty inner list, then one holding
    // tableA). Next come the table B lists (one inner list of two), a value list, four block
    // values 10 to 13 and three last values 20 to 22.
    const Bytes stored = concat({head, u32be(1), six, u32be(1), pair, u32be(2), u32be(0), u32be(1), tableA, u32be(1),
                                 u32be(2), tableB, tableB, f64List({4.0}), f64Run(4, 10.0), f64Run(3, 20.0),
                                 kNoTrailing});
    const auto back = readsAndRewrites<VirtualSynthGroupBData>(stored);
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_EQ(back.entries[0].bytes[1], 0xFF);
    EXPECT_EQ(back.entries[0].words[2], 3u);
    ASSERT_EQ(back.tablesA.size(), 2u);
    EXPECT_TRUE(back.tablesA[0].empty());
    ASSERT_EQ(back.tablesA[1].size(), 1u);
    EXPECT_EQ(back.tablesA[1][0].ids, std::vector<std::int32_t>{-1});
    EXPECT_EQ(back.tablesA[1][0].lists[1], std::vector<double>{2.0});
    ASSERT_EQ(back.tablesB[0].size(), 2u);
    EXPECT_EQ(back.tablesB[0][1].moreIds, (std::vector<std::int32_t>{5, 6}));
    EXPECT_EQ(back.block.values[3], 13.0);
    EXPECT_EQ(back.lastValues[2], 22.0);

    // One empty inner list is written as the counts 1 and 0.
    VirtualSynthGroupBData record;
    record.revisionInfo = RevisionInfo(5, 5, 5);
    record.tablesA.resize(1);
    const Bytes out = writeOf(record);
    // Bytes 11 to 18 follow the 3 revision bytes and the zero counts of entries and pairs.
    EXPECT_EQ(Bytes(out.begin() + 3 + 8, out.begin() + 3 + 16), concat({u32be(1), u32be(0)}));

    // Data ending inside a table B entry's last list.
    const Bytes cut(stored.begin(), stored.begin() + (stored.size() - 4 - 56 - 12 - 6));
    // The cut removes the trailing count, the 56 bytes of seven f64s, the 12-byte value list and 6
    // more bytes. That leaves the last table B entry's id list with its count 2 and two bytes of
    // id 5.
    for (bool direct : {true, false}) {
        VirtualSynthGroupBData partial;
        EXPECT_EQ(readInto(partial, cut, direct).code, kTruncated);
    }
}

// ---------------------------------------------------------------------------
// Synthesizer module chips

TEST(Qv6417DdsDllSettingsRecord, FlagsBytesAndEntries) {
    // Eleven single bytes of flags and values; a flag byte of 05 reads as true.
    const Bytes flagsAndBytes = hex("05 00 FF 01 80 00 7F 00 01 01 00");
    // An entry with every count zero: one f64 list count, three byte-list counts and a count of
    // further byte lists, 20 bytes.
    const Bytes emptyEntry = Bytes(20, 0);
    // Three byte lists (0A 0B, empty, FF), then a count of 2 further byte lists (empty, 33).
    const Bytes entry = concat({f64List({1.0}), hex("00 00 00 02 0A 0B"), u32be(0), hex("00 00 00 01 FF"),
                                u32be(2), hex("00 00 00 00"), hex("00 00 00 01 33")});
    const Bytes stored = concat({kRev1, flagsAndBytes, u32be(2), emptyEntry, entry, f64List({2.0}), f64List({}),
                                 f64be(3.0), f64be(4.0), storedTime(-1, 2), kNoTrailing});
    Qv6417DdsDllSettings record;
    ASSERT_EQ(readInto(record, stored).code, 0);
    EXPECT_TRUE(record.data.flag0);
    EXPECT_EQ(record.data.byte0, 0xFF);
    EXPECT_EQ(record.data.byte1, 0x80);
    EXPECT_EQ(record.data.byte2, 0x7F);
    EXPECT_FALSE(record.data.flag6);
    ASSERT_EQ(record.data.entries.size(), 2u);
    EXPECT_EQ(record.data.entries[1].byteLists[0], hex("0A 0B"));
    EXPECT_EQ(record.data.entries[1].byteLists[2], hex("FF"));
    ASSERT_EQ(record.data.entries[1].moreByteLists.size(), 2u);
    EXPECT_EQ(record.data.entries[1].moreByteLists[1], hex("33"));
    EXPECT_EQ(record.second, 4.0);
    EXPECT_EQ(record.timeStamp, qv::cmn::AbsTime(-1, 2));
    Bytes expected = stored;
    // Offset 3 is the first byte after the revision.
    expected[3] = 0x01;  // the flag 0x05
    EXPECT_EQ(writeOf(record), expected);
    // The written form, with 01 in place of 05, round-trips on both reader paths.
    EXPECT_EQ(readsAndRewrites<Qv6417DdsDllSettings>(expected).data.entries.size(), 2u);
}

TEST(Qv6417FrequencyPlanRecord, SixteenBitListAndMatrix) {
    Qv6417FrequencyPlan record;
    record.revisionInfo = RevisionInfo(1, 1, 1);
    record.plan.settings = {0x1234};
    // Empty lists and an empty matrix still write their counts: one for the frequencies and two
    // dimensions for the matrix. Each 16-bit setting takes two bytes.
    EXPECT_EQ(writeOf(record), concat({kRev1, u32be(0), u32be(1), hex("12 34"), u32be(0), u32be(0), kNoTrailing}));
    record.plan.frequencies = {1.0};
    record.plan.matrix = {{1, 2, 3}, {4, 5, 6}};
    const Bytes stored = writeOf(record);
    // The 2 x 3 matrix is written as 2, 3 and then its values row by row, 1 to 6.
    EXPECT_EQ(stored, concat({kRev1, f64List({1.0}), u32be(1), hex("12 34"), u32be(2), u32be(3), f64Run(6),
                              kNoTrailing}));
    const auto back = readsAndRewrites<Qv6417FrequencyPlan>(stored);
    EXPECT_EQ(back.plan.settings, std::vector<std::uint16_t>{0x1234});
    EXPECT_EQ(back.plan.matrix, record.plan.matrix);
}

TEST(SynthesizerChipRecords, Lmx2592AndHmc703) {
    // An f64, a list, two f64s, two single bytes and a second list.
    const Bytes lmxEntry =
        concat({f64be(1.0), f64List({2.0}), f64be(3.0), f64be(4.0), hex("FF 00"), f64List({5.0, 6.0})});
    // After the single entry come a value, a time stamp and three f64s 8, 9, 10 held in block.
    const Bytes lmx = concat({kRev1, u32be(1), lmxEntry, f64be(7.0), storedTime(1, 2), f64Run(3, 8.0),
                              kNoTrailing});
    const auto table = readsAndRewrites<Lmx2592ConfigTable>(lmx);
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].byte0, 0xFF);
    EXPECT_EQ(table.entries[0].moreValues, (std::vector<double>{5.0, 6.0}));
    EXPECT_EQ(table.value, 7.0);
    EXPECT_EQ(table.block.values[2], 10.0);

    // An f64 and eight single bytes: 16 bytes per entry.
    const Bytes hmcEntry = concat({f64be(2.5), hex("01 02 03 04 05 06 07 FF")});
    ASSERT_EQ(hmcEntry.size(), 16u);
    const auto settings = readsAndRewrites<Hmc703Settings>(concat({kRev1, u32be(2), hmcEntry, hmcEntry, kNoTrailing}));
    ASSERT_EQ(settings.entries.size(), 2u);
    EXPECT_EQ(settings.entries[1].bytes[7], 0xFF);
    EXPECT_EQ(settings.entries[1].bytes[0], 0x01);
    // A count of entries the data cannot hold.
    Hmc703Settings hostile;
    // 0x10000000 entries of 16 bytes would need 2^32 bytes while only one entry follows, so the
    // read ends as truncated.
    EXPECT_EQ(deserializeCode(concat({kRev1, u32be(0x10000000), hmcEntry, kNoTrailing}), hostile), kTruncated);
}

// ---------------------------------------------------------------------------
// IF offsets map and signal path delay

TEST(IfOffsetsMapRecord, EntriesAndSubEntries) {
    // 20 bytes: two f64s and an empty list.
    const Bytes sub = concat({f64be(1.0), f64be(2.0), f64List({})});
    ASSERT_EQ(sub.size(), 20u);
    // An entry with no sub-entries: 12 bytes.
    const Bytes bare = concat({f64be(3.0), u32be(0)});
    ASSERT_EQ(bare.size(), 12u);
    // Value 4 and two sub-entries; the second, written inline, is 5, 6 and the list {7.0}.
    const Bytes entry = concat({f64be(4.0), u32be(2), sub, f64be(5.0), f64be(6.0), f64List({7.0})});
    // Two entries, then the map's value, time stamp and trailing count.
    const Bytes stored = concat({kRev1, u32be(2), bare, entry, f64be(8.0), storedTime(3, 3), kNoTrailing});
    const auto back = readsAndRewrites<IfOffsetsMapConfigTable>(stored);
    ASSERT_EQ(back.map.entries.size(), 2u);
    EXPECT_TRUE(back.map.entries[0].subEntries.empty());
    ASSERT_EQ(back.map.entries[1].subEntries.size(), 2u);
    EXPECT_EQ(back.map.entries[1].subEntries[1].values, std::vector<double>{7.0});
    EXPECT_EQ(back.map.value, 8.0);

    // Ending inside a sub-entry's list.
    const Bytes cut(stored.begin(), stored.begin() + 3 + 4 + 12 + 8 + 4 + 20 + 16 + 4 + 3);
    // The cut passes the revision, count, bare entry, the second entry's value and sub count, its
    // first sub-entry and the two f64s of its second. It then stops 3 bytes into that sub-entry's
    // one listed value, after the list's count.
    for (bool direct : {true, false}) {
        IfOffsetsMapConfigTable record;
        EXPECT_EQ(readInto(record, cut, direct).code, kTruncated);
    }
}

TEST(SignalPathDelayRecord, ListsOfListsAndMatrixEncodedApart) {
    SignalPathDelayEntry entry;
    entry.value = 1.0;
    entry.lists = {{1.0}, {2.0, 3.0}};
    entry.matrix = {{4.0, 5.0}, {6.0, 7.0}};
    SignalPathDelay record;
    record.revisionInfo = RevisionInfo(1, 1, 1);
    record.data.firstIds = {1};
    // The second entry is default and is written as a zero value and four zero counts.
    record.data.entries = {entry, SignalPathDelayEntry()};
    const Bytes stored = writeOf(record);
    // The list of lists writes its outer count, then each inner list with its own count. The
    // matrix writes its row and column counts once, then all values 4 to 7 row by row. A final
    // zero count closes the entry.
    const Bytes expectedEntry = concat({f64be(1.0), u32be(2), f64List({1.0}), f64List({2.0, 3.0}), u32be(2),
                                        u32be(2), f64Run(4, 4.0), u32be(0)});
    const Bytes emptyEntry = concat({f64be(0.0), u32be(0), u32be(0), u32be(0), u32be(0)});
    // After the revision: one first id, a zero count, and a count of two entries.
    EXPECT_EQ(stored, concat({kRev1, u32be(1), u32be(1), u32be(0), u32be(2), expectedEntry, emptyEntry,
                              kNoTrailing}));
    const auto back = readsAndRewrites<SignalPathDelay>(stored);
    ASSERT_EQ(back.data.entries.size(), 2u);
    EXPECT_EQ(back.data.entries[0].lists, entry.lists);
    EXPECT_EQ(back.data.entries[0].matrix, entry.matrix);
}

}  // namespace
