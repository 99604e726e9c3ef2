#include <caldatac/equalizationMeasurement.h>

namespace CalDataC {

using qvapal::tStatus;

// ---------------------------------------------------------------------------
// Shared measurement elements

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTablesMeasurements)

void WidebandEqMeasTablesMeasurements::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) real2 = reader.readF64(status);
    if (status.isNotFatal()) real3 = reader.readF64(status);
    if (status.isNotFatal()) real4 = reader.readF64(status);
    if (status.isNotFatal()) real5 = reader.readF64(status);
    finishRead(status);
}

void WidebandEqMeasTablesMeasurements::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeF64(real2, status);
    writer.writeF64(real3, status);
    writer.writeF64(real4, status);
    writer.writeF64(real5, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTablesFrequencyOffsetsArray)

void WidebandEqMeasTablesFrequencyOffsetsArray::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    integer0 = reader.readU16(status);
    if (status.isNotFatal())
        readElements(measurements, reader, status, WidebandEqMeasTablesMeasurements::kEncodedSize);
    finishRead(status);
}

void WidebandEqMeasTablesFrequencyOffsetsArray::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeU16(integer0, status);
    writeElements(measurements, writer, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTablesGainStates)

void WidebandEqMeasTablesGainStates::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(list0, status);
    if (status.isNotFatal()) reader.readVectorF64(list1, status);
    if (status.isNotFatal()) reader.readVectorF64(list2, status);
    if (status.isNotFatal()) reader.readVectorF64(list3, status);
    if (status.isNotFatal()) flag = reader.readBool(status);
    finishRead(status);
}

void WidebandEqMeasTablesGainStates::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(list0, status);
    writer.writeVectorF64(list1, status);
    writer.writeVectorF64(list2, status);
    writer.writeVectorF64(list3, status);
    writer.writeBool(flag, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTablesSettings)

void WidebandEqMeasTablesSettings::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    integer0 = reader.readU16(status);
    gainStates.readFields(reader, status);
    finishRead(status);
}

void WidebandEqMeasTablesSettings::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeU16(integer0, status);
    gainStates.writeFields(writer, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTablesSettingsSubset)

void WidebandEqMeasTablesSettingsSubset::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    first.readFields(reader, status);
    if (status.isNotFatal()) readElements(further, reader, status, WidebandEqMeasTablesSettings::kMinEncodedSize);
    finishRead(status);
}

void WidebandEqMeasTablesSettingsSubset::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    first.writeFields(writer, status);
    writeElements(further, writer, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTablesMeasurementParameters)

void WidebandEqMeasTablesMeasurementParameters::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    integer0 = reader.readU32(status);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) real2 = reader.readF64(status);
    if (status.isNotFatal()) real3 = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(list0, status);
    if (status.isNotFatal()) reader.readVectorF64(list1, status);
    finishRead(status);
}

void WidebandEqMeasTablesMeasurementParameters::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeU32(integer0, status);
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeF64(real2, status);
    writer.writeF64(real3, status);
    writer.writeVectorF64(list0, status);
    writer.writeVectorF64(list1, status);
}

void WidebandEqMeasTablesFreqResponseEntry::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) real2 = reader.readF64(status);
    if (status.isNotFatal()) real3 = reader.readF64(status);
}

void WidebandEqMeasTablesFreqResponseEntry::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeF64(real2, status);
    writer.writeF64(real3, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTablesFreqResponseParameters)

void WidebandEqMeasTablesFreqResponseParameters::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    integer0 = reader.readI32(status);
    if (status.isNotFatal())
        readElements(entries, reader, status, WidebandEqMeasTablesFreqResponseEntry::kEncodedSize);
    finishRead(status);
}

void WidebandEqMeasTablesFreqResponseParameters::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeI32(integer0, status);
    writeElements(entries, writer, status);
}

void WidebandEqMeasTablesImpairmentEntry::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) real2 = reader.readF64(status);
}

void WidebandEqMeasTablesImpairmentEntry::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeF64(real2, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTablesImpairmentParameters)

void WidebandEqMeasTablesImpairmentParameters::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    integer0 = reader.readI32(status);
    if (status.isNotFatal())
        readElements(entries, reader, status, WidebandEqMeasTablesImpairmentEntry::kEncodedSize);
    finishRead(status);
}

void WidebandEqMeasTablesImpairmentParameters::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeI32(integer0, status);
    writeElements(entries, writer, status);
}

void WidebandEqMeasTablesFlaggedValues::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    flag = reader.readBool(status);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
}

void WidebandEqMeasTablesFlaggedValues::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeBool(flag, status);
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
}

void WidebandEqMeasTablesValuePair::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
}

void WidebandEqMeasTablesValuePair::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTablesFilterParameters)

void WidebandEqMeasTablesFilterParameters::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) integer0 = reader.readI32(status);
    if (status.isNotFatal()) integer1 = reader.readI32(status);
    freqResponseParameters.readFields(reader, status);
    impairmentParameters.readFields(reader, status);
    flaggedValues.readFields(reader, status);
    valuePair.readFields(reader, status);
    finishRead(status);
}

void WidebandEqMeasTablesFilterParameters::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeF64(real0, status);
    writer.writeI32(integer0, status);
    writer.writeI32(integer1, status);
    freqResponseParameters.writeFields(writer, status);
    impairmentParameters.writeFields(writer, status);
    flaggedValues.writeFields(writer, status);
    valuePair.writeFields(writer, status);
}

namespace {

// An empty matrix takes its two counts.
constexpr std::uint64_t kMinMatrixSize = 8;

void readFrequencyOffsetsMatrix(WidebandEqMeasTablesFrequencyOffsetsMatrix& out, tDataReader& reader,
                                tStatus& status) {
    readElementMatrix(out, reader, status, WidebandEqMeasTablesFrequencyOffsetsArray::kMinEncodedSize);
}

}  // namespace

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTablesResponse)

void WidebandEqMeasTablesResponse::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(list0, status);
    if (status.isNotFatal()) reader.readVectorF64(list1, status);
    if (status.isNotFatal()) reader.readVectorOf(matrices, kMinMatrixSize, readFrequencyOffsetsMatrix, status);
    finishRead(status);
}

void WidebandEqMeasTablesResponse::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(list0, status);
    writer.writeVectorF64(list1, status);
    writer.writeVectorOf(
        matrices,
        [](const WidebandEqMeasTablesFrequencyOffsetsMatrix& matrix, tDataWriter& w, tStatus& s) {
            writeElementMatrix(matrix, w, s);
        },
        status);
}

// ---------------------------------------------------------------------------
// RfInWidebandEqMeasTable

void RfInWidebandEqMeasTableResponseEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElements(arrays, reader, status, WidebandEqMeasTablesFrequencyOffsetsArray::kMinEncodedSize);
    if (status.isNotFatal()) readFrequencyOffsetsMatrix(matrix, reader, status);
}

void RfInWidebandEqMeasTableResponseEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writeElements(arrays, writer, status);
    writeElementMatrix(matrix, writer, status);
}

CALDATAC_EQ_CODEC_SLOTS(RfInWidebandEqMeasTableResponse)

void RfInWidebandEqMeasTableResponse::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(list0, status);
    if (status.isNotFatal()) reader.readVectorF64(list1, status);
    if (status.isNotFatal())
        readElements(entries, reader, status, RfInWidebandEqMeasTableResponseEntry::kMinEncodedSize);
    finishRead(status);
}

void RfInWidebandEqMeasTableResponse::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(list0, status);
    writer.writeVectorF64(list1, status);
    writeElements(entries, writer, status);
}

CALDATAC_EQ_CODEC_SLOTS(RfInWidebandEqMeasTableBand)

void RfInWidebandEqMeasTableBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) real2 = reader.readF64(status);
    if (status.isNotFatal()) real3 = reader.readF64(status);
    if (status.isNotFatal())
        readElements(settingsSubsets, reader, status, WidebandEqMeasTablesSettingsSubset::kMinEncodedSize);
    response.readFields(reader, status);
    measurementParameters.readFields(reader, status);
    if (status.isNotFatal())
        readElements(filterParameters, reader, status, WidebandEqMeasTablesFilterParameters::kMinEncodedSize);
    if (status.isNotFatal()) real4 = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorU32(list0, status);
    if (status.isNotFatal()) reader.readVectorU32(list1, status);
    finishRead(status);
}

void RfInWidebandEqMeasTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeF64(real2, status);
    writer.writeF64(real3, status);
    writeElements(settingsSubsets, writer, status);
    response.writeFields(writer, status);
    measurementParameters.writeFields(writer, status);
    writeElements(filterParameters, writer, status);
    writer.writeF64(real4, status);
    writer.writeVectorU32(list0, status);
    writer.writeVectorU32(list1, status);
}

CALDATAC_EQ_CODEC_SLOTS(RfInWidebandEqMeasTableTable)

void RfInWidebandEqMeasTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    uids0.readFields(reader, status);
    uids1.readFields(reader, status);
    uids2.readFields(reader, status);
    uids3.readFields(reader, status);
    if (status.isNotFatal()) readElements(bands, reader, status, RfInWidebandEqMeasTableBand::kMinEncodedSize);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
    finishRead(status);
}

void RfInWidebandEqMeasTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    uids0.writeFields(writer, status);
    uids1.writeFields(writer, status);
    uids2.writeFields(writer, status);
    uids3.writeFields(writer, status);
    writeElements(bands, writer, status);
    writer.writeF64(real0, status);
    writer.writeTimestamp(timeStamp, status);
}

const RevisionPolicy RfInWidebandEqMeasTable::kRevisionPolicy =
    singleRevision(RfInWidebandEqMeasTable::kCurrentRevision, "CalDataC/RfInWidebandEqMeasTable");

CALDATAC_EQ_CODEC_SLOTS(RfInWidebandEqMeasTable)

void RfInWidebandEqMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void RfInWidebandEqMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// RfOutWidebandEqMeasTable

void RfOutWidebandEqMeasTableEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    flag = reader.readBool(status);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    uids.readFields(reader, status);
    if (status.isNotFatal()) integer0 = reader.readU16(status);
}

void RfOutWidebandEqMeasTableEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeBool(flag, status);
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    uids.writeFields(writer, status);
    writer.writeU16(integer0, status);
}

CALDATAC_EQ_CODEC_SLOTS(RfOutWidebandEqMeasTableBand)

void RfOutWidebandEqMeasTableBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) real2 = reader.readF64(status);
    if (status.isNotFatal()) real3 = reader.readF64(status);
    if (status.isNotFatal())
        readElements(settingsSubsets, reader, status, WidebandEqMeasTablesSettingsSubset::kMinEncodedSize);
    response.readFields(reader, status);
    measurementParameters.readFields(reader, status);
    if (status.isNotFatal())
        readElements(filterParameters, reader, status, WidebandEqMeasTablesFilterParameters::kMinEncodedSize);
    if (status.isNotFatal()) reader.readVectorU32(list0, status);
    if (status.isNotFatal()) reader.readVectorU32(list1, status);
    finishRead(status);
}

void RfOutWidebandEqMeasTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeF64(real2, status);
    writer.writeF64(real3, status);
    writeElements(settingsSubsets, writer, status);
    response.writeFields(writer, status);
    measurementParameters.writeFields(writer, status);
    writeElements(filterParameters, writer, status);
    writer.writeVectorU32(list0, status);
    writer.writeVectorU32(list1, status);
}

CALDATAC_EQ_CODEC_SLOTS(RfOutWidebandEqMeasTableTable)

void RfOutWidebandEqMeasTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    uids0.readFields(reader, status);
    uids1.readFields(reader, status);
    if (status.isNotFatal()) readElements(entries, reader, status, RfOutWidebandEqMeasTableEntry::kMinEncodedSize);
    uids2.readFields(reader, status);
    if (status.isNotFatal()) readElements(bands, reader, status, RfOutWidebandEqMeasTableBand::kMinEncodedSize);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
    finishRead(status);
}

void RfOutWidebandEqMeasTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    uids0.writeFields(writer, status);
    uids1.writeFields(writer, status);
    writeElements(entries, writer, status);
    uids2.writeFields(writer, status);
    writeElements(bands, writer, status);
    writer.writeF64(real0, status);
    writer.writeTimestamp(timeStamp, status);
}

const RevisionPolicy RfOutWidebandEqMeasTable::kRevisionPolicy =
    singleRevision(RfOutWidebandEqMeasTable::kCurrentRevision, "CalDataC/RfOutWidebandEqMeasTable");

CALDATAC_EQ_CODEC_SLOTS(RfOutWidebandEqMeasTable)

void RfOutWidebandEqMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void RfOutWidebandEqMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// LfFlatnessMeasTable

CALDATAC_EQ_CODEC_SLOTS(LfFlatnessMeasTableTable)

void LfFlatnessMeasTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorU32(list0, status);
    if (status.isNotFatal()) reader.readVectorU32(list1, status);
    if (status.isNotFatal()) reader.readMatrixF64(matrix, status);
    if (status.isNotFatal())
        readElements(filterParameters, reader, status, WidebandEqMeasTablesFilterParameters::kMinEncodedSize);
    finishRead(status);
}

void LfFlatnessMeasTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorU32(list0, status);
    writer.writeVectorU32(list1, status);
    writer.writeMatrixF64(matrix, status);
    writeElements(filterParameters, writer, status);
}

const RevisionPolicy LfFlatnessMeasTable::kRevisionPolicy =
    singleRevision(LfFlatnessMeasTable::kCurrentRevision, "CalDataC/LfFlatnessMeasTable");

CALDATAC_EQ_CODEC_SLOTS(LfFlatnessMeasTable)

void LfFlatnessMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void LfFlatnessMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// RfFlatnessConfigTableRfFlatnessConfigTable

CALDATAC_EQ_CODEC_SLOTS(RfFlatnessConfigTableFlatnessSettings)

void RfFlatnessConfigTableFlatnessSettings::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(list0, status);
    if (status.isNotFatal()) reader.readVectorF64(list1, status);
    if (status.isNotFatal()) reader.readVectorF64(list2, status);
    if (status.isNotFatal()) reader.readVectorF64(list3, status);
    finishRead(status);
}

void RfFlatnessConfigTableFlatnessSettings::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(list0, status);
    writer.writeVectorF64(list1, status);
    writer.writeVectorF64(list2, status);
    writer.writeVectorF64(list3, status);
}

CALDATAC_EQ_CODEC_SLOTS(RfFlatnessConfigTableMeasurementParameters)

void RfFlatnessConfigTableMeasurementParameters::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    integer0 = reader.readU32(status);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) real2 = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(list0, status);
    finishRead(status);
}

void RfFlatnessConfigTableMeasurementParameters::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeU32(integer0, status);
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeF64(real2, status);
    writer.writeVectorF64(list0, status);
}

CALDATAC_EQ_CODEC_SLOTS(RfFlatnessConfigTableData)

void RfFlatnessConfigTableData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal())
        reader.read3DArrayOf(
            values, 8, [](double& value, tDataReader& r, tStatus& s) { value = r.readF64(s); }, status);
    finishRead(status);
}

void RfFlatnessConfigTableData::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeF64(real0, status);
    writer.write3DArrayOf(
        values, [](double value, tDataWriter& w, tStatus& s) { w.writeF64(value, s); }, status);
}

CALDATAC_EQ_CODEC_SLOTS(RfFlatnessConfigTableResponse)

void RfFlatnessConfigTableResponse::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    valuePair.readFields(reader, status);
    data.readFields(reader, status);
    finishRead(status);
}

void RfFlatnessConfigTableResponse::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    valuePair.writeFields(writer, status);
    data.writeFields(writer, status);
}

CALDATAC_EQ_CODEC_SLOTS(RfFlatnessConfigTableBand)

void RfFlatnessConfigTableBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    integer0 = reader.readU32(status);
    if (status.isNotFatal()) integer1 = reader.readU32(status);
    if (status.isNotFatal()) integer2 = reader.readU32(status);
    if (status.isNotFatal())
        readElements(flatnessSettings, reader, status, RfFlatnessConfigTableFlatnessSettings::kMinEncodedSize);
    measurementParameters.readFields(reader, status);
    response.readFields(reader, status);
    finishRead(status);
}

void RfFlatnessConfigTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeU32(integer0, status);
    writer.writeU32(integer1, status);
    writer.writeU32(integer2, status);
    writeElements(flatnessSettings, writer, status);
    measurementParameters.writeFields(writer, status);
    response.writeFields(writer, status);
}

CALDATAC_EQ_CODEC_SLOTS(RfFlatnessConfigTableTable)

void RfFlatnessConfigTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    integer0 = reader.readU16(status);
    if (status.isNotFatal()) readElements(bands, reader, status, RfFlatnessConfigTableBand::kMinEncodedSize);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
    if (status.isNotFatal()) reader.readMatrixF64(matrix, status);
    finishRead(status);
}

void RfFlatnessConfigTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeU16(integer0, status);
    writeElements(bands, writer, status);
    writer.writeF64(real0, status);
    writer.writeTimestamp(timeStamp, status);
    writer.writeMatrixF64(matrix, status);
}

const RevisionPolicy RfFlatnessConfigTableRfFlatnessConfigTable::kRevisionPolicy =
    singleRevision(RfFlatnessConfigTableRfFlatnessConfigTable::kCurrentRevision,
                   "CalDataC/RfFlatnessConfigTableRfFlatnessConfigTable");

CALDATAC_EQ_CODEC_SLOTS(RfFlatnessConfigTableRfFlatnessConfigTable)

void RfFlatnessConfigTableRfFlatnessConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void RfFlatnessConfigTableRfFlatnessConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

}  // namespace CalDataC
