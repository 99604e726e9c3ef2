/*
 * Converts between calibration values and a byte stream, in either byte order. tDataReader works
 * in one of two modes: directly over a contiguous buffer, tracking its own position, or through a
 * tArrayReader that it pulls bytes from one at a time. Both modes report missing bytes as
 * kEndOfDataWarning, and every list, matrix or string length is checked against the remaining
 * bytes and a per-parse element budget before anything is allocated. tDataWriter appends to a
 * tByteBuffer, prefixing each length with a u32 and refusing counts that do not fit. A swapBytes
 * flag marks a big-endian stream, and bytes are reversed only when the host is little-endian; time
 * stamps travel as four u32 halves, high half first.
 */
#include <caldatac/codec.h>

#include <qvkzl/errors.h>

#include <cstring>
#include <type_traits>

namespace {

using qvapal::tStatus;

// Source-line parts of the error locations set by the reader below.
constexpr std::uint64_t kLineShortScalar = 288;
constexpr std::uint64_t kLineShortString = 322;
constexpr std::uint64_t kLineStringBeyondSource = 588;
constexpr std::uint64_t kLineArrayShortByte = 143;
constexpr std::uint64_t kLineArrayShortString = 170;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
// Taken from compiler macros; when they are absent the host is treated as little-endian.
constexpr bool kHostBigEndian = true;
#else
constexpr bool kHostBigEndian = false;
#endif

// With `swapBytes` set the stream is big-endian, so bytes are reversed only
// on a little-endian host.
constexpr bool reverses(bool swapBytes) { return swapBytes && !kHostBigEndian; }

// Unsigned integer of a scalar's width, for swapping its bytes in one step.
template <std::size_t N>
struct WordOf;
// loadValues and storeValues name WordOf<sizeof(T)> even for one-byte types, on a branch that
// never runs; without this identity case they would not compile for u8.
template <>
struct WordOf<1> {
    using type = std::uint8_t;
    static type swap(type v) noexcept { return v; }
};
template <>
struct WordOf<2> {
    using type = std::uint16_t;
    static type swap(type v) noexcept { return __builtin_bswap16(v); }
};
template <>
struct WordOf<4> {
    using type = std::uint32_t;
    static type swap(type v) noexcept { return __builtin_bswap32(v); }
};
template <>
struct WordOf<8> {
    using type = std::uint64_t;
    static type swap(type v) noexcept { return __builtin_bswap64(v); }
};

// `count` values of T from stream bytes (reversed per value when `reverse`).
template <class T>
void loadValues(T* out, const std::uint8_t* source, std::size_t count, bool reverse) noexcept {
    // One memcpy suffices when no reversal is needed or values are single bytes. The count check
    // avoids passing memcpy the null pointer an empty vector may return from data(), which is
    // undefined even for zero length.
    if (!reverse || sizeof(T) == 1) {
        if (count > 0) std::memcpy(out, source, count * sizeof(T));
        return;
    }
    using Word = WordOf<sizeof(T)>;
    // Each value goes through an integer word so unaligned stream bytes are never accessed through
    // a T pointer. Example: a u16 stored big-endian as 12 34 loads as 0x3412 on a little-endian
    // host and swaps to 0x1234.
    for (std::size_t i = 0; i < count; ++i) {
        typename Word::type word;
        std::memcpy(&word, source + i * sizeof(T), sizeof(T));
        word = Word::swap(word);
        std::memcpy(out + i, &word, sizeof(T));
    }
}

// ... and the converse, into stream bytes.
template <class T>
void storeValues(std::uint8_t* destination, const T* values, std::size_t count, bool reverse) noexcept {
    if (!reverse || sizeof(T) == 1) {
        if (count > 0) std::memcpy(destination, values, count * sizeof(T));
        return;
    }
    using Word = WordOf<sizeof(T)>;
    for (std::size_t i = 0; i < count; ++i) {
        typename Word::type word;
        std::memcpy(&word, values + i, sizeof(T));
        word = Word::swap(word);
        std::memcpy(destination + i * sizeof(T), &word, sizeof(T));
    }
}

void copyScalar(void* destination, const std::uint8_t* source, std::size_t n, bool reverse) noexcept {
    auto* out = static_cast<std::uint8_t*>(destination);
    // Selecting 0 when not reversing sends every unreversed copy to the memcpy branch; widths
    // other than 2, 4 and 8 are reversed byte by byte.
    switch (reverse ? n : 0) {
        case 2: loadValues(static_cast<std::uint16_t*>(destination), source, 1, true); break;
        case 4: loadValues(static_cast<std::uint32_t*>(destination), source, 1, true); break;
        case 8: loadValues(static_cast<std::uint64_t*>(destination), source, 1, true); break;
        default:
            if (reverse) {
                for (std::size_t i = 0; i < n; ++i) out[i] = source[n - 1 - i];
            } else {
                std::memcpy(out, source, n);
            }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// tArrayReader

tArrayReader::tArrayReader(const void* data, std::size_t size) noexcept
    : data_(static_cast<const std::uint8_t*>(data)), size_(data == nullptr ? 0 : size) {}

// Each byte is gated by mayContinue. With reverse set, byte i lands at the mirrored slot: for n =
// 4 the first stream byte fills out[3]. Past the end the position stops advancing and the warning
// is set.
void tArrayReader::readBytes(void* destination, std::size_t n, bool reverse, tStatus& status) noexcept {
    auto* out = static_cast<std::uint8_t*>(destination);
    for (std::size_t i = 0; i < n; ++i) {
        if (!tDataReader::mayContinue(status)) return;
        if (position_ < size_) {
            out[reverse ? n - 1 - i : i] = data_[position_++];
        } else {
            status.setCode(tDataReader::kEndOfDataWarning, qvapal::kComponentName, tArrayReader::kSourceFile,
                           kLineArrayShortByte);
        }
    }
}

// Copies what is there and returns how many bytes were copied. Example: 10 bytes remaining and n =
// 16 sets the warning, copies 10, advances the position by 10 and returns 10.
std::size_t tArrayReader::copyBytes(void* destination, std::size_t n, tStatus& status) noexcept {
    if (!tDataReader::mayContinue(status)) return 0;
    std::size_t available = remaining();
    if (n > available) {
        status.setCode(tDataReader::kEndOfDataWarning, qvapal::kComponentName, tArrayReader::kSourceFile,
                       kLineArrayShortString);
        n = available;
    }
    if (n > 0) std::memcpy(destination, data_ + position_, n);
    position_ += n;
    return n;
}

// ---------------------------------------------------------------------------
// tDataReader: set-up and bounds

namespace {
// Stands in for a null buffer so that an empty record keeps the direct path.
const std::uint8_t kNoBytes[1] = {0};
}  // namespace

// A null buffer becomes kNoBytes with size 0, so data_ + position_ is always a valid pointer
// expression. The element budget starts at the byte count plus kElementAllowance.
tDataReader::tDataReader(const void* data, std::size_t size, bool swapBytes) noexcept
    : data_(data != nullptr ? static_cast<const std::uint8_t*>(data) : kNoBytes),
      size_(data != nullptr ? size : 0),
      swapBytes_(swapBytes),
      elementBudget_(std::uint64_t{size_} + kElementAllowance) {}

// In source mode data_ and size_ go unused; size, position and the budget all come from the
// source.
tDataReader::tDataReader(tArrayReader& source, bool swapBytes) noexcept
    : source_(&source), swapBytes_(swapBytes), elementBudget_(std::uint64_t{source.size()} + kElementAllowance) {}

std::size_t tDataReader::size() const noexcept { return source_ != nullptr ? source_->size() : size_; }

std::size_t tDataReader::position() const noexcept { return source_ != nullptr ? source_->position() : position_; }

// Never underflows: neither mode lets the position pass the size.
std::size_t tDataReader::remaining() const noexcept { return size() - position(); }

// The location names the reader whose data ran short, so reports from the two modes can be told
// apart.
void tDataReader::reportShortData(tStatus& status) noexcept {
    if (source_ != nullptr) {
        status.setCode(kEndOfDataWarning, qvapal::kComponentName, tArrayReader::kSourceFile, kLineArrayShortByte);
    } else {
        status.setCode(kEndOfDataWarning, qvapal::kComponentName, tDataReader::kSourceFile, kLineShortScalar);
    }
}

bool tDataReader::admitExtents(const std::uint64_t* extents, std::size_t count, std::uint64_t minElementBytes,
                               tStatus& status) noexcept {
    // Objects created: extents[0] at the outer level, extents[0]*extents[1]
    // at the next, and so on; each level is charged to the parse's budget.
    std::uint64_t cells = 1;
    std::uint64_t objects = 0;
    std::uint64_t needed = 0;
    // At most three dimensions are admitted; a longer extent list fails like short data.
    bool admitted = count <= 3;
    for (std::size_t i = 0; admitted && i < count; ++i) {
        // Example: extents {3, 4} give 3 outer objects and 12 inner ones, 15 in all, and 12 cells
        // of bytes; any overflow in these products refuses the shape.
        admitted = !__builtin_mul_overflow(cells, extents[i], &cells) && !__builtin_add_overflow(objects, cells, &objects);
    }
    // Only the innermost cells need bytes: 12 cells of 8 bytes need 96 bytes remaining.
    if (admitted) admitted = !__builtin_mul_overflow(cells, minElementBytes, &needed) && needed <= remaining();
    // Elements that take no bytes (rows of no columns, empty planes) are not
    // backed by data: the budget keeps the whole record's memory in
    // proportion to its bytes however many containers announce them.
    if (admitted) admitted = objects <= elementBudget_;
    // The budget is charged only on success; any refusal is reported as short data and nothing is
    // allocated.
    if (admitted) {
        elementBudget_ -= objects;
    } else {
        reportShortData(status);
    }
    return admitted;
}

// Single-dimension form of admitExtents; the matrix and 3D forms below pass two and three extents.
bool tDataReader::admitCount(std::uint64_t count, std::uint64_t minElementBytes, tStatus& status) noexcept {
    return admitExtents(&count, 1, minElementBytes, status);
}

bool tDataReader::admitMatrix(std::uint64_t rows, std::uint64_t columns, std::uint64_t minElementBytes,
                              tStatus& status) noexcept {
    const std::uint64_t extents[2] = {rows, columns};
    return admitExtents(extents, 2, minElementBytes, status);
}

bool tDataReader::admit3DArray(std::uint64_t d0, std::uint64_t d1, std::uint64_t d2, std::uint64_t minElementBytes,
                               tStatus& status) noexcept {
    const std::uint64_t extents[3] = {d0, d1, d2};
    return admitExtents(extents, 3, minElementBytes, status);
}

// ---------------------------------------------------------------------------
// tDataReader: scalars

bool tDataReader::readScalar(void* value, std::size_t n, tStatus& status) noexcept {
    if (status.isFatal()) return false;
    const bool reverse = reverses(swapBytes_);
    if (source_ == nullptr) {
        // Compared as size minus position so a large n cannot overflow position_ + n; on failure
        // nothing is consumed.
        if (n > size_ - position_) {
            reportShortData(status);
            return false;
        }
        copyScalar(value, data_ + position_, n, reverse);
        position_ += n;
        return true;
    }
    // readValue limits n to 8, the size of this buffer.
    std::uint8_t bytes[8] = {};
    const std::size_t before = source_->position();
    source_->readBytes(bytes, n, reverse, status);
    // A partial read still consumes the bytes that were there but leaves value unwritten.
    if (source_->position() - before != n) return false;
    std::memcpy(value, bytes, n);
    return true;
}

template <class T>
T tDataReader::readValue(tStatus& status) noexcept {
    static_assert(std::is_trivially_copyable<T>::value && sizeof(T) <= 8, "scalars only");
    T value{};
    // A failed read yields a zero value, so callers never see uninitialised bytes.
    if (!readScalar(&value, sizeof(T), status)) return T{};
    return value;
}

std::uint8_t tDataReader::readU8(tStatus& status) noexcept { return readValue<std::uint8_t>(status); }
std::uint16_t tDataReader::readU16(tStatus& status) noexcept { return readValue<std::uint16_t>(status); }
std::uint32_t tDataReader::readU32(tStatus& status) noexcept { return readValue<std::uint32_t>(status); }
std::int32_t tDataReader::readI32(tStatus& status) noexcept { return readValue<std::int32_t>(status); }
std::uint64_t tDataReader::readU64(tStatus& status) noexcept { return readValue<std::uint64_t>(status); }
float tDataReader::readF32(tStatus& status) noexcept { return readValue<float>(status); }
double tDataReader::readF64(tStatus& status) noexcept { return readValue<double>(status); }

std::complex<double> tDataReader::readComplexF64(tStatus& status) noexcept {
    const double real = readF64(status);
    const double imaginary = readF64(status);
    return {real, imaginary};
}

qv::cmn::AbsTime tDataReader::readTimestamp(tStatus& status) noexcept {
    // Example: halves 0x00000001 and 0x00000002 give 0x100000002 seconds; halves missing on short
    // data read as 0.
    const std::uint64_t secondsHigh = readU32(status);
    const std::uint64_t secondsLow = readU32(status);
    const std::uint64_t fractionHigh = readU32(status);
    const std::uint64_t fractionLow = readU32(status);
    return qv::cmn::AbsTime(static_cast<std::int64_t>((secondsHigh << 32) | secondsLow),
                            (fractionHigh << 32) | fractionLow);
}

// ---------------------------------------------------------------------------
// tDataReader: strings

void tDataReader::readString(qvapal::tBasicString& out, tStatus& status) noexcept {
    if (status.isFatal()) return;
    if (source_ == nullptr) {
        std::uint32_t length = 0;
        if (readScalar(&length, sizeof length, status)) {
            // A zero length clears the string without touching the data.
            if (length == 0) {
                out.erase(0, out.length());
            } else if (length > size_ - position_) {
                // Checked before the string is sized: a damaged length must
                // not allocate what the data cannot back.
                status.setCode(kEndOfDataWarning, qvapal::kComponentName, tDataReader::kSourceFile, kLineShortString);
            } else {
                // Copied once: sizing first would zero-fill what the copy
                // overwrites at once.
                out.assign(reinterpret_cast<const char*>(data_ + position_), length);
                // The position advances only when the copy succeeded; an allocation failure is
                // reported at the end.
                if (!out.allocationFailed()) position_ += length;
            }
        }
    } else {
        // Unlike the direct path, source mode clears the string before reading, and a length
        // beyond the data reports kEndOfData rather than the warning.
        out.erase(0, out.length());
        const std::uint32_t length = readU32(status);
        if (mayContinue(status)) {
            if (length > source_->remaining()) {
                status.setCode(qvapal::tStatus::kEndOfData, qvapal::kComponentName, tDataReader::kSourceFile,
                               kLineStringBeyondSource);
            } else {
                out.resizeWithStatus(length, status);
                if (mayContinue(status) && length > 0) source_->copyBytes(out.data(), length, status);
            }
        }
    }
    // Covers both paths: a string whose allocation failed is reported here.
    qvapal::reportAllocationFailure(out.allocationFailed(), status);
}

// ---------------------------------------------------------------------------
// tDataReader: arrays of scalars

template <class T>
void tDataReader::readScalarVector(std::vector<T>& out, tStatus& status) {
    if (status.isFatal()) return;
    const std::uint32_t count = readU32(status);
    // Example: a count of 5 for doubles needs 40 bytes remaining and 5 budget units before the
    // vector is sized.
    if (!mayContinue(status) || !admitCount(count, sizeof(T), status)) return;
    out.resize(count);
    if (source_ == nullptr) {
        // The bound above guarantees every element is present.
        loadValues(out.data(), data_ + position_, out.size(), reverses(swapBytes_));
        position_ += out.size() * sizeof(T);
        return;
    }
    // Source mode reads element by element and stops once mayContinue refuses, keeping the
    // already-sized vector.
    for (std::size_t i = 0; i < out.size() && mayContinue(status); ++i) out[i] = readValue<T>(status);
}

template <class T>
void tDataReader::readScalarMatrix(std::vector<std::vector<T>>& out, tStatus& status) {
    if (source_ == nullptr) {
        // Once the shape is admitted every cell is present: a row is one
        // conversion of contiguous bytes.
        if (status.isFatal()) return;
        const std::uint32_t rows = readU32(status);
        const std::uint32_t columns = readU32(status);
        // Shaped as the generic reader does, even when the column count ran short.
        if (status.isFatal() || !admitMatrix(rows, columns, sizeof(T), status)) return;
        out.resize(rows);
        for (auto& row : out) row.resize(columns);
        if (!mayContinue(status)) return;
        const bool reverse = reverses(swapBytes_);
        for (auto& row : out) {
            loadValues(row.data(), data_ + position_, columns, reverse);
            // Converted to std::size_t before multiplying so a large column count cannot overflow
            // in 32 bits.
            position_ += std::size_t{columns} * sizeof(T);
        }
        return;
    }
    readMatrixOf(out, sizeof(T),
                 [](T& cell, tDataReader& reader, tStatus& s) { cell = reader.readValue<T>(s); }, status);
}

void tDataReader::readVectorU8(std::vector<std::uint8_t>& out, tStatus& status) {
    if (status.isFatal()) return;
    const std::uint32_t count = readU32(status);
    if (!mayContinue(status) || !admitCount(count, 1, status)) return;
    out.resize(count);
    // A zero count still resizes, leaving the vector empty.
    if (count == 0) return;
    if (source_ == nullptr) {
        std::memcpy(out.data(), data_ + position_, count);
        position_ += count;
    } else {
        source_->copyBytes(out.data(), count, status);
    }
}

void tDataReader::readVectorU16(std::vector<std::uint16_t>& out, tStatus& status) { readScalarVector(out, status); }
void tDataReader::readVectorU32(std::vector<std::uint32_t>& out, tStatus& status) { readScalarVector(out, status); }
void tDataReader::readVectorI32(std::vector<std::int32_t>& out, tStatus& status) { readScalarVector(out, status); }
void tDataReader::readVectorF32(std::vector<float>& out, tStatus& status) { readScalarVector(out, status); }
void tDataReader::readVectorF64(std::vector<double>& out, tStatus& status) { readScalarVector(out, status); }

void tDataReader::readVectorBool(std::vector<bool>& out, tStatus& status) {
    if (status.isFatal()) return;
    const std::uint32_t count = readU32(status);
    if (!mayContinue(status) || !admitCount(count, 1, status)) return;
    out.resize(count);
    // One byte per element; any non-zero byte reads as true.
    for (std::size_t i = 0; i < out.size() && mayContinue(status); ++i) out[i] = readU8(status) != 0;
}

void tDataReader::readVectorComplexF64(std::vector<std::complex<double>>& out, tStatus& status) {
    // 16 bytes per element, two f64 halves, bound the announced count against the remaining data.
    readVectorOf(out, 16,
                 [](std::complex<double>& element, tDataReader& reader, tStatus& s) {
                     element = reader.readComplexF64(s);
                 },
                 status);
}

void tDataReader::readVectorString(std::vector<qvapal::tBasicString>& out, tStatus& status) {
    // Four bytes per element, the u32 length even an empty string carries, bound the count.
    readVectorOf(out, 4,
                 [](qvapal::tBasicString& element, tDataReader& reader, tStatus& s) { reader.readString(element, s); },
                 status);
}

void tDataReader::readMatrixF64(std::vector<std::vector<double>>& out, tStatus& status) {
    readScalarMatrix(out, status);
}

void tDataReader::readMatrixF32(std::vector<std::vector<float>>& out, tStatus& status) {
    readScalarMatrix(out, status);
}

void tDataReader::readMatrixComplexF64(std::vector<std::vector<std::complex<double>>>& out, tStatus& status) {
    readMatrixOf(out, 16,
                 [](std::complex<double>& cell, tDataReader& reader, tStatus& s) { cell = reader.readComplexF64(s); },
                 status);
}

// ---------------------------------------------------------------------------
// tDataWriter

tDataWriter::tDataWriter(qvapal::tByteBuffer& buffer, bool swapBytes) noexcept
    : buffer_(&buffer), swapBytes_(swapBytes) {}

// Writer shapes come from memory, not from stored data, so a bad one is reported as a software
// fault rather than a data error.
void tDataWriter::reportBadShape(std::uint64_t line, tStatus& status) noexcept {
    status.setCode(qvkzl::kErrorSoftwareFault, qvapal::kComponentName, tDataWriter::kSourceFile, line);
}

// Lengths are stored as u32, so anything above 0xFFFFFFFF cannot be represented.
bool tDataWriter::admitCount(std::size_t count, tStatus& status) noexcept {
    if (count <= 0xFFFFFFFFu) return true;
    reportBadShape(__LINE__, status);
    return false;
}

void tDataWriter::appendBytes(const void* bytes, std::size_t n, tStatus& status) noexcept {
    buffer_->appendBytes(bytes, n, status);
}

void tDataWriter::writeScalar(const void* value, std::size_t n, tStatus& status) noexcept {
    if (status.isFatal()) return;
    const auto* in = static_cast<const std::uint8_t*>(value);
    // Single bytes and unreversed values are appended as they are; otherwise space is reserved and
    // filled with the reversed bytes.
    if (!reverses(swapBytes_) || n == 1) {
        buffer_->appendBytes(in, n, status);
        return;
    }
    // extend returns null when the buffer cannot grow; nothing is written then.
    std::uint8_t* out = buffer_->extend(n, status);
    if (out == nullptr) return;
    switch (n) {
        case 2: storeValues(out, static_cast<const std::uint16_t*>(value), 1, true); break;
        case 4: storeValues(out, static_cast<const std::uint32_t*>(value), 1, true); break;
        case 8: storeValues(out, static_cast<const std::uint64_t*>(value), 1, true); break;
        default:
            for (std::size_t i = 0; i < n; ++i) out[i] = in[n - 1 - i];
    }
}

void tDataWriter::writeComplexF64(const std::complex<double>& value, tStatus& status) noexcept {
    writeF64(value.real(), status);
    writeF64(value.imag(), status);
}

void tDataWriter::writeTimestamp(const qv::cmn::AbsTime& value, tStatus& status) noexcept {
    // The cast keeps a negative seconds value's bit pattern, which readTimestamp restores through
    // its signed conversion.
    const auto seconds = static_cast<std::uint64_t>(value.seconds());
    const std::uint64_t fraction = value.fraction();
    writeU32(static_cast<std::uint32_t>(seconds >> 32), status);
    writeU32(static_cast<std::uint32_t>(seconds), status);
    writeU32(static_cast<std::uint32_t>(fraction >> 32), status);
    writeU32(static_cast<std::uint32_t>(fraction), status);
}

void tDataWriter::writeString(const qvapal::tBasicString& value, tStatus& status) noexcept {
    // A string whose allocation failed is reported and not written.
    if (status.isFatal() || qvapal::reportAllocationFailure(value.allocationFailed(), status)) return;
    if (!admitCount(value.length(), status)) return;
    writeU32(static_cast<std::uint32_t>(value.length()), status);
    // Raw bytes after the u32 length, with no terminator, as readString expects.
    appendBytes(value.data(), value.length(), status);
}

template <class T>
void tDataWriter::writeScalarVector(const std::vector<T>& value, tStatus& status) noexcept {
    if (status.isFatal() || !admitCount(value.size(), status)) return;
    writeU32(static_cast<std::uint32_t>(value.size()), status);
    // The whole payload is reserved in one growth and converted in one pass.
    if (std::uint8_t* out = buffer_->extend(value.size() * sizeof(T), status)) {
        storeValues(out, value.data(), value.size(), reverses(swapBytes_));
    }
}

void tDataWriter::writeVectorU8(const std::vector<std::uint8_t>& value, tStatus& status) noexcept {
    if (status.isFatal() || !admitCount(value.size(), status)) return;
    writeU32(static_cast<std::uint32_t>(value.size()), status);
    appendBytes(value.data(), value.size(), status);
}

void tDataWriter::writeVectorU16(const std::vector<std::uint16_t>& value, tStatus& status) noexcept {
    writeScalarVector(value, status);
}
void tDataWriter::writeVectorU32(const std::vector<std::uint32_t>& value, tStatus& status) noexcept {
    writeScalarVector(value, status);
}
void tDataWriter::writeVectorI32(const std::vector<std::int32_t>& value, tStatus& status) noexcept {
    writeScalarVector(value, status);
}
void tDataWriter::writeVectorF32(const std::vector<float>& value, tStatus& status) noexcept {
    writeScalarVector(value, status);
}
void tDataWriter::writeVectorF64(const std::vector<double>& value, tStatus& status) noexcept {
    writeScalarVector(value, status);
}

void tDataWriter::writeVectorBool(const std::vector<bool>& value, tStatus& status) noexcept {
    if (status.isFatal() || !admitCount(value.size(), status)) return;
    writeU32(static_cast<std::uint32_t>(value.size()), status);
    // One byte per element through writeBool; the loop stops at the first fatal status.
    for (std::size_t i = 0; i < value.size() && status.isNotFatal(); ++i) writeBool(value[i], status);
}

void tDataWriter::writeVectorComplexF64(const std::vector<std::complex<double>>& value, tStatus& status) noexcept {
    writeVectorOf(value,
                  [](const std::complex<double>& element, tDataWriter& writer, tStatus& s) {
                      writer.writeComplexF64(element, s);
                  },
                  status);
}

void tDataWriter::writeVectorString(const std::vector<qvapal::tBasicString>& value, tStatus& status) noexcept {
    writeVectorOf(value,
                  [](const qvapal::tBasicString& element, tDataWriter& writer, tStatus& s) {
                      writer.writeString(element, s);
                  },
                  status);
}

template <class T>
void tDataWriter::writeScalarMatrix(const std::vector<std::vector<T>>& value, tStatus& status) noexcept {
    // No cells are written unless writeMatrixShape accepts the shape and writes it first.
    if (!writeMatrixShape(value, status)) return;
    // One growth and one conversion per row.
    const bool reverse = reverses(swapBytes_);
    for (const auto& row : value) {
        std::uint8_t* out = buffer_->extend(row.size() * sizeof(T), status);
        if (out == nullptr) return;  // the buffer cannot grow, or the rows have no columns
        storeValues(out, row.data(), row.size(), reverse);
    }
}

void tDataWriter::writeMatrixF64(const std::vector<std::vector<double>>& value, tStatus& status) noexcept {
    writeScalarMatrix(value, status);
}

void tDataWriter::writeMatrixF32(const std::vector<std::vector<float>>& value, tStatus& status) noexcept {
    writeScalarMatrix(value, status);
}

void tDataWriter::writeMatrixComplexF64(const std::vector<std::vector<std::complex<double>>>& value,
                                        tStatus& status) noexcept {
    writeMatrixOf(value,
                  [](const std::complex<double>& cell, tDataWriter& writer, tStatus& s) {
                      writer.writeComplexF64(cell, s);
                  },
                  status);
}

void tDataWriter::writeEmptyMatrix(tStatus& status) noexcept {
    // Rows then columns, both zero, matching the two counts the matrix readers expect.
    writeU32(0, status);
    writeU32(0, status);
}

void tDataWriter::writeEmpty3DArray(tStatus& status) noexcept {
    // Three zero extents, one per dimension.
    writeU32(0, status);
    writeU32(0, status);
    writeU32(0, status);
}
