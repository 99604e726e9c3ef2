/*
 * Tests the reflectometer measurement tables, configuration tables and coefficient records against
 * stored bytes built field by field with big-endian helpers. A typical test reads the bytes into a
 * fresh record with readInto, checks the decoded fields, then writes the record back with writeOf
 * and requires identical bytes. This pins field order and width in both directions. Loops over the
 * direct flag run both settings. Sizes of default-built records fix the width of each empty list,
 * text and time stamp, and cut or over-counted inputs must report kTruncated.
 */
#include <caldatac/reflectometer.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <string>

#include "reflectometerTestBytes.h"

namespace {

using namespace CalDataC;
using qvapal::tStatus;

// The error code expected from every cut-short or over-counted input in this file.
constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;

// ---------------------------------------------------------------------------
// Measurement tables

// Two identifier sets, one entry of four lists, the closing block, a time
// stamp and a trailing block.
Bytes fullMeasTable() {
    // In order: header 01 01 01, set 7 with uids 10 and 11, set 8 with none, one entry (2.5, then
    // lists of 1, 0, 2 and 1 values), and the closing 0.5, 0xFFFFFFFF and 3. Then come a 16-byte
    // time stamp with seconds -2, and a block of length 2.
    return concat({hex("01 01 01"), u32be(7), u32be(2), u32be(10), u32be(11),  // first set
                   u32be(8), u32be(0),                                         // second set
                   u32be(1), f64be(2.5), f64list({1.0}), f64list({}), f64list({2.0, 3.0}), f64list({-4.0}),
                   f64be(0.5), u32be(0xFFFFFFFF), u32be(3),  // closing block
                   storedTime(-2, 0x8000000000000000ull), u32be(2), hex("AB CD")});
}

TEST(ReflectometerCalMeasTables, EmptyIs59Bytes) {
    // 59 = 3 header + two empty identifier sets of 8 (id and zero count) + 4 entry count + 16
    // closing block + 16 time stamp + 4 trailing length.
    EXPECT_EQ(writeOf(AbsoluteReflectometerCalMeasTable()).size(), 59u);
    EXPECT_EQ(writeOf(RelativeReflectometerCalMeasTable()).size(), 59u);
    EXPECT_EQ(writeOf(TwoPortReflectometerCalMeasTable()).size(), 59u);
}

TEST(ReflectometerCalMeasTables, FieldsInStreamOrder) {
    const Bytes stored = fullMeasTable();
    AbsoluteReflectometerCalMeasTable table;
    ASSERT_EQ(readInto(table, stored).code, 0);
    EXPECT_EQ(table.firstUids.id, 7u);
    EXPECT_EQ(table.firstUids.uids, (std::vector<std::uint32_t>{10, 11}));
    EXPECT_EQ(table.secondUids.id, 8u);
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].value, 2.5);
    EXPECT_EQ(table.entries[0].first, std::vector<double>{1.0});
    EXPECT_TRUE(table.entries[0].second.empty());
    EXPECT_EQ(table.entries[0].third, (std::vector<double>{2.0, 3.0}));
    EXPECT_EQ(table.entries[0].fourth, std::vector<double>{-4.0});
    EXPECT_EQ(table.closing.value, 0.5);
    EXPECT_EQ(table.closing.first, 0xFFFFFFFFu);
    EXPECT_EQ(table.closing.second, 3u);
    EXPECT_EQ(table.timestamp.seconds(), -2);
    EXPECT_EQ(table.timestamp.fraction(), 0x8000000000000000ull);
    EXPECT_EQ(table.trailingBytes, hex("AB CD"));

}

TEST(ReflectometerCalMeasTables, TwoPortEntriesCarryReceiverCascadeStates) {
    // Same frame as fullMeasTable, with zeros(16) for two empty identifier sets. Each two-port
    // entry carries six lists: two of its own and two per receiver cascade state.
    const Bytes stored = concat({hex("01 01 01"), zeros(16), u32be(1), f64be(2.5), f64list({1.0}), f64list({}),
                                 f64list({2.0, 3.0}), f64list({-4.0}), f64list({}), f64list({6.0}), f64be(0.5),
                                 u32be(1), u32be(2), storedTime(3, 4), u32be(1), hex("EE")});
    for (bool direct : {true, false}) {
        TwoPortReflectometerCalMeasTable twoPort;
        ASSERT_EQ(readInto(twoPort, stored, direct).code, 0);
        ASSERT_EQ(twoPort.entries.size(), 1u);
        EXPECT_EQ(twoPort.entries[0].value, 2.5);
        EXPECT_EQ(twoPort.entries[0].first, std::vector<double>{1.0});
        EXPECT_TRUE(twoPort.entries[0].second.empty());
        EXPECT_EQ(twoPort.entries[0].firstStates.first, (std::vector<double>{2.0, 3.0}));
        EXPECT_EQ(twoPort.entries[0].firstStates.second, std::vector<double>{-4.0});
        EXPECT_TRUE(twoPort.entries[0].secondStates.first.empty());
        EXPECT_EQ(twoPort.entries[0].secondStates.second, std::vector<double>{6.0});
        EXPECT_EQ(twoPort.closing.second, 2u);
        EXPECT_EQ(writeOf(twoPort), stored);
    }
    // An empty two-port entry is 8 for its value plus six 4-byte list counts, 32 bytes. The plain
    // entry has four lists, 8 + 16 = 24.
    EXPECT_EQ(written([](tDataWriter& w, tStatus& s) { writeStructure(TwoPortReflectometerCalMeasEntry(), w, s); }).size(),
              32u);
    EXPECT_EQ(written([](tDataWriter& w, tStatus& s) { writeStructure(ReflectometerCalMeasEntry(), w, s); }).size(), 24u);
}

TEST(ReflectometerCalMeasTables, AbsoluteAndRelativeShareTheirLayout) {
    // Two entries, one with all lists empty, are rewritten unchanged by both classes. That holds
    // only if the absolute and relative tables keep the same field order.
    const Bytes stored = concat({hex("01 01 01"), u32be(0), u32be(0), u32be(0), u32be(0), u32be(2),
                     f64be(1.0), f64list({}), f64list({}), f64list({}), f64list({}),
                     f64be(-1.0), f64list({5.0}), f64list({6.0}), f64list({7.0, 8.0}), f64list({9.0}),
                     f64be(0.0), u32be(0), u32be(0), storedTime(1, 2), u32be(0)});
    for (bool direct : {true, false}) {
        EXPECT_EQ(rewritten<AbsoluteReflectometerCalMeasTable>(stored, direct), stored);
        EXPECT_EQ(rewritten<RelativeReflectometerCalMeasTable>(stored, direct), stored);
    }
    EXPECT_EQ(rewritten<RelativeReflectometerCalMeasTable>(fullMeasTable()), fullMeasTable());
}

TEST(ReflectometerCalMeasTables, ShortEntriesAreTruncated) {
    // Header and two empty identifier sets, so an entry count comes next.
    const Bytes head = concat({hex("01 01 01"), u32be(0), u32be(0), u32be(0), u32be(0)});
    const Bytes entry = concat({f64be(1.0), f64list({1.0}), f64list({}), f64list({2.0}), f64list({})});
    // A count of 3 followed by two entries and nothing else.
    const Bytes threeOfTwo = concat({head, u32be(3), entry, entry});
    // Cut inside the second receiver cascade states of the entry.
    const Bytes insideStates = concat({head, u32be(1), f64be(1.0), f64list({}), f64list({}), f64list({}), u32be(1)});
    // For both table classes and both flag settings, each input must end as short data. The first
    // claims three entries but holds two. The second stops right after a list count of one.
    for (const Bytes& stored : {threeOfTwo, insideStates}) {
        for (bool direct : {true, false}) {
            AbsoluteReflectometerCalMeasTable absolute;
            EXPECT_EQ(readInto(absolute, stored, direct).code, kTruncated);
            TwoPortReflectometerCalMeasTable twoPort;
            EXPECT_EQ(readInto(twoPort, stored, direct).code, kTruncated);
        }
    }
    // The receiver cascade states on their own end their short data.
    TwoPortReflectometerCalMeasTableReceiverCascadeStates states;
    // The second list announces two values but holds one. With both lists complete the next read
    // succeeds.
    EXPECT_EQ(deserializeCode(concat({f64list({1.0}), u32be(2), f64be(1.0)}), states), kTruncated);
    EXPECT_EQ(deserializeCode(concat({f64list({1.0}), f64list({2.0})}), states), 0);
    EXPECT_EQ(states.second, std::vector<double>{2.0});
    EXPECT_STREQ(states.getClassName(), "TwoPortReflectometerCalMeasTableReceiverCascadeStates");
}

// ---------------------------------------------------------------------------
// Configuration tables

TEST(ReflectometerCalConfigTables, EmptySizesAndSingleFloat) {
    EXPECT_EQ(writeOf(AbsoluteReflectometerCalConfigTable()).size(), 43u);
    EXPECT_EQ(writeOf(RelativeReflectometerCalConfigTable()).size(), 43u);
    // 47 = 3 header + 4 identifier-set count + 4 text-list count + 8 value + 4 entry count + 4
    // list count + 16 time stamp + 4 trailing length.
    EXPECT_EQ(writeOf(TwoPortReflectometerCalConfigTable()).size(), 47u);

    AbsoluteReflectometerCalConfigTable table;
    table.value = 1.5f;
    const Bytes out = writeOf(table);
    // The float follows 3 + 4 + 4 + 4 (empty text) + 4 (entry count) = 19 bytes and is written as
    // single precision: 1.5f is 3F C0 00 00.
    EXPECT_EQ(Bytes(out.begin() + 19, out.begin() + 23), hex("3F C0 00 00"));
}

TEST(ReflectometerCalConfigTables, AbsoluteEntryInStreamOrder) {
    // Each matrix is a row count, a column count, then its values row by row. The last one has two
    // rows of zero columns, so it decodes to two empty rows.
    const Bytes entry = concat({f64be(1.0), f64list({2.0}),
                                u32be(1), u32be(1), f64be(3.0), f64be(-3.0),  // first complex matrix
                                f64list({4.0}),
                                u32be(0), u32be(0),                           // second complex matrix
                                u32be(2), u32be(1), f64be(5.0), f64be(6.0),   // first real matrix
                                u32be(2), u32be(0)});                         // rows without values
    const Bytes stored = concat({hex("01 01 01"), u32be(9), u32be(0), storedText("abs"), u32be(1), entry,
                                 f32be(0.25f), storedTime(5, 6), u32be(0)});
    AbsoluteReflectometerCalConfigTable table;
    ASSERT_EQ(readInto(table, stored).code, 0);
    EXPECT_EQ(str(table.text), "abs");
    ASSERT_EQ(table.entries.size(), 1u);
    const auto& matrices = table.entries[0].matrices;
    EXPECT_EQ(matrices.firstComplex[0][0], std::complex<double>(3.0, -3.0));
    EXPECT_EQ(matrices.values, std::vector<double>{4.0});
    EXPECT_TRUE(matrices.secondComplex.empty());
    EXPECT_EQ(matrices.firstReal, (std::vector<std::vector<double>>{{5.0}, {6.0}}));
    EXPECT_EQ(matrices.secondReal.size(), 2u);
    EXPECT_EQ(table.value, 0.25f);
    EXPECT_EQ(writeOf(table), stored);
    // An empty entry is 8 value + 4 list count + four matrices of 8 bytes (rows and columns) + 4
    // for the values list = 48.
    EXPECT_EQ(written([](tDataWriter& w, tStatus& s) { writeStructure(AbsoluteReflectometerCalConfigEntry(), w, s); })
                  .size(),
              48u);
}

TEST(ReflectometerCalConfigTables, RelativeBandsAndItems) {
    // An item is a text, a 1 by 2 matrix of four doubles, a complex list of one pair, an empty
    // matrix and a 1 by 1 matrix holding 7.0.
    const Bytes item = concat({storedText("it"), u32be(1), u32be(2), f64be(1.0), f64be(2.0), f64be(3.0), f64be(4.0),
                               complexList({5.0, 6.0}), u32be(0), u32be(0), u32be(1), u32be(1), f64be(7.0)});
    const Bytes band = concat({f64be(8.0), f64list({9.0}), u32be(2), item, item});
    const Bytes stored = concat({hex("01 01 01"), u32be(0), u32be(0), storedText(""), u32be(1), band, f32be(-1.0f),
                                 storedTime(0, 0), u32be(1), hex("EE")});
    for (bool direct : {true, false}) {
        RelativeReflectometerCalConfigTable table;
        ASSERT_EQ(readInto(table, stored, direct).code, 0);
        ASSERT_EQ(table.bands.size(), 1u);
        EXPECT_EQ(table.bands[0].value, 8.0);
        ASSERT_EQ(table.bands[0].items.size(), 2u);
        EXPECT_EQ(str(table.bands[0].items[1].text), "it");
        EXPECT_EQ(table.bands[0].items[1].complexValues[0], std::complex<double>(5.0, 6.0));
        EXPECT_EQ(table.bands[0].items[1].secondReal[0][0], 7.0);
        EXPECT_EQ(writeOf(table), stored);
    }
    // Sizes of an empty band and an empty item.
    EXPECT_EQ(written([](tDataWriter& w, tStatus& s) { RelativeReflectometerCalConfigTableBand().writeFields(w, s); })
                  .size(),
              16u);
    // An empty item is 4 for its text, 8 per matrix for its three matrices' counts and 4 for its
    // complex list, 32 bytes. The empty band above is 8 + 4 + 4 = 16.
    EXPECT_EQ(written([](tDataWriter& w, tStatus& s) { writeStructure(RelativeReflectometerCalConfigBandItem(), w, s); })
                  .size(),
              32u);
    // A band read on its own reports its short data; cut inside an item.
    RelativeReflectometerCalConfigTableBand alone;
    // Dropping 5 bytes cuts into the second item's final 7.0.
    EXPECT_EQ(deserializeCode(Bytes(band.begin(), band.end() - 5), alone), kTruncated);
    EXPECT_EQ(deserializeCode(band, alone), 0);
    EXPECT_STREQ(alone.getClassName(), "RelativeReflectometerCalConfigTableBand");
    // 3 header + 8 for two fields + 4 empty text + 4 band count + 20 band head (8 value, 12 for
    // the one-value list) + 4 item count + 10. The last 10 stop after the 6-byte "it" and one
    // matrix count.
    const Bytes cutInItem(stored.begin(), stored.begin() + 3 + 8 + 4 + 4 + 20 + 4 + 10);
    RelativeReflectometerCalConfigTable table;
    EXPECT_EQ(readInto(table, cutInItem).code, kTruncated);
}

Bytes gridCell(double v) {
    // A cell holds a complex list with the pair (v, -v), an empty complex list, a 1 by 1 matrix
    // holding v, and an empty matrix.
    return concat({complexList({v, -v}), complexList({}), u32be(1), u32be(1), f64be(v), u32be(0), u32be(0)});
}

TEST(ReflectometerCalConfigTables, TwoPortGridOfCells) {
    // The 2 by 2 grid is stored row by row, so cells[1][0] is cell 3 and cells[1][1] is cell 4.
    const Bytes entry = concat({f64be(1.0), f64list({2.0}), u32be(2), u32be(2), gridCell(1), gridCell(2),
                                gridCell(3), gridCell(4)});
    const Bytes emptyRows = concat({f64be(0.0), f64list({}), u32be(2), u32be(0)});
    // Two identifier sets, with ids 1 and 2 and zero uids each (f64list({}) is just a zero count).
    // Then a list of texts "a" and "bc", value 3.5, two entries, a two-value list, a time stamp
    // and an empty trailing block.
    const Bytes stored = concat({hex("01 01 01"), u32be(2), u32be(1), f64list({}), u32be(2), u32be(0),
                                 u32be(2), storedText("a"), storedText("bc"), f64be(3.5), u32be(2), entry, emptyRows,
                                 f64list({4.0, 5.0}), storedTime(9, 9), u32be(0)});
    for (bool direct : {true, false}) {
        TwoPortReflectometerCalConfigTable table;
        ASSERT_EQ(readInto(table, stored, direct).code, 0);
        ASSERT_EQ(table.uids.size(), 2u);
        EXPECT_EQ(table.uids[0].id, 1u);
        EXPECT_EQ(table.uids[1].id, 2u);
        EXPECT_EQ(str(table.texts[1]), "bc");
        EXPECT_EQ(table.value, 3.5);
        ASSERT_EQ(table.entries.size(), 2u);
        ASSERT_EQ(table.entries[0].cells.size(), 2u);
        EXPECT_EQ(table.entries[0].cells[1][0].firstComplex[0], std::complex<double>(3.0, -3.0));
        EXPECT_EQ(table.entries[0].cells[1][1].firstReal[0][0], 4.0);
        EXPECT_EQ(table.entries[1].cells.size(), 2u);
        EXPECT_TRUE(table.entries[1].cells[0].empty());
        EXPECT_EQ(writeOf(table), stored);
    }
    // An empty grid entry is its value and three zero counts: list, rows and columns.
    EXPECT_EQ(written([](tDataWriter& w, tStatus& s) { writeStructure(TwoPortReflectometerCalConfigGridEntry(), w, s); }),
              concat({zeros(8), u32be(0), u32be(0), u32be(0)}));
    EXPECT_EQ(written([](tDataWriter& w, tStatus& s) { writeStructure(TwoPortReflectometerCalConfigGridCell(), w, s); })
                  .size(),
              24u);
    // Cut inside the last grid cell of the first entry.
    const std::size_t cellsEnd = 3 + 4 + 8 + 8 + 4 + 5 + 6 + 8 + 4 + entry.size();
    TwoPortReflectometerCalConfigTable table;
    // cellsEnd adds 3 header, 4 set count, two 8-byte sets, 4 text-list count, 5 and 6 for "a" and
    // "bc", 8 value and 4 entry count to the entry size. Cutting 3 bytes earlier lands inside the
    // last cell's final column count.
    EXPECT_EQ(readInto(table, Bytes(stored.begin(), stored.begin() + cellsEnd - 3)).code, kTruncated);
}

// ---------------------------------------------------------------------------
// Coefficient records

TEST(ReflectometerCalCoefficients, ByteBlockInItsOwnPosition) {
    // Each empty record is the header and two zero counts.
    EXPECT_EQ(writeOf(AbsoluteReflectometerCalCoefficients()), concat({hex("01 01 01"), zeros(8)}));
    EXPECT_EQ(writeOf(RelativeReflectometerCalCoefficients()), concat({hex("01 01 01"), zeros(8)}));
    RelativeReflectometerCalCoefficients relative;
    relative.revisionInfo = RevisionInfo(1, 1, 1);
    relative.trailingBytes = hex("AB CD");
    // In the relative record the block and its length follow the header, and the zero group count
    // comes last.
    EXPECT_EQ(writeOf(relative), hex("01 01 01 00 00 00 02 AB CD 00 00 00 00"));
    AbsoluteReflectometerCalCoefficients absolute;
    absolute.revisionInfo = RevisionInfo(1, 1, 1);
    absolute.trailingBytes = hex("AB CD");
    // In the absolute record the zero set count comes first, and the block closes the record.
    EXPECT_EQ(writeOf(absolute), hex("01 01 01 00 00 00 00 00 00 00 02 AB CD"));

    RelativeReflectometerCalCoefficients back;
    ASSERT_EQ(readInto(back, hex("01 01 01 00 00 00 02 AB CD 00 00 00 00")).code, 0);
    EXPECT_EQ(back.trailingBytes, hex("AB CD"));
    // A block length of 3 with 2 bytes left is short data.
    EXPECT_EQ(readInto(back, hex("01 01 01 00 00 00 03 AB CD")).code, kTruncated);
}

TEST(ReflectometerCalCoefficients, AbsoluteSetsOfEntries) {
    const Bytes set = concat({u32be(1), f64be(1.0), f64list({2.0}), complexList({3.0, 4.0}), storedText("s"),
                              f64be(5.0), storedTime(6, 7)});
    // Two sets: the second is all zero counts, a zero value and a zero time stamp. The record's
    // empty trailing block follows.
    const Bytes stored = concat({hex("01 01 01"), u32be(2), set, u32be(0), u32be(0), f64be(0), zeros(16), u32be(0)});
    AbsoluteReflectometerCalCoefficients record;
    ASSERT_EQ(readInto(record, stored).code, 0);
    ASSERT_EQ(record.sets.size(), 2u);
    EXPECT_EQ(record.sets[0].entries[0].complexValues[0], std::complex<double>(3.0, 4.0));
    EXPECT_EQ(str(record.sets[0].text), "s");
    EXPECT_EQ(record.sets[0].timestamp.fraction(), 7u);
    EXPECT_EQ(writeOf(record), stored);
    // An empty set is 4 entry count + 4 text + 8 value + 16 time stamp = 32.
    EXPECT_EQ(written([](tDataWriter& w, tStatus& s) { writeStructure(AbsoluteReflectometerCalCoefficientSet(), w, s); })
                  .size(),
              32u);
}

TEST(ReflectometerCalCoefficients, RelativeTermsWithThreeDimensionalArrays) {
    RelativeReflectometerCalCoefficientTerm term;
    term.value = 1.0;
    // array[0][b][c] holds (b + 1, c + 1), so its extents are 1, 2 and 3.
    term.array = {{{{1, 1}, {1, 2}, {1, 3}}, {{2, 1}, {2, 2}, {2, 3}}}};
    // The value and three zero 4-byte fields come first. Then come the extents 1, 2, 3 and six
    // complex values, with the last index changing fastest.
    Bytes expected = concat({f64be(1.0), u32be(0), u32be(0), u32be(0), u32be(1), u32be(2), u32be(3)});
    for (double re : {1.0, 2.0})
        for (double im : {1.0, 2.0, 3.0}) expected = concat({expected, f64be(re), f64be(im)});
    EXPECT_EQ(written([&](tDataWriter& w, tStatus& s) { writeStructure(term, w, s); }), expected);

    RelativeReflectometerCalCoefficientTerm twoEmpty;
    // Two empty outer elements are written as extents 2, 0, 0 and read back with outer size 2. A
    // default term likewise writes three extents, 8 + 12 + 12 = 32.
    twoEmpty.array = {{}, {}};
    EXPECT_EQ(written([&](tDataWriter& w, tStatus& s) { writeStructure(twoEmpty, w, s); }),
              concat({zeros(8), u32be(0), u32be(0), u32be(0), u32be(2), u32be(0), u32be(0)}));
    EXPECT_EQ(written([](tDataWriter& w, tStatus& s) { writeStructure(RelativeReflectometerCalCoefficientTerm(), w, s); })
                  .size(),
              32u);
    // An empty group is 4 text + 4 text-list count + 4 term count + 8 value + 16 time stamp = 36.
    EXPECT_EQ(written([](tDataWriter& w, tStatus& s) { writeStructure(RelativeReflectometerCalCoefficientGroup(), w, s); })
                  .size(),
              36u);

    const Bytes group = concat({storedText("g"), u32be(1), storedText("t"), u32be(2), expected,
                                concat({zeros(8), u32be(0), u32be(0), u32be(0), u32be(2), u32be(0), u32be(0)}),
                                f64be(2.0), storedTime(3, 4)});
    // The one-byte block 77 with its length precedes the group count, as in the relative layout
    // above.
    const Bytes stored = concat({hex("01 01 01"), u32be(1), hex("77"), u32be(1), group});
    for (bool direct : {true, false}) {
        RelativeReflectometerCalCoefficients record;
        ASSERT_EQ(readInto(record, stored, direct).code, 0);
        ASSERT_EQ(record.groups.size(), 1u);
        ASSERT_EQ(record.groups[0].terms.size(), 2u);
        EXPECT_EQ(record.groups[0].terms[0].array[0][1][2], std::complex<double>(2.0, 3.0));
        EXPECT_EQ(record.groups[0].terms[1].array.size(), 2u);
        EXPECT_EQ(writeOf(record), stored);
    }
    // Cut inside the array, and inside the group's time stamp.
    for (std::size_t cut : {std::size_t{3 + 5 + 4 + 5 + 5 + 4 + 40}, stored.size() - 3}) {
        // The first cut is 66 bytes: 30 up to the first term, its 32-byte head, and 4 bytes into
        // its first value. The second drops the time stamp's last 3 bytes.
        RelativeReflectometerCalCoefficients record;
        EXPECT_EQ(readInto(record, Bytes(stored.begin(), stored.begin() + cut)).code, kTruncated);
    }
}

// ---------------------------------------------------------------------------
// Counts read from flash

TEST(ReflectometerCounts, HostileCountsAreRefusedAsShortData) {
    // A count of 0xFFFFFFFF followed by only 64 zero bytes cannot be met.
    const Bytes huge = hex("FF FF FF FF");
    const Bytes pad(64, 0);
    // Each prefix is valid up to the oversized counts: the entry count, the grid's rows and
    // columns, the item count, and the array's first two extents.
    const std::vector<HostileCount> cases = {
        hostile<TwoPortReflectometerCalMeasTable>("measurement entries",
                                                  concat({hex("01 01 01"), zeros(16), huge, pad})),
        hostile<TwoPortReflectometerCalConfigTable>(
            "grid of cells", concat({hex("01 01 01"), u32be(0), u32be(0), f64be(0), u32be(1), f64be(0),
                                     u32be(0), huge, huge, pad})),
        hostile<RelativeReflectometerCalConfigTable>(
            "band items",
            concat({hex("01 01 01"), zeros(8), u32be(0), u32be(1), f64be(0), u32be(0), huge, pad})),
        hostile<RelativeReflectometerCalCoefficients>(
            "3-D array", concat({hex("01 01 01"), u32be(0), u32be(1), u32be(0), u32be(0), u32be(1), f64be(0),
                                 u32be(0), u32be(0), u32be(0), huge, huge, hex("00 00 00 01"), pad})),
    };
    expectHostileCountsTruncated(cases);
}

}  // namespace
