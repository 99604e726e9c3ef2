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
// Each class names its fields once, in stream order, in fields() (see
// fields.h): element classes end their reader with finishRead(); plain
// structures (no class name) leave the end-of-data warning to the class
// that holds them. Every list, matrix and grid count is bounded by the
// bytes left before anything is sized, using each element's smallest
// encoded size as derived from its fields.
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
    template <class Io>
    void fields(Io& io) {
        io(first, second);
    }

    std::vector<float> first;
    std::vector<float> second;
};

struct FilterGainAtOffsetEntry {
    template <class Io>
    void fields(Io& io) {
        io(pairs, value);
    }

    std::vector<std::vector<FloatVectorPair>> pairs;  // every row as long as the first
    float value = 0.0f;
};

using FilterGainAtOffsetRow = std::vector<FilterGainAtOffsetEntry>;

// A list of rows, each a list of entries.
struct FilterGainAtOffsetTable {
    template <class Io>
    void fields(Io& io) {
        io(listOf(rows), value, timestamp, bytes);
    }

    std::vector<FilterGainAtOffsetRow> rows;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> bytes;
};

// Type 106, "Filter Gain At Offset.dqclass".
class FilterGainAtOffsetConfigTable : public iCalData {
    CALDATAC_RECORD(FilterGainAtOffsetConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    FilterGainAtOffsetTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// Its matrix is stored as f32 and held as f64.
struct RfGainAtOffsetPoint {
    template <class Io>
    void fields(Io& io) {
        io(value, values, storedAsF32(matrix));
    }

    double value = 0.0;
    std::vector<double> values;
    MatrixF64 matrix;
};

struct RfGainAtOffsetBand {
    template <class Io>
    void fields(Io& io) {
        io(value, matrix, points);
    }

    double value = 0.0;
    MatrixF64 matrix;
    std::vector<RfGainAtOffsetPoint> points;
};

struct RfGainAtOffsetTable {
    template <class Io>
    void fields(Io& io) {
        io(values, bands, value, timestamp, matrix);
    }

    std::vector<std::uint32_t> values;
    std::vector<RfGainAtOffsetBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 101, "RF Gain at Offset Config Table.dqclass".
class RfGainAtOffsetConfigTable : public iCalData {
    CALDATAC_RECORD(RfGainAtOffsetConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    RfGainAtOffsetTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ===========================================================================
// Gain-state tables

struct GainStatesDataDistributionNamedValue {
    template <class Io>
    void fields(Io& io) {
        io(name, value);
    }

    qvapal::tBasicString name;
    double value = 0.0;
};

// A list of f64 and a list of lists of f64, each list with its own count.
struct GainStatesDataDistributionData {
    template <class Io>
    void fields(Io& io) {
        io(values, listOf(lists));
    }

    std::vector<double> values;
    std::vector<std::vector<double>> lists;
};

struct GainStatesDataDistributionEntry {
    template <class Io>
    void fields(Io& io) {
        io(namedValues, data);
    }

    std::vector<GainStatesDataDistributionNamedValue> namedValues;
    std::vector<GainStatesDataDistributionData> data;
};

// Type 95, "Gain States Data Distribution Table.dqclass".
class GainStatesDataDistributionTable : public iCalData {
    CALDATAC_RECORD(GainStatesDataDistributionTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(entries, text);
    }

    RevisionInfo revisionInfo;
    std::vector<GainStatesDataDistributionEntry> entries;
    qvapal::tBasicString text;
    std::vector<std::uint8_t> trailingBytes;
};

// The integer is a value, not a count.
struct GainStatesDefinitionSetting {
    template <class Io>
    void fields(Io& io) {
        io(values, setting, settings);
    }

    std::vector<double> values;
    std::int32_t setting = 0;
    std::vector<std::int32_t> settings;
};

struct GainStatesDefinitionState {
    template <class Io>
    void fields(Io& io) {
        io(value, name, settings);
    }

    double value = 0.0;
    qvapal::tBasicString name;
    std::vector<GainStatesDefinitionSetting> settings;
};

// Type 121, "Gain States Definition Config Data.dqclass".
class GainStatesDefinition : public iCalData {
    CALDATAC_RECORD(GainStatesDefinition)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(names, states);
    }

    RevisionInfo revisionInfo;
    std::vector<qvapal::tBasicString> names;
    std::vector<GainStatesDefinitionState> states;
    std::vector<std::uint8_t> trailingBytes;
};

// ===========================================================================
// Target power and power constraint tables: one layout, byte for byte

// One group of three f64 lists.
class TargetPowerTableTargets : public iCalData {
    CALDATAC_ELEMENT(TargetPowerTableTargets)
    template <class Io>
    void fields(Io& io) {
        io(first, second, third);
    }

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
};

class TargetPowerTableData : public iCalData {
    CALDATAC_ELEMENT(TargetPowerTableData)
    template <class Io>
    void fields(Io& io) {
        io(first, second);
    }

    TargetPowerTableTargets first;
    TargetPowerTableTargets second;
};

class TargetPowerTableTable : public iCalData {
    CALDATAC_ELEMENT(TargetPowerTableTable)
    template <class Io>
    void fields(Io& io) {
        io(data, value, timestamp, matrix);
    }

    TargetPowerTableData data;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 45, "Target Power Data.dqclass".
class TargetPowerTable : public iCalData {
    CALDATAC_RECORD(TargetPowerTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    TargetPowerTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// One group of three f64 lists.
class PowerConstraintsTableConstraints : public iCalData {
    CALDATAC_ELEMENT(PowerConstraintsTableConstraints)
    template <class Io>
    void fields(Io& io) {
        io(first, second, third);
    }

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
};

class PowerConstraintsTableData : public iCalData {
    CALDATAC_ELEMENT(PowerConstraintsTableData)
    template <class Io>
    void fields(Io& io) {
        io(first, second);
    }

    PowerConstraintsTableConstraints first;
    PowerConstraintsTableConstraints second;
};

class PowerConstraintsTableTable : public iCalData {
    CALDATAC_ELEMENT(PowerConstraintsTableTable)
    template <class Io>
    void fields(Io& io) {
        io(data, value, timestamp, matrix);
    }

    PowerConstraintsTableData data;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 44, "Power Constraints Data.dqclass".
class PowerConstraintsTable : public iCalData {
    CALDATAC_RECORD(PowerConstraintsTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    PowerConstraintsTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
