#include <caldatac/powerTables.h>

namespace CalDataC {

using qvapal::tStatus;

// The entry points of every class: a fresh status, the body, the status
// thrown when it ends negative.
#define CALDATAC_ENTRY_POINTS(Class)                                                     \
    void Class::deserialize(tDataReader& reader) { deserializeFields(*this, reader); } \
    void Class::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

// ---------------------------------------------------------------------------
// LeakageConfigTables

CALDATAC_ENTRY_POINTS(LeakageConfigTablesStates)

void LeakageConfigTablesStates::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
    finishRead(status);
}

void LeakageConfigTablesStates::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
}

CALDATAC_ENTRY_POINTS(LeakageConfigTablesBand)

void LeakageConfigTablesBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    firstValue = reader.readF64(status);
    if (status.isNotFatal()) secondValue = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorU32(firstList, status);
    if (status.isNotFatal()) reader.readVectorU32(secondList, status);
    if (status.isNotFatal()) readElements(states, reader, status, LeakageConfigTablesStates::kMinEncodedSize);
    if (status.isNotFatal()) reader.readMatrixComplexF64(values, status);
    if (status.isNotFatal()) reader.readVectorF64(lastList, status);
    finishRead(status);
}

void LeakageConfigTablesBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeF64(firstValue, status);
    writer.writeF64(secondValue, status);
    writer.writeVectorU32(firstList, status);
    writer.writeVectorU32(secondList, status);
    writeElements(states, writer, status);
    writer.writeMatrixComplexF64(values, status);
    writer.writeVectorF64(lastList, status);
}

CALDATAC_ENTRY_POINTS(LeakageConfigTablesTable)

void LeakageConfigTablesTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorU32(firstList, status);
    if (status.isNotFatal()) reader.readVectorU32(secondList, status);
    if (status.isNotFatal()) readElements(bands, reader, status, LeakageConfigTablesBand::kMinEncodedSize);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
    finishRead(status);
}

void LeakageConfigTablesTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorU32(firstList, status);
    writer.writeVectorU32(secondList, status);
    writeElements(bands, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timeStamp, status);
}

const RevisionPolicy LeakageConfigTables::kRevisionPolicy =
    singleRevision(LeakageConfigTables::kCurrentRevision, "CalDataC/LeakageConfigTables");

CALDATAC_ENTRY_POINTS(LeakageConfigTables)

void LeakageConfigTables::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void LeakageConfigTables::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// LeakageMeasTable

CALDATAC_ENTRY_POINTS(LeakageMeasTableSettings)

void LeakageMeasTableSettings::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
    if (status.isNotFatal()) reader.readVectorF64(third, status);
    if (status.isNotFatal()) reader.readVectorF64(fourth, status);
    finishRead(status);
}

void LeakageMeasTableSettings::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
    writer.writeVectorF64(third, status);
    writer.writeVectorF64(fourth, status);
}

CALDATAC_ENTRY_POINTS(LeakageMeasTableAdditionalSettings)

void LeakageMeasTableAdditionalSettings::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readF64(status);
    if (status.isNotFatal()) third = reader.readF64(status);
    finishRead(status);
}

void LeakageMeasTableAdditionalSettings::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    writer.writeF64(first, status);
    writer.writeF64(second, status);
    writer.writeF64(third, status);
}

CALDATAC_ENTRY_POINTS(LeakageMeasTableLeakage)

void LeakageMeasTableLeakage::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorComplexF64(values, status);
    finishRead(status);
}

void LeakageMeasTableLeakage::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorComplexF64(values, status);
}

// Grows of the band list copy whole bands, nested grids included.
LeakageMeasTableBand::LeakageMeasTableBand(const LeakageMeasTableBand& other)
    : iCalData(other),
      settings(other.settings),
      additionalSettings(other.additionalSettings),
      firstList(other.firstList),
      secondList(other.secondList),
      leakage(other.leakage) {}

CALDATAC_ENTRY_POINTS(LeakageMeasTableBand)

void LeakageMeasTableBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElements(settings, reader, status, LeakageMeasTableSettings::kMinEncodedSize);
    if (status.isNotFatal())
        readElementMatrix(additionalSettings, reader, status, LeakageMeasTableAdditionalSettings::kEncodedSize);
    if (status.isNotFatal()) reader.readVectorF64(firstList, status);
    if (status.isNotFatal()) reader.readVectorF64(secondList, status);
    if (status.isNotFatal()) readElementMatrix(leakage, reader, status, LeakageMeasTableLeakage::kMinEncodedSize);
    finishRead(status);
}

void LeakageMeasTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writeElements(settings, writer, status);
    writeElementMatrix(additionalSettings, writer, status);
    writer.writeVectorF64(firstList, status);
    writer.writeVectorF64(secondList, status);
    writeElementMatrix(leakage, writer, status);
}

CALDATAC_ENTRY_POINTS(LeakageMeasTableTable)

void LeakageMeasTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    firstWord = reader.readU16(status);
    if (status.isNotFatal()) secondWord = reader.readU16(status);
    if (status.isNotFatal()) thirdWord = reader.readU16(status);
    if (status.isNotFatal()) signedValue = reader.readI32(status);
    if (status.isNotFatal()) unsignedValue = reader.readU32(status);
    if (status.isNotFatal()) readElements(bands, reader, status, LeakageMeasTableBand::kMinEncodedSize);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
    finishRead(status);
}

void LeakageMeasTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeU16(firstWord, status);
    writer.writeU16(secondWord, status);
    writer.writeU16(thirdWord, status);
    writer.writeI32(signedValue, status);
    writer.writeU32(unsignedValue, status);
    writeElements(bands, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timeStamp, status);
}

const RevisionPolicy LeakageMeasTable::kRevisionPolicy =
    singleRevision(LeakageMeasTable::kCurrentRevision, "CalDataC/LeakageMeasTable");

CALDATAC_ENTRY_POINTS(LeakageMeasTable)

void LeakageMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void LeakageMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// Measured response of the RF leakage tables

CALDATAC_ENTRY_POINTS(LeakageMeasTableMeasurement)

void LeakageMeasTableMeasurement::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorComplexF64(values, status);
    finishRead(status);
}

void LeakageMeasTableMeasurement::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorComplexF64(values, status);
}

CALDATAC_ENTRY_POINTS(LeakageMeasTableResponse)

void LeakageMeasTableResponse::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isNotFatal())
        readElementMatrix(measurements, reader, status, LeakageMeasTableMeasurement::kMinEncodedSize);
    finishRead(status);
}

void LeakageMeasTableResponse::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(values, status);
    writeElementMatrix(measurements, writer, status);
}

// ---------------------------------------------------------------------------
// RfInLeakageMeasTable

CALDATAC_ENTRY_POINTS(RfInLeakageMeasTableGainStates)

void RfInLeakageMeasTableGainStates::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
    if (status.isNotFatal()) flag = reader.readBool(status);
    finishRead(status);
}

void RfInLeakageMeasTableGainStates::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
    writer.writeBool(flag, status);
}

CALDATAC_ENTRY_POINTS(RfInLeakageMeasTableMeasurementParameters)

void RfInLeakageMeasTableMeasurementParameters::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readU32(status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    finishRead(status);
}

void RfInLeakageMeasTableMeasurementParameters::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeU32(value, status);
    writer.writeVectorF64(values, status);
}

RfInLeakageMeasTableBand::RfInLeakageMeasTableBand(const RfInLeakageMeasTableBand& other)
    : iCalData(other),
      firstValue(other.firstValue),
      secondValue(other.secondValue),
      thirdValue(other.thirdValue),
      gainStates(other.gainStates),
      parameters(other.parameters),
      response(other.response),
      firstList(other.firstList),
      secondList(other.secondList) {}

CALDATAC_ENTRY_POINTS(RfInLeakageMeasTableBand)

void RfInLeakageMeasTableBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    firstValue = reader.readF64(status);
    if (status.isNotFatal()) secondValue = reader.readF64(status);
    if (status.isNotFatal()) thirdValue = reader.readF64(status);
    if (status.isNotFatal())
        readElements(gainStates, reader, status, RfInLeakageMeasTableGainStates::kMinEncodedSize);
    if (status.isNotFatal()) parameters.readFields(reader, status);
    if (status.isNotFatal()) response.readFields(reader, status);
    if (status.isNotFatal()) reader.readVectorU32(firstList, status);
    if (status.isNotFatal()) reader.readVectorU32(secondList, status);
    finishRead(status);
}

void RfInLeakageMeasTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeF64(firstValue, status);
    writer.writeF64(secondValue, status);
    writer.writeF64(thirdValue, status);
    writeElements(gainStates, writer, status);
    parameters.writeFields(writer, status);
    response.writeFields(writer, status);
    writer.writeVectorU32(firstList, status);
    writer.writeVectorU32(secondList, status);
}

CALDATAC_ENTRY_POINTS(RfInLeakageMeasTableTable)

void RfInLeakageMeasTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    firstCascade.readFields(reader, status);
    if (status.isNotFatal()) secondCascade.readFields(reader, status);
    if (status.isNotFatal()) readElements(bands, reader, status, RfInLeakageMeasTableBand::kMinEncodedSize);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
    finishRead(status);
}

void RfInLeakageMeasTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    firstCascade.writeFields(writer, status);
    secondCascade.writeFields(writer, status);
    writeElements(bands, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timeStamp, status);
}

const RevisionPolicy RfInLeakageMeasTable::kRevisionPolicy =
    singleRevision(RfInLeakageMeasTable::kCurrentRevision, "CalDataC/RfInLeakageMeasTable");

CALDATAC_ENTRY_POINTS(RfInLeakageMeasTable)

void RfInLeakageMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void RfInLeakageMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// RfOutLeakageMeasTable

void readRfOutLeakageMeasTableRange(RfOutLeakageMeasTableRange& range, tDataReader& reader,
                                    tStatus& status) noexcept {
    if (status.isFatal()) return;
    range.low = reader.readF64(status);
    if (status.isNotFatal()) range.high = reader.readF64(status);
}

void writeRfOutLeakageMeasTableRange(const RfOutLeakageMeasTableRange& range, tDataWriter& writer,
                                     tStatus& status) noexcept {
    writer.writeF64(range.low, status);
    writer.writeF64(range.high, status);
}

void readRfOutLeakageMeasTableCascadeEntry(RfOutLeakageMeasTableCascadeEntry& entry, tDataReader& reader,
                                           tStatus& status) {
    if (status.isFatal()) return;
    entry.flag = reader.readBool(status);
    if (status.isNotFatal()) readRfOutLeakageMeasTableRange(entry.range, reader, status);
    if (status.isNotFatal()) entry.cascade.readFields(reader, status);
    if (status.isNotFatal()) entry.index = reader.readU16(status);
}

void writeRfOutLeakageMeasTableCascadeEntry(const RfOutLeakageMeasTableCascadeEntry& entry, tDataWriter& writer,
                                            tStatus& status) {
    if (status.isFatal()) return;
    writer.writeBool(entry.flag, status);
    writeRfOutLeakageMeasTableRange(entry.range, writer, status);
    entry.cascade.writeFields(writer, status);
    writer.writeU16(entry.index, status);
}

CALDATAC_ENTRY_POINTS(RfOutLeakageMeasTableGainStates)

void RfOutLeakageMeasTableGainStates::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
    if (status.isNotFatal()) reader.readVectorF64(third, status);
    if (status.isNotFatal()) reader.readVectorF64(fourth, status);
    if (status.isNotFatal()) flag = reader.readBool(status);
    finishRead(status);
}

void RfOutLeakageMeasTableGainStates::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
    writer.writeVectorF64(third, status);
    writer.writeVectorF64(fourth, status);
    writer.writeBool(flag, status);
}

CALDATAC_ENTRY_POINTS(RfOutLeakageMeasTableMeasurementParameters)

void RfOutLeakageMeasTableMeasurementParameters::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    signedValue = reader.readI32(status);
    if (status.isNotFatal()) unsignedValue = reader.readU32(status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    finishRead(status);
}

void RfOutLeakageMeasTableMeasurementParameters::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeI32(signedValue, status);
    writer.writeU32(unsignedValue, status);
    writer.writeVectorF64(values, status);
}

RfOutLeakageMeasTableBand::RfOutLeakageMeasTableBand(const RfOutLeakageMeasTableBand& other)
    : iCalData(other),
      gainStates(other.gainStates),
      parameters(other.parameters),
      response(other.response),
      firstList(other.firstList),
      secondList(other.secondList) {
    for (std::size_t i = 0; i < 5; ++i) values[i] = other.values[i];
}

CALDATAC_ENTRY_POINTS(RfOutLeakageMeasTableBand)

void RfOutLeakageMeasTableBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    for (double& value : values) {
        if (status.isFatal()) break;
        value = reader.readF64(status);
    }
    if (status.isNotFatal())
        readElements(gainStates, reader, status, RfOutLeakageMeasTableGainStates::kMinEncodedSize);
    if (status.isNotFatal()) parameters.readFields(reader, status);
    if (status.isNotFatal()) response.readFields(reader, status);
    if (status.isNotFatal()) reader.readVectorU32(firstList, status);
    if (status.isNotFatal()) reader.readVectorU32(secondList, status);
    finishRead(status);
}

void RfOutLeakageMeasTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    for (const double value : values) writer.writeF64(value, status);
    writeElements(gainStates, writer, status);
    parameters.writeFields(writer, status);
    response.writeFields(writer, status);
    writer.writeVectorU32(firstList, status);
    writer.writeVectorU32(secondList, status);
}

CALDATAC_ENTRY_POINTS(RfOutLeakageMeasTableTable)

void RfOutLeakageMeasTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    firstCascade.readFields(reader, status);
    if (status.isNotFatal()) secondCascade.readFields(reader, status);
    if (status.isNotFatal())
        reader.readVectorOf(entries, RfOutLeakageMeasTableCascadeEntry::kMinEncodedSize,
                            readRfOutLeakageMeasTableCascadeEntry, status);
    if (status.isNotFatal()) thirdCascade.readFields(reader, status);
    if (status.isNotFatal()) readElements(bands, reader, status, RfOutLeakageMeasTableBand::kMinEncodedSize);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
    finishRead(status);
}

void RfOutLeakageMeasTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    firstCascade.writeFields(writer, status);
    secondCascade.writeFields(writer, status);
    writer.writeVectorOf(entries, writeRfOutLeakageMeasTableCascadeEntry, status);
    thirdCascade.writeFields(writer, status);
    writeElements(bands, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timeStamp, status);
}

const RevisionPolicy RfOutLeakageMeasTable::kRevisionPolicy =
    singleRevision(RfOutLeakageMeasTable::kCurrentRevision, "CalDataC/RfOutLeakageMeasTable");

CALDATAC_ENTRY_POINTS(RfOutLeakageMeasTable)

void RfOutLeakageMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void RfOutLeakageMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// Power detectors

const RevisionPolicy PowerDetectorConfigTable::kRevisionPolicy =
    singleRevision(PowerDetectorConfigTable::kCurrentRevision, "CalDataC/PowerDetectorConfigTable");

CALDATAC_ENTRY_POINTS(PowerDetectorConfigTable)

void PowerDetectorConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   firstValue = r.readF64(s);
                   if (s.isNotFatal()) setting = r.readU8(s);
                   if (s.isNotFatal()) secondValue = r.readF64(s);
                   if (s.isNotFatal()) r.readVectorF64(values, s);
                   if (s.isNotFatal()) r.readMatrixF64(matrix, s);
                   if (s.isNotFatal()) thirdValue = r.readF64(s);
                   if (s.isNotFatal()) timeStamp = r.readTimestamp(s);
               });
}

void PowerDetectorConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeF64(firstValue, s);
                    w.writeU8(setting, s);
                    w.writeF64(secondValue, s);
                    w.writeVectorF64(values, s);
                    w.writeMatrixF64(matrix, s);
                    w.writeF64(thirdValue, s);
                    w.writeTimestamp(timeStamp, s);
                });
}

void readPowerDetectorDynamicEntry(PowerDetectorDynamicEntry& entry, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(entry.first, status);
    if (status.isNotFatal()) reader.readVectorF64(entry.second, status);
    if (status.isNotFatal()) reader.readVectorI32(entry.third, status);
}

void writePowerDetectorDynamicEntry(const PowerDetectorDynamicEntry& entry, tDataWriter& writer, tStatus& status) {
    writer.writeVectorF64(entry.first, status);
    writer.writeVectorF64(entry.second, status);
    writer.writeVectorI32(entry.third, status);
}

void readPowerDetectorDynamicData(PowerDetectorDynamicData& data, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorOf(data.entries, PowerDetectorDynamicEntry::kMinEncodedSize, readPowerDetectorDynamicEntry,
                        status);
    if (status.isNotFatal()) data.value = reader.readF64(status);
    if (status.isNotFatal()) data.uid.readFields(reader, status);
}

void writePowerDetectorDynamicData(const PowerDetectorDynamicData& data, tDataWriter& writer, tStatus& status) {
    writer.writeVectorOf(data.entries, writePowerDetectorDynamicEntry, status);
    writer.writeF64(data.value, status);
    data.uid.writeFields(writer, status);
}

const RevisionPolicy PowerDetectorDynamic::kRevisionPolicy =
    singleRevision(PowerDetectorDynamic::kCurrentRevision, "CalDataC/PowerDetectorDynamic");

CALDATAC_ENTRY_POINTS(PowerDetectorDynamic)

void PowerDetectorDynamic::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { readPowerDetectorDynamicData(data, r, s); });
}

void PowerDetectorDynamic::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writePowerDetectorDynamicData(data, w, s); });
}

void readPowerDetectorStaticEntry(PowerDetectorStaticEntry& entry, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(entry.first, status);
    if (status.isNotFatal()) reader.readVectorF64(entry.second, status);
}

void writePowerDetectorStaticEntry(const PowerDetectorStaticEntry& entry, tDataWriter& writer, tStatus& status) {
    writer.writeVectorF64(entry.first, status);
    writer.writeVectorF64(entry.second, status);
}

const RevisionPolicy PowerDetectorStatic::kRevisionPolicy =
    singleRevision(PowerDetectorStatic::kCurrentRevision, "CalDataC/PowerDetectorStatic");

CALDATAC_ENTRY_POINTS(PowerDetectorStatic)

void PowerDetectorStatic::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   r.readVectorOf(entries, PowerDetectorStaticEntry::kMinEncodedSize, readPowerDetectorStaticEntry,
                                  s);
               });
}

void PowerDetectorStatic::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { w.writeVectorOf(entries, writePowerDetectorStaticEntry, s); });
}

// ---------------------------------------------------------------------------
// Power sensor gain configuration

CALDATAC_ENTRY_POINTS(PowerCorrection)

void PowerCorrection::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isNotFatal()) reader.readMatrixF64(firstMatrix, status);
    if (status.isNotFatal()) reader.readMatrixF64(secondMatrix, status);
    finishRead(status);
}

void PowerCorrection::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(values, status);
    writer.writeMatrixF64(firstMatrix, status);
    writer.writeMatrixF64(secondMatrix, status);
}

CALDATAC_ENTRY_POINTS(TemperatureCoefficients)

void TemperatureCoefficients::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    if (status.isNotFatal()) reader.readMatrixF64(matrix, status);
    finishRead(status);
}

void TemperatureCoefficients::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(values, status);
    writer.writeMatrixF64(matrix, status);
}

void readPwrSensorGainConfigData(PwrSensorGainConfigData& data, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    data.powerCorrection.readFields(reader, status);
    if (status.isNotFatal()) data.temperatureCoefficients.readFields(reader, status);
    if (status.isNotFatal()) data.firstValue = reader.readF64(status);
    if (status.isNotFatal()) data.timeStamp = reader.readTimestamp(status);
    if (status.isNotFatal()) data.secondValue = reader.readF64(status);
}

void writePwrSensorGainConfigData(const PwrSensorGainConfigData& data, tDataWriter& writer, tStatus& status) {
    data.powerCorrection.writeFields(writer, status);
    data.temperatureCoefficients.writeFields(writer, status);
    writer.writeF64(data.firstValue, status);
    writer.writeTimestamp(data.timeStamp, status);
    writer.writeF64(data.secondValue, status);
}

const RevisionPolicy PwrSensorGainConfig::kRevisionPolicy =
    singleRevision(PwrSensorGainConfig::kCurrentRevision, "CalDataC/PwrSensorGainConfig");

CALDATAC_ENTRY_POINTS(PwrSensorGainConfig)

void PwrSensorGainConfig::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { readPwrSensorGainConfigData(data, r, s); });
}

void PwrSensorGainConfig::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writePwrSensorGainConfigData(data, w, s); });
}

// ---------------------------------------------------------------------------
// LTC5587 detector chip

void readLtc5587VectorPair(Ltc5587VectorPair& pair, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(pair.first, status);
    if (status.isNotFatal()) reader.readVectorF64(pair.second, status);
}

void writeLtc5587VectorPair(const Ltc5587VectorPair& pair, tDataWriter& writer, tStatus& status) {
    writer.writeVectorF64(pair.first, status);
    writer.writeVectorF64(pair.second, status);
}

void readLtc5587Data(Ltc5587Data& data, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    data.firstValue = reader.readF64(status);
    if (status.isNotFatal()) data.secondValue = reader.readF64(status);
    if (status.isNotFatal()) data.value = reader.readU32(status);
    if (status.isNotFatal()) readLtc5587VectorPair(data.lists, reader, status);
}

void writeLtc5587Data(const Ltc5587Data& data, tDataWriter& writer, tStatus& status) {
    writer.writeF64(data.firstValue, status);
    writer.writeF64(data.secondValue, status);
    writer.writeU32(data.value, status);
    writeLtc5587VectorPair(data.lists, writer, status);
}

const RevisionPolicy Ltc5587::kRevisionPolicy = singleRevision(Ltc5587::kCurrentRevision, "CalDataC/Ltc5587");

CALDATAC_ENTRY_POINTS(Ltc5587)

void Ltc5587::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { readLtc5587Data(data, r, s); });
}

void Ltc5587::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeLtc5587Data(data, w, s); });
}

// ---------------------------------------------------------------------------
// Multimeter tables

void readDmmTablePair(DmmTablePair& pair, tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    pair.first = reader.readF64(status);
    if (status.isNotFatal()) pair.second = reader.readF64(status);
}

void writeDmmTablePair(const DmmTablePair& pair, tDataWriter& writer, tStatus& status) noexcept {
    writer.writeF64(pair.first, status);
    writer.writeF64(pair.second, status);
}

const RevisionPolicy DmmTable::kRevisionPolicy = singleRevision(DmmTable::kCurrentRevision, "CalDataC/DmmTable");

CALDATAC_ENTRY_POINTS(DmmTable)

void DmmTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   r.readVectorU32(values, s);
                   for (auto* pairs : {&firstPairs, &secondPairs, &thirdPairs}) {
                       if (s.isFatal()) return;
                       r.readVectorOf(*pairs, DmmTablePair::kEncodedSize, readDmmTablePair, s);
                   }
               });
}

void DmmTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeVectorU32(values, s);
                    w.writeVectorOf(firstPairs, writeDmmTablePair, s);
                    w.writeVectorOf(secondPairs, writeDmmTablePair, s);
                    w.writeVectorOf(thirdPairs, writeDmmTablePair, s);
                });
}

const RevisionPolicy DmmCalTable::kRevisionPolicy =
    singleRevision(DmmCalTable::kCurrentRevision, "CalDataC/DmmCalTable");

CALDATAC_ENTRY_POINTS(DmmCalTable)

void DmmCalTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   r.readVectorF64(values, s);
                   if (s.isNotFatal()) r.readMatrixComplexF64(firstMatrix, s);
                   if (s.isNotFatal()) r.readMatrixComplexF64(secondMatrix, s);
                   if (s.isNotFatal()) value = r.readF64(s);
                   if (s.isNotFatal()) timeStamp = r.readTimestamp(s);
               });
}

void DmmCalTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeVectorF64(values, s);
                    w.writeMatrixComplexF64(firstMatrix, s);
                    w.writeMatrixComplexF64(secondMatrix, s);
                    w.writeF64(value, s);
                    w.writeTimestamp(timeStamp, s);
                });
}

void readDmmUidTableEntry(DmmUidTableEntry& entry, tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    entry.flag = reader.readBool(status);
    if (status.isNotFatal()) entry.first.readFields(reader, status);
    if (status.isNotFatal()) entry.value = reader.readI32(status);
    if (status.isNotFatal()) entry.second.readFields(reader, status);
}

void writeDmmUidTableEntry(const DmmUidTableEntry& entry, tDataWriter& writer, tStatus& status) noexcept {
    writer.writeBool(entry.flag, status);
    entry.first.writeFields(writer, status);
    writer.writeI32(entry.value, status);
    entry.second.writeFields(writer, status);
}

const RevisionPolicy DmmUidTable::kRevisionPolicy =
    singleRevision(DmmUidTable::kCurrentRevision, "CalDataC/DmmUidTable");

CALDATAC_ENTRY_POINTS(DmmUidTable)

void DmmUidTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   r.readVectorString(names, s);
                   if (s.isNotFatal()) r.readVectorOf(entries, DmmUidTableEntry::kEncodedSize, readDmmUidTableEntry, s);
               });
}

void DmmUidTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeVectorString(names, s);
                    w.writeVectorOf(entries, writeDmmUidTableEntry, s);
                });
}

// ---------------------------------------------------------------------------
// Filter, mixer and generic DSA elements

void readFilterElementQuad(FilterElementQuad& quad, tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    quad.first = reader.readF64(status);
    if (status.isNotFatal()) quad.second = reader.readF64(status);
    if (status.isNotFatal()) quad.third = reader.readF64(status);
    if (status.isNotFatal()) quad.fourth = reader.readF64(status);
}

void writeFilterElementQuad(const FilterElementQuad& quad, tDataWriter& writer, tStatus& status) noexcept {
    writer.writeF64(quad.first, status);
    writer.writeF64(quad.second, status);
    writer.writeF64(quad.third, status);
    writer.writeF64(quad.fourth, status);
}

void readFilterElementVectorPair(FilterElementVectorPair& pair, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(pair.first, status);
    if (status.isNotFatal()) reader.readVectorF64(pair.second, status);
}

void writeFilterElementVectorPair(const FilterElementVectorPair& pair, tDataWriter& writer, tStatus& status) {
    writer.writeVectorF64(pair.first, status);
    writer.writeVectorF64(pair.second, status);
}

void readFilterElementData(FilterElementData& data, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorOf(data.quads, FilterElementQuad::kEncodedSize, readFilterElementQuad, status);
    if (status.isNotFatal())
        reader.readVectorOf(data.pairs, FilterElementVectorPair::kMinEncodedSize, readFilterElementVectorPair,
                            status);
    // The codec has no i32 matrix; the general matrix reader gives it the
    // same shape rules and bounds as the f64 and f32 ones.
    if (status.isNotFatal())
        reader.readMatrixOf(
            data.matrix, 4,
            [](std::int32_t& value, tDataReader& r, tStatus& s) { value = r.readI32(s); }, status);
    if (status.isNotFatal()) reader.readVectorF64(data.values, status);
}

void writeFilterElementData(const FilterElementData& data, tDataWriter& writer, tStatus& status) {
    writer.writeVectorOf(data.quads, writeFilterElementQuad, status);
    writer.writeVectorOf(data.pairs, writeFilterElementVectorPair, status);
    writer.writeMatrixOf(
        data.matrix, [](std::int32_t value, tDataWriter& w, tStatus& s) { w.writeI32(value, s); }, status);
    writer.writeVectorF64(data.values, status);
}

const RevisionPolicy FilterElement::kRevisionPolicy =
    singleRevision(FilterElement::kCurrentRevision, "CalDataC/FilterElement");

CALDATAC_ENTRY_POINTS(FilterElement)

void FilterElement::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { readFilterElementData(data, r, s); });
}

void FilterElement::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeFilterElementData(data, w, s); });
}

void readMixerElementPair(MixerElementPair& pair, tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    pair.first = reader.readF64(status);
    if (status.isNotFatal()) pair.second = reader.readF64(status);
}

void writeMixerElementPair(const MixerElementPair& pair, tDataWriter& writer, tStatus& status) noexcept {
    writer.writeF64(pair.first, status);
    writer.writeF64(pair.second, status);
}

void readMixerElementEntry(MixerElementEntry& entry, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(entry.first, status);
    if (status.isNotFatal()) reader.readVectorF64(entry.second, status);
    if (status.isNotFatal()) readMixerElementPair(entry.pair, reader, status);
    if (status.isNotFatal()) reader.readVectorF64(entry.third, status);
    if (status.isNotFatal()) reader.readVectorF64(entry.fourth, status);
}

void writeMixerElementEntry(const MixerElementEntry& entry, tDataWriter& writer, tStatus& status) {
    writer.writeVectorF64(entry.first, status);
    writer.writeVectorF64(entry.second, status);
    writeMixerElementPair(entry.pair, writer, status);
    writer.writeVectorF64(entry.third, status);
    writer.writeVectorF64(entry.fourth, status);
}

void readMixerElementData(MixerElementData& data, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(data.values, status);
    if (status.isNotFatal())
        reader.readVectorOf(data.entries, MixerElementEntry::kMinEncodedSize, readMixerElementEntry, status);
}

void writeMixerElementData(const MixerElementData& data, tDataWriter& writer, tStatus& status) {
    writer.writeVectorF64(data.values, status);
    writer.writeVectorOf(data.entries, writeMixerElementEntry, status);
}

const RevisionPolicy MixerElement::kRevisionPolicy =
    singleRevision(MixerElement::kCurrentRevision, "CalDataC/MixerElement");

CALDATAC_ENTRY_POINTS(MixerElement)

void MixerElement::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { readMixerElementData(data, r, s); });
}

void MixerElement::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeMixerElementData(data, w, s); });
}

const RevisionPolicy Genericdsa::kRevisionPolicy = singleRevision(Genericdsa::kCurrentRevision, "CalDataC/Genericdsa");

CALDATAC_ENTRY_POINTS(Genericdsa)

void Genericdsa::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   r.readVectorF64(first, s);
                   if (s.isNotFatal()) r.readVectorF64(second, s);
                   if (s.isNotFatal()) r.readString(text, s);
               });
}

void Genericdsa::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeVectorF64(first, s);
                    w.writeVectorF64(second, s);
                    w.writeString(text, s);
                });
}

}  // namespace CalDataC

#undef CALDATAC_ENTRY_POINTS
