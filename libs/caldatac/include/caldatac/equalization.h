// Stored records of the wideband equalizer: its configuration, the IQ
// equalizer calibration, equalizer creation parameters, the filter map, the
// auxiliary selection and the scaling factors. The system keeps, parses and
// rewrites them field by field; only the configuration table's and the IQ
// calibration's value and time stamp are read elsewhere (calibration times).
//
//   WidebandEqConfigTable          revision 3   table: list0, list1 (u32),
//                                               bands, real0, timeStamp, bytes
//   IqWidebandEqCalDataStructures  revision 1   list0 (u32), entries, real0,
//                                               timeStamp
//   EqCreationParameters           revision 1   firstEntries, secondEntries
//   EqFilterMapConfigTable         revision 1   entries, values (five nested
//                                               lists of f64), bytes
//   WidebandEqAuxSelectionData     revision 1   groups: lists of matrices of
//                                               selection cells
//   WidebandEqScalingFactors       revision 1   matrices of scaling cells,
//                                               timeStamp, real0, bytes
//
// Element classes (those deriving from iCalData) turn a short read into
// kErrorCalDataTruncated at their end; plain structures leave that to the
// class that holds them. Flag bytes other than 0 and 1 read as true and are
// written back as 1; f32 values stay single precision.
#ifndef CALDATAC_EQUALIZATION_H
#define CALDATAC_EQUALIZATION_H

#include <caldatac/fields.h>
#include <qvcmn/abstime.h>

#include <complex>
#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// WidebandEqConfigTable

class WidebandEqConfigTableFilter : public iCalData {
    CALDATAC_ELEMENT(WidebandEqConfigTableFilter)
    CALDATAC_FIELDS(list0, list1, list2, list3, real0, real1, real2)

    std::vector<float> list0;
    std::vector<float> list1;
    std::vector<float> list2;
    std::vector<float> list3;
    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
};

// A matrix of filters and two values.
struct WidebandEqConfigTableFilterMatrix {
    CALDATAC_FIELDS(filters, real0, real1)

    std::vector<std::vector<WidebandEqConfigTableFilter>> filters;
    double real0 = 0.0;
    double real1 = 0.0;
};

class WidebandEqConfigTableStates : public iCalData {
    CALDATAC_ELEMENT(WidebandEqConfigTableStates)
    CALDATAC_FIELDS(list0, list1)

    std::vector<double> list0;
    std::vector<double> list1;
};

class WidebandEqConfigTableBand : public iCalData {
    CALDATAC_ELEMENT(WidebandEqConfigTableBand)
    CALDATAC_FIELDS(real0, real1, list0, list1, states, values, filterMatrices)

    double real0 = 0.0;
    double real1 = 0.0;
    std::vector<std::uint32_t> list0;
    std::vector<std::uint32_t> list1;
    std::vector<WidebandEqConfigTableStates> states;
    std::vector<double> values;
    std::vector<WidebandEqConfigTableFilterMatrix> filterMatrices;
};

// `real0` is taken with the time stamp as the calibration time.
class WidebandEqConfigTableTable : public iCalData {
    CALDATAC_ELEMENT(WidebandEqConfigTableTable)
    CALDATAC_FIELDS(list0, list1, bands, real0, timeStamp, bytes)

    std::vector<std::uint32_t> list0;
    std::vector<std::uint32_t> list1;
    std::vector<WidebandEqConfigTableBand> bands;
    double real0 = 0.0;
    qv::cmn::AbsTime timeStamp;
    std::vector<std::uint8_t> bytes;
};

class WidebandEqConfigTable : public iCalData {
    CALDATAC_RECORD(WidebandEqConfigTable, 3, 3)
    CALDATAC_FIELDS(table)

    WidebandEqConfigTableTable table;
};

// ---------------------------------------------------------------------------
// IqWidebandEqCalDataStructures

// The same stream shape as WidebandEqConfigTableFilter, held as a plain
// structure.
struct IqWidebandEqCalFilter {
    CALDATAC_FIELDS(list0, list1, list2, list3, real0, real1, real2)

    std::vector<float> list0;
    std::vector<float> list1;
    std::vector<float> list2;
    std::vector<float> list3;
    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
};

struct IqWidebandEqCalFilterMatrix {
    CALDATAC_FIELDS(filters, real0, real1)

    std::vector<std::vector<IqWidebandEqCalFilter>> filters;
    double real0 = 0.0;
    double real1 = 0.0;
};

// flag0 belongs to real0 and flag1 to real1; `valueLists` is a list of lists.
struct IqWidebandEqCalEntry {
    CALDATAC_FIELDS(real0, flag0, real1, flag1, listOf(valueLists), values, filterMatrices)

    double real0 = 0.0;
    bool flag0 = false;
    double real1 = 0.0;
    bool flag1 = false;
    std::vector<std::vector<double>> valueLists;
    std::vector<double> values;
    std::vector<IqWidebandEqCalFilterMatrix> filterMatrices;
};

// `real0` is taken with the time stamp as the calibration time.
struct IqWidebandEqCalData {
    CALDATAC_FIELDS(list0, entries, real0, timeStamp)

    std::vector<std::uint32_t> list0;
    std::vector<IqWidebandEqCalEntry> entries;
    double real0 = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class IqWidebandEqCalDataStructures : public iCalData {
    CALDATAC_RECORD(IqWidebandEqCalDataStructures, 1, 1)
    CALDATAC_FIELDS(data)

    IqWidebandEqCalData data;
};

// ---------------------------------------------------------------------------
// EqCreationParameters

struct EqCreationFirstEntry {
    CALDATAC_FIELDS(real0, list0)

    double real0 = 0.0;
    std::vector<std::uint32_t> list0;
};

struct EqCreationSecondEntry {
    CALDATAC_FIELDS(integer0, real0, real1, list0, list1, complexValues)

    std::uint32_t integer0 = 0;
    double real0 = 0.0;
    double real1 = 0.0;
    std::vector<double> list0;
    std::vector<double> list1;
    std::vector<std::complex<double>> complexValues;
};

struct EqCreationParametersData {
    CALDATAC_FIELDS(firstEntries, secondEntries)

    std::vector<EqCreationFirstEntry> firstEntries;
    std::vector<EqCreationSecondEntry> secondEntries;
};

class EqCreationParameters : public iCalData {
    CALDATAC_RECORD(EqCreationParameters, 1, 1)
    CALDATAC_FIELDS(data)

    EqCreationParametersData data;
};

// ---------------------------------------------------------------------------
// EqFilterMapConfigTable

struct EqFilterMapEntry {
    CALDATAC_FIELDS(integer0, list0)

    std::uint32_t integer0 = 0;
    std::vector<std::uint32_t> list0;
};

// Four levels of lists around the innermost list of values; the depth is
// fixed.
using EqFilterMapValues = std::vector<std::vector<std::vector<std::vector<std::vector<double>>>>>;

struct EqFilterMapConfigTableData {
    CALDATAC_FIELDS(entries, shaped<AsList<AsList<AsList<AsList<>>>>>(values), bytes)

    std::vector<EqFilterMapEntry> entries;
    EqFilterMapValues values;
    std::vector<std::uint8_t> bytes;
};

class EqFilterMapConfigTable : public iCalData {
    CALDATAC_RECORD(EqFilterMapConfigTable, 1, 1)
    CALDATAC_FIELDS(data)

    EqFilterMapConfigTableData data;
};

// ---------------------------------------------------------------------------
// WidebandEqAuxSelectionData

struct WidebandEqAuxSelectionCell {
    CALDATAC_FIELDS(list0, list1, list2, list3, bytes)

    std::vector<std::uint32_t> list0;
    std::vector<double> list1;
    std::vector<std::uint32_t> list2;
    std::vector<double> list3;
    std::vector<std::uint8_t> bytes;
};

using WidebandEqAuxSelectionMatrix = std::vector<std::vector<WidebandEqAuxSelectionCell>>;

// One selection group: a list of matrices.
using WidebandEqAuxSelectionGroup = std::vector<WidebandEqAuxSelectionMatrix>;

class WidebandEqAuxSelectionData : public iCalData {
    CALDATAC_RECORD(WidebandEqAuxSelectionData, 1, 1)
    CALDATAC_FIELDS(shaped<AsList<AsList<AsMatrix<>>>>(groups))

    std::vector<WidebandEqAuxSelectionGroup> groups;
};

// ---------------------------------------------------------------------------
// WidebandEqScalingFactors

struct WidebandEqScalingPair {
    CALDATAC_FIELDS(first, second)

    double first = 0.0;
    double second = 0.0;
};

struct WidebandEqScalingCell {
    CALDATAC_FIELDS(pairs, matrix)

    std::vector<WidebandEqScalingPair> pairs;
    std::vector<std::vector<float>> matrix;
};

using WidebandEqScalingMatrix = std::vector<std::vector<WidebandEqScalingCell>>;

// A list of matrices; the time stamp is stored before the value here.
struct WidebandEqScalingFactorsData {
    CALDATAC_FIELDS(listOf(matrices), timeStamp, real0, bytes)

    std::vector<WidebandEqScalingMatrix> matrices;
    qv::cmn::AbsTime timeStamp;
    double real0 = 0.0;
    std::vector<std::uint8_t> bytes;
};

class WidebandEqScalingFactors : public iCalData {
    CALDATAC_RECORD(WidebandEqScalingFactors, 1, 1)
    CALDATAC_FIELDS(data)

    WidebandEqScalingFactorsData data;
};

}  // namespace CalDataC

#endif
