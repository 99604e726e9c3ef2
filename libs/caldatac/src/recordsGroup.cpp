#include <caldatac/recordsGroup.h>

namespace CalDataC {

using qvapal::tStatus;

// ---------------------------------------------------------------------------
// CalibrationInfo

const RevisionPolicy CalibrationInfo::kRevisionPolicy =
    singleRevision(CalibrationInfo::kCurrentRevision, "CalDataC/CalibrationInfo");

void CalibrationInfo::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void CalibrationInfo::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void CalibrationInfo::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   r.readString(credential, s);
                   if (s.isFatal()) return;
                   calibrationTime = r.readTimestamp(s);
                   if (s.isFatal()) return;
                   calibrationValue = r.readF64(s);
                   if (s.isFatal()) return;
                   calibrationIntervalMonths = r.readI32(s);
               });
}

void CalibrationInfo::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeString(credential, s);
                    w.writeTimestamp(calibrationTime, s);
                    w.writeF64(calibrationValue, s);
                    w.writeI32(calibrationIntervalMonths, s);
                });
}

// ---------------------------------------------------------------------------
// CalProcedure

void CalProcedureEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readString(name, status);
    if (status.isNotFatal()) reader.readVectorUid(uids, status);
}

void CalProcedureEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeString(name, status);
    writer.writeVectorUid(uids, status);
}

const RevisionPolicy CalProcedure::kRevisionPolicy =
    singleRevision(CalProcedure::kCurrentRevision, "CalDataC/CalProcedure");

void CalProcedure::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void CalProcedure::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void CalProcedure::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   r.readString(name, s);
                   if (s.isFatal()) return;
                   readElements(entries, r, s, CalProcedureEntry::kMinEncodedSize);
               });
}

void CalProcedure::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    w.writeString(name, s);
                    writeElements(entries, w, s);
                });
}

// ---------------------------------------------------------------------------
// InstructionScripts

void Instruction::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    opcode = reader.readU8(status);
    if (status.isNotFatal()) operand1 = reader.readU32(status);
    if (status.isNotFatal()) operand2 = reader.readU32(status);
}

void Instruction::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writer.writeU8(opcode, status);
    writer.writeU32(operand1, status);
    writer.writeU32(operand2, status);
}

void InstructionScript::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readString(name, status);
    if (status.isNotFatal()) readElements(instructions, reader, status, Instruction::kEncodedSize);
}

void InstructionScript::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeString(name, status);
    writeElements(instructions, writer, status);
}

const RevisionPolicy InstructionScripts::kRevisionPolicy =
    singleRevision(InstructionScripts::kCurrentRevision, "CalDataC/InstructionScripts");

void InstructionScripts::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void InstructionScripts::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void InstructionScripts::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   readElements(scripts, r, s, InstructionScript::kMinEncodedSize);
               });
}

void InstructionScripts::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeElements(scripts, w, s); });
}

// ---------------------------------------------------------------------------
// Jsontext

const RevisionPolicy Jsontext::kRevisionPolicy =
    singleRevision(Jsontext::kCurrentRevision, "CalDataC/Jsontext");

void Jsontext::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void Jsontext::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void Jsontext::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) { r.readString(text, s); });
}

void Jsontext::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { w.writeString(text, s); });
}

// ---------------------------------------------------------------------------
// KeyValues

void StringKeyValue::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readString(key, status);
    if (status.isNotFatal()) reader.readString(value, status);
}

void StringKeyValue::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeString(key, status);
    writer.writeString(value, status);
}

void IntKeyValue::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readString(key, status);
    if (status.isNotFatal()) value = reader.readI32(status);
}

void IntKeyValue::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeString(key, status);
    writer.writeI32(value, status);
}

void Int64KeyValue::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readString(key, status);
    if (status.isNotFatal()) value = static_cast<std::int64_t>(reader.readU64(status));
}

void Int64KeyValue::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeString(key, status);
    writer.writeU64(static_cast<std::uint64_t>(value), status);
}

void DoubleKeyValue::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    reader.readString(key, status);
    if (status.isNotFatal()) value = reader.readF64(status);
}

void DoubleKeyValue::writeFields(tDataWriter& writer, tStatus& status) const {
    writer.writeString(key, status);
    writer.writeF64(value, status);
}

const RevisionPolicy KeyValues::kRevisionPolicy =
    singleRevision(KeyValues::kCurrentRevision, "CalDataC/KeyValues");

void KeyValues::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void KeyValues::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void KeyValues::readFields(tDataReader& reader, tStatus& status) {
    readRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
               [this](tDataReader& r, tStatus& s) {
                   // A list cut short ends the record: the lists after it stay empty.
                   readElements(stringValues, r, s, StringKeyValue::kMinEncodedSize);
                   if (!tDataReader::mayContinue(s)) return;
                   readElements(intValues, r, s, IntKeyValue::kMinEncodedSize);
                   if (!tDataReader::mayContinue(s)) return;
                   readElements(int64Values, r, s, Int64KeyValue::kMinEncodedSize);
                   if (!tDataReader::mayContinue(s)) return;
                   readElements(doubleValues, r, s, DoubleKeyValue::kMinEncodedSize);
               });
}

void KeyValues::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) {
                    writeElements(stringValues, w, s);
                    if (s.isFatal()) return;
                    writeElements(intValues, w, s);
                    if (s.isFatal()) return;
                    writeElements(int64Values, w, s);
                    if (s.isFatal()) return;
                    writeElements(doubleValues, w, s);
                });
}

// ---------------------------------------------------------------------------
// Redirect

void RedirectEntry::readFields(tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    uid.readFields(reader, status);
    if (status.isNotFatal()) reader.readString(className, status);
}

void RedirectEntry::writeFields(tDataWriter& writer, tStatus& status) const {
    uid.writeFields(writer, status);
    writer.writeString(className, status);
}

const RevisionPolicy Redirect::kRevisionPolicy =
    singleRevision(Redirect::kCurrentRevision, "CalDataC/Redirect");

void Redirect::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void Redirect::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void Redirect::readFields(tDataReader& reader, tStatus& status) {
    readRecord(
        *this, revisionInfo, kRevisionPolicy, trailingBytes, reader, status,
        [this](tDataReader& r, tStatus& s) { readElements(entries, r, s, RedirectEntry::kMinEncodedSize); });
}

void Redirect::writeFields(tDataWriter& writer, tStatus& status) const {
    writeRecord(*this, revisionInfo, kRevisionPolicy, trailingBytes, writer, status,
                [this](tDataWriter& w, tStatus& s) { writeElements(entries, w, s); });
}

}  // namespace CalDataC
