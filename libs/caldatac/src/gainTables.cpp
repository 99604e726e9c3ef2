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

CALDATAC_DEFINE_ELEMENT(GainMeasTablesMeasurements)
CALDATAC_DEFINE_ELEMENT(RfOutGainMeasTableGainStatesSubset)
CALDATAC_DEFINE_ELEMENT(RfOutGainMeasTableBand)
CALDATAC_DEFINE_ELEMENT(RfOutGainMeasTableTable)
CALDATAC_DEFINE_RECORD(RfOutGainMeasTable, singleRevision(kCurrentRevision, "CalDataC/RfOutGainMeasTable"))
CALDATAC_DEFINE_ELEMENT(RfOutLfGainMeasTableBand)
CALDATAC_DEFINE_ELEMENT(RfOutLfGainMeasTableTable)
CALDATAC_DEFINE_RECORD(RfOutLfGainMeasTable, singleRevision(kCurrentRevision, "CalDataC/RfOutLfGainMeasTable"))

// ===========================================================================
// RF input gain measurement tables

CALDATAC_DEFINE_ELEMENT(RfInGainMeasTableGainStatesSubset)
CALDATAC_DEFINE_ELEMENT(RfInGainMeasTableBand)
CALDATAC_DEFINE_ELEMENT(RfInGainMeasTableTable)
CALDATAC_DEFINE_RECORD(RfInGainMeasTable, singleRevision(kCurrentRevision, "CalDataC/RfInGainMeasTable"))
CALDATAC_DEFINE_ELEMENT(RfInLfGainMeasTableGainStatesSubset)
CALDATAC_DEFINE_ELEMENT(RfInLfGainMeasTableBand)
CALDATAC_DEFINE_ELEMENT(RfInLfGainMeasTableTable)
CALDATAC_DEFINE_RECORD(RfInLfGainMeasTable, singleRevision(kCurrentRevision, "CalDataC/RfInLfGainMeasTable"))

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
