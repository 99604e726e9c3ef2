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
