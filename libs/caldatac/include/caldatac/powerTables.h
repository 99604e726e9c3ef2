// Stored calibration records of leakage and power: leakage configuration and
// measurement tables (general, RF input, RF output), power detectors, the
// power sensor gain configuration, the LTC5587 detector chip, multimeter
// tables, and the filter, mixer and generic DSA elements.
//
// The system keeps, parses and rewrites these records without interpreting
// their values; the layouts are what binds. Every record is its revision
// header, its fields in the order declared below, and its trailing bytes,
// and is written back exactly as read (apart from the header update, and
// flag bytes other than 0 and 1, which come back as 1):
//
//   LeakageConfigTables     type 57, revision 2
//   LeakageMeasTable        type 39, revision 1
//   RfInLeakageMeasTable    type 58, revision 2
//   RfOutLeakageMeasTable   type 59, revision 3
//   PowerDetectorConfigTable type 92, PowerDetectorDynamic type 31,
//   PowerDetectorStatic type 30 (revision 1); PwrSensorGainConfig type 26,
//   Ltc5587 type 15 (revision 3)
//   DmmTable type 83, DmmCalTable type 86, DmmUidTable type 88 (revision 1)
//   FilterElement type 3 (revision 5), MixerElement type 7, Genericdsa
//   type 129 (revision 1)
//
// Each class names its fields once, in stream order, in fields() (see
// fields.h). Element classes (the iCalData classes nested in a record) end
// their own reads with finishRead(); plain structures (no class identity)
// leave the end-of-data warning to the element or record that holds them.
// Every count read from flash is bounded by the bytes left before anything
// is sized, with the smallest encoded size of one element derived from its
// fields.
#ifndef CALDATAC_POWERTABLES_H
#define CALDATAC_POWERTABLES_H

#include <caldatac/fields.h>

#include <complex>
#include <cstdint>
#include <vector>

namespace CalDataC {

using ComplexMatrix = std::vector<std::vector<std::complex<double>>>;
using RealMatrix = std::vector<std::vector<double>>;

// ---------------------------------------------------------------------------
// LeakageConfigTables

class LeakageConfigTablesStates : public iCalData {
    CALDATAC_ELEMENT(LeakageConfigTablesStates)
    CALDATAC_FIELDS(first, second)

    std::vector<double> first;
    std::vector<double> second;
};

class LeakageConfigTablesBand : public iCalData {
    CALDATAC_ELEMENT(LeakageConfigTablesBand)
    CALDATAC_FIELDS(firstValue, secondValue, firstList, secondList, states, values, lastList)

    double firstValue = 0.0;
    double secondValue = 0.0;
    std::vector<std::uint32_t> firstList;
    std::vector<std::uint32_t> secondList;
    std::vector<LeakageConfigTablesStates> states;
    ComplexMatrix values;
    std::vector<double> lastList;
};

class LeakageConfigTablesTable : public iCalData {
    CALDATAC_ELEMENT(LeakageConfigTablesTable)
    CALDATAC_FIELDS(firstList, secondList, bands, value, timeStamp)

    std::vector<std::uint32_t> firstList;
    std::vector<std::uint32_t> secondList;
    std::vector<LeakageConfigTablesBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

// Type 57.
class LeakageConfigTables : public iCalData {
    CALDATAC_RECORD(LeakageConfigTables, 2, 2)
    CALDATAC_FIELDS(table)

    LeakageConfigTablesTable table;
};

// ---------------------------------------------------------------------------
// LeakageMeasTable

class LeakageMeasTableSettings : public iCalData {
    CALDATAC_ELEMENT(LeakageMeasTableSettings)
    CALDATAC_FIELDS(first, second, third, fourth)

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
    std::vector<double> fourth;
};

class LeakageMeasTableAdditionalSettings : public iCalData {
    CALDATAC_ELEMENT(LeakageMeasTableAdditionalSettings)
    CALDATAC_FIELDS(first, second, third)

    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
};

class LeakageMeasTableLeakage : public iCalData {
    CALDATAC_ELEMENT(LeakageMeasTableLeakage)
    CALDATAC_FIELDS(values)

    std::vector<std::complex<double>> values;
};

class LeakageMeasTableBand : public iCalData {
    CALDATAC_ELEMENT(LeakageMeasTableBand)
    CALDATAC_FIELDS(settings, additionalSettings, firstList, secondList, leakage)

    std::vector<LeakageMeasTableSettings> settings;
    std::vector<std::vector<LeakageMeasTableAdditionalSettings>> additionalSettings;
    std::vector<double> firstList;
    std::vector<double> secondList;
    std::vector<std::vector<LeakageMeasTableLeakage>> leakage;
};

class LeakageMeasTableTable : public iCalData {
    CALDATAC_ELEMENT(LeakageMeasTableTable)
    CALDATAC_FIELDS(firstWord, secondWord, thirdWord, signedValue, unsignedValue, bands, value, timeStamp)

    std::uint16_t firstWord = 0;
    std::uint16_t secondWord = 0;
    std::uint16_t thirdWord = 0;
    std::int32_t signedValue = 0;
    std::uint32_t unsignedValue = 0;
    std::vector<LeakageMeasTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

// Type 39.
class LeakageMeasTable : public iCalData {
    CALDATAC_RECORD(LeakageMeasTable, 1, 1)
    CALDATAC_FIELDS(table)

    LeakageMeasTableTable table;
};

// ---------------------------------------------------------------------------
// Measured response shared by the RF input and RF output leakage tables: a
// list of f64 and a rows x columns grid of complex lists, whose lengths may
// differ from cell to cell.

class LeakageMeasTableMeasurement : public iCalData {
    CALDATAC_ELEMENT(LeakageMeasTableMeasurement)
    CALDATAC_FIELDS(values)

    std::vector<std::complex<double>> values;
};

class LeakageMeasTableResponse : public iCalData {
    CALDATAC_ELEMENT(LeakageMeasTableResponse)
    CALDATAC_FIELDS(values, measurements)

    std::vector<double> values;
    std::vector<std::vector<LeakageMeasTableMeasurement>> measurements;
};

// ---------------------------------------------------------------------------
// RfInLeakageMeasTable

class RfInLeakageMeasTableGainStates : public iCalData {
    CALDATAC_ELEMENT(RfInLeakageMeasTableGainStates)
    CALDATAC_FIELDS(first, second, flag)

    std::vector<double> first;
    std::vector<double> second;
    bool flag = false;
};

class RfInLeakageMeasTableMeasurementParameters : public iCalData {
    CALDATAC_ELEMENT(RfInLeakageMeasTableMeasurementParameters)
    CALDATAC_FIELDS(value, values)

    std::uint32_t value = 0;
    std::vector<double> values;
};

class RfInLeakageMeasTableBand : public iCalData {
    CALDATAC_ELEMENT(RfInLeakageMeasTableBand)
    CALDATAC_FIELDS(firstValue, secondValue, thirdValue, gainStates, parameters, response, firstList, secondList)

    double firstValue = 0.0;
    double secondValue = 0.0;
    double thirdValue = 0.0;
    std::vector<RfInLeakageMeasTableGainStates> gainStates;
    RfInLeakageMeasTableMeasurementParameters parameters;
    LeakageMeasTableResponse response;
    std::vector<std::uint32_t> firstList;
    std::vector<std::uint32_t> secondList;
};

class RfInLeakageMeasTableTable : public iCalData {
    CALDATAC_ELEMENT(RfInLeakageMeasTableTable)
    CALDATAC_FIELDS(firstCascade, secondCascade, bands, value, timeStamp)

    CascadeUids firstCascade;
    CascadeUids secondCascade;
    std::vector<RfInLeakageMeasTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

// Type 58.
class RfInLeakageMeasTable : public iCalData {
    CALDATAC_RECORD(RfInLeakageMeasTable, 2, 2)
    CALDATAC_FIELDS(table)

    RfInLeakageMeasTableTable table;
};

// ---------------------------------------------------------------------------
// RfOutLeakageMeasTable

struct RfOutLeakageMeasTableRange {
    CALDATAC_FIELDS(low, high)

    double low = 0.0;
    double high = 0.0;
};

struct RfOutLeakageMeasTableCascadeEntry {
    CALDATAC_FIELDS(flag, range, cascade, index)

    bool flag = false;
    RfOutLeakageMeasTableRange range;
    CascadeUids cascade;
    std::uint16_t index = 0;
};

class RfOutLeakageMeasTableGainStates : public iCalData {
    CALDATAC_ELEMENT(RfOutLeakageMeasTableGainStates)
    CALDATAC_FIELDS(first, second, third, fourth, flag)

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
    std::vector<double> fourth;
    bool flag = false;
};

class RfOutLeakageMeasTableMeasurementParameters : public iCalData {
    CALDATAC_ELEMENT(RfOutLeakageMeasTableMeasurementParameters)
    CALDATAC_FIELDS(signedValue, unsignedValue, values)

    std::int32_t signedValue = 0;
    std::uint32_t unsignedValue = 0;
    std::vector<double> values;
};

class RfOutLeakageMeasTableBand : public iCalData {
    CALDATAC_ELEMENT(RfOutLeakageMeasTableBand)
    CALDATAC_FIELDS(values, gainStates, parameters, response, firstList, secondList)

    double values[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    std::vector<RfOutLeakageMeasTableGainStates> gainStates;
    RfOutLeakageMeasTableMeasurementParameters parameters;
    LeakageMeasTableResponse response;
    std::vector<std::uint32_t> firstList;
    std::vector<std::uint32_t> secondList;
};

class RfOutLeakageMeasTableTable : public iCalData {
    CALDATAC_ELEMENT(RfOutLeakageMeasTableTable)
    CALDATAC_FIELDS(firstCascade, secondCascade, entries, thirdCascade, bands, value, timeStamp)

    CascadeUids firstCascade;
    CascadeUids secondCascade;
    std::vector<RfOutLeakageMeasTableCascadeEntry> entries;
    CascadeUids thirdCascade;
    std::vector<RfOutLeakageMeasTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

// Type 59.
class RfOutLeakageMeasTable : public iCalData {
    CALDATAC_RECORD(RfOutLeakageMeasTable, 3, 3)
    CALDATAC_FIELDS(table)

    RfOutLeakageMeasTableTable table;
};

// ---------------------------------------------------------------------------
// Power detectors

// Type 92; the setting byte is written back as read.
class PowerDetectorConfigTable : public iCalData {
    CALDATAC_RECORD(PowerDetectorConfigTable, 1, 1)
    CALDATAC_FIELDS(firstValue, setting, secondValue, values, matrix, thirdValue, timeStamp)

    double firstValue = 0.0;
    std::uint8_t setting = 0;
    double secondValue = 0.0;
    std::vector<double> values;
    RealMatrix matrix;
    double thirdValue = 0.0;
    qv::cmn::AbsTime timeStamp;
};

struct PowerDetectorDynamicEntry {
    CALDATAC_FIELDS(first, second, third)

    std::vector<double> first;
    std::vector<double> second;
    std::vector<std::int32_t> third;
};

struct PowerDetectorDynamicData {
    CALDATAC_FIELDS(entries, value, uid)

    std::vector<PowerDetectorDynamicEntry> entries;
    double value = 0.0;
    Uid uid;
};

// Type 31.
class PowerDetectorDynamic : public iCalData {
    CALDATAC_RECORD(PowerDetectorDynamic, 1, 1)
    CALDATAC_FIELDS(data)

    PowerDetectorDynamicData data;
};

struct PowerDetectorStaticEntry {
    CALDATAC_FIELDS(first, second)

    std::vector<double> first;
    std::vector<double> second;
};

// Type 30.
class PowerDetectorStatic : public iCalData {
    CALDATAC_RECORD(PowerDetectorStatic, 1, 1)
    CALDATAC_FIELDS(entries)

    std::vector<PowerDetectorStaticEntry> entries;
};

// ---------------------------------------------------------------------------
// Power sensor gain configuration

class PowerCorrection : public iCalData {
    CALDATAC_ELEMENT(PowerCorrection)
    CALDATAC_FIELDS(values, firstMatrix, secondMatrix)

    std::vector<double> values;
    RealMatrix firstMatrix;
    RealMatrix secondMatrix;
};

class TemperatureCoefficients : public iCalData {
    CALDATAC_ELEMENT(TemperatureCoefficients)
    CALDATAC_FIELDS(values, matrix)

    std::vector<double> values;
    RealMatrix matrix;
};

struct PwrSensorGainConfigData {
    CALDATAC_FIELDS(powerCorrection, temperatureCoefficients, firstValue, timeStamp, secondValue)

    PowerCorrection powerCorrection;
    TemperatureCoefficients temperatureCoefficients;
    double firstValue = 0.0;
    qv::cmn::AbsTime timeStamp;
    double secondValue = 0.0;
};

// Type 26.
class PwrSensorGainConfig : public iCalData {
    CALDATAC_RECORD(PwrSensorGainConfig, 3, 3)
    CALDATAC_FIELDS(data)

    PwrSensorGainConfigData data;
};

// ---------------------------------------------------------------------------
// LTC5587 detector chip

struct Ltc5587VectorPair {
    CALDATAC_FIELDS(first, second)

    std::vector<double> first;
    std::vector<double> second;
};

struct Ltc5587Data {
    CALDATAC_FIELDS(firstValue, secondValue, value, lists)

    double firstValue = 0.0;
    double secondValue = 0.0;
    std::uint32_t value = 0;
    Ltc5587VectorPair lists;
};

// Type 15.
class Ltc5587 : public iCalData {
    CALDATAC_RECORD(Ltc5587, 3, 3)
    CALDATAC_FIELDS(data)

    Ltc5587Data data;
};

// ---------------------------------------------------------------------------
// Multimeter tables

struct DmmTablePair {
    CALDATAC_FIELDS(first, second)

    double first = 0.0;
    double second = 0.0;
};

// Type 83.
class DmmTable : public iCalData {
    CALDATAC_RECORD(DmmTable, 1, 1)
    CALDATAC_FIELDS(values, firstPairs, secondPairs, thirdPairs)

    std::vector<std::uint32_t> values;
    std::vector<DmmTablePair> firstPairs;
    std::vector<DmmTablePair> secondPairs;
    std::vector<DmmTablePair> thirdPairs;
};

// Type 86.
class DmmCalTable : public iCalData {
    CALDATAC_RECORD(DmmCalTable, 1, 1)
    CALDATAC_FIELDS(values, firstMatrix, secondMatrix, value, timeStamp)

    std::vector<double> values;
    ComplexMatrix firstMatrix;
    ComplexMatrix secondMatrix;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

struct DmmUidTableEntry {
    CALDATAC_FIELDS(flag, first, value, second)

    bool flag = false;
    Uid first;
    std::int32_t value = 0;
    Uid second;
};

// Type 88.
class DmmUidTable : public iCalData {
    CALDATAC_RECORD(DmmUidTable, 1, 1)
    CALDATAC_FIELDS(names, entries)

    std::vector<qvapal::tBasicString> names;
    std::vector<DmmUidTableEntry> entries;
};

// ---------------------------------------------------------------------------
// Filter, mixer and generic DSA elements

struct FilterElementQuad {
    CALDATAC_FIELDS(first, second, third, fourth)

    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    double fourth = 0.0;
};

struct FilterElementVectorPair {
    CALDATAC_FIELDS(first, second)

    std::vector<double> first;
    std::vector<double> second;
};

// The i32 matrix has the shape rules and bounds of the f64 and f32 ones.
struct FilterElementData {
    CALDATAC_FIELDS(quads, pairs, matrixOf(matrix), values)

    std::vector<FilterElementQuad> quads;
    std::vector<FilterElementVectorPair> pairs;
    std::vector<std::vector<std::int32_t>> matrix;
    std::vector<double> values;
};

// Type 3.
class FilterElement : public iCalData {
    CALDATAC_RECORD(FilterElement, 5, 5)
    CALDATAC_FIELDS(data)

    FilterElementData data;
};

struct MixerElementPair {
    CALDATAC_FIELDS(first, second)

    double first = 0.0;
    double second = 0.0;
};

struct MixerElementEntry {
    CALDATAC_FIELDS(first, second, pair, third, fourth)

    std::vector<double> first;
    std::vector<double> second;
    MixerElementPair pair;
    std::vector<double> third;
    std::vector<double> fourth;
};

struct MixerElementData {
    CALDATAC_FIELDS(values, entries)

    std::vector<double> values;
    std::vector<MixerElementEntry> entries;
};

// Type 7.
class MixerElement : public iCalData {
    CALDATAC_RECORD(MixerElement, 1, 1)
    CALDATAC_FIELDS(data)

    MixerElementData data;
};

// Type 129.
class Genericdsa : public iCalData {
    CALDATAC_RECORD(Genericdsa, 1, 1)
    CALDATAC_FIELDS(first, second, text)

    std::vector<double> first;
    std::vector<double> second;
    qvapal::tBasicString text;
};

}  // namespace CalDataC

#endif
