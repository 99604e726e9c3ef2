// Record classes of the leakage and power calibration tables: one table over
// every record class for the rules they share (revision window, header
// update, trailing bytes, filled records read back byte for byte, short data
// of any length refused), then the layouts of each family.
#include <caldatac/powerTables.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "allocationProbe.h"
#include "recordTestSupport.h"

namespace {

using namespace CalDataC;
using qvapal::tStatus;

constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;
constexpr std::int64_t kTooOld = qvkzl::kErrorCalDataRevisionTooOld;
constexpr std::int64_t kTooNew = qvkzl::kErrorCalDataRevisionTooNew;

Bytes header(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return Bytes{a, b, c}; }

// The code a record read of `stored` ends with.
template <class R>
std::int64_t readCode(const Bytes& stored) {
    R record;
    return readInto(record, stored).code;
}

// The encoded bytes of an element class on its own.
template <class Element>
Bytes encoded(const Element& element) {
    return writeOf(element);
}

// ---------------------------------------------------------------------------
// Filled records: every list, matrix and nested element holds something, so
// that a cut at any byte falls inside each kind of field once.

LeakageConfigTables filledLeakageConfigTables() {
    LeakageConfigTables r;
    r.table.firstList = {1, 2};
    r.table.secondList = {3};
    LeakageConfigTablesBand band;
    band.firstValue = 1.5;
    band.secondValue = -2.0;
    band.firstList = {7};
    band.secondList = {8, 9};
    LeakageConfigTablesStates states;
    states.first = {0.25};
    states.second = {0.5, 0.75};
    band.states = {states, LeakageConfigTablesStates()};
    band.values = {{{1.0, 2.0}, {3.0, 4.0}}, {{5.0, 6.0}, {7.0, 8.0}}};
    band.lastList = {9.5};
    r.table.bands = {band, LeakageConfigTablesBand()};
    r.table.value = 42.0;
    r.table.timeStamp = qv::cmn::AbsTime(-5, 0x8000000000000001ull);
    return r;
}

LeakageMeasTable filledLeakageMeasTable() {
    LeakageMeasTable r;
    r.table.firstWord = 1;
    r.table.secondWord = 0xFFFE;
    r.table.thirdWord = 3;
    r.table.signedValue = -2;
    r.table.unsignedValue = 0xA0B0C0D0;
    LeakageMeasTableBand band;
    LeakageMeasTableSettings settings;
    settings.first = {1.0};
    settings.fourth = {4.0, 4.5};
    band.settings = {settings};
    LeakageMeasTableAdditionalSettings triple;
    triple.first = 1.0;
    triple.second = 2.0;
    triple.third = 3.0;
    band.additionalSettings = {{triple, triple}, {triple, LeakageMeasTableAdditionalSettings()}};
    band.firstList = {0.1};
    band.secondList = {0.2, 0.3};
    LeakageMeasTableLeakage leakage;
    leakage.values = {{1.0, -1.0}};
    band.leakage = {{leakage, LeakageMeasTableLeakage()}};
    r.table.bands = {band, LeakageMeasTableBand()};
    r.table.value = -0.5;
    r.table.timeStamp = qv::cmn::AbsTime(3, 4);
    return r;
}

LeakageMeasTableResponse filledResponse() {
    LeakageMeasTableResponse response;
    response.values = {10.0, 20.0};
    LeakageMeasTableMeasurement one;
    one.values = {{1.0, 2.0}};
    LeakageMeasTableMeasurement two;
    two.values = {{3.0, 4.0}, {5.0, 6.0}};
    response.measurements = {{one, LeakageMeasTableMeasurement(), two}, {two, one, one}};
    return response;
}

RfInLeakageMeasTable filledRfInLeakageMeasTable() {
    RfInLeakageMeasTable r;
    r.table.firstCascade.id = 1;
    r.table.firstCascade.uids = {2, 3};
    r.table.secondCascade.id = 4;
    RfInLeakageMeasTableBand band;
    band.firstValue = 1.0;
    band.secondValue = 2.0;
    band.thirdValue = 3.0;
    RfInLeakageMeasTableGainStates states;
    states.first = {1.0};
    states.second = {2.0};
    states.flag = true;
    band.gainStates = {states, RfInLeakageMeasTableGainStates()};
    band.parameters.value = 77;
    band.parameters.values = {7.0};
    band.response = filledResponse();
    band.firstList = {5};
    band.secondList = {6, 7};
    r.table.bands = {band, RfInLeakageMeasTableBand()};
    r.table.value = 9.0;
    r.table.timeStamp = qv::cmn::AbsTime(1, 2);
    return r;
}

RfOutLeakageMeasTable filledRfOutLeakageMeasTable() {
    RfOutLeakageMeasTable r;
    r.table.firstCascade.id = 1;
    r.table.firstCascade.uids = {2};
    r.table.secondCascade.id = 3;
    RfOutLeakageMeasTableCascadeEntry entry;
    entry.flag = true;
    entry.range = {1.0, 2.0};
    entry.cascade.id = 5;
    entry.cascade.uids = {6, 7};
    entry.index = 0x1234;
    r.table.entries = {entry, RfOutLeakageMeasTableCascadeEntry()};
    r.table.thirdCascade.id = 8;
    r.table.thirdCascade.uids = {9};
    RfOutLeakageMeasTableBand band;
    for (int i = 0; i < 5; ++i) band.values[i] = i + 0.5;
    RfOutLeakageMeasTableGainStates states;
    states.first = {1.0};
    states.third = {3.0};
    states.fourth = {4.0, 4.0};
    states.flag = true;
    band.gainStates = {states};
    band.parameters.signedValue = -2;
    band.parameters.unsignedValue = 3;
    band.parameters.values = {1.0};
    band.response = filledResponse();
    band.firstList = {1};
    band.secondList = {2};
    r.table.bands = {band, RfOutLeakageMeasTableBand()};
    r.table.value = 11.0;
    r.table.timeStamp = qv::cmn::AbsTime(7, 8);
    return r;
}

PowerDetectorConfigTable filledPowerDetectorConfigTable() {
    PowerDetectorConfigTable r;
    r.firstValue = 1.0;
    r.setting = 7;
    r.secondValue = 2.0;
    r.values = {3.0, 4.0};
    r.matrix = {{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}};
    r.thirdValue = -1.0;
    r.timeStamp = qv::cmn::AbsTime(9, 10);
    return r;
}

PowerDetectorDynamic filledPowerDetectorDynamic() {
    PowerDetectorDynamic r;
    PowerDetectorDynamicEntry entry;
    entry.first = {1.0};
    entry.second = {2.0, 3.0};
    entry.third = {-2, 5};
    r.data.entries = {entry, PowerDetectorDynamicEntry()};
    r.data.value = 0.5;
    r.data.uid = Uid(0x1234, 5);
    return r;
}

PowerDetectorStatic filledPowerDetectorStatic() {
    PowerDetectorStatic r;
    PowerDetectorStaticEntry entry;
    entry.first = {1.0};
    entry.second = {2.0};
    r.entries = {PowerDetectorStaticEntry(), entry};
    return r;
}

PwrSensorGainConfig filledPwrSensorGainConfig() {
    PwrSensorGainConfig r;
    r.data.powerCorrection.values = {1.0};
    r.data.powerCorrection.firstMatrix = {{1.0}, {2.0}};
    r.data.powerCorrection.secondMatrix = {{3.0, 4.0}};
    r.data.temperatureCoefficients.values = {5.0};
    r.data.temperatureCoefficients.matrix = {{6.0, 7.0}};
    r.data.firstValue = 8.0;
    r.data.timeStamp = qv::cmn::AbsTime(11, 12);
    r.data.secondValue = 9.0;
    return r;
}

Ltc5587 filledLtc5587() {
    Ltc5587 r;
    r.data.firstValue = 1.0;
    r.data.secondValue = 2.0;
    r.data.value = 0xDEADBEEF;
    r.data.lists.first = {3.0};
    r.data.lists.second = {4.0, 5.0};
    return r;
}

DmmTable filledDmmTable() {
    DmmTable r;
    r.values = {1, 2, 3};
    r.firstPairs = {{1.0, 2.0}};
    r.thirdPairs = {{3.0, 4.0}, {5.0, 6.0}};
    return r;
}

DmmCalTable filledDmmCalTable() {
    DmmCalTable r;
    r.values = {1.0};
    r.firstMatrix = {{{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}}, {{7.0, 8.0}, {9.0, 10.0}, {11.0, 12.0}}};
    r.secondMatrix = {{{-1.0, -2.0}}};
    r.value = 2.5;
    r.timeStamp = qv::cmn::AbsTime(13, 14);
    return r;
}

DmmUidTable filledDmmUidTable() {
    DmmUidTable r;
    r.names = {text("DMM"), text("")};
    DmmUidTableEntry entry;
    entry.flag = true;
    entry.first = Uid(1, 2);
    entry.value = -3;
    entry.second = Uid(4, 5);
    r.entries = {DmmUidTableEntry(), entry};
    return r;
}

FilterElement filledFilterElement() {
    FilterElement r;
    r.data.quads = {{1.0, 2.0, 3.0, 4.0}};
    FilterElementVectorPair pair;
    pair.first = {5.0};
    pair.second = {6.0, 7.0};
    r.data.pairs = {pair, FilterElementVectorPair()};
    r.data.matrix = {{1, -2, 3}, {4, 5, -6}};
    r.data.values = {8.0};
    return r;
}

MixerElement filledMixerElement() {
    MixerElement r;
    r.data.values = {1.0, 2.0};
    MixerElementEntry entry;
    entry.first = {3.0};
    entry.pair = {4.0, 5.0};
    entry.fourth = {6.0, 7.0};
    r.data.entries = {entry, MixerElementEntry()};
    return r;
}

Genericdsa filledGenericdsa() {
    Genericdsa r;
    r.first = {1.0};
    r.second = {2.0, 3.0};
    r.text = text("attenuator");
    return r;
}

// ---------------------------------------------------------------------------
// One record class, type-erased for the table.

struct RecordClass {
    const char* name;  // getClassName, and the source file after "CalDataC/"
    std::uint8_t revision;
    std::size_t emptySize;  // an empty record without trailing bytes
    std::string (*className)();
    Outcome (*read)(const Bytes& stored, bool direct);
    Bytes (*rewrite)(const Bytes& stored, Outcome* written, RevisionInfo* kept);
    Bytes (*emptyBody)();  // what a new record writes after its header
    Bytes (*filled)();     // a filled record as stored, header (R, R, R)
    std::int64_t (*deserializeThrows)(const Bytes& stored);
    Bytes (*throughSlots)(const Bytes& stored);  // deserialize, then serialize
};

template <class R, R (*Fill)()>
RecordClass recordClass(const char* name, std::size_t emptySize) {
    return RecordClass{
        name,
        R::kCurrentRevision,
        emptySize,
        [] { return std::string(R().getClassName()); },
        [](const Bytes& stored, bool direct) {
            R record;
            return readInto(record, stored, direct);
        },
        [](const Bytes& stored, Outcome* written, RevisionInfo* kept) {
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
        [] {
            R record = Fill();
            record.revisionInfo = RevisionInfo(R::kCurrentRevision, R::kCurrentRevision, R::kCurrentRevision);
            Outcome outcome;
            const Bytes out = writeOf(record, &outcome);
            EXPECT_EQ(outcome.code, 0);
            return out;
        },
        [](const Bytes& stored) {
            R record;
            return deserializeCode(stored, record);
        },
        [](const Bytes& stored) {
            R record;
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
        EXPECT_GT(stored.size(), c.emptySize);
        for (bool direct : {true, false}) {
            const Outcome read = c.read(stored, direct);
            EXPECT_EQ(read.code, 0);
            EXPECT_EQ(read.consumed, stored.size());
        }
        Outcome written;
        RevisionInfo kept;
        EXPECT_EQ(c.rewrite(stored, &written, &kept), stored);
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
        std::int64_t (*read)(const Bytes& stored);
        Bytes stored;
    };
    const Bytes huge = u32be(0xFFFFFFFF);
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
            AllocationProbe probe(1 << 20);
            code = k.read(k.stored);
            largest = probe.largestRequest();
        }
        EXPECT_EQ(code, kTruncated);
        EXPECT_LE(largest, 512u);
    }
}

// ---------------------------------------------------------------------------
// Element classes: read and written inline by their records, and on their
// own through their slots, with the same end-of-data rule.

struct ElementClass {
    const char* name;
    std::function<std::string()> className;
    std::function<Bytes()> filled;  // the element's encoded bytes
    std::function<Bytes(const Bytes& stored, std::int64_t* code)> throughSlots;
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
        EXPECT_EQ(c.className(), c.name);
        const Bytes stored = c.filled();
        ASSERT_FALSE(stored.empty());
        for (bool direct : {true, false}) {
            Bytes rewritten;
            const Outcome read = c.read(stored, direct, &rewritten);
            EXPECT_EQ(read.code, 0);
            EXPECT_EQ(read.consumed, stored.size());
            EXPECT_EQ(rewritten, stored);
        }
        std::int64_t code = 0;
        EXPECT_EQ(c.throughSlots(stored, &code), stored);
        EXPECT_EQ(code, 0);
        // Each element ends its own short read, wherever the data stops.
        for (std::size_t length = 0; length < stored.size(); ++length) {
            SCOPED_TRACE(length);
            c.throughSlots(Bytes(stored.begin(), stored.begin() + length), &code);
            EXPECT_EQ(code, kTruncated);
        }
    }
}

// ---------------------------------------------------------------------------
// LeakageConfigTables

TEST(LeakageConfigTablesRecord, EmptyBandAddsFortyBytes) {
    LeakageConfigTables record;
    record.revisionInfo = RevisionInfo(2, 2, 2);
    record.table.bands.resize(1);
    const Bytes stored = concat({hex("02 02 02"), zeros(8), u32be(1), zeros(40), zeros(8 + 16 + 4)});
    EXPECT_EQ(writeOf(record), stored);
    EXPECT_EQ(stored.size(), 43u + 40u);
    for (bool direct : {true, false}) {
        LeakageConfigTables back;
        ASSERT_EQ(readInto(back, stored, direct).code, 0);
        EXPECT_EQ(back.table.bands.size(), 1u);
    }
    EXPECT_STREQ(LeakageConfigTablesTable().getClassName(), "LeakageConfigTablesTable");
    EXPECT_STREQ(LeakageConfigTablesBand().getClassName(), "LeakageConfigTablesBand");
    EXPECT_STREQ(LeakageConfigTablesStates().getClassName(), "LeakageConfigTablesStates");
}

TEST(LeakageConfigTablesRecord, ComplexMatrixLayout) {
    LeakageConfigTablesBand band;
    band.values.assign(2, std::vector<std::complex<double>>(3));
    band.values[0][0] = {1.0, 2.0};
    band.values[1][2] = {-1.0, 0.5};
    const Bytes out = encoded(band);
    ASSERT_EQ(out.size(), 40u + 96u);
    // f64, f64, two empty u32 lists, the state-group count, then the matrix.
    const Bytes matrix(out.begin() + 28, out.begin() + 28 + 8 + 96);
    EXPECT_EQ(Bytes(matrix.begin(), matrix.begin() + 24), concat({u32be(2), u32be(3), f64be(1.0), f64be(2.0)}));
    EXPECT_EQ(Bytes(matrix.end() - 16, matrix.end()), concat({f64be(-1.0), f64be(0.5)}));

    // Rows but no columns, or columns but no rows.
    const Bytes noRows = concat({zeros(28), u32be(0), u32be(5), zeros(4)});
    LeakageConfigTablesBand back;
    ASSERT_EQ(readInto(back, noRows).code, 0);
    EXPECT_TRUE(back.values.empty());
    EXPECT_EQ(encoded(back), concat({zeros(28), zeros(8), zeros(4)}));
}

TEST(LeakageConfigTablesRecord, BandCountAboveTheBandsStored) {
    LeakageConfigTables twoBands;
    twoBands.revisionInfo = RevisionInfo(2, 2, 2);
    twoBands.table.bands.resize(2);
    for (auto& band : twoBands.table.bands) band.lastList.assign(5, 1.0);
    Bytes stored = writeOf(twoBands);
    stored[3 + 8 + 3] = 3;  // band count 3, data of two
    for (bool direct : {true, false}) {
        LeakageConfigTables record;
        EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
        EXPECT_EQ(record.table.bands.size(), 3u) << "the list is sized before its elements are read";
        EXPECT_EQ(record.table.bands[1].lastList.size(), 5u);
    }
    // A count the remaining bytes cannot back is refused before sizing.
    stored[3 + 8 + 3] = 9;
    LeakageConfigTables record;
    EXPECT_EQ(readInto(record, stored).code, kTruncated);
    EXPECT_TRUE(record.table.bands.empty());
}

// ---------------------------------------------------------------------------
// LeakageMeasTable

TEST(LeakageMeasTableRecord, TableAndEmptyBandLayout) {
    LeakageMeasTable record;
    record.revisionInfo = RevisionInfo(1, 1, 1);
    record.table.firstWord = 0x0102;
    record.table.secondWord = 0x0304;
    record.table.thirdWord = 0x0506;
    record.table.signedValue = -2;
    record.table.unsignedValue = 7;
    record.table.bands.resize(1);
    record.table.value = 1.0;
    const Bytes stored = concat({hex("01 01 01 01 02 03 04 05 06 FF FF FF FE 00 00 00 07"), u32be(1), zeros(28),
                                 f64be(1.0), zeros(16), zeros(4)});
    EXPECT_EQ(writeOf(record), stored);
    EXPECT_EQ(stored.size(), 49u + 28u);
    LeakageMeasTable back;
    ASSERT_EQ(readInto(back, stored).code, 0);
    EXPECT_EQ(back.table.signedValue, -2);
    EXPECT_EQ(back.table.thirdWord, 0x0506);
    EXPECT_EQ(writeOf(back), stored);
}

TEST(LeakageMeasTableRecord, MatricesOfElements) {
    LeakageMeasTableBand band;
    band.additionalSettings.assign(2, std::vector<LeakageMeasTableAdditionalSettings>(3));
    band.additionalSettings[1][2].third = 6.0;
    LeakageMeasTableLeakage one;
    one.values = {{1.0, 2.0}};
    band.leakage = {{LeakageMeasTableLeakage(), one}};
    const Bytes out = encoded(band);
    ASSERT_EQ(out.size(), 4u + (8 + 144) + 8 + 32);
    EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 12), concat({u32be(2), u32be(3)}));
    EXPECT_EQ(Bytes(out.begin() + 4 + 8 + 136, out.begin() + 4 + 8 + 144), f64be(6.0));
    EXPECT_EQ(Bytes(out.end() - 32, out.end()),
              concat({u32be(1), u32be(2), u32be(0), u32be(1), f64be(1.0), f64be(2.0)}));

    LeakageMeasTableBand back;
    ASSERT_EQ(readInto(back, out).code, 0);
    EXPECT_EQ(back.additionalSettings[1][2].third, 6.0);
    ASSERT_EQ(back.leakage.size(), 1u);
    EXPECT_EQ(back.leakage[0][1].values, one.values);
    EXPECT_STREQ(back.additionalSettings[0][0].getClassName(), "LeakageMeasTableAdditionalSettings");
    EXPECT_STREQ(back.leakage[0][0].getClassName(), "LeakageMeasTableLeakage");
    EXPECT_STREQ(LeakageMeasTableSettings().getClassName(), "LeakageMeasTableSettings");
    EXPECT_STREQ(back.getClassName(), "LeakageMeasTableBand");
    EXPECT_STREQ(LeakageMeasTableTable().getClassName(), "LeakageMeasTableTable");
}

TEST(LeakageMeasTableRecord, MatrixShapesWithoutElements) {
    // 3 rows of 0 columns stay three empty rows; 0 rows of 5 columns are no
    // matrix at all and come back as 0 by 0.
    const Bytes stored = concat({u32be(0), u32be(3), u32be(0), zeros(8), u32be(0), u32be(5)});
    LeakageMeasTableBand band;
    ASSERT_EQ(readInto(band, stored).code, 0);
    EXPECT_EQ(band.additionalSettings.size(), 3u);
    EXPECT_TRUE(band.leakage.empty());
    EXPECT_EQ(encoded(band), concat({u32be(0), u32be(3), u32be(0), zeros(8), zeros(8)}));
}

TEST(LeakageMeasTableRecord, DataEndingInsideTheAdditionalSettings) {
    LeakageMeasTableBand band;
    band.additionalSettings.assign(2, std::vector<LeakageMeasTableAdditionalSettings>(3));
    const Bytes whole = encoded(band);
    const Bytes cut(whole.begin(), whole.begin() + 4 + 8 + 5 * 24 + 8);
    for (bool direct : {true, false}) {
        LeakageMeasTableBand back;
        EXPECT_EQ(readInto(back, cut, direct).code, kTruncated);
        EXPECT_TRUE(back.additionalSettings.empty()) << "six triples cannot be in the bytes left";
    }
}

TEST(LeakageMeasTableRecord, BandsCopyDeeply) {
    const LeakageMeasTable filled = filledLeakageMeasTable();
    const LeakageMeasTableBand copy(filled.table.bands[0]);
    EXPECT_EQ(encoded(copy), encoded(filled.table.bands[0]));
    EXPECT_NE(copy.leakage[0][0].values.data(), filled.table.bands[0].leakage[0][0].values.data());
}

// ---------------------------------------------------------------------------
// Measured response and RfInLeakageMeasTable

TEST(RfInLeakageMeasTableRecord, ElementSizesAndFlagByte) {
    EXPECT_EQ(encoded(RfInLeakageMeasTableBand()).size(), 56u);
    EXPECT_EQ(encoded(RfInLeakageMeasTableGainStates()).size(), 9u);
    EXPECT_EQ(encoded(LeakageMeasTableResponse()).size(), 12u);
    EXPECT_EQ(encoded(RfInLeakageMeasTableMeasurementParameters()).size(), 8u);

    const Bytes stored = concat({zeros(8), hex("02")});
    RfInLeakageMeasTableGainStates states;
    ASSERT_EQ(readInto(states, stored).code, 0);
    EXPECT_TRUE(states.flag);
    EXPECT_EQ(encoded(states), concat({zeros(8), hex("01")}));

    EXPECT_STREQ(states.getClassName(), "RfInLeakageMeasTableGainStates");
    EXPECT_STREQ(RfInLeakageMeasTableMeasurementParameters().getClassName(),
                 "RfInLeakageMeasTableMeasurementParameters");
    EXPECT_STREQ(RfInLeakageMeasTableBand().getClassName(), "RfInLeakageMeasTableBand");
    EXPECT_STREQ(RfInLeakageMeasTableTable().getClassName(), "RfInLeakageMeasTableTable");
    EXPECT_STREQ(LeakageMeasTableResponse().getClassName(), "LeakageMeasTableResponse");
    EXPECT_STREQ(LeakageMeasTableMeasurement().getClassName(), "LeakageMeasTableMeasurement");
}

TEST(RfInLeakageMeasTableRecord, ResponseGridRowByRow) {
    const LeakageMeasTableResponse response = filledResponse();
    const Bytes stored = encoded(response);
    const Bytes expected =
        concat({u32be(2), f64be(10.0), f64be(20.0), u32be(2), u32be(3),
                u32be(1), f64be(1.0), f64be(2.0),                                          // (0, 0)
                u32be(0),                                                                  // (0, 1)
                u32be(2), f64be(3.0), f64be(4.0), f64be(5.0), f64be(6.0),                  // (0, 2)
                u32be(2), f64be(3.0), f64be(4.0), f64be(5.0), f64be(6.0),                  // (1, 0)
                u32be(1), f64be(1.0), f64be(2.0), u32be(1), f64be(1.0), f64be(2.0)});      // (1, 1), (1, 2)
    EXPECT_EQ(stored, expected);
    for (bool direct : {true, false}) {
        LeakageMeasTableResponse back;
        ASSERT_EQ(readInto(back, stored, direct).code, 0);
        ASSERT_EQ(back.measurements.size(), 2u);
        EXPECT_EQ(back.measurements[0][2].values, response.measurements[0][2].values);
        EXPECT_TRUE(back.measurements[0][1].values.empty());
    }
    // Data ending inside the third measurement.
    const std::size_t third = 4 + 16 + 8 + (4 + 16) + 4;
    LeakageMeasTableResponse cut;
    EXPECT_EQ(readInto(cut, Bytes(stored.begin(), stored.begin() + third + 4 + 8)).code, kTruncated);
}

TEST(RfInLeakageMeasTableRecord, ResponseShapesWithoutMeasurements) {
    LeakageMeasTableResponse noRows;
    ASSERT_EQ(readInto(noRows, concat({u32be(0), u32be(0), u32be(5)})).code, 0);
    EXPECT_TRUE(noRows.measurements.empty());
    EXPECT_EQ(encoded(noRows), zeros(12));

    LeakageMeasTableResponse noColumns;
    const Bytes stored = concat({u32be(0), u32be(3), u32be(0)});
    ASSERT_EQ(readInto(noColumns, stored).code, 0);
    EXPECT_EQ(noColumns.measurements.size(), 3u);
    EXPECT_EQ(encoded(noColumns), stored);
}

// ---------------------------------------------------------------------------
// RfOutLeakageMeasTable

TEST(RfOutLeakageMeasTableRecord, ElementSizesAndFlagBytes) {
    EXPECT_EQ(written([](tDataWriter& w, tStatus& s) {
                  writeStructure(RfOutLeakageMeasTableCascadeEntry(), w, s);
              }).size(),
              27u);
    EXPECT_EQ(encoded(RfOutLeakageMeasTableBand()).size(), 76u);
    EXPECT_EQ(encoded(RfOutLeakageMeasTableGainStates()).size(), 17u);

    RfOutLeakageMeasTableGainStates states;
    ASSERT_EQ(readInto(states, concat({zeros(16), hex("02")})).code, 0);
    EXPECT_TRUE(states.flag);
    EXPECT_EQ(encoded(states), concat({zeros(16), hex("01")}));

    // One cascade entry with flag byte 02 in an otherwise empty table.
    const Bytes entry = concat({hex("02"), f64be(1.0), f64be(2.0), u32be(9), u32be(0), hex("12 34")});
    const Bytes stored = concat({hex("03 03 03"), zeros(16), u32be(1), entry, zeros(8 + 4 + 8 + 16 + 4)});
    RfOutLeakageMeasTable record;
    ASSERT_EQ(readInto(record, stored).code, 0);
    ASSERT_EQ(record.table.entries.size(), 1u);
    EXPECT_TRUE(record.table.entries[0].flag);
    EXPECT_EQ(record.table.entries[0].range.high, 2.0);
    EXPECT_EQ(record.table.entries[0].cascade.id, 9u);
    EXPECT_EQ(record.table.entries[0].index, 0x1234);
    Bytes expected = stored;
    expected[3 + 16 + 4] = 0x01;
    EXPECT_EQ(writeOf(record), expected);

    EXPECT_STREQ(states.getClassName(), "RfOutLeakageMeasTableGainStates");
    EXPECT_STREQ(RfOutLeakageMeasTableMeasurementParameters().getClassName(),
                 "RfOutLeakageMeasTableMeasurementParameters");
    EXPECT_STREQ(RfOutLeakageMeasTableBand().getClassName(), "RfOutLeakageMeasTableBand");
    EXPECT_STREQ(RfOutLeakageMeasTableTable().getClassName(), "RfOutLeakageMeasTableTable");
}

TEST(RfOutLeakageMeasTableRecord, SignedMeasurementParameter) {
    const Bytes stored = concat({hex("FF FF FF FE"), u32be(3), u32be(0)});
    RfOutLeakageMeasTableMeasurementParameters parameters;
    ASSERT_EQ(readInto(parameters, stored).code, 0);
    EXPECT_EQ(parameters.signedValue, -2);
    EXPECT_EQ(parameters.unsignedValue, 3u);
    EXPECT_EQ(encoded(parameters), stored);
}

TEST(RfOutLeakageMeasTableRecord, DataEndingInsideTheSecondCascadeEntry) {
    // The entries are plain structures: the table turns their short read
    // into an error.
    const Bytes entry = concat({hex("00"), zeros(16), u32be(0), u32be(7), zeros(7 * 4), zeros(2)});
    const Bytes stored = concat({hex("03 03 03"), zeros(16), u32be(2), entry, hex("01")});
    for (bool direct : {true, false}) {
        RfOutLeakageMeasTable record;
        EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
        EXPECT_EQ(record.table.entries.size(), 2u);
        EXPECT_TRUE(record.table.entries[1].flag);
    }
    RfOutLeakageMeasTableTable table;
    EXPECT_EQ(readInto(table, Bytes(stored.begin() + 3, stored.end())).code, kTruncated);
}

TEST(RfOutLeakageMeasTableRecord, BandsCopyDeeply) {
    const RfOutLeakageMeasTable filled = filledRfOutLeakageMeasTable();
    const RfOutLeakageMeasTableBand copy(filled.table.bands[0]);
    EXPECT_EQ(encoded(copy), encoded(filled.table.bands[0]));
    const RfInLeakageMeasTable in = filledRfInLeakageMeasTable();
    const RfInLeakageMeasTableBand inCopy(in.table.bands[0]);
    EXPECT_EQ(encoded(inCopy), encoded(in.table.bands[0]));
}

// ---------------------------------------------------------------------------
// Power detectors, power sensor, LTC5587

TEST(PowerDetectorConfigTableRecord, HeaderRaisedAndSettingByteKept) {
    const Bytes body = concat({f64be(1.0), hex("07"), f64be(2.0), u32be(1), f64be(3.0), u32be(1), u32be(2),
                               f64be(4.0), f64be(5.0), f64be(6.0), zeros(16), zeros(4)});
    PowerDetectorConfigTable record;
    ASSERT_EQ(readInto(record, concat({hex("01 00 01"), body})).code, 0);
    EXPECT_EQ(record.setting, 7);
    EXPECT_EQ(record.matrix, (RealMatrix{{4.0, 5.0}}));
    EXPECT_EQ(writeOf(record), concat({hex("01 01 01"), body}));
}

TEST(PowerDetectorDynamicRecord, DataEndingInsideTheIdentifier) {
    const Bytes stored = concat({hex("01 01 01"), u32be(0), f64be(1.0), hex("12 34")});
    for (bool direct : {true, false}) {
        PowerDetectorDynamic record;
        EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
        EXPECT_EQ(record.data.value, 1.0);
    }
    PowerDetectorDynamic whole;
    ASSERT_EQ(readInto(whole, concat({stored, hex("05"), u32be(0)})).code, 0);
    EXPECT_EQ(whole.data.uid, Uid(0x1234, 5));
}

TEST(PowerDetectorStaticRecord, TwoEntriesLayout) {
    PowerDetectorStatic record;
    record.revisionInfo = RevisionInfo(1, 1, 1);
    record.entries.resize(2);
    record.entries[1].first = {1.0, 2.0, 3.0};
    const Bytes stored = writeOf(record);
    EXPECT_EQ(stored.size(), 51u);
    EXPECT_EQ(stored, concat({hex("01 01 01"), u32be(2), zeros(8), u32be(3), f64be(1.0), f64be(2.0), f64be(3.0),
                              u32be(0), u32be(0)}));
    PowerDetectorStatic back;
    ASSERT_EQ(readInto(back, stored).code, 0);
    EXPECT_EQ(back.entries[1].first, record.entries[1].first);
}

TEST(PwrSensorGainConfigRecord, ElementsAndDataEndingInsideTheTemperatureMatrix) {
    EXPECT_STREQ(PowerCorrection().getClassName(), "PowerCorrection");
    EXPECT_STREQ(TemperatureCoefficients().getClassName(), "TemperatureCoefficients");
    EXPECT_EQ(encoded(PowerCorrection()).size(), 20u);
    EXPECT_EQ(encoded(TemperatureCoefficients()).size(), 12u);

    // Temperature matrix of 1 x 2 with one value stored.
    const Bytes stored =
        concat({hex("03 03 03"), zeros(20), u32be(0), u32be(1), u32be(2), f64be(1.0), zeros(4)});
    for (bool direct : {true, false}) {
        PwrSensorGainConfig record;
        EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
    }
    // The element ends its own short read.
    TemperatureCoefficients element;
    EXPECT_EQ(readInto(element, Bytes(stored.begin() + 23, stored.end())).code, kTruncated);
}

TEST(Ltc5587Record, Layout) {
    Ltc5587 record = filledLtc5587();
    record.revisionInfo = RevisionInfo(3, 3, 3);
    EXPECT_EQ(writeOf(record), concat({hex("03 03 03"), f64be(1.0), f64be(2.0), hex("DE AD BE EF"), u32be(1),
                                           f64be(3.0), u32be(2), f64be(4.0), f64be(5.0), u32be(0)}));
}

// ---------------------------------------------------------------------------
// Multimeter tables

TEST(DmmUidTableRecord, FlagBytesAndIdentifiers) {
    const Bytes entry = concat({hex("05 00 01 02"), hex("FF FF FF FD"), hex("00 04 05")});
    const Bytes plain = concat({hex("00 00 07 08"), u32be(9), hex("00 0A 0B")});
    const Bytes stored = concat({hex("01 01 01"), u32be(1), storedText("DMM"), u32be(2), entry, plain, u32be(0)});
    for (bool direct : {true, false}) {
        DmmUidTable record;
        ASSERT_EQ(readInto(record, stored, direct).code, 0);
        ASSERT_EQ(record.entries.size(), 2u);
        EXPECT_TRUE(record.entries[0].flag);
        EXPECT_EQ(record.entries[0].first, Uid(1, 2));
        EXPECT_EQ(record.entries[0].value, -3);
        EXPECT_EQ(record.entries[0].second, Uid(4, 5));
        EXPECT_FALSE(record.entries[1].flag);
        EXPECT_EQ(str(record.names[0]), "DMM");
        Bytes expected = stored;
        expected[3 + 4 + 7 + 4] = 0x01;
        EXPECT_EQ(writeOf(record), expected);
    }
    // Data ending inside the second identifier of the last entry.
    const Bytes cut(stored.begin(), stored.end() - 4 - 1);
    for (bool direct : {true, false}) {
        DmmUidTable record;
        EXPECT_EQ(readInto(record, cut, direct).code, kTruncated);
    }
}

TEST(DmmTableRecord, PairListShorterThanItsCount) {
    const Bytes stored = concat({hex("01 01 01"), u32be(0), u32be(2), f64be(1.0), f64be(2.0)});
    for (bool direct : {true, false}) {
        DmmTable record;
        EXPECT_EQ(readInto(record, stored, direct).code, kTruncated);
    }
    DmmTable record = filledDmmTable();
    record.revisionInfo = RevisionInfo(1, 1, 1);
    EXPECT_EQ(writeOf(record), concat({hex("01 01 01"), u32be(3), u32be(1), u32be(2), u32be(3), u32be(1), f64be(1.0),
                                       f64be(2.0), u32be(0), u32be(2), f64be(3.0), f64be(4.0), f64be(5.0),
                                       f64be(6.0), u32be(0)}));
}

TEST(DmmCalTableRecord, ComplexMatrixOfTwoRowsOfThree) {
    DmmCalTable record = filledDmmCalTable();
    record.revisionInfo = RevisionInfo(1, 1, 1);
    const Bytes stored = writeOf(record);
    const std::size_t matrixAt = 3 + 4 + 8;
    EXPECT_EQ(Bytes(stored.begin() + matrixAt, stored.begin() + matrixAt + 24),
              concat({u32be(2), u32be(3), f64be(1.0), f64be(2.0)}));
    EXPECT_EQ(stored.size(), 51u + 8 + 2 * 3 * 16 + 16);
    DmmCalTable back;
    ASSERT_EQ(readInto(back, stored).code, 0);
    EXPECT_EQ(back.firstMatrix, record.firstMatrix);
    EXPECT_EQ(writeOf(back), stored);
}

// ---------------------------------------------------------------------------
// Filter, mixer and generic DSA elements

TEST(FilterElementRecord, SignedMatrixValuesAndShapes) {
    const Bytes stored =
        concat({hex("05 05 05"), zeros(8), u32be(1), u32be(2), hex("FF FF FF FE 00 00 00 03"), zeros(4), zeros(4)});
    FilterElement record;
    ASSERT_EQ(readInto(record, stored).code, 0);
    EXPECT_EQ(record.data.matrix, (std::vector<std::vector<std::int32_t>>{{-2, 3}}));
    EXPECT_EQ(writeOf(record), stored);

    // Two rows of no columns are kept; no rows of three columns are none.
    const Bytes noColumns = concat({hex("05 05 05"), zeros(8), u32be(2), u32be(0), zeros(8)});
    FilterElement twoEmptyRows;
    ASSERT_EQ(readInto(twoEmptyRows, noColumns).code, 0);
    EXPECT_EQ(twoEmptyRows.data.matrix.size(), 2u);
    EXPECT_EQ(writeOf(twoEmptyRows), noColumns);
    FilterElement noRows;
    ASSERT_EQ(readInto(noRows, concat({hex("05 05 05"), zeros(8), u32be(0), u32be(3), zeros(8)})).code, 0);
    EXPECT_EQ(writeOf(noRows), concat({hex("05 05 05"), zeros(16), zeros(8)}));

    // Data ending inside the matrix values.
    const Bytes cut(stored.begin(), stored.begin() + 3 + 8 + 8 + 6);
    for (bool direct : {true, false}) {
        FilterElement shortRecord;
        EXPECT_EQ(readInto(shortRecord, cut, direct).code, kTruncated);
    }
}

TEST(FilterElementRecord, RevisionFiveHeaders) {
    const Bytes body = zeros(24);
    FilterElement record;
    ASSERT_EQ(readInto(record, concat({hex("07 00 00"), body})).code, 0);
    EXPECT_EQ(writeOf(record), concat({hex("07 05 05"), body}));
    FilterElement old;
    EXPECT_EQ(readInto(old, concat({hex("04 04 04"), body})).code, kTooOld);
    FilterElement newer;
    EXPECT_EQ(readInto(newer, concat({hex("05 06 05"), body})).code, kTooNew);
}

TEST(MixerElementRecord, EntryLayout) {
    MixerElementEntry entry;
    entry.pair = {1.0, 2.0};
    const Bytes out = written([&](tDataWriter& w, tStatus& s) { writeStructure(entry, w, s); });
    EXPECT_EQ(out, concat({zeros(8), f64be(1.0), f64be(2.0), zeros(8)}));

    MixerElementEntry back;
    tStatus status;
    tDataReader reader(out.data(), out.size());
    readStructure(back, reader, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(back.pair.second, 2.0);
    EXPECT_EQ(reader.position(), 32u);
}

TEST(GenericdsaRecord, StringAndDataEndingBeforeTheTrailingCount) {
    Genericdsa record = filledGenericdsa();
    record.revisionInfo = RevisionInfo(1, 1, 1);
    const Bytes stored = writeOf(record);
    EXPECT_EQ(stored, concat({hex("01 01 01"), u32be(1), f64be(1.0), u32be(2), f64be(2.0), f64be(3.0),
                              storedText("attenuator"), u32be(0)}));
    for (bool direct : {true, false}) {
        Genericdsa cut;
        EXPECT_EQ(readInto(cut, Bytes(stored.begin(), stored.end() - 4), direct).code, kTruncated);
        EXPECT_EQ(str(cut.text), "attenuator");
    }
    // A string count past the end of the data.
    Genericdsa longText;
    EXPECT_EQ(readInto(longText, concat({hex("01 01 01"), zeros(8), u32be(20), hex("41 42")})).code, kTruncated);
}

}  // namespace
