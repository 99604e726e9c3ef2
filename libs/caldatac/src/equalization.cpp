#include <caldatac/equalization.h>
#include <caldatac/equalizationDeclare.h>

namespace CalDataC {

using qvapal::tStatus;

namespace {

// An empty list takes its 4-byte count, an empty matrix its two counts.
constexpr std::uint64_t kMinListSize = 4;
constexpr std::uint64_t kMinMatrixSize = 8;

}  // namespace

// ---------------------------------------------------------------------------
// WidebandEqConfigTable

CALDATAC_EQ_CODEC_SLOTS(WidebandEqConfigTableFilter)

void WidebandEqConfigTableFilter::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF32(list0, status);
    if (status.isNotFatal()) reader.readVectorF32(list1, status);
    if (status.isNotFatal()) reader.readVectorF32(list2, status);
    if (status.isNotFatal()) reader.readVectorF32(list3, status);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) real2 = reader.readF64(status);
    finishRead(status);
}

void WidebandEqConfigTableFilter::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF32(list0, status);
    writer.writeVectorF32(list1, status);
    writer.writeVectorF32(list2, status);
    writer.writeVectorF32(list3, status);
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeF64(real2, status);
}

void WidebandEqConfigTableFilterMatrix::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElementMatrix(filters, reader, status, WidebandEqConfigTableFilter::kMinEncodedSize);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
}

void WidebandEqConfigTableFilterMatrix::writeFields(tDataWriter& writer, tStatus& status) const {
    writeElementMatrix(filters, writer, status);
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqConfigTableStates)

void WidebandEqConfigTableStates::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(list0, status);
    if (status.isNotFatal()) reader.readVectorF64(list1, status);
    finishRead(status);
}

void WidebandEqConfigTableStates::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorF64(list0, status);
    writer.writeVectorF64(list1, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqConfigTableBand)

void WidebandEqConfigTableBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorU32(list0, status);
    if (status.isNotFatal()) reader.readVectorU32(list1, status);
    if (status.isNotFatal()) readElements(states, reader, status, WidebandEqConfigTableStates::kMinEncodedSize);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal())
        readElements(filterMatrices, reader, status, WidebandEqConfigTableFilterMatrix::kMinEncodedSize);
    finishRead(status);
}

void WidebandEqConfigTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeVectorU32(list0, status);
    writer.writeVectorU32(list1, status);
    writeElements(states, writer, status);
    writer.writeVectorF64(values, status);
    writeElements(filterMatrices, writer, status);
}

CALDATAC_EQ_CODEC_SLOTS(WidebandEqConfigTableTable)

void WidebandEqConfigTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorU32(list0, status);
    if (status.isNotFatal()) reader.readVectorU32(list1, status);
    if (status.isNotFatal()) readElements(bands, reader, status, WidebandEqConfigTableBand::kMinEncodedSize);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
    if (status.isNotFatal()) reader.readVectorU8(bytes, status);
    finishRead(status);
}

void WidebandEqConfigTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writer.writeVectorU32(list0, status);
    writer.writeVectorU32(list1, status);
    writeElements(bands, writer, status);
    writer.writeF64(real0, status);
    writer.writeTimestamp(timeStamp, status);
    writer.writeVectorU8(bytes, status);
}

const RevisionPolicy WidebandEqConfigTable::kRevisionPolicy =
    singleRevision(WidebandEqConfigTable::kCurrentRevision, "CalDataC/WidebandEqConfigTable");

CALDATAC_EQ_CODEC_SLOTS(WidebandEqConfigTable)

void WidebandEqConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void WidebandEqConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// IqWidebandEqCalDataStructures

void IqWidebandEqCalFilter::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF32(list0, status);
    if (status.isNotFatal()) reader.readVectorF32(list1, status);
    if (status.isNotFatal()) reader.readVectorF32(list2, status);
    if (status.isNotFatal()) reader.readVectorF32(list3, status);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) real2 = reader.readF64(status);
}

void IqWidebandEqCalFilter::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF32(list0, status);
    writer.writeVectorF32(list1, status);
    writer.writeVectorF32(list2, status);
    writer.writeVectorF32(list3, status);
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeF64(real2, status);
}

void IqWidebandEqCalFilterMatrix::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElementMatrix(filters, reader, status, IqWidebandEqCalFilter::kMinEncodedSize);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
}

void IqWidebandEqCalFilterMatrix::writeFields(tDataWriter& writer, tStatus& status) const {
    writeElementMatrix(filters, writer, status);
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
}

void IqWidebandEqCalEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) flag0 = reader.readBool(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) flag1 = reader.readBool(status);
    if (status.isFatal()) return;
    reader.readVectorOf(
        valueLists, kMinListSize,
        [](std::vector<double>& list, tDataReader& r, tStatus& s) { r.readVectorF64(list, s); }, status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal())
        readElements(filterMatrices, reader, status, IqWidebandEqCalFilterMatrix::kMinEncodedSize);
}

void IqWidebandEqCalEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(real0, status);
    writer.writeBool(flag0, status);
    writer.writeF64(real1, status);
    writer.writeBool(flag1, status);
    writer.writeVectorOf(
        valueLists, [](const std::vector<double>& list, tDataWriter& w, tStatus& s) { w.writeVectorF64(list, s); },
        status);
    writer.writeVectorF64(values, status);
    writeElements(filterMatrices, writer, status);
}

void IqWidebandEqCalData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorU32(list0, status);
    if (status.isNotFatal()) readElements(entries, reader, status, IqWidebandEqCalEntry::kMinEncodedSize);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
}

void IqWidebandEqCalData::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorU32(list0, status);
    writeElements(entries, writer, status);
    writer.writeF64(real0, status);
    writer.writeTimestamp(timeStamp, status);
}

const RevisionPolicy IqWidebandEqCalDataStructures::kRevisionPolicy =
    singleRevision(IqWidebandEqCalDataStructures::kCurrentRevision, "CalDataC/IqWidebandEqCalDataStructures");

CALDATAC_EQ_CODEC_SLOTS(IqWidebandEqCalDataStructures)

void IqWidebandEqCalDataStructures::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { data.readFields(r, s); });
}

void IqWidebandEqCalDataStructures::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { data.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// EqCreationParameters

void EqCreationFirstEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    real0 = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorU32(list0, status);
}

void EqCreationFirstEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(real0, status);
    writer.writeVectorU32(list0, status);
}

void EqCreationSecondEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    integer0 = reader.readU32(status);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) real1 = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(list0, status);
    if (status.isNotFatal()) reader.readVectorF64(list1, status);
    if (status.isNotFatal()) reader.readVectorComplexF64(complexValues, status);
}

void EqCreationSecondEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeU32(integer0, status);
    writer.writeF64(real0, status);
    writer.writeF64(real1, status);
    writer.writeVectorF64(list0, status);
    writer.writeVectorF64(list1, status);
    writer.writeVectorComplexF64(complexValues, status);
}

void EqCreationParametersData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElements(firstEntries, reader, status, EqCreationFirstEntry::kMinEncodedSize);
    if (status.isNotFatal()) readElements(secondEntries, reader, status, EqCreationSecondEntry::kMinEncodedSize);
}

void EqCreationParametersData::writeFields(tDataWriter& writer, tStatus& status) const {
    writeElements(firstEntries, writer, status);
    writeElements(secondEntries, writer, status);
}

const RevisionPolicy EqCreationParameters::kRevisionPolicy =
    singleRevision(EqCreationParameters::kCurrentRevision, "CalDataC/EqCreationParameters");

CALDATAC_EQ_CODEC_SLOTS(EqCreationParameters)

void EqCreationParameters::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { data.readFields(r, s); });
}

void EqCreationParameters::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { data.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// EqFilterMapConfigTable

void EqFilterMapEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    integer0 = reader.readU32(status);
    if (status.isNotFatal()) reader.readVectorU32(list0, status);
}

void EqFilterMapEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeU32(integer0, status);
    writer.writeVectorU32(list0, status);
}

namespace {

// One level of the filter map's nested lists: a count, then the elements of
// the level below; the innermost level is a list of f64.
struct ReadNested {
    void operator()(std::vector<double>& list, tDataReader& reader, tStatus& status) const {
        reader.readVectorF64(list, status);
    }
    template <class T>
    void operator()(std::vector<T>& list, tDataReader& reader, tStatus& status) const {
        reader.readVectorOf(list, kMinListSize, *this, status);
    }
};

struct WriteNested {
    void operator()(const std::vector<double>& list, tDataWriter& writer, tStatus& status) const {
        writer.writeVectorF64(list, status);
    }
    template <class T>
    void operator()(const std::vector<T>& list, tDataWriter& writer, tStatus& status) const {
        writer.writeVectorOf(list, *this, status);
    }
};

}  // namespace

void EqFilterMapConfigTableData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElements(entries, reader, status, EqFilterMapEntry::kMinEncodedSize);
    if (status.isNotFatal()) ReadNested{}(values, reader, status);
    if (status.isNotFatal()) reader.readVectorU8(bytes, status);
}

void EqFilterMapConfigTableData::writeFields(tDataWriter& writer, tStatus& status) const {
    writeElements(entries, writer, status);
    WriteNested{}(values, writer, status);
    writer.writeVectorU8(bytes, status);
}

const RevisionPolicy EqFilterMapConfigTable::kRevisionPolicy =
    singleRevision(EqFilterMapConfigTable::kCurrentRevision, "CalDataC/EqFilterMapConfigTable");

CALDATAC_EQ_CODEC_SLOTS(EqFilterMapConfigTable)

void EqFilterMapConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { data.readFields(r, s); });
}

void EqFilterMapConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { data.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// WidebandEqAuxSelectionData

void WidebandEqAuxSelectionCell::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorU32(list0, status);
    if (status.isNotFatal()) reader.readVectorF64(list1, status);
    if (status.isNotFatal()) reader.readVectorU32(list2, status);
    if (status.isNotFatal()) reader.readVectorF64(list3, status);
    if (status.isNotFatal()) reader.readVectorU8(bytes, status);
}

void WidebandEqAuxSelectionCell::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorU32(list0, status);
    writer.writeVectorF64(list1, status);
    writer.writeVectorU32(list2, status);
    writer.writeVectorF64(list3, status);
    writer.writeVectorU8(bytes, status);
}

const RevisionPolicy WidebandEqAuxSelectionData::kRevisionPolicy =
    singleRevision(WidebandEqAuxSelectionData::kCurrentRevision, "CalDataC/WidebandEqAuxSelectionData");

CALDATAC_EQ_CODEC_SLOTS(WidebandEqAuxSelectionData)

void WidebandEqAuxSelectionData::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   r.readVectorOf(
                       groups, kMinListSize,
                       [](WidebandEqAuxSelectionGroup& group, tDataReader& gr, tStatus& gs) {
                           gr.readVectorOf(
                               group, kMinMatrixSize,
                               [](WidebandEqAuxSelectionMatrix& matrix, tDataReader& mr, tStatus& ms) {
                                   readElementMatrix(matrix, mr, ms, WidebandEqAuxSelectionCell::kMinEncodedSize);
                               },
                               gs);
                       },
                       s);
               });
}

void WidebandEqAuxSelectionData::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeVectorOf(
                        groups,
                        [](const WidebandEqAuxSelectionGroup& group, tDataWriter& gw, tStatus& gs) {
                            gw.writeVectorOf(
                                group,
                                [](const WidebandEqAuxSelectionMatrix& matrix, tDataWriter& mw, tStatus& ms) {
                                    writeElementMatrix(matrix, mw, ms);
                                },
                                gs);
                        },
                        s);
                });
}

// ---------------------------------------------------------------------------
// WidebandEqScalingFactors

void WidebandEqScalingPair::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readF64(status);
}

void WidebandEqScalingPair::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(first, status);
    writer.writeF64(second, status);
}

void WidebandEqScalingCell::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElements(pairs, reader, status, WidebandEqScalingPair::kEncodedSize);
    if (status.isNotFatal()) reader.readMatrixF32(matrix, status);
}

void WidebandEqScalingCell::writeFields(tDataWriter& writer, tStatus& status) const {
    writeElements(pairs, writer, status);
    writer.writeMatrixF32(matrix, status);
}

void WidebandEqScalingFactorsData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorOf(
        matrices, kMinMatrixSize,
        [](WidebandEqScalingMatrix& matrix, tDataReader& r, tStatus& s) {
            readElementMatrix(matrix, r, s, WidebandEqScalingCell::kMinEncodedSize);
        },
        status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
    if (status.isNotFatal()) real0 = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorU8(bytes, status);
}

void WidebandEqScalingFactorsData::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorOf(
        matrices,
        [](const WidebandEqScalingMatrix& matrix, tDataWriter& w, tStatus& s) { writeElementMatrix(matrix, w, s); },
        status);
    writer.writeTimestamp(timeStamp, status);
    writer.writeF64(real0, status);
    writer.writeVectorU8(bytes, status);
}

const RevisionPolicy WidebandEqScalingFactors::kRevisionPolicy =
    singleRevision(WidebandEqScalingFactors::kCurrentRevision, "CalDataC/WidebandEqScalingFactors");

CALDATAC_EQ_CODEC_SLOTS(WidebandEqScalingFactors)

void WidebandEqScalingFactors::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { data.readFields(r, s); });
}

void WidebandEqScalingFactors::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { data.writeFields(w, s); });
}

}  // namespace CalDataC
