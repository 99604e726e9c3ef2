// Stored records of reflectometer calibration: the measurements taken, the
// configuration they were taken with, and the coefficients computed from
// them, each for the absolute, the relative and (measurements and
// configuration) the two-port reflectometer.
//
// Nothing in the system interprets these records; it reads, keeps and
// writes them back. The layouts are what binds, so every stored record is
// read and written back byte for byte (apart from the header update).
//
//   *ReflectometerCalMeasTable     revision 1: CascadeUids x 2, entries, closing
//                                  block (f64, u32, u32), time stamp; absolute
//                                  and relative share one layout, the two-port
//                                  entries carry two receiver cascade states
//                                  after their two lists
//   Absolute/Relative...ConfigTable revision 1: CascadeUids, text, entries or
//                                  bands, f32, time stamp
//   TwoPortReflectometerCalConfigTable revision 1: CascadeUids list, texts, f64,
//                                  grid entries (a matrix of grid cells each),
//                                  f64 list, time stamp
//   AbsoluteReflectometerCalCoefficients revision 1: sets of entries
//   RelativeReflectometerCalCoefficients revision 1: its opaque byte block
//                                  directly after the header, then the groups;
//                                  nothing follows the groups
#ifndef CALDATAC_REFLECTOMETER_H
#define CALDATAC_REFLECTOMETER_H

#include <caldatac/fields.h>

#include <complex>
#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// Measurement tables

// One measurement of the absolute and the relative table.
struct ReflectometerCalMeasEntry {
    CALDATAC_FIELDS(value, first, second, third, fourth)

    double value = 0.0;
    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
    std::vector<double> fourth;
};

// The block after the entries of every measurement table.
struct ReflectometerCalMeasClosing {
    CALDATAC_FIELDS(value, first, second)

    double value = 0.0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// The two-port table holds the last four lists of an entry as two of these.
class TwoPortReflectometerCalMeasTableReceiverCascadeStates : public iCalData {
    CALDATAC_ELEMENT(TwoPortReflectometerCalMeasTableReceiverCascadeStates)
    CALDATAC_FIELDS(first, second)

    std::vector<double> first;
    std::vector<double> second;
};

// An entry of the two-port table: a value, two lists, then the two receiver
// cascade states of two lists each (six lists in all).
struct TwoPortReflectometerCalMeasEntry {
    CALDATAC_FIELDS(value, first, second, firstStates, secondStates)

    double value = 0.0;
    std::vector<double> first;
    std::vector<double> second;
    TwoPortReflectometerCalMeasTableReceiverCascadeStates firstStates;
    TwoPortReflectometerCalMeasTableReceiverCascadeStates secondStates;
};

class AbsoluteReflectometerCalMeasTable : public iCalData {
    CALDATAC_RECORD(AbsoluteReflectometerCalMeasTable, 1, 1)
    CALDATAC_FIELDS(firstUids, secondUids, entries, closing, timestamp)

    CascadeUids firstUids;
    CascadeUids secondUids;
    std::vector<ReflectometerCalMeasEntry> entries;
    ReflectometerCalMeasClosing closing;
    qv::cmn::AbsTime timestamp;
};

class RelativeReflectometerCalMeasTable : public iCalData {
    CALDATAC_RECORD(RelativeReflectometerCalMeasTable, 1, 1)
    CALDATAC_FIELDS(firstUids, secondUids, entries, closing, timestamp)

    CascadeUids firstUids;
    CascadeUids secondUids;
    std::vector<ReflectometerCalMeasEntry> entries;
    ReflectometerCalMeasClosing closing;
    qv::cmn::AbsTime timestamp;
};

class TwoPortReflectometerCalMeasTable : public iCalData {
    CALDATAC_RECORD(TwoPortReflectometerCalMeasTable, 1, 1)
    CALDATAC_FIELDS(firstUids, secondUids, entries, closing, timestamp)

    CascadeUids firstUids;
    CascadeUids secondUids;
    std::vector<TwoPortReflectometerCalMeasEntry> entries;
    ReflectometerCalMeasClosing closing;
    qv::cmn::AbsTime timestamp;
};

// ---------------------------------------------------------------------------
// Configuration tables

// The matrices of an absolute configuration entry; inline in the stream.
struct AbsoluteReflectometerCalConfigMatrices {
    CALDATAC_FIELDS(firstComplex, values, secondComplex, firstReal, secondReal)

    std::vector<std::vector<std::complex<double>>> firstComplex;
    std::vector<double> values;
    std::vector<std::vector<std::complex<double>>> secondComplex;
    std::vector<std::vector<double>> firstReal;
    std::vector<std::vector<double>> secondReal;
};

struct AbsoluteReflectometerCalConfigEntry {
    CALDATAC_FIELDS(value, values, matrices)

    double value = 0.0;
    std::vector<double> values;
    AbsoluteReflectometerCalConfigMatrices matrices;
};

struct RelativeReflectometerCalConfigBandItem {
    CALDATAC_FIELDS(text, complexMatrix, complexValues, firstReal, secondReal)

    qvapal::tBasicString text;
    std::vector<std::vector<std::complex<double>>> complexMatrix;
    std::vector<std::complex<double>> complexValues;
    std::vector<std::vector<double>> firstReal;
    std::vector<std::vector<double>> secondReal;
};

class RelativeReflectometerCalConfigTableBand : public iCalData {
    CALDATAC_ELEMENT(RelativeReflectometerCalConfigTableBand)
    CALDATAC_FIELDS(value, values, items)

    double value = 0.0;
    std::vector<double> values;
    std::vector<RelativeReflectometerCalConfigBandItem> items;
};

class AbsoluteReflectometerCalConfigTable : public iCalData {
    CALDATAC_RECORD(AbsoluteReflectometerCalConfigTable, 1, 1)
    CALDATAC_FIELDS(uids, text, entries, value, timestamp)

    CascadeUids uids;
    qvapal::tBasicString text;
    std::vector<AbsoluteReflectometerCalConfigEntry> entries;
    float value = 0.0f;
    qv::cmn::AbsTime timestamp;
};

class RelativeReflectometerCalConfigTable : public iCalData {
    CALDATAC_RECORD(RelativeReflectometerCalConfigTable, 1, 1)
    CALDATAC_FIELDS(uids, text, bands, value, timestamp)

    CascadeUids uids;
    qvapal::tBasicString text;
    std::vector<RelativeReflectometerCalConfigTableBand> bands;
    float value = 0.0f;
    qv::cmn::AbsTime timestamp;
};

struct TwoPortReflectometerCalConfigGridCell {
    CALDATAC_FIELDS(firstComplex, secondComplex, firstReal, secondReal)

    std::vector<std::complex<double>> firstComplex;
    std::vector<std::complex<double>> secondComplex;
    std::vector<std::vector<double>> firstReal;
    std::vector<std::vector<double>> secondReal;
};

struct TwoPortReflectometerCalConfigGridEntry {
    CALDATAC_FIELDS(value, values, cells)

    double value = 0.0;
    std::vector<double> values;
    std::vector<std::vector<TwoPortReflectometerCalConfigGridCell>> cells;
};

class TwoPortReflectometerCalConfigTable : public iCalData {
    CALDATAC_RECORD(TwoPortReflectometerCalConfigTable, 1, 1)
    CALDATAC_FIELDS(uids, texts, value, entries, values, timestamp)

    std::vector<CascadeUids> uids;
    std::vector<qvapal::tBasicString> texts;
    double value = 0.0;
    std::vector<TwoPortReflectometerCalConfigGridEntry> entries;
    std::vector<double> values;
    qv::cmn::AbsTime timestamp;
};

// ---------------------------------------------------------------------------
// Coefficient records

struct AbsoluteReflectometerCalCoefficientEntry {
    CALDATAC_FIELDS(value, values, complexValues)

    double value = 0.0;
    std::vector<double> values;
    std::vector<std::complex<double>> complexValues;
};

struct AbsoluteReflectometerCalCoefficientSet {
    CALDATAC_FIELDS(entries, text, value, timestamp)

    std::vector<AbsoluteReflectometerCalCoefficientEntry> entries;
    qvapal::tBasicString text;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
};

class AbsoluteReflectometerCalCoefficients : public iCalData {
    CALDATAC_RECORD(AbsoluteReflectometerCalCoefficients, 1, 1)
    CALDATAC_FIELDS(sets)

    std::vector<AbsoluteReflectometerCalCoefficientSet> sets;
};

// A complex matrix and a complex 3-D array (planes of rows of values).
struct RelativeReflectometerCalCoefficientTerm {
    CALDATAC_FIELDS(value, values, matrix, array3Of(array))

    double value = 0.0;
    std::vector<double> values;
    std::vector<std::vector<std::complex<double>>> matrix;
    std::vector<std::vector<std::vector<std::complex<double>>>> array;
};

struct RelativeReflectometerCalCoefficientGroup {
    CALDATAC_FIELDS(text, texts, terms, value, timestamp)

    qvapal::tBasicString text;
    std::vector<qvapal::tBasicString> texts;
    std::vector<RelativeReflectometerCalCoefficientTerm> terms;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
};

// Unlike every other record, the opaque byte block stands directly after the
// header and nothing follows the groups; its frame is its own.
class RelativeReflectometerCalCoefficients : public iCalData {
    CALDATAC_RECORD(RelativeReflectometerCalCoefficients, 1, 1)
    CALDATAC_FIELDS(trailingBytes, groups)

    std::vector<RelativeReflectometerCalCoefficientGroup> groups;
};

}  // namespace CalDataC

#endif
