// The calibration byte-stream codec.
//
// Calibration data lives in device flash as one flat byte stream per
// partition. The stream has no tags, padding, lengths or type identifiers: a
// record is its fields in declaration order, each in the encoding of its
// kind, and where a record ends is known only by reading it.
//
//   u8 / i8 / bool      1 byte (bool: any non-zero byte reads true; written 1/0)
//   u16 / i16           2 bytes
//   u32 / i32           4 bytes; every count, length and array extent is a u32
//   u64 / i64           8 bytes, moved as they are
//   f32 / f64           IEEE 754 binary32 / binary64
//   complex             f64 real part, then f64 imaginary part
//   time stamp          4 x u32: seconds high, seconds low, fraction high,
//                       fraction low (signed 64-bit seconds since 1904-01-01
//                       UTC, unsigned 64-bit binary fraction)
//   string              u32 byte length, then the bytes (no terminator)
//   1-D array           u32 count, then the elements
//   2-D array           u32 rows, u32 columns, then the cells row by row
//   3-D array           u32 d0, d1, d2, then the cells, last index fastest
//   nested structure    its fields inline; nothing before or after them
//
// Byte order. Readers and writers carry a `swapBytes` flag; with it set (as
// every reader and writer of the system is created) multi-byte values are
// big-endian in the stream on any host. With it clear they are in host
// order.
//
// Status. Every operation takes a `nQVAPALS100::tStatus` last, never throws
// and does nothing once the status holds an error. Running short of data is
// the warning +52012 (`tDataReader::kEndOfDataWarning`). On the direct path
// (a reader over a memory buffer) the warning does not stop later scalar
// reads, so a shorter value that still fits is read; on the array-source
// path nothing is read once the warning is set. Every loop over elements or
// cells stops at the warning on both paths. The record layer (calData.h)
// turns a final +52012 into `qvkzl::kErrorCalDataTruncated`.
//
// Raise sites (component "qvorvelvudeviexpert"):
//   +52012  tDataReader::kSourceFile line 288: scalar, count or length short
//           on the direct path, or a count/shape that the remaining bytes
//           cannot hold (direct path); line 322: string bytes short (direct)
//   +52012  tArrayReader::kSourceFile line 143: a byte short on the array-
//           source path, or a count/shape the remaining bytes cannot hold
//           there; line 170: string bytes short on the array-source path
//   -52012  tDataReader::kSourceFile line 588: a string length beyond the
//           bytes left in an array source
//   -52000  the no-throw containers' raise site (allocation failed)
//   qvkzl::kErrorSoftwareFault  tDataWriter::kSourceFile: a ragged matrix or
//           3-D array, or a list longer than a u32 count can say
//   -52000  also on writing a string whose allocation-failed flag is set
//
// Decisions that bind every record class built on this codec:
//   * Counts, lengths and extents read from the stream are outside input
//     (device flash). Before any vector, matrix, 3-D array or string is
//     sized, count x (smallest encoded size of one element) must fit in
//     remaining(), computed in 64 bits with every product checked for
//     overflow. Besides, one budget of created elements per reader (the
//     stream's size plus kElementAllowance) is charged by every container
//     with the objects it creates at every level (a matrix: its rows and
//     its cells; a 3-D array: planes, rows and cells), so that shapes whose
//     elements take no bytes (rows of 0 columns, 3-D arrays with 0 inner
//     extents, elements of encoded size 0) keep a whole record's memory in
//     proportion to its bytes, while such shapes that outnumber the bytes
//     but fit the budget read as written. A count that fails either check
//     sets +52012 and leaves the container unchanged (and the budget
//     uncharged), so the record reports truncated data instead of
//     allocating what the data cannot back.
//   * readString with a stored length of 0 gives the empty string on both
//     paths; a length the data cannot hold leaves the string unchanged on
//     the direct path (the array-source path empties it first and reports
//     -52012).
//   * Matrix and 3-D array writers take their inner extents from the first
//     row or plane and require every row and plane to have that shape; a
//     ragged shape is `qvkzl::kErrorSoftwareFault` and nothing of the array
//     is written. A list longer than 0xFFFFFFFF elements is refused the
//     same way instead of having its count cut to 32 bits.
//   * writeVectorBool is a codec operation (one byte 1 or 0 per element).
//   * tDataReader::remaining() is the number of unread bytes: size minus
//     position on the direct path, the source's size minus its position on
//     the array-source path.
//   * The record frame (revision header with separate minimum, readable,
//     writable and update values, the trailing byte block, the +52012 to
//     kErrorCalDataTruncated conversion, lists, matrices and 3-D arrays of
//     element structures) is built once, in calData.h, over the templates
//     readVectorOf / readMatrixOf / read3DArrayOf and their writers below.
#ifndef CALDATAC_CODEC_H
#define CALDATAC_CODEC_H

#include <qvapal/basicString.h>
#include <qvapal/byteBuffer.h>
#include <qvapal/status.h>
#include <qvcmn/abstime.h>

#include <complex>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace CalDataC {
class Uid;
}

// A byte source read one byte at a time. Does not own the bytes.
class tArrayReader {
public:
    // Source text its raise sites record.
    static constexpr char kSourceFile[] = "./dep_mirror/deps/qvapal/includes/qvapal/protons/serialization/tArrayReader";

    tArrayReader(const void* data, std::size_t size) noexcept;

    std::size_t size() const noexcept { return size_; }
    std::size_t position() const noexcept { return position_; }
    std::size_t remaining() const noexcept { return size_ - position_; }

    // Reads n bytes into `destination`, storing byte i at index n-1-i when
    // `reverse` is set. Nothing happens while the status is negative or holds
    // +52012; running out reports +52012 (line 143) and the missing bytes
    // are left as they were.
    void readBytes(void* destination, std::size_t n, bool reverse, qvapal::tStatus& status) noexcept;

    // Copies up to n bytes in order (string content). Fewer left than n
    // reports +52012 (line 170) and copies what is left. Returns the count
    // copied.
    std::size_t copyBytes(void* destination, std::size_t n, qvapal::tStatus& status) noexcept;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Reader of the calibration byte stream, over a memory buffer (the direct
// path) or over a `tArrayReader`. Does not own anything; lives for one parse
// and only moves forward.
class tDataReader {
public:
    static constexpr std::int64_t kEndOfDataWarning = 52012;
    // Elements a parse may create beyond one per byte of the stream.
    static constexpr std::uint64_t kElementAllowance = 65536;
    // Source text its raise sites record.
    static constexpr char kSourceFile[] = "./dep_mirror/deps/teshSerialization/includes/teshSerialization/tDataReader";

    // Direct path over `size` bytes. A null `data` is read as an empty
    // buffer, so an empty record still takes the direct path.
    tDataReader(const void* data, std::size_t size, bool swapBytes = true) noexcept;
    // Array-source path: every byte is taken from `source`, which must
    // outlive the reader.
    explicit tDataReader(tArrayReader& source, bool swapBytes = true) noexcept;

    bool isDirect() const noexcept { return source_ == nullptr; }
    bool swapBytes() const noexcept { return swapBytes_; }
    // Bytes of the whole stream, bytes already read, bytes not yet read.
    std::size_t size() const noexcept;
    std::size_t position() const noexcept;
    std::size_t remaining() const noexcept;

    // True while loops over elements may go on: the status is neither an
    // error nor the end-of-data warning.
    static bool mayContinue(const qvapal::tStatus& status) noexcept {
        return status.code >= 0 && status.code != kEndOfDataWarning;
    }

    // Scalars: the value, or 0 when the status is negative or the data runs
    // short (+52012; the direct path's position is then left unchanged).
    std::uint8_t readU8(qvapal::tStatus& status) noexcept;
    std::uint16_t readU16(qvapal::tStatus& status) noexcept;
    std::uint32_t readU32(qvapal::tStatus& status) noexcept;
    std::int32_t readI32(qvapal::tStatus& status) noexcept;
    std::uint64_t readU64(qvapal::tStatus& status) noexcept;
    float readF32(qvapal::tStatus& status) noexcept;
    double readF64(qvapal::tStatus& status) noexcept;
    bool readBool(qvapal::tStatus& status) noexcept { return readU8(status) != 0; }
    std::complex<double> readComplexF64(qvapal::tStatus& status) noexcept;
    // Four u32 reads, each made whatever the earlier ones gave.
    qv::cmn::AbsTime readTimestamp(qvapal::tStatus& status) noexcept;

    // A string into `out` (see the decisions above); a string whose
    // allocation-failed flag is set afterwards reports -52000.
    void readString(qvapal::tBasicString& out, qvapal::tStatus& status) noexcept;

    // 1-D arrays: the count; unless the status is then negative or +52012
    // and the count passes the bound, the vector is resized to it (new
    // elements value-initialised) and the elements are read while
    // mayContinue(). An allocation failure of the vector itself propagates
    // as the standard exception.
    void readVectorU8(std::vector<std::uint8_t>& out, qvapal::tStatus& status);
    void readVectorU16(std::vector<std::uint16_t>& out, qvapal::tStatus& status);
    void readVectorU32(std::vector<std::uint32_t>& out, qvapal::tStatus& status);
    void readVectorI32(std::vector<std::int32_t>& out, qvapal::tStatus& status);
    void readVectorF32(std::vector<float>& out, qvapal::tStatus& status);
    void readVectorF64(std::vector<double>& out, qvapal::tStatus& status);
    void readVectorBool(std::vector<bool>& out, qvapal::tStatus& status);
    void readVectorComplexF64(std::vector<std::complex<double>>& out, qvapal::tStatus& status);
    void readVectorString(std::vector<qvapal::tBasicString>& out, qvapal::tStatus& status);
    void readVectorUid(std::vector<CalDataC::Uid>& out, qvapal::tStatus& status);

    // 2-D arrays: rows, then columns (a failed read gives 0); unless the
    // status is negative or the shape fails the bound, the matrix is resized
    // to rows x columns and the cells read row by row while mayContinue().
    void readMatrixF64(std::vector<std::vector<double>>& out, qvapal::tStatus& status);
    void readMatrixF32(std::vector<std::vector<float>>& out, qvapal::tStatus& status);
    void readMatrixComplexF64(std::vector<std::vector<std::complex<double>>>& out, qvapal::tStatus& status);

    // Bounds for counts read from the stream. Each returns true when the
    // shape may be allocated; otherwise it reports +52012 at the path's
    // end-of-data site and returns false; an admitted shape is charged to
    // the element budget. `minElementBytes` is the smallest encoded size of
    // one element (0 for elements that may take no bytes).
    bool admitCount(std::uint64_t count, std::uint64_t minElementBytes, qvapal::tStatus& status) noexcept;
    bool admitMatrix(std::uint64_t rows, std::uint64_t columns, std::uint64_t minElementBytes,
                     qvapal::tStatus& status) noexcept;
    bool admit3DArray(std::uint64_t d0, std::uint64_t d1, std::uint64_t d2, std::uint64_t minElementBytes,
                      qvapal::tStatus& status) noexcept;

    // Lists, matrices and 3-D arrays of any element, each element read by
    // `readElement(T& element, tDataReader& reader, tStatus& status)`, with
    // the same steps as the typed readers above.
    template <class T, class ReadElement>
    void readVectorOf(std::vector<T>& out, std::uint64_t minElementBytes, ReadElement&& readElement,
                      qvapal::tStatus& status);
    template <class T, class ReadElement>
    void readMatrixOf(std::vector<std::vector<T>>& out, std::uint64_t minElementBytes, ReadElement&& readElement,
                      qvapal::tStatus& status);
    template <class T, class ReadElement>
    void read3DArrayOf(std::vector<std::vector<std::vector<T>>>& out, std::uint64_t minElementBytes,
                       ReadElement&& readElement, qvapal::tStatus& status);

private:
    // Reads n (at most 8) bytes into `value`, reversed when the stream order
    // differs from the host's. Returns whether the read took place.
    bool readScalar(void* value, std::size_t n, qvapal::tStatus& status) noexcept;
    void reportShortData(qvapal::tStatus& status) noexcept;
    bool admitExtents(const std::uint64_t* extents, std::size_t count, std::uint64_t minElementBytes,
                      qvapal::tStatus& status) noexcept;
    template <class T>
    void readScalarVector(std::vector<T>& out, qvapal::tStatus& status);
    template <class T>
    void readScalarMatrix(std::vector<std::vector<T>>& out, qvapal::tStatus& status);
    template <class T>
    T readValue(qvapal::tStatus& status) noexcept;

    tArrayReader* source_ = nullptr;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t position_ = 0;
    bool swapBytes_ = true;
    std::uint64_t elementBudget_ = 0;  // elements the parse may still create
};

// Writer of the calibration byte stream, appending to a `tByteBuffer` it
// does not own. The caller takes the buffer's first length() bytes
// afterwards.
class tDataWriter {
public:
    // Source text its raise sites record.
    static constexpr char kSourceFile[] = "./dep_mirror/deps/teshSerialization/includes/teshSerialization/tDataWriter";

    explicit tDataWriter(qvapal::tByteBuffer& buffer, bool swapBytes = true) noexcept;

    qvapal::tByteBuffer& buffer() noexcept { return *buffer_; }
    bool swapBytes() const noexcept { return swapBytes_; }

    // The n bytes of a scalar (n at most 8), last byte first when the stream
    // order differs from the host's. Every write does nothing while the
    // status is negative; a buffer that cannot grow reports -52000.
    void writeScalar(const void* value, std::size_t n, qvapal::tStatus& status) noexcept;
    void writeU8(std::uint8_t value, qvapal::tStatus& status) noexcept { writeScalar(&value, 1, status); }
    void writeU16(std::uint16_t value, qvapal::tStatus& status) noexcept { writeScalar(&value, 2, status); }
    void writeU32(std::uint32_t value, qvapal::tStatus& status) noexcept { writeScalar(&value, 4, status); }
    void writeI32(std::int32_t value, qvapal::tStatus& status) noexcept { writeScalar(&value, 4, status); }
    void writeU64(std::uint64_t value, qvapal::tStatus& status) noexcept { writeScalar(&value, 8, status); }
    void writeF32(float value, qvapal::tStatus& status) noexcept { writeScalar(&value, 4, status); }
    void writeF64(double value, qvapal::tStatus& status) noexcept { writeScalar(&value, 8, status); }
    void writeBool(bool value, qvapal::tStatus& status) noexcept { writeU8(value ? 1 : 0, status); }
    void writeComplexF64(const std::complex<double>& value, qvapal::tStatus& status) noexcept;
    void writeTimestamp(const qv::cmn::AbsTime& value, qvapal::tStatus& status) noexcept;
    // A string whose allocation-failed flag is set may not hold what its
    // owner meant to store: it reports -52000 and writes nothing.
    void writeString(const qvapal::tBasicString& value, qvapal::tStatus& status) noexcept;

    void writeVectorU8(const std::vector<std::uint8_t>& value, qvapal::tStatus& status) noexcept;
    void writeVectorU16(const std::vector<std::uint16_t>& value, qvapal::tStatus& status) noexcept;
    void writeVectorU32(const std::vector<std::uint32_t>& value, qvapal::tStatus& status) noexcept;
    void writeVectorI32(const std::vector<std::int32_t>& value, qvapal::tStatus& status) noexcept;
    void writeVectorF32(const std::vector<float>& value, qvapal::tStatus& status) noexcept;
    void writeVectorF64(const std::vector<double>& value, qvapal::tStatus& status) noexcept;
    void writeVectorBool(const std::vector<bool>& value, qvapal::tStatus& status) noexcept;
    void writeVectorComplexF64(const std::vector<std::complex<double>>& value, qvapal::tStatus& status) noexcept;
    void writeVectorString(const std::vector<qvapal::tBasicString>& value, qvapal::tStatus& status) noexcept;
    void writeVectorUid(const std::vector<CalDataC::Uid>& value, qvapal::tStatus& status) noexcept;

    // An empty outer vector is written as writeEmptyMatrix(); otherwise the
    // row count, the first row's length and every row's cells. Rows of
    // another length than the first are kErrorSoftwareFault.
    void writeMatrixF64(const std::vector<std::vector<double>>& value, qvapal::tStatus& status) noexcept;
    void writeMatrixF32(const std::vector<std::vector<float>>& value, qvapal::tStatus& status) noexcept;
    void writeMatrixComplexF64(const std::vector<std::vector<std::complex<double>>>& value,
                               qvapal::tStatus& status) noexcept;
    void writeEmptyMatrix(qvapal::tStatus& status) noexcept;
    void writeEmpty3DArray(qvapal::tStatus& status) noexcept;

    // Shape checks before a list, matrix or 3-D array is written; each
    // reports kErrorSoftwareFault and returns false for a shape the format
    // cannot hold.
    bool admitCount(std::size_t count, qvapal::tStatus& status) noexcept;
    template <class T>
    bool admitMatrix(const std::vector<std::vector<T>>& value, qvapal::tStatus& status) noexcept;
    // Admits a matrix and writes its shape (the empty form, or the row and
    // column counts); true when its cells are to follow.
    template <class T>
    bool writeMatrixShape(const std::vector<std::vector<T>>& value, qvapal::tStatus& status) noexcept;
    template <class T>
    bool admit3DArray(const std::vector<std::vector<std::vector<T>>>& value, qvapal::tStatus& status) noexcept;

    // Lists, matrices and 3-D arrays of any element, each element written by
    // `writeElement(const T& element, tDataWriter& writer, tStatus& status)`.
    template <class T, class WriteElement>
    void writeVectorOf(const std::vector<T>& value, WriteElement&& writeElement, qvapal::tStatus& status);
    template <class T, class WriteElement>
    void writeMatrixOf(const std::vector<std::vector<T>>& value, WriteElement&& writeElement,
                       qvapal::tStatus& status);
    template <class T, class WriteElement>
    void write3DArrayOf(const std::vector<std::vector<std::vector<T>>>& value, WriteElement&& writeElement,
                        qvapal::tStatus& status);

private:
    void appendBytes(const void* bytes, std::size_t n, qvapal::tStatus& status) noexcept;
    void reportBadShape(std::uint64_t line, qvapal::tStatus& status) noexcept;
    template <class T>
    void writeScalarVector(const std::vector<T>& value, qvapal::tStatus& status) noexcept;
    template <class T>
    void writeScalarMatrix(const std::vector<std::vector<T>>& value, qvapal::tStatus& status) noexcept;

    qvapal::tByteBuffer* buffer_;
    bool swapBytes_;
};

// ---------------------------------------------------------------------------
// Template definitions.

template <class T, class ReadElement>
void tDataReader::readVectorOf(std::vector<T>& out, std::uint64_t minElementBytes, ReadElement&& readElement,
                               qvapal::tStatus& status) {
    if (status.isFatal()) return;
    const std::uint32_t count = readU32(status);
    if (!mayContinue(status)) return;
    if (!admitCount(count, minElementBytes, status)) return;
    out.resize(count);
    for (std::size_t i = 0; i < out.size() && mayContinue(status); ++i) readElement(out[i], *this, status);
}

template <class T, class ReadElement>
void tDataReader::readMatrixOf(std::vector<std::vector<T>>& out, std::uint64_t minElementBytes,
                               ReadElement&& readElement, qvapal::tStatus& status) {
    if (status.isFatal()) return;
    const std::uint32_t rows = readU32(status);
    const std::uint32_t columns = readU32(status);
    if (status.isFatal()) return;
    if (!admitMatrix(rows, columns, minElementBytes, status)) return;
    out.resize(rows);
    for (auto& row : out) row.resize(columns);
    for (auto& row : out) {
        for (auto& cell : row) {
            if (!mayContinue(status)) return;
            readElement(cell, *this, status);
        }
    }
}

template <class T, class ReadElement>
void tDataReader::read3DArrayOf(std::vector<std::vector<std::vector<T>>>& out, std::uint64_t minElementBytes,
                                ReadElement&& readElement, qvapal::tStatus& status) {
    if (status.isFatal()) return;
    const std::uint32_t d0 = readU32(status);
    const std::uint32_t d1 = readU32(status);
    const std::uint32_t d2 = readU32(status);
    if (status.isFatal()) return;
    if (!admit3DArray(d0, d1, d2, minElementBytes, status)) return;
    out.resize(d0);
    for (auto& plane : out) {
        plane.resize(d1);
        for (auto& row : plane) row.resize(d2);
    }
    for (auto& plane : out) {
        for (auto& row : plane) {
            for (auto& cell : row) {
                if (!mayContinue(status)) return;
                readElement(cell, *this, status);
            }
        }
    }
}

template <class T>
bool tDataWriter::admitMatrix(const std::vector<std::vector<T>>& value, qvapal::tStatus& status) noexcept {
    if (!admitCount(value.size(), status)) return false;
    if (value.empty()) return true;
    const std::size_t columns = value.front().size();
    if (!admitCount(columns, status)) return false;
    for (const auto& row : value) {
        if (row.size() != columns) {
            reportBadShape(__LINE__, status);
            return false;
        }
    }
    return true;
}

template <class T>
bool tDataWriter::writeMatrixShape(const std::vector<std::vector<T>>& value, qvapal::tStatus& status) noexcept {
    if (status.isFatal() || !admitMatrix(value, status)) return false;
    if (value.empty()) {
        writeEmptyMatrix(status);
        return false;
    }
    writeU32(static_cast<std::uint32_t>(value.size()), status);
    writeU32(static_cast<std::uint32_t>(value.front().size()), status);
    return true;
}

template <class T>
bool tDataWriter::admit3DArray(const std::vector<std::vector<std::vector<T>>>& value,
                               qvapal::tStatus& status) noexcept {
    if (!admitCount(value.size(), status)) return false;
    if (value.empty()) return true;
    const std::size_t d1 = value.front().size();
    const std::size_t d2 = d1 == 0 ? 0 : value.front().front().size();
    if (!admitCount(d1, status) || !admitCount(d2, status)) return false;
    for (const auto& plane : value) {
        if (plane.size() != d1) {
            reportBadShape(__LINE__, status);
            return false;
        }
        for (const auto& row : plane) {
            if (row.size() != d2) {
                reportBadShape(__LINE__, status);
                return false;
            }
        }
    }
    return true;
}

template <class T, class WriteElement>
void tDataWriter::writeVectorOf(const std::vector<T>& value, WriteElement&& writeElement, qvapal::tStatus& status) {
    if (status.isFatal() || !admitCount(value.size(), status)) return;
    writeU32(static_cast<std::uint32_t>(value.size()), status);
    for (const auto& element : value) {
        if (status.isFatal()) return;
        writeElement(element, *this, status);
    }
}

template <class T, class WriteElement>
void tDataWriter::writeMatrixOf(const std::vector<std::vector<T>>& value, WriteElement&& writeElement,
                                qvapal::tStatus& status) {
    if (!writeMatrixShape(value, status)) return;
    for (const auto& row : value) {
        for (const auto& cell : row) {
            if (status.isFatal()) return;
            writeElement(cell, *this, status);
        }
    }
}

template <class T, class WriteElement>
void tDataWriter::write3DArrayOf(const std::vector<std::vector<std::vector<T>>>& value, WriteElement&& writeElement,
                                 qvapal::tStatus& status) {
    if (status.isFatal() || !admit3DArray(value, status)) return;
    if (value.empty()) {
        writeEmpty3DArray(status);
        return;
    }
    const std::size_t d1 = value.front().size();
    const std::size_t d2 = d1 == 0 ? 0 : value.front().front().size();
    writeU32(static_cast<std::uint32_t>(value.size()), status);
    writeU32(static_cast<std::uint32_t>(d1), status);
    writeU32(static_cast<std::uint32_t>(d2), status);
    for (const auto& plane : value) {
        for (const auto& row : plane) {
            for (const auto& cell : row) {
                if (status.isFatal()) return;
                writeElement(cell, *this, status);
            }
        }
    }
}

#endif
