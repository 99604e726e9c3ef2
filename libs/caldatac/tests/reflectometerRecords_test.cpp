// Rules every stored record class of the reflectometer, mismatch,
// S-parameter and IQ groups shares: its name, revision window and header
// update, its raise sites, its opaque byte block kept byte for byte, and
// short data of any length refused.
#include <caldatac/reflectometer.h>
#include <caldatac/reflectometerIq.h>
#include <caldatac/reflectometerMismatch.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recordTestSupport.h"

namespace {

constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;
constexpr std::int64_t kTooOld = qvkzl::kErrorCalDataRevisionTooOld;
constexpr std::int64_t kTooNew = qvkzl::kErrorCalDataRevisionTooNew;

// One record class, type-erased for the table below.
struct RecordClass {
    const char* name;  // getClassName, and the source file after "CalDataC/"
    std::uint8_t minimum;
    std::uint8_t current;
    std::uint8_t writtenRevision;
    std::uint8_t writtenCompatible;
    std::uint8_t writtenHighest;
    std::uint64_t minimumLine;
    std::uint64_t readableLine;
    std::uint64_t writeLine;
    bool blockFirst;  // the opaque byte block directly follows the header
    std::string (*className)();
    Outcome (*read)(const Bytes& stored, bool direct);
    Bytes (*rewrite)(const Bytes& stored, Outcome* written, CalDataC::RevisionInfo* kept);
    Bytes (*emptyBody)();  // what a new record writes after its header
    std::int64_t (*deserializeThrows)(const Bytes& stored);
};

struct Identity {
    std::uint8_t written[3];
    std::uint64_t lines[3];
};

template <class R>
RecordClass recordClass(const char* name, Identity id, bool blockFirst = false) {
    return RecordClass{
        name,
        R::kMinimumRevision,
        R::kCurrentRevision,
        id.written[0],
        id.written[1],
        id.written[2],
        id.lines[0],
        id.lines[1],
        id.lines[2],
        blockFirst,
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

constexpr Identity rev1(std::uint64_t writeLine) { return Identity{{1, 1, 1}, {36, 37, writeLine}}; }

const std::vector<RecordClass>& allClasses() {
    using namespace CalDataC;
    static const std::vector<RecordClass> classes = {
        recordClass<AbsoluteReflectometerCalMeasTable>("AbsoluteReflectometerCalMeasTable", rev1(58)),
        recordClass<RelativeReflectometerCalMeasTable>("RelativeReflectometerCalMeasTable", rev1(58)),
        recordClass<TwoPortReflectometerCalMeasTable>("TwoPortReflectometerCalMeasTable", rev1(58)),
        recordClass<AbsoluteReflectometerCalConfigTable>("AbsoluteReflectometerCalConfigTable", rev1(58)),
        recordClass<RelativeReflectometerCalConfigTable>("RelativeReflectometerCalConfigTable", rev1(58)),
        recordClass<TwoPortReflectometerCalConfigTable>("TwoPortReflectometerCalConfigTable", rev1(59)),
        recordClass<AbsoluteReflectometerCalCoefficients>("AbsoluteReflectometerCalCoefficients", rev1(54)),
        recordClass<RelativeReflectometerCalCoefficients>("RelativeReflectometerCalCoefficients", rev1(54), true),
        recordClass<MismatchConfigTable>("MismatchConfigTable", rev1(54)),
        recordClass<ReceiverMismatchMeasTable>("ReceiverMismatchMeasTable", rev1(58)),
        recordClass<SourceMismatchMeasTable>("SourceMismatchMeasTable", rev1(57)),
        recordClass<ReceiverMismatchCollectConfigTable>("ReceiverMismatchCollectConfigTable", rev1(55)),
        recordClass<SourceMismatchCollectConfigTable>("SourceMismatchCollectConfigTable", rev1(55)),
        recordClass<SParamsConfigTableSParamsConfigTable>("SParamsConfigTableSParamsConfigTable", rev1(54)),
        recordClass<ReflectometerGainCalCoefficients>("ReflectometerGainCalCoefficients", rev1(54)),
        recordClass<ReflectometerGainCalConfig>("ReflectometerGainCalConfig", rev1(58)),
        recordClass<ReflectometerGainMeasTable>("ReflectometerGainMeasTable", rev1(57)),
        recordClass<IqDcOffsetScalarCalDataStructure>("IqDcOffsetScalarCalDataStructure",
                                                      Identity{{3, 3, 3}, {38, 39, 75}}),
        recordClass<IqImpairmentsConfigTableIqImpairmentsConfigTable>(
            "IqImpairmentsConfigTableIqImpairmentsConfigTable", rev1(57)),
        recordClass<IqGainConfigTable>("IqGainConfigTable", rev1(54)),
        recordClass<IqAcGainScalarCalDataStructure>("IqAcGainScalarCalDataStructure", rev1(54)),
        recordClass<IqImpedanceCalDataStructure>("IqImpedanceCalDataStructure", rev1(54)),
        recordClass<IqInVerticalRange>("IqInVerticalRange", Identity{{2, 2, 2}, {36, 37, 54}}),
        recordClass<IqOutVerticalRange>("IqOutVerticalRange", rev1(54)),
        recordClass<IqConfigPolicy>("IqConfigPolicy", rev1(54)),
        recordClass<IqAdcInputBufferMeasData>("IqAdcInputBufferMeasData", rev1(57)),
    };
    return classes;
}

Bytes header(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return Bytes{a, b, c}; }

Bytes writtenHeader(const RecordClass& c) { return header(c.writtenRevision, c.writtenCompatible, c.writtenHighest); }

// A stored record of class `c` with an empty body apart from `block`.
Bytes withBlock(const RecordClass& c, const Bytes& block) {
    Bytes body = c.emptyBody();
    const Bytes counted = concat({u32be(static_cast<std::uint32_t>(block.size())), block});
    if (c.blockFirst) return concat({writtenHeader(c), counted, Bytes(body.begin() + 4, body.end())});
    body.resize(body.size() - 4);
    return concat({writtenHeader(c), body, counted});
}

TEST(ReflectometerRecordClasses, NamesAndEmptyRecordsReadBackExactly) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.className(), c.name);
        const Bytes stored = concat({writtenHeader(c), c.emptyBody()});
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

TEST(ReflectometerRecordClasses, RevisionWindowsOnReading) {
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
            {header(m - 1, m - 1, m - 1), kTooOld, c.minimumLine},
            {header(m, r + 1, r + 1), kTooNew, c.readableLine},
            {header(m - 1, r + 1, 0), kTooOld, c.minimumLine},  // both fail: the first is kept
            {header(m, 0, 0), 0, 0},
            {header(m, r, 0xFF), 0, 0},  // byte 2 does not matter for reading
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

TEST(ReflectometerRecordClasses, HeaderUpdatedOnWritingAndTooNewRefused) {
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
            {header(m + 1, m, m), header(std::max<std::uint8_t>(m + 1, c.writtenRevision), c.writtenCompatible,
                                         std::max(m, c.writtenHighest))},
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

TEST(ReflectometerRecordClasses, OpaqueByteBlockIsKeptByteForByte) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        for (const Bytes& block : {hex("00"), hex("aa bb cc ff 00"), Bytes(300, 0x5A)}) {
            const Bytes stored = withBlock(c, block);
            Outcome written;
            CalDataC::RevisionInfo kept;
            EXPECT_EQ(c.rewrite(stored, &written, &kept), stored);
        }
        // A block count of 10 with 3 bytes left.
        const Bytes stored = withBlock(c, Bytes(10, 0x11));
        if (!c.blockFirst) {
            const Bytes cut(stored.begin(), stored.end() - 7);
            EXPECT_EQ(c.read(cut, true).code, kTruncated);
        }
    }
}

TEST(ReflectometerRecordClasses, DataEndingAnywhereIsTruncated) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        const Bytes stored = concat({writtenHeader(c), c.emptyBody(), u32be(0)});
        // Bytes after the record are left to the caller.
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

// ---------------------------------------------------------------------------
// Element classes: complete on their own, each ending its own short data.

struct ElementClass {
    const char* name;
    std::string (*className)();
    Bytes (*emptyBytes)();  // what a new element writes through serialize
    std::int64_t (*deserializeThrows)(const Bytes& stored, std::size_t* consumed);
};

template <class E>
ElementClass elementClass(const char* name) {
    return ElementClass{
        name,
        [] { return std::string(E().getClassName()); },
        [] {
            qvapal::tByteBuffer buffer;
            tDataWriter writer(buffer);
            E().serialize(writer);
            return bytesOf(buffer);
        },
        [](const Bytes& stored, std::size_t* consumed) {
            E element;
            tDataReader reader(stored.data(), stored.size());
            const std::int64_t code = thrownCode([&] { element.deserialize(reader); });
            *consumed = reader.position();
            return code;
        },
    };
}

TEST(ReflectometerElementClasses, ReadWhatTheyWriteAndRefuseShortData) {
    using namespace CalDataC;
    const std::vector<ElementClass> classes = {
        elementClass<TwoPortReflectometerCalMeasTableReceiverCascadeStates>(
            "TwoPortReflectometerCalMeasTableReceiverCascadeStates"),
        elementClass<RelativeReflectometerCalConfigTableBand>("RelativeReflectometerCalConfigTableBand"),
        elementClass<SParamsConfigTableData>("SParamsConfigTableData"),
        elementClass<SParamsConfigTableResponse>("SParamsConfigTableResponse"),
        elementClass<SParamsConfigTableBand>("SParamsConfigTableBand"),
        elementClass<IqImpairmentsConfigTableTable>("IqImpairmentsConfigTableTable"),
        elementClass<IqImpairmentsConfigTableBand>("IqImpairmentsConfigTableBand"),
        elementClass<Settings>("Settings"),
        elementClass<IqImpairmentsConfigTableMeasurmentParameter>("IqImpairmentsConfigTableMeasurmentParameter"),
        elementClass<IqImpairmentsConfigTableFilterParameters>("IqImpairmentsConfigTableFilterParameters"),
        elementClass<IqImpairmentsConfigTableResponse>("IqImpairmentsConfigTableResponse"),
        elementClass<IqImpairmentsConfigTableQCorrections>("IqImpairmentsConfigTableQCorrections"),
    };
    for (const ElementClass& c : classes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.className(), c.name);
        const Bytes stored = c.emptyBytes();
        ASSERT_FALSE(stored.empty());
        std::size_t consumed = 0;
        EXPECT_EQ(c.deserializeThrows(stored, &consumed), 0);
        EXPECT_EQ(consumed, stored.size());
        for (std::size_t length = 0; length < stored.size(); ++length) {
            SCOPED_TRACE(length);
            EXPECT_EQ(c.deserializeThrows(Bytes(stored.begin(), stored.begin() + length), &consumed), kTruncated);
        }
    }
}

}  // namespace
