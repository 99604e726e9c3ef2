// Declarations shared by the record classes of the equalization group: an
// element class or a record declares its codec slots, its name and its field
// bodies in one line, and a source file defines the codec slots in one line.
#ifndef CALDATAC_EQUALIZATIONDECLARE_H
#define CALDATAC_EQUALIZATIONDECLARE_H

#include <caldatac/calData.h>

#include <cstdint>

// Declares the codec slots, the name and the field bodies of an element
// class.
#define CALDATAC_EQ_ELEMENT(Name)                                                    \
  public:                                                                            \
    void deserialize(tDataReader& reader) override;                                  \
    void serialize(tDataWriter& writer) const override;                              \
    const char* getClassName() const override { return #Name; }                      \
    void readFields(tDataReader& reader, qvapal::tStatus& status);                   \
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

// Declares the same for a top-level record, with its revision constants.
#define CALDATAC_EQ_RECORD(Name, minimumRevision, currentRevision)                   \
  public:                                                                            \
    static constexpr std::uint8_t kMinimumRevision = minimumRevision;                \
    static constexpr std::uint8_t kCurrentRevision = currentRevision;                \
    static const RevisionPolicy kRevisionPolicy;                                     \
    void deserialize(tDataReader& reader) override;                                  \
    void serialize(tDataWriter& writer) const override;                              \
    const char* getClassName() const override { return #Name; }                      \
    void readFields(tDataReader& reader, qvapal::tStatus& status);                   \
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

// Defines the codec slots of a class declared with one of the above.
#define CALDATAC_EQ_CODEC_SLOTS(Class)                                                   \
    void Class::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }   \
    void Class::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

#endif
