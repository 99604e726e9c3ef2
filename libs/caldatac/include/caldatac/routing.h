// Stored records that describe the signal routing of a device: filter bands,
// LO path selection, the RF input/output path selection of the group-A
// hardware, and switch handling.
//
// The system keeps, parses and rewrites these records without interpreting
// their fields; the layouts are what binds, so that every stored record is
// read and written back exactly (apart from the header update, and flag
// bytes other than 0 and 1, which are written back as 1):
//
//   FilterBandInfo   revision 1     bands: bandValue (f64), entries: name
//                                   (string), value (f64); label (string)
//   LoPathSelector   revision 2     paths: routes (SingleRoute list), uids,
//                                   firstValue, secondValue (f64), switches
//                                   (SwitchDescription list)
//   QvtolmGroupARfInOutSelector     ids (u16 list), uids, uid, values (i32
//                    revisions 2-3  list), limitEntries, groups, pairValues
//   SwitchHandler    revision 1     uids, configurations: entries (uid, i32
//                                   list), values (i32 list)
//
// QvtolmGroupARfInOutSelector reads revisions 2 and 3 with one layout and
// writes its header as (max(revision, 3), 2, max(highestRevision, 2)), so
// that a reader of revision 2 still reads and writes what it wrote; its own
// write check allows a stored highest revision up to 3.
#ifndef CALDATAC_ROUTING_H
#define CALDATAC_ROUTING_H

#include <caldatac/calData.h>

#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// FilterBandInfo

struct FilterBandEntry {
    qvapal::tBasicString name;
    double value = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 8;
};

struct FilterBand {
    double bandValue = 0.0;
    std::vector<FilterBandEntry> entries;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 8 + 4;
};

class FilterBandInfo : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    FilterBandInfo() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "FilterBandInfo"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<FilterBand> bands;
    qvapal::tBasicString label;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// LoPathSelector

// One route of an LO path: two 16-bit values (4 bytes).
class SingleRoute : public iCalData {
  public:
    SingleRoute() = default;
    SingleRoute(std::uint16_t first, std::uint16_t second) : first(first), second(second) {}

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "SingleRoute"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    std::uint16_t first = 0;
    std::uint16_t second = 0;

    static constexpr std::uint64_t kEncodedSize = 2 + 2;
};

// One switch of an LO path: the switch's Uid and its setting (4 bytes).
class SwitchDescription : public iCalData {
  public:
    SwitchDescription() = default;
    SwitchDescription(const Uid& uid, std::uint8_t setting) : uid(uid), setting(setting) {}

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "SwitchDescription"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    Uid uid;
    std::uint8_t setting = 0;

    static constexpr std::uint64_t kEncodedSize = Uid::kEncodedSize + 1;
};

struct LoPath {
    std::vector<SingleRoute> routes;
    std::vector<Uid> uids;
    double firstValue = 0.0;
    double secondValue = 0.0;
    std::vector<SwitchDescription> switches;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4 + 8 + 8 + 4;
};

class LoPathSelector : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    static const RevisionPolicy kRevisionPolicy;

    LoPathSelector() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "LoPathSelector"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<LoPath> paths;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// QvtolmGroupARfInOutSelector

struct RfInOutLimitEntry {
    double lowValue = 0.0;
    bool lowFlag = false;
    double highValue = 0.0;
    bool highFlag = false;
    std::uint16_t index = 0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 8 + 1 + 8 + 1 + 2;
};

struct RfInOutPair {
    std::uint16_t first = 0;
    std::uint16_t second = 0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 2 + 2;
};

struct RfInOutList {
    std::uint16_t id = 0;
    std::vector<std::uint16_t> ids;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 2 + 4;
};

struct RfInOutMember {
    std::uint16_t id = 0;
    std::vector<RfInOutPair> pairs;
    std::vector<RfInOutList> lists;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 2 + 4 + 4;
};

struct RfInOutGroup {
    std::uint16_t id = 0;
    std::vector<RfInOutMember> members;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 2 + 4;
};

struct RfInOutPairValue {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    double firstValue = 0.0;
    double secondValue = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 2 + 2 + 8 + 8;
};

class QvtolmGroupARfInOutSelector : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 3;
    static const RevisionPolicy kRevisionPolicy;

    QvtolmGroupARfInOutSelector() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "QvtolmGroupARfInOutSelector"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<std::uint16_t> ids;
    std::vector<Uid> uids;
    Uid uid;
    std::vector<std::int32_t> values;
    std::vector<RfInOutLimitEntry> limitEntries;
    std::vector<RfInOutGroup> groups;
    std::vector<RfInOutPairValue> pairValues;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// SwitchHandler

struct SwitchConfigurationEntry {
    Uid uid;
    std::vector<std::int32_t> values;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = Uid::kEncodedSize + 4;
};

struct SwitchConfiguration {
    std::vector<SwitchConfigurationEntry> entries;
    std::vector<std::int32_t> values;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

class SwitchHandler : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    SwitchHandler() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "SwitchHandler"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<Uid> uids;
    std::vector<SwitchConfiguration> configurations;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
