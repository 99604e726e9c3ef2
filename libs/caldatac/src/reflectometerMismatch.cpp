#include <caldatac/reflectometerMismatch.h>

#include <type_traits>

namespace CalDataC {

using qvapal::tStatus;

// ---------------------------------------------------------------------------
// MismatchConfigTable

void MismatchConfigLevel4::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isNotFatal()) reader.readVectorComplexF64(complexValues, status);
}

void MismatchConfigLevel4::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(values, status);
    writer.writeVectorComplexF64(complexValues, status);
}

void MismatchConfigLevel3::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readString(text, status);
    if (status.isNotFatal()) readElements(entries, reader, status, MismatchConfigLevel4::kMinEncodedSize);
}

void MismatchConfigLevel3::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeString(text, status);
    writeElements(entries, writer, status);
}

void MismatchConfigLevel2::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isFatal()) return;
    readElements(entries, reader, status, MismatchConfigLevel3::kMinEncodedSize);
}

void MismatchConfigLevel2::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(value, status);
    writer.writeVectorF64(values, status);
    writeElements(entries, writer, status);
}

void MismatchConfigLevel1::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readString(text, status);
    if (status.isFatal()) return;
    readElements(entries, reader, status, MismatchConfigLevel2::kMinEncodedSize);
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) timestamp = reader.readTimestamp(status);
}

void MismatchConfigLevel1::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeString(text, status);
    writeElements(entries, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timestamp, status);
}

const RevisionPolicy MismatchConfigTable::kRevisionPolicy = singleRevision(1, "CalDataC/MismatchConfigTable");

void MismatchConfigTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void MismatchConfigTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void MismatchConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        readElements(entries, r, s, MismatchConfigLevel1::kMinEncodedSize);
    });
}

void MismatchConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeElements(entries, w, s); });
}

// ---------------------------------------------------------------------------
// Receiver and source mismatch records

void MismatchMeasClosing::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) first = reader.readU32(status);
    if (status.isNotFatal()) second = reader.readU32(status);
}

void MismatchMeasClosing::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(value, status);
    writer.writeU32(first, status);
    writer.writeU32(second, status);
}

void ReceiverMismatchSubEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
    if (status.isNotFatal()) reader.readVectorF64(third, status);
    if (status.isNotFatal()) reader.readVectorF64(fourth, status);
}

void ReceiverMismatchSubEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
    writer.writeVectorF64(third, status);
    writer.writeVectorF64(fourth, status);
}

void SourceMismatchSubEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
    if (status.isNotFatal()) reader.readVectorF64(third, status);
}

void SourceMismatchSubEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
    writer.writeVectorF64(third, status);
}

namespace {

template <class Entry>
void readMismatchMeasEntry(Entry& entry, tDataReader& reader, tStatus& status) {
    using SubEntry = typename decltype(entry.subEntries)::value_type;
    if (status.isFatal()) return;
    entry.value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(entry.values, status);
    if (status.isNotFatal()) readElements(entry.subEntries, reader, status, SubEntry::kMinEncodedSize);
}

template <class Entry>
void writeMismatchMeasEntry(const Entry& entry, tDataWriter& writer, tStatus& status) {
    writer.writeF64(entry.value, status);
    if (status.isFatal()) return;
    writer.writeVectorF64(entry.values, status);
    writeElements(entry.subEntries, writer, status);
}

// Both collection entries; the source form has its text after the first
// list.
template <class Entry>
void readCollectEntry(Entry& entry, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    entry.value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(entry.values, status);
    if constexpr (std::is_same_v<Entry, SourceMismatchCollectEntry>) {
        if (status.isNotFatal()) reader.readString(entry.text, status);
    }
    if (status.isNotFatal()) entry.first = reader.readF64(status);
    if (status.isNotFatal()) entry.second = reader.readF64(status);
    if (status.isNotFatal()) entry.third = reader.readF64(status);
    if (status.isNotFatal()) entry.fourth = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(entry.firstList, status);
    if (status.isNotFatal()) reader.readVectorF64(entry.secondList, status);
    if (status.isNotFatal()) entry.last = reader.readF32(status);
}

template <class Entry>
void writeCollectEntry(const Entry& entry, tDataWriter& writer, tStatus& status) {
    writer.writeF64(entry.value, status);
    writer.writeVectorF64(entry.values, status);
    if constexpr (std::is_same_v<Entry, SourceMismatchCollectEntry>) writer.writeString(entry.text, status);
    writer.writeF64(entry.first, status);
    writer.writeF64(entry.second, status);
    writer.writeF64(entry.third, status);
    writer.writeF64(entry.fourth, status);
    writer.writeVectorF64(entry.firstList, status);
    writer.writeVectorF64(entry.secondList, status);
    writer.writeF32(entry.last, status);
}

}  // namespace

void ReceiverMismatchMeasEntry::readFields(tDataReader& reader, tStatus& status) {
    readMismatchMeasEntry(*this, reader, status);
}

void ReceiverMismatchMeasEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writeMismatchMeasEntry(*this, writer, status);
}

void SourceMismatchMeasEntry::readFields(tDataReader& reader, tStatus& status) {
    readMismatchMeasEntry(*this, reader, status);
}

void SourceMismatchMeasEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writeMismatchMeasEntry(*this, writer, status);
}

void ReceiverMismatchCollectEntry::readFields(tDataReader& reader, tStatus& status) {
    readCollectEntry(*this, reader, status);
}

void ReceiverMismatchCollectEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writeCollectEntry(*this, writer, status);
}

void SourceMismatchCollectEntry::readFields(tDataReader& reader, tStatus& status) {
    readCollectEntry(*this, reader, status);
}

void SourceMismatchCollectEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writeCollectEntry(*this, writer, status);
}

const RevisionPolicy ReceiverMismatchMeasTable::kRevisionPolicy =
    singleRevision(1, "CalDataC/ReceiverMismatchMeasTable", 58);

void ReceiverMismatchMeasTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void ReceiverMismatchMeasTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void ReceiverMismatchMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        firstUids.readFields(r, s);
        if (s.isFatal()) return;
        secondUids.readFields(r, s);
        if (s.isFatal()) return;
        thirdUids.readFields(r, s);
        if (s.isFatal()) return;
        readElements(entries, r, s, ReceiverMismatchMeasEntry::kMinEncodedSize);
        if (s.isFatal()) return;
        closing.readFields(r, s);
    });
}

void ReceiverMismatchMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    firstUids.writeFields(w, s);
                    secondUids.writeFields(w, s);
                    thirdUids.writeFields(w, s);
                    writeElements(entries, w, s);
                    closing.writeFields(w, s);
                });
}

const RevisionPolicy SourceMismatchMeasTable::kRevisionPolicy =
    singleRevision(1, "CalDataC/SourceMismatchMeasTable", 57);

void SourceMismatchMeasTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void SourceMismatchMeasTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void SourceMismatchMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        firstUids.readFields(r, s);
        if (s.isFatal()) return;
        secondUids.readFields(r, s);
        if (s.isFatal()) return;
        readElements(entries, r, s, SourceMismatchMeasEntry::kMinEncodedSize);
        if (s.isFatal()) return;
        closing.readFields(r, s);
    });
}

void SourceMismatchMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    firstUids.writeFields(w, s);
                    secondUids.writeFields(w, s);
                    writeElements(entries, w, s);
                    closing.writeFields(w, s);
                });
}

const RevisionPolicy ReceiverMismatchCollectConfigTable::kRevisionPolicy =
    singleRevision(1, "CalDataC/ReceiverMismatchCollectConfigTable", 55);

void ReceiverMismatchCollectConfigTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void ReceiverMismatchCollectConfigTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void ReceiverMismatchCollectConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        readElements(entries, r, s, ReceiverMismatchCollectEntry::kMinEncodedSize);
        if (s.isFatal()) return;
        timestamp = r.readTimestamp(s);
    });
}

void ReceiverMismatchCollectConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeElements(entries, w, s);
                    w.writeTimestamp(timestamp, s);
                });
}

const RevisionPolicy SourceMismatchCollectConfigTable::kRevisionPolicy =
    singleRevision(1, "CalDataC/SourceMismatchCollectConfigTable", 55);

void SourceMismatchCollectConfigTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void SourceMismatchCollectConfigTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void SourceMismatchCollectConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        readElements(entries, r, s, SourceMismatchCollectEntry::kMinEncodedSize);
        if (s.isFatal()) return;
        timestamp = r.readTimestamp(s);
    });
}

void SourceMismatchCollectConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeElements(entries, w, s);
                    w.writeTimestamp(timestamp, s);
                });
}

// ---------------------------------------------------------------------------
// SParamsConfigTableSParamsConfigTable

void SParamsConfigTableData::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void SParamsConfigTableData::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void SParamsConfigTableData::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    for (double& value : values) {
        if (status.isFatal()) break;
        value = reader.readF64(status);
    }
    finishRead(status);
}

void SParamsConfigTableData::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    for (const double value : values) writer.writeF64(value, status);
}

void SParamsConfigTableResponse::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void SParamsConfigTableResponse::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void SParamsConfigTableResponse::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isNotFatal()) readElementMatrix(data, reader, status, SParamsConfigTableData::kEncodedSize);
    finishRead(status);
}

void SParamsConfigTableResponse::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(values, status);
    if (status.isNotFatal()) writeElementMatrix(data, writer, status);
}

void SParamsConfigTableBand::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void SParamsConfigTableBand::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void SParamsConfigTableBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorU32(values, status);
    if (status.isNotFatal()) reader.readMatrixF64(matrix, status);
    if (status.isNotFatal()) response.readFields(reader, status);
    finishRead(status);
}

void SParamsConfigTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeF64(value, status);
    if (status.isFatal()) return;
    writer.writeVectorU32(values, status);
    writer.writeMatrixF64(matrix, status);
    response.writeFields(writer, status);
}

void SParamsConfigTableBody::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorU32(values, status);
    if (status.isFatal()) return;
    readElements(bands, reader, status, SParamsConfigTableBand::kMinEncodedSize);
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isFatal()) return;
    timestamp = reader.readTimestamp(status);
    if (status.isNotFatal()) reader.readMatrixF64(matrix, status);
}

void SParamsConfigTableBody::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorU32(values, status);
    if (status.isNotFatal()) writeElements(bands, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timestamp, status);
    writer.writeMatrixF64(matrix, status);
}

const RevisionPolicy SParamsConfigTableSParamsConfigTable::kRevisionPolicy =
    singleRevision(1, "CalDataC/SParamsConfigTableSParamsConfigTable");

void SParamsConfigTableSParamsConfigTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void SParamsConfigTableSParamsConfigTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void SParamsConfigTableSParamsConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { body.readFields(r, s); });
}

void SParamsConfigTableSParamsConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { body.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// Reflectometer gain calibration

void ReflectometerGainCalCoefficientSet::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isNotFatal()) reader.readVectorComplexF64(firstComplex, status);
    if (status.isNotFatal()) reader.readVectorComplexF64(secondComplex, status);
}

void ReflectometerGainCalCoefficientSet::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(values, status);
    writer.writeVectorComplexF64(firstComplex, status);
    writer.writeVectorComplexF64(secondComplex, status);
}

void ReflectometerGainCalCoefficientEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal()) readElements(sets, reader, status, ReflectometerGainCalCoefficientSet::kMinEncodedSize);
}

void ReflectometerGainCalCoefficientEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(value, status);
    writer.writeVectorF64(values, status);
    writeElements(sets, writer, status);
}

void ReflectometerGainCalCoefficientGroup::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElements(entries, reader, status, ReflectometerGainCalCoefficientEntry::kMinEncodedSize);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) timestamp = reader.readTimestamp(status);
}

void ReflectometerGainCalCoefficientGroup::writeFields(tDataWriter& writer, tStatus& status) const {
    writeElements(entries, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timestamp, status);
}

const RevisionPolicy ReflectometerGainCalCoefficients::kRevisionPolicy =
    singleRevision(1, "CalDataC/ReflectometerGainCalCoefficients");

void ReflectometerGainCalCoefficients::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void ReflectometerGainCalCoefficients::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void ReflectometerGainCalCoefficients::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        readElements(groups, r, s, ReflectometerGainCalCoefficientGroup::kMinEncodedSize);
    });
}

void ReflectometerGainCalCoefficients::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeElements(groups, w, s); });
}

void readReflectometerGainCalConfigTable(tDataReader& reader, ReflectometerGainCalConfigTable& table,
                                         tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorOf(table.points, ReflectometerGainCalConfigPoint::kMinEncodedSize,
                        [](ReflectometerGainCalConfigPoint& point, tDataReader& r, tStatus& s) {
                            r.readVectorF64(point.values, s);
                            if (s.isNotFatal()) point.first = r.readF64(s);
                            if (s.isNotFatal()) point.second = r.readF64(s);
                        },
                        status);
    if (status.isNotFatal()) reader.readVectorI32(table.values, status);
}

void ReflectometerGainCalConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorOf(points,
                         [](const ReflectometerGainCalConfigPoint& point, tDataWriter& w, tStatus& s) {
                             w.writeVectorF64(point.values, s);
                             w.writeF64(point.first, s);
                             w.writeF64(point.second, s);
                         },
                         status);
    writer.writeVectorI32(values, status);
}

void ReflectometerGainCalConfigEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal()) {
        reader.readVectorOf(tables, ReflectometerGainCalConfigTable::kMinEncodedSize,
                            [](ReflectometerGainCalConfigTable& table, tDataReader& r, tStatus& s) {
                                readReflectometerGainCalConfigTable(r, table, s);
                            },
                            status);
    }
}

void ReflectometerGainCalConfigEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(value, status);
    writer.writeVectorF64(values, status);
    writeElements(tables, writer, status);
}

const RevisionPolicy ReflectometerGainCalConfig::kRevisionPolicy =
    singleRevision(1, "CalDataC/ReflectometerGainCalConfig", 58);

void ReflectometerGainCalConfig::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void ReflectometerGainCalConfig::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void ReflectometerGainCalConfig::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        uids.readFields(r, s);
        if (s.isFatal()) return;
        r.readString(text, s);
        if (s.isFatal()) return;
        readElements(entries, r, s, ReflectometerGainCalConfigEntry::kMinEncodedSize);
        if (s.isFatal()) return;
        value = r.readF32(s);
        if (s.isFatal()) return;
        timestamp = r.readTimestamp(s);
    });
}

void ReflectometerGainCalConfig::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    uids.writeFields(w, s);
                    w.writeString(text, s);
                    writeElements(entries, w, s);
                    w.writeF32(value, s);
                    w.writeTimestamp(timestamp, s);
                });
}

void ReflectometerGainMeasLeading::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) first = reader.readU32(status);
    if (status.isNotFatal()) second = reader.readU32(status);
}

void ReflectometerGainMeasLeading::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(value, status);
    writer.writeU32(first, status);
    writer.writeU32(second, status);
}

void ReflectometerGainMeasEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal()) reader.readMatrixF64(firstMatrix, status);
    if (status.isNotFatal()) reader.readMatrixF64(secondMatrix, status);
}

void ReflectometerGainMeasEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(value, status);
    writer.writeVectorF64(values, status);
    writer.writeMatrixF64(firstMatrix, status);
    writer.writeMatrixF64(secondMatrix, status);
}

const RevisionPolicy ReflectometerGainMeasTable::kRevisionPolicy =
    singleRevision(1, "CalDataC/ReflectometerGainMeasTable", 57);

void ReflectometerGainMeasTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void ReflectometerGainMeasTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void ReflectometerGainMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        firstUids.readFields(r, s);
        if (s.isFatal()) return;
        secondUids.readFields(r, s);
        if (s.isFatal()) return;
        leading.readFields(r, s);
        if (s.isFatal()) return;
        readElements(entries, r, s, ReflectometerGainMeasEntry::kMinEncodedSize);
    });
}

void ReflectometerGainMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    firstUids.writeFields(w, s);
                    secondUids.writeFields(w, s);
                    leading.writeFields(w, s);
                    writeElements(entries, w, s);
                });
}

}  // namespace CalDataC
