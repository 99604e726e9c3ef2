// Stored records of the baseband (IQ) converters: the common-mode circuitry
// with its DAC and potentiometer, and the ADC input-buffer current and
// predistortion data. The system keeps, parses and rewrites them without
// interpreting their fields; the layouts are what binds:
//
//   CommonModeDacData            rev 1  six f64, u8
//   CommonModeIqInData           rev 1  flagged triples, u32 list, value
//                                       lists, five f64, two u32
//   CommonModeIqOutData          rev 1  seven f64, two u32
//   DigitalPotentiometerCommonModeElement
//                                rev 1  four f64, u32
//   Dac38J84Component            rev 1  three f32, flag, f32
//   IqCommonModeCalData          rev 1  u32 list, table elements, f64,
//                                       time stamp
//   AdcInputBufferCurrentStructures
//                                rev 1  two u32 lists, buffer current entries
//                                       (with a matrix of value pairs), f64,
//                                       time stamp
//   AdcPredistortionMeasData     rev 1  four CascadeUids, predistortion
//                                       entries, Uid list
//
// Every nested structure here is a plain structure read inline by its
// parent; a short stream is reported as truncated by the record at its end.
// Flag bytes other than 0 and 1 read as true and are written back as 1;
// u8 values are kept as stored.
#ifndef CALDATAC_SYNTHESIZERCONVERTER_H
#define CALDATAC_SYNTHESIZERCONVERTER_H

#include <caldatac/calData.h>
#include <qvcmn/abstime.h>

#include <array>
#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// CommonModeDacData

class CommonModeDacData : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "CommonModeDacData"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::array<double, 6> values{};
    std::uint8_t setting = 0;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// CommonModeIqInData

// A value with its flag.
struct CommonModeFlaggedValue {
    double value = 0.0;
    bool flag = false;
};

// Three (f64, bool) pairs in a row (27 bytes).
struct CommonModeIqInFlaggedTriple {
    std::array<CommonModeFlaggedValue, 3> entries{};

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 3 * (8 + 1);
};

struct CommonModeIqInValueList {
    std::vector<double> values;
    double first = 0.0;
    double second = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 8 + 8;
};

class CommonModeIqInData : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "CommonModeIqInData"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<CommonModeIqInFlaggedTriple> triples;
    std::vector<std::uint32_t> ids;
    std::vector<CommonModeIqInValueList> valueLists;
    std::array<double, 5> values{};
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// CommonModeIqOutData

class CommonModeIqOutData : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "CommonModeIqOutData"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::array<double, 7> values{};
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// DigitalPotentiometerCommonModeElement

struct DigitalPotentiometerElement {
    std::array<double, 4> values{};
    std::uint32_t setting = 0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

class DigitalPotentiometerCommonModeElement : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "DigitalPotentiometerCommonModeElement"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    DigitalPotentiometerElement element;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Dac38J84Component

struct Dac38J84Values {
    std::array<float, 3> values{};
};

struct Dac38J84Flag {
    bool enabled = false;
    float value = 0.0f;
};

struct Dac38J84Configuration {
    Dac38J84Values levels;
    Dac38J84Flag flag;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

class Dac38J84Component : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "Dac38J84Component"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    Dac38J84Configuration configuration;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// IqCommonModeCalData

// One f64 and a block of five more (48 bytes).
struct IqCommonModeSixDoubles {
    double first = 0.0;
    std::array<double, 5> rest{};

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 6 * 8;
};

struct IqCommonModeTableElement {
    std::vector<double> values;
    std::vector<IqCommonModeSixDoubles> points;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

class IqCommonModeCalData : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqCommonModeCalData"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<std::uint32_t> ids;
    std::vector<IqCommonModeTableElement> tables;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// AdcInputBufferCurrentStructures

struct AdcInputBufferTwoLists {
    std::vector<double> first;
    std::vector<double> second;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

struct AdcInputBufferValuePair {
    double first = 0.0;
    double second = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 8 + 8;
};

struct AdcInputBufferCurrentEntry {
    double first = 0.0;
    double second = 0.0;
    std::vector<std::uint32_t> firstIds;
    std::vector<std::uint32_t> secondIds;
    std::vector<AdcInputBufferTwoLists> listPairs;
    std::vector<double> values;
    // Every row holds the same number of pairs.
    std::vector<std::vector<AdcInputBufferValuePair>> pairs;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 8 + 4 + 4 + 4 + 4 + 8;
};

struct AdcInputBufferCurrentData {
    std::vector<std::uint32_t> firstIds;
    std::vector<std::uint32_t> secondIds;
    std::vector<AdcInputBufferCurrentEntry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class AdcInputBufferCurrentStructures : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "AdcInputBufferCurrentStructures"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    AdcInputBufferCurrentData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// AdcPredistortionMeasData

struct AdcPredistortionListQuadruple {
    std::array<std::vector<double>, 4> lists;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kMinEncodedSize = 4 * 4;
};

struct AdcPredistortionClosing {
    std::array<double, 3> values{};
    std::uint32_t count = 0;
    std::uint8_t setting = 0;
};

struct AdcPredistortionEntry {
    double first = 0.0;
    double second = 0.0;
    std::vector<std::uint32_t> firstIds;
    std::vector<std::uint32_t> secondIds;
    std::vector<AdcPredistortionListQuadruple> quadruples;
    std::vector<double> values;
    double value = 0.0;
    std::vector<double> moreValues;
    AdcPredistortionClosing closing;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 8 + 4 + 4 + 4 + 4 + 8 + 4 + 3 * 8 + 4 + 1;
};

class AdcPredistortionMeasData : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "AdcPredistortionMeasData"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::array<CascadeUids, 4> cascades;
    std::vector<AdcPredistortionEntry> entries;
    std::vector<Uid> uids;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
