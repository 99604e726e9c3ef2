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

#include <caldatac/calData.h>
#include <qvcmn/abstime.h>

#include <complex>
#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// WidebandEqConfigTable

class WidebandEqConfigTableFilter : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "WidebandEqConfigTableFilter"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<float> list0;
    std::vector<float> list1;
    std::vector<float> list2;
    std::vector<float> list3;
    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;

    static constexpr std::uint64_t kMinEncodedSize = 4 * 4 + 3 * 8;
};

// A matrix of filters and two values.
struct WidebandEqConfigTableFilterMatrix {
    std::vector<std::vector<WidebandEqConfigTableFilter>> filters;
    double real0 = 0.0;
    double real1 = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 2 * 4 + 2 * 8;
};

class WidebandEqConfigTableStates : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "WidebandEqConfigTableStates"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<double> list0;
    std::vector<double> list1;

    static constexpr std::uint64_t kMinEncodedSize = 2 * 4;
};

class WidebandEqConfigTableBand : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "WidebandEqConfigTableBand"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    double real0 = 0.0;
    double real1 = 0.0;
    std::vector<std::uint32_t> list0;
    std::vector<std::uint32_t> list1;
    std::vector<WidebandEqConfigTableStates> states;
    std::vector<double> values;
    std::vector<WidebandEqConfigTableFilterMatrix> filterMatrices;

    static constexpr std::uint64_t kMinEncodedSize = 2 * 8 + 5 * 4;
};

class WidebandEqConfigTableTable : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "WidebandEqConfigTableTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<std::uint32_t> list0;
    std::vector<std::uint32_t> list1;
    std::vector<WidebandEqConfigTableBand> bands;
    double real0 = 0.0;  // taken with the time stamp as the calibration time
    qv::cmn::AbsTime timeStamp;
    std::vector<std::uint8_t> bytes;
};

class WidebandEqConfigTable : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 3;
    static constexpr std::uint8_t kCurrentRevision = 3;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "WidebandEqConfigTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    WidebandEqConfigTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// IqWidebandEqCalDataStructures

// The same stream shape as WidebandEqConfigTableFilter, held as a plain
// structure.
struct IqWidebandEqCalFilter {
    std::vector<float> list0;
    std::vector<float> list1;
    std::vector<float> list2;
    std::vector<float> list3;
    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 * 4 + 3 * 8;
};

struct IqWidebandEqCalFilterMatrix {
    std::vector<std::vector<IqWidebandEqCalFilter>> filters;
    double real0 = 0.0;
    double real1 = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 2 * 4 + 2 * 8;
};

struct IqWidebandEqCalEntry {
    double real0 = 0.0;
    bool flag0 = false;  // belongs to real0
    double real1 = 0.0;
    bool flag1 = false;  // belongs to real1
    std::vector<std::vector<double>> valueLists;
    std::vector<double> values;
    std::vector<IqWidebandEqCalFilterMatrix> filterMatrices;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 1 + 8 + 1 + 3 * 4;
};

struct IqWidebandEqCalData {
    std::vector<std::uint32_t> list0;
    std::vector<IqWidebandEqCalEntry> entries;
    double real0 = 0.0;  // taken with the time stamp as the calibration time
    qv::cmn::AbsTime timeStamp;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class IqWidebandEqCalDataStructures : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqWidebandEqCalDataStructures"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    IqWidebandEqCalData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// EqCreationParameters

struct EqCreationFirstEntry {
    double real0 = 0.0;
    std::vector<std::uint32_t> list0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4;
};

struct EqCreationSecondEntry {
    std::uint32_t integer0 = 0;
    double real0 = 0.0;
    double real1 = 0.0;
    std::vector<double> list0;
    std::vector<double> list1;
    std::vector<std::complex<double>> complexValues;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 2 * 8 + 3 * 4;
};

struct EqCreationParametersData {
    std::vector<EqCreationFirstEntry> firstEntries;
    std::vector<EqCreationSecondEntry> secondEntries;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class EqCreationParameters : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "EqCreationParameters"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    EqCreationParametersData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// EqFilterMapConfigTable

struct EqFilterMapEntry {
    std::uint32_t integer0 = 0;
    std::vector<std::uint32_t> list0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

// Four levels of lists around the innermost list of values; the depth is
// fixed.
using EqFilterMapValues = std::vector<std::vector<std::vector<std::vector<std::vector<double>>>>>;

struct EqFilterMapConfigTableData {
    std::vector<EqFilterMapEntry> entries;
    EqFilterMapValues values;
    std::vector<std::uint8_t> bytes;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class EqFilterMapConfigTable : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "EqFilterMapConfigTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    EqFilterMapConfigTableData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// WidebandEqAuxSelectionData

struct WidebandEqAuxSelectionCell {
    std::vector<std::uint32_t> list0;
    std::vector<double> list1;
    std::vector<std::uint32_t> list2;
    std::vector<double> list3;
    std::vector<std::uint8_t> bytes;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 5 * 4;
};

using WidebandEqAuxSelectionMatrix = std::vector<std::vector<WidebandEqAuxSelectionCell>>;
// One selection group: a list of matrices.
using WidebandEqAuxSelectionGroup = std::vector<WidebandEqAuxSelectionMatrix>;

class WidebandEqAuxSelectionData : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "WidebandEqAuxSelectionData"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<WidebandEqAuxSelectionGroup> groups;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// WidebandEqScalingFactors

struct WidebandEqScalingPair {
    double first = 0.0;
    double second = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 2 * 8;
};

struct WidebandEqScalingCell {
    std::vector<WidebandEqScalingPair> pairs;
    std::vector<std::vector<float>> matrix;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 2 * 4;
};

using WidebandEqScalingMatrix = std::vector<std::vector<WidebandEqScalingCell>>;

struct WidebandEqScalingFactorsData {
    std::vector<WidebandEqScalingMatrix> matrices;
    qv::cmn::AbsTime timeStamp;  // stored before the value here
    double real0 = 0.0;
    std::vector<std::uint8_t> bytes;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class WidebandEqScalingFactors : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "WidebandEqScalingFactors"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    WidebandEqScalingFactorsData data;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
