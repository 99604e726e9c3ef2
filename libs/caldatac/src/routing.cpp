#include <caldatac/routing.h>

namespace CalDataC {

using qvapal::tStatus;

// ---------------------------------------------------------------------------
// FilterBandInfo

void FilterBandEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readString(name, status);
    if (status.isNotFatal()) value = reader.readF64(status);
}

void FilterBandEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeString(name, status);
    writer.writeF64(value, status);
}

void FilterBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    bandValue = reader.readF64(status);
    if (status.isNotFatal()) readElements(entries, reader, status, FilterBandEntry::kMinEncodedSize);
}

void FilterBand::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(bandValue, status);
    writeElements(entries, writer, status);
}

// This class checks its writable revision on line 55, not 54.
const RevisionPolicy FilterBandInfo::kRevisionPolicy =
    singleRevision(FilterBandInfo::kCurrentRevision, "CalDataC/FilterBandInfo", 55);

void FilterBandInfo::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void FilterBandInfo::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void FilterBandInfo::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   readElements(bands, r, s, FilterBand::kMinEncodedSize);
                   if (s.isFatal()) return;
                   r.readString(label, s);
               });
}

void FilterBandInfo::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeElements(bands, w, s);
                    w.writeString(label, s);
                });
}

// ---------------------------------------------------------------------------
// LoPathSelector

void SingleRoute::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void SingleRoute::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void SingleRoute::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    first = reader.readU16(status);
    if (status.isNotFatal()) second = reader.readU16(status);
    finishRead(status);
}

void SingleRoute::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    writer.writeU16(first, status);
    writer.writeU16(second, status);
}

void SwitchDescription::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void SwitchDescription::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void SwitchDescription::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    uid.readFields(reader, status);
    if (status.isNotFatal()) setting = reader.readU8(status);
    finishRead(status);
}

void SwitchDescription::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    uid.writeFields(writer, status);
    writer.writeU8(setting, status);
}

void LoPath::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElements(routes, reader, status, SingleRoute::kEncodedSize);
    if (status.isFatal()) return;
    reader.readVectorUid(uids, status);
    if (status.isFatal()) return;
    firstValue = reader.readF64(status);
    if (status.isFatal()) return;
    secondValue = reader.readF64(status);
    if (status.isFatal()) return;
    readElements(switches, reader, status, SwitchDescription::kEncodedSize);
}

void LoPath::writeFields(tDataWriter& writer, tStatus& status) const {
    writeElements(routes, writer, status);
    writer.writeVectorUid(uids, status);
    writer.writeF64(firstValue, status);
    writer.writeF64(secondValue, status);
    writeElements(switches, writer, status);
}

const RevisionPolicy LoPathSelector::kRevisionPolicy =
    singleRevision(LoPathSelector::kCurrentRevision, "CalDataC/LoPathSelector");

void LoPathSelector::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void LoPathSelector::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void LoPathSelector::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { readElements(paths, r, s, LoPath::kMinEncodedSize); });
}

void LoPathSelector::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeElements(paths, w, s); });
}

// ---------------------------------------------------------------------------
// QvtolmGroupARfInOutSelector

void RfInOutLimitEntry::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    lowValue = reader.readF64(status);
    if (status.isNotFatal()) lowFlag = reader.readBool(status);
    if (status.isNotFatal()) highValue = reader.readF64(status);
    if (status.isNotFatal()) highFlag = reader.readBool(status);
    if (status.isNotFatal()) index = reader.readU16(status);
}

void RfInOutLimitEntry::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(lowValue, status);
    writer.writeBool(lowFlag, status);
    writer.writeF64(highValue, status);
    writer.writeBool(highFlag, status);
    writer.writeU16(index, status);
}

void RfInOutPair::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    first = reader.readU16(status);
    if (status.isNotFatal()) second = reader.readU16(status);
}

void RfInOutPair::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeU16(first, status);
    writer.writeU16(second, status);
}

void RfInOutList::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    id = reader.readU16(status);
    if (status.isNotFatal()) reader.readVectorU16(ids, status);
}

void RfInOutList::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeU16(id, status);
    writer.writeVectorU16(ids, status);
}

void RfInOutMember::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    id = reader.readU16(status);
    if (status.isNotFatal()) readElements(pairs, reader, status, RfInOutPair::kEncodedSize);
    if (status.isNotFatal()) readElements(lists, reader, status, RfInOutList::kMinEncodedSize);
}

void RfInOutMember::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeU16(id, status);
    writeElements(pairs, writer, status);
    if (status.isNotFatal()) writeElements(lists, writer, status);
}

void RfInOutGroup::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    id = reader.readU16(status);
    if (status.isNotFatal()) readElements(members, reader, status, RfInOutMember::kMinEncodedSize);
}

void RfInOutGroup::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeU16(id, status);
    if (status.isNotFatal()) writeElements(members, writer, status);
}

void RfInOutPairValue::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    first = reader.readU16(status);
    if (status.isNotFatal()) second = reader.readU16(status);
    if (status.isNotFatal()) firstValue = reader.readF64(status);
    if (status.isNotFatal()) secondValue = reader.readF64(status);
}

void RfInOutPairValue::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeU16(first, status);
    writer.writeU16(second, status);
    writer.writeF64(firstValue, status);
    writer.writeF64(secondValue, status);
}

// Reads revisions 2 and 3 with one layout; writes (max(revision, 3), 2,
// max(highestRevision, 2)) so that a revision-2 reader keeps reading and
// writing what this class wrote.
const RevisionPolicy QvtolmGroupARfInOutSelector::kRevisionPolicy{kMinimumRevision,
                                                                  kCurrentRevision,
                                                                  kCurrentRevision,
                                                                  3,
                                                                  2,
                                                                  2,
                                                                  "CalDataC/QvtolmGroupARfInOutSelector",
                                                                  36,
                                                                  37,
                                                                  54};

void QvtolmGroupARfInOutSelector::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void QvtolmGroupARfInOutSelector::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void QvtolmGroupARfInOutSelector::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   r.readVectorU16(ids, s);
                   if (s.isFatal()) return;
                   r.readVectorUid(uids, s);
                   if (s.isFatal()) return;
                   uid.readFields(r, s);
                   if (s.isFatal()) return;
                   r.readVectorI32(values, s);
                   if (s.isFatal()) return;
                   readElements(limitEntries, r, s, RfInOutLimitEntry::kEncodedSize);
                   if (s.isFatal()) return;
                   readElements(groups, r, s, RfInOutGroup::kMinEncodedSize);
                   if (s.isFatal()) return;
                   readElements(pairValues, r, s, RfInOutPairValue::kEncodedSize);
               });
}

void QvtolmGroupARfInOutSelector::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeVectorU16(ids, s);
                    w.writeVectorUid(uids, s);
                    uid.writeFields(w, s);
                    if (s.isNotFatal()) w.writeVectorI32(values, s);
                    writeElements(limitEntries, w, s);
                    writeElements(groups, w, s);
                    writeElements(pairValues, w, s);
                });
}

// ---------------------------------------------------------------------------
// SwitchHandler

void SwitchConfigurationEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    uid.readFields(reader, status);
    if (status.isNotFatal()) reader.readVectorI32(values, status);
}

void SwitchConfigurationEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    uid.writeFields(writer, status);
    writer.writeVectorI32(values, status);
}

void SwitchConfiguration::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElements(entries, reader, status, SwitchConfigurationEntry::kMinEncodedSize);
    if (status.isNotFatal()) reader.readVectorI32(values, status);
}

void SwitchConfiguration::writeFields(tDataWriter& writer, tStatus& status) const {
    writeElements(entries, writer, status);
    writer.writeVectorI32(values, status);
}

const RevisionPolicy SwitchHandler::kRevisionPolicy =
    singleRevision(SwitchHandler::kCurrentRevision, "CalDataC/SwitchHandler");

void SwitchHandler::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void SwitchHandler::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void SwitchHandler::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   r.readVectorUid(uids, s);
                   if (s.isFatal()) return;
                   readElements(configurations, r, s, SwitchConfiguration::kMinEncodedSize);
               });
}

void SwitchHandler::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeVectorUid(uids, s);
                    if (s.isNotFatal()) writeElements(configurations, w, s);
                });
}

}  // namespace CalDataC
