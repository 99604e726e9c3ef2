// Gain-at-offset tables (types 106 and 101), gain-state tables (types 95
// and 121), and the target power and power constraint tables (types 45 and
// 44). See gainTables.h for what binds every gain table record.
#ifndef CALDATAC_GAINOFFSETSTATETABLES_H
#define CALDATAC_GAINOFFSETSTATETABLES_H

#include <caldatac/fields.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace CalDataC {

// ===========================================================================
// Gain-at-offset tables

struct FloatVectorPair {
    CALDATAC_FIELDS(first, second)

    std::vector<float> first;
    std::vector<float> second;
};

struct FilterGainAtOffsetEntry {
    CALDATAC_FIELDS(pairs, value)

    std::vector<std::vector<FloatVectorPair>> pairs;  // every row as long as the first
    float value = 0.0f;
};

using FilterGainAtOffsetRow = std::vector<FilterGainAtOffsetEntry>;

// A list of rows, each a list of entries.
struct FilterGainAtOffsetTable {
    CALDATAC_FIELDS(listOf(rows), value, timestamp, bytes)

    std::vector<FilterGainAtOffsetRow> rows;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> bytes;
};

// Type 106, "Filter Gain At Offset.dqclass".
class FilterGainAtOffsetConfigTable : public iCalData {
    CALDATAC_RECORD(FilterGainAtOffsetConfigTable, 1, 1)
    CALDATAC_FIELDS(table)

    FilterGainAtOffsetTable table;
};

// Its matrix is stored as f32 and held as f64.
struct RfGainAtOffsetPoint {
    CALDATAC_FIELDS(value, values, storedAsF32(matrix))

    double value = 0.0;
    std::vector<double> values;
    MatrixF64 matrix;
};

struct RfGainAtOffsetBand {
    CALDATAC_FIELDS(value, matrix, points)

    double value = 0.0;
    MatrixF64 matrix;
    std::vector<RfGainAtOffsetPoint> points;
};

struct RfGainAtOffsetTable {
    CALDATAC_FIELDS(values, bands, value, timestamp, matrix)

    std::vector<std::uint32_t> values;
    std::vector<RfGainAtOffsetBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 101, "RF Gain at Offset Config Table.dqclass".
class RfGainAtOffsetConfigTable : public iCalData {
    CALDATAC_RECORD(RfGainAtOffsetConfigTable, 1, 1)
    CALDATAC_FIELDS(table)

    RfGainAtOffsetTable table;
};

// ===========================================================================
// Gain-state tables

struct GainStatesDataDistributionNamedValue {
    CALDATAC_FIELDS(name, value)

    qvapal::tBasicString name;
    double value = 0.0;
};

// A list of f64 and a list of lists of f64, each list with its own count.
struct GainStatesDataDistributionData {
    CALDATAC_FIELDS(values, listOf(lists))

    std::vector<double> values;
    std::vector<std::vector<double>> lists;
};

struct GainStatesDataDistributionEntry {
    CALDATAC_FIELDS(namedValues, data)

    std::vector<GainStatesDataDistributionNamedValue> namedValues;
    std::vector<GainStatesDataDistributionData> data;
};

// Type 95, "Gain States Data Distribution Table.dqclass".
class GainStatesDataDistributionTable : public iCalData {
    CALDATAC_RECORD(GainStatesDataDistributionTable, 1, 1)
    CALDATAC_FIELDS(entries, text)

    std::vector<GainStatesDataDistributionEntry> entries;
    qvapal::tBasicString text;
};

// The integer is a value, not a count.
struct GainStatesDefinitionSetting {
    CALDATAC_FIELDS(values, setting, settings)

    std::vector<double> values;
    std::int32_t setting = 0;
    std::vector<std::int32_t> settings;
};

struct GainStatesDefinitionState {
    CALDATAC_FIELDS(value, name, settings)

    double value = 0.0;
    qvapal::tBasicString name;
    std::vector<GainStatesDefinitionSetting> settings;
};

// Type 121, "Gain States Definition Config Data.dqclass".
class GainStatesDefinition : public iCalData {
    CALDATAC_RECORD(GainStatesDefinition, 1, 1)
    CALDATAC_FIELDS(names, states)

    std::vector<qvapal::tBasicString> names;
    std::vector<GainStatesDefinitionState> states;
};

// ===========================================================================
// Target power and power constraint tables: one layout, byte for byte

// One group of three f64 lists.
class TargetPowerTableTargets : public iCalData {
    CALDATAC_ELEMENT(TargetPowerTableTargets)
    CALDATAC_FIELDS(first, second, third)

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
};

class TargetPowerTableData : public iCalData {
    CALDATAC_ELEMENT(TargetPowerTableData)
    CALDATAC_FIELDS(first, second)

    TargetPowerTableTargets first;
    TargetPowerTableTargets second;
};

class TargetPowerTableTable : public iCalData {
    CALDATAC_ELEMENT(TargetPowerTableTable)
    CALDATAC_FIELDS(data, value, timestamp, matrix)

    TargetPowerTableData data;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 45, "Target Power Data.dqclass".
class TargetPowerTable : public iCalData {
    CALDATAC_RECORD(TargetPowerTable, 1, 1)
    CALDATAC_FIELDS(table)

    TargetPowerTableTable table;
};

// One group of three f64 lists.
class PowerConstraintsTableConstraints : public iCalData {
    CALDATAC_ELEMENT(PowerConstraintsTableConstraints)
    CALDATAC_FIELDS(first, second, third)

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
};

class PowerConstraintsTableData : public iCalData {
    CALDATAC_ELEMENT(PowerConstraintsTableData)
    CALDATAC_FIELDS(first, second)

    PowerConstraintsTableConstraints first;
    PowerConstraintsTableConstraints second;
};

class PowerConstraintsTableTable : public iCalData {
    CALDATAC_ELEMENT(PowerConstraintsTableTable)
    CALDATAC_FIELDS(data, value, timestamp, matrix)

    PowerConstraintsTableData data;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    MatrixF64 matrix;
};

// Type 44, "Power Constraints Data.dqclass".
class PowerConstraintsTable : public iCalData {
    CALDATAC_RECORD(PowerConstraintsTable, 1, 1)
    CALDATAC_FIELDS(table)

    PowerConstraintsTableTable table;
};

}  // namespace CalDataC

#endif
