/*
 * Tests the routing records (LO path selector, RF in/out selector, switch handler and filter band
 * info) against hand-built big-endian byte streams. Each layout test builds values or bytes,
 * checks that writing gives the expected stream, and reads the stream back through `readInto`,
 * often with its direct flag both true and false, before writing it again. Other tests cover flag
 * bytes above one, header revisions that are kept, rewritten or refused, data that ends inside a
 * nested element, and stream counts that would need huge storage and must instead fail as
 * truncated.
 */
#include <caldatac/routing.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <string>

#include "recordTestSupport.h"

namespace {

using namespace CalDataC;
using qvapal::tStatus;

// Short name for the error code that reads of short data are expected to return.
constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;

// ---------------------------------------------------------------------------
// LoPathSelector

TEST(LoPathSelectorRecord, EmptyIsElevenBytes) {
    // Three header bytes, a zero path count and a closing zero count give the eleven bytes.
    EXPECT_EQ(writeOf(LoPathSelector()), hex("02 02 02 00 00 00 00 00 00 00 00"));
}

TEST(LoPathSelectorRecord, OnePathInStreamOrder) {
    // Path count 1; one route of two 16-bit values (1, 2); a zero uid count; firstValue 0.0 as
    // eight zero bytes; secondValue 1.0; switch count 1 holding uid bytes 00 07 01 and setting 03;
    // then the closing zero count.
    const Bytes stored =
        hex("02 02 02  00 00 00 01  00 00 00 01 00 01 00 02  00 00 00 00  00 00 00 00 00 00 00 00"
            "  3F F0 00 00 00 00 00 00  00 00 00 01 00 07 01 03  00 00 00 00");
    LoPath path;
    path.routes.push_back(SingleRoute(1, 2));
    path.firstValue = 0.0;
    path.secondValue = 1.0;
    path.switches.push_back(SwitchDescription(Uid(7, 1), 3));
    LoPathSelector selector;
    selector.paths.push_back(path);
    EXPECT_EQ(writeOf(selector), stored);

    // Both reading modes must accept the same stream and reach the same values.
    for (bool direct : {true, false}) {
        LoPathSelector back;
        const Outcome read = readInto(back, stored, direct);
        ASSERT_EQ(read.code, 0);
        // The read must take the whole stream, closing count included, and leave nothing over.
        EXPECT_EQ(read.consumed, stored.size());
        ASSERT_EQ(back.paths.size(), 1u);
        ASSERT_EQ(back.paths[0].routes.size(), 1u);
        EXPECT_EQ(back.paths[0].routes[0].first, 1);
        EXPECT_EQ(back.paths[0].routes[0].second, 2);
        EXPECT_TRUE(back.paths[0].uids.empty());
        EXPECT_EQ(back.paths[0].secondValue, 1.0);
        ASSERT_EQ(back.paths[0].switches.size(), 1u);
        EXPECT_EQ(back.paths[0].switches[0].uid, Uid(7, 1));
        EXPECT_EQ(back.paths[0].switches[0].setting, 3);
        // Writing the read-back selector must reproduce the input byte for byte.
        EXPECT_EQ(writeOf(back), stored);
    }
}

TEST(LoPathSelectorRecord, NestedClassesStandAlone) {
    const SwitchDescription fresh;
    // A default SwitchDescription holds a zero uid and a zero setting.
    EXPECT_EQ(fresh.uid, Uid(0, 0));
    EXPECT_EQ(fresh.setting, 0);
    EXPECT_STREQ(fresh.getClassName(), "SwitchDescription");
    EXPECT_STREQ(SingleRoute().getClassName(), "SingleRoute");

    // Each turns its own short data into kErrorCalDataTruncated.
    const Bytes shortRoute = hex("00 01 00");
    // A route needs four bytes, so three must fail both through readInto and through
    // deserializeCode.
    SingleRoute route;
    EXPECT_EQ(readInto(route, shortRoute).code, kTruncated);
    EXPECT_EQ(deserializeCode(shortRoute, route), kTruncated);
    SwitchDescription description;
    // A switch description is three uid bytes plus one setting byte, so three bytes fail and four
    // succeed.
    EXPECT_EQ(readInto(description, hex("00 07 01")).code, kTruncated);
    EXPECT_EQ(readInto(description, hex("00 07 01 09")).code, 0);
    EXPECT_EQ(description.setting, 9);
    // Calling serialize directly writes the same four bytes that were read.
    EXPECT_EQ(written([&](tDataWriter& w, tStatus&) { description.serialize(w); }), hex("00 07 01 09"));
}

// ---------------------------------------------------------------------------
// QvtolmGroupARfInOutSelector

Bytes fullSelector() {
    // Header 03 02 02; 16-bit ids 0x000A and 0xFFFF; one uid (0x1234, 5); a lone uid AB CD EF; one
    // signed value, -2; one limit entry of 1.0, flag 01, 2.0, flag 00 and index 5; one group and
    // its members; one pair-value entry whose doubles are 2.0 and -2.0; and a closing zero count.
    return hex(
        "03 02 02"
        "  00 00 00 02 00 0A FF FF"                                                  // ids
        "  00 00 00 01 12 34 05"                                                     // uids
        "  AB CD EF"                                                                 // uid
        "  00 00 00 01 FF FF FF FE"                                                  // values
        "  00 00 00 01 3F F0 00 00 00 00 00 00 01 40 00 00 00 00 00 00 00 00 00 05"  // limits
        "  00 00 00 01 00 11"                                                        // one group, id 0x11
        "    00 00 00 01 00 21"                                                      // one member, id 0x21
        "      00 00 00 01 00 01 00 02"                                              // pairs
        "      00 00 00 02 00 31 00 00 00 02 00 01 00 02  00 32 00 00 00 00"         // lists
        "  00 00 00 01 00 03 00 04 40 00 00 00 00 00 00 00 C0 00 00 00 00 00 00 00"  // pair values
        "  00 00 00 00");
}

// Every field of the full selector is checked in both reading modes before it is written back.
TEST(RfInOutSelectorRecord, EveryFieldInStreamOrder) {
    const Bytes stored = fullSelector();
    for (bool direct : {true, false}) {
        QvtolmGroupARfInOutSelector selector;
        const Outcome read = readInto(selector, stored, direct);
        ASSERT_EQ(read.code, 0);
        EXPECT_EQ(read.consumed, stored.size());
        EXPECT_EQ(selector.ids, (std::vector<std::uint16_t>{0x0A, 0xFFFF}));
        EXPECT_EQ(selector.uids, std::vector<Uid>{Uid(0x1234, 5)});
        EXPECT_EQ(selector.uid, Uid(0xABCD, 0xEF));
        EXPECT_EQ(selector.values, std::vector<std::int32_t>{-2});
        ASSERT_EQ(selector.limitEntries.size(), 1u);
        const RfInOutLimitEntry& limit = selector.limitEntries[0];
        EXPECT_EQ(limit.lowValue, 1.0);
        EXPECT_TRUE(limit.lowFlag);
        EXPECT_EQ(limit.highValue, 2.0);
        EXPECT_FALSE(limit.highFlag);
        EXPECT_EQ(limit.index, 5);
        ASSERT_EQ(selector.groups.size(), 1u);
        EXPECT_EQ(selector.groups[0].id, 0x11);
        ASSERT_EQ(selector.groups[0].members.size(), 1u);
        const RfInOutMember& member = selector.groups[0].members[0];
        EXPECT_EQ(member.id, 0x21);
        ASSERT_EQ(member.pairs.size(), 1u);
        EXPECT_EQ(member.pairs[0].second, 2);
        ASSERT_EQ(member.lists.size(), 2u);
        EXPECT_EQ(member.lists[0].ids, (std::vector<std::uint16_t>{1, 2}));
        EXPECT_EQ(member.lists[1].id, 0x32);
        EXPECT_TRUE(member.lists[1].ids.empty());
        ASSERT_EQ(selector.pairValues.size(), 1u);
        EXPECT_EQ(selector.pairValues[0].firstValue, 2.0);
        EXPECT_EQ(selector.pairValues[0].secondValue, -2.0);
        EXPECT_EQ(writeOf(selector), stored);
    }
}

TEST(RfInOutSelectorRecord, FlagBytesAboveOneReadTrueAndAreWrittenAsOne) {
    Bytes stored = fullSelector();
    // 3 header + 8 ids + 7 uids + 3 uid + 8 values + 4 limit count + 8 lowValue = offset 41, the
    // byte of lowFlag.
    const std::size_t lowFlag = 3 + 8 + 7 + 3 + 8 + 4 + 8;
    ASSERT_EQ(stored[lowFlag], 0x01);
    stored[lowFlag] = 0x02;
    QvtolmGroupARfInOutSelector selector;
    ASSERT_EQ(readInto(selector, stored).code, 0);
    EXPECT_TRUE(selector.limitEntries[0].lowFlag);
    // The byte 02 reads as true but is written as 01, so the output equals the unmodified stream.
    EXPECT_EQ(writeOf(selector), fullSelector());

    // Aggregate order is lowValue, lowFlag, highValue, highFlag, index, matching the order of the
    // bytes written.
    RfInOutLimitEntry limit{1.0, true, 2.0, false, 5};
    EXPECT_EQ(written([&](tDataWriter& w, tStatus& s) { writeStructure(limit, w, s); }),
              hex("3F F0 00 00 00 00 00 00 01 40 00 00 00 00 00 00 00 00 00 05"));
}

// Only the three header bytes change between cases; the body after them is shared.
TEST(RfInOutSelectorRecord, HeaderOfRevisionsTwoAndThree) {
    const Bytes full = fullSelector();
    const Bytes body(full.begin() + 3, full.end());
    struct Case {
        const char* stored;
        const char* written;  // null: refused on reading
    };
    // In these cases a stored first byte of 2 or 3 is written as 03, the second byte is written as
    // 02, and the third byte is kept; 04 02 02 is kept whole, and 02 04 04 and 01 01 01 are
    // refused.
    const Case cases[] = {
        {"03 03 03", "03 02 03"}, {"02 02 02", "03 02 02"}, {"02 03 02", "03 02 02"},
        {"04 02 02", "04 02 02"},  // a newer layout revision that still declares itself readable
        {"02 04 04", nullptr},    {"01 01 01", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const Bytes stored = concat({hex(c.stored), body});
        QvtolmGroupARfInOutSelector selector;
        const Outcome read = readInto(selector, stored);
        if (c.written == nullptr) {
            EXPECT_LT(read.code, 0);
            continue;
        }
        ASSERT_EQ(read.code, 0);
        EXPECT_EQ(writeOf(selector), concat({hex(c.written), body}));
    }
    QvtolmGroupARfInOutSelector tooNew;
    // Of the refused headers, 02 04 04 must give the revision-too-new code rather than some other
    // negative code.
    EXPECT_EQ(readInto(tooNew, concat({hex("02 04 04"), body})).code, qvkzl::kErrorCalDataRevisionTooNew);
}

// ---------------------------------------------------------------------------
// SwitchHandler

TEST(SwitchHandlerRecord, EmptyIsFifteenBytes) {
    // Three header bytes and three zero counts (uids, configurations, closing count) make fifteen.
    const Bytes stored = hex("01 01 01 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(writeOf(SwitchHandler()), stored);
}

TEST(SwitchHandlerRecord, ConfigurationsInStreamOrder) {
    SwitchHandler handler;
    handler.uids = {Uid(1, 2)};
    SwitchConfiguration configuration;
    configuration.entries.push_back(SwitchConfigurationEntry{Uid(3, 4), {5, -6}});
    configuration.entries.push_back(SwitchConfigurationEntry{Uid(7, 8), {}});
    configuration.values = {9};
    handler.configurations.push_back(configuration);
    handler.configurations.push_back(SwitchConfiguration());
    // One uid 00 01 02; two configurations; the first has uid 00 03 04 with signed values 5 and -6
    // (FF FF FF FA), uid 00 07 08 with none, and a value list holding 9; the second is two zero
    // counts; then the closing zero count.
    const Bytes stored =
        hex("01 01 01  00 00 00 01 00 01 02"
            "  00 00 00 02"
            "    00 00 00 02  00 03 04 00 00 00 02 00 00 00 05 FF FF FF FA  00 07 08 00 00 00 00"
            "    00 00 00 01 00 00 00 09"
            "    00 00 00 00 00 00 00 00"
            "  00 00 00 00");
    EXPECT_EQ(writeOf(handler), stored);
    // The non-direct reading mode must also give back the exact stream when rewritten.
    EXPECT_EQ(rewritten<SwitchHandler>(stored, false), stored);
}

// ---------------------------------------------------------------------------
// FilterBandInfo

Bytes filterBands(const std::string& label) {
    // Band count 1, bandValue 2.0, entry count 1, entry name "lp" with value 1.0, then the label
    // text and a closing zero count, so the label comes after all bands.
    return concat({hex("01 01 01  00 00 00 01  40 00 00 00 00 00 00 00  00 00 00 01"), storedText("lp"),
                   hex("3F F0 00 00 00 00 00 00"), storedText(label), u32be(0)});
}

TEST(FilterBandInfoRecord, BandsThenLabel) {
    FilterBandInfo info;
    FilterBand band;
    band.bandValue = 2.0;
    band.entries.push_back(FilterBandEntry{text("lp"), 1.0});
    info.bands.push_back(band);
    info.label = text("label");
    const Bytes stored = filterBands("label");
    EXPECT_EQ(writeOf(info), stored);
    FilterBandInfo back;
    ASSERT_EQ(readInto(back, stored, false).code, 0);
    EXPECT_EQ(str(back.label), "label");
    ASSERT_EQ(back.bands.size(), 1u);
    EXPECT_EQ(str(back.bands[0].entries[0].name), "lp");
}

TEST(FilterBandInfoRecord, DataEndingInsideTheLabel) {
    const Bytes full = filterBands("label");
    // Cut two bytes into the label's text.
    const Bytes cut(full.begin(), full.end() - 4 - 3);
    FilterBandInfo info;
    EXPECT_EQ(readInto(info, cut).code, kTruncated);
    FilterBandInfo viaSlot;
    // The slot-based reading path must report the same truncation code.
    EXPECT_EQ(deserializeCode(cut, viaSlot), kTruncated);
}

// ---------------------------------------------------------------------------
// Counts from the stream

TEST(RoutingCounts, HostileCountsFailFastWithoutAllocating) {
    const Bytes huge = hex("FF FF FF FF");
    const Bytes pad(64, 0);
    // Each case puts an FF FF FF FF count at the field named and follows it with 64 zero bytes,
    // far too few for that many elements.
    const std::vector<HostileCount> cases = {
        hostile<LoPathSelector>("paths", concat({hex("02 02 02"), huge, pad})),
        hostile<LoPathSelector>(
            "switches", concat({hex("02 02 02"), u32be(1), u32be(0), u32be(0), Bytes(16, 0), huge, pad})),
        hostile<QvtolmGroupARfInOutSelector>("ids", concat({hex("02 02 02"), huge, pad})),
        hostile<QvtolmGroupARfInOutSelector>("limit entries", concat({hex("02 02 02"), u32be(0), u32be(0),
                                                                      hex("00 00 00"), u32be(0), huge, pad})),
        hostile<QvtolmGroupARfInOutSelector>(
            "members", concat({hex("02 02 02"), u32be(0), u32be(0), hex("00 00 00"), u32be(0), u32be(0),
                               u32be(1), hex("00 01"), huge, pad})),
        hostile<FilterBandInfo>("bands", concat({hex("01 01 01"), huge, pad})),
        hostile<SwitchHandler>("configurations", concat({hex("01 01 01"), u32be(0), huge, pad})),
    };
    // The helper takes 256 as the bound that the reads in these cases are checked against.
    expectHostileCountsTruncatedWithoutLargeAllocations(cases, 256u);
}

}  // namespace
