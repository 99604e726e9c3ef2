#include <caldatac/reflectometerIq.h>

#include <algorithm>

namespace CalDataC {

using qvapal::tStatus;

// ---------------------------------------------------------------------------
// IqDcOffsetScalarCalDataStructure

namespace {

template <class Point>
void readDcOffsetPoint(Point& point, tDataReader& reader, tStatus& status) {
    point.value = reader.readF64(status);
    for (double& value : point.values) {
        if (status.isFatal()) return;
        value = reader.readF64(status);
    }
}

template <class Entry>
void readDcOffsetEntry(Entry& entry, tDataReader& reader, tStatus& status) {
    using Point = typename decltype(entry.points)::value_type;
    reader.readVectorF64(entry.values, status);
    if (status.isFatal()) return;
    reader.readVectorOf(entry.points, Point::kEncodedSize, readDcOffsetPoint<Point>, status);
}

void writeDcOffsetPoint(const IqDcOffsetPoint& point, tDataWriter& writer, tStatus& status) {
    writer.writeF64(point.value, status);
    for (const double value : point.values) writer.writeF64(value, status);
}

void writeDcOffsetEntry(const IqDcOffsetEntry& entry, tDataWriter& writer, tStatus& status) {
    writer.writeVectorF64(entry.values, status);
    if (status.isNotFatal()) writer.writeVectorOf(entry.points, writeDcOffsetPoint, status);
}

}  // namespace

void convertDcOffsetEntry(IqDcOffsetEntry& target, const IqDcOffsetEntryRevision2& source) {
    target.values = source.values;
    target.points.resize(source.points.size());
    for (std::size_t i = 0; i < source.points.size(); ++i) {
        IqDcOffsetPoint& to = target.points[i];
        const IqDcOffsetPointRevision2& from = source.points[i];
        to.value = from.value;
        std::copy(from.values.begin(), from.values.end(), to.values.begin());
        std::fill(to.values.begin() + from.values.size(), to.values.end(), 0.0);
    }
}

// Reads revisions 2 and 3; checks on lines 38 and 39, writes on line 75.
const RevisionPolicy IqDcOffsetScalarCalDataStructure::kRevisionPolicy =
    RevisionPolicy{2, 3, 3, 3, 3, 3, "CalDataC/IqDcOffsetScalarCalDataStructure", 38, 39, 75};

void IqDcOffsetScalarCalDataStructure::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void IqDcOffsetScalarCalDataStructure::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void IqDcOffsetScalarCalDataStructure::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        r.readVectorU32(values, s);
        if (revisionInfo.revision == 2) {
            // The old layout, converted: the record only ever holds revision-3
            // entries. Entries a short stream left unread stay empty.
            std::vector<IqDcOffsetEntryRevision2> old;
            if (s.isNotFatal())
                r.readVectorOf(old, IqDcOffsetEntryRevision2::kMinEncodedSize,
                               readDcOffsetEntry<IqDcOffsetEntryRevision2>, s);
            entries.resize(old.size());
            for (std::size_t i = 0; i < old.size(); ++i) convertDcOffsetEntry(entries[i], old[i]);
        } else {
            if (s.isFatal()) return;
            r.readVectorOf(entries, IqDcOffsetEntry::kMinEncodedSize, readDcOffsetEntry<IqDcOffsetEntry>, s);
        }
        if (s.isFatal()) return;
        value = r.readF64(s);
        if (s.isFatal()) return;
        timestamp = r.readTimestamp(s);
    });
}

void IqDcOffsetScalarCalDataStructure::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeVectorU32(values, s);
                    if (s.isNotFatal()) w.writeVectorOf(entries, writeDcOffsetEntry, s);
                    w.writeF64(value, s);
                    w.writeTimestamp(timestamp, s);
                });
}

// ---------------------------------------------------------------------------
// IqImpairmentsConfigTableIqImpairmentsConfigTable

void IqImpairmentsConfigTableQCorrections::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void IqImpairmentsConfigTableQCorrections::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void IqImpairmentsConfigTableQCorrections::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readF64(status);
    if (status.isNotFatal()) third = reader.readF64(status);
    finishRead(status);
}

void IqImpairmentsConfigTableQCorrections::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    writer.writeF64(first, status);
    writer.writeF64(second, status);
    writer.writeF64(third, status);
}

void IqImpairmentsConfigTableResponseCell::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(firstList, status);
    if (status.isNotFatal()) reader.readVectorF64(secondList, status);
}

void IqImpairmentsConfigTableResponseCell::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(first, status);
    writer.writeF64(second, status);
    writer.writeVectorF64(firstList, status);
    writer.writeVectorF64(secondList, status);
}

void IqImpairmentsConfigTableResponse::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void IqImpairmentsConfigTableResponse::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void IqImpairmentsConfigTableResponse::readFields(tDataReader& reader, tStatus& status) {
    using Corrections = std::vector<IqImpairmentsConfigTableQCorrections>;
    if (status.isFatal()) return;
    first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readF64(status);
    if (status.isNotFatal()) third = reader.readF64(status);
    if (status.isNotFatal()) {
        // A cell is a correction list: at least its count.
        reader.readMatrixOf(corrections, 4,
                            [](Corrections& cell, tDataReader& r, tStatus& s) {
                                readElements(cell, r, s, IqImpairmentsConfigTableQCorrections::kEncodedSize);
                            },
                            status);
    }
    if (status.isNotFatal()) readElementMatrix(cells, reader, status, IqImpairmentsConfigTableResponseCell::kMinEncodedSize);
    finishRead(status);
}

void IqImpairmentsConfigTableResponse::writeFields(tDataWriter& writer, tStatus& status) const {
    using Corrections = std::vector<IqImpairmentsConfigTableQCorrections>;
    if (status.isFatal()) return;
    writer.writeF64(first, status);
    writer.writeF64(second, status);
    writer.writeF64(third, status);
    if (status.isFatal()) return;
    writer.writeMatrixOf(
        corrections, [](const Corrections& cell, tDataWriter& w, tStatus& s) { writeElements(cell, w, s); }, status);
    if (status.isNotFatal()) writeElementMatrix(cells, writer, status);
}

void IqImpairmentsConfigTableFilterTriple::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readI32(status);
    if (status.isNotFatal()) third = reader.readF64(status);
}

void IqImpairmentsConfigTableFilterTriple::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(first, status);
    writer.writeI32(second, status);
    writer.writeF64(third, status);
}

void IqImpairmentsConfigTableFilterParameters::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void IqImpairmentsConfigTableFilterParameters::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void IqImpairmentsConfigTableFilterParameters::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) firstTriple.readFields(reader, status);
    if (status.isNotFatal()) secondTriple.readFields(reader, status);
    finishRead(status);
}

void IqImpairmentsConfigTableFilterParameters::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    writer.writeF64(value, status);
    firstTriple.writeFields(writer, status);
    secondTriple.writeFields(writer, status);
}

void IqImpairmentsConfigTableMeasurmentParameter::deserialize(tDataReader& reader) {
    deserializeFields(*this, reader);
}

void IqImpairmentsConfigTableMeasurmentParameter::serialize(tDataWriter& writer) const {
    serializeFields(*this, writer);
}

void IqImpairmentsConfigTableMeasurmentParameter::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    count = reader.readU32(status);
    if (status.isNotFatal()) first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readF64(status);
    if (status.isNotFatal()) third = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    finishRead(status);
}

void IqImpairmentsConfigTableMeasurmentParameter::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeU32(count, status);
    writer.writeF64(first, status);
    writer.writeF64(second, status);
    writer.writeF64(third, status);
    if (status.isNotFatal()) writer.writeVectorF64(values, status);
}

void Settings::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void Settings::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void Settings::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
    if (status.isNotFatal()) reader.readVectorF64(third, status);
    if (status.isNotFatal()) reader.readVectorF64(fourth, status);
    finishRead(status);
}

void Settings::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
    writer.writeVectorF64(third, status);
    writer.writeVectorF64(fourth, status);
}

void IqImpairmentsConfigTableBand::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void IqImpairmentsConfigTableBand::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void IqImpairmentsConfigTableBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    first = reader.readU32(status);
    if (status.isNotFatal()) second = reader.readU32(status);
    if (status.isNotFatal()) third = reader.readU32(status);
    if (status.isNotFatal()) readElements(settings, reader, status, Settings::kMinEncodedSize);
    if (status.isNotFatal()) measurementParameter.readFields(reader, status);
    if (status.isNotFatal()) filterParameters.readFields(reader, status);
    if (status.isNotFatal()) response.readFields(reader, status);
    finishRead(status);
}

void IqImpairmentsConfigTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeU32(first, status);
    writer.writeU32(second, status);
    writer.writeU32(third, status);
    if (status.isNotFatal()) writeElements(settings, writer, status);
    measurementParameter.writeFields(writer, status);
    filterParameters.writeFields(writer, status);
    response.writeFields(writer, status);
}

void IqImpairmentsConfigTableTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void IqImpairmentsConfigTableTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void IqImpairmentsConfigTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElements(bands, reader, status, IqImpairmentsConfigTableBand::kMinEncodedSize);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) timestamp = reader.readTimestamp(status);
    finishRead(status);
}

void IqImpairmentsConfigTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writeElements(bands, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timestamp, status);
}

const RevisionPolicy IqImpairmentsConfigTableIqImpairmentsConfigTable::kRevisionPolicy =
    singleRevision(1, "CalDataC/IqImpairmentsConfigTableIqImpairmentsConfigTable", 57);

void IqImpairmentsConfigTableIqImpairmentsConfigTable::deserialize(tDataReader& reader) {
    deserializeFields(*this, reader);
}

void IqImpairmentsConfigTableIqImpairmentsConfigTable::serialize(tDataWriter& writer) const {
    serializeFields(*this, writer);
}

void IqImpairmentsConfigTableIqImpairmentsConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        value = r.readU16(s);
        if (s.isNotFatal()) table.readFields(r, s);
    });
}

void IqImpairmentsConfigTableIqImpairmentsConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeU16(value, s);
                    table.writeFields(w, s);
                });
}

// ---------------------------------------------------------------------------
// IQ gain, AC gain and impedance

void IqGainPair::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
}

void IqGainPair::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(first, status);
    if (status.isNotFatal()) writer.writeVectorF64(second, status);
}

void IqGainConfigFields::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isNotFatal()) readElements(pairs, reader, status, IqGainPair::kMinEncodedSize);
}

void IqGainConfigFields::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(values, status);
    if (status.isNotFatal()) writeElements(pairs, writer, status);
}

const RevisionPolicy IqGainConfigTable::kRevisionPolicy = singleRevision(1, "CalDataC/IqGainConfigTable");

void IqGainConfigTable::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void IqGainConfigTable::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void IqGainConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { fields.readFields(r, s); });
}

void IqGainConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { fields.writeFields(w, s); });
}

void IqScalarSubEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isNotFatal()) first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readF64(status);
}

void IqScalarSubEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isNotFatal()) writer.writeVectorF64(values, status);
    writer.writeF64(first, status);
    writer.writeF64(second, status);
}

void IqScalarEntryLeading::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    first = reader.readF64(status);
    if (status.isNotFatal()) firstFlag = reader.readBool(status);
    if (status.isNotFatal()) second = reader.readF64(status);
    if (status.isNotFatal()) secondFlag = reader.readBool(status);
}

void IqScalarEntryLeading::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(first, status);
    writer.writeBool(firstFlag, status);
    writer.writeF64(second, status);
    writer.writeBool(secondFlag, status);
}

void IqScalarEntry::readFields(tDataReader& reader, tStatus& status) {
    leading.readFields(reader, status);
    if (status.isNotFatal()) readElements(subEntries, reader, status, IqScalarSubEntry::kMinEncodedSize);
}

void IqScalarEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    leading.writeFields(writer, status);
    if (status.isNotFatal()) writeElements(subEntries, writer, status);
}

void IqScalarCalFields::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorU32(values, status);
    if (status.isFatal()) return;
    readElements(entries, reader, status, IqScalarEntry::kMinEncodedSize);
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) timestamp = reader.readTimestamp(status);
}

void IqScalarCalFields::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorU32(values, status);
    if (status.isNotFatal()) writeElements(entries, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timestamp, status);
}

const RevisionPolicy IqAcGainScalarCalDataStructure::kRevisionPolicy =
    singleRevision(1, "CalDataC/IqAcGainScalarCalDataStructure");

void IqAcGainScalarCalDataStructure::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void IqAcGainScalarCalDataStructure::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void IqAcGainScalarCalDataStructure::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { fields.readFields(r, s); });
}

void IqAcGainScalarCalDataStructure::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { fields.writeFields(w, s); });
}

const RevisionPolicy IqImpedanceCalDataStructure::kRevisionPolicy =
    singleRevision(1, "CalDataC/IqImpedanceCalDataStructure");

void IqImpedanceCalDataStructure::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void IqImpedanceCalDataStructure::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void IqImpedanceCalDataStructure::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { fields.readFields(r, s); });
}

void IqImpedanceCalDataStructure::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { fields.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// Vertical ranges, configuration policy, ADC input-buffer data

void IqInVerticalRangeFields::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorBool(flags, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
    if (status.isNotFatal()) reader.readVectorF64(third, status);
}

void IqInVerticalRangeFields::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(first, status);
    if (status.isNotFatal()) writer.writeVectorBool(flags, status);
    writer.writeVectorF64(second, status);
    writer.writeVectorF64(third, status);
}

const RevisionPolicy IqInVerticalRange::kRevisionPolicy = singleRevision(2, "CalDataC/IqInVerticalRange");

void IqInVerticalRange::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void IqInVerticalRange::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void IqInVerticalRange::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { fields.readFields(r, s); });
}

void IqInVerticalRange::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { fields.writeFields(w, s); });
}

void IqOutVerticalRangeFields::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isNotFatal()) reader.readVectorBool(firstFlags, status);
    if (status.isNotFatal()) reader.readVectorBool(secondFlags, status);
    if (status.isNotFatal()) reader.readVectorU32(counts, status);
}

void IqOutVerticalRangeFields::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(values, status);
    if (status.isNotFatal()) writer.writeVectorBool(firstFlags, status);
    if (status.isNotFatal()) writer.writeVectorBool(secondFlags, status);
    writer.writeVectorU32(counts, status);
}

const RevisionPolicy IqOutVerticalRange::kRevisionPolicy = singleRevision(1, "CalDataC/IqOutVerticalRange");

void IqOutVerticalRange::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void IqOutVerticalRange::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void IqOutVerticalRange::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { fields.readFields(r, s); });
}

void IqOutVerticalRange::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { fields.writeFields(w, s); });
}

void IqConfigPolicyItem::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isNotFatal()) value = reader.readF64(status);
}

void IqConfigPolicyItem::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isNotFatal()) writer.writeVectorF64(values, status);
    writer.writeF64(value, status);
}

void IqConfigPolicyEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorU32(values, status);
    if (status.isNotFatal()) readElements(items, reader, status, IqConfigPolicyItem::kMinEncodedSize);
}

void IqConfigPolicyEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorU32(values, status);
    if (status.isNotFatal()) writeElements(items, writer, status);
}

const RevisionPolicy IqConfigPolicy::kRevisionPolicy = singleRevision(1, "CalDataC/IqConfigPolicy");

void IqConfigPolicy::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void IqConfigPolicy::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void IqConfigPolicy::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        readElements(entries, r, s, IqConfigPolicyEntry::kMinEncodedSize);
    });
}

void IqConfigPolicy::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeElements(entries, w, s); });
}

void IqAdcListPair::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
}

void IqAdcListPair::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(first, status);
    if (status.isNotFatal()) writer.writeVectorF64(second, status);
}

void IqAdcInputBufferValues::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readF64(status);
    if (status.isNotFatal()) third = reader.readF64(status);
    if (status.isNotFatal()) count = reader.readU32(status);
    if (status.isNotFatal()) byte = reader.readU8(status);
}

void IqAdcInputBufferValues::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(first, status);
    writer.writeF64(second, status);
    writer.writeF64(third, status);
    writer.writeU32(count, status);
    writer.writeU8(byte, status);
}

const RevisionPolicy IqAdcInputBufferMeasData::kRevisionPolicy =
    singleRevision(1, "CalDataC/IqAdcInputBufferMeasData", 57);

void IqAdcInputBufferMeasData::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void IqAdcInputBufferMeasData::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void IqAdcInputBufferMeasData::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status, [this](tDataReader& r, tStatus& s) {
        r.readVectorU32(counts, s);
        if (s.isNotFatal()) readElements(pairs, r, s, IqAdcListPair::kMinEncodedSize);
        if (s.isFatal()) return;
        r.readVectorF64(values, s);
        if (s.isFatal()) return;
        scalars.readFields(r, s);
    });
}

void IqAdcInputBufferMeasData::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeVectorU32(counts, s);
                    if (s.isNotFatal()) writeElements(pairs, w, s);
                    if (s.isNotFatal()) w.writeVectorF64(values, s);
                    scalars.writeFields(w, s);
                });
}

}  // namespace CalDataC
