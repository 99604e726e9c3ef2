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

#include <caldatac/calData.h>

#include <complex>
#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// Measurement tables

// One measurement of the absolute and the relative table.
struct ReflectometerCalMeasEntry {
    double value = 0.0;
    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
    std::vector<double> fourth;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 * 4;
};

// The block after the entries of every measurement table.
struct ReflectometerCalMeasClosing {
    double value = 0.0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

// The two-port table holds the last four lists of an entry as two of these.
class TwoPortReflectometerCalMeasTableReceiverCascadeStates : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "TwoPortReflectometerCalMeasTableReceiverCascadeStates"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<double> first;
    std::vector<double> second;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

// An entry of the two-port table: a value, two lists, then the two receiver
// cascade states of two lists each (six lists in all).
struct TwoPortReflectometerCalMeasEntry {
    double value = 0.0;
    std::vector<double> first;
    std::vector<double> second;
    TwoPortReflectometerCalMeasTableReceiverCascadeStates firstStates;
    TwoPortReflectometerCalMeasTableReceiverCascadeStates secondStates;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 4 + 2 * TwoPortReflectometerCalMeasTableReceiverCascadeStates::kMinEncodedSize;
};

class AbsoluteReflectometerCalMeasTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "AbsoluteReflectometerCalMeasTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    CascadeUids firstUids;
    CascadeUids secondUids;
    std::vector<ReflectometerCalMeasEntry> entries;
    ReflectometerCalMeasClosing closing;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

class RelativeReflectometerCalMeasTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RelativeReflectometerCalMeasTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    CascadeUids firstUids;
    CascadeUids secondUids;
    std::vector<ReflectometerCalMeasEntry> entries;
    ReflectometerCalMeasClosing closing;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

class TwoPortReflectometerCalMeasTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "TwoPortReflectometerCalMeasTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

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
    std::vector<std::vector<std::complex<double>>> firstComplex;
    std::vector<double> values;
    std::vector<std::vector<std::complex<double>>> secondComplex;
    std::vector<std::vector<double>> firstReal;
    std::vector<std::vector<double>> secondReal;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

struct AbsoluteReflectometerCalConfigEntry {
    double value = 0.0;
    std::vector<double> values;
    AbsoluteReflectometerCalConfigMatrices matrices;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 8 + 4 + 8 + 8 + 8;
};

struct RelativeReflectometerCalConfigBandItem {
    qvapal::tBasicString text;
    std::vector<std::vector<std::complex<double>>> complexMatrix;
    std::vector<std::complex<double>> complexValues;
    std::vector<std::vector<double>> firstReal;
    std::vector<std::vector<double>> secondReal;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 8 + 4 + 8 + 8;
};

class RelativeReflectometerCalConfigTableBand : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RelativeReflectometerCalConfigTableBand"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    double value = 0.0;
    std::vector<double> values;
    std::vector<RelativeReflectometerCalConfigBandItem> items;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 4;
};

class AbsoluteReflectometerCalConfigTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "AbsoluteReflectometerCalConfigTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    CascadeUids uids;
    qvapal::tBasicString text;
    std::vector<AbsoluteReflectometerCalConfigEntry> entries;
    float value = 0.0f;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

class RelativeReflectometerCalConfigTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RelativeReflectometerCalConfigTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    CascadeUids uids;
    qvapal::tBasicString text;
    std::vector<RelativeReflectometerCalConfigTableBand> bands;
    float value = 0.0f;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

struct TwoPortReflectometerCalConfigGridCell {
    std::vector<std::complex<double>> firstComplex;
    std::vector<std::complex<double>> secondComplex;
    std::vector<std::vector<double>> firstReal;
    std::vector<std::vector<double>> secondReal;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 8 + 8;
};

struct TwoPortReflectometerCalConfigGridEntry {
    double value = 0.0;
    std::vector<double> values;
    std::vector<std::vector<TwoPortReflectometerCalConfigGridCell>> cells;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 8;
};

class TwoPortReflectometerCalConfigTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "TwoPortReflectometerCalConfigTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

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
    double value = 0.0;
    std::vector<double> values;
    std::vector<std::complex<double>> complexValues;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 4;
};

struct AbsoluteReflectometerCalCoefficientSet {
    std::vector<AbsoluteReflectometerCalCoefficientEntry> entries;
    qvapal::tBasicString text;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 8 + 16;
};

class AbsoluteReflectometerCalCoefficients : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "AbsoluteReflectometerCalCoefficients"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<AbsoluteReflectometerCalCoefficientSet> sets;
    std::vector<std::uint8_t> trailingBytes;
};

// A complex matrix and a complex 3-D array (planes of rows of values).
struct RelativeReflectometerCalCoefficientTerm {
    double value = 0.0;
    std::vector<double> values;
    std::vector<std::vector<std::complex<double>>> matrix;
    std::vector<std::vector<std::vector<std::complex<double>>>> array;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 8 + 12;
};

struct RelativeReflectometerCalCoefficientGroup {
    qvapal::tBasicString text;
    std::vector<qvapal::tBasicString> texts;
    std::vector<RelativeReflectometerCalCoefficientTerm> terms;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 4 + 8 + 16;
};

// Unlike every other record, the opaque byte block stands directly after the
// header and nothing follows the groups.
class RelativeReflectometerCalCoefficients : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RelativeReflectometerCalCoefficients"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<std::uint8_t> trailingBytes;
    std::vector<RelativeReflectometerCalCoefficientGroup> groups;
};

}  // namespace CalDataC

#endif
