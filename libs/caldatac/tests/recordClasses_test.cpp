// Rules every stored record class of the records, routing and topology
// groups shares: its revision window and header update, its raise sites,
// trailing bytes kept byte for byte, and short data of any length refused.
#include <caldatac/gainTables.h>
#include <caldatac/recordsGroup.h>
#include <caldatac/reflectometer.h>
#include <caldatac/routing.h>
#include <caldatac/topology.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recordTestSupport.h"

namespace {

using qvapal::tStatus;

constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;
constexpr std::int64_t kTooOld = qvkzl::kErrorCalDataRevisionTooOld;
constexpr std::int64_t kTooNew = qvkzl::kErrorCalDataRevisionTooNew;

// One record class, type-erased for the table below.
struct RecordClass {
    const char* name;              // getClassName, and the source file after "CalDataC/"
    std::uint8_t minimum;          // lowest revision read
    std::uint8_t current;          // highest compatible revision read; highest revision written over
    std::uint8_t writtenRevision;  // byte 0 is raised to at least this
    std::uint8_t writtenCompatible;
    std::uint8_t writtenHighest;  // byte 2 is raised to at least this
    std::uint64_t writeLine;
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
RecordClass recordClass(const char* name, std::uint8_t writtenRevision, std::uint8_t writtenCompatible,
                        std::uint8_t writtenHighest, std::uint64_t writeLine = 54) {
    return RecordClass{
        name,
        R::kMinimumRevision,
        R::kCurrentRevision,
        writtenRevision,
        writtenCompatible,
        writtenHighest,
        writeLine,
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
        recordClass<CalibrationInfo>("CalibrationInfo", 2, 2, 2),
        recordClass<CalProcedure>("CalProcedure", 1, 1, 1),
        recordClass<InstructionScripts>("InstructionScripts", 1, 1, 1),
        recordClass<Jsontext>("Jsontext", 1, 1, 1),
        recordClass<KeyValues>("KeyValues", 1, 1, 1),
        recordClass<Redirect>("Redirect", 1, 1, 1),
        recordClass<FilterBandInfo>("FilterBandInfo", 1, 1, 1, 55),
        recordClass<LoPathSelector>("LoPathSelector", 2, 2, 2),
        recordClass<QvtolmGroupARfInOutSelector>("QvtolmGroupARfInOutSelector", 3, 2, 2),
        recordClass<SwitchHandler>("SwitchHandler", 1, 1, 1),
        recordClass<BasecardCal>("BasecardCal", 2, 2, 2),
        recordClass<CascadeFactory>("CascadeFactory", 3, 3, 3),
        recordClass<ComponentClassId>("ComponentClassId", 1, 1, 1),
        recordClass<ComponentFactory>("ComponentFactory", 1, 1, 1),
        recordClass<QvtolmGroupBBasecard>("QvtolmGroupBBasecard", 2, 2, 2),
        recordClass<RelatedComponent>("RelatedComponent", 1, 1, 1),
        recordClass<RelatedComponentsTree>("RelatedComponentsTree", 1, 1, 1),
    };
    return classes;
}

Bytes header(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return Bytes{a, b, c}; }

TEST(RecordClasses, NamesAndEmptyRecordsReadBackExactly) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.className(), c.name);
        // A new record is written with the class's header and its empty body.
        const Bytes stored =
            concat({header(c.writtenRevision, c.writtenCompatible, c.writtenHighest), c.emptyBody()});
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

TEST(RecordClasses, RevisionWindowsOnReading) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("CalDataC/") + c.name;
        const Bytes body = c.emptyBody();
        struct Case {
            Bytes head;
            std::int64_t code;
            std::uint64_t line;
        };
        const std::uint8_t m = c.minimum;
        const std::uint8_t r = c.current;
        const std::vector<Case> cases = {
            {header(m - 1, m - 1, m - 1), kTooOld, 36},
            {header(m, r + 1, r + 1), kTooNew, 37},
            {header(m - 1, r + 1, 0), kTooOld, 36},  // both fail: the first check is kept
            {header(m, 0, 0), 0, 0},
            {header(m, r, 0xFF), 0, 0},  // byte 2 does not matter for reading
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
        }
    }
}

TEST(RecordClasses, HeaderUpdatedOnWritingAndTooNewRefused) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        const Bytes body = c.emptyBody();
        const std::uint8_t m = c.minimum;
        const std::uint8_t r = c.current;
        struct Case {
            Bytes stored;
            Bytes written;  // empty: refused
        };
        const std::vector<Case> cases = {
            {header(m, 0, 0), header(std::max(m, c.writtenRevision), c.writtenCompatible, c.writtenHighest)},
            {header(200, r, r), header(200, c.writtenCompatible, std::max(r, c.writtenHighest))},
            {header(m, 0, r),
             header(std::max(m, c.writtenRevision), c.writtenCompatible, std::max(r, c.writtenHighest))},
            {header(m, 0, r + 1), {}},
            {header(m, 0, 0xFF), {}},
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

TEST(RecordClasses, TrailingBytesAreKeptByteForByte) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        Bytes body = c.emptyBody();
        // The empty body ends with the trailing-byte count 0; replace it.
        ASSERT_GE(body.size(), 4u);
        body.resize(body.size() - 4);
        const Bytes head = header(c.writtenRevision, c.writtenCompatible, c.writtenHighest);
        for (const Bytes& trailing : {hex("00"), hex("aa bb cc ff 00"), Bytes(300, 0x5A)}) {
            const Bytes stored =
                concat({head, body, u32be(static_cast<std::uint32_t>(trailing.size())), trailing});
            Outcome written;
            CalDataC::RevisionInfo kept;
            EXPECT_EQ(c.rewrite(stored, &written, &kept), stored);
        }
    }
}

TEST(RecordClasses, DataEndingAnywhereIsTruncated) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        const Bytes stored = concat(
            {header(c.writtenRevision, c.writtenCompatible, c.writtenHighest), c.emptyBody(), u32be(0)});
        // The full stream has 4 bytes more than the record: it reads, and the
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

}  // namespace

// ---------------------------------------------------------------------------
// Shapes whose elements take no bytes, inside records: valid ones read as
// written even when they outnumber the record's bytes; the parse's element
// budget (bytes + kElementAllowance) bounds them over the whole record.

namespace zeroWidth {

using CalDataC::GainConfigTableBand;
using CalDataC::RelativeReflectometerCalCoefficientTerm;

// A reflectometer coefficient term: f64, an empty f64 list, then the given
// complex matrix and 3-D array shapes with no cells.
Bytes term(std::uint32_t rows, std::uint32_t columns, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2) {
    return concat({f64be(0.5), u32be(0), u32be(rows), u32be(columns), u32be(d0), u32be(d1), u32be(d2)});
}

// A gain configuration band holding `lists` gain settings, each a matrix of
// `rows` rows of 0 columns, and no responses.
Bytes band(std::uint32_t lists, std::uint32_t rows) {
    Bytes out = concat({u32be(1), u32be(2), u32be(lists)});
    for (std::uint32_t i = 0; i < lists; ++i) out = concat({out, u32be(rows), u32be(0)});
    return concat({out, u32be(0)});
}

constexpr std::uint32_t kAllowance = static_cast<std::uint32_t>(tDataReader::kElementAllowance);

TEST(ZeroWidthShapesInRecords, ReadAsWrittenWithinTheBudgetAndTruncatedBeyondIt) {
    struct Case {
        const char* name;
        Bytes stored;
        bool inBand;        // the band record, else the coefficient term
        bool readsAsWritten;
    };
    const std::vector<Case> cases = {
        {"term: 1000 matrix rows of 0 columns in 32 bytes", term(1000, 0, 0, 0, 0), false, true},
        {"term: 1000 planes of 0 rows", term(0, 0, 1000, 0, 0), false, true},
        {"term: 1 plane of 1000 rows of 0 values", term(0, 0, 1, 1000, 0), false, true},
        {"term: 10 planes of 1000 rows of 0 values", term(0, 0, 10, 1000, 0), false, true},
        {"term: matrix rows beyond the budget", term(32 + kAllowance + 1, 0, 0, 0, 0), false, false},
        {"term: matrix and 3-D array sharing the budget", term(kAllowance, 0, 40, 0, 0), false, false},
        {"band: 8 matrices of 4096 empty rows", band(8, 4096), true, true},
        // 40 matrices of 4096 rows in ~340 bytes pass each on its own; together
        // they would create 163,840 rows.
        {"band: 40 matrices of 4096 empty rows", band(40, 4096), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool direct : {true, false}) {
            SCOPED_TRACE(direct ? "direct" : "array source");
            Outcome read;
            Bytes back;
            if (c.inBand) {
                GainConfigTableBand record;
                read = readInto(record, c.stored, direct);
                if (read.code == 0) back = writeOf(record);
            } else {
                RelativeReflectometerCalCoefficientTerm record;
                read = readInto(record, c.stored, direct);
                if (read.code == 0) back = writeOf(record);
            }
            if (c.readsAsWritten) {
                EXPECT_EQ(read.code, 0);
                EXPECT_EQ(read.consumed, c.stored.size());
                EXPECT_EQ(back, c.stored);
            } else {
                // An element class ends truncated; a plain structure leaves
                // the end-of-data warning to its holder.
                EXPECT_EQ(read.code, c.inBand ? kTruncated : tDataReader::kEndOfDataWarning);
            }
        }
    }
}

}  // namespace zeroWidth
