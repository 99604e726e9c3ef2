// Stored records that carry descriptive data rather than measurement tables:
// the calibration information of a device, calibration procedures,
// instruction scripts, a JSON text, typed key/value lists and redirections
// from one record key to another.
//
// Each is a top-level record (revision header, fields, trailing bytes) read
// and written through the record frame of calData.h:
//
//   CalibrationInfo     revision 2      credential (string), calibrationTime
//                                       (time stamp), calibrationValue (f64),
//                                       calibrationIntervalMonths (i32)
//   CalProcedure        revision 1      name (string), entries: name (string),
//                                       uids (Uid list)
//   InstructionScripts  revision 1      scripts: name (string), instructions:
//                                       opcode (u8), operand1, operand2 (u32)
//   Jsontext            revision 1      text (string, a JSON document)
//   KeyValues           revision 1      string, i32, 64-bit and f64 values,
//                                       each list of (key string, value)
//   Redirect            revision 1      entries: uid, className (string)
//
// Every class reads exactly its one revision and writes its header as
// (max(revision, R), R, max(highestRevision, R)). A record read and written
// back unchanged reproduces its bytes apart from that header update.
#ifndef CALDATAC_RECORDSGROUP_H
#define CALDATAC_RECORDSGROUP_H

#include <caldatac/fields.h>
#include <qvcmn/abstime.h>

#include <cstdint>
#include <vector>

namespace CalDataC {

// Calibration information of a device: the credential that authorises
// changes of calibration data, the time of the last calibration and the
// calibration interval. `calibrationValue` is kept, not interpreted.
class CalibrationInfo : public iCalData {
    CALDATAC_RECORD(CalibrationInfo, 2, 2)
    CALDATAC_FIELDS(credential, calibrationTime, calibrationValue, calibrationIntervalMonths)

    qvapal::tBasicString credential;
    qv::cmn::AbsTime calibrationTime;
    double calibrationValue = 0.0;
    std::int32_t calibrationIntervalMonths = 0;
};

struct CalProcedureEntry {
    CALDATAC_FIELDS(name, uids)

    qvapal::tBasicString name;
    std::vector<Uid> uids;
};

class CalProcedure : public iCalData {
    CALDATAC_RECORD(CalProcedure, 1, 1)
    CALDATAC_FIELDS(name, entries)

    qvapal::tBasicString name;
    std::vector<CalProcedureEntry> entries;
};

struct Instruction {
    CALDATAC_FIELDS(opcode, operand1, operand2)

    std::uint8_t opcode = 0;
    std::uint32_t operand1 = 0;
    std::uint32_t operand2 = 0;
};

struct InstructionScript {
    CALDATAC_FIELDS(name, instructions)

    qvapal::tBasicString name;
    std::vector<Instruction> instructions;
};

class InstructionScripts : public iCalData {
    CALDATAC_RECORD(InstructionScripts, 1, 1)
    CALDATAC_FIELDS(scripts)

    std::vector<InstructionScript> scripts;
};

// A JSON document, kept as stored.
class Jsontext : public iCalData {
    CALDATAC_RECORD(Jsontext, 1, 1)
    CALDATAC_FIELDS(text)

    qvapal::tBasicString text;
};

// One named value of a KeyValues list.
struct StringKeyValue {
    CALDATAC_FIELDS(key, value)

    qvapal::tBasicString key;
    qvapal::tBasicString value;
};

struct IntKeyValue {
    CALDATAC_FIELDS(key, value)

    qvapal::tBasicString key;
    std::int32_t value = 0;
};

// The value's 8 bytes are moved as they are; the format fixes no sign.
struct Int64KeyValue {
    CALDATAC_FIELDS(key, value)

    qvapal::tBasicString key;
    std::int64_t value = 0;
};

struct DoubleKeyValue {
    CALDATAC_FIELDS(key, value)

    qvapal::tBasicString key;
    double value = 0.0;
};

// Four typed lists of named values, always all four, in this order. A list
// cut short ends the record: the lists after it stay empty.
class KeyValues : public iCalData {
    CALDATAC_RECORD(KeyValues, 1, 1)
    CALDATAC_FIELDS(stringValues, whileComplete(intValues), whileComplete(int64Values), whileComplete(doubleValues))

    std::vector<StringKeyValue> stringValues;
    std::vector<IntKeyValue> intValues;
    std::vector<Int64KeyValue> int64Values;
    std::vector<DoubleKeyValue> doubleValues;
};

// A redirection: records of the stored class `className` are to be looked
// up again under the key made from `uid`.
struct RedirectEntry {
    CALDATAC_FIELDS(uid, className)

    Uid uid;
    qvapal::tBasicString className;
};

class Redirect : public iCalData {
    CALDATAC_RECORD(Redirect, 1, 1)
    CALDATAC_FIELDS(entries)

    std::vector<RedirectEntry> entries;
};

}  // namespace CalDataC

#endif
