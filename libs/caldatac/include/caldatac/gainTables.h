// Stored records of the gain tables: gain configuration tables (general, LO
// and RF), the gain measurement table, the RF output and RF input gain
// measurement tables (and their LF forms), the gain-at-offset tables, the
// gain-state tables, and the target power and power constraint tables.
//
// The system keeps, parses and rewrites these records without interpreting
// their values; the layouts are what binds. Every record is the shared
// frame of calData.h (header, fields, trailing bytes) around the fields
// below, and reads back exactly what it wrote, apart from the header update
// and flag bytes other than 0 and 1 (written back as 1).
//
// Two matrices are stored as f32 and held as f64 (the responses of the LO
// and RF gain configuration bands, and the point matrix of the RF
// gain-at-offset table): widened exactly on reading, rounded to the nearest
// f32 on writing, so every stored value comes back bit for bit except a
// signalling NaN, which comes back quiet.
//
// Nested element classes end their reader with finishRead(); plain
// structures (no class name, free read/write functions) leave the
// end-of-data warning to the class that holds them. Every list, matrix and
// grid count is bounded by the bytes left before anything is sized, using
// each element's smallest encoded size (kMinEncodedSize).
#ifndef CALDATAC_GAINTABLES_H
#define CALDATAC_GAINTABLES_H

#include <caldatac/fields.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace CalDataC {

// ===========================================================================
// Gain configuration tables

class GainConfigTableFrequencyRange : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableFrequencyRange)
    template <class Io>
    void fields(Io& io) {
        io(first, second);
    }

    double first = 0.0;
    double second = 0.0;
};

class GainConfigTableData : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableData)
    template <class Io>
    void fields(Io& io) {
        io(value, response);
    }

    double value = 0.0;
    MatrixF64 response;
};

class GainConfigTableResponse : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableResponse)
    template <class Io>
    void fields(Io& io) {
        io(frequencyRange, data);
    }

    GainConfigTableFrequencyRange frequencyRange;
    GainConfigTableData data;
};

class GainConfigTableGainSettings : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableGainSettings)
    template <class Io>
    void fields(Io& io) {
        io(values);
    }

    MatrixF64 values;
};

class GainConfigTableBand : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableBand)
    template <class Io>
    void fields(Io& io) {
        io(first, second, gainSettings, responses);
    }

    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::vector<GainConfigTableGainSettings> gainSettings;
    std::vector<GainConfigTableResponse> responses;
};

class GainConfigTableTable : public iCalData {
    CALDATAC_ELEMENT(GainConfigTableTable)
    template <class Io>
    void fields(Io& io) {
        io(bands, firstValue, secondValue, timestamp, matrix);
    }

    std::vector<GainConfigTableBand> bands;
    double firstValue = 0.0;
    double secondValue = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 22, "Gain Config Data.dqclass".
class GainConfigTableGainConfigTable : public iCalData {
    CALDATAC_RECORD(GainConfigTableGainConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    GainConfigTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// Responses of an LO or RF band: the matrix is stored as f32, held as f64.
class GainConfigTablesResponses : public iCalData {
    CALDATAC_ELEMENT(GainConfigTablesResponses)
    template <class Io>
    void fields(Io& io) {
        io(values, storedAsF32(matrix));
    }

    std::vector<double> values;
    MatrixF64 matrix;
};

// LO and RF bands share one layout.
class LoGainConfigTableBand : public iCalData {
    CALDATAC_ELEMENT(LoGainConfigTableBand)
    template <class Io>
    void fields(Io& io) {
        io(value, matrix, responses);
    }

    double value = 0.0;
    MatrixF64 matrix;
    GainConfigTablesResponses responses;
};

class RfGainConfigTableBand : public LoGainConfigTableBand {
    CALDATAC_ELEMENT(RfGainConfigTableBand)
};

// The RF table is the LO table without its leading u32.
class RfGainConfigTableTable : public iCalData {
    CALDATAC_ELEMENT(RfGainConfigTableTable)
    template <class Io>
    void fields(Io& io) {
        io(values, bands, value, timestamp, matrix);
    }

    std::vector<std::uint32_t> values;
    std::vector<RfGainConfigTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

class LoGainConfigTableTable : public iCalData {
    CALDATAC_ELEMENT(LoGainConfigTableTable)
    template <class Io>
    void fields(Io& io) {
        io(leadingValue, values, bands, value, timestamp, matrix);
    }

    std::uint32_t leadingValue = 0;
    std::vector<std::uint32_t> values;
    std::vector<LoGainConfigTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 46, "LO Gain Config Data.dqclass".
class LoGainConfigTable : public iCalData {
    CALDATAC_RECORD(LoGainConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    LoGainConfigTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// Type 48, "RF Gain Config Data.dqclass".
class RfGainConfigTable : public iCalData {
    CALDATAC_RECORD(RfGainConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    RfGainConfigTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ===========================================================================
// Gain measurement table

// One cell of a band's grid: two f64 and a u16 (18 bytes).
class GainMeasTableAdditionalSettings : public iCalData {
    CALDATAC_ELEMENT(GainMeasTableAdditionalSettings)
    template <class Io>
    void fields(Io& io) {
        io(first, second, third);
    }

    double first = 0.0;
    double second = 0.0;
    std::uint16_t third = 0;
};

// A grid of cells (a matrix); every row as long as the first.
using GainMeasTableAdditionalSettingsGrid = std::vector<std::vector<GainMeasTableAdditionalSettings>>;

// One entry of a settings element: two lists of f64.
using GainMeasTableSettingsEntry = std::pair<std::vector<double>, std::vector<double>>;

class GainMeasTableSettings : public iCalData {
    CALDATAC_ELEMENT(GainMeasTableSettings)
    template <class Io>
    void fields(Io& io) {
        io(listOf(entries));
    }

    std::vector<GainMeasTableSettingsEntry> entries;
};

class GainMeasTableResponses : public iCalData {
    CALDATAC_ELEMENT(GainMeasTableResponses)
    template <class Io>
    void fields(Io& io) {
        io(values, matrix);
    }

    std::vector<double> values;
    MatrixF64 matrix;
};

class GainMeasTableBand : public iCalData {
    CALDATAC_ELEMENT(GainMeasTableBand)
    template <class Io>
    void fields(Io& io) {
        io(settings, listOf(grids), responses, first, second, third);
    }

    std::vector<GainMeasTableSettings> settings;
    std::vector<GainMeasTableAdditionalSettingsGrid> grids;
    std::vector<GainMeasTableResponses> responses;
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
};

class GainMeasTableTable : public iCalData {
    CALDATAC_ELEMENT(GainMeasTableTable)
    template <class Io>
    void fields(Io& io) {
        io(first, second, bands, value, timestamp, matrix);
    }

    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::vector<GainMeasTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 37, "Gain Meas Table Data.dqclass".
class GainMeasTable : public iCalData {
    CALDATAC_RECORD(GainMeasTable)
    static constexpr std::uint8_t kMinimumRevision = 4;
    static constexpr std::uint8_t kCurrentRevision = 4;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    GainMeasTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ===========================================================================
// RF output gain measurement tables (and the measurement element shared
// with the RF input tables)

// Two independent matrices of f64.
class GainMeasTablesMeasurements : public iCalData {
    CALDATAC_ELEMENT(GainMeasTablesMeasurements)
    template <class Io>
    void fields(Io& io) {
        io(first, second);
    }

    MatrixF64 first;
    MatrixF64 second;
};

struct RfOutGainMeasTablePoint {
    template <class Io>
    void fields(Io& io) {
        io(first, second, third);
    }

    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
};

struct RfOutGainMeasTableCascadeEntry {
    template <class Io>
    void fields(Io& io) {
        io(flag, points, cascade);
    }

    bool flag = false;
    std::vector<RfOutGainMeasTablePoint> points;
    CascadeUids cascade;
};

struct RfOutLfGainMeasTableRange {
    template <class Io>
    void fields(Io& io) {
        io(first, second);
    }

    double first = 0.0;
    double second = 0.0;
};

struct RfOutLfGainMeasTableCascadeEntry {
    template <class Io>
    void fields(Io& io) {
        io(flag, range, cascade);
    }

    bool flag = false;
    RfOutLfGainMeasTableRange range;
    CascadeUids cascade;
};

struct RfOutGainMeasTableGainState {
    template <class Io>
    void fields(Io& io) {
        io(firstValues, value, secondValues, flag);
    }

    std::vector<double> firstValues;
    double value = 0.0;
    std::vector<double> secondValues;
    bool flag = false;
};

// The gain-state subset of the bands of both RF output records.
class RfOutGainMeasTableGainStatesSubset : public iCalData {
    CALDATAC_ELEMENT(RfOutGainMeasTableGainStatesSubset)
    template <class Io>
    void fields(Io& io) {
        io(states, index, firstValues, value, secondValues, flag);
    }

    std::vector<RfOutGainMeasTableGainState> states;
    std::int32_t index = 0;
    std::vector<double> firstValues;
    double value = 0.0;
    std::vector<double> secondValues;
    bool flag = false;
};

class RfOutGainMeasTableBand : public iCalData {
    CALDATAC_ELEMENT(RfOutGainMeasTableBand)
    template <class Io>
    void fields(Io& io) {
        io(leadingValues, subsets, values, measurements);
    }

    double leadingValues[5] = {};
    std::vector<RfOutGainMeasTableGainStatesSubset> subsets;
    std::vector<double> values;
    std::vector<GainMeasTablesMeasurements> measurements;
};

class RfOutGainMeasTableTable : public iCalData {
    CALDATAC_ELEMENT(RfOutGainMeasTableTable)
    template <class Io>
    void fields(Io& io) {
        io(firstCascade, secondCascade, cascadeEntries, values, bands, value, timestamp, matrix);
    }

    CascadeUids firstCascade;
    CascadeUids secondCascade;
    std::vector<RfOutGainMeasTableCascadeEntry> cascadeEntries;
    std::vector<std::uint32_t> values;
    std::vector<RfOutGainMeasTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 50, "RF Out Gain Meas Data.dqclass".
class RfOutGainMeasTable : public iCalData {
    CALDATAC_RECORD(RfOutGainMeasTable)
    static constexpr std::uint8_t kMinimumRevision = 4;
    static constexpr std::uint8_t kCurrentRevision = 4;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    RfOutGainMeasTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// Two leading values instead of five.
class RfOutLfGainMeasTableBand : public iCalData {
    CALDATAC_ELEMENT(RfOutLfGainMeasTableBand)
    template <class Io>
    void fields(Io& io) {
        io(leadingValues, subsets, values, measurements);
    }

    double leadingValues[2] = {};
    std::vector<RfOutGainMeasTableGainStatesSubset> subsets;
    std::vector<double> values;
    std::vector<GainMeasTablesMeasurements> measurements;
};

// The RF output table without the u32 list, with fixed ranges in its
// cascade entries.
class RfOutLfGainMeasTableTable : public iCalData {
    CALDATAC_ELEMENT(RfOutLfGainMeasTableTable)
    template <class Io>
    void fields(Io& io) {
        io(firstCascade, secondCascade, cascadeEntries, bands, value, timestamp, matrix);
    }

    CascadeUids firstCascade;
    CascadeUids secondCascade;
    std::vector<RfOutLfGainMeasTableCascadeEntry> cascadeEntries;
    std::vector<RfOutLfGainMeasTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 62, "RF Out LF Gain Meas Data.dqclass".
class RfOutLfGainMeasTable : public iCalData {
    CALDATAC_RECORD(RfOutLfGainMeasTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    RfOutLfGainMeasTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ===========================================================================
// RF input gain measurement tables

struct RfInGainMeasTableCascadeEntry {
    template <class Io>
    void fields(Io& io) {
        io(cascade, flag);
    }

    CascadeUids cascade;
    bool flag = false;
};

struct RfInGainMeasTableGainState {
    template <class Io>
    void fields(Io& io) {
        io(values, flag, settings);
    }

    std::vector<double> values;
    bool flag = false;
    std::vector<std::int32_t> settings;
};

class RfInGainMeasTableGainStatesSubset : public iCalData {
    CALDATAC_ELEMENT(RfInGainMeasTableGainStatesSubset)
    template <class Io>
    void fields(Io& io) {
        io(states, index, values, flag);
    }

    std::vector<RfInGainMeasTableGainState> states;
    std::int32_t index = 0;
    std::vector<double> values;
    bool flag = false;
};

class RfInGainMeasTableBand : public iCalData {
    CALDATAC_ELEMENT(RfInGainMeasTableBand)
    template <class Io>
    void fields(Io& io) {
        io(leadingValues, subsets, values, measurements, flag);
    }

    double leadingValues[3] = {};
    std::vector<RfInGainMeasTableGainStatesSubset> subsets;
    std::vector<double> values;
    std::vector<GainMeasTablesMeasurements> measurements;
    bool flag = false;
};

class RfInGainMeasTableTable : public iCalData {
    CALDATAC_ELEMENT(RfInGainMeasTableTable)
    template <class Io>
    void fields(Io& io) {
        io(firstCascadeEntries, secondCascadeEntries, values, bands, value, timestamp, matrix);
    }

    std::vector<RfInGainMeasTableCascadeEntry> firstCascadeEntries;
    std::vector<RfInGainMeasTableCascadeEntry> secondCascadeEntries;
    std::vector<std::uint32_t> values;
    std::vector<RfInGainMeasTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 49, "RF In Gain Meas Data.dqclass".
class RfInGainMeasTable : public iCalData {
    CALDATAC_RECORD(RfInGainMeasTable)
    static constexpr std::uint8_t kMinimumRevision = 3;
    static constexpr std::uint8_t kCurrentRevision = 3;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    RfInGainMeasTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

struct RfInLfGainMeasTableGainState {
    template <class Io>
    void fields(Io& io) {
        io(firstValues, value, secondValues, flag);
    }

    std::vector<double> firstValues;
    double value = 0.0;
    std::vector<double> secondValues;
    bool flag = false;
};

class RfInLfGainMeasTableGainStatesSubset : public iCalData {
    CALDATAC_ELEMENT(RfInLfGainMeasTableGainStatesSubset)
    template <class Io>
    void fields(Io& io) {
        io(states, index, firstValues, value, secondValues, flag);
    }

    std::vector<RfInLfGainMeasTableGainState> states;
    std::int32_t index = 0;
    std::vector<double> firstValues;
    double value = 0.0;
    std::vector<double> secondValues;
    bool flag = false;
};

// No flag byte at its end, unlike the RF input band.
class RfInLfGainMeasTableBand : public iCalData {
    CALDATAC_ELEMENT(RfInLfGainMeasTableBand)
    template <class Io>
    void fields(Io& io) {
        io(leadingValues, subsets, values, measurements);
    }

    double leadingValues[2] = {};
    std::vector<RfInLfGainMeasTableGainStatesSubset> subsets;
    std::vector<double> values;
    std::vector<GainMeasTablesMeasurements> measurements;
};

class RfInLfGainMeasTableTable : public iCalData {
    CALDATAC_ELEMENT(RfInLfGainMeasTableTable)
    template <class Io>
    void fields(Io& io) {
        io(firstCascade, secondCascade, thirdCascade, bands, value, timestamp, matrix);
    }

    CascadeUids firstCascade;
    CascadeUids secondCascade;
    CascadeUids thirdCascade;
    std::vector<RfInLfGainMeasTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 61, "RF In LF Gain Meas Data.dqclass".
class RfInLfGainMeasTable : public iCalData {
    CALDATAC_RECORD(RfInLfGainMeasTable)
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    RfInLfGainMeasTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ===========================================================================
// Gain-at-offset tables

struct FloatVectorPair {
    std::vector<float> first;
    std::vector<float> second;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};
void readFloatVectorPair(FloatVectorPair& pair, tDataReader& reader, qvapal::tStatus& status);
void writeFloatVectorPair(const FloatVectorPair& pair, tDataWriter& writer, qvapal::tStatus& status);

struct FilterGainAtOffsetEntry {
    std::vector<std::vector<FloatVectorPair>> pairs;  // every row as long as the first
    float value = 0.0f;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 4;
};
void readFilterGainAtOffsetEntry(FilterGainAtOffsetEntry& entry, tDataReader& reader, qvapal::tStatus& status);
void writeFilterGainAtOffsetEntry(const FilterGainAtOffsetEntry& entry, tDataWriter& writer,
                                  qvapal::tStatus& status);

using FilterGainAtOffsetRow = std::vector<FilterGainAtOffsetEntry>;
void readFilterGainAtOffsetRow(FilterGainAtOffsetRow& row, tDataReader& reader, qvapal::tStatus& status);
void writeFilterGainAtOffsetRow(const FilterGainAtOffsetRow& row, tDataWriter& writer, qvapal::tStatus& status);

struct FilterGainAtOffsetTable {
    std::vector<FilterGainAtOffsetRow> rows;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> bytes;
};
void readFilterGainAtOffsetTable(FilterGainAtOffsetTable& table, tDataReader& reader, qvapal::tStatus& status);
void writeFilterGainAtOffsetTable(const FilterGainAtOffsetTable& table, tDataWriter& writer,
                                  qvapal::tStatus& status);

// Type 106, "Filter Gain At Offset.dqclass".
class FilterGainAtOffsetConfigTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "FilterGainAtOffsetConfigTable"; }
    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    FilterGainAtOffsetTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// Its matrix is stored as f32 and held as f64.
struct RfGainAtOffsetPoint {
    double value = 0.0;
    std::vector<double> values;
    MatrixF64 matrix;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 8;
};
void readRfGainAtOffsetPoint(RfGainAtOffsetPoint& point, tDataReader& reader, qvapal::tStatus& status);
void writeRfGainAtOffsetPoint(const RfGainAtOffsetPoint& point, tDataWriter& writer, qvapal::tStatus& status);

struct RfGainAtOffsetBand {
    double value = 0.0;
    MatrixF64 matrix;
    std::vector<RfGainAtOffsetPoint> points;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 8 + 4;
};
void readRfGainAtOffsetBand(RfGainAtOffsetBand& band, tDataReader& reader, qvapal::tStatus& status);
void writeRfGainAtOffsetBand(const RfGainAtOffsetBand& band, tDataWriter& writer, qvapal::tStatus& status);

struct RfGainAtOffsetTable {
    std::vector<std::uint32_t> values;
    std::vector<RfGainAtOffsetBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};
void readRfGainAtOffsetTable(RfGainAtOffsetTable& table, tDataReader& reader, qvapal::tStatus& status);
void writeRfGainAtOffsetTable(const RfGainAtOffsetTable& table, tDataWriter& writer, qvapal::tStatus& status);

// Type 101, "RF Gain at Offset Config Table.dqclass".
class RfGainAtOffsetConfigTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RfGainAtOffsetConfigTable"; }
    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    RfGainAtOffsetTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ===========================================================================
// Gain-state tables

struct GainStatesDataDistributionNamedValue {
    qvapal::tBasicString name;
    double value = 0.0;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 8;
};
void readGainStatesDataDistributionNamedValue(GainStatesDataDistributionNamedValue& namedValue, tDataReader& reader,
                                              qvapal::tStatus& status);
void writeGainStatesDataDistributionNamedValue(const GainStatesDataDistributionNamedValue& namedValue,
                                               tDataWriter& writer, qvapal::tStatus& status);

// A list of f64 and a list of lists of f64, each list with its own count.
struct GainStatesDataDistributionData {
    std::vector<double> values;
    std::vector<std::vector<double>> lists;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};
void readGainStatesDataDistributionData(GainStatesDataDistributionData& data, tDataReader& reader,
                                        qvapal::tStatus& status);
void writeGainStatesDataDistributionData(const GainStatesDataDistributionData& data, tDataWriter& writer,
                                         qvapal::tStatus& status);

struct GainStatesDataDistributionEntry {
    std::vector<GainStatesDataDistributionNamedValue> namedValues;
    std::vector<GainStatesDataDistributionData> data;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};
void readGainStatesDataDistributionEntry(GainStatesDataDistributionEntry& entry, tDataReader& reader,
                                         qvapal::tStatus& status);
void writeGainStatesDataDistributionEntry(const GainStatesDataDistributionEntry& entry, tDataWriter& writer,
                                          qvapal::tStatus& status);

// Type 95, "Gain States Data Distribution Table.dqclass".
class GainStatesDataDistributionTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "GainStatesDataDistributionTable"; }
    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<GainStatesDataDistributionEntry> entries;
    qvapal::tBasicString text;
    std::vector<std::uint8_t> trailingBytes;
};

// The integer is a value, not a count.
struct GainStatesDefinitionSetting {
    std::vector<double> values;
    std::int32_t setting = 0;
    std::vector<std::int32_t> settings;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 4;
};
void readGainStatesDefinitionSetting(GainStatesDefinitionSetting& setting, tDataReader& reader,
                                     qvapal::tStatus& status);
void writeGainStatesDefinitionSetting(const GainStatesDefinitionSetting& setting, tDataWriter& writer,
                                      qvapal::tStatus& status);

struct GainStatesDefinitionState {
    double value = 0.0;
    qvapal::tBasicString name;
    std::vector<GainStatesDefinitionSetting> settings;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 4;
};
void readGainStatesDefinitionState(GainStatesDefinitionState& state, tDataReader& reader, qvapal::tStatus& status);
void writeGainStatesDefinitionState(const GainStatesDefinitionState& state, tDataWriter& writer,
                                    qvapal::tStatus& status);

// Type 121, "Gain States Definition Config Data.dqclass".
class GainStatesDefinition : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "GainStatesDefinition"; }
    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<qvapal::tBasicString> names;
    std::vector<GainStatesDefinitionState> states;
    std::vector<std::uint8_t> trailingBytes;
};

// ===========================================================================
// Target power and power constraint tables: one layout, byte for byte

// One group of three f64 lists.
class TargetPowerTableTargets : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "TargetPowerTableTargets"; }
    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
};

class TargetPowerTableData : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "TargetPowerTableData"; }
    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    TargetPowerTableTargets first;
    TargetPowerTableTargets second;
};

class TargetPowerTableTable : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "TargetPowerTableTable"; }
    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    TargetPowerTableData data;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 45, "Target Power Data.dqclass".
class TargetPowerTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "TargetPowerTable"; }
    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    TargetPowerTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// One group of three f64 lists.
class PowerConstraintsTableConstraints : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "PowerConstraintsTableConstraints"; }
    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
};

class PowerConstraintsTableData : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "PowerConstraintsTableData"; }
    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    PowerConstraintsTableConstraints first;
    PowerConstraintsTableConstraints second;
};

class PowerConstraintsTableTable : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "PowerConstraintsTableTable"; }
    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    PowerConstraintsTableData data;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 44, "Power Constraints Data.dqclass".
class PowerConstraintsTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "PowerConstraintsTable"; }
    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    PowerConstraintsTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
