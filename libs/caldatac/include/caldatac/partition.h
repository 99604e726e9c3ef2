// The partition container: the whole content of one calibration partition
// in device flash.
//
//   Partition:              revision header (3 bytes), header.id (u32),
//                           header.pathText, header.descriptorText (strings),
//                           groups (u32 count, groups), trailing bytes
//   ConfigDataGroupElement: className (string), entries (u32 count,
//                           entries), trailing bytes
//   ConfigData:             dataInstance (u8), secondByte (u8), bytes
//                           (string: one complete serialised record), uid
//
// Only the directory is parsed; each entry's bytes stay a byte string until
// a user parses it as the record class its group names. A partition read and
// written back unchanged reproduces its bytes, except that the partition's
// revision header is raised to at least 2, 2, 2.
#ifndef CALDATAC_PARTITION_H
#define CALDATAC_PARTITION_H

#include <caldatac/fields.h>

#include <cstdint>
#include <vector>

namespace CalDataC {

// One directory entry: the stored bytes of one record and its identifier.
class ConfigData : public iCalData {
    CALDATAC_ELEMENT(ConfigData)
    CALDATAC_FIELDS(dataInstance, secondByte, bytes, uid)

    std::uint8_t dataInstance = 0;
    std::uint8_t secondByte = 0;  // carried through unchanged
    qvapal::tBasicString bytes;   // the complete serialised record
    Uid uid;
};

// The entries stored under one stored class name.
class ConfigDataGroupElement : public iCalData {
    CALDATAC_ELEMENT(ConfigDataGroupElement)
    CALDATAC_FIELDS(className, entries, trailingBytes)

    qvapal::tBasicString className;  // for example "Calibration Info.dqclass"
    std::vector<ConfigData> entries;
    std::vector<std::uint8_t> trailingBytes;
};

// The fields read right after the partition's revision header.
struct PartitionHeader {
    std::uint32_t id = 0;                 // partition id
    qvapal::tBasicString pathText;        // carried through unchanged
    qvapal::tBasicString descriptorText;  // carried through unchanged
};

class Partition : public iCalData {
public:
    static constexpr std::uint8_t kMinimumRevision = 2;
    static constexpr std::uint8_t kCurrentRevision = 2;
    static const RevisionPolicy kRevisionPolicy;

    Partition() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "Partition"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

    RevisionInfo revisionInfo;
    PartitionHeader header;
    std::vector<ConfigDataGroupElement> groups;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
