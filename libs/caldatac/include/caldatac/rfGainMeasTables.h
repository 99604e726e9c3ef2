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
    // Used by all four band types in this file, both RF output and RF input, so a change to it
    // alters all four records at once.
    CALDATAC_ELEMENT(GainMeasTablesMeasurements)
    CALDATAC_FIELDS(first, second)

    MatrixF64 first;
    MatrixF64 second;
};

// Exactly three f64 per point.
struct RfOutGainMeasTablePoint {
    CALDATAC_FIELDS(first, second, third)

    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
};

struct RfOutGainMeasTableCascadeEntry {
    // The flag comes first, then the points, then the identifier set. The RF input cascade entry
    // has no points and puts its identifier set before its flag.
    CALDATAC_FIELDS(flag, points, cascade)

    bool flag = false;
    std::vector<RfOutGainMeasTablePoint> points;
    CascadeUids cascade;
};

struct RfOutLfGainMeasTableRange {
    CALDATAC_FIELDS(first, second)

    double first = 0.0;
    double second = 0.0;
};

// The LF form replaces the point list with a single fixed range of two f64.
struct RfOutLfGainMeasTableCascadeEntry {
    CALDATAC_FIELDS(flag, range, cascade)

    bool flag = false;
    RfOutLfGainMeasTableRange range;
    CascadeUids cascade;
};

struct RfOutGainMeasTableGainState {
    // Same shape as RfInLfGainMeasTableGainState, but a separate type, so the two layouts can
    // change independently.
    CALDATAC_FIELDS(firstValues, value, secondValues, flag)

    std::vector<double> firstValues;
    double value = 0.0;
    std::vector<double> secondValues;
    bool flag = false;
};

// The gain-state subset of the bands of both RF output records.
class RfOutGainMeasTableGainStatesSubset : public iCalData {
    // Both RF output band types use this subset. After its state list and an i32 index, its tail
    // repeats the field sequence of a single gain state.
    CALDATAC_ELEMENT(RfOutGainMeasTableGainStatesSubset)
    CALDATAC_FIELDS(states, index, firstValues, value, secondValues, flag)

    std::vector<RfOutGainMeasTableGainState> states;
    std::int32_t index = 0;
    std::vector<double> firstValues;
    double value = 0.0;
    std::vector<double> secondValues;
    bool flag = false;
};

class RfOutGainMeasTableBand : public iCalData {
    // Five leading f64 with no count in the stream; the array size alone decides how many are
    // read. The LF band has two.
    CALDATAC_ELEMENT(RfOutGainMeasTableBand)
    CALDATAC_FIELDS(leadingValues, subsets, values, measurements)

    double leadingValues[5] = {};
    std::vector<RfOutGainMeasTableGainStatesSubset> subsets;
    std::vector<double> values;
    std::vector<GainMeasTablesMeasurements> measurements;
};

class RfOutGainMeasTableTable : public iCalData {
    // Two identifier sets, the cascade entries and a u32 list come before the bands. The f64, the
    // time stamp and the f64 matrix close the table.
    CALDATAC_ELEMENT(RfOutGainMeasTableTable)
    CALDATAC_FIELDS(firstCascade, secondCascade, cascadeEntries, values, bands, value, timestamp, matrix)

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
    // Reading accepts only revision 4, and writing produces revision 4.
    CALDATAC_RECORD(RfOutGainMeasTable, 4, 4)
    CALDATAC_FIELDS(table)

    RfOutGainMeasTableTable table;
};

// Two leading values instead of five.
class RfOutLfGainMeasTableBand : public iCalData {
    CALDATAC_ELEMENT(RfOutLfGainMeasTableBand)
    CALDATAC_FIELDS(leadingValues, subsets, values, measurements)

    double leadingValues[2] = {};
    std::vector<RfOutGainMeasTableGainStatesSubset> subsets;
    std::vector<double> values;
    std::vector<GainMeasTablesMeasurements> measurements;
};

// The RF output table without the u32 list, with fixed ranges in its
// cascade entries.
class RfOutLfGainMeasTableTable : public iCalData {
    CALDATAC_ELEMENT(RfOutLfGainMeasTableTable)
    CALDATAC_FIELDS(firstCascade, secondCascade, cascadeEntries, bands, value, timestamp, matrix)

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
    // Revision 1 is both the only revision read and the one written.
    CALDATAC_RECORD(RfOutLfGainMeasTable, 1, 1)
    CALDATAC_FIELDS(table)

    RfOutLfGainMeasTableTable table;
};

// ===========================================================================
// RF input gain measurement tables

struct RfInGainMeasTableCascadeEntry {
    // The identifier set comes before the flag, the reverse of the RF output entry.
    CALDATAC_FIELDS(cascade, flag)

    CascadeUids cascade;
    bool flag = false;
};

struct RfInGainMeasTableGainState {
    // The i32 settings list comes after the flag.
    CALDATAC_FIELDS(values, flag, settings)

    std::vector<double> values;
    bool flag = false;
    std::vector<std::int32_t> settings;
};

class RfInGainMeasTableGainStatesSubset : public iCalData {
    // A shorter tail than the output subset: after the index come only one f64 list and a flag.
    CALDATAC_ELEMENT(RfInGainMeasTableGainStatesSubset)
    CALDATAC_FIELDS(states, index, values, flag)

    std::vector<RfInGainMeasTableGainState> states;
    std::int32_t index = 0;
    std::vector<double> values;
    bool flag = false;
};

class RfInGainMeasTableBand : public iCalData {
    // Three leading f64, plus a flag after the measurements. The LF input band has two leading
    // values and no flag.
    CALDATAC_ELEMENT(RfInGainMeasTableBand)
    CALDATAC_FIELDS(leadingValues, subsets, values, measurements, flag)

    double leadingValues[3] = {};
    std::vector<RfInGainMeasTableGainStatesSubset> subsets;
    std::vector<double> values;
    std::vector<GainMeasTablesMeasurements> measurements;
    bool flag = false;
};

class RfInGainMeasTableTable : public iCalData {
    // Two lists of cascade entries stand where the output table has two identifier sets and one
    // entry list; a u32 list follows them.
    CALDATAC_ELEMENT(RfInGainMeasTableTable)
    CALDATAC_FIELDS(firstCascadeEntries, secondCascadeEntries, values, bands, value, timestamp, matrix)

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
    // Reading accepts only revision 3, and writing produces revision 3.
    CALDATAC_RECORD(RfInGainMeasTable, 3, 3)
    CALDATAC_FIELDS(table)

    RfInGainMeasTableTable table;
};

// Same shape as the RF output gain state, but declared separately.
struct RfInLfGainMeasTableGainState {
    CALDATAC_FIELDS(firstValues, value, secondValues, flag)

    std::vector<double> firstValues;
    double value = 0.0;
    std::vector<double> secondValues;
    bool flag = false;
};

// Mirrors the RF output subset field for field, but holds input LF gain states.
class RfInLfGainMeasTableGainStatesSubset : public iCalData {
    CALDATAC_ELEMENT(RfInLfGainMeasTableGainStatesSubset)
    CALDATAC_FIELDS(states, index, firstValues, value, secondValues, flag)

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
    CALDATAC_FIELDS(leadingValues, subsets, values, measurements)

    double leadingValues[2] = {};
    std::vector<RfInLfGainMeasTableGainStatesSubset> subsets;
    std::vector<double> values;
    std::vector<GainMeasTablesMeasurements> measurements;
};

class RfInLfGainMeasTableTable : public iCalData {
    // Three identifier sets, and no cascade entry list or u32 list; the bands follow the
    // identifier sets directly.
    CALDATAC_ELEMENT(RfInLfGainMeasTableTable)
    CALDATAC_FIELDS(firstCascade, secondCascade, thirdCascade, bands, value, timestamp, matrix)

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
    // Reading accepts only revision 2, and writing produces revision 2.
    CALDATAC_RECORD(RfInLfGainMeasTable, 2, 2)
    CALDATAC_FIELDS(table)

    RfInLfGainMeasTableTable table;
};

}  // namespace CalDataC

#endif
