#include <caldatac/reflectometer.h>

namespace CalDataC {

using qvapal::tStatus;

namespace {

void readComplex(std::complex<double>& value, tDataReader& reader, tStatus& status) {
    value = reader.readComplexF64(status);
}

void writeComplex(const std::complex<double>& value, tDataWriter& writer, tStatus& status) {
    writer.writeComplexF64(value, status);
}

// The three measurement tables share one stream layout; only the entry type
// of the two-port table differs in memory.
template <class Entry>
void readMeasBody(CascadeUids& firstUids, CascadeUids& secondUids, std::vector<Entry>& entries,
                  ReflectometerCalMeasClosing& closing, qv::cmn::AbsTime& timestamp, tDataReader& reader,
                  tStatus& status) {
    firstUids.readFields(reader, status);
    if (status.isFatal()) return;
    secondUids.readFields(reader, status);
    if (status.isFatal()) return;
    readElements(entries, reader, status, Entry::kMinEncodedSize);
    if (status.isFatal()) return;
    closing.readFields(reader, status);
    if (status.isFatal()) return;
    timestamp = reader.readTimestamp(status);
}

template <class Entry>
void writeMeasBody(const CascadeUids& firstUids, const CascadeUids& secondUids, const std::vector<Entry>& entries,
                   const ReflectometerCalMeasClosing& closing, const qv::cmn::AbsTime& timestamp,
                   tDataWriter& writer, tStatus& status) {
    firstUids.writeFields(writer, status);
    secondUids.writeFields(writer, status);
    writeElements(entries, writer, status);
    closing.writeFields(writer, status);
    writer.writeTimestamp(timestamp, status);
}

}  // namespace

// ---------------------------------------------------------------------------
// Measurement tables

void ReflectometerCalMeasEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
    if (status.isNotFatal()) reader.readVectorF64(third, status);
    if (status.isNotFatal()) reader.readVectorF64(fourth, status);
}

void ReflectometerCalMeasEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(value, status);
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
    writer.writeVectorF64(third, status);
    writer.writeVectorF64(fourth, status);
}

void ReflectometerCalMeasClosing::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) first = reader.readU32(status);
    if (status.isNotFatal()) second = reader.readU32(status);
}

void ReflectometerCalMeasClosing::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(value, status);
    writer.writeU32(first, status);
    writer.writeU32(second, status);
}

void TwoPortReflectometerCalMeasTableReceiverCascadeStates::deserialize(tDataReader& reader) {
    deserializeFields(*this, reader);
}

void TwoPortReflectometerCalMeasTableReceiverCascadeStates::serialize(tDataWriter& writer) const {
    serializeFields(*this, writer);
}

void TwoPortReflectometerCalMeasTableReceiverCascadeStates::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
    finishRead(status);
}

void TwoPortReflectometerCalMeasTableReceiverCascadeStates::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
}

void TwoPortReflectometerCalMeasEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
    if (status.isNotFatal()) firstStates.readFields(reader, status);
    if (status.isNotFatal()) secondStates.readFields(reader, status);
}

void TwoPortReflectometerCalMeasEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(value, status);
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
    firstStates.writeFields(writer, status);
    secondStates.writeFields(writer, status);
}

const RevisionPolicy AbsoluteReflectometerCalMeasTable::kRevisionPolicy =
    singleRevision(1, "CalDataC/AbsoluteReflectometerCalMeasTable", 58);

void AbsoluteReflectometerCalMeasTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void AbsoluteReflectometerCalMeasTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void AbsoluteReflectometerCalMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        readMeasBody(firstUids, secondUids, entries, closing, timestamp, r, s);
    });
}

void AbsoluteReflectometerCalMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeMeasBody(firstUids, secondUids, entries, closing, timestamp, w, s);
                });
}

const RevisionPolicy RelativeReflectometerCalMeasTable::kRevisionPolicy =
    singleRevision(1, "CalDataC/RelativeReflectometerCalMeasTable", 58);

void RelativeReflectometerCalMeasTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void RelativeReflectometerCalMeasTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void RelativeReflectometerCalMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        readMeasBody(firstUids, secondUids, entries, closing, timestamp, r, s);
    });
}

void RelativeReflectometerCalMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeMeasBody(firstUids, secondUids, entries, closing, timestamp, w, s);
                });
}

const RevisionPolicy TwoPortReflectometerCalMeasTable::kRevisionPolicy =
    singleRevision(1, "CalDataC/TwoPortReflectometerCalMeasTable", 58);

void TwoPortReflectometerCalMeasTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void TwoPortReflectometerCalMeasTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void TwoPortReflectometerCalMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        readMeasBody(firstUids, secondUids, entries, closing, timestamp, r, s);
    });
}

void TwoPortReflectometerCalMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeMeasBody(firstUids, secondUids, entries, closing, timestamp, w, s);
                });
}

// ---------------------------------------------------------------------------
// Configuration tables

void AbsoluteReflectometerCalConfigMatrices::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readMatrixComplexF64(firstComplex, status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal()) reader.readMatrixComplexF64(secondComplex, status);
    if (status.isNotFatal()) reader.readMatrixF64(firstReal, status);
    if (status.isNotFatal()) reader.readMatrixF64(secondReal, status);
}

void AbsoluteReflectometerCalConfigMatrices::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeMatrixComplexF64(firstComplex, status);
    writer.writeVectorF64(values, status);
    writer.writeMatrixComplexF64(secondComplex, status);
    writer.writeMatrixF64(firstReal, status);
    writer.writeMatrixF64(secondReal, status);
}

void AbsoluteReflectometerCalConfigEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal()) matrices.readFields(reader, status);
}

void AbsoluteReflectometerCalConfigEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(value, status);
    writer.writeVectorF64(values, status);
    matrices.writeFields(writer, status);
}

void RelativeReflectometerCalConfigBandItem::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readString(text, status);
    if (status.isNotFatal()) reader.readMatrixComplexF64(complexMatrix, status);
    if (status.isNotFatal()) reader.readVectorComplexF64(complexValues, status);
    if (status.isNotFatal()) reader.readMatrixF64(firstReal, status);
    if (status.isNotFatal()) reader.readMatrixF64(secondReal, status);
}

void RelativeReflectometerCalConfigBandItem::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeString(text, status);
    writer.writeMatrixComplexF64(complexMatrix, status);
    writer.writeVectorComplexF64(complexValues, status);
    writer.writeMatrixF64(firstReal, status);
    writer.writeMatrixF64(secondReal, status);
}

void RelativeReflectometerCalConfigTableBand::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void RelativeReflectometerCalConfigTableBand::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void RelativeReflectometerCalConfigTableBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal()) readElements(items, reader, status, RelativeReflectometerCalConfigBandItem::kMinEncodedSize);
    finishRead(status);
}

void RelativeReflectometerCalConfigTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeF64(value, status);
    writer.writeVectorF64(values, status);
    writeElements(items, writer, status);
}

namespace {

// The absolute and the relative configuration tables share their outer
// layout and differ in the entries of their list.
template <class Entry>
void readConfigBody(CascadeUids& uids, qvapal::tBasicString& text, std::vector<Entry>& entries, float& value,
                    qv::cmn::AbsTime& timestamp, tDataReader& reader, tStatus& status) {
    uids.readFields(reader, status);
    if (status.isFatal()) return;
    reader.readString(text, status);
    if (status.isFatal()) return;
    readElements(entries, reader, status, Entry::kMinEncodedSize);
    if (status.isFatal()) return;
    value = reader.readF32(status);
    if (status.isFatal()) return;
    timestamp = reader.readTimestamp(status);
}

template <class Entry>
void writeConfigBody(const CascadeUids& uids, const qvapal::tBasicString& text, const std::vector<Entry>& entries,
                     float value, const qv::cmn::AbsTime& timestamp, tDataWriter& writer, tStatus& status) {
    uids.writeFields(writer, status);
    writer.writeString(text, status);
    writeElements(entries, writer, status);
    writer.writeF32(value, status);
    writer.writeTimestamp(timestamp, status);
}

}  // namespace

const RevisionPolicy AbsoluteReflectometerCalConfigTable::kRevisionPolicy =
    singleRevision(1, "CalDataC/AbsoluteReflectometerCalConfigTable", 58);

void AbsoluteReflectometerCalConfigTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void AbsoluteReflectometerCalConfigTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void AbsoluteReflectometerCalConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { readConfigBody(uids, text, entries, value, timestamp, r, s); });
}

void AbsoluteReflectometerCalConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeConfigBody(uids, text, entries, value, timestamp, w, s); });
}

const RevisionPolicy RelativeReflectometerCalConfigTable::kRevisionPolicy =
    singleRevision(1, "CalDataC/RelativeReflectometerCalConfigTable", 58);

void RelativeReflectometerCalConfigTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void RelativeReflectometerCalConfigTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void RelativeReflectometerCalConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { readConfigBody(uids, text, bands, value, timestamp, r, s); });
}

void RelativeReflectometerCalConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeConfigBody(uids, text, bands, value, timestamp, w, s); });
}

void TwoPortReflectometerCalConfigGridCell::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorComplexF64(firstComplex, status);
    if (status.isNotFatal()) reader.readVectorComplexF64(secondComplex, status);
    if (status.isNotFatal()) reader.readMatrixF64(firstReal, status);
    if (status.isNotFatal()) reader.readMatrixF64(secondReal, status);
}

void TwoPortReflectometerCalConfigGridCell::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorComplexF64(firstComplex, status);
    writer.writeVectorComplexF64(secondComplex, status);
    writer.writeMatrixF64(firstReal, status);
    writer.writeMatrixF64(secondReal, status);
}

void TwoPortReflectometerCalConfigGridEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isFatal()) return;
    readElementMatrix(cells, reader, status, TwoPortReflectometerCalConfigGridCell::kMinEncodedSize);
}

void TwoPortReflectometerCalConfigGridEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(value, status);
    if (status.isFatal()) return;
    writer.writeVectorF64(values, status);
    if (status.isFatal()) return;
    writeElementMatrix(cells, writer, status);
}

const RevisionPolicy TwoPortReflectometerCalConfigTable::kRevisionPolicy =
    singleRevision(1, "CalDataC/TwoPortReflectometerCalConfigTable", 59);

void TwoPortReflectometerCalConfigTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void TwoPortReflectometerCalConfigTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void TwoPortReflectometerCalConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        readElements(uids, r, s, CascadeUids::kMinEncodedSize);
        if (s.isFatal()) return;
        r.readVectorString(texts, s);
        if (s.isFatal()) return;
        value = r.readF64(s);
        if (s.isFatal()) return;
        readElements(entries, r, s, TwoPortReflectometerCalConfigGridEntry::kMinEncodedSize);
        if (s.isFatal()) return;
        r.readVectorF64(values, s);
        if (s.isFatal()) return;
        timestamp = r.readTimestamp(s);
    });
}

void TwoPortReflectometerCalConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeElements(uids, w, s);
                    w.writeVectorString(texts, s);
                    w.writeF64(value, s);
                    writeElements(entries, w, s);
                    w.writeVectorF64(values, s);
                    w.writeTimestamp(timestamp, s);
                });
}

// ---------------------------------------------------------------------------
// Coefficient records

void AbsoluteReflectometerCalCoefficientEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal()) reader.readVectorComplexF64(complexValues, status);
}

void AbsoluteReflectometerCalCoefficientEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(value, status);
    writer.writeVectorF64(values, status);
    writer.writeVectorComplexF64(complexValues, status);
}

void AbsoluteReflectometerCalCoefficientSet::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElements(entries, reader, status, AbsoluteReflectometerCalCoefficientEntry::kMinEncodedSize);
    if (status.isFatal()) return;
    reader.readString(text, status);
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isFatal()) return;
    timestamp = reader.readTimestamp(status);
}

void AbsoluteReflectometerCalCoefficientSet::writeFields(tDataWriter& writer, tStatus& status) const {
    writeElements(entries, writer, status);
    writer.writeString(text, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timestamp, status);
}

const RevisionPolicy AbsoluteReflectometerCalCoefficients::kRevisionPolicy =
    singleRevision(1, "CalDataC/AbsoluteReflectometerCalCoefficients");

void AbsoluteReflectometerCalCoefficients::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void AbsoluteReflectometerCalCoefficients::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void AbsoluteReflectometerCalCoefficients::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        readElements(sets, r, s, AbsoluteReflectometerCalCoefficientSet::kMinEncodedSize);
    });
}

void AbsoluteReflectometerCalCoefficients::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeElements(sets, w, s); });
}

void RelativeReflectometerCalCoefficientTerm::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isFatal()) return;
    reader.readMatrixComplexF64(matrix, status);
    if (status.isFatal()) return;
    reader.read3DArrayOf(array, 16, readComplex, status);
}

void RelativeReflectometerCalCoefficientTerm::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(value, status);
    writer.writeVectorF64(values, status);
    writer.writeMatrixComplexF64(matrix, status);
    writer.write3DArrayOf(array, writeComplex, status);
}

void RelativeReflectometerCalCoefficientGroup::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readString(text, status);
    if (status.isFatal()) return;
    reader.readVectorString(texts, status);
    if (status.isFatal()) return;
    readElements(terms, reader, status, RelativeReflectometerCalCoefficientTerm::kMinEncodedSize);
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isFatal()) return;
    timestamp = reader.readTimestamp(status);
}

void RelativeReflectometerCalCoefficientGroup::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeString(text, status);
    writer.writeVectorString(texts, status);
    writeElements(terms, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timestamp, status);
}

const RevisionPolicy RelativeReflectometerCalCoefficients::kRevisionPolicy =
    singleRevision(1, "CalDataC/RelativeReflectometerCalCoefficients");

void RelativeReflectometerCalCoefficients::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void RelativeReflectometerCalCoefficients::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

// The frame of readRecord / writeRecord with the byte block moved to the
// front: nothing follows the groups.
void RelativeReflectometerCalCoefficients::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    revisionInfo.readFields(reader, status);
    if (status.isFatal() || !revisionInfo.checkForRead(*this, kRevisionPolicy, status)) return;
    readTrailingBytes(trailingBytes, reader, status);
    if (status.isNotFatal()) readElements(groups, reader, status, RelativeReflectometerCalCoefficientGroup::kMinEncodedSize);
    finishRead(status);
}

void RelativeReflectometerCalCoefficients::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    revisionInfo.writeForRecord(*this, kRevisionPolicy, writer, status);
    writeTrailingBytes(trailingBytes, writer, status);
    if (status.isNotFatal()) writeElements(groups, writer, status);
}

}  // namespace CalDataC
