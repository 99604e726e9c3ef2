/*
 * Checks the stream layout of the calibration-info, procedure, instruction-script, JSON-text,
 * key-value and redirect records. Each test builds the expected bytes from the recordTestSupport.h
 * helpers and compares them with writeOf output. It then reads them back with readInto, and where
 * a test loops, it does so on both paths that readInto's last argument selects. Every layout built
 * here starts with a three-byte revision header and ends with a u32 count of trailing bytes. Cut
 * streams must fail while keeping whatever was read before the cut. Most unbacked counts must fail
 * with the truncation code.
 */
#include <caldatac/recordsGroup.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <cmath>
#include <cstring>
#include <string>

#include "recordTestSupport.h"

namespace {

using namespace CalDataC;
using qvapal::tStatus;

// Expected code whenever the stream ends before a field is complete.
constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;

// ---------------------------------------------------------------------------
// CalibrationInfo

TEST(CalibrationInfoRecord, NewRecordWithZeroTimeIs39Bytes) {
    CalibrationInfo info;
    info.revisionInfo = RevisionInfo(2, 2, 2);
    // Revision 2.2.2 layout: header 3, a u32 credential length of 0 (4), a 16-byte time stamp, an
    // 8-byte double value, the u32 interval and the trailing count, so 3 + 4 + 16 + 8 + 4 + 4 =
    // 39.
    const Bytes stored = concat({hex("02 02 02"), u32be(0), Bytes(16, 0), Bytes(8, 0), u32be(0), u32be(0)});
    ASSERT_EQ(stored.size(), 39u);
    EXPECT_EQ(writeOf(info), stored);
    // A record never given a header is written with the class's own.
    EXPECT_EQ(writeOf(CalibrationInfo()), stored);
}

TEST(CalibrationInfoRecord, FieldsInStreamOrder) {
    // The same layout with values. 3600000000 seconds are the eight bytes 00 00 00 00 D6 93 A4 00,
    // followed by an eight-byte zero fraction. The double 1.0 is 3F F0 00 00 00 00 00 00, and 12
    // months is 00 00 00 0C.
    const Bytes stored =
        hex("02 02 02  00 00 00 00  00 00 00 00 D6 93 A4 00 00 00 00 00 00 00 00 00"
            "  3F F0 00 00 00 00 00 00  00 00 00 0C  00 00 00 00");
    CalibrationInfo info;
    info.revisionInfo = RevisionInfo(2, 2, 2);
    info.calibrationTime = qv::cmn::AbsTime(3600000000, 0);
    info.calibrationValue = 1.0;
    info.calibrationIntervalMonths = 12;
    EXPECT_EQ(writeOf(info), stored);

    // A credential of n bytes adds n after its length.
    info.credential = text("ABCD");
    // Puts length 4 and the bytes 41 42 43 44 in place of the empty length; everything from offset
    // 7 (header plus old length) on is unchanged.
    const Bytes withCredential =
        concat({hex("02 02 02 00 00 00 04 41 42 43 44"), Bytes(stored.begin() + 7, stored.end())});
    EXPECT_EQ(writeOf(info), withCredential);

    // Both read paths must yield the same fields, consume the whole stream and leave trailingBytes
    // empty.
    for (bool direct : {true, false}) {
        CalibrationInfo back;
        const Outcome read = readInto(back, withCredential, direct);
        ASSERT_EQ(read.code, 0);
        EXPECT_EQ(read.consumed, withCredential.size());
        EXPECT_EQ(str(back.credential), "ABCD");
        EXPECT_EQ(back.calibrationTime, qv::cmn::AbsTime(3600000000, 0));
        EXPECT_EQ(back.calibrationValue, 1.0);
        EXPECT_EQ(back.calibrationIntervalMonths, 12);
        EXPECT_TRUE(back.trailingBytes.empty());
    }
}

TEST(CalibrationInfoRecord, NegativeIntervalAndFullTimeStampSurvive) {
    CalibrationInfo info;
    // A negative second count and a fraction with its top bit set check that both halves of the
    // time stamp keep all 64 bits, sign and top bit included.
    info.calibrationTime = qv::cmn::AbsTime(-5, 0x8000000000000001ull);
    info.calibrationIntervalMonths = -1;
    info.calibrationValue = -0.0;
    const Bytes stored = writeOf(info);
    // Bytes 7 to 23 are the time stamp: -5 in two's complement, then the fraction exactly as set.
    EXPECT_EQ(Bytes(stored.begin() + 7, stored.begin() + 23),
              hex("FF FF FF FF FF FF FF FB 80 00 00 00 00 00 00 01"));
    CalibrationInfo back;
    ASSERT_EQ(readInto(back, stored).code, 0);
    EXPECT_EQ(back.calibrationTime, info.calibrationTime);
    EXPECT_EQ(back.calibrationIntervalMonths, -1);
    // signbit is needed because -0.0 compares equal to 0.0; only it shows the stored sign came
    // back.
    EXPECT_TRUE(std::signbit(back.calibrationValue));
}

TEST(CalibrationInfoRecord, DeserializeThrowsTheReadFailure) {
    CalibrationInfo old;
    // deserialize reports failure by throwing, and deserializeCode turns the thrown code into a
    // value. A 1.1.1 header is older than the 2.2.2 this class writes, so it is refused.
    EXPECT_EQ(deserializeCode(hex("01 01 01 00 00 00 00"), old), qvkzl::kErrorCalDataRevisionTooOld);
    CalibrationInfo shortTime;
    // After an empty credential only 10 of the 16 time-stamp bytes are present.
    EXPECT_EQ(deserializeCode(concat({hex("02 02 02"), u32be(0), Bytes(10, 0)}), shortTime), kTruncated);
}

// ---------------------------------------------------------------------------
// CalProcedure and InstructionScripts

TEST(CalProcedureRecord, NameEntriesAndUids) {
    // An entry is a name, a u32 uid count and three bytes per uid: a big-endian 16-bit part, then
    // one byte, so 12 34 05 is Uid(0x1234, 5). The second entry has an empty name and no uids; the
    // last u32 is the trailing count.
    const Bytes stored = concat({hex("01 01 01"), storedText("proc"), u32be(2), storedText("e1"), u32be(2),
                                 hex("12 34 05 00 07 01"), storedText(""), u32be(0), u32be(0)});
    CalProcedure procedure;
    const Outcome read = readInto(procedure, stored);
    ASSERT_EQ(read.code, 0);
    EXPECT_EQ(read.consumed, stored.size());
    EXPECT_EQ(str(procedure.name), "proc");
    ASSERT_EQ(procedure.entries.size(), 2u);
    EXPECT_EQ(str(procedure.entries[0].name), "e1");
    EXPECT_EQ(procedure.entries[0].uids, (std::vector<Uid>{Uid(0x1234, 5), Uid(7, 1)}));
    EXPECT_TRUE(procedure.entries[1].uids.empty());
    // Writing the parsed record back must reproduce the input exactly.
    EXPECT_EQ(writeOf(procedure), stored);
}

TEST(InstructionScriptsRecord, InstructionIsNineBytes) {
    InstructionScripts scripts;
    InstructionScript script;
    script.name = text("s");
    script.instructions.push_back(Instruction{5, 1, 2});
    script.instructions.push_back(Instruction{0xFF, 0xFFFFFFFF, 0});
    scripts.scripts.push_back(script);
    // Each instruction is nine bytes: the opcode byte, then two big-endian u32 operands, so {0xFF,
    // 0xFFFFFFFF, 0} becomes FF, FF FF FF FF, 00 00 00 00.
    const Bytes stored =
        concat({hex("01 01 01"), u32be(1), storedText("s"), u32be(2), hex("05 00 00 00 01 00 00 00 02"),
                hex("FF FF FF FF FF 00 00 00 00"), u32be(0)});
    EXPECT_EQ(writeOf(scripts), stored);

    InstructionScripts back;
    // Reads only through the non-direct path; the all-ones operand must come back unsigned, and
    // the rewrite must match.
    ASSERT_EQ(readInto(back, stored, false).code, 0);
    ASSERT_EQ(back.scripts.size(), 1u);
    ASSERT_EQ(back.scripts[0].instructions.size(), 2u);
    EXPECT_EQ(back.scripts[0].instructions[1].opcode, 0xFF);
    EXPECT_EQ(back.scripts[0].instructions[1].operand1, 0xFFFFFFFFu);
    EXPECT_EQ(writeOf(back), stored);
}

// ---------------------------------------------------------------------------
// Jsontext

TEST(JsontextRecord, HoldsTheDocumentAsStored) {
    Jsontext json;
    json.text = text("{}");
    // Header, u32 length 2, the two text bytes, then a zero trailing count.
    const Bytes stored = hex("01 01 01 00 00 00 02 7B 7D 00 00 00 00");
    EXPECT_EQ(writeOf(json), stored);
    Jsontext back;
    ASSERT_EQ(readInto(back, stored).code, 0);
    EXPECT_EQ(str(back.text), "{}");

    // The text is kept as bytes, NULs and invalid UTF-8 included.
    const Bytes odd = concat({hex("01 01 01 00 00 00 04 00 FF 7B 00"), u32be(0)});
    EXPECT_EQ(rewritten<Jsontext>(odd), odd);
}

// ---------------------------------------------------------------------------
// KeyValues

Bytes keyValuesStream(const Bytes& int64List) {
    // Builds a stream with one string pair a to b, one int pair holding FF FF FF FE (-2) and one
    // double pair. The caller's int64 list sits between the int and double lists. A stored text is
    // a u32 length followed by its bytes.
    return concat({hex("01 01 01"), u32be(1), storedText("a"), storedText("b"), u32be(1), storedText("i"),
                   hex("FF FF FF FE"), int64List, u32be(1), storedText("d"), f64be(1.0), u32be(0)});
}

TEST(KeyValuesRecord, EmptyIsFiveZeroCounts) {
    // No entries means four zero list counts plus a zero trailing count: 20 bytes after the
    // header.
    const Bytes stored = concat({hex("01 01 01"), Bytes(20, 0)});
    ASSERT_EQ(stored.size(), 23u);
    EXPECT_EQ(writeOf(KeyValues()), stored);
}

TEST(KeyValuesRecord, FourTypedListsInOrder) {
    // The int64 80 00 00 00 00 00 00 01 must keep its bit pattern as a negative value.
    const Bytes stored = keyValuesStream(concat({u32be(1), storedText("j"), hex("80 00 00 00 00 00 00 01")}));
    for (bool direct : {true, false}) {
        KeyValues values;
        ASSERT_EQ(readInto(values, stored, direct).code, 0);
        ASSERT_EQ(values.stringValues.size(), 1u);
        EXPECT_EQ(str(values.stringValues[0].key), "a");
        EXPECT_EQ(str(values.stringValues[0].value), "b");
        ASSERT_EQ(values.intValues.size(), 1u);
        EXPECT_EQ(values.intValues[0].value, -2);
        ASSERT_EQ(values.int64Values.size(), 1u);
        EXPECT_EQ(static_cast<std::uint64_t>(values.int64Values[0].value), 0x8000000000000001ull);
        ASSERT_EQ(values.doubleValues.size(), 1u);
        EXPECT_EQ(values.doubleValues[0].value, 1.0);
        EXPECT_EQ(writeOf(values), stored);
    }
}

TEST(KeyValuesRecord, CutInsideTheThirdList) {
    const Bytes first = concat({storedText("j"), hex("00 00 00 00 00 00 00 2A")});
    const Bytes second = concat({storedText(std::string(20, 'k')), hex("00 00 00 00 00 00 00 01")});
    const Bytes full = keyValuesStream(concat({u32be(2), first, second}));
    // Keep the second entry's length and 10 of its 20 key bytes.
    const std::size_t cutAt = 3 + 14 + 13 + 4 + first.size() + 4 + 10;
    const Bytes cut(full.begin(), full.begin() + cutAt);
    KeyValues values;
    const Outcome read = readInto(values, cut);
    EXPECT_EQ(read.code, kTruncated);
    EXPECT_EQ(values.stringValues.size(), 1u);
    EXPECT_EQ(values.intValues.size(), 1u);
    ASSERT_EQ(values.int64Values.size(), 2u);
    EXPECT_EQ(str(values.int64Values[0].key), "j");
    EXPECT_EQ(values.int64Values[0].value, 42);
    // The second entry is already appended when its key read fails, so it remains with an empty
    // key. The lists before it are kept, and the double list is never reached.
    EXPECT_EQ(str(values.int64Values[1].key), "");
    EXPECT_TRUE(values.doubleValues.empty());
}

// ---------------------------------------------------------------------------
// Redirect

TEST(RedirectRecord, EntriesNameAStoredClassUnderAUid) {
    Redirect redirect;
    redirect.entries.push_back(RedirectEntry{Uid(0x0102, 3), text("Key Values Config Data.dqclass")});
    // The uid bytes 01 02 03 give Uid(0x0102, 3); the class name follows as length-prefixed text.
    const Bytes stored = concat(
        {hex("01 01 01 00 00 00 01 01 02 03"), storedText("Key Values Config Data.dqclass"), u32be(0)});
    EXPECT_EQ(writeOf(redirect), stored);
    Redirect back;
    ASSERT_EQ(readInto(back, stored, false).code, 0);
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_EQ(back.entries[0].uid, Uid(0x0102, 3));
    EXPECT_EQ(str(back.entries[0].className), "Key Values Config Data.dqclass");
}

// ---------------------------------------------------------------------------
// Counts from the stream

TEST(RecordsGroupCounts, HostileCountsFailFastWithoutAllocating) {
    const Bytes huge = hex("FF FF FF FF");
    // Each case puts an oversized u32 where a count or length is read, followed by only 64 padding
    // bytes, so the data cannot back it. That value is FF FF FF FF, or 7F FF FF FF for the
    // credential. The two string lengths on an array source expect -52012; every other case
    // expects the truncation code.
    const std::vector<HostileCount> cases = {
        hostile<CalProcedure>("procedure entries",
                              concat({hex("01 01 01"), storedText(""), huge, Bytes(64, 0)})),
        hostile<CalProcedure>("procedure uids", concat({hex("01 01 01"), storedText(""), u32be(1),
                                                        storedText(""), huge, Bytes(64, 0)})),
        hostile<InstructionScripts>("scripts", concat({hex("01 01 01"), huge, Bytes(64, 0)})),
        hostile<InstructionScripts>("instructions",
                                    concat({hex("01 01 01"), u32be(1), storedText(""), huge, Bytes(64, 0)})),
        // An unbackable string length on an array source is the codec's own
        // error; everything else is short data.
        hostile<Jsontext>("json length", concat({hex("01 01 01"), huge, Bytes(64, 0)}), -52012),
        hostile<CalibrationInfo>("credential length",
                                 concat({hex("02 02 02"), hex("7F FF FF FF"), Bytes(64, 0)}), -52012),
        hostile<KeyValues>("double values",
                           concat({hex("01 01 01"), u32be(0), u32be(0), u32be(0), huge, Bytes(64, 0)})),
        hostile<Redirect>("redirect entries", concat({hex("01 01 01"), huge, Bytes(64, 0)})),
        hostile<Redirect>("trailing bytes", concat({hex("01 01 01"), u32be(0), huge, Bytes(64, 0)})),
    };
    expectHostileCountsTruncatedWithoutLargeAllocations(cases, 256u);
}

}  // namespace
