// The leakage and power records as a whole: filled records read back byte
// for byte and refuse short data, hostile counts, and every element class
// on its own (the frame rules every record shares are tested over the whole
// registry in recordFrame_test; the layouts of each family follow in
// leakageTables_test and powerElementTables_test).
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <qvtestsupport/AllocationProbe.h>
#include "powerTablesTestSupport.h"

using qvtestsupport::AllocationProbe;

namespace {

using namespace powertest;

// ---------------------------------------------------------------------------
// One record class, type-erased for the table.

struct RecordClass {
    const char* name;
    // FilledRecordsReadBackByteForByte uses this only as a strict lower bound. A filled record
    // must encode to more bytes than this, so a filler that left every list empty fails there.
    std::size_t emptySize;  // an empty record without trailing bytes
    // direct picks between the two reader paths of readInto. The Outcome carries the status code
    // and the number of bytes the reader took.
    Outcome (*read)(const Bytes& stored, bool direct);
    Bytes (*rewrite)(const Bytes& stored);               // read, then written back
    Bytes (*filled)();                                   // a filled record as stored, header (R, R, R)
    // Skips readInto and its status, calling the class's deserialize and serialize slots directly
    // on one buffer.
    Bytes (*throughSlots)(const Bytes& stored);          // deserialize, then serialize
};

// R is the record type and Fill builds a filled R. None of the lambdas capture anything; they use
// only the template parameters. That lets each one convert to the plain function pointers that
// RecordClass stores.
template <class R, R (*Fill)()>
RecordClass recordClass(const char* name, std::size_t emptySize) {
    return RecordClass{
        name,
        emptySize,
        [](const Bytes& stored, bool direct) {
            // Each call gets a fresh default record, so the direct and non-direct reads start from
            // the same state.
            R record;
            return readInto(record, stored, direct);
        },
        [](const Bytes& stored) { return rewritten<R>(stored); },
        [] {
            R record = Fill();
            // Replaces whatever header Fill set with the class's current revision in all three
            // bytes, so the stored bytes carry a header every read accepts.
            record.revisionInfo = RevisionInfo(R::kCurrentRevision, R::kCurrentRevision, R::kCurrentRevision);
            Outcome outcome;
            // writeOf reports its status through outcome. A failed write is flagged by the EXPECT
            // below, but its bytes are still returned.
            const Bytes out = writeOf(record, &outcome);
            EXPECT_EQ(outcome.code, 0);
            return out;
        },
        [](const Bytes& stored) {
            R record;
            // The reader is bounded by stored.size(). No status is checked here: the test compares
            // the bytes that come out.
            tDataReader reader(stored.data(), stored.size());
            record.deserialize(reader);
            qvapal::tByteBuffer buffer;
            tDataWriter writer(buffer);
            record.serialize(writer);
            return bytesOf(buffer);
        },
    };
}

const std::vector<RecordClass>& allClasses() {
    // A function-local static, built once on first use and shared by the tests below. The second
    // argument is each class's emptySize.
    static const std::vector<RecordClass> classes = {
        recordClass<LeakageConfigTables, filledLeakageConfigTables>("LeakageConfigTables", 43),
        recordClass<LeakageMeasTable, filledLeakageMeasTable>("LeakageMeasTable", 49),
        recordClass<RfInLeakageMeasTable, filledRfInLeakageMeasTable>("RfInLeakageMeasTable", 51),
        recordClass<RfOutLeakageMeasTable, filledRfOutLeakageMeasTable>("RfOutLeakageMeasTable", 63),
        recordClass<PowerDetectorConfigTable, filledPowerDetectorConfigTable>("PowerDetectorConfigTable", 60),
        recordClass<PowerDetectorDynamic, filledPowerDetectorDynamic>("PowerDetectorDynamic", 22),
        recordClass<PowerDetectorStatic, filledPowerDetectorStatic>("PowerDetectorStatic", 11),
        recordClass<PwrSensorGainConfig, filledPwrSensorGainConfig>("PwrSensorGainConfig", 71),
        recordClass<Ltc5587, filledLtc5587>("Ltc5587", 35),
        recordClass<DmmTable, filledDmmTable>("DmmTable", 23),
        recordClass<DmmCalTable, filledDmmCalTable>("DmmCalTable", 51),
        recordClass<DmmUidTable, filledDmmUidTable>("DmmUidTable", 15),
        recordClass<FilterElement, filledFilterElement>("FilterElement", 27),
        recordClass<MixerElement, filledMixerElement>("MixerElement", 15),
        recordClass<Genericdsa, filledGenericdsa>("Genericdsa", 19),
    };
    return classes;
}

TEST(PowerTableRecords, FilledRecordsReadBackByteForByte) {
    for (const RecordClass& c : allClasses()) {
        SCOPED_TRACE(c.name);
        const Bytes stored = c.filled();
        // A filled record must be longer than an empty one, which shows the filler actually
        // populated elements.
        EXPECT_GT(stored.size(), c.emptySize);
        // Both reader paths must accept the record and take every byte of it.
        for (bool direct : {true, false}) {
            const Outcome read = c.read(stored, direct);
            EXPECT_EQ(read.code, 0);
            EXPECT_EQ(read.consumed, stored.size());
        }
        // Read-then-write must give back the exact input, header included. This holds because the
        // header is already (current, current, current).
        EXPECT_EQ(c.rewrite(stored), stored);
        // The slot path must agree byte for byte with the readInto/writeOf path.
        EXPECT_EQ(c.throughSlots(stored), stored);
        // Bytes after the record are left to the caller.
        EXPECT_EQ(c.read(concat({stored, hex("01 02 03")}), true).consumed, stored.size());
    }
}

// A count read from flash is bounded by the bytes left: a hostile count is
// short data, whatever element it announces, and sizes nothing.
TEST(PowerTableRecords, HostileCountsAllocateNothing) {
    struct Case {
        const char* what;
        // Only the status code matters here; the consumed count is not checked.
        std::int64_t (*read)(const Bytes& stored);
        Bytes stored;
    };
    // The largest possible count as four big-endian bytes. Each stream places it where its layout
    // expects a count, after zeros that fill the fields before it.
    const Bytes huge = u32be(0xFFFFFFFF);
    // Each stream ends at or a few bytes after the huge count. Whatever element the count
    // announces, only a handful of bytes remain to back it.
    const std::vector<Case> cases = {
        {"LeakageConfigTables bands", readCode<LeakageConfigTables>, concat({hex("02 02 02"), zeros(8), huge})},
        {"LeakageConfigTables band matrix rows, no columns", readCode<LeakageConfigTables>,
         concat({hex("02 02 02"), zeros(8), u32be(1), zeros(16 + 12), huge, zeros(4)})},
        {"LeakageMeasTable bands", readCode<LeakageMeasTable>, concat({hex("01 01 01"), zeros(14), huge})},
        {"LeakageMeasTable band leakage matrix", readCode<LeakageMeasTable>,
         concat({hex("01 01 01"), zeros(14), u32be(1), zeros(4 + 8 + 8), huge, huge})},
        {"RfInLeakageMeasTable response rows, no columns", readCode<RfInLeakageMeasTable>,
         concat({hex("02 02 02"), zeros(16), u32be(1), zeros(24 + 4 + 8 + 4), huge, zeros(4)})},
        {"RfOutLeakageMeasTable cascade entries", readCode<RfOutLeakageMeasTable>,
         concat({hex("03 03 03"), zeros(16), huge})},
        {"PowerDetectorConfigTable matrix rows, no columns", readCode<PowerDetectorConfigTable>,
         concat({hex("01 01 01"), zeros(17), u32be(0), huge, zeros(4)})},
        {"PowerDetectorDynamic entries", readCode<PowerDetectorDynamic>, concat({hex("01 01 01"), huge})},
        {"PowerDetectorStatic entries", readCode<PowerDetectorStatic>, concat({hex("01 01 01"), huge})},
        {"PwrSensorGainConfig temperature matrix", readCode<PwrSensorGainConfig>,
         concat({hex("03 03 03"), zeros(20), zeros(4), huge, huge})},
        {"DmmTable pairs", readCode<DmmTable>, concat({hex("01 01 01"), zeros(4), huge})},
        {"DmmCalTable matrix", readCode<DmmCalTable>, concat({hex("01 01 01"), zeros(4), huge, u32be(2)})},
        {"DmmUidTable names", readCode<DmmUidTable>, concat({hex("01 01 01"), huge})},
        {"DmmUidTable entries", readCode<DmmUidTable>, concat({hex("01 01 01"), zeros(4), huge})},
        {"FilterElement matrix rows, no columns", readCode<FilterElement>,
         concat({hex("05 05 05"), zeros(8), huge, zeros(4)})},
        {"MixerElement entries", readCode<MixerElement>, concat({hex("01 01 01"), zeros(4), huge})},
        {"Genericdsa string", readCode<Genericdsa>, concat({hex("01 01 01"), zeros(8), huge})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::int64_t code = 0;
        std::size_t largest = 0;
        {
            // While the probe lives, any single allocation above 1 << 20 = 1,048,576 bytes is
            // refused. The inner block ends the probe before the assertions run.
            auto probe = AllocationProbe::refuseAbove(1 << 20);
            code = k.read(k.stored);
            // The largest request is read inside the probe's lifetime, before it goes out of
            // scope.
            largest = probe.largestRequest();
        }
        // A hostile count must read as truncated data and not as any other error.
        EXPECT_EQ(code, kTruncated);
        // A 0xFFFFFFFF count of even 1-byte elements would ask for about 4 GB. Capping the largest
        // request at 512 bytes shows the count sized no storage.
        EXPECT_LE(largest, 512u);
    }
}

// ---------------------------------------------------------------------------
// Element classes: read and written inline by their records, and on their
// own through their slots, with the same end-of-data rule.

struct ElementClass {
    // std::function instead of function pointers, because filled captures the fill functor.
    const char* name;
    std::function<std::string()> className;
    std::function<Bytes()> filled;  // the element's encoded bytes
    // Fills *code with the read's status and returns empty bytes when the read failed.
    std::function<Bytes(const Bytes& stored, std::int64_t* code)> throughSlots;
    // *rewritten gets the encoding of whatever the element holds after the read, successful or
    // not.
    std::function<Outcome(const Bytes& stored, bool direct, Bytes* rewritten)> read;
};

template <class T>
ElementClass elementClass(const char* name, std::function<T()> fill) {
    return ElementClass{
        name,
        [] { return std::string(T().getClassName()); },
        [fill] { return encoded(fill()); },
        [](const Bytes& stored, std::int64_t* code) {
            T element;
            tDataReader reader(stored.data(), stored.size());
            *code = thrownCode([&] { element.deserialize(reader); });
            if (*code != 0) return Bytes{};
            qvapal::tByteBuffer buffer;
            tDataWriter writer(buffer);
            element.serialize(writer);
            return bytesOf(buffer);
        },
        [](const Bytes& stored, bool direct, Bytes* rewritten) {
            T element;
            const Outcome outcome = readInto(element, stored, direct);
            *rewritten = encoded(element);
            return outcome;
        },
    };
}

const std::vector<ElementClass>& allElementClasses() {
    // Each filler builds a whole filled record and picks one element out of it. Elements are
    // therefore tested with the same values their records carry.
    static const std::vector<ElementClass> classes = {
        elementClass<LeakageConfigTablesTable>("LeakageConfigTablesTable",
                                               [] { return filledLeakageConfigTables().table; }),
        elementClass<LeakageConfigTablesBand>("LeakageConfigTablesBand",
                                              [] { return filledLeakageConfigTables().table.bands[0]; }),
        elementClass<LeakageConfigTablesStates>("LeakageConfigTablesStates",
                                                [] { return filledLeakageConfigTables().table.bands[0].states[0]; }),
        elementClass<LeakageMeasTableTable>("LeakageMeasTableTable", [] { return filledLeakageMeasTable().table; }),
        elementClass<LeakageMeasTableBand>("LeakageMeasTableBand",
                                           [] { return filledLeakageMeasTable().table.bands[0]; }),
        elementClass<LeakageMeasTableSettings>("LeakageMeasTableSettings",
                                               [] { return filledLeakageMeasTable().table.bands[0].settings[0]; }),
        elementClass<LeakageMeasTableAdditionalSettings>(
            "LeakageMeasTableAdditionalSettings",
            [] { return filledLeakageMeasTable().table.bands[0].additionalSettings[0][0]; }),
        elementClass<LeakageMeasTableLeakage>("LeakageMeasTableLeakage",
                                              [] { return filledLeakageMeasTable().table.bands[0].leakage[0][0]; }),
        elementClass<LeakageMeasTableResponse>("LeakageMeasTableResponse", filledResponse),
        elementClass<LeakageMeasTableMeasurement>("LeakageMeasTableMeasurement",
                                                  [] { return filledResponse().measurements[0][2]; }),
        elementClass<RfInLeakageMeasTableTable>("RfInLeakageMeasTableTable",
                                                [] { return filledRfInLeakageMeasTable().table; }),
        elementClass<RfInLeakageMeasTableBand>("RfInLeakageMeasTableBand",
                                               [] { return filledRfInLeakageMeasTable().table.bands[0]; }),
        elementClass<RfInLeakageMeasTableGainStates>(
            "RfInLeakageMeasTableGainStates", [] { return filledRfInLeakageMeasTable().table.bands[0].gainStates[0]; }),
        elementClass<RfInLeakageMeasTableMeasurementParameters>(
            "RfInLeakageMeasTableMeasurementParameters",
            [] { return filledRfInLeakageMeasTable().table.bands[0].parameters; }),
        elementClass<RfOutLeakageMeasTableTable>("RfOutLeakageMeasTableTable",
                                                 [] { return filledRfOutLeakageMeasTable().table; }),
        elementClass<RfOutLeakageMeasTableBand>("RfOutLeakageMeasTableBand",
                                                [] { return filledRfOutLeakageMeasTable().table.bands[0]; }),
        elementClass<RfOutLeakageMeasTableGainStates>(
            "RfOutLeakageMeasTableGainStates",
            [] { return filledRfOutLeakageMeasTable().table.bands[0].gainStates[0]; }),
        elementClass<RfOutLeakageMeasTableMeasurementParameters>(
            "RfOutLeakageMeasTableMeasurementParameters",
            [] { return filledRfOutLeakageMeasTable().table.bands[0].parameters; }),
        elementClass<PowerCorrection>("PowerCorrection", [] { return filledPwrSensorGainConfig().data.powerCorrection; }),
        elementClass<TemperatureCoefficients>("TemperatureCoefficients",
                                              [] { return filledPwrSensorGainConfig().data.temperatureCoefficients; }),
    };
    return classes;
}

TEST(PowerTableElements, NamesRoundTripsAndShortData) {
    for (const ElementClass& c : allElementClasses()) {
        SCOPED_TRACE(c.name);
        // The class name reported by the type must equal the registered name exactly.
        EXPECT_EQ(c.className(), c.name);
        const Bytes stored = c.filled();
        // ASSERT rather than EXPECT: an empty encoding would make the prefix loop below test
        // nothing.
        ASSERT_FALSE(stored.empty());
        for (bool direct : {true, false}) {
            Bytes rewritten;
            const Outcome read = c.read(stored, direct, &rewritten);
            EXPECT_EQ(read.code, 0);
            // An element read on its own must also take exactly its own bytes, on both paths.
            EXPECT_EQ(read.consumed, stored.size());
            EXPECT_EQ(rewritten, stored);
        }
        std::int64_t code = 0;
        // The slot path must reproduce the stored bytes and report code 0.
        EXPECT_EQ(c.throughSlots(stored, &code), stored);
        EXPECT_EQ(code, 0);
        // Each element ends its own short read, wherever the data stops.
        for (std::size_t length = 0; length < stored.size(); ++length) {
            SCOPED_TRACE(length);
            // The returned bytes are ignored. Only the code matters, and each prefix must end in
            // kTruncated whichever field the cut falls in.
            c.throughSlots(Bytes(stored.begin(), stored.begin() + length), &code);
            EXPECT_EQ(code, kTruncated);
        }
    }
}

}  // namespace
