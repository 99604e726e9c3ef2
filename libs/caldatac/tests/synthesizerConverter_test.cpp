// Layouts of the common-mode, converter-component, ADC input-buffer current
// and predistortion records.
#include <caldatac/synthesizerConverter.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include "recordTestSupport.h"
#include "synthesizerTestBytes.h"

namespace {

using namespace CalDataC;

// Short name for the error code that short data must produce.
constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;

// Three header bytes used by every record here.
const Bytes kRev1 = hex("01 01 01");
// A zero count of trailing bytes, which closes each record.
const Bytes kNoTrailing = u32be(0);

// ---------------------------------------------------------------------------
// Common-mode records

TEST(CommonModeRecords, DacDataKeepsItsByteAsStored) {
    // 3 + 6 doubles (48) + the setting byte + the closing count = 56.
    const Bytes stored = concat({kRev1, f64Run(6), hex("FF"), kNoTrailing});
    ASSERT_EQ(stored.size(), 56u);
    const auto back = readsAndRewrites<CommonModeDacData>(stored);
    EXPECT_EQ(back.values[0], 1.0);
    EXPECT_EQ(back.values[5], 6.0);
    // Unlike a flag, the setting byte 0xFF is kept as stored.
    EXPECT_EQ(back.setting, 0xFF);
}

TEST(CommonModeRecords, IqOutDataAndPotentiometerInStreamOrder) {
    // Seven doubles, two u32 fields, then a trailing count of 2 followed by AB CD.
    const Bytes iqOut = concat({kRev1, f64Run(7), u32be(0x01020304), u32be(0xFFFFFFFF), hex("00 00 00 02 AB CD")});
    const auto out = readsAndRewrites<CommonModeIqOutData>(iqOut);
    EXPECT_EQ(out.values[6], 7.0);
    EXPECT_EQ(out.first, 0x01020304u);
    EXPECT_EQ(out.second, 0xFFFFFFFFu);
    EXPECT_EQ(out.trailingBytes, hex("AB CD"));

    // f64Run(4, 10.0) gives 10, 11, 12, 13, so values[3] reads as 13.
    const Bytes potentiometer = concat({kRev1, f64Run(4, 10.0), u32be(9), kNoTrailing});
    const auto element = readsAndRewrites<DigitalPotentiometerCommonModeElement>(potentiometer);
    EXPECT_EQ(element.element.values[3], 13.0);
    EXPECT_EQ(element.element.setting, 9u);
}

TEST(CommonModeRecords, Dac38J84FlagIsWrittenAsOneAndValuesStaySinglePrecision) {
    const float third = 1.0f / 3.0f;
    // 3 + three floats (12) + flag byte + one float + closing count = 24; the flag sits at offset
    // 15.
    const Bytes stored = concat({kRev1, f32be(0.5f), f32be(third), f32be(-2.0f), hex("02"), f32be(7.25f), kNoTrailing});
    ASSERT_EQ(stored.size(), 24u);
    Dac38J84Component record;
    ASSERT_EQ(readInto(record, stored).code, 0);
    // The value is compared as a float, so it must pass through with single precision and no
    // widening loss.
    EXPECT_EQ(record.configuration.levels.values[1], third);
    EXPECT_TRUE(record.configuration.flag.enabled);
    EXPECT_EQ(record.configuration.flag.value, 7.25f);
    Bytes expected = stored;
    // The stored flag byte 02 is expected back as 01.
    expected[15] = 0x01;
    EXPECT_EQ(writeOf(record), expected);
}

TEST(CommonModeRecords, IqInDataListsInStreamOrder) {
    // Three entries of a double and a flag byte, 9 bytes each; the flags are 00, 02 and 01.
    const Bytes triple = concat({f64be(1.0), hex("00"), f64be(2.0), hex("02"), f64be(3.0), hex("01")});
    ASSERT_EQ(triple.size(), 27u);
    // A value list of count and two doubles (20 bytes), then two more doubles (16); the second of
    // these is the field named second.
    const Bytes valueList = concat({f64List({4.0, 5.0}), f64be(6.0), f64be(7.0)});
    ASSERT_EQ(valueList.size(), 20u + 16u);
    // One triple, ids 11 and 12, one value list, five doubles from 20 up, the u32 values 3 and 4,
    // then the closing count.
    const Bytes stored = concat({kRev1, u32be(1), triple, u32be(2), u32be(11), u32be(12), u32be(1), valueList,
                                 f64Run(5, 20.0), u32be(3), u32be(4), kNoTrailing});
    CommonModeIqInData record;
    ASSERT_EQ(readInto(record, stored).code, 0);
    ASSERT_EQ(record.triples.size(), 1u);
    EXPECT_FALSE(record.triples[0].entries[0].flag);
    EXPECT_TRUE(record.triples[0].entries[1].flag);
    EXPECT_EQ(record.triples[0].entries[2].value, 3.0);
    EXPECT_EQ(record.ids, (std::vector<std::uint32_t>{11, 12}));
    ASSERT_EQ(record.valueLists.size(), 1u);
    EXPECT_EQ(record.valueLists[0].values, (std::vector<double>{4.0, 5.0}));
    EXPECT_EQ(record.valueLists[0].second, 7.0);
    EXPECT_EQ(record.values[4], 24.0);
    EXPECT_EQ(record.second, 4u);
    Bytes expected = stored;
    // 3 header + 4 count + 9 for the first entry + 8 for the second value = offset 24.
    expected[3 + 4 + 17] = 0x01;  // the second flag
    EXPECT_EQ(writeOf(record), expected);
}

TEST(CommonModeRecords, CountsTheDataCannotHoldAreTruncated) {
    // One triple announced per 27 bytes: two announced, one present.
    const Bytes triple = concat({f64be(1.0), hex("01"), f64be(2.0), hex("01"), f64be(3.0), hex("01")});
    // Cases: a count of 2 with one triple's worth of data, a count of 0xFFFFFFFF, and 0x10000000
    // value lists after two zero counts with only 64 bytes behind them.
    for (const Bytes& stored : {concat({kRev1, u32be(2), triple}), concat({kRev1, u32be(0xFFFFFFFF), triple}),
                                concat({kRev1, u32be(0), u32be(0), u32be(0x10000000), Bytes(64, 0)})}) {
        // Both reading modes must refuse each case with the truncation code.
        for (bool direct : {true, false}) {
            CommonModeIqInData record;
            EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
        }
    }
}

TEST(CommonModeRecords, IqCommonModeTableElementSizes) {
    IqCommonModeTableElement element;
    element.values = {1.0, 2.0};
    element.points.resize(3);
    element.points[2].first = 5.0;
    element.points[2].rest[4] = 6.0;
    IqCommonModeCalData record;
    record.revisionInfo = RevisionInfo(1, 1, 1);
    record.ids = {7};
    record.tables = {element, IqCommonModeTableElement()};
    record.value = 0.25;
    // A time stamp with a negative first part and only the top bit set in the second, to check
    // both survive the round trip.
    record.timeStamp = qv::cmn::AbsTime(-2, 0x8000000000000000ull);
    const Bytes bytes = writeOf(record);
    // 39 when empty, 4 for the id, 168 for the element, 8 for the empty one.
    ASSERT_EQ(bytes.size(), 39u + 4u + 168u + 8u);
    const Bytes tail = concat({f64be(0.25), storedTime(-2, 0x8000000000000000ull), kNoTrailing});
    // The record must end with the value, the time stamp and the closing count, in that order.
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - tail.size()));
    const auto back = readsAndRewrites<IqCommonModeCalData>(bytes);
    ASSERT_EQ(back.tables.size(), 2u);
    ASSERT_EQ(back.tables[0].points.size(), 3u);
    EXPECT_EQ(back.tables[0].points[2].rest[4], 6.0);
    EXPECT_EQ(back.timeStamp, record.timeStamp);
}

// ---------------------------------------------------------------------------
// ADC input-buffer current

Bytes bufferCurrentRecord(const Bytes& entries, std::uint32_t count) {
    // Header, two zero counts, the entry count, the entries, 1.5, a time stamp and the closing
    // count.
    return concat({kRev1, u32be(0), u32be(0), u32be(count), entries, f64be(1.5), storedTime(3, 4), kNoTrailing});
}

// An entry up to (not including) its matrix of value pairs.
Bytes entryHead() { return concat({f64be(1.0), f64be(2.0), u32be(0), u32be(0), u32be(0), u32be(0)}); }

TEST(AdcInputBufferCurrentRecord, MatrixOfValuePairs) {
    Bytes pairs;
    // Six pairs (i, -i) for i from 0 to 5, 16 bytes each, 96 in all.
    for (int i = 0; i < 6; ++i) pairs = concat({pairs, f64be(i), f64be(-i)});
    const Bytes twoByThree = concat({entryHead(), u32be(2), u32be(3), pairs});
    // The head is 32 bytes and the row and column counts add 8, hence 40 before the pairs.
    ASSERT_EQ(twoByThree.size(), 40u + 96u);
    const Bytes empty = concat({entryHead(), u32be(0), u32be(0)});
    // Two rows of zero columns must read as two empty rows, not as an empty matrix.
    const Bytes emptyRows = concat({entryHead(), u32be(2), u32be(0)});
    const auto back = readsAndRewrites<AdcInputBufferCurrentStructures>(
        bufferCurrentRecord(concat({twoByThree, empty, emptyRows}), 3));
    ASSERT_EQ(back.data.entries.size(), 3u);
    const auto& matrix = back.data.entries[0].pairs;
    ASSERT_EQ(matrix.size(), 2u);
    ASSERT_EQ(matrix[1].size(), 3u);
    // The pairs are stored row by row, so row 1, column 2 is the sixth pair, (5, -5).
    EXPECT_EQ(matrix[1][2].first, 5.0);
    EXPECT_EQ(matrix[1][2].second, -5.0);
    EXPECT_TRUE(back.data.entries[1].pairs.empty());
    ASSERT_EQ(back.data.entries[2].pairs.size(), 2u);
    EXPECT_TRUE(back.data.entries[2].pairs[0].empty());
    EXPECT_TRUE(back.data.entries[2].pairs[1].empty());
    EXPECT_EQ(back.data.value, 1.5);
    EXPECT_EQ(back.data.timeStamp, qv::cmn::AbsTime(3, 4));
}

TEST(AdcInputBufferCurrentRecord, ListsOfAnEntryAndShortMatrix) {
    // Two doubles, firstIds {5}, a second id list {6}, one list pair of {1.0} and an empty list,
    // values {9.0}, then a 0 by 0 matrix.
    const Bytes entry = concat({f64be(1.0), f64be(2.0), u32be(1), u32be(5), u32be(1), u32be(6), u32be(1),
                                f64List({1.0}), f64List({}), f64List({9.0}), u32be(0), u32be(0)});
    const auto back = readsAndRewrites<AdcInputBufferCurrentStructures>(bufferCurrentRecord(entry, 1));
    ASSERT_EQ(back.data.entries.size(), 1u);
    EXPECT_EQ(back.data.entries[0].firstIds, std::vector<std::uint32_t>{5});
    ASSERT_EQ(back.data.entries[0].listPairs.size(), 1u);
    EXPECT_EQ(back.data.entries[0].listPairs[0].first, std::vector<double>{1.0});
    EXPECT_EQ(back.data.entries[0].values, std::vector<double>{9.0});

    // The stream ends right after the row count of the matrix.
    const Bytes cut = concat({kRev1, u32be(0), u32be(0), u32be(1), entryHead(), u32be(2)});
    for (bool direct : {true, false}) {
        AdcInputBufferCurrentStructures record;
        EXPECT_EQ(readInto(record, cut, direct).code, kTruncated);
    }
}

// ---------------------------------------------------------------------------
// ADC predistortion

Bytes predistortionEntry(const Bytes& quadruples, std::uint32_t count, std::uint8_t closingByte) {
    // Two doubles, one id (3), a zero count, the quadruple count and quadruples, a list {4.0}, the
    // value 5.0, an empty list, then a closing group of three doubles from 6.0, a u32 of 9 and one
    // byte.
    return concat({f64be(1.0), f64be(2.0), u32be(1), u32be(3), u32be(0), u32be(count), quadruples, f64List({4.0}),
                   f64be(5.0), f64List({}), f64Run(3, 6.0), u32be(9), Bytes{closingByte}});
}

TEST(AdcPredistortionRecord, FullLayoutReadsAndWritesBack) {
    // A quadruple is four value lists; here the last holds 2.5 and 3.5.
    const Bytes quadruple = concat({f64List({}), f64List({1.5}), f64List({}), f64List({2.5, 3.5})});
    // Four cascades with no count ahead of them: (1, none), (2, {20}), (3, none), (4, none).
    const Bytes cascades = concat({u32be(1), u32be(0), u32be(2), u32be(1), u32be(20), u32be(3), u32be(0),
                                   u32be(4), u32be(0)});
    // Two entries, then two uids as three bytes each, 00 07 01 and FF FF 02, then the closing
    // count.
    const Bytes stored = concat({kRev1, cascades, u32be(2), predistortionEntry(quadruple, 1, 0xFF),
                                 predistortionEntry({}, 0, 0x00), u32be(2), hex("00 07 01 FF FF 02"), kNoTrailing});
    const auto back = readsAndRewrites<AdcPredistortionMeasData>(stored);
    EXPECT_EQ(back.cascades[1].id, 2u);
    EXPECT_EQ(back.cascades[1].uids, std::vector<std::uint32_t>{20});
    EXPECT_EQ(back.cascades[3].id, 4u);
    ASSERT_EQ(back.entries.size(), 2u);
    ASSERT_EQ(back.entries[0].quadruples.size(), 1u);
    EXPECT_EQ(back.entries[0].quadruples[0].lists[3], (std::vector<double>{2.5, 3.5}));
    EXPECT_EQ(back.entries[0].value, 5.0);
    EXPECT_EQ(back.entries[0].closing.values[2], 8.0);
    EXPECT_EQ(back.entries[0].closing.count, 9u);
    // The closing byte is kept as stored, 0xFF, not reduced to 1.
    EXPECT_EQ(back.entries[0].closing.setting, 0xFF);
    ASSERT_EQ(back.uids.size(), 2u);
    EXPECT_EQ(back.uids[1], Uid(0xFFFF, 2));
}

TEST(AdcPredistortionRecord, EntrySizes) {
    AdcPredistortionMeasData record;
    record.revisionInfo = RevisionInfo(1, 1, 1);
    record.entries.resize(1);
    // Empty record: 3 + 32 for four empty cascades + entry, uid and closing counts (12) = 47; an
    // empty entry is 16 + 16 for four zero counts + 8 + 4 + 24 + 4 + 1 = 73.
    EXPECT_EQ(writeOf(record).size(), 47u + 73u);
    record.entries[0].quadruples.resize(1);
    // An empty quadruple is four zero counts, 16 bytes.
    EXPECT_EQ(writeOf(record).size(), 47u + 73u + 16u);
}

TEST(AdcPredistortionRecord, DataEndingInsideACascadeOrAnEntry) {
    const Bytes entry = predistortionEntry({}, 0, 1);
    const Bytes stored = concat({kRev1, Bytes(32, 0), u32be(1), entry, u32be(0), kNoTrailing});
    AdcPredistortionMeasData whole;
    ASSERT_EQ(readInto(whole, stored).code, 0);
    // The lengths stop inside the first cascade, two bytes into the entry's quadruple count (16 +
    // 4 + 4 + 4 bytes precede it), and inside the uid count with the closing count gone.
    for (std::size_t length : {std::size_t{5}, std::size_t{3 + 32 + 4 + 30}, stored.size() - 5}) {
        SCOPED_TRACE(length);
        AdcPredistortionMeasData record;
        EXPECT_EQ(deserializeCode(Bytes(stored.begin(), stored.begin() + length), record), kTruncated);
    }
}

}  // namespace
