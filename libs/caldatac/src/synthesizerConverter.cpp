#include <caldatac/synthesizerConverter.h>

namespace CalDataC {

using qvapal::tStatus;

namespace {

template <std::size_t N>
void readF64s(std::array<double, N>& out, tDataReader& reader, tStatus& status) noexcept {
    for (double& value : out) {
        if (status.isFatal()) return;
        value = reader.readF64(status);
    }
}

template <std::size_t N>
void writeF64s(const std::array<double, N>& values, tDataWriter& writer, tStatus& status) noexcept {
    for (const double value : values) writer.writeF64(value, status);
}

}  // namespace

// ---------------------------------------------------------------------------
// CommonModeDacData

const RevisionPolicy CommonModeDacData::kRevisionPolicy =
    singleRevision(CommonModeDacData::kCurrentRevision, "CalDataC/CommonModeDacData", 60);

void CommonModeDacData::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void CommonModeDacData::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void CommonModeDacData::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   readF64s(values, r, s);
                   if (s.isNotFatal()) setting = r.readU8(s);
               });
}

void CommonModeDacData::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeF64s(values, w, s);
                    w.writeU8(setting, s);
                });
}

// ---------------------------------------------------------------------------
// CommonModeIqInData

void CommonModeIqInFlaggedTriple::readFields(tDataReader& reader, tStatus& status) noexcept {
    for (CommonModeFlaggedValue& entry : entries) {
        if (status.isFatal()) return;
        entry.value = reader.readF64(status);
        if (status.isNotFatal()) entry.flag = reader.readBool(status);
    }
}

void CommonModeIqInFlaggedTriple::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    for (const CommonModeFlaggedValue& entry : entries) {
        writer.writeF64(entry.value, status);
        writer.writeBool(entry.flag, status);
    }
}

void CommonModeIqInValueList::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isNotFatal()) first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readF64(status);
}

void CommonModeIqInValueList::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeVectorF64(values, status);
    writer.writeF64(first, status);
    writer.writeF64(second, status);
}

const RevisionPolicy CommonModeIqInData::kRevisionPolicy =
    singleRevision(CommonModeIqInData::kCurrentRevision, "CalDataC/CommonModeIqInData", 63);

void CommonModeIqInData::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void CommonModeIqInData::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void CommonModeIqInData::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   readElements(triples, r, s, CommonModeIqInFlaggedTriple::kEncodedSize);
                   if (s.isFatal()) return;
                   r.readVectorU32(ids, s);
                   if (s.isFatal()) return;
                   readElements(valueLists, r, s, CommonModeIqInValueList::kMinEncodedSize);
                   readF64s(values, r, s);
                   if (s.isNotFatal()) first = r.readU32(s);
                   if (s.isNotFatal()) second = r.readU32(s);
               });
}

void CommonModeIqInData::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeElements(triples, w, s);
                    w.writeVectorU32(ids, s);
                    writeElements(valueLists, w, s);
                    writeF64s(values, w, s);
                    w.writeU32(first, s);
                    w.writeU32(second, s);
                });
}

// ---------------------------------------------------------------------------
// CommonModeIqOutData

const RevisionPolicy CommonModeIqOutData::kRevisionPolicy =
    singleRevision(CommonModeIqOutData::kCurrentRevision, "CalDataC/CommonModeIqOutData", 62);

void CommonModeIqOutData::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void CommonModeIqOutData::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void CommonModeIqOutData::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   readF64s(values, r, s);
                   if (s.isNotFatal()) first = r.readU32(s);
                   if (s.isNotFatal()) second = r.readU32(s);
               });
}

void CommonModeIqOutData::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeF64s(values, w, s);
                    w.writeU32(first, s);
                    w.writeU32(second, s);
                });
}

// ---------------------------------------------------------------------------
// DigitalPotentiometerCommonModeElement

void DigitalPotentiometerElement::readFields(tDataReader& reader, tStatus& status) noexcept {
    readF64s(values, reader, status);
    if (status.isNotFatal()) setting = reader.readU32(status);
}

void DigitalPotentiometerElement::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writeF64s(values, writer, status);
    writer.writeU32(setting, status);
}

const RevisionPolicy DigitalPotentiometerCommonModeElement::kRevisionPolicy = singleRevision(
    DigitalPotentiometerCommonModeElement::kCurrentRevision, "CalDataC/DigitalPotentiometerCommonModeElement");

void DigitalPotentiometerCommonModeElement::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void DigitalPotentiometerCommonModeElement::serialize(tDataWriter& writer) const {
    serializeFields(*this, writer);
}

void DigitalPotentiometerCommonModeElement::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { element.readFields(r, s); });
}

void DigitalPotentiometerCommonModeElement::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { element.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// Dac38J84Component

void Dac38J84Configuration::readFields(tDataReader& reader, tStatus& status) noexcept {
    for (float& value : levels.values) {
        if (status.isFatal()) return;
        value = reader.readF32(status);
    }
    if (status.isNotFatal()) flag.enabled = reader.readBool(status);
    if (status.isNotFatal()) flag.value = reader.readF32(status);
}

void Dac38J84Configuration::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    for (const float value : levels.values) writer.writeF32(value, status);
    writer.writeBool(flag.enabled, status);
    writer.writeF32(flag.value, status);
}

const RevisionPolicy Dac38J84Component::kRevisionPolicy =
    singleRevision(Dac38J84Component::kCurrentRevision, "CalDataC/Dac38J84Component");

void Dac38J84Component::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void Dac38J84Component::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void Dac38J84Component::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { configuration.readFields(r, s); });
}

void Dac38J84Component::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { configuration.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// IqCommonModeCalData

void IqCommonModeSixDoubles::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    first = reader.readF64(status);
    readF64s(rest, reader, status);
}

void IqCommonModeSixDoubles::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(first, status);
    writeF64s(rest, writer, status);
}

void IqCommonModeTableElement::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isNotFatal()) readElements(points, reader, status, IqCommonModeSixDoubles::kEncodedSize);
}

void IqCommonModeTableElement::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(values, status);
    writeElements(points, writer, status);
}

const RevisionPolicy IqCommonModeCalData::kRevisionPolicy =
    singleRevision(IqCommonModeCalData::kCurrentRevision, "CalDataC/IqCommonModeCalData", 57);

void IqCommonModeCalData::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void IqCommonModeCalData::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void IqCommonModeCalData::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   r.readVectorU32(ids, s);
                   if (s.isFatal()) return;
                   readElements(tables, r, s, IqCommonModeTableElement::kMinEncodedSize);
                   if (s.isNotFatal()) value = r.readF64(s);
                   if (s.isNotFatal()) timeStamp = r.readTimestamp(s);
               });
}

void IqCommonModeCalData::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeVectorU32(ids, s);
                    writeElements(tables, w, s);
                    w.writeF64(value, s);
                    w.writeTimestamp(timeStamp, s);
                });
}

// ---------------------------------------------------------------------------
// AdcInputBufferCurrentStructures

void AdcInputBufferTwoLists::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
}

void AdcInputBufferTwoLists::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
}

void AdcInputBufferValuePair::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readF64(status);
}

void AdcInputBufferValuePair::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(first, status);
    writer.writeF64(second, status);
}

void AdcInputBufferCurrentEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorU32(firstIds, status);
    if (status.isNotFatal()) reader.readVectorU32(secondIds, status);
    if (status.isNotFatal()) readElements(listPairs, reader, status, AdcInputBufferTwoLists::kMinEncodedSize);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal()) readElementMatrix(pairs, reader, status, AdcInputBufferValuePair::kEncodedSize);
}

void AdcInputBufferCurrentEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(first, status);
    writer.writeF64(second, status);
    writer.writeVectorU32(firstIds, status);
    writer.writeVectorU32(secondIds, status);
    writeElements(listPairs, writer, status);
    writer.writeVectorF64(values, status);
    writeElementMatrix(pairs, writer, status);
}

void AdcInputBufferCurrentData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorU32(firstIds, status);
    if (status.isNotFatal()) reader.readVectorU32(secondIds, status);
    if (status.isNotFatal()) readElements(entries, reader, status, AdcInputBufferCurrentEntry::kMinEncodedSize);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
}

void AdcInputBufferCurrentData::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorU32(firstIds, status);
    writer.writeVectorU32(secondIds, status);
    writeElements(entries, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timeStamp, status);
}

const RevisionPolicy AdcInputBufferCurrentStructures::kRevisionPolicy = singleRevision(
    AdcInputBufferCurrentStructures::kCurrentRevision, "CalDataC/AdcInputBufferCurrentStructures");

void AdcInputBufferCurrentStructures::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void AdcInputBufferCurrentStructures::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void AdcInputBufferCurrentStructures::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { data.readFields(r, s); });
}

void AdcInputBufferCurrentStructures::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { data.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// AdcPredistortionMeasData

void AdcPredistortionListQuadruple::readFields(tDataReader& reader, tStatus& status) {
    for (std::vector<double>& list : lists) {
        if (status.isFatal()) return;
        reader.readVectorF64(list, status);
    }
}

void AdcPredistortionListQuadruple::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    for (const std::vector<double>& list : lists) writer.writeVectorF64(list, status);
}

void AdcPredistortionEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorU32(firstIds, status);
    if (status.isNotFatal()) reader.readVectorU32(secondIds, status);
    if (status.isNotFatal())
        readElements(quadruples, reader, status, AdcPredistortionListQuadruple::kMinEncodedSize);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(moreValues, status);
    for (double& closingValue : closing.values) {
        if (status.isFatal()) return;
        closingValue = reader.readF64(status);
    }
    if (status.isNotFatal()) closing.count = reader.readU32(status);
    if (status.isNotFatal()) closing.setting = reader.readU8(status);
}

void AdcPredistortionEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(first, status);
    writer.writeF64(second, status);
    writer.writeVectorU32(firstIds, status);
    writer.writeVectorU32(secondIds, status);
    writeElements(quadruples, writer, status);
    writer.writeVectorF64(values, status);
    writer.writeF64(value, status);
    writer.writeVectorF64(moreValues, status);
    writeF64s(closing.values, writer, status);
    writer.writeU32(closing.count, status);
    writer.writeU8(closing.setting, status);
}

const RevisionPolicy AdcPredistortionMeasData::kRevisionPolicy =
    singleRevision(AdcPredistortionMeasData::kCurrentRevision, "CalDataC/AdcPredistortionMeasData", 59);

void AdcPredistortionMeasData::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void AdcPredistortionMeasData::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void AdcPredistortionMeasData::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   for (CascadeUids& cascade : cascades) {
                       if (s.isFatal()) return;
                       cascade.readFields(r, s);
                   }
                   if (s.isFatal()) return;
                   readElements(entries, r, s, AdcPredistortionEntry::kMinEncodedSize);
                   if (s.isFatal()) return;
                   r.readVectorUid(uids, s);
               });
}

void AdcPredistortionMeasData::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    for (const CascadeUids& cascade : cascades) cascade.writeFields(w, s);
                    writeElements(entries, w, s);
                    w.writeVectorUid(uids, s);
                });
}

}  // namespace CalDataC
