#include <caldatac/gainTables.h>

namespace CalDataC {

using qvapal::tStatus;

// deserialize / serialize of a class: its field reader or writer under a
// fresh status, thrown when it ends negative.
#define CALDATAC_GAIN_THUNKS(Class)                                                       \
    void Class::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }    \
    void Class::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

// ===========================================================================
// Gain configuration tables

CALDATAC_DEFINE_ELEMENT(GainConfigTableFrequencyRange)
CALDATAC_DEFINE_ELEMENT(GainConfigTableData)
CALDATAC_DEFINE_ELEMENT(GainConfigTableResponse)
CALDATAC_DEFINE_ELEMENT(GainConfigTableGainSettings)
CALDATAC_DEFINE_ELEMENT(GainConfigTableBand)
CALDATAC_DEFINE_ELEMENT(GainConfigTableTable)
CALDATAC_DEFINE_RECORD(GainConfigTableGainConfigTable,
                       singleRevision(kCurrentRevision, "CalDataC/GainConfigTableGainConfigTable"))
CALDATAC_DEFINE_ELEMENT(GainConfigTablesResponses)
CALDATAC_DEFINE_ELEMENT(LoGainConfigTableBand)
CALDATAC_DEFINE_ELEMENT(RfGainConfigTableBand)
CALDATAC_DEFINE_ELEMENT(LoGainConfigTableTable)
CALDATAC_DEFINE_ELEMENT(RfGainConfigTableTable)
CALDATAC_DEFINE_RECORD(LoGainConfigTable, singleRevision(kCurrentRevision, "CalDataC/LoGainConfigTable"))
CALDATAC_DEFINE_RECORD(RfGainConfigTable, singleRevision(kCurrentRevision, "CalDataC/RfGainConfigTable"))

// ===========================================================================
// Gain measurement table

CALDATAC_DEFINE_ELEMENT(GainMeasTableAdditionalSettings)
CALDATAC_DEFINE_ELEMENT(GainMeasTableSettings)
CALDATAC_DEFINE_ELEMENT(GainMeasTableResponses)
CALDATAC_DEFINE_ELEMENT(GainMeasTableBand)
CALDATAC_DEFINE_ELEMENT(GainMeasTableTable)
CALDATAC_DEFINE_RECORD(GainMeasTable, singleRevision(kCurrentRevision, "CalDataC/GainMeasTable"))

// ===========================================================================
// RF output gain measurement tables

CALDATAC_GAIN_THUNKS(GainMeasTablesMeasurements)

void GainMeasTablesMeasurements::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readMatrixF64(first, status);
    if (status.isNotFatal()) reader.readMatrixF64(second, status);
    finishRead(status);
}

void GainMeasTablesMeasurements::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    writer.writeMatrixF64(first, status);
    writer.writeMatrixF64(second, status);
}

void readGainMeasTablesMeasurementsVector(tDataReader& reader, std::vector<GainMeasTablesMeasurements>& list,
                                          tStatus& status) {
    readElements(list, reader, status, GainMeasTablesMeasurements::kMinEncodedSize);
}

void writeGainMeasTablesMeasurementsVector(tDataWriter& writer, const std::vector<GainMeasTablesMeasurements>& list,
                                           tStatus& status) {
    writeElements(list, writer, status);
}

void readRfOutGainMeasTablePoint(RfOutGainMeasTablePoint& point, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    point.first = reader.readF64(status);
    if (status.isNotFatal()) point.second = reader.readF64(status);
    if (status.isNotFatal()) point.third = reader.readF64(status);
}

void writeRfOutGainMeasTablePoint(const RfOutGainMeasTablePoint& point, tDataWriter& writer, tStatus& status) {
    writer.writeF64(point.first, status);
    writer.writeF64(point.second, status);
    writer.writeF64(point.third, status);
}

void readRfOutGainMeasTableCascadeEntry(RfOutGainMeasTableCascadeEntry& entry, tDataReader& reader,
                                        tStatus& status) {
    if (status.isFatal()) return;
    entry.flag = reader.readBool(status);
    if (status.isNotFatal())
        reader.readVectorOf(entry.points, RfOutGainMeasTablePoint::kEncodedSize, readRfOutGainMeasTablePoint, status);
    if (status.isNotFatal()) entry.cascade.readFields(reader, status);
}

void writeRfOutGainMeasTableCascadeEntry(const RfOutGainMeasTableCascadeEntry& entry, tDataWriter& writer,
                                         tStatus& status) {
    writer.writeBool(entry.flag, status);
    writer.writeVectorOf(entry.points, writeRfOutGainMeasTablePoint, status);
    entry.cascade.writeFields(writer, status);
}

void readRfOutLfGainMeasTableRange(RfOutLfGainMeasTableRange& range, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    range.first = reader.readF64(status);
    if (status.isNotFatal()) range.second = reader.readF64(status);
}

void writeRfOutLfGainMeasTableRange(const RfOutLfGainMeasTableRange& range, tDataWriter& writer, tStatus& status) {
    writer.writeF64(range.first, status);
    writer.writeF64(range.second, status);
}

void readRfOutLfGainMeasTableCascadeEntry(RfOutLfGainMeasTableCascadeEntry& entry, tDataReader& reader,
                                          tStatus& status) {
    if (status.isFatal()) return;
    entry.flag = reader.readBool(status);
    if (status.isNotFatal()) readRfOutLfGainMeasTableRange(entry.range, reader, status);
    if (status.isNotFatal()) entry.cascade.readFields(reader, status);
}

void writeRfOutLfGainMeasTableCascadeEntry(const RfOutLfGainMeasTableCascadeEntry& entry, tDataWriter& writer,
                                           tStatus& status) {
    writer.writeBool(entry.flag, status);
    writeRfOutLfGainMeasTableRange(entry.range, writer, status);
    entry.cascade.writeFields(writer, status);
}

void readRfOutGainMeasTableGainState(RfOutGainMeasTableGainState& state, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(state.firstValues, status);
    if (status.isNotFatal()) state.value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(state.secondValues, status);
    if (status.isNotFatal()) state.flag = reader.readBool(status);
}

void writeRfOutGainMeasTableGainState(const RfOutGainMeasTableGainState& state, tDataWriter& writer,
                                      tStatus& status) {
    writer.writeVectorF64(state.firstValues, status);
    writer.writeF64(state.value, status);
    writer.writeVectorF64(state.secondValues, status);
    writer.writeBool(state.flag, status);
}

CALDATAC_GAIN_THUNKS(RfOutGainMeasTableGainStatesSubset)

void RfOutGainMeasTableGainStatesSubset::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorOf(states, RfOutGainMeasTableGainState::kMinEncodedSize, readRfOutGainMeasTableGainState,
                        status);
    if (status.isNotFatal()) index = reader.readI32(status);
    if (status.isNotFatal()) reader.readVectorF64(firstValues, status);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(secondValues, status);
    if (status.isNotFatal()) flag = reader.readBool(status);
    finishRead(status);
}

void RfOutGainMeasTableGainStatesSubset::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorOf(states, writeRfOutGainMeasTableGainState, status);
    writer.writeI32(index, status);
    writer.writeVectorF64(firstValues, status);
    writer.writeF64(value, status);
    writer.writeVectorF64(secondValues, status);
    writer.writeBool(flag, status);
}

namespace {

// RF output bands of both records: their leading f64 values, then the
// subsets, the f64 list and the measurements.
template <class Band>
void readRfOutBand(Band& band, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    for (double& leading : band.leadingValues) {
        leading = reader.readF64(status);
        if (status.isFatal()) return;
    }
    readElements(band.subsets, reader, status, RfOutGainMeasTableGainStatesSubset::kMinEncodedSize);
    if (status.isNotFatal()) reader.readVectorF64(band.values, status);
    if (status.isNotFatal()) readGainMeasTablesMeasurementsVector(reader, band.measurements, status);
    finishRead(status);
}

template <class Band>
void writeRfOutBand(const Band& band, tDataWriter& writer, tStatus& status) {
    if (status.isFatal()) return;
    for (const double leading : band.leadingValues) writer.writeF64(leading, status);
    writeElements(band.subsets, writer, status);
    writer.writeVectorF64(band.values, status);
    writeGainMeasTablesMeasurementsVector(writer, band.measurements, status);
}

}  // namespace

CALDATAC_GAIN_THUNKS(RfOutGainMeasTableBand)

void RfOutGainMeasTableBand::readFields(tDataReader& reader, tStatus& status) { readRfOutBand(*this, reader, status); }

void RfOutGainMeasTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRfOutBand(*this, writer, status);
}

CALDATAC_GAIN_THUNKS(RfOutLfGainMeasTableBand)

void RfOutLfGainMeasTableBand::readFields(tDataReader& reader, tStatus& status) {
    readRfOutBand(*this, reader, status);
}

void RfOutLfGainMeasTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRfOutBand(*this, writer, status);
}

CALDATAC_GAIN_THUNKS(RfOutGainMeasTableTable)

void RfOutGainMeasTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    firstCascade.readFields(reader, status);
    secondCascade.readFields(reader, status);
    if (status.isNotFatal())
        reader.readVectorOf(cascadeEntries, RfOutGainMeasTableCascadeEntry::kMinEncodedSize,
                            readRfOutGainMeasTableCascadeEntry, status);
    if (status.isNotFatal()) reader.readVectorU32(values, status);
    if (status.isNotFatal()) readElements(bands, reader, status, RfOutGainMeasTableBand::kMinEncodedSize);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) timestamp = reader.readTimestamp(status);
    if (status.isNotFatal()) reader.readMatrixF64(matrix, status);
    finishRead(status);
}

void RfOutGainMeasTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    firstCascade.writeFields(writer, status);
    secondCascade.writeFields(writer, status);
    writer.writeVectorOf(cascadeEntries, writeRfOutGainMeasTableCascadeEntry, status);
    writer.writeVectorU32(values, status);
    writeElements(bands, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timestamp, status);
    writer.writeMatrixF64(matrix, status);
}

const RevisionPolicy RfOutGainMeasTable::kRevisionPolicy =
    singleRevision(kCurrentRevision, "CalDataC/RfOutGainMeasTable");

CALDATAC_GAIN_THUNKS(RfOutGainMeasTable)

void RfOutGainMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void RfOutGainMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

CALDATAC_GAIN_THUNKS(RfOutLfGainMeasTableTable)

void RfOutLfGainMeasTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    firstCascade.readFields(reader, status);
    secondCascade.readFields(reader, status);
    if (status.isNotFatal())
        reader.readVectorOf(cascadeEntries, RfOutLfGainMeasTableCascadeEntry::kMinEncodedSize,
                            readRfOutLfGainMeasTableCascadeEntry, status);
    if (status.isNotFatal()) readElements(bands, reader, status, RfOutLfGainMeasTableBand::kMinEncodedSize);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) timestamp = reader.readTimestamp(status);
    if (status.isNotFatal()) reader.readMatrixF64(matrix, status);
    finishRead(status);
}

void RfOutLfGainMeasTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    firstCascade.writeFields(writer, status);
    secondCascade.writeFields(writer, status);
    writer.writeVectorOf(cascadeEntries, writeRfOutLfGainMeasTableCascadeEntry, status);
    writeElements(bands, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timestamp, status);
    writer.writeMatrixF64(matrix, status);
}

const RevisionPolicy RfOutLfGainMeasTable::kRevisionPolicy =
    singleRevision(kCurrentRevision, "CalDataC/RfOutLfGainMeasTable");

CALDATAC_GAIN_THUNKS(RfOutLfGainMeasTable)

void RfOutLfGainMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void RfOutLfGainMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

// ===========================================================================
// RF input gain measurement tables

void readRfInGainMeasTableCascadeEntry(RfInGainMeasTableCascadeEntry& entry, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    entry.cascade.readFields(reader, status);
    if (status.isNotFatal()) entry.flag = reader.readBool(status);
}

void writeRfInGainMeasTableCascadeEntry(const RfInGainMeasTableCascadeEntry& entry, tDataWriter& writer,
                                        tStatus& status) {
    entry.cascade.writeFields(writer, status);
    writer.writeBool(entry.flag, status);
}

void readRfInGainMeasTableGainState(RfInGainMeasTableGainState& state, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(state.values, status);
    if (status.isNotFatal()) state.flag = reader.readBool(status);
    if (status.isNotFatal()) reader.readVectorI32(state.settings, status);
}

void writeRfInGainMeasTableGainState(const RfInGainMeasTableGainState& state, tDataWriter& writer,
                                     tStatus& status) {
    writer.writeVectorF64(state.values, status);
    writer.writeBool(state.flag, status);
    writer.writeVectorI32(state.settings, status);
}

CALDATAC_GAIN_THUNKS(RfInGainMeasTableGainStatesSubset)

void RfInGainMeasTableGainStatesSubset::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorOf(states, RfInGainMeasTableGainState::kMinEncodedSize, readRfInGainMeasTableGainState, status);
    if (status.isNotFatal()) index = reader.readI32(status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal()) flag = reader.readBool(status);
    finishRead(status);
}

void RfInGainMeasTableGainStatesSubset::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorOf(states, writeRfInGainMeasTableGainState, status);
    writer.writeI32(index, status);
    writer.writeVectorF64(values, status);
    writer.writeBool(flag, status);
}

CALDATAC_GAIN_THUNKS(RfInGainMeasTableBand)

void RfInGainMeasTableBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    for (double& leading : leadingValues) {
        leading = reader.readF64(status);
        if (status.isFatal()) return;
    }
    readElements(subsets, reader, status, RfInGainMeasTableGainStatesSubset::kMinEncodedSize);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal()) readGainMeasTablesMeasurementsVector(reader, measurements, status);
    if (status.isNotFatal()) flag = reader.readBool(status);
    finishRead(status);
}

void RfInGainMeasTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    for (const double leading : leadingValues) writer.writeF64(leading, status);
    writeElements(subsets, writer, status);
    writer.writeVectorF64(values, status);
    writeGainMeasTablesMeasurementsVector(writer, measurements, status);
    writer.writeBool(flag, status);
}

CALDATAC_GAIN_THUNKS(RfInGainMeasTableTable)

void RfInGainMeasTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorOf(firstCascadeEntries, RfInGainMeasTableCascadeEntry::kMinEncodedSize,
                        readRfInGainMeasTableCascadeEntry, status);
    if (status.isNotFatal())
        reader.readVectorOf(secondCascadeEntries, RfInGainMeasTableCascadeEntry::kMinEncodedSize,
                            readRfInGainMeasTableCascadeEntry, status);
    if (status.isNotFatal()) reader.readVectorU32(values, status);
    if (status.isNotFatal()) readElements(bands, reader, status, RfInGainMeasTableBand::kMinEncodedSize);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) timestamp = reader.readTimestamp(status);
    if (status.isNotFatal()) reader.readMatrixF64(matrix, status);
    finishRead(status);
}

void RfInGainMeasTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorOf(firstCascadeEntries, writeRfInGainMeasTableCascadeEntry, status);
    writer.writeVectorOf(secondCascadeEntries, writeRfInGainMeasTableCascadeEntry, status);
    writer.writeVectorU32(values, status);
    writeElements(bands, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timestamp, status);
    writer.writeMatrixF64(matrix, status);
}

const RevisionPolicy RfInGainMeasTable::kRevisionPolicy = singleRevision(kCurrentRevision, "CalDataC/RfInGainMeasTable");

CALDATAC_GAIN_THUNKS(RfInGainMeasTable)

void RfInGainMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void RfInGainMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

void readRfInLfGainMeasTableGainState(RfInLfGainMeasTableGainState& state, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(state.firstValues, status);
    if (status.isNotFatal()) state.value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(state.secondValues, status);
    if (status.isNotFatal()) state.flag = reader.readBool(status);
}

void writeRfInLfGainMeasTableGainState(const RfInLfGainMeasTableGainState& state, tDataWriter& writer,
                                       tStatus& status) {
    writer.writeVectorF64(state.firstValues, status);
    writer.writeF64(state.value, status);
    writer.writeVectorF64(state.secondValues, status);
    writer.writeBool(state.flag, status);
}

CALDATAC_GAIN_THUNKS(RfInLfGainMeasTableGainStatesSubset)

void RfInLfGainMeasTableGainStatesSubset::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorOf(states, RfInLfGainMeasTableGainState::kMinEncodedSize, readRfInLfGainMeasTableGainState,
                        status);
    if (status.isNotFatal()) index = reader.readI32(status);
    if (status.isNotFatal()) reader.readVectorF64(firstValues, status);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(secondValues, status);
    if (status.isNotFatal()) flag = reader.readBool(status);
    finishRead(status);
}

void RfInLfGainMeasTableGainStatesSubset::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorOf(states, writeRfInLfGainMeasTableGainState, status);
    writer.writeI32(index, status);
    writer.writeVectorF64(firstValues, status);
    writer.writeF64(value, status);
    writer.writeVectorF64(secondValues, status);
    writer.writeBool(flag, status);
}

CALDATAC_GAIN_THUNKS(RfInLfGainMeasTableBand)

void RfInLfGainMeasTableBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    for (double& leading : leadingValues) {
        leading = reader.readF64(status);
        if (status.isFatal()) return;
    }
    readElements(subsets, reader, status, RfInLfGainMeasTableGainStatesSubset::kMinEncodedSize);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal()) readGainMeasTablesMeasurementsVector(reader, measurements, status);
    finishRead(status);
}

void RfInLfGainMeasTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    for (const double leading : leadingValues) writer.writeF64(leading, status);
    writeElements(subsets, writer, status);
    writer.writeVectorF64(values, status);
    writeGainMeasTablesMeasurementsVector(writer, measurements, status);
}

CALDATAC_GAIN_THUNKS(RfInLfGainMeasTableTable)

void RfInLfGainMeasTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    firstCascade.readFields(reader, status);
    secondCascade.readFields(reader, status);
    thirdCascade.readFields(reader, status);
    if (status.isNotFatal()) readElements(bands, reader, status, RfInLfGainMeasTableBand::kMinEncodedSize);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) timestamp = reader.readTimestamp(status);
    if (status.isNotFatal()) reader.readMatrixF64(matrix, status);
    finishRead(status);
}

void RfInLfGainMeasTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    firstCascade.writeFields(writer, status);
    secondCascade.writeFields(writer, status);
    thirdCascade.writeFields(writer, status);
    writeElements(bands, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timestamp, status);
    writer.writeMatrixF64(matrix, status);
}

const RevisionPolicy RfInLfGainMeasTable::kRevisionPolicy =
    singleRevision(kCurrentRevision, "CalDataC/RfInLfGainMeasTable");

CALDATAC_GAIN_THUNKS(RfInLfGainMeasTable)

void RfInLfGainMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void RfInLfGainMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

// ===========================================================================
// Gain-at-offset tables

void readFloatVectorPair(FloatVectorPair& pair, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF32(pair.first, status);
    if (status.isNotFatal()) reader.readVectorF32(pair.second, status);
}

void writeFloatVectorPair(const FloatVectorPair& pair, tDataWriter& writer, tStatus& status) {
    writer.writeVectorF32(pair.first, status);
    writer.writeVectorF32(pair.second, status);
}

void readFilterGainAtOffsetEntry(FilterGainAtOffsetEntry& entry, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readMatrixOf(entry.pairs, FloatVectorPair::kMinEncodedSize, readFloatVectorPair, status);
    if (status.isNotFatal()) entry.value = reader.readF32(status);
}

void writeFilterGainAtOffsetEntry(const FilterGainAtOffsetEntry& entry, tDataWriter& writer, tStatus& status) {
    writer.writeMatrixOf(entry.pairs, writeFloatVectorPair, status);
    writer.writeF32(entry.value, status);
}

void readFilterGainAtOffsetRow(FilterGainAtOffsetRow& row, tDataReader& reader, tStatus& status) {
    reader.readVectorOf(row, FilterGainAtOffsetEntry::kMinEncodedSize, readFilterGainAtOffsetEntry, status);
}

void writeFilterGainAtOffsetRow(const FilterGainAtOffsetRow& row, tDataWriter& writer, tStatus& status) {
    writer.writeVectorOf(row, writeFilterGainAtOffsetEntry, status);
}

void readFilterGainAtOffsetTable(FilterGainAtOffsetTable& table, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorOf(table.rows, 4, readFilterGainAtOffsetRow, status);
    if (status.isNotFatal()) table.value = reader.readF64(status);
    if (status.isNotFatal()) table.timestamp = reader.readTimestamp(status);
    if (status.isNotFatal()) reader.readVectorU8(table.bytes, status);
}

void writeFilterGainAtOffsetTable(const FilterGainAtOffsetTable& table, tDataWriter& writer, tStatus& status) {
    writer.writeVectorOf(table.rows, writeFilterGainAtOffsetRow, status);
    writer.writeF64(table.value, status);
    writer.writeTimestamp(table.timestamp, status);
    writer.writeVectorU8(table.bytes, status);
}

const RevisionPolicy FilterGainAtOffsetConfigTable::kRevisionPolicy =
    singleRevision(kCurrentRevision, "CalDataC/FilterGainAtOffsetConfigTable");

CALDATAC_GAIN_THUNKS(FilterGainAtOffsetConfigTable)

void FilterGainAtOffsetConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { readFilterGainAtOffsetTable(table, r, s); });
}

void FilterGainAtOffsetConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeFilterGainAtOffsetTable(table, w, s); });
}

void readRfGainAtOffsetPoint(RfGainAtOffsetPoint& point, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    point.value = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(point.values, status);
    if (status.isNotFatal()) readMatrixF32AsF64(point.matrix, reader, status);
}

void writeRfGainAtOffsetPoint(const RfGainAtOffsetPoint& point, tDataWriter& writer, tStatus& status) {
    writer.writeF64(point.value, status);
    writer.writeVectorF64(point.values, status);
    writeMatrixF64AsF32(point.matrix, writer, status);
}

void readRfGainAtOffsetBand(RfGainAtOffsetBand& band, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    band.value = reader.readF64(status);
    if (status.isNotFatal()) reader.readMatrixF64(band.matrix, status);
    if (status.isNotFatal())
        reader.readVectorOf(band.points, RfGainAtOffsetPoint::kMinEncodedSize, readRfGainAtOffsetPoint, status);
}

void writeRfGainAtOffsetBand(const RfGainAtOffsetBand& band, tDataWriter& writer, tStatus& status) {
    writer.writeF64(band.value, status);
    writer.writeMatrixF64(band.matrix, status);
    writer.writeVectorOf(band.points, writeRfGainAtOffsetPoint, status);
}

void readRfGainAtOffsetTable(RfGainAtOffsetTable& table, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorU32(table.values, status);
    if (status.isNotFatal())
        reader.readVectorOf(table.bands, RfGainAtOffsetBand::kMinEncodedSize, readRfGainAtOffsetBand, status);
    if (status.isNotFatal()) table.value = reader.readF64(status);
    if (status.isNotFatal()) table.timestamp = reader.readTimestamp(status);
    if (status.isNotFatal()) reader.readMatrixF64(table.matrix, status);
}

void writeRfGainAtOffsetTable(const RfGainAtOffsetTable& table, tDataWriter& writer, tStatus& status) {
    writer.writeVectorU32(table.values, status);
    writer.writeVectorOf(table.bands, writeRfGainAtOffsetBand, status);
    writer.writeF64(table.value, status);
    writer.writeTimestamp(table.timestamp, status);
    writer.writeMatrixF64(table.matrix, status);
}

const RevisionPolicy RfGainAtOffsetConfigTable::kRevisionPolicy =
    singleRevision(kCurrentRevision, "CalDataC/RfGainAtOffsetConfigTable");

CALDATAC_GAIN_THUNKS(RfGainAtOffsetConfigTable)

void RfGainAtOffsetConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { readRfGainAtOffsetTable(table, r, s); });
}

void RfGainAtOffsetConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeRfGainAtOffsetTable(table, w, s); });
}

// ===========================================================================
// Gain-state tables

void readGainStatesDataDistributionNamedValue(GainStatesDataDistributionNamedValue& namedValue, tDataReader& reader,
                                              tStatus& status) {
    if (status.isFatal()) return;
    reader.readString(namedValue.name, status);
    if (status.isNotFatal()) namedValue.value = reader.readF64(status);
}

void writeGainStatesDataDistributionNamedValue(const GainStatesDataDistributionNamedValue& namedValue,
                                               tDataWriter& writer, tStatus& status) {
    writer.writeString(namedValue.name, status);
    writer.writeF64(namedValue.value, status);
}

void readGainStatesDataDistributionData(GainStatesDataDistributionData& data, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(data.values, status);
    if (status.isNotFatal())
        reader.readVectorOf(data.lists, 4,
                            [](std::vector<double>& list, tDataReader& r, tStatus& s) { r.readVectorF64(list, s); },
                            status);
}

void writeGainStatesDataDistributionData(const GainStatesDataDistributionData& data, tDataWriter& writer,
                                         tStatus& status) {
    writer.writeVectorF64(data.values, status);
    writer.writeVectorOf(
        data.lists, [](const std::vector<double>& list, tDataWriter& w, tStatus& s) { w.writeVectorF64(list, s); },
        status);
}

void readGainStatesDataDistributionEntry(GainStatesDataDistributionEntry& entry, tDataReader& reader,
                                         tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorOf(entry.namedValues, GainStatesDataDistributionNamedValue::kMinEncodedSize,
                        readGainStatesDataDistributionNamedValue, status);
    if (status.isNotFatal())
        reader.readVectorOf(entry.data, GainStatesDataDistributionData::kMinEncodedSize,
                            readGainStatesDataDistributionData, status);
}

void writeGainStatesDataDistributionEntry(const GainStatesDataDistributionEntry& entry, tDataWriter& writer,
                                          tStatus& status) {
    writer.writeVectorOf(entry.namedValues, writeGainStatesDataDistributionNamedValue, status);
    writer.writeVectorOf(entry.data, writeGainStatesDataDistributionData, status);
}

const RevisionPolicy GainStatesDataDistributionTable::kRevisionPolicy =
    singleRevision(kCurrentRevision, "CalDataC/GainStatesDataDistributionTable");

CALDATAC_GAIN_THUNKS(GainStatesDataDistributionTable)

void GainStatesDataDistributionTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   r.readVectorOf(entries, GainStatesDataDistributionEntry::kMinEncodedSize,
                                  readGainStatesDataDistributionEntry, s);
                   if (s.isNotFatal()) r.readString(text, s);
               });
}

void GainStatesDataDistributionTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeVectorOf(entries, writeGainStatesDataDistributionEntry, s);
                    w.writeString(text, s);
                });
}

void readGainStatesDefinitionSetting(GainStatesDefinitionSetting& setting, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(setting.values, status);
    if (status.isNotFatal()) setting.setting = reader.readI32(status);
    if (status.isNotFatal()) reader.readVectorI32(setting.settings, status);
}

void writeGainStatesDefinitionSetting(const GainStatesDefinitionSetting& setting, tDataWriter& writer,
                                      tStatus& status) {
    writer.writeVectorF64(setting.values, status);
    writer.writeI32(setting.setting, status);
    writer.writeVectorI32(setting.settings, status);
}

void readGainStatesDefinitionState(GainStatesDefinitionState& state, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    state.value = reader.readF64(status);
    if (status.isNotFatal()) reader.readString(state.name, status);
    if (status.isNotFatal())
        reader.readVectorOf(state.settings, GainStatesDefinitionSetting::kMinEncodedSize,
                            readGainStatesDefinitionSetting, status);
}

void writeGainStatesDefinitionState(const GainStatesDefinitionState& state, tDataWriter& writer, tStatus& status) {
    writer.writeF64(state.value, status);
    writer.writeString(state.name, status);
    writer.writeVectorOf(state.settings, writeGainStatesDefinitionSetting, status);
}

const RevisionPolicy GainStatesDefinition::kRevisionPolicy =
    singleRevision(kCurrentRevision, "CalDataC/GainStatesDefinition");

CALDATAC_GAIN_THUNKS(GainStatesDefinition)

void GainStatesDefinition::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   r.readVectorString(names, s);
                   if (s.isNotFatal())
                       r.readVectorOf(states, GainStatesDefinitionState::kMinEncodedSize, readGainStatesDefinitionState,
                                      s);
               });
}

void GainStatesDefinition::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeVectorString(names, s);
                    w.writeVectorOf(states, writeGainStatesDefinitionState, s);
                });
}

// ===========================================================================
// Target power and power constraint tables

namespace {

// The two records share every layout; only the class names differ.
template <class Group>
void readPowerGroup(Group& group, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(group.first, status);
    if (status.isNotFatal()) reader.readVectorF64(group.second, status);
    if (status.isNotFatal()) reader.readVectorF64(group.third, status);
    finishRead(status);
}

template <class Group>
void writePowerGroup(const Group& group, tDataWriter& writer, tStatus& status) noexcept {
    if (status.isFatal()) return;
    writer.writeVectorF64(group.first, status);
    writer.writeVectorF64(group.second, status);
    writer.writeVectorF64(group.third, status);
}

template <class Data>
void readPowerData(Data& data, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    data.first.readFields(reader, status);
    data.second.readFields(reader, status);
    finishRead(status);
}

template <class Data>
void writePowerData(const Data& data, tDataWriter& writer, tStatus& status) noexcept {
    if (status.isFatal()) return;
    data.first.writeFields(writer, status);
    data.second.writeFields(writer, status);
}

template <class Table>
void readPowerTable(Table& table, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    table.data.readFields(reader, status);
    if (status.isNotFatal()) table.value = reader.readF64(status);
    if (status.isNotFatal()) table.timestamp = reader.readTimestamp(status);
    if (status.isNotFatal()) reader.readMatrixF64(table.matrix, status);
    finishRead(status);
}

template <class Table>
void writePowerTable(const Table& table, tDataWriter& writer, tStatus& status) noexcept {
    if (status.isFatal()) return;
    table.data.writeFields(writer, status);
    writer.writeF64(table.value, status);
    writer.writeTimestamp(table.timestamp, status);
    writer.writeMatrixF64(table.matrix, status);
}

}  // namespace

CALDATAC_GAIN_THUNKS(TargetPowerTableTargets)

void TargetPowerTableTargets::readFields(tDataReader& reader, tStatus& status) { readPowerGroup(*this, reader, status); }

void TargetPowerTableTargets::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writePowerGroup(*this, writer, status);
}

CALDATAC_GAIN_THUNKS(TargetPowerTableData)

void TargetPowerTableData::readFields(tDataReader& reader, tStatus& status) { readPowerData(*this, reader, status); }

void TargetPowerTableData::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writePowerData(*this, writer, status);
}

CALDATAC_GAIN_THUNKS(TargetPowerTableTable)

void TargetPowerTableTable::readFields(tDataReader& reader, tStatus& status) { readPowerTable(*this, reader, status); }

void TargetPowerTableTable::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writePowerTable(*this, writer, status);
}

const RevisionPolicy TargetPowerTable::kRevisionPolicy = singleRevision(kCurrentRevision, "CalDataC/TargetPowerTable");

CALDATAC_GAIN_THUNKS(TargetPowerTable)

void TargetPowerTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void TargetPowerTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

CALDATAC_GAIN_THUNKS(PowerConstraintsTableConstraints)

void PowerConstraintsTableConstraints::readFields(tDataReader& reader, tStatus& status) { readPowerGroup(*this, reader, status); }

void PowerConstraintsTableConstraints::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writePowerGroup(*this, writer, status);
}

CALDATAC_GAIN_THUNKS(PowerConstraintsTableData)

void PowerConstraintsTableData::readFields(tDataReader& reader, tStatus& status) { readPowerData(*this, reader, status); }

void PowerConstraintsTableData::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writePowerData(*this, writer, status);
}

CALDATAC_GAIN_THUNKS(PowerConstraintsTableTable)

void PowerConstraintsTableTable::readFields(tDataReader& reader, tStatus& status) { readPowerTable(*this, reader, status); }

void PowerConstraintsTableTable::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writePowerTable(*this, writer, status);
}

const RevisionPolicy PowerConstraintsTable::kRevisionPolicy = singleRevision(kCurrentRevision, "CalDataC/PowerConstraintsTable");

CALDATAC_GAIN_THUNKS(PowerConstraintsTable)

void PowerConstraintsTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void PowerConstraintsTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

#undef CALDATAC_GAIN_THUNKS

}  // namespace CalDataC
