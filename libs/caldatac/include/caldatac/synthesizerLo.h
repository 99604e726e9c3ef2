// Stored records of the LO input and output paths and of the reference
// clock. The system keeps, parses and rewrites them without interpreting
// their fields; the layouts are what binds:
//
//   LoInPowerConfigTable   rev 1  u32 list, f64 list, lists of input power
//                                 entries (f64 and f32 matrices), f64,
//                                 time stamp
//   LoInPowerSystemCal     rev 1  two f64 lists, f64, time stamp
//   LoOutMeas              rev 2  LoOutTable: four CascadeInfo, f64, three
//                                 LoOutConfiguration lists, two flags
//   LoPowerSensorMeas      rev 1  LoPowerSensorTable: i32, i32 list, f64
//                                 list, power sensor entries
//   RefClockMeas           rev 1  RefClockMeasTable: two i32, four f64
//
// LoOutTable, LoOutConfiguration, CascadeInfo, LoPowerSensorTable and
// RefClockMeasTable are element classes: each turns data ending inside it
// into kErrorCalDataTruncated at its own end. The other nested structures
// are plain structures that leave that to the class holding them.
#ifndef CALDATAC_SYNTHESIZERLO_H
#define CALDATAC_SYNTHESIZERLO_H

#include <caldatac/calData.h>
#include <qvcmn/abstime.h>

#include <array>
#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// LoInPowerConfigTable

// A list of values with a matrix of single-precision values.
struct LoInPowerEntryValues {
    std::vector<double> values;
    std::vector<std::vector<float>> matrix;  // rows of equal length
};

struct LoInPowerEntry {
    double value = 0.0;
    std::vector<std::vector<double>> matrix;  // rows of equal length
    LoInPowerEntryValues more;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 8 + 4 + 8;
};

struct LoInPowerTable {
    std::vector<std::uint32_t> ids;
    std::vector<double> values;
    std::vector<std::vector<LoInPowerEntry>> entryLists;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class LoInPowerConfigTable : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LoInPowerConfigTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    LoInPowerTable table;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// LoInPowerSystemCal

struct LoInPowerSystemCalData {
    std::vector<double> first;
    std::vector<double> second;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

class LoInPowerSystemCal : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LoInPowerSystemCal"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    LoInPowerSystemCalData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// LoOutMeas

class CascadeInfo : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "CascadeInfo"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    std::int32_t id = 0;
    std::vector<std::int32_t> values;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

class LoOutConfiguration : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LoOutConfiguration"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    double first = 0.0;
    std::array<std::vector<double>, 3> lists;
    double last = 0.0;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 3 * 4 + 8;
};

struct LoOutConfigurationLists {
    double value = 0.0;
    std::array<std::vector<LoOutConfiguration>, 3> lists;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class LoOutTable : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LoOutTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::array<CascadeInfo, 4> cascades;
    LoOutConfigurationLists configurations;
    bool firstFlag = false;
    bool secondFlag = false;
};

class LoOutMeas : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LoOutMeas"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    LoOutTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// LoPowerSensorMeas

struct LoPowerSensorCascade {
    std::int32_t id = 0;
    std::vector<std::int32_t> values;
};

struct LoPowerSensorEntry {
    double frequency = 0.0;
    std::vector<double> first;
    std::vector<double> second;
    double low = 0.0;
    double high = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 4 + 8 + 8;
};

struct LoPowerSensorMeasurements {
    std::vector<double> values;
    std::vector<LoPowerSensorEntry> entries;
};

class LoPowerSensorTable : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LoPowerSensorTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    LoPowerSensorCascade cascade;
    LoPowerSensorMeasurements measurements;
};

class LoPowerSensorMeas : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LoPowerSensorMeas"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    LoPowerSensorTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// RefClockMeas

class RefClockMeasTable : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RefClockMeasTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    std::int32_t first = 0;
    std::int32_t second = 0;
    std::array<double, 4> values{};
};

class RefClockMeas : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RefClockMeas"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    RefClockMeasTable table;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
