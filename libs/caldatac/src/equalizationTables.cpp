#include <caldatac/equalizationTables.h>

namespace CalDataC {

using qvapal::tStatus;

namespace {

// An empty matrix takes its two counts.
constexpr std::uint64_t kMinMatrixSize = 8;

}  // namespace

// ---------------------------------------------------------------------------
// WidebandEqMeasTableWidebandEqMeasTable

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTableQCorrections)

void WidebandEqMeasTableQCorrections::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) real2 = reader.readF64(status);
    finishRead(status);
}

void WidebandEqMeasTableQCorrections::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeF64(real2, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTableFrequencyOffsetsArray)

void WidebandEqMeasTableFrequencyOffsetsArray::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    integer0 = reader.readU16(status);
    if (status.isNotFatal())
        readElements(corrections, reader, status, WidebandEqMeasTableQCorrections::kEncodedSize);
    finishRead(status);
}

void WidebandEqMeasTableFrequencyOffsetsArray::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeU16(integer0, status);
    writeElements(corrections, writer, status);
}

void WidebandEqMeasTableResponseCell::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(list0, status);
    if (status.isNotFatal()) reader.readVectorF64(list1, status);
}

void WidebandEqMeasTableResponseCell::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeVectorF64(list0, status);
    writer.writeVectorF64(list1, status);
}

namespace {

// A list of matrices of elements or plain cells.
template <class T>
void readMatrixList(std::vector<std::vector<std::vector<T>>>& out, std::uint64_t minCellBytes, tDataReader& reader,
                    tStatus& status) {
    reader.readVectorOf(
        out, kMinMatrixSize,
        [minCellBytes](std::vector<std::vector<T>>& matrix, tDataReader& r, tStatus& s) {
            readElementMatrix(matrix, r, s, minCellBytes);
        },
        status);
}

template <class T>
void writeMatrixList(const std::vector<std::vector<std::vector<T>>>& value, tDataWriter& writer, tStatus& status) {
    writer.writeVectorOf(
        value, [](const std::vector<std::vector<T>>& matrix, tDataWriter& w, tStatus& s) { writeElementMatrix(matrix, w, s); },
        status);
}

}  // namespace

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTableResponse)

void WidebandEqMeasTableResponse::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) real2 = reader.readF64(status);
    if (status.isNotFatal()) real3 = reader.readF64(status);
    if (status.isNotFatal())
        readMatrixList(offsetMatrices, WidebandEqMeasTableFrequencyOffsetsArray::kMinEncodedSize, reader, status);
    if (status.isNotFatal())
        readMatrixList(cellMatrices, WidebandEqMeasTableResponseCell::kMinEncodedSize, reader, status);
    finishRead(status);
}

void WidebandEqMeasTableResponse::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeF64(real2, status);
    writer.writeF64(real3, status);
    writeMatrixList(offsetMatrices, writer, status);
    writeMatrixList(cellMatrices, writer, status);
}

void WidebandEqMeasTableFilterTriple::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) integer0 = reader.readI32(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
}

void WidebandEqMeasTableFilterTriple::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(real0, status);
    writer.writeI32(integer0, status);
    writer.writeF64(real1, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTableFilterParameters)

void WidebandEqMeasTableFilterParameters::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    first.readFields(reader, status);
    second.readFields(reader, status);
    finishRead(status);
}

void WidebandEqMeasTableFilterParameters::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeF64(real0, status);
    first.writeFields(writer, status);
    second.writeFields(writer, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTableMeasurmentParameter)

void WidebandEqMeasTableMeasurmentParameter::readFields(tDataReader& reader, tStatus& status) {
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

void WidebandEqMeasTableMeasurmentParameter::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeU32(integer0, status);
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeF64(real2, status);
    writer.writeF64(real3, status);
    writer.writeVectorF64(list0, status);
    writer.writeVectorF64(list1, status);
}

void WidebandEqMeasTableSettingsLists::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(list0, status);
    if (status.isNotFatal()) reader.readVectorF64(list1, status);
    if (status.isNotFatal()) reader.readVectorF64(list2, status);
    if (status.isNotFatal()) reader.readVectorF64(list3, status);
}

void WidebandEqMeasTableSettingsLists::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(list0, status);
    writer.writeVectorF64(list1, status);
    writer.writeVectorF64(list2, status);
    writer.writeVectorF64(list3, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTableSettings)

void WidebandEqMeasTableSettings::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    integer0 = reader.readU16(status);
    lists.readFields(reader, status);
    finishRead(status);
}

void WidebandEqMeasTableSettings::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeU16(integer0, status);
    lists.writeFields(writer, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTableSettingsSubset)

void WidebandEqMeasTableSettingsSubset::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    first.readFields(reader, status);
    if (status.isNotFatal()) readElements(further, reader, status, WidebandEqMeasTableSettings::kMinEncodedSize);
    finishRead(status);
}

void WidebandEqMeasTableSettingsSubset::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    first.writeFields(writer, status);
    writeElements(further, writer, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTableBand)

void WidebandEqMeasTableBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    integer0 = reader.readU32(status);
    if (status.isNotFatal()) integer1 = reader.readU32(status);
    if (status.isNotFatal()) integer2 = reader.readU32(status);
    if (status.isNotFatal())
        readElements(settingsSubsets, reader, status, WidebandEqMeasTableSettingsSubset::kMinEncodedSize);
    measurementParameter.readFields(reader, status);
    filterParameters.readFields(reader, status);
    response.readFields(reader, status);
    finishRead(status);
}

void WidebandEqMeasTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeU32(integer0, status);
    writer.writeU32(integer1, status);
    writer.writeU32(integer2, status);
    writeElements(settingsSubsets, writer, status);
    measurementParameter.writeFields(writer, status);
    filterParameters.writeFields(writer, status);
    response.writeFields(writer, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTableTable)

void WidebandEqMeasTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElements(bands, reader, status, WidebandEqMeasTableBand::kMinEncodedSize);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
    finishRead(status);
}

void WidebandEqMeasTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writeElements(bands, writer, status);
    writer.writeF64(real0, status);
    writer.writeTimestamp(timeStamp, status);
}

const RevisionPolicy WidebandEqMeasTableWidebandEqMeasTable::kRevisionPolicy = singleRevision(
    WidebandEqMeasTableWidebandEqMeasTable::kCurrentRevision, "CalDataC/WidebandEqMeasTableWidebandEqMeasTable", 57);

CALDATAC_EQ_CODEC_SLOTS(WidebandEqMeasTableWidebandEqMeasTable)

void WidebandEqMeasTableWidebandEqMeasTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   integer0 = r.readU16(s);
                   if (s.isFatal()) return;
                   table.readFields(r, s);
               });
}

void WidebandEqMeasTableWidebandEqMeasTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeU16(integer0, s);
                    table.writeFields(w, s);
                });
}

// ---------------------------------------------------------------------------
// TemperatureCorrection

void TemperatureCorrectionComponentPair::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    first = reader.readU16(status);
    if (status.isNotFatal()) second = reader.readU16(status);
}

void TemperatureCorrectionComponentPair::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeU16(first, status);
    writer.writeU16(second, status);
}

CALDATAC_EQ_CODEC_SLOTS(TemperatureCorrectionComponentInfo)

void TemperatureCorrectionComponentInfo::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    pair.readFields(reader, status);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    finishRead(status);
}

void TemperatureCorrectionComponentInfo::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    pair.writeFields(writer, status);
    writer.writeF64(real0, status);
}

CALDATAC_EQ_CODEC_SLOTS(TemperatureCorrectionCascadeStateInfo)

void TemperatureCorrectionCascadeStateInfo::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal())
        readElements(components, reader, status, TemperatureCorrectionComponentInfo::kEncodedSize);
    finishRead(status);
}

void TemperatureCorrectionCascadeStateInfo::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeF64(real0, status);
    writeElements(components, writer, status);
}

void TemperatureCorrectionEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(list0, status);
    if (status.isNotFatal()) reader.readVectorF64(list1, status);
    if (status.isNotFatal()) reader.readMatrixF64(matrix, status);
}

void TemperatureCorrectionEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(list0, status);
    writer.writeVectorF64(list1, status);
    writer.writeMatrixF64(matrix, status);
}

void TemperatureCorrectionData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElements(cascadeStates, reader, status, TemperatureCorrectionCascadeStateInfo::kMinEncodedSize);
    if (status.isNotFatal()) readElements(entries, reader, status, TemperatureCorrectionEntry::kMinEncodedSize);
}

void TemperatureCorrectionData::writeFields(tDataWriter& writer, tStatus& status) const {
    writeElements(cascadeStates, writer, status);
    writeElements(entries, writer, status);
}

// Reads 1..4; writes byte 1 as 1, so that every revision's reader may read
// what this class writes.
const RevisionPolicy TemperatureCorrection::kRevisionPolicy{
    TemperatureCorrection::kMinimumRevision, TemperatureCorrection::kCurrentRevision,
    TemperatureCorrection::kCurrentRevision, 4, 1, 4, "CalDataC/TemperatureCorrection", 36, 37, 54};

CALDATAC_EQ_CODEC_SLOTS(TemperatureCorrection)

void TemperatureCorrection::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { data.readFields(r, s); });
}

void TemperatureCorrection::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { data.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// TemperatureCorrectionV2

void TemperatureCorrectionV2ListEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(list0, status);
    if (status.isNotFatal()) integer0 = reader.readI32(status);
    if (status.isNotFatal()) reader.readString(text, status);
}

void TemperatureCorrectionV2ListEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(list0, status);
    writer.writeI32(integer0, status);
    writer.writeString(text, status);
}

void TemperatureCorrectionV2MatrixEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(list0, status);
    if (status.isNotFatal()) reader.readMatrixF32(matrix, status);
}

void TemperatureCorrectionV2MatrixEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(list0, status);
    writer.writeMatrixF32(matrix, status);
}

void TemperatureCorrectionV2Entry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorU32(list0, status);
    if (status.isNotFatal())
        readElements(listEntries, reader, status, TemperatureCorrectionV2ListEntry::kMinEncodedSize);
    if (status.isNotFatal()) reader.readVectorF64(list1, status);
    if (status.isNotFatal())
        readElements(matrixEntries, reader, status, TemperatureCorrectionV2MatrixEntry::kMinEncodedSize);
    if (status.isNotFatal()) reader.readString(text, status);
}

void TemperatureCorrectionV2Entry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(real0, status);
    writer.writeVectorU32(list0, status);
    writeElements(listEntries, writer, status);
    writer.writeVectorF64(list1, status);
    writeElements(matrixEntries, writer, status);
    writer.writeString(text, status);
}

const RevisionPolicy TemperatureCorrectionV2::kRevisionPolicy =
    singleRevision(TemperatureCorrectionV2::kCurrentRevision, "CalDataC/TemperatureCorrectionV2", 55);

CALDATAC_EQ_CODEC_SLOTS(TemperatureCorrectionV2)

void TemperatureCorrectionV2::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   readElements(entries, r, s, TemperatureCorrectionV2Entry::kMinEncodedSize);
                   if (s.isNotFatal()) timeStamp = r.readTimestamp(s);
               });
}

void TemperatureCorrectionV2::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeElements(entries, w, s);
                    w.writeTimestamp(timeStamp, s);
                });
}

// ---------------------------------------------------------------------------
// Qv6417DdsDllTemperature

void Qv6417DdsDllTemperatureEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF32(list0, status);
    if (status.isNotFatal()) reader.readVectorF64(list1, status);
    if (status.isNotFatal())
        reader.readMatrixOf(
            byteMatrix, 1, [](std::uint8_t& cell, tDataReader& r, tStatus& s) { cell = r.readU8(s); }, status);
    if (status.isNotFatal()) real0 = reader.readF32(status);
}

void Qv6417DdsDllTemperatureEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF32(list0, status);
    writer.writeVectorF64(list1, status);
    writer.writeMatrixOf(
        byteMatrix, [](std::uint8_t cell, tDataWriter& w, tStatus& s) { w.writeU8(cell, s); }, status);
    writer.writeF32(real0, status);
}

const RevisionPolicy Qv6417DdsDllTemperature::kRevisionPolicy =
    singleRevision(Qv6417DdsDllTemperature::kCurrentRevision, "CalDataC/Qv6417DdsDllTemperature", 55);

CALDATAC_EQ_CODEC_SLOTS(Qv6417DdsDllTemperature)

void Qv6417DdsDllTemperature::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   readElements(entries, r, s, Qv6417DdsDllTemperatureEntry::kMinEncodedSize);
                   if (s.isNotFatal()) timeStamp = r.readTimestamp(s);
               });
}

void Qv6417DdsDllTemperature::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeElements(entries, w, s);
                    w.writeTimestamp(timeStamp, s);
                });
}

// ---------------------------------------------------------------------------
// WidebandFrequencyResponse

void WidebandFrequencyResponseElement::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF32(status);
    if (status.isNotFatal()) reader.readVectorF32(list0, status);
    if (status.isNotFatal())
        reader.read3DArrayOf(
            values, 4, [](float& value, tDataReader& r, tStatus& s) { value = r.readF32(s); }, status);
}

void WidebandFrequencyResponseElement::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF32(real0, status);
    writer.writeVectorF32(list0, status);
    writer.write3DArrayOf(
        values, [](float value, tDataWriter& w, tStatus& s) { w.writeF32(value, s); }, status);
}

void WidebandFrequencyResponseData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorOf(
        groups, 4,
        [](std::vector<WidebandFrequencyResponseElement>& group, tDataReader& r, tStatus& s) {
            readElements(group, r, s, WidebandFrequencyResponseElement::kMinEncodedSize);
        },
        status);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
    if (status.isNotFatal()) reader.readVectorU8(bytes, status);
}

void WidebandFrequencyResponseData::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorOf(
        groups,
        [](const std::vector<WidebandFrequencyResponseElement>& group, tDataWriter& w, tStatus& s) {
            writeElements(group, w, s);
        },
        status);
    writer.writeF64(real0, status);
    writer.writeTimestamp(timeStamp, status);
    writer.writeVectorU8(bytes, status);
}

const RevisionPolicy WidebandFrequencyResponse::kRevisionPolicy =
    singleRevision(WidebandFrequencyResponse::kCurrentRevision, "CalDataC/WidebandFrequencyResponse");

CALDATAC_EQ_CODEC_SLOTS(WidebandFrequencyResponse)

void WidebandFrequencyResponse::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { data.readFields(r, s); });
}

void WidebandFrequencyResponse::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { data.writeFields(w, s); });
}

}  // namespace CalDataC
