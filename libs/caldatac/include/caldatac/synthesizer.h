// Stored records of the synthesizers: settling times, the VCO band table,
// the virtual synthesizer group B data, the settings of the synthesizer
// module's chips, the IF offsets map and the signal path delays. The system
// keeps, parses and rewrites them without interpreting their fields; the
// layouts are what binds:
//
//   FrequencySettling            rev 1  two lists of settling elements
//   SettlingTime                 rev 1  u16, three f64, two paired f64 lists
//   SettlingTimeDelta            rev 1  settling delta elements
//   VcoConfigTableVcoConfigTable rev 4  VcoConfigTableTable: bands, f64,
//                                       time stamp
//   VirtualSynthGroupBData       rev 5  six-value entries, list pairs, lists
//                                       of table A and of table B entries,
//                                       f64 list, four f64, three f64
//   Qv6417DdsDllSettings         rev 1  flags and bytes, DDS/DLL entries, two
//                                       f64 lists, two f64, time stamp
//   Qv6417FrequencyPlan          rev 1  f64 list, u16 list, f64 matrix
//   Lmx2592ConfigTable           rev 1  entries, f64, time stamp, three f64
//   Hmc703Settings               rev 1  entries of an f64 and eight bytes
//   IfOffsetsMapConfigTable      rev 1  map entries, f64, time stamp
//   SignalPathDelay              rev 1  two u32 lists, delay entries
//
// SettlingTime puts its paired lists in ascending order of the first list
// when it reads them out of order, so such a record is written back in that
// order. The VcoConfigTable* classes are element classes, which turn data
// ending inside them into kErrorCalDataTruncated at their own end; the other
// nested structures are plain structures. Flag bytes other than 0 and 1 read
// as true and are written back as 1; u8 values are kept as stored.
#ifndef CALDATAC_SYNTHESIZER_H
#define CALDATAC_SYNTHESIZER_H

#include <caldatac/calData.h>
#include <qvcmn/abstime.h>

#include <array>
#include <cstdint>
#include <vector>

namespace CalDataC {

// The operations every top-level record of this file declares.
#define CALDATAC_SYNTHESIZER_RECORD(Name, revision)                              \
  public:                                                                        \
    static constexpr std::uint8_t kMinimumRevision = revision;                   \
    static constexpr std::uint8_t kCurrentRevision = revision;                   \
    static const RevisionPolicy kRevisionPolicy;                                 \
    void deserialize(tDataReader& reader) override;                              \
    void serialize(tDataWriter& writer) const override;                          \
    const char* getClassName() const override { return #Name; }                  \
    void readFields(tDataReader& reader, qvapal::tStatus& status);               \
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;        \
    RevisionInfo revisionInfo

// ---------------------------------------------------------------------------
// FrequencySettling

struct FrequencySettlingPoint {
    std::int32_t index = 0;
    double value = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 4 + 8;
};

struct FrequencySettlingElement {
    std::int32_t id = 0;
    std::vector<FrequencySettlingPoint> points;
    std::uint16_t code = 0;
    std::uint8_t setting = 0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 2 + 1;
};

class FrequencySettling : public iCalData {
    CALDATAC_SYNTHESIZER_RECORD(FrequencySettling, 1);
    std::vector<FrequencySettlingElement> first;
    std::vector<FrequencySettlingElement> second;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// SettlingTime

struct SettlingTimeData {
    std::uint16_t code = 0;
    std::array<double, 3> values{};
    // Paired element by element: times[i] belongs to keys[i].
    std::vector<double> keys;
    std::vector<double> times;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

// Puts the pairs (keys[i], times[i]) in ascending order of their keys when
// the keys are not already in order; both lists then have as many elements
// as `keys`. Throws std::out_of_range when the keys need ordering and
// `times` is shorter. NaN keys are placed after every number.
void sortSettlingPoints(SettlingTimeData& data);

class SettlingTime : public iCalData {
    CALDATAC_SYNTHESIZER_RECORD(SettlingTime, 1);
    SettlingTimeData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// SettlingTimeDelta

struct SettlingTimeDeltaElement {
    double value = 0.0;
    std::uint16_t code = 0;
    std::vector<double> first;
    std::vector<double> second;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 2 + 4 + 4;
};

class SettlingTimeDelta : public iCalData {
    CALDATAC_SYNTHESIZER_RECORD(SettlingTimeDelta, 1);
    std::vector<SettlingTimeDeltaElement> elements;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// VcoConfigTableVcoConfigTable

class VcoConfigTableFreqTable : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "VcoConfigTableFreqTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    std::array<std::uint32_t, 3> values{};

    static constexpr std::uint64_t kEncodedSize = 3 * 4;
};

class VcoConfigTableResponse : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "VcoConfigTableResponse"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::array<double, 3> values{};
    std::vector<VcoConfigTableFreqTable> freqTables;

    static constexpr std::uint64_t kMinEncodedSize = 3 * 8 + 4;
};

class VcoConfigTableBand : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "VcoConfigTableBand"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    VcoConfigTableResponse response;
    std::array<double, 3> values{};

    static constexpr std::uint64_t kMinEncodedSize = VcoConfigTableResponse::kMinEncodedSize + 3 * 8;
};

class VcoConfigTableTable : public iCalData {
  public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "VcoConfigTableTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<VcoConfigTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class VcoConfigTableVcoConfigTable : public iCalData {
    CALDATAC_SYNTHESIZER_RECORD(VcoConfigTableVcoConfigTable, 4);
    VcoConfigTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// VirtualSynthGroupBData

struct VirtualSynthGroupBSixValues {
    std::array<std::uint8_t, 3> bytes{};
    std::array<std::uint32_t, 3> words{};

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 3 * 1 + 3 * 4;
};

struct VirtualSynthGroupBListPair {
    std::vector<double> first;
    std::vector<double> second;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

struct VirtualSynthGroupBTableAEntry {
    std::vector<std::int32_t> ids;
    std::array<std::vector<double>, 3> lists;

    static constexpr std::uint64_t kMinEncodedSize = 4 * 4;
};

struct VirtualSynthGroupBTableBEntry {
    std::vector<std::int32_t> ids;
    std::array<std::vector<double>, 2> lists;
    std::vector<std::int32_t> moreIds;

    static constexpr std::uint64_t kMinEncodedSize = 4 * 4;
};

// The readers of one table entry: its four lists in order, each only while
// the status is not negative. An end-of-data warning is left as found.
void readVirtualSynthGroupBTableA(VirtualSynthGroupBTableAEntry& entry, tDataReader& reader,
                                  qvapal::tStatus& status);
void readVirtualSynthGroupBTableB(VirtualSynthGroupBTableBEntry& entry, tDataReader& reader,
                                  qvapal::tStatus& status);

struct VirtualSynthGroupBFourValues {
    std::array<double, 4> values{};
};

class VirtualSynthGroupBData : public iCalData {
    CALDATAC_SYNTHESIZER_RECORD(VirtualSynthGroupBData, 5);
    std::vector<VirtualSynthGroupBSixValues> entries;
    std::vector<VirtualSynthGroupBListPair> listPairs;
    std::vector<std::vector<VirtualSynthGroupBTableAEntry>> tablesA;
    std::vector<std::vector<VirtualSynthGroupBTableBEntry>> tablesB;
    std::vector<double> values;
    VirtualSynthGroupBFourValues block;
    std::array<double, 3> lastValues{};
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Qv6417DdsDllSettings

struct Qv6417DdsDllEntry {
    std::vector<double> values;
    std::array<std::vector<std::uint8_t>, 3> byteLists;
    std::vector<std::vector<std::uint8_t>> moreByteLists;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 5 * 4;
};

struct Qv6417DdsDllListPair {
    std::vector<double> first;
    std::vector<double> second;
};

struct Qv6417DdsDllData {
    bool flag0 = false;
    bool flag1 = false;
    std::uint8_t byte0 = 0;
    bool flag2 = false;
    std::uint8_t byte1 = 0;
    bool flag3 = false;
    std::uint8_t byte2 = 0;
    std::uint8_t byte3 = 0;
    bool flag4 = false;
    bool flag5 = false;
    bool flag6 = false;
    std::vector<Qv6417DdsDllEntry> entries;
    Qv6417DdsDllListPair lists;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class Qv6417DdsDllSettings : public iCalData {
    CALDATAC_SYNTHESIZER_RECORD(Qv6417DdsDllSettings, 1);
    Qv6417DdsDllData data;
    double first = 0.0;
    double second = 0.0;
    qv::cmn::AbsTime timeStamp;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Qv6417FrequencyPlan

struct Qv6417FrequencyPlanData {
    std::vector<double> frequencies;
    std::vector<std::uint16_t> settings;
    std::vector<std::vector<double>> matrix;  // rows of equal length

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

class Qv6417FrequencyPlan : public iCalData {
    CALDATAC_SYNTHESIZER_RECORD(Qv6417FrequencyPlan, 1);
    Qv6417FrequencyPlanData plan;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Lmx2592ConfigTable

struct Lmx2592Entry {
    double frequency = 0.0;
    std::vector<double> values;
    double first = 0.0;
    double second = 0.0;
    std::uint8_t byte0 = 0;
    std::uint8_t byte1 = 0;
    std::vector<double> moreValues;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 8 + 8 + 1 + 1 + 4;
};

struct Lmx2592ThreeValues {
    std::array<double, 3> values{};
};

class Lmx2592ConfigTable : public iCalData {
    CALDATAC_SYNTHESIZER_RECORD(Lmx2592ConfigTable, 1);
    std::vector<Lmx2592Entry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
    Lmx2592ThreeValues block;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Hmc703Settings

struct Hmc703Entry {
    double frequency = 0.0;
    std::array<std::uint8_t, 8> bytes{};

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 8 + 8;
};

class Hmc703Settings : public iCalData {
    CALDATAC_SYNTHESIZER_RECORD(Hmc703Settings, 1);
    std::vector<Hmc703Entry> entries;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// IfOffsetsMapConfigTable

struct IfOffsetsMapSubEntry {
    double first = 0.0;
    double second = 0.0;
    std::vector<double> values;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 8 + 4;
};

struct IfOffsetsMapEntry {
    double value = 0.0;
    std::vector<IfOffsetsMapSubEntry> subEntries;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4;
};

struct IfOffsetsMapTable {
    std::vector<IfOffsetsMapEntry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class IfOffsetsMapConfigTable : public iCalData {
    CALDATAC_SYNTHESIZER_RECORD(IfOffsetsMapConfigTable, 1);
    IfOffsetsMapTable map;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// SignalPathDelay

struct SignalPathDelayEntry {
    double value = 0.0;
    // Lists stored one after the other, each with its own count.
    std::vector<std::vector<double>> lists;
    // Stored as one matrix: rows of equal length.
    std::vector<std::vector<double>> matrix;
    std::vector<double> values;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4 + 8 + 4;
};

struct SignalPathDelayData {
    std::vector<std::uint32_t> firstIds;
    std::vector<std::uint32_t> secondIds;
    std::vector<SignalPathDelayEntry> entries;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class SignalPathDelay : public iCalData {
    CALDATAC_SYNTHESIZER_RECORD(SignalPathDelay, 1);
    SignalPathDelayData data;
    std::vector<std::uint8_t> trailingBytes;
};

#undef CALDATAC_SYNTHESIZER_RECORD

}  // namespace CalDataC

#endif
