// Stored records of the RF input and RF output wideband equalizer
// measurements, the LF flatness measurement and the RF flatness
// configuration, and the measurement elements the first three share. The
// system keeps, parses and rewrites them field by field without
// interpreting them:
//
//   RfInWidebandEqMeasTable                     revision 5   table, trailing
//   RfOutWidebandEqMeasTable                    revision 5   table, trailing
//   LfFlatnessMeasTable                         revision 3   table, trailing
//   RfFlatnessConfigTableRfFlatnessConfigTable  revision 2   table, trailing
//
// The two RF records differ in the head of their table (four identifier
// sets, or three around a list of output entries), in one value of the band
// (RF input only) and in the band's response. Element classes (those
// deriving from iCalData) turn a short read into kErrorCalDataTruncated at
// their end; plain structures leave that to the class that holds them. Flag
// bytes other than 0 and 1 read as true and are written back as 1.
#ifndef CALDATAC_EQUALIZATIONMEASUREMENT_H
#define CALDATAC_EQUALIZATIONMEASUREMENT_H

#include <caldatac/fields.h>
#include <qvcmn/abstime.h>

#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// Measurement elements shared by the RF wideband equalizer and LF flatness
// records

class WidebandEqMeasTablesMeasurements : public iCalData {
    // Six values in this fixed order; this element is the innermost item of every frequency-offset
    // array that the RF input, RF output and LF flatness records hold.
    CALDATAC_ELEMENT(WidebandEqMeasTablesMeasurements)
    CALDATAC_FIELDS(real0, real1, real2, real3, real4, real5)

    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    double real4 = 0.0;
    double real5 = 0.0;
};

// `integer0` is its own field, coded before the measurements. Nothing in this class ties it to the
// size of `measurements`.
class WidebandEqMeasTablesFrequencyOffsetsArray : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTablesFrequencyOffsetsArray)
    CALDATAC_FIELDS(integer0, measurements)

    std::uint16_t integer0 = 0;
    std::vector<WidebandEqMeasTablesMeasurements> measurements;
};

using WidebandEqMeasTablesFrequencyOffsetsMatrix = std::vector<std::vector<WidebandEqMeasTablesFrequencyOffsetsArray>>;

// Four lists of values followed by one flag. The lists are coded first, so the flag is read only
// after all four are complete.
class WidebandEqMeasTablesGainStates : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTablesGainStates)
    CALDATAC_FIELDS(list0, list1, list2, list3, flag)

    std::vector<double> list0;
    std::vector<double> list1;
    std::vector<double> list2;
    std::vector<double> list3;
    bool flag = false;
};

// Pairs `integer0` with one gain-states element. Because `gainStates` is itself an element class,
// a short read inside it is reported at the gain states' own end, before the settings end.
class WidebandEqMeasTablesSettings : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTablesSettings)
    CALDATAC_FIELDS(integer0, gainStates)

    std::uint16_t integer0 = 0;
    WidebandEqMeasTablesGainStates gainStates;
};

// `first` is a single member and not a list, so every subset holds at least one settings element.
// `further` may be empty.
class WidebandEqMeasTablesSettingsSubset : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTablesSettingsSubset)
    CALDATAC_FIELDS(first, further)

    WidebandEqMeasTablesSettings first;
    // Holds the settings after the first one. An empty list leaves the subset with only `first`.
    std::vector<WidebandEqMeasTablesSettings> further;
};

// Used by both RF bands. The RF flatness record keeps its own shorter variant, which lacks `real3`
// and `list1`.
class WidebandEqMeasTablesMeasurementParameters : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTablesMeasurementParameters)
    CALDATAC_FIELDS(integer0, real0, real1, real2, real3, list0, list1)

    std::uint32_t integer0 = 0;
    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    std::vector<double> list0;
    std::vector<double> list1;
};

// Four values of a frequency-response parameter list.
struct WidebandEqMeasTablesFreqResponseEntry {
    // A plain structure, so a short read inside one entry is reported by the enclosing
    // frequency-response parameters at their end.
    CALDATAC_FIELDS(real0, real1, real2, real3)

    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
};

// `integer0` is signed here, while the measurement parameters' `integer0` is unsigned. Nothing in
// this class ties it to the number of entries.
class WidebandEqMeasTablesFreqResponseParameters : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTablesFreqResponseParameters)
    CALDATAC_FIELDS(integer0, entries)

    std::int32_t integer0 = 0;
    std::vector<WidebandEqMeasTablesFreqResponseEntry> entries;
};

// Three values of an impairment parameter list.
struct WidebandEqMeasTablesImpairmentEntry {
    // A plain structure; the enclosing impairment parameters report a short read inside it.
    CALDATAC_FIELDS(real0, real1, real2)

    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
};

// Same layout as the frequency-response parameters, but each entry has three values instead of
// four.
class WidebandEqMeasTablesImpairmentParameters : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTablesImpairmentParameters)
    CALDATAC_FIELDS(integer0, entries)

    std::int32_t integer0 = 0;
    std::vector<WidebandEqMeasTablesImpairmentEntry> entries;
};

// A flag with two values.
struct WidebandEqMeasTablesFlaggedValues {
    // Both values are in the field list without any condition, so they are read and written
    // whatever the flag holds.
    CALDATAC_FIELDS(flag, real0, real1)

    bool flag = false;
    double real0 = 0.0;
    double real1 = 0.0;
};

// Besides the filter parameters, this pair also leads the RF flatness response.
struct WidebandEqMeasTablesValuePair {
    CALDATAC_FIELDS(real0, real1)

    double real0 = 0.0;
    double real1 = 0.0;
};

// Shared by RF input bands, RF output bands and the LF flatness table. After `real0` and two
// signed integers come two element classes and two plain structures. A short read inside
// `flaggedValues` or `valuePair` is therefore reported only at the end of the filter parameters.
class WidebandEqMeasTablesFilterParameters : public iCalData {
    CALDATAC_ELEMENT(WidebandEqMeasTablesFilterParameters)
    CALDATAC_FIELDS(real0, integer0, integer1, freqResponseParameters, impairmentParameters, flaggedValues, valuePair)

    double real0 = 0.0;
    std::int32_t integer0 = 0;
    std::int32_t integer1 = 0;
    WidebandEqMeasTablesFreqResponseParameters freqResponseParameters;
    WidebandEqMeasTablesImpairmentParameters impairmentParameters;
    WidebandEqMeasTablesFlaggedValues flaggedValues;
    WidebandEqMeasTablesValuePair valuePair;
};

// Two lists and a list of matrices.
class WidebandEqMeasTablesResponse : public iCalData {
    // Only the RF output band uses this response. The RF input band has its own, which keeps the
    // same two leading lists but holds entries of arrays and matrices instead.
    CALDATAC_ELEMENT(WidebandEqMeasTablesResponse)
    CALDATAC_FIELDS(list0, list1, listOf(matrices))

    std::vector<double> list0;
    std::vector<double> list1;
    // Marked with `listOf`, the same marking the equalization records use for their lists of lists
    // and lists of matrices. Each item here is a whole matrix of frequency-offset arrays.
    std::vector<WidebandEqMeasTablesFrequencyOffsetsMatrix> matrices;
};

// ---------------------------------------------------------------------------
// RfInWidebandEqMeasTable

// One entry of the RF input response: a list and a matrix of frequency-offset
// arrays.
struct RfInWidebandEqMeasTableResponseEntry {
    // A plain structure; a short read inside it is reported at the end of the RF input response.
    CALDATAC_FIELDS(arrays, matrix)

    std::vector<WidebandEqMeasTablesFrequencyOffsetsArray> arrays;
    WidebandEqMeasTablesFrequencyOffsetsMatrix matrix;
};

// The two leading lists match the shared response; from `entries` on, the layout diverges.
class RfInWidebandEqMeasTableResponse : public iCalData {
    CALDATAC_ELEMENT(RfInWidebandEqMeasTableResponse)
    CALDATAC_FIELDS(list0, list1, entries)

    std::vector<double> list0;
    std::vector<double> list1;
    std::vector<RfInWidebandEqMeasTableResponseEntry> entries;
};

// Matches the RF output band up to `filterParameters`, apart from the response type. It differs
// only by `real4`, which sits between the filter parameters and `list0`.
class RfInWidebandEqMeasTableBand : public iCalData {
    CALDATAC_ELEMENT(RfInWidebandEqMeasTableBand)
    CALDATAC_FIELDS(real0, real1, real2, real3, settingsSubsets, response, measurementParameters, filterParameters, real4, list0, list1)

    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    std::vector<WidebandEqMeasTablesSettingsSubset> settingsSubsets;
    RfInWidebandEqMeasTableResponse response;
    WidebandEqMeasTablesMeasurementParameters measurementParameters;
    std::vector<WidebandEqMeasTablesFilterParameters> filterParameters;
    // Present only in the RF input band. Any code moving values between the two band kinds must
    // drop or supply it.
    double real4 = 0.0;
    std::vector<std::uint32_t> list0;
    std::vector<std::uint32_t> list1;
};

// Four identifier sets lead the table. The bands come next, and `real0` with the time stamp close
// it.
class RfInWidebandEqMeasTableTable : public iCalData {
    CALDATAC_ELEMENT(RfInWidebandEqMeasTableTable)
    CALDATAC_FIELDS(uids0, uids1, uids2, uids3, bands, real0, timeStamp)

    CascadeUids uids0;
    CascadeUids uids1;
    CascadeUids uids2;
    CascadeUids uids3;
    std::vector<RfInWidebandEqMeasTableBand> bands;
    double real0 = 0.0;
    // The last field of the table, coded after `real0`.
    qv::cmn::AbsTime timeStamp;
};

class RfInWidebandEqMeasTable : public iCalData {
    CALDATAC_RECORD(RfInWidebandEqMeasTable, 5, 5)
    CALDATAC_FIELDS(table)

    RfInWidebandEqMeasTableTable table;
};

// ---------------------------------------------------------------------------
// RfOutWidebandEqMeasTable

struct RfOutWidebandEqMeasTableEntry {
    // A plain structure, so the RF output table reports a short read inside an entry. The flag
    // comes first, before two values, an identifier set and a 16-bit integer.
    CALDATAC_FIELDS(flag, real0, real1, uids, integer0)

    bool flag = false;
    double real0 = 0.0;
    double real1 = 0.0;
    CascadeUids uids;
    std::uint16_t integer0 = 0;
};

class RfOutWidebandEqMeasTableBand : public iCalData {
    // Same order as the RF input band without `real4`. The response here is the shared
    // `WidebandEqMeasTablesResponse`.
    CALDATAC_ELEMENT(RfOutWidebandEqMeasTableBand)
    CALDATAC_FIELDS(real0, real1, real2, real3, settingsSubsets, response, measurementParameters, filterParameters, list0, list1)

    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    std::vector<WidebandEqMeasTablesSettingsSubset> settingsSubsets;
    WidebandEqMeasTablesResponse response;
    WidebandEqMeasTablesMeasurementParameters measurementParameters;
    std::vector<WidebandEqMeasTablesFilterParameters> filterParameters;
    std::vector<std::uint32_t> list0;
    std::vector<std::uint32_t> list1;
};

class RfOutWidebandEqMeasTableTable : public iCalData {
    // Unlike the RF input table, only three identifier sets appear, and the list of output entries
    // sits between the second and the third.
    CALDATAC_ELEMENT(RfOutWidebandEqMeasTableTable)
    CALDATAC_FIELDS(uids0, uids1, entries, uids2, bands, real0, timeStamp)

    CascadeUids uids0;
    CascadeUids uids1;
    std::vector<RfOutWidebandEqMeasTableEntry> entries;
    CascadeUids uids2;
    std::vector<RfOutWidebandEqMeasTableBand> bands;
    double real0 = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class RfOutWidebandEqMeasTable : public iCalData {
    CALDATAC_RECORD(RfOutWidebandEqMeasTable, 5, 5)
    CALDATAC_FIELDS(table)

    RfOutWidebandEqMeasTableTable table;
};

// ---------------------------------------------------------------------------
// LfFlatnessMeasTable

class LfFlatnessMeasTableTable : public iCalData {
    // Holds no identifier sets, bands or time stamp. The filter parameters close the table, after
    // two integer lists and a matrix of values.
    CALDATAC_ELEMENT(LfFlatnessMeasTableTable)
    CALDATAC_FIELDS(list0, list1, matrix, filterParameters)

    std::vector<std::uint32_t> list0;
    std::vector<std::uint32_t> list1;
    // A plain list of lists with no shape marking in the field list, unlike the three-level
    // `values` of the RF flatness data.
    std::vector<std::vector<double>> matrix;
    std::vector<WidebandEqMeasTablesFilterParameters> filterParameters;
};

class LfFlatnessMeasTable : public iCalData {
    CALDATAC_RECORD(LfFlatnessMeasTable, 3, 3)
    CALDATAC_FIELDS(table)

    LfFlatnessMeasTableTable table;
};

// ---------------------------------------------------------------------------
// RfFlatnessConfigTableRfFlatnessConfigTable

class RfFlatnessConfigTableFlatnessSettings : public iCalData {
    // Four lists of values, shaped like the gain states but without their trailing flag.
    CALDATAC_ELEMENT(RfFlatnessConfigTableFlatnessSettings)
    CALDATAC_FIELDS(list0, list1, list2, list3)

    std::vector<double> list0;
    std::vector<double> list1;
    std::vector<double> list2;
    std::vector<double> list3;
};

class RfFlatnessConfigTableMeasurementParameters : public iCalData {
    // The same lead as the shared measurement parameters, with three values instead of four and a
    // single list.
    CALDATAC_ELEMENT(RfFlatnessConfigTableMeasurementParameters)
    CALDATAC_FIELDS(integer0, real0, real1, real2, list0)

    std::uint32_t integer0 = 0;
    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    std::vector<double> list0;
};

// `values`: outer index first, the last index fastest.
class RfFlatnessConfigTableData : public iCalData {
    CALDATAC_ELEMENT(RfFlatnessConfigTableData)
    CALDATAC_FIELDS(real0, array3Of(values))

    double real0 = 0.0;
    std::vector<std::vector<std::vector<double>>> values;
};

class RfFlatnessConfigTableResponse : public iCalData {
    // `valuePair` is a plain structure, so a short read inside it is reported at the end of this
    // response.
    CALDATAC_ELEMENT(RfFlatnessConfigTableResponse)
    CALDATAC_FIELDS(valuePair, data)

    WidebandEqMeasTablesValuePair valuePair;
    RfFlatnessConfigTableData data;
};

class RfFlatnessConfigTableBand : public iCalData {
    // Three unsigned integers lead the band, ahead of the flatness settings list and the two
    // nested elements.
    CALDATAC_ELEMENT(RfFlatnessConfigTableBand)
    CALDATAC_FIELDS(integer0, integer1, integer2, flatnessSettings, measurementParameters, response)

    std::uint32_t integer0 = 0;
    std::uint32_t integer1 = 0;
    std::uint32_t integer2 = 0;
    std::vector<RfFlatnessConfigTableFlatnessSettings> flatnessSettings;
    RfFlatnessConfigTableMeasurementParameters measurementParameters;
    RfFlatnessConfigTableResponse response;
};

class RfFlatnessConfigTableTable : public iCalData {
    // Opens with a 16-bit integer. The matrix is coded after the time stamp, whereas the RF
    // measurement tables end with their time stamp.
    CALDATAC_ELEMENT(RfFlatnessConfigTableTable)
    CALDATAC_FIELDS(integer0, bands, real0, timeStamp, matrix)

    std::uint16_t integer0 = 0;
    std::vector<RfFlatnessConfigTableBand> bands;
    double real0 = 0.0;
    qv::cmn::AbsTime timeStamp;
    // A list of lists of values with no shape marking, coded last in the table.
    std::vector<std::vector<double>> matrix;
};

class RfFlatnessConfigTableRfFlatnessConfigTable : public iCalData {
    CALDATAC_RECORD(RfFlatnessConfigTableRfFlatnessConfigTable, 2, 2)
    CALDATAC_FIELDS(table)

    RfFlatnessConfigTableTable table;
};

}  // namespace CalDataC

#endif
