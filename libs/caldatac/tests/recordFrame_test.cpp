// The frame rules every registered record class shares, run over the
// registration table so that no class is left out: its name and the size of
// a new record, its revision window and raise lines on reading, the header
// update and the too-new refusal on writing, its opaque byte block kept byte
// for byte, and data ending anywhere refused as truncated on both reader
// paths. What a class's own fields hold is tested with its group.
#include <teshdataserver/ConfigDataRegistrationTable.h>

#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "recordTestSupport.h"

namespace {

// Status codes the frame checks expect from a refused read or write. A success leaves code 0.
constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;
constexpr std::int64_t kTooOld = qvkzl::kErrorCalDataRevisionTooOld;
constexpr std::int64_t kTooNew = qvkzl::kErrorCalDataRevisionTooNew;

// What each class is expected to do, by class name: the header it writes
// on a new record, the raise lines of its minimum, readable and writable
// checks, and the stored size of a new record (empty lists, no trailing
// bytes).
struct Expected {
    // Matched against getClassName() in add(). A name that matches no registered class leaves that
    // class's expected pointer null, and the first test reports it.
    const char* name;
    // Header bytes a new record writes, in the order revision, compatible revision, highest
    // revision, as the kept comparison in the writing test maps them. For example,
    // TemperatureCorrection writes 4, 1, 4.
    std::uint8_t written[3];
    // Status lines of the minimum check (too old on reading), the readable check (too new on
    // reading) and the writable check (too new on writing). The tests read them as lines[0],
    // lines[1] and lines[2].
    std::uint64_t lines[3];
    // Three header bytes plus emptyBody(). For example, 11 means an 8-byte empty body.
    std::size_t emptySize;
};

// Row order does not matter: add() finds each class's row by name. The row count must equal the
// number of registered classes.
const std::vector<Expected> kExpected = {
        {"AbsoluteReflectometerCalCoefficients", {1, 1, 1}, {36, 37, 54}, 11},
        {"AbsoluteReflectometerCalConfigTable", {1, 1, 1}, {36, 37, 58}, 43},
        {"AbsoluteReflectometerCalMeasTable", {1, 1, 1}, {36, 37, 58}, 59},
        {"AdcInputBufferCurrentStructures", {1, 1, 1}, {36, 37, 54}, 43},
        {"AdcPredistortionMeasData", {1, 1, 1}, {36, 37, 59}, 47},
        {"BasecardCal", {2, 2, 2}, {36, 37, 54}, 35},
        {"CalibrationInfo", {2, 2, 2}, {36, 37, 54}, 39},
        {"CalProcedure", {1, 1, 1}, {36, 37, 54}, 15},
        {"CascadeFactory", {3, 3, 3}, {36, 37, 54}, 19},
        {"ComponentClassId", {1, 1, 1}, {36, 37, 54}, 15},
        {"ComponentFactory", {1, 1, 1}, {36, 37, 54}, 11},
        {"CommonModeDacData", {1, 1, 1}, {36, 37, 60}, 56},
        {"CommonModeIqInData", {1, 1, 1}, {36, 37, 63}, 67},
        {"CommonModeIqOutData", {1, 1, 1}, {36, 37, 62}, 71},
        {"Dac38J84Component", {1, 1, 1}, {36, 37, 54}, 24},
        {"DigitalPotentiometerCommonModeElement", {1, 1, 1}, {36, 37, 54}, 43},
        {"DmmCalTable", {1, 1, 1}, {36, 37, 54}, 51},
        {"DmmTable", {1, 1, 1}, {36, 37, 54}, 23},
        {"DmmUidTable", {1, 1, 1}, {36, 37, 54}, 15},
        {"EqCreationParameters", {1, 1, 1}, {36, 37, 54}, 15},
        {"EqFilterMapConfigTable", {1, 1, 1}, {36, 37, 54}, 19},
        {"FilterBandInfo", {1, 1, 1}, {36, 37, 55}, 15},
        {"FilterElement", {5, 5, 5}, {36, 37, 54}, 27},
        {"FilterGainAtOffsetConfigTable", {1, 1, 1}, {36, 37, 54}, 39},
        {"FrequencySettling", {1, 1, 1}, {36, 37, 54}, 15},
        {"GainConfigTableGainConfigTable", {2, 2, 2}, {36, 37, 54}, 51},
        {"GainMeasTable", {4, 4, 4}, {36, 37, 54}, 47},
        {"GainStatesDataDistributionTable", {1, 1, 1}, {36, 37, 54}, 15},
        {"GainStatesDefinition", {1, 1, 1}, {36, 37, 54}, 15},
        {"Genericdsa", {1, 1, 1}, {36, 37, 54}, 19},
        {"Hmc703Settings", {1, 1, 1}, {36, 37, 54}, 11},
        {"IfOffsetsMapConfigTable", {1, 1, 1}, {36, 37, 54}, 35},
        {"InstructionScripts", {1, 1, 1}, {36, 37, 54}, 11},
        {"IqAcGainScalarCalDataStructure", {1, 1, 1}, {36, 37, 54}, 39},
        {"IqAdcInputBufferMeasData", {1, 1, 1}, {36, 37, 57}, 48},
        {"IqConfigPolicy", {1, 1, 1}, {36, 37, 54}, 11},
        {"IqCommonModeCalData", {1, 1, 1}, {36, 37, 57}, 39},
        {"IqDcOffsetScalarCalDataStructure", {3, 3, 3}, {38, 39, 75}, 39},
        {"IqGainConfigTable", {1, 1, 1}, {36, 37, 54}, 15},
        {"IqImpairmentsConfigTableIqImpairmentsConfigTable", {1, 1, 1}, {36, 37, 57}, 37},
        {"IqImpedanceCalDataStructure", {1, 1, 1}, {36, 37, 54}, 39},
        {"IqInVerticalRange", {2, 2, 2}, {36, 37, 54}, 23},
        {"IqOutVerticalRange", {1, 1, 1}, {36, 37, 54}, 23},
        {"IqWidebandEqCalDataStructures", {1, 1, 1}, {36, 37, 54}, 39},
        {"Jsontext", {1, 1, 1}, {36, 37, 54}, 11},
        {"KeyValues", {1, 1, 1}, {36, 37, 54}, 23},
        {"LeakageConfigTables", {2, 2, 2}, {36, 37, 54}, 43},
        {"LeakageMeasTable", {1, 1, 1}, {36, 37, 54}, 49},
        {"LfFlatnessMeasTable", {3, 3, 3}, {36, 37, 54}, 27},
        {"Lmx2592ConfigTable", {1, 1, 1}, {36, 37, 57}, 59},
        {"LoGainConfigTable", {2, 2, 2}, {36, 37, 54}, 51},
        {"LoInPowerConfigTable", {1, 1, 1}, {36, 37, 56}, 43},
        {"LoInPowerSystemCal", {1, 1, 1}, {36, 37, 54}, 39},
        {"LoOutMeas", {2, 2, 2}, {36, 37, 54}, 61},
        {"LoPathSelector", {2, 2, 2}, {36, 37, 54}, 11},
        {"LoPowerSensorMeas", {1, 1, 1}, {36, 37, 54}, 23},
        {"Ltc5587", {3, 3, 3}, {36, 37, 54}, 35},
        {"MismatchConfigTable", {1, 1, 1}, {36, 37, 54}, 11},
        {"MixerElement", {1, 1, 1}, {36, 37, 54}, 15},
        {"Qv6417DdsDllSettings", {1, 1, 1}, {36, 37, 57}, 62},
        {"Qv6417DdsDllTemperature", {1, 1, 1}, {36, 37, 55}, 27},
        {"Qv6417FrequencyPlan", {1, 1, 1}, {36, 37, 54}, 23},
        {"QvtolmGroupARfInOutSelector", {3, 2, 2}, {36, 37, 54}, 34},
        {"QvtolmGroupBBasecard", {2, 2, 2}, {36, 37, 54}, 73},
        {"PowerConstraintsTable", {1, 1, 1}, {36, 37, 54}, 63},
        {"PowerDetectorConfigTable", {1, 1, 1}, {36, 37, 54}, 60},
        {"PowerDetectorDynamic", {1, 1, 1}, {36, 37, 54}, 22},
        {"PowerDetectorStatic", {1, 1, 1}, {36, 37, 54}, 11},
        {"PwrSensorGainConfig", {3, 3, 3}, {36, 37, 54}, 71},
        {"Redirect", {1, 1, 1}, {36, 37, 54}, 11},
        {"ReceiverMismatchCollectConfigTable", {1, 1, 1}, {36, 37, 55}, 27},
        {"ReceiverMismatchMeasTable", {1, 1, 1}, {36, 37, 58}, 51},
        {"RefClockMeas", {1, 1, 1}, {36, 37, 54}, 47},
        {"ReflectometerGainCalCoefficients", {1, 1, 1}, {36, 37, 54}, 11},
        {"ReflectometerGainCalConfig", {1, 1, 1}, {36, 37, 58}, 43},
        {"ReflectometerGainMeasTable", {1, 1, 1}, {36, 37, 57}, 43},
        {"RelatedComponent", {1, 1, 1}, {36, 37, 54}, 11},
        {"RelatedComponentsTree", {1, 1, 1}, {36, 37, 54}, 11},
        {"RelativeReflectometerCalCoefficients", {1, 1, 1}, {36, 37, 54}, 11},
        {"RelativeReflectometerCalConfigTable", {1, 1, 1}, {36, 37, 58}, 43},
        {"RelativeReflectometerCalMeasTable", {1, 1, 1}, {36, 37, 58}, 59},
        {"RfFlatnessConfigTableRfFlatnessConfigTable", {2, 2, 2}, {36, 37, 54}, 45},
        {"RfGainAtOffsetConfigTable", {1, 1, 1}, {36, 37, 54}, 47},
        {"RfGainConfigTable", {2, 2, 2}, {36, 37, 54}, 47},
        {"RfInGainMeasTable", {3, 3, 3}, {36, 37, 54}, 55},
        {"RfInLeakageMeasTable", {2, 2, 2}, {36, 37, 54}, 51},
        {"RfInLfGainMeasTable", {2, 2, 2}, {36, 37, 54}, 67},
        {"RfInWidebandEqMeasTable", {5, 5, 5}, {36, 37, 54}, 67},
        {"RfOutGainMeasTable", {4, 4, 4}, {36, 37, 54}, 67},
        {"RfOutLeakageMeasTable", {3, 3, 3}, {36, 37, 54}, 63},
        {"RfOutLfGainMeasTable", {1, 1, 1}, {36, 37, 54}, 63},
        {"RfOutWidebandEqMeasTable", {5, 5, 5}, {36, 37, 54}, 63},
        {"SettlingTime", {1, 1, 1}, {91, 92, 113}, 41},
        {"SettlingTimeDelta", {1, 1, 1}, {36, 37, 54}, 11},
        {"SignalPathDelay", {1, 1, 1}, {36, 37, 54}, 19},
        {"SourceMismatchCollectConfigTable", {1, 1, 1}, {36, 37, 55}, 27},
        {"SourceMismatchMeasTable", {1, 1, 1}, {36, 37, 57}, 43},
        {"SParamsConfigTableSParamsConfigTable", {1, 1, 1}, {36, 37, 54}, 47},
        {"SwitchHandler", {1, 1, 1}, {36, 37, 54}, 15},
        {"TargetPowerTable", {1, 1, 1}, {36, 37, 54}, 63},
        {"TemperatureCorrection", {4, 1, 4}, {36, 37, 54}, 15},
        {"TemperatureCorrectionV2", {1, 1, 1}, {36, 37, 55}, 27},
        {"TwoPortReflectometerCalConfigTable", {1, 1, 1}, {36, 37, 59}, 47},
        {"TwoPortReflectometerCalMeasTable", {1, 1, 1}, {36, 37, 58}, 59},
        {"VcoConfigTableVcoConfigTable", {4, 4, 4}, {36, 37, 54}, 35},
        {"WidebandEqAuxSelectionData", {1, 1, 1}, {36, 37, 54}, 11},
        {"VirtualSynthGroupBData", {5, 5, 5}, {36, 37, 62}, 83},
        {"WidebandEqConfigTable", {3, 3, 3}, {36, 37, 54}, 47},
        {"WidebandEqMeasTableWidebandEqMeasTable", {2, 2, 2}, {36, 37, 57}, 37},
        {"WidebandEqScalingFactors", {1, 1, 1}, {36, 37, 54}, 39},
        {"WidebandFrequencyResponse", {1, 1, 1}, {36, 37, 54}, 39},};

// The one class whose opaque byte block stands right after the header.
const std::set<std::string> kBlockFirst = {"RelativeReflectometerCalCoefficients"};

// Type-erased handle for one registered class. Captureless lambdas in add<R> convert to these
// function pointers, so one vector can hold every record type.
struct RecordClass {
    std::string name;
    // From R::kMinimumRevision and R::kCurrentRevision. The reading and writing tests build
    // headers just inside and just outside this window.
    std::uint8_t minimum;
    std::uint8_t current;
    // Reads into a fresh record, over the direct path when `direct` is true or an array source
    // otherwise.
    Outcome (*read)(const Bytes& stored, bool direct);
    // Reads `stored`, writes it back; the header the record holds after the
    // write goes to `kept`.
    Bytes (*rewrite)(const Bytes& stored, Outcome* written, CalDataC::RevisionInfo* kept);
    Bytes (*emptyBody)();  // what a new record writes after its header
    // Code thrown by deserialize() on a fresh record, or 0 when it returned.
    std::int64_t (*deserializeThrows)(const Bytes& stored);
    // Points into the static kExpected, so it stays valid for the program's life. It stays null if
    // no row names the class.
    const Expected* expected = nullptr;
};

// Registers R unless it derives from RawBytesBase. Raw-byte types are therefore never in the table
// these tests walk.
template <class R>
void add(std::vector<RecordClass>& out) {
    // The discarded branch of if constexpr is not instantiated, so raw-byte types need none of the
    // members used below.
    if constexpr (!std::is_base_of<CalDataC::RawBytesBase, R>::value) {
        RecordClass c{
            R().getClassName(),
            R::kMinimumRevision,
            R::kCurrentRevision,
            [](const Bytes& stored, bool direct) {
                // A fresh default record on each call, so no state is carried between reads.
                R record;
                return readInto(record, stored, direct);
            },
            [](const Bytes& stored, Outcome* written, CalDataC::RevisionInfo* kept) {
                R record;
                // The default direct path is used. A failed read copies its code, file and line
                // into `written`, returns no bytes and leaves `kept` untouched.
                const Outcome read = readInto(record, stored);
                if (read.code != 0) {
                    *written = read;
                    return Bytes{};
                }
                // Only reached after a clean read. The header the record holds after writing is
                // kept, so tests can check that writing left it alone.
                const Bytes out = writeOf(record, written);
                *kept = record.revisionInfo;
                return out;
            },
            [] {
                // Drops the first three bytes of a default record's output, which leaves only the
                // body after the header.
                const Bytes all = writeOf(R());
                return Bytes(all.begin() + 3, all.end());
            },
            [](const Bytes& stored) {
                R record;
                // Exercises the throwing deserialize() path, which the truncation test checks
                // alongside readFields.
                return deserializeCode(stored, record);
            },
        };
        // Linear scan with no early exit. If two rows shared a name, the later row would win.
        for (const Expected& e : kExpected) {
            if (c.name == e.name) c.expected = &e;
        }
        out.push_back(c);
    }
}

// Function-local static, built once on first call. Every test walks the same list in
// registration-table order.
const std::vector<RecordClass>& allClasses() {
    static const std::vector<RecordClass> classes = [] {
        std::vector<RecordClass> out;
// X-macro. Each registered row becomes add<type>(out); __VA_ARGS__ keeps a template type
// containing commas as one argument. Type-only rows expand to nothing.
#define FRAME_REGISTER(row, storedName, type, ...) add<__VA_ARGS__>(out);
#define FRAME_TYPE_ONLY(row, type, ...)
        TESHDATASERVER_REGISTRATION_TABLE(FRAME_REGISTER, FRAME_TYPE_ONLY)
#undef FRAME_REGISTER
#undef FRAME_TYPE_ONLY
        return out;
    }();
    return classes;
}

// Three header bytes, in the same order as Expected::written.
Bytes header(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return Bytes{a, b, c}; }

// Requires c.expected to be non-null. Each test asserts that before calling it.
Bytes writtenHeader(const RecordClass& c) {
    return header(c.expected->written[0], c.expected->written[1], c.expected->written[2]);
}

// Pins the registered non-raw-byte count at 111. With the size check and the null check, a missing
// row or a misspelled name fails here.
TEST(RecordFrame, EveryParsedRegisteredClassHasItsExpectations) {
    EXPECT_EQ(allClasses().size(), 111u);
    EXPECT_EQ(kExpected.size(), allClasses().size());
    for (const RecordClass& c : allClasses()) EXPECT_NE(c.expected, nullptr) << c.name;
}

// A new record's header and empty body must have the expected size, read completely over both
// sources, and write back to the same bytes.
TEST(RecordFrame, NamesSizesAndEmptyRecordsReadBackExactly) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.expected, nullptr);
        const Bytes stored = concat({writtenHeader(c), c.emptyBody()});
        EXPECT_EQ(stored.size(), c.expected->emptySize);
        for (bool direct : {true, false}) {
            const Outcome read = c.read(stored, direct);
            EXPECT_EQ(read.code, 0);
            EXPECT_EQ(read.consumed, stored.size());
        }
        Outcome written;
        CalDataC::RevisionInfo kept;
        // Identical bytes show that the read kept every field and that writing this header leaves
        // it unchanged.
        EXPECT_EQ(c.rewrite(stored, &written, &kept), stored);
        EXPECT_EQ(written.code, 0);
    }
}

// Reading refuses a header whose byte 0 is below the minimum revision, or whose byte 1 is above
// the current revision. Byte 2, and byte 0 above current, are ignored.
TEST(RecordFrame, RevisionWindowsOnReading) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.expected, nullptr);
        const std::string file = "CalDataC/" + c.name;
        const Bytes body = c.emptyBody();
        struct Case {
            Bytes head;
            std::int64_t code;
            std::uint64_t line;
        };
        // For example, with m = 1 and r = 1 the headers are (0,0,0) too old, (1,2,2) too new,
        // (0,2,0) too old, then (1,0,0), (1,1,255) and (255,1,1) accepted.
        const std::uint8_t m = c.minimum;
        const std::uint8_t r = c.current;
        const std::uint64_t minimumLine = c.expected->lines[0];
        const std::uint64_t readableLine = c.expected->lines[1];
        const std::vector<Case> cases = {
            {header(m - 1, m - 1, m - 1), kTooOld, minimumLine},
            {header(m, r + 1, r + 1), kTooNew, readableLine},
            {header(m - 1, r + 1, 0), kTooOld, minimumLine},  // both fail: the first check is kept
            {header(m, 0, 0), 0, 0},
            {header(m, r, 0xFF), 0, 0},  // byte 2 does not matter for reading
            {header(0xFF, r, r), 0, 0},  // nor does a revision above the class's own
        };
        // Every case runs over both reader paths, because each path reports its status on its own.
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::PrintToString(k.head));
            for (bool direct : {true, false}) {
                const Outcome read = c.read(concat({k.head, body}), direct);
                EXPECT_EQ(read.code, k.code);
                // A refusal must name the class's file and the expected check line, and stop right
                // after the 3 header bytes.
                if (k.code != 0) {
                    EXPECT_EQ(read.file, file);
                    EXPECT_EQ(read.line, k.line);
                    EXPECT_EQ(read.consumed, 3u) << "nothing after a refused header is read";
                }
            }
        }
    }
}

// Writing sets the revision to the larger of the stored and the class's value, sets the compatible
// revision to the class's, and sets the highest to the larger of the two. It refuses a stored
// highest revision above the current one.
TEST(RecordFrame, HeaderUpdatedOnWritingAndTooNewRefused) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.expected, nullptr);
        const Bytes body = c.emptyBody();
        const std::uint8_t m = c.minimum;
        const std::uint8_t r = c.current;
        const std::uint8_t* w = c.expected->written;
        struct Case {
            Bytes stored;
            Bytes written;  // empty: refused
        };
        // For example, TemperatureCorrection writes (4,1,4), so a stored (m,0,0) must come out as
        // (max(m,4),1,4). A stored byte 2 of r+1 or 0xFF is refused.
        const std::vector<Case> cases = {
            {header(m, 0, 0), header(std::max(m, w[0]), w[1], w[2])},
            {header(200, r, r), header(200, w[1], std::max(r, w[2]))},
            {header(m, 0, r), header(std::max(m, w[0]), w[1], std::max(r, w[2]))},
            {header(m, 0, r + 1), {}},
            {header(m, 0, 0xFF), {}},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::PrintToString(k.stored));
            Outcome written;
            CalDataC::RevisionInfo kept;
            const Bytes out = c.rewrite(concat({k.stored, body}), &written, &kept);
            // A refused write must report kTooNew at the class's writable-check line and produce
            // no bytes at all.
            if (k.written.empty()) {
                EXPECT_EQ(written.code, kTooNew);
                EXPECT_EQ(written.file, "CalDataC/" + c.name);
                EXPECT_EQ(written.line, c.expected->lines[2]);
                EXPECT_TRUE(out.empty()) << "a refused record writes nothing";
            } else {
                EXPECT_EQ(written.code, 0);
                EXPECT_EQ(out, concat({k.written, body}));
            }
            // Writing never changes the record's own header.
            EXPECT_EQ(header(kept.revision, kept.compatibleRevision, kept.highestRevision), k.stored);
        }
    }
}

// The empty body holds the opaque block's 4-byte big-endian count 0. Replacing it with a counted
// block of 1, 5 or 300 bytes must round-trip unchanged.
TEST(RecordFrame, TheOpaqueByteBlockIsKeptByteForByte) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.expected, nullptr);
        const Bytes body = c.emptyBody();
        // The body must have room for the 4-byte count that the splice below replaces.
        ASSERT_GE(body.size(), 4u);
        for (const Bytes& block : {hex("00"), hex("aa bb cc ff 00"), Bytes(300, 0x5A)}) {
            // The count is big-endian, matching how the zero count appears in the empty body.
            const Bytes counted = concat({u32be(static_cast<std::uint32_t>(block.size())), block});
            // The empty body holds the block's count 0, last or (for one
            // class) first.
            const Bytes stored = kBlockFirst.count(c.name) != 0
                                     ? concat({writtenHeader(c), counted, Bytes(body.begin() + 4, body.end())})
                                     : concat({writtenHeader(c), Bytes(body.begin(), body.end() - 4), counted});
            Outcome written;
            CalDataC::RevisionInfo kept;
            // The read must take the whole block, and the write must reproduce it exactly, count
            // included.
            EXPECT_EQ(c.rewrite(stored, &written, &kept), stored);
        }
    }
}

// Every prefix of a valid record, from no bytes up to one byte short, must be refused as truncated
// by both reader paths and by deserialize().
TEST(RecordFrame, DataEndingAnywhereIsTruncated) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.expected, nullptr);
        // Four extra zero bytes after the record show that the reader stops at the record's end
        // and does not consume trailing data.
        const Bytes stored = concat({writtenHeader(c), c.emptyBody(), u32be(0)});
        // The full stream has 4 bytes more than the record: it reads, and the
        // extra bytes are left to the caller.
        EXPECT_EQ(c.read(stored, true).code, 0);
        // Consumed is the record alone (its header and body). The 4 extra bytes stay unread.
        EXPECT_EQ(c.read(stored, true).consumed, stored.size() - 4);
        // The loop stops before the record's full length, so it includes length 0 and cuts inside
        // the 3-byte header.
        for (std::size_t length = 0; length < stored.size() - 4; ++length) {
            SCOPED_TRACE(length);
            const Bytes cut(stored.begin(), stored.begin() + length);
            for (bool direct : {true, false}) EXPECT_EQ(c.read(cut, direct).code, kTruncated);
            // deserialize() must throw the same truncation code that readFields reports in its
            // status.
            EXPECT_EQ(c.deserializeThrows(cut), kTruncated);
        }
    }
}

}  // namespace
