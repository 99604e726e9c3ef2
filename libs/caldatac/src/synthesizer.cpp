#include <caldatac/synthesizer.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace CalDataC {

using qvapal::tStatus;

namespace {

template <class T, std::size_t N>
void readEach(std::array<T, N>& out, T (tDataReader::*read)(tStatus&) noexcept, tDataReader& reader,
              tStatus& status) noexcept {
    for (T& value : out) {
        if (status.isFatal()) return;
        value = (reader.*read)(status);
    }
}

template <std::size_t N>
void writeF64s(const std::array<double, N>& values, tDataWriter& writer, tStatus& status) noexcept {
    for (const double value : values) writer.writeF64(value, status);
}

// A list of lists of T: the outer count, then every inner list with its own
// count and elements.
template <class T, class ReadInner>
void readListOfLists(std::vector<std::vector<T>>& out, tDataReader& reader, tStatus& status,
                     ReadInner&& readInner) {
    // Every inner list takes at least its own count.
    reader.readVectorOf(out, 4, std::forward<ReadInner>(readInner), status);
}

}  // namespace

// The operations of a record that only forward to its bodies.
#define CALDATAC_SYNTHESIZER_THUNKS(Name)                                                    \
    void Name::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }        \
    void Name::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

// ---------------------------------------------------------------------------
// FrequencySettling

void FrequencySettlingPoint::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    index = reader.readI32(status);
    if (status.isNotFatal()) value = reader.readF64(status);
}

void FrequencySettlingPoint::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeI32(index, status);
    writer.writeF64(value, status);
}

void FrequencySettlingElement::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    id = reader.readI32(status);
    if (status.isNotFatal()) readElements(points, reader, status, FrequencySettlingPoint::kEncodedSize);
    if (status.isNotFatal()) code = reader.readU16(status);
    if (status.isNotFatal()) setting = reader.readU8(status);
}

void FrequencySettlingElement::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeI32(id, status);
    writeElements(points, writer, status);
    writer.writeU16(code, status);
    writer.writeU8(setting, status);
}

const RevisionPolicy FrequencySettling::kRevisionPolicy =
    singleRevision(FrequencySettling::kCurrentRevision, "CalDataC/FrequencySettling");

CALDATAC_SYNTHESIZER_THUNKS(FrequencySettling)

void FrequencySettling::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   readElements(first, r, s, FrequencySettlingElement::kMinEncodedSize);
                   if (s.isNotFatal()) readElements(second, r, s, FrequencySettlingElement::kMinEncodedSize);
               });
}

void FrequencySettling::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeElements(first, w, s);
                    writeElements(second, w, s);
                });
}

// ---------------------------------------------------------------------------
// SettlingTime

void SettlingTimeData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    code = reader.readU16(status);
    readEach(values, &tDataReader::readF64, reader, status);
    if (status.isNotFatal()) reader.readVectorF64(keys, status);
    if (status.isNotFatal()) reader.readVectorF64(times, status);
}

void SettlingTimeData::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeU16(code, status);
    writeF64s(values, writer, status);
    writer.writeVectorF64(keys, status);
    writer.writeVectorF64(times, status);
}

void sortSettlingPoints(SettlingTimeData& data) {
    bool ordered = true;
    for (std::size_t i = 1; i < data.keys.size() && ordered; ++i) ordered = !(data.keys[i - 1] > data.keys[i]);
    if (ordered) return;

    std::vector<std::pair<double, double>> points;
    points.reserve(data.keys.size());
    for (std::size_t i = 0; i < data.keys.size(); ++i) points.emplace_back(data.keys[i], data.times.at(i));
    // Keys alone decide the order. Less-than is no strict weak order once a
    // NaN takes part, and a sort given such an order may leave the range, so
    // NaN keys rank after every number (and equal to each other).
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) {
        if (std::isnan(a.first)) return false;
        if (std::isnan(b.first)) return true;
        return a.first < b.first;
    });
    data.keys.clear();
    data.times.clear();
    for (const auto& point : points) {
        data.keys.push_back(point.first);
        data.times.push_back(point.second);
    }
}

// This class reports its checks on lines 91, 92 and 113.
const RevisionPolicy SettlingTime::kRevisionPolicy =
    RevisionPolicy{1, 1, 1, 1, 1, 1, "CalDataC/SettlingTime", 91, 92, 113};

CALDATAC_SYNTHESIZER_THUNKS(SettlingTime)

void SettlingTime::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   data.readFields(r, s);
                   // Also after a short read: what was read is put in order.
                   sortSettlingPoints(data);
               });
}

void SettlingTime::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { data.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// SettlingTimeDelta

void SettlingTimeDeltaElement::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) code = reader.readU16(status);
    if (status.isNotFatal()) reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
}

void SettlingTimeDeltaElement::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(value, status);
    writer.writeU16(code, status);
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
}

const RevisionPolicy SettlingTimeDelta::kRevisionPolicy =
    singleRevision(SettlingTimeDelta::kCurrentRevision, "CalDataC/SettlingTimeDelta");

CALDATAC_SYNTHESIZER_THUNKS(SettlingTimeDelta)

void SettlingTimeDelta::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   readElements(elements, r, s, SettlingTimeDeltaElement::kMinEncodedSize);
               });
}

void SettlingTimeDelta::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeElements(elements, w, s); });
}

// ---------------------------------------------------------------------------
// VcoConfigTableVcoConfigTable

CALDATAC_SYNTHESIZER_THUNKS(VcoConfigTableFreqTable)

void VcoConfigTableFreqTable::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    readEach(values, &tDataReader::readU32, reader, status);
    finishRead(status);
}

void VcoConfigTableFreqTable::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    for (const std::uint32_t value : values) writer.writeU32(value, status);
}

CALDATAC_SYNTHESIZER_THUNKS(VcoConfigTableResponse)

void VcoConfigTableResponse::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readEach(values, &tDataReader::readF64, reader, status);
    if (status.isNotFatal()) readElements(freqTables, reader, status, VcoConfigTableFreqTable::kEncodedSize);
    finishRead(status);
}

void VcoConfigTableResponse::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writeF64s(values, writer, status);
    writeElements(freqTables, writer, status);
}

CALDATAC_SYNTHESIZER_THUNKS(VcoConfigTableBand)

void VcoConfigTableBand::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    response.readFields(reader, status);
    readEach(values, &tDataReader::readF64, reader, status);
    finishRead(status);
}

void VcoConfigTableBand::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    response.writeFields(writer, status);
    writeF64s(values, writer, status);
}

CALDATAC_SYNTHESIZER_THUNKS(VcoConfigTableTable)

void VcoConfigTableTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElements(bands, reader, status, VcoConfigTableBand::kMinEncodedSize);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
    finishRead(status);
}

void VcoConfigTableTable::writeFields(tDataWriter& writer, tStatus& status) const {
    if (status.isFatal()) return;
    writeElements(bands, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timeStamp, status);
}

const RevisionPolicy VcoConfigTableVcoConfigTable::kRevisionPolicy =
    singleRevision(VcoConfigTableVcoConfigTable::kCurrentRevision, "CalDataC/VcoConfigTableVcoConfigTable");

CALDATAC_SYNTHESIZER_THUNKS(VcoConfigTableVcoConfigTable)

void VcoConfigTableVcoConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { table.readFields(r, s); });
}

void VcoConfigTableVcoConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { table.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// VirtualSynthGroupBData

void VirtualSynthGroupBSixValues::readFields(tDataReader& reader, tStatus& status) noexcept {
    readEach(bytes, &tDataReader::readU8, reader, status);
    readEach(words, &tDataReader::readU32, reader, status);
}

void VirtualSynthGroupBSixValues::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    for (const std::uint8_t value : bytes) writer.writeU8(value, status);
    for (const std::uint32_t value : words) writer.writeU32(value, status);
}

void VirtualSynthGroupBListPair::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(first, status);
    if (status.isNotFatal()) reader.readVectorF64(second, status);
}

void VirtualSynthGroupBListPair::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeVectorF64(first, status);
    writer.writeVectorF64(second, status);
}

void readVirtualSynthGroupBTableA(VirtualSynthGroupBTableAEntry& entry, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorI32(entry.ids, status);
    for (std::vector<double>& list : entry.lists) {
        if (status.isFatal()) return;
        reader.readVectorF64(list, status);
    }
}

void readVirtualSynthGroupBTableB(VirtualSynthGroupBTableBEntry& entry, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorI32(entry.ids, status);
    for (std::vector<double>& list : entry.lists) {
        if (status.isFatal()) return;
        reader.readVectorF64(list, status);
    }
    if (status.isNotFatal()) reader.readVectorI32(entry.moreIds, status);
}

namespace {

void writeTableA(const VirtualSynthGroupBTableAEntry& entry, tDataWriter& writer, tStatus& status) {
    writer.writeVectorI32(entry.ids, status);
    for (const std::vector<double>& list : entry.lists) writer.writeVectorF64(list, status);
}

void writeTableB(const VirtualSynthGroupBTableBEntry& entry, tDataWriter& writer, tStatus& status) {
    writer.writeVectorI32(entry.ids, status);
    for (const std::vector<double>& list : entry.lists) writer.writeVectorF64(list, status);
    writer.writeVectorI32(entry.moreIds, status);
}

}  // namespace

const RevisionPolicy VirtualSynthGroupBData::kRevisionPolicy =
    singleRevision(VirtualSynthGroupBData::kCurrentRevision, "CalDataC/VirtualSynthGroupBData", 62);

CALDATAC_SYNTHESIZER_THUNKS(VirtualSynthGroupBData)

void VirtualSynthGroupBData::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   readElements(entries, r, s, VirtualSynthGroupBSixValues::kEncodedSize);
                   if (s.isNotFatal()) readElements(listPairs, r, s, VirtualSynthGroupBListPair::kMinEncodedSize);
                   if (s.isFatal()) return;
                   readListOfLists(tablesA, r, s,
                                   [](std::vector<VirtualSynthGroupBTableAEntry>& list, tDataReader& rr, tStatus& ss) {
                                       rr.readVectorOf(list, VirtualSynthGroupBTableAEntry::kMinEncodedSize,
                                                       readVirtualSynthGroupBTableA, ss);
                                   });
                   if (s.isFatal()) return;
                   readListOfLists(tablesB, r, s,
                                   [](std::vector<VirtualSynthGroupBTableBEntry>& list, tDataReader& rr, tStatus& ss) {
                                       rr.readVectorOf(list, VirtualSynthGroupBTableBEntry::kMinEncodedSize,
                                                       readVirtualSynthGroupBTableB, ss);
                                   });
                   if (s.isNotFatal()) r.readVectorF64(values, s);
                   readEach(block.values, &tDataReader::readF64, r, s);
                   readEach(lastValues, &tDataReader::readF64, r, s);
               });
}

void VirtualSynthGroupBData::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeElements(entries, w, s);
                    writeElements(listPairs, w, s);
                    w.writeVectorOf(
                        tablesA,
                        [](const std::vector<VirtualSynthGroupBTableAEntry>& list, tDataWriter& ww, tStatus& ss) {
                            ww.writeVectorOf(list, writeTableA, ss);
                        },
                        s);
                    w.writeVectorOf(
                        tablesB,
                        [](const std::vector<VirtualSynthGroupBTableBEntry>& list, tDataWriter& ww, tStatus& ss) {
                            ww.writeVectorOf(list, writeTableB, ss);
                        },
                        s);
                    w.writeVectorF64(values, s);
                    writeF64s(block.values, w, s);
                    writeF64s(lastValues, w, s);
                });
}

// ---------------------------------------------------------------------------
// Qv6417DdsDllSettings

void Qv6417DdsDllEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(values, status);
    for (std::vector<std::uint8_t>& list : byteLists) {
        if (status.isFatal()) return;
        reader.readVectorU8(list, status);
    }
    if (status.isNotFatal()) {
        readListOfLists(moreByteLists, reader, status,
                        [](std::vector<std::uint8_t>& list, tDataReader& r, tStatus& s) { r.readVectorU8(list, s); });
    }
}

void Qv6417DdsDllEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorF64(values, status);
    for (const std::vector<std::uint8_t>& list : byteLists) writer.writeVectorU8(list, status);
    writer.writeVectorOf(
        moreByteLists,
        [](const std::vector<std::uint8_t>& list, tDataWriter& w, tStatus& s) { w.writeVectorU8(list, s); }, status);
}

void Qv6417DdsDllData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    flag0 = reader.readBool(status);
    if (status.isNotFatal()) flag1 = reader.readBool(status);
    if (status.isNotFatal()) byte0 = reader.readU8(status);
    if (status.isNotFatal()) flag2 = reader.readBool(status);
    if (status.isNotFatal()) byte1 = reader.readU8(status);
    if (status.isNotFatal()) flag3 = reader.readBool(status);
    if (status.isNotFatal()) byte2 = reader.readU8(status);
    if (status.isNotFatal()) byte3 = reader.readU8(status);
    if (status.isNotFatal()) flag4 = reader.readBool(status);
    if (status.isNotFatal()) flag5 = reader.readBool(status);
    if (status.isNotFatal()) flag6 = reader.readBool(status);
    if (status.isNotFatal()) readElements(entries, reader, status, Qv6417DdsDllEntry::kMinEncodedSize);
    if (status.isNotFatal()) reader.readVectorF64(lists.first, status);
    if (status.isNotFatal()) reader.readVectorF64(lists.second, status);
}

void Qv6417DdsDllData::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeBool(flag0, status);
    writer.writeBool(flag1, status);
    writer.writeU8(byte0, status);
    writer.writeBool(flag2, status);
    writer.writeU8(byte1, status);
    writer.writeBool(flag3, status);
    writer.writeU8(byte2, status);
    writer.writeU8(byte3, status);
    writer.writeBool(flag4, status);
    writer.writeBool(flag5, status);
    writer.writeBool(flag6, status);
    writeElements(entries, writer, status);
    writer.writeVectorF64(lists.first, status);
    writer.writeVectorF64(lists.second, status);
}

const RevisionPolicy Qv6417DdsDllSettings::kRevisionPolicy =
    singleRevision(Qv6417DdsDllSettings::kCurrentRevision, "CalDataC/Qv6417DdsDllSettings", 57);

CALDATAC_SYNTHESIZER_THUNKS(Qv6417DdsDllSettings)

void Qv6417DdsDllSettings::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   data.readFields(r, s);
                   if (s.isNotFatal()) first = r.readF64(s);
                   if (s.isNotFatal()) second = r.readF64(s);
                   if (s.isNotFatal()) timeStamp = r.readTimestamp(s);
               });
}

void Qv6417DdsDllSettings::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    data.writeFields(w, s);
                    w.writeF64(first, s);
                    w.writeF64(second, s);
                    w.writeTimestamp(timeStamp, s);
                });
}

// ---------------------------------------------------------------------------
// Qv6417FrequencyPlan

void Qv6417FrequencyPlanData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorF64(frequencies, status);
    if (status.isNotFatal()) reader.readVectorU16(settings, status);
    if (status.isNotFatal()) reader.readMatrixF64(matrix, status);
}

void Qv6417FrequencyPlanData::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeVectorF64(frequencies, status);
    writer.writeVectorU16(settings, status);
    writer.writeMatrixF64(matrix, status);
}

const RevisionPolicy Qv6417FrequencyPlan::kRevisionPolicy =
    singleRevision(Qv6417FrequencyPlan::kCurrentRevision, "CalDataC/Qv6417FrequencyPlan");

CALDATAC_SYNTHESIZER_THUNKS(Qv6417FrequencyPlan)

void Qv6417FrequencyPlan::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { plan.readFields(r, s); });
}

void Qv6417FrequencyPlan::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { plan.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// Lmx2592ConfigTable

void Lmx2592Entry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    frequency = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
    if (status.isNotFatal()) first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readF64(status);
    if (status.isNotFatal()) byte0 = reader.readU8(status);
    if (status.isNotFatal()) byte1 = reader.readU8(status);
    if (status.isNotFatal()) reader.readVectorF64(moreValues, status);
}

void Lmx2592Entry::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(frequency, status);
    writer.writeVectorF64(values, status);
    writer.writeF64(first, status);
    writer.writeF64(second, status);
    writer.writeU8(byte0, status);
    writer.writeU8(byte1, status);
    writer.writeVectorF64(moreValues, status);
}

const RevisionPolicy Lmx2592ConfigTable::kRevisionPolicy =
    singleRevision(Lmx2592ConfigTable::kCurrentRevision, "CalDataC/Lmx2592ConfigTable", 57);

CALDATAC_SYNTHESIZER_THUNKS(Lmx2592ConfigTable)

void Lmx2592ConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   readElements(entries, r, s, Lmx2592Entry::kMinEncodedSize);
                   if (s.isNotFatal()) value = r.readF64(s);
                   if (s.isNotFatal()) timeStamp = r.readTimestamp(s);
                   readEach(block.values, &tDataReader::readF64, r, s);
               });
}

void Lmx2592ConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeElements(entries, w, s);
                    w.writeF64(value, s);
                    w.writeTimestamp(timeStamp, s);
                    writeF64s(block.values, w, s);
                });
}

// ---------------------------------------------------------------------------
// Hmc703Settings

void Hmc703Entry::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    frequency = reader.readF64(status);
    readEach(bytes, &tDataReader::readU8, reader, status);
}

void Hmc703Entry::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(frequency, status);
    for (const std::uint8_t value : bytes) writer.writeU8(value, status);
}

const RevisionPolicy Hmc703Settings::kRevisionPolicy =
    singleRevision(Hmc703Settings::kCurrentRevision, "CalDataC/Hmc703Settings");

CALDATAC_SYNTHESIZER_THUNKS(Hmc703Settings)

void Hmc703Settings::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { readElements(entries, r, s, Hmc703Entry::kEncodedSize); });
}

void Hmc703Settings::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeElements(entries, w, s); });
}

// ---------------------------------------------------------------------------
// IfOffsetsMapConfigTable

void IfOffsetsMapSubEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    first = reader.readF64(status);
    if (status.isNotFatal()) second = reader.readF64(status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
}

void IfOffsetsMapSubEntry::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeF64(first, status);
    writer.writeF64(second, status);
    writer.writeVectorF64(values, status);
}

void IfOffsetsMapEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) readElements(subEntries, reader, status, IfOffsetsMapSubEntry::kMinEncodedSize);
}

void IfOffsetsMapEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(value, status);
    writeElements(subEntries, writer, status);
}

void IfOffsetsMapTable::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    readElements(entries, reader, status, IfOffsetsMapEntry::kMinEncodedSize);
    if (status.isNotFatal()) value = reader.readF64(status);
    if (status.isNotFatal()) timeStamp = reader.readTimestamp(status);
}

void IfOffsetsMapTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeElements(entries, writer, status);
    writer.writeF64(value, status);
    writer.writeTimestamp(timeStamp, status);
}

const RevisionPolicy IfOffsetsMapConfigTable::kRevisionPolicy =
    singleRevision(IfOffsetsMapConfigTable::kCurrentRevision, "CalDataC/IfOffsetsMapConfigTable");

CALDATAC_SYNTHESIZER_THUNKS(IfOffsetsMapConfigTable)

void IfOffsetsMapConfigTable::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { map.readFields(r, s); });
}

void IfOffsetsMapConfigTable::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { map.writeFields(w, s); });
}

// ---------------------------------------------------------------------------
// SignalPathDelay

void SignalPathDelayEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    value = reader.readF64(status);
    if (status.isNotFatal()) {
        readListOfLists(lists, reader, status,
                        [](std::vector<double>& list, tDataReader& r, tStatus& s) { r.readVectorF64(list, s); });
    }
    if (status.isNotFatal()) reader.readMatrixF64(matrix, status);
    if (status.isNotFatal()) reader.readVectorF64(values, status);
}

void SignalPathDelayEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeF64(value, status);
    writer.writeVectorOf(
        lists, [](const std::vector<double>& list, tDataWriter& w, tStatus& s) { w.writeVectorF64(list, s); },
        status);
    writer.writeMatrixF64(matrix, status);
    writer.writeVectorF64(values, status);
}

void SignalPathDelayData::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readVectorU32(firstIds, status);
    if (status.isNotFatal()) reader.readVectorU32(secondIds, status);
    if (status.isNotFatal()) readElements(entries, reader, status, SignalPathDelayEntry::kMinEncodedSize);
}

void SignalPathDelayData::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeVectorU32(firstIds, status);
    writer.writeVectorU32(secondIds, status);
    writeElements(entries, writer, status);
}

const RevisionPolicy SignalPathDelay::kRevisionPolicy =
    singleRevision(SignalPathDelay::kCurrentRevision, "CalDataC/SignalPathDelay");

CALDATAC_SYNTHESIZER_THUNKS(SignalPathDelay)

void SignalPathDelay::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { data.readFields(r, s); });
}

void SignalPathDelay::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { data.writeFields(w, s); });
}

#undef CALDATAC_SYNTHESIZER_THUNKS

}  // namespace CalDataC
