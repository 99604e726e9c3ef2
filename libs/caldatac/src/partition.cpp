/*
 * Defines the Partition record, its ConfigData and ConfigDataGroupElement elements, and the
 * partition's own read and write code. Reading takes the revision info, then a header of a u32 id
 * and two strings. Unless the reader then reports end of data, it checks the revision and reads
 * the groups list and any trailing bytes. Writing emits the same order: revision info, header,
 * groups, trailing bytes.
 */
#include <caldatac/partition.h>

namespace CalDataC {

using qvapal::tStatus;

CALDATAC_DEFINE_ELEMENT(ConfigData)
CALDATAC_DEFINE_ELEMENT(ConfigDataGroupElement)

// ---------------------------------------------------------------------------
// Partition

const RevisionPolicy Partition::kRevisionPolicy = singleRevision(kCurrentRevision, "CalDataC/Partition");

void Partition::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void Partition::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void Partition::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    // The partition reads its header fields before the revision checks.
    revisionInfo.readFields(reader, status);
    // Each header read is guarded on isNotFatal, so after one read fails the later ones are
    // skipped and those header fields keep their earlier values.
    if (status.isNotFatal()) header.id = reader.readU32(status);
    if (status.isNotFatal()) reader.readString(header.pathText, status);
    if (status.isNotFatal()) reader.readString(header.descriptorText, status);
    // A kEndOfDataWarning at this point skips the revision check, groups and trailing bytes, so
    // the partition holds only the header, yet finishRead still runs.
    if (status.code != tDataReader::kEndOfDataWarning) {
        // The revision check follows the header, so the header is read for any revision; a failed
        // check returns without calling finishRead.
        if (status.isFatal() || !revisionInfo.checkForRead(*this, kRevisionPolicy, status)) return;
        readElements(groups, reader, status, minEncodedSize<ConfigDataGroupElement>());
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
    // Stops before the groups when the revision or header write failed, so no element data is
    // appended after a failed header.
    if (status.isFatal()) return;
    writeElements(groups, writer, status);
    writeTrailingBytes(trailingBytes, writer, status);
}

}  // namespace CalDataC
