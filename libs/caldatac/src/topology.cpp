#include <caldatac/topology.h>

namespace CalDataC {

using qvapal::tStatus;

// ---------------------------------------------------------------------------
// BasecardCal

void BasecardCalData::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    integer0 = reader.readI32(status);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
}

void BasecardCalData::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeI32(integer0, status);
    writer.writeF64(real0, status);
    writer.writeTimestamp(timeStamp, status);
}

const RevisionPolicy BasecardCal::kRevisionPolicy =
    singleRevision(BasecardCal::kCurrentRevision, "CalDataC/BasecardCal");

void BasecardCal::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void BasecardCal::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void BasecardCal::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { data.readFields(r, s); });
}

void BasecardCal::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { data.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// ComponentFactory

void ComponentFactoryEntry::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    type = reader.readU16(status);
    if (status.isNotFatal()) instance = reader.readU8(status);
    if (status.isNotFatal()) classId = reader.readI32(status);
}

void ComponentFactoryEntry::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeU16(type, status);
    writer.writeU8(instance, status);
    writer.writeI32(classId, status);
}

const RevisionPolicy ComponentFactory::kRevisionPolicy =
    singleRevision(ComponentFactory::kCurrentRevision, "CalDataC/ComponentFactory");

void ComponentFactory::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void ComponentFactory::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void ComponentFactory::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   readElements(entries, r, s, ComponentFactoryEntry::kEncodedSize);
               });
}

void ComponentFactory::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeElements(entries, w, s); });
}

// ---------------------------------------------------------------------------
// ComponentClassId

void ComponentClassIdEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    classId = reader.readI32(status);
    if (status.isNotFatal()) reader.readString(className, status);
}

void ComponentClassIdEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeI32(classId, status);
    writer.writeString(className, status);
}

void ComponentClassIdData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readString(name, status);
    if (status.isNotFatal()) readElements(entries, reader, status, ComponentClassIdEntry::kMinEncodedSize);
}

void ComponentClassIdData::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeString(name, status);
    writeElements(entries, writer, status);
}

const RevisionPolicy ComponentClassId::kRevisionPolicy =
    singleRevision(ComponentClassId::kCurrentRevision, "CalDataC/ComponentClassId");

void ComponentClassId::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void ComponentClassId::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void ComponentClassId::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { data.readFields(r, s); });
}

void ComponentClassId::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { data.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// CascadeFactory

namespace {

// An inner list of `uidLists` takes at least its 4-byte count.
constexpr std::uint64_t kMinUidListSize = 4;

}  // namespace

void CascadeFactoryData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorUid(firstUids, status);
    if (status.isFatal()) return;
    reader.readVectorOf(
        uidLists, kMinUidListSize,
        [](std::vector<Uid>& inner, tDataReader& r, tStatus& s) { r.readVectorUid(inner, s); }, status);
    if (status.isFatal()) return;
    reader.readVectorUid(lastUids, status);
}

void CascadeFactoryData::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorUid(firstUids, status);
    writer.writeVectorOf(
        uidLists,
        [](const std::vector<Uid>& inner, tDataWriter& w, tStatus& s) { w.writeVectorUid(inner, s); },
        status);
    writer.writeVectorUid(lastUids, status);
}

const RevisionPolicy CascadeFactory::kRevisionPolicy =
    singleRevision(CascadeFactory::kCurrentRevision, "CalDataC/CascadeFactory");

void CascadeFactory::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void CascadeFactory::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void CascadeFactory::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { data.readFields(r, s); });
}

void CascadeFactory::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { data.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// QvtolmGroupBBasecard

void QvtolmGroupBBasecardEntry::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    integer0 = reader.readI32(status);
    if (status.isNotFatal()) integer1 = reader.readI32(status);
    if (status.isNotFatal()) type = reader.readU16(status);
    if (status.isNotFatal()) instance = reader.readU8(status);
    if (status.isNotFatal()) flag0 = reader.readBool(status);
    if (status.isNotFatal()) flag1 = reader.readBool(status);
}

void QvtolmGroupBBasecardEntry::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeI32(integer0, status);
    writer.writeI32(integer1, status);
    writer.writeU16(type, status);
    writer.writeU8(instance, status);
    writer.writeBool(flag0, status);
    writer.writeBool(flag1, status);
}

void QvtolmGroupBBasecardSetting::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    flag = reader.readBool(status);
    if (status.isNotFatal()) integer0 = reader.readI32(status);
    if (status.isNotFatal()) real0 = reader.readF64(status);
}

void QvtolmGroupBBasecardSetting::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeBool(flag, status);
    writer.writeI32(integer0, status);
    writer.writeF64(real0, status);
}

void QvtolmGroupBBasecardData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) real2 = reader.readF64(status);
    if (status.isNotFatal()) real3 = reader.readF64(status);
    if (status.isNotFatal()) integer0 = reader.readI32(status);
    if (status.isNotFatal()) readElements(entries, reader, status, QvtolmGroupBBasecardEntry::kEncodedSize);
    settingA.readFields(reader, status);
    settingB.readFields(reader, status);
}

void QvtolmGroupBBasecardData::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeF64(real2, status);
    writer.writeF64(real3, status);
    writer.writeI32(integer0, status);
    writeElements(entries, writer, status);
    settingA.writeFields(writer, status);
    settingB.writeFields(writer, status);
}

const RevisionPolicy QvtolmGroupBBasecard::kRevisionPolicy =
    singleRevision(QvtolmGroupBBasecard::kCurrentRevision, "CalDataC/QvtolmGroupBBasecard");

void QvtolmGroupBBasecard::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void QvtolmGroupBBasecard::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void QvtolmGroupBBasecard::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { data.readFields(r, s); });
}

void QvtolmGroupBBasecard::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { data.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// RelatedComponent

void RelatedComponentData::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void RelatedComponentData::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void RelatedComponentData::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    type = reader.readU16(status);
    if (status.isNotFatal()) instance = reader.readU8(status);
    finishRead(status);
}

void RelatedComponentData::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    writer.writeU16(type, status);
    writer.writeU8(instance, status);
}

const RevisionPolicy RelatedComponent::kRevisionPolicy =
    singleRevision(RelatedComponent::kCurrentRevision, "CalDataC/RelatedComponent");

void RelatedComponent::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void RelatedComponent::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void RelatedComponent::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   readElements(components, r, s, RelatedComponentData::kEncodedSize);
               });
}

void RelatedComponent::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeElements(components, w, s); });
}

// ---------------------------------------------------------------------------
// RelatedComponentsTree

void RelatedComponentsTreeLink::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    value = reader.readI32(status);
    if (status.isNotFatal()) uid.readFields(reader, status);
}

void RelatedComponentsTreeLink::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeI32(value, status);
    uid.writeFields(writer, status);
}

void RelatedComponentsTreeNode::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    uid.readFields(reader, status);
    if (status.isNotFatal()) readElements(links, reader, status, RelatedComponentsTreeLink::kEncodedSize);
}

void RelatedComponentsTreeNode::writeFields(tDataWriter& writer, tStatus& status) const {
    uid.writeFields(writer, status);
    writeElements(links, writer, status);
}

const RevisionPolicy RelatedComponentsTree::kRevisionPolicy =
    singleRevision(RelatedComponentsTree::kCurrentRevision, "CalDataC/RelatedComponentsTree");

void RelatedComponentsTree::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void RelatedComponentsTree::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void RelatedComponentsTree::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   readElements(nodes, r, s, RelatedComponentsTreeNode::kMinEncodedSize);
               });
}

void RelatedComponentsTree::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeElements(nodes, w, s); });
}

}  // namespace CalDataC
