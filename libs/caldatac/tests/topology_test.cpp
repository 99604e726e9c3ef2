/*
 * Checks the stored byte layout of the topology record classes: each record is written with
 * writeOf and compared with hand-built bytes, then those bytes are read back with readInto, mostly
 * once with direct set and once without, and the fields compared. Every layout written here starts
 * with a three-byte header and ends with four zero bytes. Element lists are led by a big-endian
 * u32 count, and a Uid takes three bytes, a u16 then a u8. Further cases cut streams short, refuse
 * a revision header, and feed counts of 0xFFFFFFFF to check that reading stops with the truncation
 * code without large allocations.
 */
#include <caldatac/topology.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <string>

#include "recordTestSupport.h"

namespace {

using namespace CalDataC;
using qvapal::tStatus;

// Short name for the truncation code that most short-stream cases expect.
constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;

// ---------------------------------------------------------------------------
// RelatedComponent

TEST(RelatedComponentRecord, OneComponentIsFourteenBytes) {
    // Header 01 01 01, count 1, one component as u16 type 01 02 and u8 instance 03, then the
    // four-byte zero tail: 3 + 4 + 3 + 4 = 14 bytes.
    const Bytes stored = hex("01 01 01 00 00 00 01 01 02 03 00 00 00 00");
    RelatedComponent record;
    record.components.push_back(RelatedComponentData(0x0102, 3));
    EXPECT_EQ(writeOf(record), stored);
    // Both read paths, chosen by the flag passed to readInto, must give the same fields.
    for (bool direct : {true, false}) {
        RelatedComponent back;
        ASSERT_EQ(readInto(back, stored, direct).code, 0);
        ASSERT_EQ(back.components.size(), 1u);
        EXPECT_EQ(back.components[0].type, 0x0102);
        EXPECT_EQ(back.components[0].instance, 3);
    }
    EXPECT_STREQ(RelatedComponentData().getClassName(), "RelatedComponentData");
}

TEST(RelatedComponentRecord, LastComponentWithoutItsInstance) {
    // Two components announced, the second lacks its instance byte.
    const Bytes stored = hex("01 01 01 00 00 00 02 01 02 03 00 05");
    // The first component 01 02 03 reads whole; the second has only its type 00 05, so the missing
    // instance byte ends the read.
    for (bool direct : {true, false}) {
        RelatedComponent record;
        EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
        // A failed read leaves trailingBytes untouched, so nothing past the break is kept as a
        // tail.
        EXPECT_TRUE(record.trailingBytes.empty());
    }
    RelatedComponent viaSlot;
    // deserializeCode takes the other entry point and must report the same code.
    EXPECT_EQ(deserializeCode(stored, viaSlot), kTruncated);
    // The element class ends its own short read.
    RelatedComponentData element;
    EXPECT_EQ(readInto(element, hex("00 05")).code, kTruncated);
    // The type read before the break stays in the element: 00 05 gives 5.
    EXPECT_EQ(element.type, 5);
    EXPECT_EQ(deserializeCode(hex("00 05"), element), kTruncated);
}

// ---------------------------------------------------------------------------
// BasecardCal

TEST(BasecardCalRecord, Is35BytesAndKeepsItsOwnHeaderOnWriting) {
    BasecardCal record;
    // integer0 of -1 is stored as FF FF FF FF, and real0 of 1.0 as 3F F0 followed by six zero
    // bytes.
    record.data.integer0 = -1;
    record.data.real0 = 1.0;
    // One second plus a fraction with only its top bit set: eight bytes of seconds, then eight of
    // fraction.
    record.data.timeStamp = qv::cmn::AbsTime(1, 0x8000000000000000ull);
    const Bytes body = hex(
        "FF FF FF FF  3F F0 00 00 00 00 00 00  00 00 00 00 00 00 00 01 80 00 00 00 00 00 00 00  00 00 00 00");
    EXPECT_EQ(writeOf(record), concat({hex("02 02 02"), body}));

    BasecardCal read;
    // Read with header 03 01 02, the record writes back 03 02 02: the first and third header bytes
    // are kept, the second goes out as 02 although compatibleRevision still holds the 1 that was
    // read.
    ASSERT_EQ(readInto(read, concat({hex("03 01 02"), body})).code, 0);
    EXPECT_EQ(read.data.timeStamp, record.data.timeStamp);
    const Bytes out = writeOf(read);
    // 3 header bytes, 4 of integer0, 8 of real0, 16 of time stamp and 4 of tail make 35.
    ASSERT_EQ(out.size(), 35u);
    EXPECT_EQ(out, concat({hex("03 02 02"), body}));
    EXPECT_EQ(read.revisionInfo.compatibleRevision, 1);

    BasecardCal newer;
    // A third header byte of 03 still reads, but serialize then throws
    // kErrorCalDataRevisionTooNew.
    ASSERT_EQ(readInto(newer, concat({hex("02 02 03"), body})).code, 0);
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer);
    EXPECT_EQ(thrownCode([&] { newer.serialize(writer); }), qvkzl::kErrorCalDataRevisionTooNew);
    // The refused write leaves the buffer empty rather than holding a partial header.
    EXPECT_EQ(buffer.length(), 0u);
}

TEST(BasecardCalRecord, StreamEndingAfterTheFloat) {
    // Header, integer0 of 7, the whole double, then nothing where the time stamp begins.
    const Bytes stored = hex("02 02 02 00 00 00 07 3F F0 00 00 00 00 00 00");
    for (bool direct : {true, false}) {
        BasecardCal record;
        EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
        // The integer read before the break is kept in the record.
        EXPECT_EQ(record.data.integer0, 7);
    }
    BasecardCal viaSlot;
    EXPECT_EQ(deserializeCode(stored, viaSlot), qvkzl::kErrorCalDataTruncated);
}

// ---------------------------------------------------------------------------
// CascadeFactory

TEST(CascadeFactoryRecord, ListsOfUidListsIncludingEmptyOnes) {
    CascadeFactory record;
    record.data.firstUids = {Uid(1, 1)};
    record.data.uidLists = {{}, {Uid(2, 2), Uid(3, 3)}};
    // The first row is the header and firstUids (count 1, Uid 00 01 01); the second is uidLists:
    // count 2, an empty inner list, then a list of two Uids; the third holds lastUids' count 0 and
    // the tail.
    const Bytes stored =
        hex("03 03 03  00 00 00 01 00 01 01"
            "  00 00 00 02  00 00 00 00  00 00 00 02 00 02 02 00 03 03"
            "  00 00 00 00  00 00 00 00");
    EXPECT_EQ(writeOf(record), stored);
    for (bool direct : {true, false}) {
        CascadeFactory back;
        ASSERT_EQ(readInto(back, stored, direct).code, 0);
        EXPECT_EQ(back.data.uidLists, record.data.uidLists);
        // An empty list reads back as empty rather than failing.
        EXPECT_TRUE(back.data.lastUids.empty());
    }

    CascadeFactory oneEmpty;
    oneEmpty.data.uidLists.resize(1);
    // One empty inner list: 3 header + 4 (no firstUids) + 4 (one list) + 4 (its zero count) + 4
    // (no lastUids) + 4 tail = 23 bytes.
    EXPECT_EQ(writeOf(oneEmpty), hex("03 03 03 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST(CascadeFactoryRecord, RevisionTwoIsRefusedBeforeAnyList) {
    // The lists behind the header would be refused as well; the header is
    // refused first and nothing after it is read.
    const Bytes stored = hex("02 03 03 FF FF FF FF");
    CascadeFactory record;
    const Outcome read = readInto(record, stored);
    // The cast through int32 turns the 32-bit code into the negative value that the int64 code
    // holds.
    EXPECT_EQ(read.code, static_cast<std::int64_t>(static_cast<std::int32_t>(0xBFFA9029)));
    EXPECT_EQ(read.file, "CalDataC/CascadeFactory");
    EXPECT_EQ(read.line, 36u);
    // A consumed count of 3 shows that only the header was read before the refusal.
    EXPECT_EQ(read.consumed, 3u);
}

// ---------------------------------------------------------------------------
// ComponentFactory and ComponentClassId

TEST(ComponentRecords, FactoryEntriesAreSevenBytes) {
    ComponentFactory factory;
    // Each entry is seven bytes: u16 type, u8, then a signed 32-bit value, so -4 goes out as FF FF
    // FF FC.
    factory.entries.push_back(ComponentFactoryEntry{0x0102, 3, -4});
    factory.entries.push_back(ComponentFactoryEntry{0xFFFF, 0xFF, 0x7FFFFFFF});
    const Bytes stored = hex("01 01 01 00 00 00 02 01 02 03 FF FF FF FC FF FF FF 7F FF FF FF 00 00 00 00");
    // Header, count and tail make 11 bytes, plus 7 per entry.
    ASSERT_EQ(stored.size(), 11u + 2 * 7);
    EXPECT_EQ(writeOf(factory), stored);
    // Reading with direct false and writing again must give back the same bytes.
    EXPECT_EQ(rewritten<ComponentFactory>(stored, false), stored);
}

TEST(ComponentRecords, ClassIdNameAndEntries) {
    ComponentClassId classIds;
    classIds.data.name = text("map");
    classIds.data.entries.push_back(ComponentClassIdEntry{7, text("Mixer")});
    // The u32 of 1 is the entry count, and 7 is the entry's number, written ahead of its class
    // name.
    const Bytes stored =
        concat({hex("01 01 01"), storedText("map"), u32be(1), u32be(7), storedText("Mixer"), u32be(0)});
    EXPECT_EQ(writeOf(classIds), stored);
    ComponentClassId back;
    ASSERT_EQ(readInto(back, stored).code, 0);
    EXPECT_EQ(str(back.data.name), "map");
    EXPECT_EQ(str(back.data.entries[0].className), "Mixer");
}

// ---------------------------------------------------------------------------
// QvtolmGroupBBasecard

TEST(GroupBBasecardRecord, LayoutAndFlagBytes) {
    QvtolmGroupBBasecard record;
    // Four doubles come first (real0 1.0, two zero ones, real3 -2.0 as C0 00 ...), then integer0
    // of 9.
    record.data.real0 = 1.0;
    record.data.real3 = -2.0;
    record.data.integer0 = 9;
    record.data.entries.push_back(QvtolmGroupBBasecardEntry{1, -1, 0x0A0B, 0x0C, true, false});
    record.data.settingA = QvtolmGroupBBasecardSetting{true, 2, 0.5};
    record.data.settingB = QvtolmGroupBBasecardSetting{false, -3, 0.0};
    // An entry is 13 bytes: two i32, a u16, a u8 and two flag bytes; each setting is also 13
    // bytes: a flag byte, an i32 and a double.
    const Bytes stored = hex(
        "02 02 02"
        "  3F F0 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  C0 00 00 00 00 00 00 00"
        "  00 00 00 09"
        "  00 00 00 01  00 00 00 01 FF FF FF FF 0A 0B 0C 01 00"
        "  01 00 00 00 02 3F E0 00 00 00 00 00 00"
        "  00 FF FF FF FD 00 00 00 00 00 00 00 00"
        "  00 00 00 00");
    // Without the entry the record is 73 bytes: 3 header, 32 of doubles, 4 of integer0, 4 of
    // count, 13 per setting twice, 4 of tail.
    ASSERT_EQ(stored.size(), 73u + 13);
    EXPECT_EQ(writeOf(record), stored);

    // A flag byte of 2 reads as true and goes back as 1.
    Bytes odd = stored;
    // Offset of the entry's first flag byte: header, doubles, integer0, count, two i32, the u16
    // and the u8 add up to 54.
    const std::size_t flag0 = 3 + 32 + 4 + 4 + 4 + 4 + 2 + 1;
    ASSERT_EQ(odd[flag0], 0x01);
    odd[flag0] = 0x02;
    // The second flag goes from 00 to 0x80, so both flags now hold non-zero bytes other than 1.
    odd[flag0 + 1] = 0x80;
    QvtolmGroupBBasecard back;
    ASSERT_EQ(readInto(back, odd).code, 0);
    EXPECT_TRUE(back.data.entries[0].flag0);
    EXPECT_TRUE(back.data.entries[0].flag1);
    Bytes expected = stored;
    // Both flags go back as 01; only the second flag's byte differs from the original layout,
    // while the first flag's 02 returns to its original 01.
    expected[flag0 + 1] = 0x01;
    EXPECT_EQ(writeOf(back), expected);
}

// ---------------------------------------------------------------------------
// RelatedComponentsTree

TEST(RelatedComponentsTreeRecord, NodesWithAndWithoutLinks) {
    RelatedComponentsTree tree;
    RelatedComponentsTreeNode leaf;
    leaf.uid = Uid(1, 2);
    RelatedComponentsTreeNode parent;
    parent.uid = Uid(3, 4);
    parent.links.push_back(RelatedComponentsTreeLink{-1, Uid(1, 2)});
    tree.nodes = {leaf, parent};
    const Bytes stored =
        hex("01 01 01  00 00 00 02"
            "  00 01 02 00 00 00 00"
            "  00 03 04 00 00 00 01 FF FF FF FF 00 01 02"
            "  00 00 00 00");
    // Header, count and tail make 11; the leaf is a Uid plus a zero link count (7), and the parent
    // adds one link of an i32 and a Uid (7).
    ASSERT_EQ(stored.size(), 11u + 7 + (7 + 7));
    EXPECT_EQ(writeOf(tree), stored);
    for (bool direct : {true, false}) {
        RelatedComponentsTree back;
        ASSERT_EQ(readInto(back, stored, direct).code, 0);
        ASSERT_EQ(back.nodes.size(), 2u);
        EXPECT_TRUE(back.nodes[0].links.empty());
        ASSERT_EQ(back.nodes[1].links.size(), 1u);
        EXPECT_EQ(back.nodes[1].links[0].value, -1);
        EXPECT_EQ(back.nodes[1].links[0].uid, Uid(1, 2));
    }
}

// ---------------------------------------------------------------------------
// Counts from the stream

TEST(TopologyCounts, HostileCountsFailFastWithoutAllocating) {
    // Each case places 0xFFFFFFFF where a count is read, followed by 64 zero bytes, far too few
    // for that many elements.
    const Bytes huge = hex("FF FF FF FF");
    const Bytes pad(64, 0);
    // The leading bytes steer the huge value onto one count each: 36 zero bytes skip the
    // basecard's four doubles and integer0, zero counts reach the cascade's second and inner
    // lists, and one tree node with Uid 00 01 02 puts it on the link count.
    const std::vector<HostileCount> cases = {
        hostile<CascadeFactory>("first uids", concat({hex("03 03 03"), huge, pad})),
        hostile<CascadeFactory>("uid lists", concat({hex("03 03 03"), u32be(0), huge, pad})),
        hostile<CascadeFactory>("inner uid list", concat({hex("03 03 03"), u32be(0), u32be(1), huge, pad})),
        hostile<ComponentFactory>("factory entries", concat({hex("01 01 01"), huge, pad})),
        hostile<ComponentClassId>("class id entries", concat({hex("01 01 01"), u32be(0), huge, pad})),
        hostile<QvtolmGroupBBasecard>("basecard entries", concat({hex("02 02 02"), Bytes(36, 0), huge, pad})),
        hostile<RelatedComponent>("components", concat({hex("01 01 01"), huge, pad})),
        hostile<RelatedComponentsTree>("links",
                                       concat({hex("01 01 01"), u32be(1), hex("00 01 02"), huge, pad})),
    };
    // Every case must end truncated, with allocations held to the bound of 256 that the helper
    // checks.
    expectHostileCountsTruncatedWithoutLargeAllocations(cases, 256u);
}

}  // namespace
