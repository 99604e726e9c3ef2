// The record skeleton every calibration data class is built from: the
// interface `CalDataC::iCalData`, the 3-byte revision header with its read
// and write rules, the component identifier `Uid`, the nested `CascadeUids`,
// the placeholder `RawBytes<N>` for record types kept as bytes, and the
// record frame shared by all record classes.
//
// Frame of a top-level record (readRecord / writeRecord below):
//   read:  header (3 bytes; data ending inside it is kErrorCalDataTruncated),
//          both revision checks (the first failure kept), the fields, the
//          trailing byte block, then +52012 becomes kErrorCalDataTruncated
//          (code only: the end-of-data report keeps its file and line)
//   write: the writable check, a copy of the header updated for writing,
//          the fields, then the trailing byte block while the status allows;
//          the record's own header is not changed
// The revision rules are given per class as a RevisionPolicy with separate
// minimum, readable, writable and update values, so that classes whose
// windows differ (a class that reads revisions 2..3, or one that writes
// byte 1 below its current revision) use the same frame.
//
// Element classes (nested record classes) read their fields and end with
// finishRead(); plain structures leave +52012 to the class that holds them.
// Lists, matrices and 3-D arrays of element classes use readElements /
// writeElements and their matrix and 3-D forms, which bound every count by
// the remaining bytes before anything is allocated (codec.h).
//
// Every scalar and the three header bytes are zero after construction.
#ifndef CALDATAC_CALDATA_H
#define CALDATAC_CALDATA_H

#include <caldatac/codec.h>

#include <cstdint>
#include <vector>

namespace CalDataC {

// Component every raise site of the calibration data records.
using qvapal::kComponentName;

// Interface of every calibration data class.
class iCalData {
public:
    virtual ~iCalData() = default;
    // Reads the object from the reader's position; throws qverr::Exception
    // when the data cannot be read (the object may then be partly filled).
    virtual void deserialize(tDataReader& reader) = 0;
    // Appends the object to the writer; throws qverr::Exception on failure
    // (the writer's buffer may then be partly written).
    virtual void serialize(tDataWriter& writer) const = 0;
    // The unqualified class name; used only as an argument of the revision
    // checks, never as a stored class name.
    virtual const char* getClassName() const = 0;

protected:
    iCalData() = default;
    iCalData(const iCalData&) = default;
    iCalData& operator=(const iCalData&) = default;
};

// Runs a class's field reader under a fresh status and throws the status
// when it ends negative; an exception from the field reader passes through.
template <class Record>
void deserializeFields(Record& record, tDataReader& reader);
template <class Record>
void serializeFields(const Record& record, tDataWriter& writer);

// Replaces the end-of-data warning +52012 by kErrorCalDataTruncated. Only
// the code changes: the status keeps the file and line of the short read.
void finishRead(qvapal::tStatus& status) noexcept;

// Revision rules of one record class.
struct RevisionPolicy {
    std::uint8_t minimum;    // lowest header byte 0 that is read
    std::uint8_t readable;   // highest header byte 1 that is read (the class's current revision)
    std::uint8_t writable;   // highest header byte 2 that may be written over
    std::uint8_t updateRevision;    // byte 0 is raised to at least this on writing
    std::uint8_t updateCompatible;  // byte 1 is set to this on writing
    std::uint8_t updateHighest;     // byte 2 is raised to at least this on writing
    const char* sourceFile;         // "CalDataC/" and the class name
    std::uint32_t minimumLine;
    std::uint32_t readableLine;
    std::uint32_t writableLine;
};

// The common case: one revision R for all four uses, check lines 36, 37 and
// the given write line.
constexpr RevisionPolicy singleRevision(std::uint8_t revision, const char* sourceFile,
                                        std::uint32_t writableLine = 54) {
    return RevisionPolicy{revision, revision, revision, revision, revision, revision,
                          sourceFile, 36, 37, writableLine};
}

// The 3-byte header at the start of every stored record and partition.
class RevisionInfo : public iCalData {
public:
    RevisionInfo() = default;
    RevisionInfo(std::uint8_t revision, std::uint8_t compatibleRevision, std::uint8_t highestRevision)
        : revision(revision), compatibleRevision(compatibleRevision), highestRevision(highestRevision) {}

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RevisionInfo"; }

    // The three bytes; data ending inside them is kErrorCalDataTruncated.
    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    // Each check sets its code with the component, file and line when it
    // fails; the class name is accepted but not recorded.
    // revision < minimum: kErrorCalDataRevisionTooOld.
    void checkMinimumRevision(const char* className, std::uint8_t minimum, const char* component, const char* file,
                              std::uint32_t line, qvapal::tStatus& status) const noexcept;
    // compatibleRevision > current: kErrorCalDataRevisionTooNew.
    void checkReadableRevision(const char* className, std::uint8_t current, const char* component, const char* file,
                               std::uint32_t line, qvapal::tStatus& status) const noexcept;
    // highestRevision > current: kErrorCalDataRevisionTooNew.
    void checkWritableRevision(const char* className, std::uint8_t current, const char* component, const char* file,
                               std::uint32_t line, qvapal::tStatus& status) const noexcept;
    // revision = max(revision, a); compatibleRevision = b;
    // highestRevision = max(highestRevision, c).
    void updateForWrite(std::uint8_t a, std::uint8_t b, std::uint8_t c) noexcept;

    // Both read checks of a policy, the first failure kept. Returns whether
    // the status is still not negative.
    bool checkForRead(const iCalData& record, const RevisionPolicy& policy, qvapal::tStatus& status) const noexcept;
    // The writable check, then the header copy updated by the policy (nothing
    // when the status is negative).
    void writeForRecord(const iCalData& record, const RevisionPolicy& policy, tDataWriter& writer,
                        qvapal::tStatus& status) const noexcept;

    std::uint8_t revision = 0;            // layout revision of the data
    std::uint8_t compatibleRevision = 0;  // oldest class revision that may read it
    std::uint8_t highestRevision = 0;     // highest class revision that wrote it
};

// Identifier of a component: 16-bit type, 8-bit instance (3 bytes).
class Uid : public iCalData {
public:
    Uid() = default;
    Uid(std::uint16_t type, std::uint8_t instance) : type(type), instance(instance) {}

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "Uid"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status) noexcept;
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    template <class Io>
    void fields(Io& io) {
        io(type, instance);
    }

    friend bool operator==(const Uid& a, const Uid& b) { return a.type == b.type && a.instance == b.instance; }
    friend bool operator!=(const Uid& a, const Uid& b) { return !(a == b); }

    std::uint16_t type = 0;
    std::uint8_t instance = 0;

    static constexpr std::uint64_t kEncodedSize = 3;
};

// Nested identifier list used by measurement tables: u32 id, list of u32.
class CascadeUids : public iCalData {
public:
    CascadeUids() = default;

    void deserialize(tDataReader& reader) override;
    void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "CascadeUids"; }

    void readFields(tDataReader& reader, qvapal::tStatus& status);
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const noexcept;

    template <class Io>
    void fields(Io& io) {
        io(id, uids);
    }

    std::uint32_t id = 0;
    std::vector<std::uint32_t> uids;

    // For the layouts not yet derived from fields(); equals minEncodedSize<CascadeUids>().
    static constexpr std::uint64_t kMinEncodedSize = 8;
};

// Record class of a registered type whose stored bytes are kept as they are
// and never parsed. Both codec slots always throw kErrorSoftwareFault.
class RawBytesBase : public iCalData {
public:
    explicit RawBytesBase(std::int32_t dataType) noexcept : dataType_(dataType) {}

    [[noreturn]] void deserialize(tDataReader& reader) override;
    [[noreturn]] void serialize(tDataWriter& writer) const override;
    const char* getClassName() const override { return "RawBytesBase"; }

    std::int32_t dataType() const noexcept { return dataType_; }

private:
    std::int32_t dataType_;
};

template <std::int32_t N>
class RawBytes : public RawBytesBase {
public:
    static constexpr std::int32_t kDataType = N;
    RawBytes() noexcept : RawBytesBase(N) {}
};

// ---------------------------------------------------------------------------
// Record frame

// Reads the trailing byte block (u32 count, then the bytes) unless the
// status is negative.
void readTrailingBytes(std::vector<std::uint8_t>& trailingBytes, tDataReader& reader, qvapal::tStatus& status);
// Writes it only while the status is not negative.
void writeTrailingBytes(const std::vector<std::uint8_t>& trailingBytes, tDataWriter& writer,
                        qvapal::tStatus& status) noexcept;

// A top-level record: header and checks, `readBody(reader, status)` for the
// fields (it returns early once the status is negative), the trailing bytes,
// and the end-of-data conversion.
template <class ReadBody>
void readRecord(const iCalData& record, RevisionInfo& header, const RevisionPolicy& policy,
                std::vector<std::uint8_t>& trailingBytes, tDataReader& reader, qvapal::tStatus& status,
                ReadBody&& readBody);
// The writable check, the updated header copy, `writeBody(writer, status)`,
// then the trailing bytes while the status allows.
template <class WriteBody>
void writeRecord(const iCalData& record, const RevisionInfo& header, const RevisionPolicy& policy,
                 const std::vector<std::uint8_t>& trailingBytes, tDataWriter& writer, qvapal::tStatus& status,
                 WriteBody&& writeBody);

// Element-class adapters for the codec's container templates.
struct ReadFields {
    template <class T>
    void operator()(T& element, tDataReader& reader, qvapal::tStatus& status) const {
        element.readFields(reader, status);
    }
};
struct WriteFields {
    template <class T>
    void operator()(const T& element, tDataWriter& writer, qvapal::tStatus& status) const {
        element.writeFields(writer, status);
    }
};

// Lists, matrices and 3-D arrays of element classes. `minElementBytes` is
// the smallest encoded size of one element; 1 holds for any element with at
// least one field, a larger exact value bounds hostile counts tighter.
template <class T>
void readElements(std::vector<T>& out, tDataReader& reader, qvapal::tStatus& status,
                  std::uint64_t minElementBytes = 1) {
    reader.readVectorOf(out, minElementBytes, ReadFields{}, status);
}
template <class T>
void readElementMatrix(std::vector<std::vector<T>>& out, tDataReader& reader, qvapal::tStatus& status,
                       std::uint64_t minElementBytes = 1) {
    reader.readMatrixOf(out, minElementBytes, ReadFields{}, status);
}
template <class T>
void readElement3DArray(std::vector<std::vector<std::vector<T>>>& out, tDataReader& reader,
                        qvapal::tStatus& status, std::uint64_t minElementBytes = 1) {
    reader.read3DArrayOf(out, minElementBytes, ReadFields{}, status);
}
template <class T>
void writeElements(const std::vector<T>& value, tDataWriter& writer, qvapal::tStatus& status) {
    writer.writeVectorOf(value, WriteFields{}, status);
}
template <class T>
void writeElementMatrix(const std::vector<std::vector<T>>& value, tDataWriter& writer, qvapal::tStatus& status) {
    writer.writeMatrixOf(value, WriteFields{}, status);
}
template <class T>
void writeElement3DArray(const std::vector<std::vector<std::vector<T>>>& value, tDataWriter& writer,
                         qvapal::tStatus& status) {
    writer.write3DArrayOf(value, WriteFields{}, status);
}

// ---------------------------------------------------------------------------
// Template definitions.

// Throws the status as qverr::Exception when it is negative and no exception
// is in flight.
void throwIfFailed(qvapal::tStatus& status);

template <class Record>
void deserializeFields(Record& record, tDataReader& reader) {
    qvapal::tStatus status;
    record.readFields(reader, status);
    throwIfFailed(status);
}

template <class Record>
void serializeFields(const Record& record, tDataWriter& writer) {
    qvapal::tStatus status;
    record.writeFields(writer, status);
    throwIfFailed(status);
}

template <class ReadBody>
void readRecord(const iCalData& record, RevisionInfo& header, const RevisionPolicy& policy,
                std::vector<std::uint8_t>& trailingBytes, tDataReader& reader, qvapal::tStatus& status,
                ReadBody&& readBody) {
    if (status.isFatal()) return;
    header.readFields(reader, status);
    if (status.isFatal() || !header.checkForRead(record, policy, status)) return;
    readBody(reader, status);
    if (status.isFatal()) return;
    readTrailingBytes(trailingBytes, reader, status);
    finishRead(status);
}

template <class WriteBody>
void writeRecord(const iCalData& record, const RevisionInfo& header, const RevisionPolicy& policy,
                 const std::vector<std::uint8_t>& trailingBytes, tDataWriter& writer, qvapal::tStatus& status,
                 WriteBody&& writeBody) {
    if (status.isFatal()) return;
    header.writeForRecord(record, policy, writer, status);
    if (status.isFatal()) return;
    writeBody(writer, status);
    writeTrailingBytes(trailingBytes, writer, status);
}

}  // namespace CalDataC

#endif
