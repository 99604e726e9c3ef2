/*
 * Reads and writes the three-byte revision header that stored records carry, checks it against a
 * class's revision policy, and supplies the Uid and CascadeUids codec hooks and the trailing-byte
 * pieces of a record frame. Every status-passing function returns at once when the status is
 * already fatal, so a chain of field reads or writes stops at the first hard failure. The reader's
 * end-of-data warning is turned into kErrorCalDataTruncated only where an element finishes
 * (finishRead). On write the record's own header is left as it was read; a copy raised to the
 * class's policy is what reaches the stream. The RawBytesBase entry points are not meant to run
 * and throw if called.
 */
#include <caldatac/calData.h>
#include <caldatac/fields.h>

#include <qverr/exception.h>
#include <qvkzl/errors.h>
#include <qvkzl/OrderedDataBuilder.h>

#include <algorithm>

namespace CalDataC {

using qvapal::tStatus;

// Bridges status-passing code to callers that expect exceptions; whether anything is thrown is
// decided by qverr::throwIfError.
void throwIfFailed(tStatus& status) { qverr::throwIfError(status); }

// Run where an element's read ends, so that data ending inside it reports kErrorCalDataTruncated
// instead of the reader's warning; fatal codes and any other warning pass through unchanged.
void finishRead(tStatus& status) noexcept {
    // Plain assignment: the precedence rule would refuse to replace a
    // warning's raise site, and the site of the short read is the useful one.
    if (status.code == tDataReader::kEndOfDataWarning) status.code = qvkzl::kErrorCalDataTruncated;
}

// ---------------------------------------------------------------------------
// RevisionInfo

void RevisionInfo::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void RevisionInfo::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void RevisionInfo::readFields(tDataReader& reader, tStatus& status) noexcept {
    if (status.isFatal()) return;
    // A short stream makes each remaining byte read back as 0; finishRead then turns the warning
    // into the truncated error.
    revision = reader.readU8(status);
    if (status.isNotFatal()) compatibleRevision = reader.readU8(status);
    if (status.isNotFatal()) highestRevision = reader.readU8(status);
    finishRead(status);
}

void RevisionInfo::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    if (status.isFatal()) return;
    // Same order readFields expects: revision, compatibleRevision, highestRevision, one byte each.
    writer.writeU8(revision, status);
    writer.writeU8(compatibleRevision, status);
    writer.writeU8(highestRevision, status);
}

void RevisionInfo::checkMinimumRevision(const char* /*className*/, std::uint8_t minimum, const char* component,
                                        const char* file, std::uint32_t line, tStatus& status) const noexcept {
    // Example: a stored revision of 1 against a minimum of 2 reports kErrorCalDataRevisionTooOld
    // at the caller-supplied location.
    if (revision < minimum) status.setCode(qvkzl::kErrorCalDataRevisionTooOld, component, file, line);
}

void RevisionInfo::checkReadableRevision(const char* /*className*/, std::uint8_t current, const char* component,
                                         const char* file, std::uint32_t line, tStatus& status) const noexcept {
    // Only the compatible revision decides readability: a header (3, 2, 3) is readable by a class
    // whose current revision is 2, because 2 is not greater than 2.
    if (compatibleRevision > current) status.setCode(qvkzl::kErrorCalDataRevisionTooNew, component, file, line);
}

void RevisionInfo::checkWritableRevision(const char* /*className*/, std::uint8_t current, const char* component,
                                         const char* file, std::uint32_t line, tStatus& status) const noexcept {
    // Writing is refused when any writer has already stored a revision above this class's, so
    // newer fields are not silently dropped on rewrite.
    if (highestRevision > current) status.setCode(qvkzl::kErrorCalDataRevisionTooNew, component, file, line);
}

// Revision and highest only rise, compatible is replaced outright. Example: (3, 2, 3) updated with
// (2, 2, 2) stays (3, 2, 3); (1, 1, 1) becomes (2, 2, 2).
void RevisionInfo::updateForWrite(std::uint8_t a, std::uint8_t b, std::uint8_t c) noexcept {
    revision = std::max(revision, a);
    compatibleRevision = b;
    highestRevision = std::max(highestRevision, c);
}

bool RevisionInfo::checkForRead(const iCalData& record, const RevisionPolicy& policy, tStatus& status) const noexcept {
    const char* className = record.getClassName();
    // Both checks run; each only sets a code when it fails, and the result reports whether the
    // status is still not fatal afterwards.
    checkMinimumRevision(className, policy.minimum, kComponentName, policy.sourceFile, policy.minimumLine, status);
    checkReadableRevision(className, policy.readable, kComponentName, policy.sourceFile, policy.readableLine, status);
    return status.isNotFatal();
}

void RevisionInfo::writeForRecord(const iCalData& record, const RevisionPolicy& policy, tDataWriter& writer,
                                  tStatus& status) const noexcept {
    if (status.isFatal()) return;
    // A failure here makes the status fatal, so the writeFields call below writes nothing.
    checkWritableRevision(record.getClassName(), policy.writable, kComponentName, policy.sourceFile,
                          policy.writableLine, status);
    // The method is const, so the raised header goes to a copy and the record keeps the header it
    // was read with.
    RevisionInfo written(*this);
    written.updateForWrite(policy.updateRevision, policy.updateCompatible, policy.updateHighest);
    written.writeFields(writer, status);
}

// ---------------------------------------------------------------------------
// Uid and CascadeUids

void Uid::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void Uid::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

// Uid is read as an element, so data ending inside it is reported as truncated at its own end.
void Uid::readFields(tDataReader& reader, tStatus& status) noexcept { readElementFields(*this, reader, status); }

void Uid::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writeElementFields(*this, writer, status);
}

void CascadeUids::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }

void CascadeUids::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

void CascadeUids::readFields(tDataReader& reader, tStatus& status) { readElementFields(*this, reader, status); }

void CascadeUids::writeFields(tDataWriter& writer, tStatus& status) const noexcept {
    writeElementFields(*this, writer, status);
}

// ---------------------------------------------------------------------------
// RawBytes

namespace {

// Location reported with the software-fault error raised by the RawBytesBase stubs below.
constexpr const char kRawBytesSourceFile[] = "CalDataC/CalDataCRawBytes";
constexpr std::int32_t kRawBytesDeserializeLine = 24;
constexpr std::int32_t kRawBytesSerializeLine = 37;

// The elaboration is attached only when setCodeAt accepts the code; the exception is thrown either
// way.
[[noreturn]] void throwNotToBeCalled(const qverr::SourceLocation& location) {
    qverr::Exception error;
    if (error.status().setCodeAt(qvkzl::kErrorSoftwareFault, location)) {
        qvkzl::OrderedDataBuilder(error.status(), qvkzl::kTranslatorName)
            .addElaboration("this function should not be called");
    }
    throw error;
}

}  // namespace

void RawBytesBase::deserialize(tDataReader& /*reader*/) {
    // Built once on the first call and reused by every later one.
    static const qverr::SourceLocation location{kRawBytesSourceFile, kRawBytesDeserializeLine, kComponentName,
                                                qvkzl::names::kErrorSoftwareFault};
    throwNotToBeCalled(location);
}

void RawBytesBase::serialize(tDataWriter& /*writer*/) const {
    static const qverr::SourceLocation location{kRawBytesSourceFile, kRawBytesSerializeLine, kComponentName,
                                                qvkzl::names::kErrorSoftwareFault};
    throwNotToBeCalled(location);
}

// ---------------------------------------------------------------------------
// Frame pieces

void readTrailingBytes(std::vector<std::uint8_t>& trailingBytes, tDataReader& reader, tStatus& status) {
    // Stored as a u32 count followed by the bytes; a fatal status from earlier fields leaves the
    // reader untouched.
    if (status.isFatal()) return;
    reader.readVectorU8(trailingBytes, status);
}

void writeTrailingBytes(const std::vector<std::uint8_t>& trailingBytes, tDataWriter& writer,
                        tStatus& status) noexcept {
    if (status.isFatal()) return;
    writer.writeVectorU8(trailingBytes, status);
}

}  // namespace CalDataC

// The codec's Uid list operations live here, where Uid is complete.
void tDataReader::readVectorUid(std::vector<CalDataC::Uid>& out, qvapal::tStatus& status) {
    // minEncodedSize gives the per-Uid byte floor that bounds the announced count against the
    // bytes left before the list is sized.
    readVectorOf(out, CalDataC::minEncodedSize<CalDataC::Uid>(), CalDataC::ReadFields{}, status);
}

void tDataWriter::writeVectorUid(const std::vector<CalDataC::Uid>& value, qvapal::tStatus& status) noexcept {
    writeVectorOf(value, CalDataC::WriteFields{}, status);
}
