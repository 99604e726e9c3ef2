// Rules every stored record class of the converter, LO, synthesizer,
// settling-time and delay groups shares: its size when empty, its revision
// window and header update with their raise sites, trailing bytes kept byte
// for byte, and short data of any length refused.
#include <caldatac/synthesizer.h>
#include <caldatac/synthesizerConverter.h>
#include <caldatac/synthesizerLo.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <algorithm>
#include <string>
#include <vector>

#include "allocationProbe.h"
#include "recordTestSupport.h"

namespace {

constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;
constexpr std::int64_t kTooOld = qvkzl::kErrorCalDataRevisionTooOld;
constexpr std::int64_t kTooNew = qvkzl::kErrorCalDataRevisionTooNew;

// One record class, type-erased for the table below.
struct RecordClass {
    const char* name;       // getClassName, and the source file after "CalDataC/"
    std::uint8_t revision;  // the one revision read, and written as (R, R, R)
    std::size_t emptySize;  // stored size with every list empty and no trailing bytes
    std::uint64_t writeLine;
    std::uint64_t minimumLine;
    std::uint64_t readableLine;
    std::string (*className)();
    Outcome (*read)(const Bytes& stored, bool direct);
    // Reads `stored`, writes it back; the header the record holds after the
    // write goes to `kept`.
    Bytes (*rewrite)(const Bytes& stored, Outcome* written, CalDataC::RevisionInfo* kept);
    // What a default-constructed record writes after its header.
    Bytes (*emptyBody)();
    std::int64_t (*deserializeThrows)(const Bytes& stored);
};

template <class R>
RecordClass recordClass(const char* name, std::size_t emptySize, std::uint64_t writeLine = 54,
                        std::uint64_t minimumLine = 36, std::uint64_t readableLine = 37) {
    static_assert(R::kMinimumRevision == R::kCurrentRevision, "one revision per class");
    return RecordClass{
        name,
        R::kCurrentRevision,
        emptySize,
        writeLine,
        minimumLine,
        readableLine,
        [] { return std::string(R().getClassName()); },
        [](const Bytes& stored, bool direct) {
            R record;
            return readInto(record, stored, direct);
        },
        [](const Bytes& stored, Outcome* written, CalDataC::RevisionInfo* kept) {
            R record;
            const Outcome read = readInto(record, stored);
            if (read.code != 0) {
                *written = read;
                return Bytes{};
            }
            const Bytes out = writeOf(record, written);
            *kept = record.revisionInfo;
            return out;
        },
        [] {
            const Bytes all = writeOf(R());
            return Bytes(all.begin() + 3, all.end());
        },
        [](const Bytes& stored) {
            R record;
            return deserializeCode(stored, record);
        },
    };
}

const std::vector<RecordClass>& allClasses() {
    using namespace CalDataC;
    static const std::vector<RecordClass> classes = {
        recordClass<CommonModeDacData>("CommonModeDacData", 56, 60),
        recordClass<CommonModeIqInData>("CommonModeIqInData", 67, 63),
        recordClass<CommonModeIqOutData>("CommonModeIqOutData", 71, 62),
        recordClass<DigitalPotentiometerCommonModeElement>("DigitalPotentiometerCommonModeElement", 43),
        recordClass<Dac38J84Component>("Dac38J84Component", 24),
        recordClass<IqCommonModeCalData>("IqCommonModeCalData", 39, 57),
        recordClass<AdcInputBufferCurrentStructures>("AdcInputBufferCurrentStructures", 43),
        recordClass<AdcPredistortionMeasData>("AdcPredistortionMeasData", 47, 59),
        recordClass<LoInPowerConfigTable>("LoInPowerConfigTable", 43, 56),
        recordClass<LoInPowerSystemCal>("LoInPowerSystemCal", 39),
        recordClass<LoOutMeas>("LoOutMeas", 61),
        recordClass<LoPowerSensorMeas>("LoPowerSensorMeas", 23),
        recordClass<RefClockMeas>("RefClockMeas", 47),
        recordClass<FrequencySettling>("FrequencySettling", 15),
        recordClass<SettlingTime>("SettlingTime", 41, 113, 91, 92),
        recordClass<SettlingTimeDelta>("SettlingTimeDelta", 11),
        recordClass<VcoConfigTableVcoConfigTable>("VcoConfigTableVcoConfigTable", 35),
        recordClass<VirtualSynthGroupBData>("VirtualSynthGroupBData", 83, 62),
        recordClass<Qv6417DdsDllSettings>("Qv6417DdsDllSettings", 62, 57),
        recordClass<Qv6417FrequencyPlan>("Qv6417FrequencyPlan", 23),
        recordClass<Lmx2592ConfigTable>("Lmx2592ConfigTable", 59, 57),
        recordClass<Hmc703Settings>("Hmc703Settings", 11),
        recordClass<IfOffsetsMapConfigTable>("IfOffsetsMapConfigTable", 35),
        recordClass<SignalPathDelay>("SignalPathDelay", 19),
    };
    return classes;
}

Bytes header(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return Bytes{a, b, c}; }

TEST(SynthesizerRecordClasses, NamesSizesAndEmptyRecordsReadBackExactly) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.className(), c.name);
        const std::uint8_t r = c.revision;
        const Bytes stored = concat({header(r, r, r), c.emptyBody()});
        EXPECT_EQ(stored.size(), c.emptySize);
        for (bool direct : {true, false}) {
            const Outcome read = c.read(stored, direct);
            EXPECT_EQ(read.code, 0);
            EXPECT_EQ(read.consumed, stored.size());
        }
        Outcome written;
        CalDataC::RevisionInfo kept;
        EXPECT_EQ(c.rewrite(stored, &written, &kept), stored);
        EXPECT_EQ(written.code, 0);
    }
}

TEST(SynthesizerRecordClasses, RevisionWindowsOnReading) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("CalDataC/") + c.name;
        const Bytes body = c.emptyBody();
        struct Case {
            Bytes head;
            std::int64_t code;
            std::uint64_t line;
        };
        const std::uint8_t r = c.revision;
        const std::vector<Case> cases = {
            {header(r - 1, r, r), kTooOld, c.minimumLine},
            {header(r, r + 1, r), kTooNew, c.readableLine},
            {header(r - 1, r + 1, r), kTooOld, c.minimumLine},  // both fail: the first check is kept
            {header(r, 0, 0), 0, 0},
            {header(r, r, 0xFF), 0, 0},  // byte 2 does not matter for reading
            {header(0xFF, r, r), 0, 0},  // nor does a revision above the class's own
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::PrintToString(k.head));
            for (bool direct : {true, false}) {
                const Outcome read = c.read(concat({k.head, body}), direct);
                EXPECT_EQ(read.code, k.code);
                if (k.code != 0) {
                    EXPECT_EQ(read.file, file);
                    EXPECT_EQ(read.line, k.line);
                    EXPECT_EQ(read.consumed, 3u) << "nothing after a refused header is read";
                }
            }
            if (k.code != 0) {
                EXPECT_EQ(c.deserializeThrows(concat({k.head, body})), k.code);
            }
        }
    }
}

TEST(SynthesizerRecordClasses, HeaderUpdatedOnWritingAndTooNewRefused) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        const Bytes body = c.emptyBody();
        const std::uint8_t r = c.revision;
        struct Case {
            Bytes stored;
            Bytes written;  // empty: refused
        };
        const std::vector<Case> cases = {
            {header(r, r, r), header(r, r, r)},
            {header(r + 2, r, r), header(r + 2, r, r)},
            {header(r, 0, 0), header(r, r, r)},
            {header(200, 0, r - 1), header(200, r, r)},
            {header(r, r, r + 1), {}},
            {header(r, 0, 0xFF), {}},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::PrintToString(k.stored));
            Outcome written;
            CalDataC::RevisionInfo kept;
            const Bytes out = c.rewrite(concat({k.stored, body}), &written, &kept);
            if (k.written.empty()) {
                EXPECT_EQ(written.code, kTooNew);
                EXPECT_EQ(written.file, std::string("CalDataC/") + c.name);
                EXPECT_EQ(written.line, c.writeLine);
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

TEST(SynthesizerRecordClasses, TrailingBytesAreKeptByteForByte) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        Bytes body = c.emptyBody();
        // The empty body ends with the trailing-byte count 0; replace it.
        ASSERT_GE(body.size(), 4u);
        body.resize(body.size() - 4);
        const Bytes head = header(c.revision, c.revision, c.revision);
        for (const Bytes& trailing : {hex("00"), hex("aa bb cc ff 00"), Bytes(300, 0x5A)}) {
            const Bytes stored =
                concat({head, body, u32be(static_cast<std::uint32_t>(trailing.size())), trailing});
            Outcome written;
            CalDataC::RevisionInfo kept;
            EXPECT_EQ(c.rewrite(stored, &written, &kept), stored);
        }
        // A trailing count the data cannot hold.
        const Bytes shortTrailing = concat({head, body, u32be(10), hex("01 02 03")});
        for (bool direct : {true, false}) EXPECT_EQ(c.read(shortTrailing, direct).code, kTruncated);
    }
}

TEST(SynthesizerRecordClasses, DataEndingAnywhereIsTruncated) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        const Bytes stored = concat({header(c.revision, c.revision, c.revision), c.emptyBody(), u32be(0)});
        // The stream has 4 bytes more than the record: it reads, and the
        // extra bytes are left to the caller.
        EXPECT_EQ(c.read(stored, true).code, 0);
        EXPECT_EQ(c.read(stored, true).consumed, stored.size() - 4);
        for (std::size_t length = 0; length < stored.size() - 4; ++length) {
            SCOPED_TRACE(length);
            const Bytes cut(stored.begin(), stored.begin() + length);
            for (bool direct : {true, false}) EXPECT_EQ(c.read(cut, direct).code, kTruncated);
            EXPECT_EQ(c.deserializeThrows(cut), kTruncated);
        }
    }
}

// Counts and shapes read from flash at every nesting level: each one the
// data cannot hold ends the read as truncated before anything is sized to it.
TEST(SynthesizerRecordClasses, HostileCountsAreRefusedBeforeAllocating) {
    using namespace CalDataC;
    const Bytes huge = u32be(0xFFFFFFF0);
    const Bytes pad(64, 0);
    const Bytes r1 = header(1, 1, 1);
    struct Case {
        const char* name;
        Bytes stored;
        Outcome (*read)(const Bytes& stored, bool direct);
    };
    auto reader = [](auto tag) {
        using R = decltype(tag);
        return +[](const Bytes& stored, bool direct) {
            R record;
            return readInto(record, stored, direct);
        };
    };
    const std::vector<Case> cases = {
        {"common-mode triples", concat({r1, huge, pad}), reader(CommonModeIqInData())},
        {"common-mode table points", concat({r1, u32be(0), u32be(1), u32be(0), huge, pad}),
         reader(IqCommonModeCalData())},
        {"value pair matrix", concat({r1, u32be(0), u32be(0), u32be(1), Bytes(32, 0), huge, huge, pad}),
         reader(AdcInputBufferCurrentStructures())},
        {"value pair matrix of empty rows", concat({r1, u32be(0), u32be(0), u32be(1), Bytes(32, 0), huge, u32be(0), pad}),
         reader(AdcInputBufferCurrentStructures())},
        {"predistortion entries", concat({r1, Bytes(32, 0), huge, pad}), reader(AdcPredistortionMeasData())},
        {"input power entry lists", concat({r1, u32be(0), u32be(0), huge, pad}), reader(LoInPowerConfigTable())},
        {"input power matrix", concat({r1, u32be(0), u32be(0), u32be(1), u32be(1), Bytes(8, 0), huge, huge, pad}),
         reader(LoInPowerConfigTable())},
        {"LO out configurations", concat({header(2, 2, 2), Bytes(32, 0), Bytes(8, 0), huge, pad}),
         reader(LoOutMeas())},
        {"power sensor entries", concat({r1, Bytes(8, 0), u32be(0), huge, pad}), reader(LoPowerSensorMeas())},
        {"settling keys", concat({r1, Bytes(26, 0), huge, pad}), reader(SettlingTime())},
        {"VCO bands", concat({header(4, 4, 4), huge, pad}), reader(VcoConfigTableVcoConfigTable())},
        {"table A lists", concat({header(5, 5, 5), u32be(0), u32be(0), huge, pad}), reader(VirtualSynthGroupBData())},
        {"table B entries", concat({header(5, 5, 5), u32be(0), u32be(0), u32be(0), u32be(1), huge, pad}),
         reader(VirtualSynthGroupBData())},
        {"DDS/DLL byte lists", concat({r1, Bytes(11, 0), u32be(1), Bytes(16, 0), huge, pad}),
         reader(Qv6417DdsDllSettings())},
        {"frequency plan matrix", concat({r1, u32be(0), u32be(0), huge, u32be(0), pad}),
         reader(Qv6417FrequencyPlan())},
        {"IF offsets sub-entries", concat({r1, u32be(1), Bytes(8, 0), huge, pad}), reader(IfOffsetsMapConfigTable())},
        {"delay lists", concat({r1, u32be(0), u32be(0), u32be(1), Bytes(8, 0), huge, pad}),
         reader(SignalPathDelay())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool direct : {true, false}) {
            Outcome read;
            std::size_t largest = 0;
            {
                AllocationProbe probe(1 << 20);
                read = c.read(c.stored, direct);
                largest = probe.largestRequest();
            }
            EXPECT_EQ(read.code, kTruncated);
            EXPECT_LE(largest, 1024u);
        }
    }
}

}  // namespace
