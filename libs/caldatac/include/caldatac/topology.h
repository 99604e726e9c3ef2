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

#include <caldatac/fields.h>
#include <qvcmn/abstime.h>

#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// BasecardCal

struct BasecardCalData {
    template <class Io>
    void fields(Io& io) {
        io(integer0, real0, timeStamp);
    }

    std::int32_t integer0 = 0;
    double real0 = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class BasecardCal : public iCalData {
    CALDATAC_RECORD(BasecardCal)
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    template <class Io>
    void fields(Io& io) {
        io(data);
    }

    RevisionInfo revisionInfo;
    BasecardCalData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// ComponentFactory

struct ComponentFactoryEntry {
    template <class Io>
    void fields(Io& io) {
        io(type, instance, classId);
    }

    std::uint16_t type = 0;
    std::uint8_t instance = 0;
    std::int32_t classId = 0;
};

class ComponentFactory : public iCalData {
    CALDATAC_RECORD(ComponentFactory)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(entries);
    }

    RevisionInfo revisionInfo;
    std::vector<ComponentFactoryEntry> entries;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// ComponentClassId

struct ComponentClassIdEntry {
    template <class Io>
    void fields(Io& io) {
        io(classId, className);
    }

    std::int32_t classId = 0;
    qvapal::tBasicString className;
};

struct ComponentClassIdData {
    template <class Io>
    void fields(Io& io) {
        io(name, entries);
    }

    qvapal::tBasicString name;
    std::vector<ComponentClassIdEntry> entries;
};

class ComponentClassId : public iCalData {
    CALDATAC_RECORD(ComponentClassId)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(data);
    }

    RevisionInfo revisionInfo;
    ComponentClassIdData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// CascadeFactory

// Each inner list of `uidLists` is stored as its own count and Uids.
struct CascadeFactoryData {
    template <class Io>
    void fields(Io& io) {
        io(firstUids, listOf(uidLists), lastUids);
    }

    std::vector<Uid> firstUids;
    std::vector<std::vector<Uid>> uidLists;
    std::vector<Uid> lastUids;
};

class CascadeFactory : public iCalData {
    CALDATAC_RECORD(CascadeFactory)
    static constexpr std::uint8_t kMinimumRevision = 3;
    static constexpr std::uint8_t kCurrentRevision = 3;
    template <class Io>
    void fields(Io& io) {
        io(data);
    }

    RevisionInfo revisionInfo;
    CascadeFactoryData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// QvtolmGroupBBasecard

struct QvtolmGroupBBasecardEntry {
    template <class Io>
    void fields(Io& io) {
        io(integer0, integer1, type, instance, flag0, flag1);
    }

    std::int32_t integer0 = 0;
    std::int32_t integer1 = 0;
    std::uint16_t type = 0;
    std::uint8_t instance = 0;
    bool flag0 = false;
    bool flag1 = false;
};

struct QvtolmGroupBBasecardSetting {
    template <class Io>
    void fields(Io& io) {
        io(flag, integer0, real0);
    }

    bool flag = false;
    std::int32_t integer0 = 0;
    double real0 = 0.0;
};

struct QvtolmGroupBBasecardData {
    template <class Io>
    void fields(Io& io) {
        io(real0, real1, real2, real3, integer0, entries, settingA, settingB);
    }

    double real0 = 0.0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    std::int32_t integer0 = 0;
    std::vector<QvtolmGroupBBasecardEntry> entries;
    QvtolmGroupBBasecardSetting settingA;
    QvtolmGroupBBasecardSetting settingB;
};

class QvtolmGroupBBasecard : public iCalData {
    CALDATAC_RECORD(QvtolmGroupBBasecard)
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    template <class Io>
    void fields(Io& io) {
        io(data);
    }

    RevisionInfo revisionInfo;
    QvtolmGroupBBasecardData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// RelatedComponent

// One related component (3 bytes). Its stored records are the RelatedComponent
// records; it has no registration of its own.
class RelatedComponentData : public iCalData {
    CALDATAC_ELEMENT(RelatedComponentData)
    RelatedComponentData() = default;
    RelatedComponentData(std::uint16_t type, std::uint8_t instance) : type(type), instance(instance) {}
    template <class Io>
    void fields(Io& io) {
        io(type, instance);
    }

    std::uint16_t type = 0;
    std::uint8_t instance = 0;
};

class RelatedComponent : public iCalData {
    CALDATAC_RECORD(RelatedComponent)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(components);
    }

    RevisionInfo revisionInfo;
    std::vector<RelatedComponentData> components;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// RelatedComponentsTree

struct RelatedComponentsTreeLink {
    template <class Io>
    void fields(Io& io) {
        io(value, uid);
    }

    std::int32_t value = 0;
    Uid uid;
};

struct RelatedComponentsTreeNode {
    template <class Io>
    void fields(Io& io) {
        io(uid, links);
    }

    Uid uid;
    std::vector<RelatedComponentsTreeLink> links;
};

class RelatedComponentsTree : public iCalData {
    CALDATAC_RECORD(RelatedComponentsTree)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(nodes);
    }

    RevisionInfo revisionInfo;
    std::vector<RelatedComponentsTreeNode> nodes;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
