#include <caldatac/partition.h>

namespace CalDataC {

using qvapal::tStatus;

// ---------------------------------------------------------------------------
// ConfigData

void ConfigData::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void ConfigData::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void ConfigData::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    dataInstance = reader.readU8(status);
    if (status.isNotFatal()) secondByte = reader.readU8(status);
    if (status.isNotFatal()) reader.readString(bytes, status);
    if (status.isNotFatal()) uid.readFields(reader, status);
    finishRead(status);
}

void ConfigData::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    writer.writeU8(dataInstance, status);
    writer.writeU8(secondByte, status);
    writer.writeString(bytes, status);
    uid.writeFields(writer, status);
}

// ---------------------------------------------------------------------------
// ConfigDataGroupElement

void ConfigDataGroupElement::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void ConfigDataGroupElement::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void ConfigDataGroupElement::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readString(className, status);
    if (status.isFatal()) return;
    readElements(entries, reader, status, ConfigData::kMinEncodedSize);
    if (status.isFatal()) return;
    readTrailingBytes(trailingBytes, reader, status);
    finishRead(status);
}

void ConfigDataGroupElement::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeString(className, status);
    if (status.isFatal()) return;
    writeElements(entries, writer, status);
    writeTrailingBytes(trailingBytes, writer, status);
}

// ---------------------------------------------------------------------------
// Partition

const RevisionPolicy Partition::kRevisionPolicy = singleRevision(kCurrentRevision, "CalDataC/Partition");

void Partition::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void Partition::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void Partition::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    // The partition reads its header fields before the revision checks.
    revisionInfo.readFields(reader, status);
    if (status.isNotFatal()) header.id = reader.readU32(status);
    if (status.isNotFatal()) reader.readString(header.pathText, status);
    if (status.isNotFatal()) reader.readString(header.descriptorText, status);
    if (status.code != tDataReader::kEndOfDataWarning) {
        if (status.isFatal() || !revisionInfo.checkForRead(*this, kRevisionPolicy, status)) return;
        readElements(groups, reader, status, ConfigDataGroupElement::kMinEncodedSize);
        if (status.isFatal()) return;
        readTrailingBytes(trailingBytes, reader, status);
    }
    finishRead(status);
}

void Partition::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    revisionInfo.writeForRecord(*this, kRevisionPolicy, writer, status);
    writer.writeU32(header.id, status);
    writer.writeString(header.pathText, status);
    writer.writeString(header.descriptorText, status);
    if (status.isFatal()) return;
    writeElements(groups, writer, status);
    writeTrailingBytes(trailingBytes, writer, status);
}

}  // namespace CalDataC
