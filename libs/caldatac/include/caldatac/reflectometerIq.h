// Stored calibration records of the IQ baseband path: DC offset, impairments
// configuration, gain, AC gain, impedance, vertical ranges, configuration
// policy and ADC input-buffer measurements. They are read, kept and written
// back without interpretation, with one exception: the DC offset record
// converts data of its revision 2 to its revision-3 layout on reading.
//
//   IqDcOffsetScalarCalDataStructure reads 2..3, writes (3, 3, 3): u32 list,
//                                  entries of points (13 x f64; 11 x f64 in
//                                  revision-2 data, which gain two zeros), f64,
//                                  time stamp
//   IqImpairmentsConfigTableIqImpairmentsConfigTable revision 1: u16, then a
//                                  table of bands built from element classes
//   IqGainConfigTable              revision 1: f64 list, list pairs
//   IqAcGainScalarCalDataStructure, IqImpedanceCalDataStructure revision 1:
//                                  one layout (u32 list, scalar entries, f64,
//                                  time stamp)
//   IqInVerticalRange              revision 2: f64 list, flags, f64 list x 2
//   IqOutVerticalRange             revision 1: f64 list, flags x 2, u32 list
//   IqConfigPolicy                 revision 1: entries of items
//   IqAdcInputBufferMeasData       revision 1: u32 list, list pairs, f64 list,
//                                  3 x f64, u32, u8
//
// Flags are written back as 1 or 0 whatever nonzero byte was stored.
#ifndef CALDATAC_REFLECTOMETERIQ_H
#define CALDATAC_REFLECTOMETERIQ_H

#include <caldatac/calData.h>

#include <array>
#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// IqDcOffsetScalarCalDataStructure

struct IqDcOffsetPoint {
    double value = 0.0;
    std::array<double, 12> values{};  // values 2 to 13

    static constexpr std::uint64_t kEncodedSize = 13 * 8;
};

struct IqDcOffsetEntry {
    std::vector<double> values;
    std::vector<IqDcOffsetPoint> points;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

// Revision-2 forms, only ever held while a record is read.
struct IqDcOffsetPointRevision2 {
    double value = 0.0;
    std::array<double, 10> values{};  // values 2 to 11

    static constexpr std::uint64_t kEncodedSize = 11 * 8;
};

struct IqDcOffsetEntryRevision2 {
    std::vector<double> values;
    std::vector<IqDcOffsetPointRevision2> points;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

// Fills `target` from revision-2 data: the same values, and every point's
// values 12 and 13 zero.
void convertDcOffsetEntry(IqDcOffsetEntry& target, const IqDcOffsetEntryRevision2& source);

class IqDcOffsetScalarCalDataStructure : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 3;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqDcOffsetScalarCalDataStructure"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<std::uint32_t> values;
    std::vector<IqDcOffsetEntry> entries;  // always in the revision-3 form
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// IqImpairmentsConfigTableIqImpairmentsConfigTable

class IqImpairmentsConfigTableQCorrections : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqImpairmentsConfigTableQCorrections"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    double first = 0.0;
    double second = 0.0;
    double third = 0.0;

    static constexpr std::uint64_t kEncodedSize = 3 * 8;
};

struct IqImpairmentsConfigTableResponseCell {
    double first = 0.0;
    double second = 0.0;
    std::vector<double> firstList;
    std::vector<double> secondList;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 8 + 4 + 4;
};

class IqImpairmentsConfigTableResponse : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqImpairmentsConfigTableResponse"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    // Every cell is a list of its own length.
    std::vector<std::vector<std::vector<IqImpairmentsConfigTableQCorrections>>> corrections;
    std::vector<std::vector<IqImpairmentsConfigTableResponseCell>> cells;

    static constexpr std::uint64_t kMinEncodedSize = 3 * 8 + 8 + 8;
};

struct IqImpairmentsConfigTableFilterTriple {
    double first = 0.0;
    std::int32_t second = 0;
    double third = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

class IqImpairmentsConfigTableFilterParameters : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqImpairmentsConfigTableFilterParameters"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    double value = 0.0;
    IqImpairmentsConfigTableFilterTriple firstTriple;
    IqImpairmentsConfigTableFilterTriple secondTriple;

    static constexpr std::uint64_t kEncodedSize = 8 + 2 * 20;
};

class IqImpairmentsConfigTableMeasurmentParameter : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqImpairmentsConfigTableMeasurmentParameter"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::uint32_t count = 0;
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    std::vector<double> values;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 3 * 8 + 4;
};

class Settings : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "Settings"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
    std::vector<double> fourth;

    static constexpr std::uint64_t kMinEncodedSize = 4 * 4;
};

class IqImpairmentsConfigTableBand : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqImpairmentsConfigTableBand"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    std::vector<Settings> settings;
    IqImpairmentsConfigTableMeasurmentParameter measurementParameter;
    IqImpairmentsConfigTableFilterParameters filterParameters;
    IqImpairmentsConfigTableResponse response;

    static constexpr std::uint64_t kMinEncodedSize = 3 * 4 + 4 + IqImpairmentsConfigTableMeasurmentParameter::kMinEncodedSize +
                                                     IqImpairmentsConfigTableFilterParameters::kEncodedSize +
                                                     IqImpairmentsConfigTableResponse::kMinEncodedSize;
};

class IqImpairmentsConfigTableTable : public iCalData {
public:
    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqImpairmentsConfigTableTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    std::vector<IqImpairmentsConfigTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
};

class IqImpairmentsConfigTableIqImpairmentsConfigTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqImpairmentsConfigTableIqImpairmentsConfigTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::uint16_t value = 0;
    IqImpairmentsConfigTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// IQ gain, AC gain and impedance

struct IqGainPair {
    std::vector<double> first;
    std::vector<double> second;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

struct IqGainConfigFields {
    std::vector<double> values;
    std::vector<IqGainPair> pairs;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class IqGainConfigTable : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqGainConfigTable"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    IqGainConfigFields fields;
    std::vector<std::uint8_t> trailingBytes;
};

struct IqScalarSubEntry {
    std::vector<double> values;
    double first = 0.0;
    double second = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 8 + 8;
};

// The four leading fields of a scalar entry, read and written as one piece.
struct IqScalarEntryLeading {
    double first = 0.0;
    bool firstFlag = false;
    double second = 0.0;
    bool secondFlag = false;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

struct IqScalarEntry {
    IqScalarEntryLeading leading;
    std::vector<IqScalarSubEntry> subEntries;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 1 + 8 + 1 + 4;
};

struct IqScalarCalFields {
    std::vector<std::uint32_t> values;
    std::vector<IqScalarEntry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class IqAcGainScalarCalDataStructure : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqAcGainScalarCalDataStructure"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    IqScalarCalFields fields;
    std::vector<std::uint8_t> trailingBytes;
};

class IqImpedanceCalDataStructure : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqImpedanceCalDataStructure"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    IqScalarCalFields fields;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Vertical ranges, configuration policy, ADC input-buffer data

struct IqInVerticalRangeFields {
    std::vector<double> first;
    std::vector<bool> flags;
    std::vector<double> second;
    std::vector<double> third;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class IqInVerticalRange : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqInVerticalRange"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    IqInVerticalRangeFields fields;
    std::vector<std::uint8_t> trailingBytes;
};

struct IqOutVerticalRangeFields {
    std::vector<double> values;
    std::vector<bool> firstFlags;
    std::vector<bool> secondFlags;
    std::vector<std::uint32_t> counts;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class IqOutVerticalRange : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqOutVerticalRange"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    IqOutVerticalRangeFields fields;
    std::vector<std::uint8_t> trailingBytes;
};

struct IqConfigPolicyItem {
    std::vector<double> values;
    double value = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 8;
};

struct IqConfigPolicyEntry {
    std::vector<std::uint32_t> values;
    std::vector<IqConfigPolicyItem> items;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

class IqConfigPolicy : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqConfigPolicy"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<IqConfigPolicyEntry> entries;
    std::vector<std::uint8_t> trailingBytes;
};

struct IqAdcListPair {
    std::vector<double> first;
    std::vector<double> second;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

struct IqAdcInputBufferValues {
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    std::uint32_t count = 0;
    std::uint8_t byte = 0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

class IqAdcInputBufferMeasData : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "IqAdcInputBufferMeasData"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<std::uint32_t> counts;
    std::vector<IqAdcListPair> pairs;
    std::vector<double> values;
    IqAdcInputBufferValues scalars;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
