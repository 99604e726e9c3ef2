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

#include <caldatac/calData.h>
#include <qvcmn/abstime.h>

#include <cstdint>
#include <vector>

namespace CalDataC {

// Calibration information of a device: the credential that authorises
// changes of calibration data, the time of the last calibration and the
// calibration interval. `calibrationValue` is kept, not interpreted.
class CalibrationInfo : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    static const RevisionPolicy kRevisionPolicy;

    CalibrationInfo() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "CalibrationInfo"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    qvapal::tBasicString credential;
    qv::cmn::AbsTime calibrationTime;
    double calibrationValue = 0.0;
    std::int32_t calibrationIntervalMonths = 0;
    std::vector<std::uint8_t> trailingBytes;
};

struct CalProcedureEntry {
    qvapal::tBasicString name;
    std::vector<Uid> uids;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

class CalProcedure : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    CalProcedure() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "CalProcedure"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    qvapal::tBasicString name;
    std::vector<CalProcedureEntry> entries;
    std::vector<std::uint8_t> trailingBytes;
};

struct Instruction {
    std::uint8_t opcode = 0;
    std::uint32_t operand1 = 0;
    std::uint32_t operand2 = 0;

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    static constexpr std::uint64_t kEncodedSize = 1 + 4 + 4;
};

struct InstructionScript {
    qvapal::tBasicString name;
    std::vector<Instruction> instructions;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

class InstructionScripts : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    InstructionScripts() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "InstructionScripts"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<InstructionScript> scripts;
    std::vector<std::uint8_t> trailingBytes;
};

class Jsontext : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    Jsontext() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "Jsontext"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    qvapal::tBasicString text;  // a JSON document, kept as stored
    std::vector<std::uint8_t> trailingBytes;
};

// One named value of a KeyValues list.
struct StringKeyValue {
    qvapal::tBasicString key;
    qvapal::tBasicString value;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

struct IntKeyValue {
    qvapal::tBasicString key;
    std::int32_t value = 0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 4;
};

// The value's 8 bytes are moved as they are; the format fixes no sign.
struct Int64KeyValue {
    qvapal::tBasicString key;
    std::int64_t value = 0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 8;
};

struct DoubleKeyValue {
    qvapal::tBasicString key;
    double value = 0.0;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = 4 + 8;
};

// Four typed lists of named values, always all four, in this order.
class KeyValues : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    KeyValues() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "KeyValues"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<StringKeyValue> stringValues;
    std::vector<IntKeyValue> intValues;
    std::vector<Int64KeyValue> int64Values;
    std::vector<DoubleKeyValue> doubleValues;
    std::vector<std::uint8_t> trailingBytes;
};

// A redirection: records of the stored class `className` are to be looked
// up again under the key made from `uid`.
struct RedirectEntry {
    Uid uid;
    qvapal::tBasicString className;

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    static constexpr std::uint64_t kMinEncodedSize = Uid::kEncodedSize + 4;
};

class Redirect : public iCalData {
  public:
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    static const RevisionPolicy kRevisionPolicy;

    Redirect() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "Redirect"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    std::vector<RedirectEntry> entries;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
