// The stored records of the gain tables: the rules every record class shares
// (revision window, header update, trailing bytes, short data), then each
// layout byte for byte.
#include <caldatac/gainTables.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "allocationProbe.h"
#include "recordTestSupport.h"

namespace {

using namespace CalDataC;
using qvapal::tStatus;

// The code readers report when the data ends before a field is complete; every cut test below
// expects it.
constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;
// The codes for a stored header outside the revision window a class accepts, checked by the
// revision tests below.
constexpr std::int64_t kTooOld = qvkzl::kErrorCalDataRevisionTooOld;
constexpr std::int64_t kTooNew = qvkzl::kErrorCalDataRevisionTooNew;
// Reported instead of kTruncated only by the array source, when a stored string claims more bytes
// than remain.
constexpr std::int64_t kArraySourceStringShort = -52012;

// The three header bytes are, in order, revision, compatible revision and highest revision, the
// order the kept-header check in the writing test compares.
Bytes header(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return Bytes{a, b, c}; }

// Bytes an element class or plain structure writes on its own.
template <class Write>
Bytes fieldsOf(Write&& write) {
    // Collects only what the callable writes through the writer it is given, with no record header
    // or trailing count, so the sizes checked below are those of the fields alone.
    return written([&](tDataWriter& w, tStatus& s) { write(w, s); });
}

// ===========================================================================
// Rules shared by every top-level record class

struct RecordClass {
    const char* name;  // getClassName, and the source file after "CalDataC/"
    // The revision the class writes. A header of three equal bytes at this value is the reference
    // case in every shared test.
    std::uint8_t revision;
    std::string (*className)();
    // Reads a whole record. Passing false for direct selects the array-backed source, which may
    // report kArraySourceStringShort for an over-long string.
    Outcome (*read)(const Bytes& stored, bool direct);
    // Reads the record and writes it back. On a failed read it returns no bytes; kept receives the
    // record's revision info after writing.
    Bytes (*rewrite)(const Bytes& stored, Outcome* written, RevisionInfo* kept);
    Bytes (*emptyBody)();  // what a new record writes after its header
    // The code deserialize ends with, so the throwing path is checked separately from readInto.
    std::int64_t (*deserializeThrows)(const Bytes& stored);
    std::size_t emptySize;  // the documented size of the empty record
};

// Binds each slot to R through captureless lambdas, which convert to the plain function pointers
// RecordClass holds; adding a capture to any of them would break that conversion.
template <class R>
RecordClass recordClass(const char* name, std::uint8_t revision, std::size_t emptySize) {
    return RecordClass{
        name,
        revision,
        [] { return std::string(R().getClassName()); },
        [](const Bytes& stored, bool direct) {
            R record;
            return readInto(record, stored, direct);
        },
        [](const Bytes& stored, Outcome* written, RevisionInfo* kept) {
            // A fresh record for each call, so nothing from one case carries over into the next.
            R record;
            const Outcome read = readInto(record, stored);
            // A refused read passes its outcome on as the write outcome and returns empty bytes,
            // which the writing test takes to mean nothing was written.
            if (read.code != 0) {
                *written = read;
                return Bytes{};
            }
            const Bytes out = writeOf(record, written);
            *kept = record.revisionInfo;
            return out;
        },
        [] {
            // A default record is written whole and its 3 header bytes are dropped, so each test
            // can put any header in front of the same body.
            const Bytes all = writeOf(R());
            return Bytes(all.begin() + 3, all.end());
        },
        [](const Bytes& stored) {
            R record;
            return deserializeCode(stored, record);
        },
        emptySize,
    };
}

const std::vector<RecordClass>& allClasses() {
    // Built once, on the first call. emptySize is header plus default body. For the gain config
    // table that is 3 + 4 band count + 8 + 8 + 16 timestamp + 8 empty matrix + 4 trailing count =
    // 51. For the distribution table it is 3 + 4 entry count + 4 empty text + 4 trailing count =
    // 15.
    static const std::vector<RecordClass> classes = {
        recordClass<GainConfigTableGainConfigTable>("GainConfigTableGainConfigTable", 2, 51),
        recordClass<LoGainConfigTable>("LoGainConfigTable", 2, 51),
        recordClass<RfGainConfigTable>("RfGainConfigTable", 2, 47),
        recordClass<GainMeasTable>("GainMeasTable", 4, 47),
        recordClass<RfOutGainMeasTable>("RfOutGainMeasTable", 4, 67),
        recordClass<RfOutLfGainMeasTable>("RfOutLfGainMeasTable", 1, 63),
        recordClass<RfInGainMeasTable>("RfInGainMeasTable", 3, 55),
        recordClass<RfInLfGainMeasTable>("RfInLfGainMeasTable", 2, 67),
        recordClass<FilterGainAtOffsetConfigTable>("FilterGainAtOffsetConfigTable", 1, 39),
        recordClass<RfGainAtOffsetConfigTable>("RfGainAtOffsetConfigTable", 1, 47),
        recordClass<GainStatesDataDistributionTable>("GainStatesDataDistributionTable", 1, 15),
        recordClass<GainStatesDefinition>("GainStatesDefinition", 1, 15),
        recordClass<TargetPowerTable>("TargetPowerTable", 1, 63),
        recordClass<PowerConstraintsTable>("PowerConstraintsTable", 1, 63),
    };
    return classes;
}

TEST(GainTableRecords, NamesAndEmptyRecordsReadBackExactly) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.className(), c.name);
        // A header at the class revision in all three bytes, followed by the default body.
        const Bytes stored = concat({header(c.revision, c.revision, c.revision), c.emptyBody()});
        // The default body must give exactly the documented size, so any added or removed field
        // shows up here.
        EXPECT_EQ(stored.size(), c.emptySize);
        // Both sources must accept the record and consume all of it, trailing count included.
        for (bool direct : {true, false}) {
            const Outcome read = c.read(stored, direct);
            EXPECT_EQ(read.code, 0);
            EXPECT_EQ(read.consumed, stored.size());
        }
        Outcome written;
        RevisionInfo kept;
        // An empty record written back must reproduce its input byte for byte.
        EXPECT_EQ(c.rewrite(stored, &written, &kept), stored);
        EXPECT_EQ(written.code, 0);
    }
}

TEST(GainTableRecords, RevisionWindowOnReading) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        // The file a refusal names is the class name under "CalDataC/".
        const std::string file = std::string("CalDataC/") + c.name;
        const Bytes body = c.emptyBody();
        const std::uint8_t r = c.revision;
        struct Case {
            Bytes head;
            std::int64_t code;
            std::uint64_t line;
        };
        // These cases give the rule. A header is refused as too old when byte 0 is below r, and as
        // too new when byte 1 is above r; the byte-0 check comes first and byte 2 is ignored. With
        // r = 2, 01 03 02 fails both checks and reports too old, while FF 02 02 and 02 00 00 read
        // fine. The last field is the fixed location each refusal reports.
        const std::vector<Case> cases = {
            {header(r - 1, r, r), kTooOld, 36},
            {header(r, r + 1, r), kTooNew, 37},
            {header(r - 1, r + 1, r), kTooOld, 36},  // both fail: the first check is kept
            {header(r, 0, 0), 0, 0},
            {header(r, r, 0xFF), 0, 0},  // byte 2 does not matter for reading
            {header(0xFF, r, r), 0, 0},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::PrintToString(k.head));
            for (bool direct : {true, false}) {
                // Every header is followed by the same default body, so only the header decides
                // the outcome.
                const Outcome read = c.read(concat({k.head, body}), direct);
                EXPECT_EQ(read.code, k.code);
                if (k.code != 0) {
                    EXPECT_EQ(read.file, file);
                    EXPECT_EQ(read.line, k.line);
                    EXPECT_EQ(read.consumed, 3u) << "nothing after a refused header is read";
                }
            }
        }
    }
}

TEST(GainTableRecords, HeaderUpdatedOnWritingAndTooNewRefused) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        const Bytes body = c.emptyBody();
        const std::uint8_t r = c.revision;
        struct Case {
            Bytes stored;
            Bytes written;  // empty: refused
        };
        // These cases give the rule. Writing copies byte 0 and sets bytes 1 and 2 to r, and it is
        // refused as too new when byte 2 is above r. With r = 2, 04 01 02 is written as 04 02 02,
        // while 04 01 03 is refused even though it reads, because reading ignores byte 2.
        const std::vector<Case> cases = {
            {header(r, 0, 0), header(r, r, r)},
            {header(r + 2, r - 1, r + 1), {}},
            {header(r + 3, 0, 0), header(r + 3, r, r)},
            {header(r + 2, r - 1, r), header(r + 2, r, r)},
            {header(r, r, r + 1), {}},
            {header(r, 0, 0xFF), {}},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::PrintToString(k.stored));
            Outcome written;
            RevisionInfo kept;
            // rewrite reads first, so each stored header must pass the reading window. Every case
            // here does, because byte 0 is at least r and byte 1 at most r.
            const Bytes out = c.rewrite(concat({k.stored, body}), &written, &kept);
            if (k.written.empty()) {
                EXPECT_EQ(written.code, kTooNew);
                EXPECT_EQ(written.file, std::string("CalDataC/") + c.name);
                // The writing refusal reports one fixed location, the same for every class.
                EXPECT_EQ(written.line, 54u);
                EXPECT_TRUE(out.empty()) << "a refused record writes nothing";
            } else {
                EXPECT_EQ(written.code, 0);
                // The body follows the updated header unchanged.
                EXPECT_EQ(out, concat({k.written, body}));
            }
            // Writing never changes the record's own header.
            EXPECT_EQ(header(kept.revision, kept.compatibleRevision, kept.highestRevision), k.stored);
        }
    }
}

TEST(GainTableRecords, TrailingBytesAreKeptByteForByte) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        Bytes body = c.emptyBody();
        // The default body has to end in the 4-byte trailing count for the resize below to leave
        // only the fields.
        ASSERT_GE(body.size(), 4u);
        body.resize(body.size() - 4);  // drop the trailing-byte count 0
        const Bytes head = header(c.revision, c.revision, c.revision);
        // The payloads are one byte, five bytes including 0xFF and 0x00, and 300 bytes, a length
        // whose count does not fit in a single byte; each must be kept verbatim.
        for (const Bytes& trailing : {hex("00"), hex("aa bb cc ff 00"), Bytes(300, 0x5A)}) {
            // A new count matching each payload replaces the dropped one, so the record is rebuilt
            // around different trailing bytes.
            const Bytes stored = concat({head, body, u32be(static_cast<std::uint32_t>(trailing.size())), trailing});
            Outcome written;
            RevisionInfo kept;
            EXPECT_EQ(c.rewrite(stored, &written, &kept), stored);
        }
    }
}

TEST(GainTableRecords, DataEndingAnywhereIsTruncated) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        // Four extra bytes are appended after the complete record to show that the reader stops at
        // the record's end.
        const Bytes stored = concat({header(c.revision, c.revision, c.revision), c.emptyBody(), u32be(0)});
        // Bytes after the record are left to the caller.
        EXPECT_EQ(c.read(stored, true).code, 0);
        // consumed stops 4 bytes short: the record's own trailing count is read, but the appended
        // u32 is not.
        EXPECT_EQ(c.read(stored, true).consumed, stored.size() - 4);
        // Every length short of the record itself, including 0, must fail as truncated on both
        // sources and through deserialize.
        for (std::size_t length = 0; length < stored.size() - 4; ++length) {
            SCOPED_TRACE(length);
            const Bytes cut(stored.begin(), stored.begin() + length);
            for (bool direct : {true, false}) EXPECT_EQ(c.read(cut, direct).code, kTruncated);
            EXPECT_EQ(c.deserializeThrows(cut), kTruncated);
        }
    }
}

// Full records, each cut at every length short of its end: every cut is
// kErrorCalDataTruncated, and the whole record reads and writes back
// unchanged (apart from what `expected` says).
struct FullRecord {
    const char* name;
    Bytes stored;
    Bytes expected;  // what is written back; empty: the stored bytes
    Outcome (*read)(const Bytes& stored, bool direct);
    Bytes (*rewrite)(const Bytes& stored);
};

template <class R>
FullRecord fullRecord(const char* name, Bytes stored, Bytes expected = {}) {
    return FullRecord{name, std::move(stored), std::move(expected),
                      [](const Bytes& s, bool direct) {
                          R record;
                          return readInto(record, s, direct);
                      },
                      [](const Bytes& s) { return rewritten<R>(s); }};
}

// Declared here and defined at the end of the file, after the stream builders it uses.
std::vector<FullRecord>& fullRecords();

TEST(GainTableRecords, FullRecordsRoundTripAndRefuseEveryCut) {
    for (const FullRecord& f : fullRecords()) {
        SCOPED_TRACE(f.name);
        for (bool direct : {true, false}) {
            const Outcome read = f.read(f.stored, direct);
            EXPECT_EQ(read.code, 0);
            EXPECT_EQ(read.consumed, f.stored.size());
        }
        // Some rows expect different bytes back, for flag values or matrix dimensions that the
        // writer normalises.
        EXPECT_EQ(f.rewrite(f.stored), f.expected.empty() ? f.stored : f.expected);
        for (std::size_t length = 0; length < f.stored.size(); ++length) {
            const Bytes cut(f.stored.begin(), f.stored.begin() + length);
            // The direct source has no string-specific error, so it must report truncation at
            // every cut.
            EXPECT_EQ(f.read(cut, true).code, kTruncated) << length;
            // An array source refuses a string longer than what is left
            // with its own error instead.
            const std::int64_t code = f.read(cut, false).code;
            EXPECT_TRUE(code == kTruncated || code == kArraySourceStringShort) << length << ": " << code;
        }
    }
}

// A count far beyond the data is refused before anything is sized.
struct HostileCount {
    const char* name;
    Bytes stored;
    // Reads the stream into a fresh record of the bound class, using the source chosen by direct.
    Outcome (*read)(const Bytes& stored, bool direct);
};

template <class R>
HostileCount hostile(const char* name, Bytes stored) {
    return HostileCount{name, std::move(stored), [](const Bytes& s, bool direct) {
                            R record;
                            return readInto(record, s, direct);
                        }};
}

// Declared here and defined at the end of the file, after the builders whose streams it reuses.
std::vector<HostileCount>& hostileCounts();

TEST(GainTableRecords, HostileCountsAreTruncatedWithoutLargeAllocations) {
    for (const HostileCount& h : hostileCounts()) {
        SCOPED_TRACE(h.name);
        for (bool direct : {true, false}) {
            Outcome read;
            std::size_t largest = 0;
            {
                // The probe is confined to this block, so the allocations it records are those
                // made while the hostile record is read.
                AllocationProbe probe(1 << 20);
                read = h.read(h.stored, direct);
                // Read while the probe is still alive, before the block ends it.
                largest = probe.largestRequest();
            }
            EXPECT_EQ(read.code, kTruncated);
            // A reader that sized a container from a hostile count before checking the remaining
            // data would request far more than these 4096 bytes.
            EXPECT_LE(largest, 4096u);
        }
    }
}

// ===========================================================================
// Gain configuration tables

const Bytes kTimestamp = hex("00 00 00 00 DE AD BE EF 80 00 00 00 00 00 00 01");
// An empty matrix is just its row count and column count, both 0.
const Bytes kEmptyMatrix = zeros(8);

// A 1x2 f64 matrix.
Bytes matrix12(double a, double b) { return concat({u32be(1), u32be(2), f64be(a), f64be(b)}); }

TEST(GainConfigTables, EmptyGainConfigRecordLayout) {
    GainConfigTableGainConfigTable record;
    record.revisionInfo = RevisionInfo(2, 2, 2);
    // Distinct values, so each field can be found at its own place in the expected bytes.
    record.table.firstValue = 1.0;
    record.table.secondValue = -1.0;
    record.table.timestamp = qv::cmn::AbsTime(0xDEADBEEF, 0x8000000000000001ULL);
    // 51 = 3 header + 4 band count + 8 + 8 + 16 timestamp + 8 empty matrix + 4 trailing count.
    const Bytes expected = concat({hex("02 02 02"), u32be(0), f64be(1.0), f64be(-1.0), kTimestamp, kEmptyMatrix,
                                   u32be(0)});
    EXPECT_EQ(expected.size(), 51u);
    EXPECT_EQ(writeOf(record), expected);
}

TEST(GainConfigTables, ElementSizesAndClassNames) {
    // 16 bytes: two u32 values and two zero list counts, one for the gain settings and one for the
    // responses.
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) { GainConfigTableBand().writeFields(w, s); }).size(), 16u);
    // 28 = 8 for the f64 + 8 for an empty matrix + 4 for the responses' empty f64 list + 8 for the
    // dimensions of their empty f32 matrix.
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
    for (const auto& [actual, expected] : names) EXPECT_EQ(actual, expected);
}

Bytes fullGainConfigRecord() {
    // A response is two f64 frequency bounds, an f64 value and a 1 by 2 f64 matrix.
    const Bytes response = concat({f64be(1e9), f64be(2e9), f64be(0.25), matrix12(1.5, -2.5)});
    // Band fields in order: two u32, then the gain-settings count and its matrices (the second is
    // 3 rows by 0 columns), then the response count and the response. Here 0xFFFFFFFF is an
    // ordinary unsigned value, not a count.
    const Bytes band = concat({u32be(7), u32be(0xFFFFFFFF),
                               u32be(2), matrix12(3.0, 4.0), concat({u32be(3), u32be(0)}),  // 3 rows of 0 columns
                               u32be(1), response});
    // After the header come a band count of 2, the band above, and a band with values 1 and 2
    // whose two empty lists take 8 zero bytes. Then follow two f64, the timestamp, a matrix and
    // two trailing bytes.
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
    // The full u32 range survives reading.
    EXPECT_EQ(t.bands[0].second, 0xFFFFFFFFu);
    ASSERT_EQ(t.bands[0].gainSettings.size(), 2u);
    EXPECT_EQ(t.bands[0].gainSettings[0].values, (MatrixF64{{3.0, 4.0}}));
    // Three rows with no columns keep their rows.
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
    // An LO or RF band is f64 3.5 and a 1 by 1 f64 matrix. Then come the responses: an f64 list
    // {-1.0} and a 1 by 2 f32 matrix given as 8 raw bytes, which read back below as 0.5 and -2.0.
    return concat({f64be(3.5), u32be(1), u32be(1), f64be(9.0), u32be(1), f64be(-1.0), u32be(1), u32be(2),
                   hex("3F 00 00 00 C0 00 00 00")});
}

Bytes loRecord() {
    // The LO layout: a leading u32 42, a u32 list {1, 2}, a band count of 1 and one band. Then
    // come an f64, the timestamp, an empty matrix and no trailing bytes.
    return concat({hex("02 02 02"), u32be(42), u32be(2), u32be(1), u32be(2), u32be(1), configBand(), f64be(8.0),
                   kTimestamp, kEmptyMatrix, u32be(0)});
}

Bytes rfRecord() {
    // The RF layout has no leading u32: a u32 list {5}, two bands, an f64, the timestamp, a 0 by 5
    // matrix and no trailing bytes.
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
    EXPECT_TRUE(rf.table.matrix.empty()) << "0 rows of 5 columns is an empty matrix";
}

TEST(GainConfigTables, LoAndRfBandsShareOneLayout) {
    const Bytes band = configBand();
    LoGainConfigTableBand lo;
    RfGainConfigTableBand rf;
    // Both band classes read the same bytes.
    ASSERT_EQ(readInto(lo, band).code, 0);
    ASSERT_EQ(readInto(rf, band).code, 0);
    EXPECT_EQ(lo.value, rf.value);
    EXPECT_EQ(lo.matrix, rf.matrix);
    EXPECT_EQ(lo.responses.matrix, rf.responses.matrix);
    // Both also write those bytes back unchanged.
    EXPECT_EQ(writeOf(lo), band);
    EXPECT_EQ(writeOf(rf), band);
}

TEST(GainConfigTables, ResponsesMatrixIsSinglePrecisionInTheStream) {
    GainConfigTablesResponses responses;
    // Each double is narrowed to the nearest f32. The expected bytes are an empty f64 list, the 1
    // by 2 dimensions, then the four bytes written for 0.1 and those of the float nearest 1/3.
    responses.matrix = {{0.1, 1.0 / 3.0}};
    EXPECT_EQ(writeOf(responses), concat({u32be(0), u32be(1), u32be(2), hex("3D CC CC CD"), f32be(1.0f / 3.0f)}));
    // Halfway between two floats: rounds to the even one.
    responses.matrix = {{1.0 + std::ldexp(1.0, -24)}};
    EXPECT_EQ(writeOf(responses), concat({u32be(0), u32be(1), u32be(1), hex("3F 80 00 00")}));

    // Special values come back bit for bit; a signalling NaN comes back quiet.
    const Bytes stored = concat({u32be(0), u32be(1), u32be(4), hex("7F 80 00 00 FF 80 00 00 7F C0 00 05 00 00 00 01")});
    // Each of the four stored bit patterns must survive widening to double and narrowing back
    // without being changed.
    GainConfigTablesResponses back;
    ASSERT_EQ(readInto(back, stored).code, 0);
    EXPECT_EQ(writeOf(back), stored);
    // Only this signalling NaN changes on the way back, and its written form differs only in the
    // quiet bit.
    ASSERT_EQ(readInto(back, concat({u32be(0), u32be(1), u32be(1), hex("7F 80 00 01")})).code, 0);
    EXPECT_EQ(writeOf(back), concat({u32be(0), u32be(1), u32be(1), hex("7F C0 00 01")}));
}

TEST(GainConfigTables, RaggedMatricesAreRefusedOnWriting) {
    GainConfigTablesResponses responses;
    // Rows of two cells and one cell cannot share a single column count.
    responses.matrix = {{1.0, 2.0}, {3.0}};
    Outcome outcome;
    writeOf(responses, &outcome);
    EXPECT_EQ(outcome.code, qvkzl::kErrorSoftwareFault);
    GainConfigTableGainSettings settings;
    // The same applies to an f64 matrix: a row of one value next to an empty row is refused.
    settings.values = {{1.0}, {}};
    writeOf(settings, &outcome);
    EXPECT_EQ(outcome.code, qvkzl::kErrorSoftwareFault);
}

TEST(GainConfigTables, ElementClassesMapShortDataThemselves) {
    GainConfigTableFrequencyRange range;
    // A frequency range needs two f64, or 16 bytes; 15 zero bytes leave the second one short.
    EXPECT_EQ(readInto(range, zeros(15)).code, kTruncated);
    EXPECT_EQ(deserializeCode(zeros(15), range), kTruncated);
    // The stream below holds two u32 values, a gain-settings count of 2 and an empty matrix. It
    // ends with a 1 by 1 matrix whose single f64 is missing.
    GainConfigTableBand band;
    // A gain-settings count of 2 followed by one and a half.
    EXPECT_EQ(readInto(band, concat({u32be(1), u32be(2), u32be(2), kEmptyMatrix, u32be(1), u32be(1)})).code,
              kTruncated);
    EXPECT_EQ(band.gainSettings.size(), 2u) << "the list is sized before its elements are read";
}

// ===========================================================================
// Gain measurement table

Bytes cell(double a, double b, std::uint16_t c) {
    // A grid cell is two f64 and a big-endian u16 built by hand from its high byte and then its
    // low byte, 18 bytes in all.
    return concat({f64be(a), f64be(b), Bytes{static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)}});
}

// A grid of rows x columns cells numbered from `start`.
Bytes grid(std::uint32_t rows, std::uint32_t columns, std::uint16_t start) {
    // Cells come row by row, and cell i holds i, -i and start + i. In grid(2, 4, 200), cell 7 is
    // row 1, column 3, and reads below as 7, -7 and 207.
    Bytes out = concat({u32be(rows), u32be(columns)});
    for (std::uint32_t i = 0; i < rows * columns; ++i) {
        const Bytes c = cell(i, -static_cast<double>(i), static_cast<std::uint16_t>(start + i));
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

Bytes gainMeasBand() {
    // A settings element with an entry count of 2, each entry being two f64 lists: first {1.0} and
    // {}, then {} and {2.0, 3.0}.
    const Bytes settings = concat({u32be(2),                                     // two entries
                                   u32be(1), f64be(1.0), u32be(0),               // {1.0}, {}
                                   u32be(0), u32be(2), f64be(2.0), f64be(3.0)});  // {}, {2.0, 3.0}
    const Bytes responses = concat({u32be(1), f64be(7.0), matrix12(8.0, 9.0)});
    // Band order: a settings count of 2, the second element with no entries. Then a grid count of
    // 4 (1 by 1, 2 by 4, 3 by 0 and 0 by 0). Then a response count of 2, the second response an
    // empty list and an empty matrix, and finally three f64.
    return concat({u32be(2), settings, u32be(0),                                  // second settings: no entry
                   u32be(4), grid(1, 1, 100), grid(2, 4, 200), grid(3, 0, 0), grid(0, 0, 0),
                   u32be(2), responses, concat({u32be(0), kEmptyMatrix}),
                   f64be(0.5), f64be(1.5), f64be(2.5)});
}

Bytes gainMeasRecord() {
    // After the revision-4 header come two 16-bit values, read as 1 and 0xFFFE, and a band count
    // of 2 with the same band twice. Then follow an f64, the timestamp, a 1 by 2 matrix and three
    // trailing bytes.
    return concat({hex("04 04 04"), hex("00 01 FF FE"), u32be(2), gainMeasBand(), gainMeasBand(), f64be(4.0),
                   kTimestamp, matrix12(1.0, 2.0), u32be(3), hex("01 02 03")});
}

TEST(GainMeasTableRecord, ElementSizes) {
    // 36 = three zero counts of 4 bytes (settings, grids, responses) + three 8-byte f64.
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) { GainMeasTableBand().writeFields(w, s); }).size(), 36u);
    GainMeasTableAdditionalSettingsGrid twoByThree(2, std::vector<GainMeasTableAdditionalSettings>(3));
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(twoByThree, w, s); }),
              concat({u32be(2), u32be(3), zeros(6 * 18)}));
    GainMeasTableSettings settings;
    settings.entries.resize(1);
    // One default entry writes its two empty f64 list counts after the entry count.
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
    EXPECT_EQ(band.grids[1][1][3].first, 7.0);
    EXPECT_EQ(band.grids[1][1][3].second, -7.0);
    EXPECT_EQ(band.grids[1][1][3].third, 207);
    // The 3 by 0 grid keeps three empty rows, and the 0 by 0 grid reads as empty.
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
    // 0 rows of 5 columns leaves no cells to read, so the grid stays empty and the 5 is not kept.
    const Bytes zeroRows = concat({u32be(0), u32be(5)});
    tDataReader reader(zeroRows.data(), zeroRows.size());
    readStructure(g, reader, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(g.empty());
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(g, w, s); }),
              zeros(8));
    // Three empty rows are written as 3 by 0, unlike the fully empty grid.
    g.assign(3, {});
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(g, w, s); }),
              concat({u32be(3), u32be(0)}));
    // A ragged grid cannot be stored.
    g = {{GainMeasTableAdditionalSettings()}, {}};
    // One row holding a cell and one holding none cannot be stored under a single column count, so
    // writing reports kErrorSoftwareFault.
    std::int64_t code = 0;
    written([&](tDataWriter& w, tStatus& s) { writeStructure(g, w, s); }, &code);
    EXPECT_EQ(code, qvkzl::kErrorSoftwareFault);
}

TEST(GainMeasTableRecord, BandsCopyDeeply) {
    GainMeasTable record;
    ASSERT_EQ(readInto(record, gainMeasRecord()).code, 0);
    // The copy must own its nested vectors, so changing its cell and its list must leave the
    // record as it was read.
    GainMeasTableBand copy(record.table.bands[0]);
    copy.grids[1][0][0].third = 999;
    copy.settings[0].entries[0].first.push_back(5.0);
    EXPECT_EQ(record.table.bands[0].grids[1][0][0].third, 200);
    EXPECT_EQ(record.table.bands[0].settings[0].entries[0].first.size(), 1u);
    // The original band still writes exactly the bytes it was read from.
    EXPECT_EQ(writeOf(record.table.bands[0]), gainMeasBand());
}

// ===========================================================================
// RF output gain measurement tables

// A CascadeUids: u32, then a list of u32.
Bytes cascade(std::uint32_t id, std::initializer_list<std::uint32_t> uids) {
    // A cascade is a u32 id followed by a count-prefixed u32 list.
    Bytes out = concat({u32be(id), u32be(static_cast<std::uint32_t>(uids.size()))});
    for (const std::uint32_t uid : uids) {
        const Bytes b = u32be(uid);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// A measurement is a 1 by 2 f64 matrix, then a 2 by 1 matrix read as {{3}, {4}}. An empty
// measurement is two 0 by 0 matrices, 16 bytes.
Bytes measurement() { return concat({matrix12(1.0, 2.0), u32be(2), u32be(1), f64be(3.0), f64be(4.0)}); }

// A gain state with the given flag byte, and a subset holding two of them.
Bytes rfOutGainState(std::uint8_t flag) {
    // A gain state is a list {1.0}, an f64 2.0, an empty list and a one-byte flag.
    return concat({u32be(1), f64be(1.0), f64be(2.0), u32be(0), Bytes{flag}});
}
Bytes rfOutSubset(std::uint8_t flag) {
    // Subset order: a state count of 2 and two states (the second with flag 0), then a signed
    // index read as -1 and an empty list. An f64, a list {6.0} and the subset's own flag close it.
    return concat({u32be(2), rfOutGainState(flag), rfOutGainState(0), hex("FF FF FF FF"), u32be(0), f64be(5.0),
                   u32be(1), f64be(6.0), Bytes{flag}});
}

Bytes rfOutBandTail(std::uint8_t flag) {
    // Shared by both band kinds: a subset count of 2, the second subset always with flag 1, then a
    // list {7.0}. A measurement count of 2 follows, the second measurement empty at 16 zero bytes.
    return concat({u32be(2), rfOutSubset(flag), rfOutSubset(1), u32be(1), f64be(7.0), u32be(2), measurement(),
                   zeros(16)});
}

Bytes rfOutRecord(std::uint8_t flag) {
    // A cascade entry is a flag byte and a point count of 2, then six f64 read as two points of
    // three values, then a cascade with three uids.
    const Bytes entry = concat({Bytes{flag}, u32be(2), f64be(1), f64be(2), f64be(3), f64be(4), f64be(5), f64be(6),
                                cascade(9, {1, 2, 3})});
    // An RF out band opens with five f64 before the shared tail, so an empty one is 40 + 3 × 4 =
    // 52 bytes.
    const Bytes band = concat({f64be(1), f64be(2), f64be(3), f64be(4), f64be(5), rfOutBandTail(flag)});
    // After the header come two cascades and two cascade entries, the second entirely empty. Then
    // follow a u32 list {10, 11, 12} and a band count of 2 with the band and an empty 52-byte
    // band. An f64, the timestamp, a matrix and one trailing byte end the record.
    return concat({hex("04 04 04"), cascade(1, {}), cascade(2, {7}), u32be(2), entry,
                   concat({hex("00"), u32be(0), cascade(0, {})}), u32be(3), u32be(10), u32be(11), u32be(12),
                   u32be(2), band, concat({zeros(40), zeros(12)}), f64be(8.0), kTimestamp, matrix12(1, 2),
                   u32be(1), hex("EE")});
}

Bytes rfOutLfRecord(std::uint8_t flag) {
    // An LF cascade entry holds a flag, two f64 and a cascade, with no point list.
    const Bytes entry = concat({Bytes{flag}, f64be(1.5), f64be(2.5), cascade(3, {4})});
    // LF bands open with two f64 instead of five, so an empty one is 16 + 12 = 28 bytes.
    const Bytes band = concat({f64be(1), f64be(2), rfOutBandTail(flag)});
    // The LF layout has no u32 list between the cascade entries and the bands.
    return concat({hex("01 01 01"), cascade(1, {5, 6}), cascade(2, {}), u32be(1), entry, u32be(1), band,
                   f64be(8.0), kTimestamp, kEmptyMatrix, u32be(0)});
}

TEST(RfOutGainMeasTables, ElementSizesAndClassNames) {
    EXPECT_EQ(writeOf(GainMeasTablesMeasurements()), zeros(16));
    EXPECT_EQ(writeOf(RfOutGainMeasTableBand()).size(), 52u);
    EXPECT_EQ(writeOf(RfOutLfGainMeasTableBand()).size(), 28u);
    EXPECT_STREQ(RfOutGainMeasTableTable().getClassName(), "RfOutGainMeasTableTable");
    EXPECT_STREQ(RfOutGainMeasTableBand().getClassName(), "RfOutGainMeasTableBand");
    EXPECT_STREQ(RfOutLfGainMeasTableTable().getClassName(), "RfOutLfGainMeasTableTable");
    EXPECT_STREQ(RfOutLfGainMeasTableBand().getClassName(), "RfOutLfGainMeasTableBand");
    EXPECT_STREQ(RfOutGainMeasTableGainStatesSubset().getClassName(), "RfOutGainMeasTableGainStatesSubset");
    EXPECT_STREQ(GainMeasTablesMeasurements().getClassName(), "GainMeasTablesMeasurements");
}

TEST(RfOutGainMeasTables, FullRecordReadsInStreamOrder) {
    RfOutGainMeasTable record;
    ASSERT_EQ(readInto(record, rfOutRecord(2)).code, 0);
    const RfOutGainMeasTableTable& t = record.table;
    EXPECT_EQ(t.firstCascade.id, 1u);
    EXPECT_EQ(t.secondCascade.uids, (std::vector<std::uint32_t>{7}));
    ASSERT_EQ(t.cascadeEntries.size(), 2u);
    // A flag byte of 2 reads as true; the full-record table expects it to be written back as 1.
    EXPECT_TRUE(t.cascadeEntries[0].flag);
    ASSERT_EQ(t.cascadeEntries[0].points.size(), 2u);
    EXPECT_EQ(t.cascadeEntries[0].points[1].third, 6.0);
    EXPECT_EQ(t.cascadeEntries[0].cascade.uids, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_FALSE(t.cascadeEntries[1].flag);
    EXPECT_EQ(t.values, (std::vector<std::uint32_t>{10, 11, 12}));
    ASSERT_EQ(t.bands.size(), 2u);
    const RfOutGainMeasTableBand& band = t.bands[0];
    EXPECT_EQ(band.leadingValues[4], 5.0);
    ASSERT_EQ(band.subsets.size(), 2u);
    // FF FF FF FF reads as the signed index -1.
    EXPECT_EQ(band.subsets[0].index, -1);
    ASSERT_EQ(band.subsets[0].states.size(), 2u);
    EXPECT_EQ(band.subsets[0].states[0].firstValues, (std::vector<double>{1.0}));
    EXPECT_EQ(band.subsets[0].states[0].value, 2.0);
    EXPECT_TRUE(band.subsets[0].states[0].flag);
    EXPECT_EQ(band.subsets[0].value, 5.0);
    EXPECT_EQ(band.subsets[0].secondValues, (std::vector<double>{6.0}));
    EXPECT_TRUE(band.subsets[0].flag);
    EXPECT_EQ(band.values, (std::vector<double>{7.0}));
    ASSERT_EQ(band.measurements.size(), 2u);
    EXPECT_EQ(band.measurements[0].first, (MatrixF64{{1.0, 2.0}}));
    EXPECT_EQ(band.measurements[0].second, (MatrixF64{{3.0}, {4.0}}));
    EXPECT_TRUE(band.measurements[1].first.empty());
    EXPECT_TRUE(t.bands[1].subsets.empty());
    EXPECT_EQ(record.trailingBytes, hex("EE"));

    RfOutLfGainMeasTable lf;
    ASSERT_EQ(readInto(lf, rfOutLfRecord(1)).code, 0);
    ASSERT_EQ(lf.table.cascadeEntries.size(), 1u);
    EXPECT_EQ(lf.table.cascadeEntries[0].range.second, 2.5);
    EXPECT_EQ(lf.table.cascadeEntries[0].cascade.uids, (std::vector<std::uint32_t>{4}));
    ASSERT_EQ(lf.table.bands.size(), 1u);
    EXPECT_EQ(lf.table.bands[0].leadingValues[1], 2.0);
    EXPECT_EQ(lf.table.bands[0].subsets.size(), 2u);
}

// ===========================================================================
// RF input gain measurement tables

Bytes rfInSubset(std::uint8_t flag) {
    // A state is a list {0.5}, a flag byte, and an i32 list read as -2 and 3. An empty state is 4
    // + 1 + 4 = 9 bytes.
    const Bytes state = concat({u32be(1), f64be(0.5), Bytes{flag}, u32be(2), hex("FF FF FF FE 00 00 00 03")});
    // Subset order: a state count of 2, the state, and an empty state (empty list, flag 0, empty
    // list). Then a signed index read as the 32-bit minimum, a list {9.0} and a flag. An empty
    // subset is 13 bytes.
    return concat({u32be(2), state, concat({u32be(0), hex("00"), u32be(0)}), hex("80 00 00 00"), u32be(1),
                   f64be(9.0), Bytes{flag}});
}

Bytes rfInBand(std::uint8_t flag) {
    // A band is three f64, one subset, a zero count, one measurement and a closing flag byte. An
    // empty band is 24 + 3 × 4 + 1 = 37 bytes.
    return concat({f64be(1), f64be(2), f64be(3), u32be(1), rfInSubset(flag), u32be(0), u32be(1), measurement(),
                   Bytes{flag}});
}

Bytes rfInRecord(std::uint8_t flag) {
    const Bytes band = rfInBand(flag);
    // Each cascade entry is a cascade followed by a flag byte, and the two entry lists differ in
    // length. Next come a u32 list {77} and three bands, an empty 37-byte band between two copies.
    // An f64, the timestamp, a matrix and no trailing bytes end the record.
    return concat({hex("03 03 03"),
                   u32be(2), cascade(1, {2}), Bytes{flag}, cascade(3, {}), hex("00"),  // first cascade list
                   u32be(1), cascade(4, {5, 6}), hex("01"),                           // second, of another length
                   u32be(1), u32be(77), u32be(3), band, zeros(37), band, f64be(2.0), kTimestamp, matrix12(3, 4),
                   u32be(0)});
}

Bytes rfInLfSubset(std::uint8_t flag) {
    // An LF state adds an f64 between its two lists, so an empty one is 4 + 8 + 4 + 1 = 17 bytes.
    const Bytes state = concat({u32be(1), f64be(0.5), f64be(1.5), u32be(0), Bytes{flag}});
    // Subset order: one state, a signed index read as 42, an empty list, an f64, a list {4.0} and
    // the flag. An empty subset is 4 + 4 + 4 + 8 + 4 + 1 = 25 bytes.
    return concat({u32be(1), state, hex("00 00 00 2A"), u32be(0), f64be(3.0), u32be(1), f64be(4.0), Bytes{flag}});
}

Bytes rfInLfBand(std::uint8_t flag) {
    // An LF band is two f64, a subset count of 2 with an empty 25-byte second subset, a list
    // {5.0}, and one measurement. An empty band is 16 + 3 × 4 = 28 bytes.
    return concat({f64be(1), f64be(2), u32be(2), rfInLfSubset(flag), zeros(25), u32be(1), f64be(5.0), u32be(1),
                   measurement()});
}

Bytes rfInLfRecord(std::uint8_t flag) {
    // Three cascades open the LF record, followed by two bands, the second empty. An f64, the
    // timestamp, an empty matrix and two trailing bytes end it.
    return concat({hex("02 02 02"), cascade(1, {}), cascade(2, {3}), cascade(4, {5, 6}), u32be(2), rfInLfBand(flag),
                   zeros(28), f64be(2.0), kTimestamp, kEmptyMatrix, u32be(2), hex("00 01")});
}

TEST(RfInGainMeasTables, ElementSizesAndClassNames) {
    EXPECT_EQ(writeOf(RfInGainMeasTableBand()).size(), 37u);
    EXPECT_EQ(writeOf(RfInLfGainMeasTableBand()).size(), 28u);
    EXPECT_EQ(writeOf(RfInGainMeasTableGainStatesSubset()).size(), 13u);
    EXPECT_EQ(writeOf(RfInLfGainMeasTableGainStatesSubset()).size(), 25u);
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) {
                  writeStructure(RfInGainMeasTableGainState(), w, s);
              }).size(),
              9u);
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) {
                  writeStructure(RfInLfGainMeasTableGainState(), w, s);
              }).size(),
              17u);
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) {
                  writeStructure(RfInGainMeasTableCascadeEntry(), w, s);
              }).size(),
              9u);
    EXPECT_STREQ(RfInGainMeasTableTable().getClassName(), "RfInGainMeasTableTable");
    EXPECT_STREQ(RfInGainMeasTableBand().getClassName(), "RfInGainMeasTableBand");
    EXPECT_STREQ(RfInGainMeasTableGainStatesSubset().getClassName(), "RfInGainMeasTableGainStatesSubset");
    EXPECT_STREQ(RfInLfGainMeasTableTable().getClassName(), "RfInLfGainMeasTableTable");
    EXPECT_STREQ(RfInLfGainMeasTableBand().getClassName(), "RfInLfGainMeasTableBand");
    EXPECT_STREQ(RfInLfGainMeasTableGainStatesSubset().getClassName(), "RfInLfGainMeasTableGainStatesSubset");
}

TEST(RfInGainMeasTables, FullRecordsReadInStreamOrder) {
    RfInGainMeasTable record;
    ASSERT_EQ(readInto(record, rfInRecord(2)).code, 0);
    const RfInGainMeasTableTable& t = record.table;
    ASSERT_EQ(t.firstCascadeEntries.size(), 2u);
    EXPECT_EQ(t.firstCascadeEntries[0].cascade.uids, (std::vector<std::uint32_t>{2}));
    EXPECT_TRUE(t.firstCascadeEntries[0].flag);
    // The second entry's flag byte is 00.
    EXPECT_FALSE(t.firstCascadeEntries[1].flag);
    ASSERT_EQ(t.secondCascadeEntries.size(), 1u);
    EXPECT_EQ(t.secondCascadeEntries[0].cascade.id, 4u);
    EXPECT_EQ(t.values, (std::vector<std::uint32_t>{77}));
    ASSERT_EQ(t.bands.size(), 3u);
    const RfInGainMeasTableBand& band = t.bands[0];
    EXPECT_EQ(band.leadingValues[2], 3.0);
    ASSERT_EQ(band.subsets.size(), 1u);
    ASSERT_EQ(band.subsets[0].states.size(), 2u);
    EXPECT_EQ(band.subsets[0].states[0].values, (std::vector<double>{0.5}));
    EXPECT_TRUE(band.subsets[0].states[0].flag);
    EXPECT_EQ(band.subsets[0].states[0].settings, (std::vector<std::int32_t>{-2, 3}));
    EXPECT_EQ(band.subsets[0].index, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(band.subsets[0].values, (std::vector<double>{9.0}));
    ASSERT_EQ(band.measurements.size(), 1u);
    EXPECT_TRUE(band.flag);
    EXPECT_FALSE(t.bands[1].flag);
    EXPECT_TRUE(t.bands[1].subsets.empty());

    RfInLfGainMeasTable lf;
    ASSERT_EQ(readInto(lf, rfInLfRecord(1)).code, 0);
    EXPECT_EQ(lf.table.thirdCascade.uids, (std::vector<std::uint32_t>{5, 6}));
    ASSERT_EQ(lf.table.bands.size(), 2u);
    ASSERT_EQ(lf.table.bands[0].subsets.size(), 2u);
    EXPECT_EQ(lf.table.bands[0].subsets[0].index, 42);
    EXPECT_EQ(lf.table.bands[0].subsets[0].states[0].secondValues, std::vector<double>{});
    EXPECT_EQ(lf.table.bands[0].subsets[0].states[0].value, 1.5);
    EXPECT_EQ(lf.table.bands[0].measurements[0].second, (MatrixF64{{3.0}, {4.0}}));
    EXPECT_EQ(lf.trailingBytes, hex("00 01"));
}

// ===========================================================================
// Gain-at-offset tables

Bytes f32list(std::initializer_list<float> values) {
    // Float lists here are a u32 count followed by 4-byte f32 values, so three values take 4 + 12
    // = 16 bytes.
    Bytes out = u32be(static_cast<std::uint32_t>(values.size()));
    for (const float v : values) {
        const Bytes b = f32be(v);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// Two float lists with nothing between them make up one cell of the pair array.
Bytes pair(std::initializer_list<float> a, std::initializer_list<float> b) { return concat({f32list(a), f32list(b)}); }

Bytes filterRecord() {
    // After the row and column counts the cells follow row by row, so the fourth pair, with both
    // lists empty, is pairs[1][1]. The entry's f32 comes last.
    const Bytes entry2x2 = concat({u32be(2), u32be(2), pair({1}, {}), pair({}, {2, 3}), pair({4}, {5}),
                                   pair({}, {}), f32be(0.25f)});
    const Bytes entry1x1 = concat({u32be(1), u32be(1), pair({1, 2}, {3, 4, 5}), f32be(-1.0f)});
    // With zero columns there are no cell bytes, so only the two counts and the f32 remain.
    const Bytes entry3x0 = concat({u32be(3), u32be(0), f32be(2.0f)});
    // Each row opens with its own entry count, and the three rows hold 2, 0 and 1 entries. After
    // them come an f64, the timestamp, a three-byte list and one trailing byte.
    return concat({hex("01 01 01"), u32be(3),
                   u32be(2), entry2x2, entry1x1,  // first row
                   u32be(0),                      // an empty row
                   u32be(1), entry3x0,            // rows without columns
                   f64be(6.5), kTimestamp, u32be(3), hex("00 7F FF"), u32be(1), hex("42")});
}

Bytes rfPoint() {
    // The point is an f64, a one-value f64 list, and a 2 by 3 f32 matrix given as 24 raw bytes.
    return concat({f64be(0.5), u32be(1), f64be(1.5), u32be(2), u32be(3),
                   hex("3F 8C CC CD 7F 80 00 00 FF C0 00 00 00 00 00 01 80 00 00 00 C2 28 00 00")});
}

Bytes rfAtOffsetRecord() {
    // The band's second point has a 3 by 0 matrix, which must keep its three rows.
    const Bytes band = concat({f64be(1.0), matrix12(2, 3), u32be(2), rfPoint(),
                               concat({f64be(0), u32be(0), u32be(3), u32be(0)})});
    // After the header come the u32 list {1, 2} and two bands; the second band is f64 0, an empty
    // matrix and no points. An f64, the timestamp and a 1 by 2 matrix follow.
    return concat({hex("01 01 01"), u32be(2), u32be(1), u32be(2), u32be(2), band,
                   concat({f64be(0), kEmptyMatrix, u32be(0)}), f64be(9.0), kTimestamp, matrix12(7, 8), u32be(0)});
}

TEST(GainAtOffsetTables, StructureSizes) {
    // 4 + 4 + 4 = 12 zero bytes: row count, column count and the f32.
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) { writeStructure(FilterGainAtOffsetEntry{}, w, s); }), zeros(12));
    FilterGainAtOffsetEntry entry;
    entry.pairs = {{FloatVectorPair{{1, 2}, {3, 4, 5}}}};
    // 8 + (4 + 8) + (4 + 12) + 4 = 40.
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(entry, w, s); }).size(), 40u);
    // 8 + 8 + 4 = 20: f64, empty matrix, point count.
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) { writeStructure(RfGainAtOffsetBand{}, w, s); }), zeros(20));
    RfGainAtOffsetPoint point;
    point.matrix.assign(2, std::vector<double>(3, 1.0));
    // 8 + 4 + 8 + 6 × 4 = 44, so each cell takes 4 bytes.
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(point, w, s); }).size(), 44u);
}

TEST(GainAtOffsetTables, FilterRecordReadsInStreamOrder) {
    FilterGainAtOffsetConfigTable record;
    ASSERT_EQ(readInto(record, filterRecord()).code, 0);
    const FilterGainAtOffsetTable& t = record.table;
    ASSERT_EQ(t.rows.size(), 3u);
    ASSERT_EQ(t.rows[0].size(), 2u);
    const FilterGainAtOffsetEntry& e = t.rows[0][0];
    ASSERT_EQ(e.pairs.size(), 2u);
    ASSERT_EQ(e.pairs[0].size(), 2u);
    EXPECT_EQ(e.pairs[0][1].second, (std::vector<float>{2, 3}));
    EXPECT_EQ(e.pairs[1][0].first, (std::vector<float>{4}));
    EXPECT_EQ(e.value, 0.25f);
    EXPECT_EQ(t.rows[0][1].pairs[0][0].second.size(), 3u);
    // A row with zero entries is kept in place.
    EXPECT_TRUE(t.rows[1].empty());
    ASSERT_EQ(t.rows[2].size(), 1u);
    EXPECT_EQ(t.rows[2][0].pairs.size(), 3u);
    EXPECT_TRUE(t.rows[2][0].pairs[0].empty());
    EXPECT_EQ(t.value, 6.5);
    EXPECT_EQ(t.bytes, hex("00 7F FF"));
    EXPECT_EQ(record.trailingBytes, hex("42"));
}

TEST(GainAtOffsetTables, PointMatrixIsWidenedAndNarrowedExactly) {
    RfGainAtOffsetConfigTable record;
    ASSERT_EQ(readInto(record, rfAtOffsetRecord()).code, 0);
    ASSERT_EQ(record.table.bands.size(), 2u);
    const RfGainAtOffsetPoint& point = record.table.bands[0].points[0];
    ASSERT_EQ(point.matrix.size(), 2u);
    // The stored float widens to its exact double value, not to the decimal 1.1.
    EXPECT_EQ(point.matrix[0][0], 1.10000002384185791015625);
    EXPECT_TRUE(std::isinf(point.matrix[0][1]));
    EXPECT_TRUE(std::isnan(point.matrix[0][2]));
    EXPECT_EQ(point.matrix[1][2], -42.0);
    EXPECT_EQ(record.table.bands[0].points[1].matrix.size(), 3u);
    EXPECT_EQ(record.table.values, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(record.table.matrix, (MatrixF64{{7, 8}}));

    // An f64 of exactly 1.1 is written as the nearest f32.
    RfGainAtOffsetPoint exact;
    // The double 1.1 narrows to the same four bytes that widened to the value checked above.
    exact.matrix = {{1.1}};
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(exact, w, s); }),
              concat({zeros(8), u32be(0), u32be(1), u32be(1), hex("3F 8C CC CD")}));

    // A signalling NaN comes back quiet.
    const Bytes signalling = concat({zeros(8), u32be(0), u32be(1), u32be(1), hex("7F 80 00 01")});
    // This point is read as a plain structure with no header, starting at its f64.
    RfGainAtOffsetPoint nan;
    tStatus status;
    tDataReader reader(signalling.data(), signalling.size());
    readStructure(nan, reader, status);
    ASSERT_EQ(status.code, 0);
    // The low payload bit survives, and only the quiet bit is set.
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(nan, w, s); }),
              concat({zeros(8), u32be(0), u32be(1), u32be(1), hex("7F C0 00 01")}));
}

TEST(GainAtOffsetTables, InlineMatricesWithoutRowsOrColumns) {
    // 0 rows of 5 columns: empty, written back as 0 by 0.
    const Bytes zeroRows = concat({u32be(0), u32be(5), f32be(1.0f)});
    // 0 by 5 holds no cells, so the reader moves straight on to the f32 value.
    FilterGainAtOffsetEntry entry;
    tStatus status;
    tDataReader reader(zeroRows.data(), zeroRows.size());
    readStructure(entry, reader, status);
    ASSERT_EQ(status.code, 0);
    EXPECT_TRUE(entry.pairs.empty());
    // Without rows no column count is kept, so the array is written back as 0 by 0.
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(entry, w, s); }),
              concat({zeros(8), f32be(1.0f)}));

    // A point with a 0 by 5 matrix is written back as 20 zero bytes, its column count lost.
    const Bytes pointZeroRows = concat({zeros(8), u32be(0), u32be(0), u32be(5)});
    RfGainAtOffsetPoint point;
    tDataReader pointReader(pointZeroRows.data(), pointZeroRows.size());
    readStructure(point, pointReader, status);
    ASSERT_EQ(status.code, 0);
    EXPECT_TRUE(point.matrix.empty());
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(point, w, s); }), zeros(20));

    // A ragged array cannot be stored.
    entry.pairs = {{FloatVectorPair{}}, {}};
    // Rows of one cell and none cannot share one column count, so writing reports
    // kErrorSoftwareFault.
    std::int64_t code = 0;
    written([&](tDataWriter& w, tStatus& s) { writeStructure(entry, w, s); }, &code);
    EXPECT_EQ(code, qvkzl::kErrorSoftwareFault);
}

// ===========================================================================
// Gain-state tables

Bytes f64list(std::initializer_list<double> values) {
    // f64 lists are a u32 count followed by 8-byte values, so {1, 2} is 4 + 16 = 20 bytes.
    Bytes out = u32be(static_cast<std::uint32_t>(values.size()));
    for (const double v : values) {
        const Bytes b = f64be(v);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

Bytes distributionRecord() {
    // A data element is a plain f64 list, then a count of 3 and three f64 lists, the middle one
    // empty.
    const Bytes data = concat({f64list({1, 2}), u32be(3), f64list({3}), f64list({}), f64list({4, 5})});
    // Two named values (text then f64, the second name empty), then two data elements, the second
    // an empty list with zero inner lists.
    const Bytes entry = concat({u32be(2), storedText("abc"), f64be(0.5), storedText(""), f64be(-0.5),
                                u32be(2), data, concat({f64list({}), u32be(0)})});
    // A second entry of 8 zero bytes follows the first, then the stored text and two trailing
    // bytes.
    return concat({hex("01 01 01"), u32be(2), entry, zeros(8), storedText("gain states"), u32be(2), hex("CA FE")});
}

Bytes definitionRecord() {
    // An f64 list, a signed 32-bit setting read as -1, and an i32 list read as 7 and the 32-bit
    // minimum.
    const Bytes setting = concat({f64list({1.5}), hex("FF FF FF FF"), u32be(2), hex("00 00 00 07 80 00 00 00")});
    // An empty setting takes 12 zero bytes: empty list, setting 0, empty list.
    const Bytes state = concat({f64be(2.0), storedText("high"), u32be(2), setting, zeros(12)});
    // Two names, the second empty, then two states; the empty state is an f64 0, a 4-byte empty
    // text and a zero setting count.
    return concat({hex("01 01 01"), u32be(2), storedText("first"), storedText(""), u32be(2), state,
                   concat({f64be(0), zeros(4), zeros(4)}), u32be(0)});
}

TEST(GainStateTables, StructureSizes) {
    // Two zero counts, for the named values and the data.
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) { writeStructure(GainStatesDataDistributionEntry{}, w, s); }), zeros(8));
    GainStatesDataDistributionNamedValue named;
    named.name = text("abc");
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(named, w, s); }),
              concat({storedText("abc"), zeros(8)}));
    GainStatesDataDistributionData data;
    data.lists.resize(2);
    // Each resized inner list adds only its own zero count.
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(data, w, s); }),
              concat({u32be(0), u32be(2), u32be(0), u32be(0)}));
    // 8 + 4 + 4 = 16: an f64, an empty text and a setting count.
    EXPECT_EQ(fieldsOf([](tDataWriter& w, tStatus& s) { writeStructure(GainStatesDefinitionState{}, w, s); }), zeros(16));
    GainStatesDefinitionSetting setting;
    setting.setting = -1;
    // -1 is stored as its 32-bit two's-complement bytes.
    EXPECT_EQ(fieldsOf([&](tDataWriter& w, tStatus& s) { writeStructure(setting, w, s); }),
              concat({u32be(0), hex("FF FF FF FF"), u32be(0)}));
}

TEST(GainStateTables, RecordsReadInStreamOrder) {
    GainStatesDataDistributionTable distribution;
    ASSERT_EQ(readInto(distribution, distributionRecord()).code, 0);
    ASSERT_EQ(distribution.entries.size(), 2u);
    const GainStatesDataDistributionEntry& e = distribution.entries[0];
    ASSERT_EQ(e.namedValues.size(), 2u);
    EXPECT_EQ(str(e.namedValues[0].name), "abc");
    EXPECT_EQ(e.namedValues[1].value, -0.5);
    ASSERT_EQ(e.data.size(), 2u);
    EXPECT_EQ(e.data[0].values, (std::vector<double>{1, 2}));
    EXPECT_EQ(e.data[0].lists, (std::vector<std::vector<double>>{{3}, {}, {4, 5}}));
    EXPECT_TRUE(e.data[1].lists.empty());
    EXPECT_TRUE(distribution.entries[1].namedValues.empty());
    EXPECT_EQ(str(distribution.text), "gain states");
    EXPECT_EQ(distribution.trailingBytes, hex("CA FE"));

    GainStatesDefinition definition;
    ASSERT_EQ(readInto(definition, definitionRecord()).code, 0);
    ASSERT_EQ(definition.names.size(), 2u);
    EXPECT_EQ(str(definition.names[0]), "first");
    ASSERT_EQ(definition.states.size(), 2u);
    EXPECT_EQ(definition.states[0].value, 2.0);
    EXPECT_EQ(str(definition.states[0].name), "high");
    ASSERT_EQ(definition.states[0].settings.size(), 2u);
    EXPECT_EQ(definition.states[0].settings[0].values, (std::vector<double>{1.5}));
    // FF FF FF FF reads as the signed value -1.
    EXPECT_EQ(definition.states[0].settings[0].setting, -1);
    EXPECT_EQ(definition.states[0].settings[0].settings,
              (std::vector<std::int32_t>{7, std::numeric_limits<std::int32_t>::min()}));
    EXPECT_TRUE(definition.states[1].settings.empty());
}

// ===========================================================================
// Target power and power constraint tables

Bytes powerRecord() {
    // Six f64 lists in two groups of three, then an f64, the timestamp, a matrix of 2 rows by 1
    // column, and one trailing byte.
    return concat({hex("01 01 01"), f64list({1}), f64list({}), f64list({2, 3}),  // first group
                   f64list({4, 5, 6}), f64list({7}), f64list({}),                  // second group
                   f64be(-3.0), kTimestamp, concat({u32be(2), u32be(1), f64be(8), f64be(9)}), u32be(1), hex("99")});
}

TEST(PowerTables, BothRecordsShareOneLayout) {
    const Bytes stored = powerRecord();
    TargetPowerTable target;
    PowerConstraintsTable constraints;
    ASSERT_EQ(readInto(target, stored).code, 0);
    // One stream read as both classes, so the two layouts must match field for field.
    ASSERT_EQ(readInto(constraints, stored).code, 0);
    EXPECT_EQ(target.table.data.first.first, (std::vector<double>{1}));
    EXPECT_EQ(target.table.data.first.third, (std::vector<double>{2, 3}));
    EXPECT_EQ(target.table.data.second.first, (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(target.table.data.second.second, (std::vector<double>{7}));
    EXPECT_EQ(target.table.value, -3.0);
    EXPECT_EQ(target.table.matrix, (MatrixF64{{8}, {9}}));
    EXPECT_EQ(constraints.table.data.second.first, target.table.data.second.first);
    EXPECT_EQ(constraints.table.matrix, target.table.matrix);
    EXPECT_EQ(constraints.trailingBytes, hex("99"));
    // What one writes the other reads.
    TargetPowerTable back;
    // Written from one class and read as the other; writing again must give the original stream.
    ASSERT_EQ(readInto(back, writeOf(constraints)).code, 0);
    EXPECT_EQ(writeOf(back), stored);

    const std::vector<std::pair<std::string, std::string>> names = {
        {TargetPowerTableTable().getClassName(), "TargetPowerTableTable"},
        {TargetPowerTableData().getClassName(), "TargetPowerTableData"},
        {TargetPowerTableTargets().getClassName(), "TargetPowerTableTargets"},
        {PowerConstraintsTableTable().getClassName(), "PowerConstraintsTableTable"},
        {PowerConstraintsTableData().getClassName(), "PowerConstraintsTableData"},
        {PowerConstraintsTableConstraints().getClassName(), "PowerConstraintsTableConstraints"},
    };
    for (const auto& [actual, expected] : names) EXPECT_EQ(actual, expected);
}

TEST(PowerTables, DataEndingInTheSecondGroupIsTruncated) {
    // Right after the first group, and inside the second.
    const Bytes firstGroup = concat({f64list({1}), f64list({}), f64list({2, 3})});
    // One cut ends after the first group; the other ends inside the second, where a count of 1 has
    // no f64 after it.
    for (const Bytes& cut : {firstGroup, concat({firstGroup, f64list({4}), u32be(1)})}) {
        TargetPowerTableData data;
        EXPECT_EQ(readInto(data, cut).code, kTruncated);
        // The element's own deserialize path must report the same code as readInto.
        EXPECT_EQ(deserializeCode(cut, data), kTruncated);
    }
}

// ===========================================================================
// Element classes on their own: each reads through its deserialize slot what
// it writes through its serialize slot, and ends its own short data.

// The fields of a stored record: without its header and its trailing bytes.
Bytes fieldsOfRecord(const Bytes& stored, std::size_t trailingLength) {
    // Drops the 3 header bytes and the 4-byte trailing count plus its payload. With one trailing
    // byte, powerRecord loses 3 bytes in front and 5 at the end.
    return Bytes(stored.begin() + 3, stored.end() - 4 - static_cast<std::ptrdiff_t>(trailingLength));
}

struct ElementClass {
    // The name the class reports, compared below with expectedName.
    std::string name;
    std::string expectedName;
    Bytes sample;
    // Returns the code deserialize throws, or 0 if it throws none, and stores how far the reader
    // got when consumed is given.
    std::int64_t (*deserializeThrows)(const Bytes& stored, std::size_t* consumed);
    // Reads a sample and serializes it again, for the byte-for-byte round trip.
    Bytes (*serializeOf)(const Bytes& stored);
};

template <class E>
ElementClass elementClass(const char* name, Bytes sample) {
    // The reported class name fills name and the caller's literal fills expectedName, so a wrong
    // getClassName shows as a mismatch.
    return ElementClass{
        E().getClassName(), name, std::move(sample),
        [](const Bytes& stored, std::size_t* consumed) {
            E element;
            tDataReader reader(stored.data(), stored.size());
            // thrownCode turns an exception from deserialize into its code.
            const std::int64_t code = thrownCode([&] { element.deserialize(reader); });
            // The position is taken even after a failure, so a partial read still reports how far
            // it got.
            if (consumed != nullptr) *consumed = reader.position();
            return code;
        },
        [](const Bytes& stored) {
            E element;
            tDataReader reader(stored.data(), stored.size());
            // No status is checked here; the loop only calls this on complete samples, after their
            // deserialize has been checked.
            element.deserialize(reader);
            qvapal::tByteBuffer buffer;
            tDataWriter writer(buffer);
            element.serialize(writer);
            return bytesOf(buffer);
        }};
}

TEST(GainTableElements, SlotsRoundTripAndShortDataEndsInTheElement) {
    // 3 header bytes are dropped in front, and 4 + 1 bytes of trailing count and trailing byte at
    // the end.
    const Bytes powerFields = fieldsOfRecord(powerRecord(), 1);
    const Bytes firstPowerGroup = concat({f64list({1}), f64list({}), f64list({2, 3})});
    // The samples avoid input the writer normalises: flag bytes are 1, and the RF table uses a 1
    // by 2 matrix instead of rfRecord's 0 by 5, which would come back as 0 by 0. The power data
    // samples drop the table's last 48 bytes: f64 8, timestamp 16, and the 2 by 1 matrix at 8 +
    // 16.
    const std::vector<ElementClass> elements = {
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
        elementClass<GainMeasTablesMeasurements>("GainMeasTablesMeasurements", measurement()),
        elementClass<RfOutGainMeasTableGainStatesSubset>("RfOutGainMeasTableGainStatesSubset", rfOutSubset(1)),
        elementClass<RfOutGainMeasTableBand>("RfOutGainMeasTableBand",
                                             concat({f64be(1), f64be(2), f64be(3), f64be(4), f64be(5),
                                                     rfOutBandTail(1)})),
        elementClass<RfOutGainMeasTableTable>("RfOutGainMeasTableTable", fieldsOfRecord(rfOutRecord(1), 1)),
        elementClass<RfOutLfGainMeasTableBand>("RfOutLfGainMeasTableBand",
                                               concat({f64be(1), f64be(2), rfOutBandTail(1)})),
        elementClass<RfOutLfGainMeasTableTable>("RfOutLfGainMeasTableTable", fieldsOfRecord(rfOutLfRecord(1), 0)),
        elementClass<RfInGainMeasTableGainStatesSubset>("RfInGainMeasTableGainStatesSubset", rfInSubset(1)),
        elementClass<RfInGainMeasTableBand>("RfInGainMeasTableBand", rfInBand(1)),
        elementClass<RfInGainMeasTableTable>("RfInGainMeasTableTable", fieldsOfRecord(rfInRecord(1), 0)),
        elementClass<RfInLfGainMeasTableGainStatesSubset>("RfInLfGainMeasTableGainStatesSubset", rfInLfSubset(1)),
        elementClass<RfInLfGainMeasTableBand>("RfInLfGainMeasTableBand", rfInLfBand(1)),
        elementClass<RfInLfGainMeasTableTable>("RfInLfGainMeasTableTable", fieldsOfRecord(rfInLfRecord(1), 2)),
        elementClass<TargetPowerTableTargets>("TargetPowerTableTargets", firstPowerGroup),
        elementClass<TargetPowerTableData>("TargetPowerTableData", Bytes(powerFields.begin(), powerFields.end() - 48)),
        elementClass<TargetPowerTableTable>("TargetPowerTableTable", powerFields),
        elementClass<PowerConstraintsTableConstraints>("PowerConstraintsTableConstraints", firstPowerGroup),
        elementClass<PowerConstraintsTableData>("PowerConstraintsTableData",
                                                Bytes(powerFields.begin(), powerFields.end() - 48)),
        elementClass<PowerConstraintsTableTable>("PowerConstraintsTableTable", powerFields),
    };
    for (const ElementClass& e : elements) {
        SCOPED_TRACE(e.expectedName);
        EXPECT_EQ(e.name, e.expectedName);
        std::size_t consumed = 0;
        // The whole sample must be consumed, with no bytes left over.
        EXPECT_EQ(e.deserializeThrows(e.sample, &consumed), 0);
        EXPECT_EQ(consumed, e.sample.size());
        // Deserializing then serializing must give the sample back unchanged.
        EXPECT_EQ(e.serializeOf(e.sample), e.sample);
        for (std::size_t length = 0; length < e.sample.size(); ++length) {
            const Bytes cut(e.sample.begin(), e.sample.begin() + length);
            // Every shorter cut must end inside the element as truncated, with no other error.
            EXPECT_EQ(e.deserializeThrows(cut, nullptr), kTruncated) << length;
        }
    }
}

// ===========================================================================
// Tables of full records and hostile counts over all classes

std::vector<FullRecord>& fullRecords() {
    // Rows with a third argument expect different bytes back: flag bytes other than 0 and 1 are
    // written as 1, and 0 by 5 matrices as 0 by 0.
    static std::vector<FullRecord> records = {
        fullRecord<GainConfigTableGainConfigTable>("GainConfigTableGainConfigTable", fullGainConfigRecord()),
        fullRecord<LoGainConfigTable>("LoGainConfigTable", loRecord()),
        // 0 rows of 5 columns is written back as 0 rows of 0.
        fullRecord<RfGainConfigTable>("RfGainConfigTable", rfRecord(), [] {
            Bytes out = rfRecord();
            // The RF record ends with 8 bytes of matrix dimensions and a 4-byte trailing count of
            // 0, so the dimensions start 12 bytes before the end. Byte 7 of them is the low byte
            // of the column count 5, and zeroing it turns 0 by 5 into 0 by 0.
            const std::size_t matrix = out.size() - 4 - 8;
            out[matrix + 7] = 0;
            return out;
        }()),
        fullRecord<GainMeasTable>("GainMeasTable", gainMeasRecord()),
        // Flag bytes other than 0 and 1 come back as 1.
        fullRecord<RfOutGainMeasTable>("RfOutGainMeasTable", rfOutRecord(1)),
        fullRecord<RfOutGainMeasTable>("RfOutGainMeasTable flags 2", rfOutRecord(2), rfOutRecord(1)),
        fullRecord<RfOutLfGainMeasTable>("RfOutLfGainMeasTable", rfOutLfRecord(1)),
        fullRecord<RfOutLfGainMeasTable>("RfOutLfGainMeasTable flags 0x80", rfOutLfRecord(0x80), rfOutLfRecord(1)),
        fullRecord<RfInGainMeasTable>("RfInGainMeasTable", rfInRecord(1)),
        fullRecord<RfInGainMeasTable>("RfInGainMeasTable flags 2", rfInRecord(2), rfInRecord(1)),
        fullRecord<RfInLfGainMeasTable>("RfInLfGainMeasTable", rfInLfRecord(1)),
        fullRecord<RfInLfGainMeasTable>("RfInLfGainMeasTable flags 0xFF", rfInLfRecord(0xFF), rfInLfRecord(1)),
        fullRecord<FilterGainAtOffsetConfigTable>("FilterGainAtOffsetConfigTable", filterRecord()),
        fullRecord<RfGainAtOffsetConfigTable>("RfGainAtOffsetConfigTable", rfAtOffsetRecord()),
        fullRecord<GainStatesDataDistributionTable>("GainStatesDataDistributionTable", distributionRecord()),
        fullRecord<GainStatesDefinition>("GainStatesDefinition", definitionRecord()),
        fullRecord<TargetPowerTable>("TargetPowerTable", powerRecord()),
        fullRecord<PowerConstraintsTable>("PowerConstraintsTable", powerRecord()),
        // 3 rows of 0 columns stay; 0 rows of 5 columns come back as 0 by 0.
        fullRecord<TargetPowerTable>("TargetPowerTable 3x0",
                                     concat({hex("01 01 01"), zeros(24), zeros(8), kTimestamp, u32be(3), u32be(0),
                                             u32be(0)})),
        fullRecord<PowerConstraintsTable>("PowerConstraintsTable 0x5",
                                          concat({hex("01 01 01"), zeros(24), zeros(8), kTimestamp, u32be(0),
                                                  u32be(5), u32be(0)}),
                                          concat({hex("01 01 01"), zeros(24), zeros(8), kTimestamp, zeros(8),
                                                  u32be(0)})),
    };
    return records;
}

std::vector<HostileCount>& hostileCounts() {
    // Each stream ends right after a huge count, for example 0x40000000 bands with no band bytes.
    // Some pair a large count with a zero second dimension, so no per-element data would limit
    // them. The read must still end truncated without any large allocation. Zero bytes fill the
    // fields before each count: in "RF u32 list" the count comes straight after the header, while
    // the deeper cases first give zero counts and zero-valued fields.
    static std::vector<HostileCount> cases = {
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
        hostile<RfOutGainMeasTable>("RF out cascade points",
                                    concat({hex("04 04 04"), zeros(16), u32be(1), hex("01"), u32be(0x20000000)})),
        hostile<RfOutGainMeasTable>("RF out measurement matrix",
                                    concat({hex("04 04 04"), zeros(16), zeros(8), u32be(1), zeros(40), zeros(8),
                                            u32be(1), u32be(0x10000), u32be(0x10000)})),
        hostile<RfOutLfGainMeasTable>("RF out LF gain states",
                                      concat({hex("01 01 01"), zeros(16), zeros(4), u32be(1), zeros(16), u32be(1),
                                              u32be(0x10000000)})),
        hostile<RfInGainMeasTable>("RF in cascade entries", concat({hex("03 03 03"), u32be(0x7FFFFFFF)})),
        hostile<RfInGainMeasTable>("RF in gain-state settings",
                                   concat({hex("03 03 03"), zeros(12), u32be(1), zeros(24), u32be(1), u32be(1),
                                           u32be(0), hex("01"), u32be(0x3FFFFFFF)})),
        hostile<RfInLfGainMeasTable>("RF in LF cascade uids", concat({hex("02 02 02"), zeros(4), u32be(0x3FFFFFFF)})),
        hostile<FilterGainAtOffsetConfigTable>("filter pair array",
                                               concat({hex("01 01 01"), u32be(1), u32be(1), u32be(0x10000),
                                                       u32be(0x10000)})),
        hostile<FilterGainAtOffsetConfigTable>("filter pair array of empty rows",
                                               concat({hex("01 01 01"), u32be(1), u32be(1), u32be(0x7FFFFFFF),
                                                       u32be(0)})),
        hostile<FilterGainAtOffsetConfigTable>("filter byte list",
                                               concat({hex("01 01 01"), u32be(0), zeros(24), u32be(0x7FFFFFFF)})),
        hostile<RfGainAtOffsetConfigTable>("RF point f32 matrix",
                                           concat({hex("01 01 01"), u32be(0), u32be(1), zeros(8), kEmptyMatrix,
                                                   u32be(1), zeros(8), u32be(0), u32be(0x10000), u32be(0x10000)})),
        hostile<GainStatesDataDistributionTable>("distribution inner lists",
                                                 concat({hex("01 01 01"), u32be(1), u32be(0), u32be(1), u32be(0),
                                                         u32be(0x3FFFFFFF)})),
        hostile<GainStatesDataDistributionTable>("distribution name length",
                                                 concat({hex("01 01 01"), u32be(1), u32be(1), u32be(0x7FFFFFFF)})),
        hostile<GainStatesDefinition>("definition names", concat({hex("01 01 01"), u32be(0x3FFFFFFF)})),
        hostile<GainStatesDefinition>("definition settings",
                                      concat({hex("01 01 01"), u32be(0), u32be(1), zeros(12), u32be(0x10000000)})),
        hostile<TargetPowerTable>("target power list", concat({hex("01 01 01"), u32be(0x1FFFFFFF)})),
        hostile<PowerConstraintsTable>("power constraints matrix",
                                       concat({hex("01 01 01"), zeros(24), zeros(8), zeros(16), u32be(0x10000),
                                               u32be(0x10000)})),
    };
    return cases;
}

}  // namespace
