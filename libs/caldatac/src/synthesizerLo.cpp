#include <caldatac/synthesizerLo.h>

namespace CalDataC {

using qvapal::tStatus;

// ---------------------------------------------------------------------------
// LoInPowerConfigTable

void LoInPowerEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) reader.readMatrixF64(matrix, status);
    if (status.isNotFatal()) reader.readVectorF64(more.values, status);
    if (status.isNotFatal()) reader.readMatrixF32(more.matrix, status);
}

void LoInPowerEntry::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(value, status);
    writer.writeMatrixF64(matrix, status);
    writer.writeVectorF64(more.values, status);
    writer.writeMatrixF32(more.matrix, status);
}

void LoInPowerTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorU32(ids, status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isFatal()) return;
    // Each inner list takes at least its own count.
    reader.readVectorOf(
        entryLists, 4,
        [](std::vector<LoInPowerEntry>& entries, tDataReader& r, tStatus& s) {
            readElements(entries, r, s, LoInPowerEntry::kMinEncodedSize);
        },
        status);
}

void LoInPowerTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorU32(ids, status);
    writer.writeVectorF64(values, status);
    writer.writeVectorOf(
        entryLists,
        [](const std::vector<LoInPowerEntry>& entries, tDataWriter& w, tStatus& s) { writeElements(entries, w, s); },
        status);
}

const RevisionPolicy LoInPowerConfigTable::kRevisionPolicy =
    singleRevision(LoInPowerConfigTable::kCurrentRevision, "CalDataC/LoInPowerConfigTable", 56);

void LoInPowerConfigTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void LoInPowerConfigTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void LoInPowerConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   table.readFields(r, s);
                   if (s.isNotFatal()) value = r.readF64(s);
                   if (s.isNotFatal()) timeStamp = r.readTimestamp(s);
               });
}

void LoInPowerConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    table.writeFields(w, s);
                    w.writeF64(value, s);
                    w.writeTimestamp(timeStamp, s);
                });
}

// ---------------------------------------------------------------------------
// LoInPowerSystemCal

void LoInPowerSystemCalData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
}

void LoInPowerSystemCalData::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timeStamp, status);
}

const RevisionPolicy LoInPowerSystemCal::kRevisionPolicy =
    singleRevision(LoInPowerSystemCal::kCurrentRevision, "CalDataC/LoInPowerSystemCal");

void LoInPowerSystemCal::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void LoInPowerSystemCal::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void LoInPowerSystemCal::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { data.readFields(r, s); });
}

void LoInPowerSystemCal::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { data.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// LoOutMeas

void CascadeInfo::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void CascadeInfo::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void CascadeInfo::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    id = reader.readI32(status);
    if (status.isNotFatal()) reader.readVectorI32(values, status);
    finishRead(status);
}

void CascadeInfo::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    writer.writeI32(id, status);
    writer.writeVectorI32(values, status);
}

void LoOutConfiguration::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void LoOutConfiguration::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void LoOutConfiguration::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    first = reader.readF64(status);
    for (std::vector<double>& list : lists) {
        if (status.isFatal()) return;
        reader.readVectorF64(list, status);
    }
    if (status.isNotFatal()) last = reader.readF64(status);
    finishRead(status);
}

void LoOutConfiguration::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    writer.writeF64(first, status);
    for (const std::vector<double>& list : lists) writer.writeVectorF64(list, status);
    writer.writeF64(last, status);
}

void LoOutConfigurationLists::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    for (std::vector<LoOutConfiguration>& list : lists) {
        if (status.isFatal()) return;
        readElements(list, reader, status, LoOutConfiguration::kMinEncodedSize);
    }
}

void LoOutConfigurationLists::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(value, status);
    for (const std::vector<LoOutConfiguration>& list : lists) writeElements(list, writer, status);
}

void LoOutTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void LoOutTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void LoOutTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    for (CascadeInfo& cascade : cascades) {
        if (status.isFatal()) return;
        cascade.readFields(reader, status);
    }
    if (status.isNotFatal()) configurations.readFields(reader, status);
    if (status.isNotFatal()) firstFlag = reader.readBool(status);
    if (status.isNotFatal()) secondFlag = reader.readBool(status);
    finishRead(status);
}

void LoOutTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    for (const CascadeInfo& cascade : cascades) cascade.writeFields(writer, status);
    configurations.writeFields(writer, status);
    writer.writeBool(firstFlag, status);
    writer.writeBool(secondFlag, status);
}

const RevisionPolicy LoOutMeas::kRevisionPolicy = singleRevision(LoOutMeas::kCurrentRevision, "CalDataC/LoOutMeas");

void LoOutMeas::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void LoOutMeas::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void LoOutMeas::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void LoOutMeas::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// LoPowerSensorMeas

void LoPowerSensorEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    frequency = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
    if (status.isNotFatal()) low = reader.readF64(status);
    if (status.isNotFatal()) high = reader.readF64(status);
}

void LoPowerSensorEntry::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(frequency, status);
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
    writer.writeF64(low, status);
    writer.writeF64(high, status);
}

void LoPowerSensorTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void LoPowerSensorTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void LoPowerSensorTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    cascade.id = reader.readI32(status);
    if (status.isNotFatal()) reader.readVectorI32(cascade.values, status);
    if (status.isNotFatal()) reader.readVectorF64(measurements.values, status);
    if (status.isNotFatal())
        readElements(measurements.entries, reader, status, LoPowerSensorEntry::kMinEncodedSize);
    finishRead(status);
}

void LoPowerSensorTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeI32(cascade.id, status);
    writer.writeVectorI32(cascade.values, status);
    writer.writeVectorF64(measurements.values, status);
    writeElements(measurements.entries, writer, status);
}

const RevisionPolicy LoPowerSensorMeas::kRevisionPolicy =
    singleRevision(LoPowerSensorMeas::kCurrentRevision, "CalDataC/LoPowerSensorMeas");

void LoPowerSensorMeas::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void LoPowerSensorMeas::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void LoPowerSensorMeas::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void LoPowerSensorMeas::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// RefClockMeas

void RefClockMeasTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void RefClockMeasTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void RefClockMeasTable::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    first = reader.readI32(status);
    if (status.isNotFatal()) second = reader.readI32(status);
    for (double& value : values) {
        if (status.isFatal()) break;
        value = reader.readF64(status);
    }
    finishRead(status);
}

void RefClockMeasTable::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    writer.writeI32(first, status);
    writer.writeI32(second, status);
    for (const double value : values) writer.writeF64(value, status);
}

const RevisionPolicy RefClockMeas::kRevisionPolicy =
    singleRevision(RefClockMeas::kCurrentRevision, "CalDataC/RefClockMeas");

void RefClockMeas::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void RefClockMeas::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void RefClockMeas::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void RefClockMeas::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

}  // namespace CalDataC
