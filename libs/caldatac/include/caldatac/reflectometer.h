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
    template <class Io>
    void fields(Io& io) {
        io(value, first, second, third, fourth);
    }

    double value = 0.0;
    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
    std::vector<double> fourth;
};

// The block after the entries of every measurement table.
struct ReflectometerCalMeasClosing {
    template <class Io>
    void fields(Io& io) {
        io(value, first, second);
    }

    double value = 0.0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// The two-port table holds the last four lists of an entry as two of these.
class TwoPortReflectometerCalMeasTableReceiverCascadeStates : public iCalData {
    CALDATAC_ELEMENT(TwoPortReflectometerCalMeasTableReceiverCascadeStates)
    template <class Io>
    void fields(Io& io) {
        io(first, second);
    }

    std::vector<double> first;
    std::vector<double> second;
};

// An entry of the two-port table: a value, two lists, then the two receiver
// cascade states of two lists each (six lists in all).
struct TwoPortReflectometerCalMeasEntry {
    template <class Io>
    void fields(Io& io) {
        io(value, first, second, firstStates, secondStates);
    }

    double value = 0.0;
    std::vector<double> first;
    std::vector<double> second;
    TwoPortReflectometerCalMeasTableReceiverCascadeStates firstStates;
    TwoPortReflectometerCalMeasTableReceiverCascadeStates secondStates;
};

class AbsoluteReflectometerCalMeasTable : public iCalData {
    CALDATAC_RECORD(AbsoluteReflectometerCalMeasTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(firstUids, secondUids, entries, closing, timestamp);
    }

    RevisionInfo revisionInfo;
    CascadeUids firstUids;
    CascadeUids secondUids;
    std::vector<ReflectometerCalMeasEntry> entries;
    ReflectometerCalMeasClosing closing;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

class RelativeReflectometerCalMeasTable : public iCalData {
    CALDATAC_RECORD(RelativeReflectometerCalMeasTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(firstUids, secondUids, entries, closing, timestamp);
    }

    RevisionInfo revisionInfo;
    CascadeUids firstUids;
    CascadeUids secondUids;
    std::vector<ReflectometerCalMeasEntry> entries;
    ReflectometerCalMeasClosing closing;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

class TwoPortReflectometerCalMeasTable : public iCalData {
    CALDATAC_RECORD(TwoPortReflectometerCalMeasTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(firstUids, secondUids, entries, closing, timestamp);
    }

    RevisionInfo revisionInfo;
    CascadeUids firstUids;
    CascadeUids secondUids;
    std::vector<TwoPortReflectometerCalMeasEntry> entries;
    ReflectometerCalMeasClosing closing;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Configuration tables

// The matrices of an absolute configuration entry; inline in the stream.
struct AbsoluteReflectometerCalConfigMatrices {
    template <class Io>
    void fields(Io& io) {
        io(firstComplex, values, secondComplex, firstReal, secondReal);
    }

    std::vector<std::vector<std::complex<double>>> firstComplex;
    std::vector<double> values;
    std::vector<std::vector<std::complex<double>>> secondComplex;
    std::vector<std::vector<double>> firstReal;
    std::vector<std::vector<double>> secondReal;
};

struct AbsoluteReflectometerCalConfigEntry {
    template <class Io>
    void fields(Io& io) {
        io(value, values, matrices);
    }

    double value = 0.0;
    std::vector<double> values;
    AbsoluteReflectometerCalConfigMatrices matrices;
};

struct RelativeReflectometerCalConfigBandItem {
    template <class Io>
    void fields(Io& io) {
        io(text, complexMatrix, complexValues, firstReal, secondReal);
    }

    qvapal::tBasicString text;
    std::vector<std::vector<std::complex<double>>> complexMatrix;
    std::vector<std::complex<double>> complexValues;
    std::vector<std::vector<double>> firstReal;
    std::vector<std::vector<double>> secondReal;
};

class RelativeReflectometerCalConfigTableBand : public iCalData {
    CALDATAC_ELEMENT(RelativeReflectometerCalConfigTableBand)
    template <class Io>
    void fields(Io& io) {
        io(value, values, items);
    }

    double value = 0.0;
    std::vector<double> values;
    std::vector<RelativeReflectometerCalConfigBandItem> items;
};

class AbsoluteReflectometerCalConfigTable : public iCalData {
    CALDATAC_RECORD(AbsoluteReflectometerCalConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(uids, text, entries, value, timestamp);
    }

    RevisionInfo revisionInfo;
    CascadeUids uids;
    qvapal::tBasicString text;
    std::vector<AbsoluteReflectometerCalConfigEntry> entries;
    float value = 0.0f;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

class RelativeReflectometerCalConfigTable : public iCalData {
    CALDATAC_RECORD(RelativeReflectometerCalConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(uids, text, bands, value, timestamp);
    }

    RevisionInfo revisionInfo;
    CascadeUids uids;
    qvapal::tBasicString text;
    std::vector<RelativeReflectometerCalConfigTableBand> bands;
    float value = 0.0f;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

struct TwoPortReflectometerCalConfigGridCell {
    template <class Io>
    void fields(Io& io) {
        io(firstComplex, secondComplex, firstReal, secondReal);
    }

    std::vector<std::complex<double>> firstComplex;
    std::vector<std::complex<double>> secondComplex;
    std::vector<std::vector<double>> firstReal;
    std::vector<std::vector<double>> secondReal;
};

struct TwoPortReflectometerCalConfigGridEntry {
    template <class Io>
    void fields(Io& io) {
        io(value, values, cells);
    }

    double value = 0.0;
    std::vector<double> values;
    std::vector<std::vector<TwoPortReflectometerCalConfigGridCell>> cells;
};

class TwoPortReflectometerCalConfigTable : public iCalData {
    CALDATAC_RECORD(TwoPortReflectometerCalConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(uids, texts, value, entries, values, timestamp);
    }

    RevisionInfo revisionInfo;
    std::vector<CascadeUids> uids;
    std::vector<qvapal::tBasicString> texts;
    double value = 0.0;
    std::vector<TwoPortReflectometerCalConfigGridEntry> entries;
    std::vector<double> values;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Coefficient records

struct AbsoluteReflectometerCalCoefficientEntry {
    template <class Io>
    void fields(Io& io) {
        io(value, values, complexValues);
    }

    double value = 0.0;
    std::vector<double> values;
    std::vector<std::complex<double>> complexValues;
};

struct AbsoluteReflectometerCalCoefficientSet {
    template <class Io>
    void fields(Io& io) {
        io(entries, text, value, timestamp);
    }

    std::vector<AbsoluteReflectometerCalCoefficientEntry> entries;
    qvapal::tBasicString text;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
};

class AbsoluteReflectometerCalCoefficients : public iCalData {
    CALDATAC_RECORD(AbsoluteReflectometerCalCoefficients)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(sets);
    }

    RevisionInfo revisionInfo;
    std::vector<AbsoluteReflectometerCalCoefficientSet> sets;
    std::vector<std::uint8_t> trailingBytes;
};

// A complex matrix and a complex 3-D array (planes of rows of values).
struct RelativeReflectometerCalCoefficientTerm {
    template <class Io>
    void fields(Io& io) {
        io(value, values, matrix, array3Of(array));
    }

    double value = 0.0;
    std::vector<double> values;
    std::vector<std::vector<std::complex<double>>> matrix;
    std::vector<std::vector<std::vector<std::complex<double>>>> array;
};

struct RelativeReflectometerCalCoefficientGroup {
    template <class Io>
    void fields(Io& io) {
        io(text, texts, terms, value, timestamp);
    }

    qvapal::tBasicString text;
    std::vector<qvapal::tBasicString> texts;
    std::vector<RelativeReflectometerCalCoefficientTerm> terms;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
};

// Unlike every other record, the opaque byte block stands directly after the
// header and nothing follows the groups; its frame is its own.
class RelativeReflectometerCalCoefficients : public iCalData {
    CALDATAC_RECORD(RelativeReflectometerCalCoefficients)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(trailingBytes, groups);
    }

    RevisionInfo revisionInfo;
    std::vector<std::uint8_t> trailingBytes;
    std::vector<RelativeReflectometerCalCoefficientGroup> groups;
};

}  // namespace CalDataC

#endif
