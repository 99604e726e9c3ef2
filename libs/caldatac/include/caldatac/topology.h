// Stored records that describe a device's components and how they hang
// together. The system keeps, parses and rewrites them without interpreting
// their fields; the layouts are what binds:
//
//   BasecardCal            revision 2   integer0 (i32), real0 (f64),
//                                       timeStamp (time stamp)
//   ComponentFactory       revision 1   entries: type (u16), instance (u8),
//                                       classId (i32)
//   ComponentClassId       revision 1   name (string), entries: classId (i32),
//                                       className (string)
//   CascadeFactory         revision 3   firstUids, uidLists (list of Uid
//                                       lists), lastUids
//   QvtolmGroupBBasecard   revision 2   real0..real3 (f64), integer0 (i32),
//                                       entries, settingA, settingB
//   RelatedComponent       revision 1   components (RelatedComponentData list)
//   RelatedComponentsTree  revision 1   nodes: uid, links: value (i32), uid
//
// Each class reads exactly its one revision R and writes its header as
// (max(revision, R), R, max(highestRevision, R)). Flag bytes other than 0
// and 1 read as true and are written back as 1.
#ifndef CALDATAC_TOPOLOGY_H
#define CALDATAC_TOPOLOGY_H

#include <caldatac/calData.h>
#include <qvcmn/abstime.h>

#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// BasecardCal

struct BasecardCalData {
    std::int32_t integer0 = 0;
    double real0 = 0.0;
    qv::cmn::AbsTime timeStamp;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

class BasecardCal : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    static const RevisionPolicy kRevisionPolicy;

    BasecardCal() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "BasecardCal"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    BasecardCalData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// ComponentFactory

struct ComponentFactoryEntry {
    std::uint16_t type = 0;
    std::uint8_t instance = 0;
    std::int32_t classId = 0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 2 + 1 + 4;
};

class ComponentFactory : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    ComponentFactory() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "ComponentFactory"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<ComponentFactoryEntry> entries;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// ComponentClassId

struct ComponentClassIdEntry {
    std::int32_t classId = 0;
    qvapal::tBasicString className;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

struct ComponentClassIdData {
    qvapal::tBasicString name;
    std::vector<ComponentClassIdEntry> entries;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class ComponentClassId : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    ComponentClassId() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "ComponentClassId"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    ComponentClassIdData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// CascadeFactory

struct CascadeFactoryData {
    std::vector<Uid> firstUids;
    std::vector<std::vector<Uid>> uidLists;  // each inner list stored as its own count and Uids
    std::vector<Uid> lastUids;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class CascadeFactory : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 3;
    static constexpr std::uint8_t kCurrentRevision = 3;
    static const RevisionPolicy kRevisionPolicy;

    CascadeFactory() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "CascadeFactory"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    CascadeFactoryData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// QvtolmGroupBBasecard

struct QvtolmGroupBBasecardEntry {
    std::int32_t integer0 = 0;
    std::int32_t integer1 = 0;
    std::uint16_t type = 0;
    std::uint8_t instance = 0;
    bool flag0 = false;
    bool flag1 = false;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 4 + 4 + 2 + 1 + 1 + 1;
};

struct QvtolmGroupBBasecardSetting {
    bool flag = false;
    std::int32_t integer0 = 0;
    double real0 = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;
};

struct QvtolmGroupBBasecardData {
    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    std::int32_t integer0 = 0;
    std::vector<QvtolmGroupBBasecardEntry> entries;
    QvtolmGroupBBasecardSetting settingA;
    QvtolmGroupBBasecardSetting settingB;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;
};

class QvtolmGroupBBasecard : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    static const RevisionPolicy kRevisionPolicy;

    QvtolmGroupBBasecard() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "QvtolmGroupBBasecard"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    QvtolmGroupBBasecardData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// RelatedComponent

// One related component (3 bytes). Its stored records are the RelatedComponent
// records; it has no registration of its own.
class RelatedComponentData : public iCalData {
  public:
    RelatedComponentData() = default;
    RelatedComponentData(std::uint16_t type, std::uint8_t instance) : type(type), instance(instance) {}

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RelatedComponentData"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    std::uint16_t type = 0;
    std::uint8_t instance = 0;

    static constexpr std::uint64_t kEncodedSize = 2 + 1;
};

class RelatedComponent : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    RelatedComponent() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RelatedComponent"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<RelatedComponentData> components;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// RelatedComponentsTree

struct RelatedComponentsTreeLink {
    std::int32_t value = 0;
    Uid uid;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 4 + Uid::kEncodedSize;
};

struct RelatedComponentsTreeNode {
    Uid uid;
    std::vector<RelatedComponentsTreeLink> links;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = Uid::kEncodedSize + 4;
};

class RelatedComponentsTree : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    RelatedComponentsTree() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RelatedComponentsTree"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<RelatedComponentsTreeNode> nodes;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
