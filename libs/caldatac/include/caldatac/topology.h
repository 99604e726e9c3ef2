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
    CALDATAC_FIELDS(integer0, real0, timeStamp)

    std::int32_t integer0 = 0;
    double real0 = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class BasecardCal : public iCalData {
    CALDATAC_RECORD(BasecardCal, 2, 2)
    CALDATAC_FIELDS(data)

    BasecardCalData data;
};

// ---------------------------------------------------------------------------
// ComponentFactory

struct ComponentFactoryEntry {
    CALDATAC_FIELDS(type, instance, classId)

    std::uint16_t type = 0;
    std::uint8_t instance = 0;
    std::int32_t classId = 0;
};

class ComponentFactory : public iCalData {
    CALDATAC_RECORD(ComponentFactory, 1, 1)
    CALDATAC_FIELDS(entries)

    std::vector<ComponentFactoryEntry> entries;
};

// ---------------------------------------------------------------------------
// ComponentClassId

struct ComponentClassIdEntry {
    CALDATAC_FIELDS(classId, className)

    std::int32_t classId = 0;
    qvapal::tBasicString className;
};

struct ComponentClassIdData {
    CALDATAC_FIELDS(name, entries)

    qvapal::tBasicString name;
    std::vector<ComponentClassIdEntry> entries;
};

class ComponentClassId : public iCalData {
    CALDATAC_RECORD(ComponentClassId, 1, 1)
    CALDATAC_FIELDS(data)

    ComponentClassIdData data;
};

// ---------------------------------------------------------------------------
// CascadeFactory

// Each inner list of `uidLists` is stored as its own count and Uids.
struct CascadeFactoryData {
    CALDATAC_FIELDS(firstUids, listOf(uidLists), lastUids)

    std::vector<Uid> firstUids;
    std::vector<std::vector<Uid>> uidLists;
    std::vector<Uid> lastUids;
};

class CascadeFactory : public iCalData {
    CALDATAC_RECORD(CascadeFactory, 3, 3)
    CALDATAC_FIELDS(data)

    CascadeFactoryData data;
};

// ---------------------------------------------------------------------------
// QvtolmGroupBBasecard

struct QvtolmGroupBBasecardEntry {
    CALDATAC_FIELDS(integer0, integer1, type, instance, flag0, flag1)

    std::int32_t integer0 = 0;
    std::int32_t integer1 = 0;
    std::uint16_t type = 0;
    std::uint8_t instance = 0;
    bool flag0 = false;
    bool flag1 = false;
};

struct QvtolmGroupBBasecardSetting {
    CALDATAC_FIELDS(flag, integer0, real0)

    bool flag = false;
    std::int32_t integer0 = 0;
    double real0 = 0.0;
};

struct QvtolmGroupBBasecardData {
    CALDATAC_FIELDS(real0, real1, real2, real3, integer0, entries, settingA, settingB)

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
    CALDATAC_RECORD(QvtolmGroupBBasecard, 2, 2)
    CALDATAC_FIELDS(data)

    QvtolmGroupBBasecardData data;
};

// ---------------------------------------------------------------------------
// RelatedComponent

// One related component (3 bytes). Its stored records are the RelatedComponent
// records; it has no registration of its own.
class RelatedComponentData : public iCalData {
    CALDATAC_ELEMENT(RelatedComponentData)
    RelatedComponentData() = default;
    RelatedComponentData(std::uint16_t type, std::uint8_t instance) : type(type), instance(instance) {}
    CALDATAC_FIELDS(type, instance)

    std::uint16_t type = 0;
    std::uint8_t instance = 0;
};

class RelatedComponent : public iCalData {
    CALDATAC_RECORD(RelatedComponent, 1, 1)
    CALDATAC_FIELDS(components)

    std::vector<RelatedComponentData> components;
};

// ---------------------------------------------------------------------------
// RelatedComponentsTree

struct RelatedComponentsTreeLink {
    CALDATAC_FIELDS(value, uid)

    std::int32_t value = 0;
    Uid uid;
};

struct RelatedComponentsTreeNode {
    CALDATAC_FIELDS(uid, links)

    Uid uid;
    std::vector<RelatedComponentsTreeLink> links;
};

class RelatedComponentsTree : public iCalData {
    CALDATAC_RECORD(RelatedComponentsTree, 1, 1)
    CALDATAC_FIELDS(nodes)

    std::vector<RelatedComponentsTreeNode> nodes;
};

}  // namespace CalDataC

#endif
