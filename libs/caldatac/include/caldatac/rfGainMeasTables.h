// RF output and RF input gain measurement tables and their LF forms (types
// 50, 62, 49 and 61). See gainTables.h for what binds every gain table
// record.
#ifndef CALDATAC_RFGAINMEASTABLES_H
#define CALDATAC_RFGAINMEASTABLES_H

#include <caldatac/fields.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace CalDataC {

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

}  // namespace CalDataC

#endif
