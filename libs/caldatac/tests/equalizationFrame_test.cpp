// Rules every stored record class of the equalization group shares: its
// name, revision window and header update, its raise sites, trailing bytes
// kept byte for byte, and short data of any length refused.
#include <caldatac/equalization.h>
#include <caldatac/equalizationMeasurement.h>
#include <caldatac/equalizationTables.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "equalizationTestSupport.h"

namespace {

using namespace eqtest;

struct RecordClass {
    const char* name;  // getClassName, and the source file after "CalDataC/"
    std::uint8_t minimum;
    std::uint8_t current;
    std::uint8_t writtenRevision;
    std::uint8_t writtenCompatible;
    std::uint8_t writtenHighest;
    std::uint64_t writeLine;
    std::string (*className)();
    Outcome (*read)(const Bytes& stored, bool direct);
    Bytes (*rewrite)(const Bytes& stored, Outcome* written, CalDataC::RevisionInfo* kept);
    Bytes (*emptyBody)();  // what a new record writes after its header
    std::int64_t (*deserializeThrows)(const Bytes& stored);
    std::size_t emptySize;  // the whole empty record
};

template <class R>
RecordClass recordClass(const char* name, std::uint8_t writtenRevision, std::uint8_t writtenCompatible,
                        std::uint8_t writtenHighest, std::uint64_t writeLine, std::size_t emptySize) {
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
        emptySize,
    };
}

const std::vector<RecordClass>& allClasses() {
    using namespace CalDataC;
    static const std::vector<RecordClass> classes = {
        recordClass<WidebandEqConfigTable>("WidebandEqConfigTable", 3, 3, 3, 54, 47),
        recordClass<IqWidebandEqCalDataStructures>("IqWidebandEqCalDataStructures", 1, 1, 1, 54, 39),
        recordClass<EqCreationParameters>("EqCreationParameters", 1, 1, 1, 54, 15),
        recordClass<EqFilterMapConfigTable>("EqFilterMapConfigTable", 1, 1, 1, 54, 19),
        recordClass<WidebandEqAuxSelectionData>("WidebandEqAuxSelectionData", 1, 1, 1, 54, 11),
        recordClass<WidebandEqScalingFactors>("WidebandEqScalingFactors", 1, 1, 1, 54, 39),
        recordClass<WidebandEqMeasTableWidebandEqMeasTable>("WidebandEqMeasTableWidebandEqMeasTable", 2, 2, 2, 57, 37),
        recordClass<TemperatureCorrection>("TemperatureCorrection", 4, 1, 4, 54, 15),
        recordClass<TemperatureCorrectionV2>("TemperatureCorrectionV2", 1, 1, 1, 55, 27),
        recordClass<Qv6417DdsDllTemperature>("Qv6417DdsDllTemperature", 1, 1, 1, 55, 27),
        recordClass<WidebandFrequencyResponse>("WidebandFrequencyResponse", 1, 1, 1, 54, 39),
        recordClass<RfInWidebandEqMeasTable>("RfInWidebandEqMeasTable", 5, 5, 5, 54, 67),
        recordClass<RfOutWidebandEqMeasTable>("RfOutWidebandEqMeasTable", 5, 5, 5, 54, 63),
        recordClass<LfFlatnessMeasTable>("LfFlatnessMeasTable", 3, 3, 3, 54, 27),
        recordClass<RfFlatnessConfigTableRfFlatnessConfigTable>("RfFlatnessConfigTableRfFlatnessConfigTable", 2, 2, 2, 54,
                                                                45),
    };
    return classes;
}

Bytes header(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return Bytes{a, b, c}; }

TEST(EqualizationRecordClasses, NamesAndEmptyRecordsReadBackExactly) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.className(), c.name);
        const Bytes stored =
            concat({header(c.writtenRevision, c.writtenCompatible, c.writtenHighest), c.emptyBody()});
        EXPECT_EQ(stored.size(), c.emptySize);
        // An empty record ends with its empty trailing block.
        EXPECT_EQ(Bytes(stored.end() - 4, stored.end()), u32be(0));
        for (bool direct : {true, false}) {
            const Outcome read = c.read(stored, direct);
            EXPECT_EQ(read.code, 0);
            EXPECT_EQ(read.consumed, stored.size());
        }
        Outcome written;
        CalDataC::RevisionInfo kept;
        EXPECT_EQ(c.rewrite(stored, &written, &kept), stored);
        EXPECT_EQ(written.code, 0);
        EXPECT_EQ(c.deserializeThrows(stored), 0);
    }
}

TEST(EqualizationRecordClasses, RevisionWindowsOnReading) {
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
            if (k.code != 0) {
                EXPECT_EQ(c.deserializeThrows(concat({k.head, body})), k.code);
            }
        }
    }
}

TEST(EqualizationRecordClasses, HeaderUpdatedOnWritingAndTooNewRefused) {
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
            {header(m + 1, 0, r), header(std::max<std::uint8_t>(m + 1, c.writtenRevision), c.writtenCompatible,
                                         std::max(r, c.writtenHighest))},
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

TEST(EqualizationRecordClasses, TrailingBytesAreKeptByteForByte) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        Bytes body = c.emptyBody();
        body.resize(body.size() - 4);  // drop the empty trailing block
        const Bytes head = header(c.writtenRevision, c.writtenCompatible, c.writtenHighest);
        for (const Bytes& trailing : {hex("00"), hex("aa bb cc ff 00"), Bytes(300, 0x5A)}) {
            const Bytes stored =
                concat({head, body, u32be(static_cast<std::uint32_t>(trailing.size())), trailing});
            Outcome written;
            CalDataC::RevisionInfo kept;
            EXPECT_EQ(c.rewrite(stored, &written, &kept), stored);
        }
        // A trailing count beyond the data is truncated data.
        EXPECT_EQ(c.read(concat({head, body, u32be(10), hex("01 02 03")}), true).code, kTruncated);
    }
}

TEST(EqualizationRecordClasses, DataEndingAnywhereIsTruncated) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        const Bytes stored = concat(
            {header(c.writtenRevision, c.writtenCompatible, c.writtenHighest), c.emptyBody(), u32be(0)});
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
// Element classes: their name, their own codec slots over their empty form,
// and short data ended by the element itself.

struct ElementClass {
    const char* name;
    std::string (*className)();
    Bytes (*emptyBytes)();  // what a new element writes through serialize
    std::int64_t (*deserializeCode)(const Bytes& stored, Bytes* writtenBack);
    std::int64_t (*readCode)(const Bytes& stored);  // readFields with a fresh status
};

template <class E>
ElementClass elementClass(const char* name) {
    return ElementClass{
        name,
        [] { return std::string(E().getClassName()); },
        [] { return written([](tDataWriter& w, qvapal::tStatus&) { E().serialize(w); }); },
        [](const Bytes& stored, Bytes* writtenBack) {
            E element;
            const std::int64_t code = ::deserializeCode(stored, element);
            *writtenBack = written([&](tDataWriter& w, qvapal::tStatus&) { element.serialize(w); });
            return code;
        },
        [](const Bytes& stored) {
            E element;
            return readInto(element, stored).code;
        },
    };
}

const std::vector<ElementClass>& allElementClasses() {
    using namespace CalDataC;
    static const std::vector<ElementClass> classes = {
        elementClass<WidebandEqConfigTableTable>("WidebandEqConfigTableTable"),
        elementClass<WidebandEqConfigTableBand>("WidebandEqConfigTableBand"),
        elementClass<WidebandEqConfigTableStates>("WidebandEqConfigTableStates"),
        elementClass<WidebandEqConfigTableFilter>("WidebandEqConfigTableFilter"),
        elementClass<WidebandEqMeasTableTable>("WidebandEqMeasTableTable"),
        elementClass<WidebandEqMeasTableBand>("WidebandEqMeasTableBand"),
        elementClass<WidebandEqMeasTableSettingsSubset>("WidebandEqMeasTableSettingsSubset"),
        elementClass<WidebandEqMeasTableSettings>("WidebandEqMeasTableSettings"),
        elementClass<WidebandEqMeasTableMeasurmentParameter>("WidebandEqMeasTableMeasurmentParameter"),
        elementClass<WidebandEqMeasTableFilterParameters>("WidebandEqMeasTableFilterParameters"),
        elementClass<WidebandEqMeasTableResponse>("WidebandEqMeasTableResponse"),
        elementClass<WidebandEqMeasTableFrequencyOffsetsArray>("WidebandEqMeasTableFrequencyOffsetsArray"),
        elementClass<WidebandEqMeasTableQCorrections>("WidebandEqMeasTableQCorrections"),
        elementClass<TemperatureCorrectionCascadeStateInfo>("TemperatureCorrectionCascadeStateInfo"),
        elementClass<TemperatureCorrectionComponentInfo>("TemperatureCorrectionComponentInfo"),
        elementClass<WidebandEqMeasTablesMeasurements>("WidebandEqMeasTablesMeasurements"),
        elementClass<WidebandEqMeasTablesFrequencyOffsetsArray>("WidebandEqMeasTablesFrequencyOffsetsArray"),
        elementClass<WidebandEqMeasTablesGainStates>("WidebandEqMeasTablesGainStates"),
        elementClass<WidebandEqMeasTablesSettings>("WidebandEqMeasTablesSettings"),
        elementClass<WidebandEqMeasTablesSettingsSubset>("WidebandEqMeasTablesSettingsSubset"),
        elementClass<WidebandEqMeasTablesMeasurementParameters>("WidebandEqMeasTablesMeasurementParameters"),
        elementClass<WidebandEqMeasTablesFreqResponseParameters>("WidebandEqMeasTablesFreqResponseParameters"),
        elementClass<WidebandEqMeasTablesImpairmentParameters>("WidebandEqMeasTablesImpairmentParameters"),
        elementClass<WidebandEqMeasTablesFilterParameters>("WidebandEqMeasTablesFilterParameters"),
        elementClass<WidebandEqMeasTablesResponse>("WidebandEqMeasTablesResponse"),
        elementClass<RfInWidebandEqMeasTableTable>("RfInWidebandEqMeasTableTable"),
        elementClass<RfInWidebandEqMeasTableBand>("RfInWidebandEqMeasTableBand"),
        elementClass<RfInWidebandEqMeasTableResponse>("RfInWidebandEqMeasTableResponse"),
        elementClass<RfOutWidebandEqMeasTableTable>("RfOutWidebandEqMeasTableTable"),
        elementClass<RfOutWidebandEqMeasTableBand>("RfOutWidebandEqMeasTableBand"),
        elementClass<LfFlatnessMeasTableTable>("LfFlatnessMeasTableTable"),
        elementClass<RfFlatnessConfigTableTable>("RfFlatnessConfigTableTable"),
        elementClass<RfFlatnessConfigTableBand>("RfFlatnessConfigTableBand"),
        elementClass<RfFlatnessConfigTableFlatnessSettings>("RfFlatnessConfigTableFlatnessSettings"),
        elementClass<RfFlatnessConfigTableMeasurementParameters>("RfFlatnessConfigTableMeasurementParameters"),
        elementClass<RfFlatnessConfigTableResponse>("RfFlatnessConfigTableResponse"),
        elementClass<RfFlatnessConfigTableData>("RfFlatnessConfigTableData"),
    };
    return classes;
}

TEST(EqualizationElementClasses, NamesCodecSlotsAndShortData) {
    for (const ElementClass& c : allElementClasses()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.className(), c.name);
        const Bytes empty = c.emptyBytes();
        ASSERT_FALSE(empty.empty());
        Bytes back;
        EXPECT_EQ(c.deserializeCode(empty, &back), 0);
        EXPECT_EQ(back, empty);
        // Every shorter stream: the element itself ends with truncated data.
        for (std::size_t length = 0; length < empty.size(); ++length) {
            SCOPED_TRACE(length);
            const Bytes cut(empty.begin(), empty.begin() + length);
            EXPECT_EQ(c.readCode(cut), kTruncated);
            EXPECT_EQ(c.deserializeCode(cut, &back), kTruncated);
        }
    }
}

}  // namespace
