// Stored records of mismatch, S-parameter and reflectometer gain
// calibration. Like every calibration record they are read, kept and written
// back without interpretation; the layouts are what binds.
//
//   MismatchConfigTable            revision 1: entries nested four levels deep
//   Receiver/SourceMismatchMeasTable revision 1: three (receiver) or two
//                                  (source) CascadeUids, entries of sub-entries
//                                  of four or three f64 lists, closing block
//                                  (f64, u32, u32)
//   Receiver/SourceMismatchCollectConfigTable revision 1: collection entries
//                                  (the source form with a text), time stamp
//   SParamsConfigTableSParamsConfigTable revision 1: u32 list, bands (each with
//                                  a response holding a matrix of 8 x f64
//                                  elements), f64, time stamp, f64 matrix
//   ReflectometerGainCalCoefficients revision 1: groups of entries of sets
//   ReflectometerGainCalConfig     revision 1: CascadeUids, text, entries of
//                                  tables of points, f32, time stamp
//   ReflectometerGainMeasTable     revision 1: CascadeUids x 2, a leading block
//                                  (f64, u32, u32) before the entries
#ifndef CALDATAC_REFLECTOMETERMISMATCH_H
#define CALDATAC_REFLECTOMETERMISMATCH_H

#include <caldatac/fields.h>

#include <complex>
#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// MismatchConfigTable

struct MismatchConfigLevel4 {
    template <class Io>
    void fields(Io& io) {
        io(values, complexValues);
    }

    std::vector<double> values;
    std::vector<std::complex<double>> complexValues;
};

struct MismatchConfigLevel3 {
    template <class Io>
    void fields(Io& io) {
        io(text, entries);
    }

    qvapal::tBasicString text;
    std::vector<MismatchConfigLevel4> entries;
};

struct MismatchConfigLevel2 {
    template <class Io>
    void fields(Io& io) {
        io(value, values, entries);
    }

    double value = 0.0;
    std::vector<double> values;
    std::vector<MismatchConfigLevel3> entries;
};

struct MismatchConfigLevel1 {
    template <class Io>
    void fields(Io& io) {
        io(text, entries, value, timestamp);
    }

    qvapal::tBasicString text;
    std::vector<MismatchConfigLevel2> entries;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
};

class MismatchConfigTable : public iCalData {
    CALDATAC_RECORD(MismatchConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(entries);
    }

    RevisionInfo revisionInfo;
    std::vector<MismatchConfigLevel1> entries;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Receiver and source mismatch records

// The block after the entries of both mismatch measurement tables.
struct MismatchMeasClosing {
    template <class Io>
    void fields(Io& io) {
        io(value, first, second);
    }

    double value = 0.0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

struct ReceiverMismatchSubEntry {
    template <class Io>
    void fields(Io& io) {
        io(first, second, third, fourth);
    }

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
    std::vector<double> fourth;
};

struct SourceMismatchSubEntry {
    template <class Io>
    void fields(Io& io) {
        io(first, second, third);
    }

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
};

struct ReceiverMismatchMeasEntry {
    template <class Io>
    void fields(Io& io) {
        io(value, values, subEntries);
    }

    double value = 0.0;
    std::vector<double> values;
    std::vector<ReceiverMismatchSubEntry> subEntries;
};

struct SourceMismatchMeasEntry {
    template <class Io>
    void fields(Io& io) {
        io(value, values, subEntries);
    }

    double value = 0.0;
    std::vector<double> values;
    std::vector<SourceMismatchSubEntry> subEntries;
};

class ReceiverMismatchMeasTable : public iCalData {
    CALDATAC_RECORD(ReceiverMismatchMeasTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(firstUids, secondUids, thirdUids, entries, closing);
    }

    RevisionInfo revisionInfo;
    CascadeUids firstUids;
    CascadeUids secondUids;
    CascadeUids thirdUids;
    std::vector<ReceiverMismatchMeasEntry> entries;
    MismatchMeasClosing closing;
    std::vector<std::uint8_t> trailingBytes;
};

class SourceMismatchMeasTable : public iCalData {
    CALDATAC_RECORD(SourceMismatchMeasTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(firstUids, secondUids, entries, closing);
    }

    RevisionInfo revisionInfo;
    CascadeUids firstUids;
    CascadeUids secondUids;
    std::vector<SourceMismatchMeasEntry> entries;
    MismatchMeasClosing closing;
    std::vector<std::uint8_t> trailingBytes;
};

// A collection entry of the receiver table.
struct ReceiverMismatchCollectEntry {
    template <class Io>
    void fields(Io& io) {
        io(value, values, first, second, third, fourth, firstList, secondList, last);
    }

    double value = 0.0;
    std::vector<double> values;
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    double fourth = 0.0;
    std::vector<double> firstList;
    std::vector<double> secondList;
    float last = 0.0f;
};

// The source form has a text after its first list.
struct SourceMismatchCollectEntry {
    template <class Io>
    void fields(Io& io) {
        io(value, values, text, first, second, third, fourth, firstList, secondList, last);
    }

    double value = 0.0;
    std::vector<double> values;
    qvapal::tBasicString text;
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    double fourth = 0.0;
    std::vector<double> firstList;
    std::vector<double> secondList;
    float last = 0.0f;
};

class ReceiverMismatchCollectConfigTable : public iCalData {
    CALDATAC_RECORD(ReceiverMismatchCollectConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(entries, timestamp);
    }

    RevisionInfo revisionInfo;
    std::vector<ReceiverMismatchCollectEntry> entries;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

class SourceMismatchCollectConfigTable : public iCalData {
    CALDATAC_RECORD(SourceMismatchCollectConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(entries, timestamp);
    }

    RevisionInfo revisionInfo;
    std::vector<SourceMismatchCollectEntry> entries;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// SParamsConfigTableSParamsConfigTable

class SParamsConfigTableData : public iCalData {
    CALDATAC_ELEMENT(SParamsConfigTableData)
    template <class Io>
    void fields(Io& io) {
        io(values);
    }

    double values[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

class SParamsConfigTableResponse : public iCalData {
    CALDATAC_ELEMENT(SParamsConfigTableResponse)
    template <class Io>
    void fields(Io& io) {
        io(values, data);
    }

    std::vector<double> values;
    std::vector<std::vector<SParamsConfigTableData>> data;
};

class SParamsConfigTableBand : public iCalData {
    CALDATAC_ELEMENT(SParamsConfigTableBand)
    template <class Io>
    void fields(Io& io) {
        io(value, values, matrix, response);
    }

    double value = 0.0;
    std::vector<std::uint32_t> values;
    std::vector<std::vector<double>> matrix;
    SParamsConfigTableResponse response;
};

struct SParamsConfigTableBody {
    template <class Io>
    void fields(Io& io) {
        io(values, bands, value, timestamp, matrix);
    }

    std::vector<std::uint32_t> values;
    std::vector<SParamsConfigTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    std::vector<std::vector<double>> matrix;
};

class SParamsConfigTableSParamsConfigTable : public iCalData {
    CALDATAC_RECORD(SParamsConfigTableSParamsConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(body);
    }

    RevisionInfo revisionInfo;
    SParamsConfigTableBody body;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Reflectometer gain calibration

struct ReflectometerGainCalCoefficientSet {
    template <class Io>
    void fields(Io& io) {
        io(values, firstComplex, secondComplex);
    }

    std::vector<double> values;
    std::vector<std::complex<double>> firstComplex;
    std::vector<std::complex<double>> secondComplex;
};

struct ReflectometerGainCalCoefficientEntry {
    template <class Io>
    void fields(Io& io) {
        io(value, values, sets);
    }

    double value = 0.0;
    std::vector<double> values;
    std::vector<ReflectometerGainCalCoefficientSet> sets;
};

struct ReflectometerGainCalCoefficientGroup {
    template <class Io>
    void fields(Io& io) {
        io(entries, value, timestamp);
    }

    std::vector<ReflectometerGainCalCoefficientEntry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
};

class ReflectometerGainCalCoefficients : public iCalData {
    CALDATAC_RECORD(ReflectometerGainCalCoefficients)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(groups);
    }

    RevisionInfo revisionInfo;
    std::vector<ReflectometerGainCalCoefficientGroup> groups;
    std::vector<std::uint8_t> trailingBytes;
};

struct ReflectometerGainCalConfigPoint {
    template <class Io>
    void fields(Io& io) {
        io(values, first, second);
    }

    std::vector<double> values;
    double first = 0.0;
    double second = 0.0;
};

struct ReflectometerGainCalConfigTable {
    template <class Io>
    void fields(Io& io) {
        io(points, values);
    }

    std::vector<ReflectometerGainCalConfigPoint> points;
    std::vector<std::int32_t> values;
};

struct ReflectometerGainCalConfigEntry {
    template <class Io>
    void fields(Io& io) {
        io(value, values, tables);
    }

    double value = 0.0;
    std::vector<double> values;
    std::vector<ReflectometerGainCalConfigTable> tables;
};

class ReflectometerGainCalConfig : public iCalData {
    CALDATAC_RECORD(ReflectometerGainCalConfig)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(uids, text, entries, value, timestamp);
    }

    RevisionInfo revisionInfo;
    CascadeUids uids;
    qvapal::tBasicString text;
    std::vector<ReflectometerGainCalConfigEntry> entries;
    float value = 0.0f;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

// The block between the identifier sets and the entries.
struct ReflectometerGainMeasLeading {
    template <class Io>
    void fields(Io& io) {
        io(value, first, second);
    }

    double value = 0.0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

struct ReflectometerGainMeasEntry {
    template <class Io>
    void fields(Io& io) {
        io(value, values, firstMatrix, secondMatrix);
    }

    double value = 0.0;
    std::vector<double> values;
    std::vector<std::vector<double>> firstMatrix;
    std::vector<std::vector<double>> secondMatrix;
};

class ReflectometerGainMeasTable : public iCalData {
    CALDATAC_RECORD(ReflectometerGainMeasTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(firstUids, secondUids, leading, entries);
    }

    RevisionInfo revisionInfo;
    CascadeUids firstUids;
    CascadeUids secondUids;
    ReflectometerGainMeasLeading leading;
    std::vector<ReflectometerGainMeasEntry> entries;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
