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

#include <caldatac/calData.h>

#include <complex>
#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// MismatchConfigTable

struct MismatchConfigLevel4 {
    std::vector<double> values;
    std::vector<std::complex<double>> complexValues;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

struct MismatchConfigLevel3 {
    qvapal::tBasicString text;
    std::vector<MismatchConfigLevel4> entries;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

struct MismatchConfigLevel2 {
    double value = 0.0;
    std::vector<double> values;
    std::vector<MismatchConfigLevel3> entries;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 4;
};

struct MismatchConfigLevel1 {
    qvapal::tBasicString text;
    std::vector<MismatchConfigLevel2> entries;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 8 + 16;
};

class MismatchConfigTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "MismatchConfigTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<MismatchConfigLevel1> entries;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Receiver and source mismatch records

// The block after the entries of both mismatch measurement tables.
struct MismatchMeasClosing {
    double value = 0.0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

struct ReceiverMismatchSubEntry {
    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
    std::vector<double> fourth;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 * 4;
};

struct SourceMismatchSubEntry {
    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 3 * 4;
};

struct ReceiverMismatchMeasEntry {
    double value = 0.0;
    std::vector<double> values;
    std::vector<ReceiverMismatchSubEntry> subEntries;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 4;
};

struct SourceMismatchMeasEntry {
    double value = 0.0;
    std::vector<double> values;
    std::vector<SourceMismatchSubEntry> subEntries;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 4;
};

class ReceiverMismatchMeasTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "ReceiverMismatchMeasTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    CascadeUids firstUids;
    CascadeUids secondUids;
    CascadeUids thirdUids;
    std::vector<ReceiverMismatchMeasEntry> entries;
    MismatchMeasClosing closing;
    std::vector<std::uint8_t> trailingBytes;
};

class SourceMismatchMeasTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "SourceMismatchMeasTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    CascadeUids firstUids;
    CascadeUids secondUids;
    std::vector<SourceMismatchMeasEntry> entries;
    MismatchMeasClosing closing;
    std::vector<std::uint8_t> trailingBytes;
};

// A collection entry of the receiver table.
struct ReceiverMismatchCollectEntry {
    double value = 0.0;
    std::vector<double> values;
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    double fourth = 0.0;
    std::vector<double> firstList;
    std::vector<double> secondList;
    float last = 0.0f;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 4 * 8 + 4 + 4 + 4;
};

// The source form has a text after its first list.
struct SourceMismatchCollectEntry {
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

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = ReceiverMismatchCollectEntry::kMinEncodedSize + 4;
};

class ReceiverMismatchCollectConfigTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "ReceiverMismatchCollectConfigTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<ReceiverMismatchCollectEntry> entries;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

class SourceMismatchCollectConfigTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "SourceMismatchCollectConfigTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<SourceMismatchCollectEntry> entries;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// SParamsConfigTableSParamsConfigTable

class SParamsConfigTableData : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "SParamsConfigTableData"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    double values[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

    static constexpr std::uint64_t kEncodedSize = 8 * 8;
};

class SParamsConfigTableResponse : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "SParamsConfigTableResponse"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<double> values;
    std::vector<std::vector<SParamsConfigTableData>> data;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 8;
};

class SParamsConfigTableBand : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "SParamsConfigTableBand"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    double value = 0.0;
    std::vector<std::uint32_t> values;
    std::vector<std::vector<double>> matrix;
    SParamsConfigTableResponse response;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 8 + SParamsConfigTableResponse::kMinEncodedSize;
};

struct SParamsConfigTableBody {
    std::vector<std::uint32_t> values;
    std::vector<SParamsConfigTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    std::vector<std::vector<double>> matrix;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class SParamsConfigTableSParamsConfigTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "SParamsConfigTableSParamsConfigTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    SParamsConfigTableBody body;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Reflectometer gain calibration

struct ReflectometerGainCalCoefficientSet {
    std::vector<double> values;
    std::vector<std::complex<double>> firstComplex;
    std::vector<std::complex<double>> secondComplex;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 3 * 4;
};

struct ReflectometerGainCalCoefficientEntry {
    double value = 0.0;
    std::vector<double> values;
    std::vector<ReflectometerGainCalCoefficientSet> sets;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 4;
};

struct ReflectometerGainCalCoefficientGroup {
    std::vector<ReflectometerGainCalCoefficientEntry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 8 + 16;
};

class ReflectometerGainCalCoefficients : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "ReflectometerGainCalCoefficients"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<ReflectometerGainCalCoefficientGroup> groups;
    std::vector<std::uint8_t> trailingBytes;
};

struct ReflectometerGainCalConfigPoint {
    std::vector<double> values;
    double first = 0.0;
    double second = 0.0;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 8 + 8;
};

struct ReflectometerGainCalConfigTable {
    std::vector<ReflectometerGainCalConfigPoint> points;
    std::vector<std::int32_t> values;

    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

// Reads one configuration table; leaves the end-of-data warning to the
// record.
void readReflectometerGainCalConfigTable(tDataReader& reader, ReflectometerGainCalConfigTable& table,
                                         qvapal::tStatus& status);

struct ReflectometerGainCalConfigEntry {
    double value = 0.0;
    std::vector<double> values;
    std::vector<ReflectometerGainCalConfigTable> tables;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 4;
};

class ReflectometerGainCalConfig : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "ReflectometerGainCalConfig"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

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
    double value = 0.0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

struct ReflectometerGainMeasEntry {
    double value = 0.0;
    std::vector<double> values;
    std::vector<std::vector<double>> firstMatrix;
    std::vector<std::vector<double>> secondMatrix;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 8 + 8;
};

class ReflectometerGainMeasTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "ReflectometerGainMeasTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    CascadeUids firstUids;
    CascadeUids secondUids;
    ReflectometerGainMeasLeading leading;
    std::vector<ReflectometerGainMeasEntry> entries;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
