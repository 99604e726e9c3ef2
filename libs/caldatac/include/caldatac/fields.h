// Record layouts said once.
//
// A record or element class names its fields in stream order in one member
// template,
//
//     template <class Io> void fields(Io& io) { io(first, second, bands, storedAsF32(matrix)); }
//
// and reading, writing and the smallest encoded size (the bound for counts
// of lists, matrices and 3-D arrays of the class) are all derived from it:
// `FieldReader`, `FieldWriter` and `MinSizeCounter` below walk the same list.
// A field is read only while the status is not negative, as the codec's
// direct path allows (a shorter value after the end-of-data warning is still
// read); it is written with the codec's writer of its kind.
//
// Field kinds: the codec's scalars, complex, time stamp and string; lists
// of those and of Uid; f64, f32 and complex matrices; element classes (any
// type with a fields() template), lists, matrices and 3-D arrays of them;
// and the adapters below for what is not a plain field.
//
// The declaration block of a class is one macro in its body and one in its
// source file:
//   CALDATAC_ELEMENT(Class) / CALDATAC_DEFINE_ELEMENT(Class): a nested element
//       class; its reader ends with finishRead() (+52012 becomes truncated).
//   CALDATAC_RECORD(Class) / CALDATAC_DEFINE_RECORD(Class, policy): a stored
//       record; fields() names the fields between the revision header
//       (member `revisionInfo`) and the trailing byte block (member
//       `trailingBytes`), which the shared frame of calData.h reads and
//       writes around them.
#ifndef CALDATAC_FIELDS_H
#define CALDATAC_FIELDS_H

#include <caldatac/calData.h>

#include <complex>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace CalDataC {

using MatrixF64 = std::vector<std::vector<double>>;

class MinSizeCounter;

// True for a class that names its fields.
template <class T, class = void>
struct HasFields : std::false_type {};
template <class T>
struct HasFields<T, std::void_t<decltype(std::declval<T&>().fields(std::declval<MinSizeCounter&>()))>>
    : std::true_type {};

// The smallest encoded size of a class: every field at its smallest (empty
// lists and strings, no cells).
template <class T>
std::uint64_t minEncodedSize();

// ---------------------------------------------------------------------------
// Adapters

// A matrix held as f64 and stored as f32: widened exactly on reading,
// rounded to the nearest f32 on writing (a ragged matrix is refused as for
// f64).
struct StoredAsF32 {
    MatrixF64& matrix;
};
inline StoredAsF32 storedAsF32(MatrixF64& matrix) { return StoredAsF32{matrix}; }

void readMatrixF32AsF64(MatrixF64& out, tDataReader& reader, qvapal::tStatus& status);
void writeMatrixF64AsF32(const MatrixF64& value, tDataWriter& writer, qvapal::tStatus& status);

// Nested lists say what they are: a list (u32 count) of any field, a
// matrix (rows, columns) or a 3-D array (three extents) of any field. A
// list of element classes and a matrix of element classes or scalars need
// no adapter; a vector of vectors of vectors always names its meaning.
template <class T>
struct ListOf {
    std::vector<T>& list;
};
template <class T>
ListOf<T> listOf(std::vector<T>& list) {
    return ListOf<T>{list};
}
template <class T>
struct MatrixOf {
    std::vector<std::vector<T>>& matrix;
};
template <class T>
MatrixOf<T> matrixOf(std::vector<std::vector<T>>& matrix) {
    return MatrixOf<T>{matrix};
}
template <class T>
struct Array3Of {
    std::vector<std::vector<std::vector<T>>>& array;
};
template <class T>
Array3Of<T> array3Of(std::vector<std::vector<std::vector<T>>>& array) {
    return Array3Of<T>{array};
}

// The smallest encoded size of any field type.
template <class T>
std::uint64_t minSizeOf();

// ---------------------------------------------------------------------------
// The three walks over a field list

class FieldReader {
public:
    FieldReader(tDataReader& reader, qvapal::tStatus& status) noexcept : reader_(reader), status_(status) {}

    template <class... Fields>
    void operator()(Fields&&... fields) {
        (field(fields), ...);
    }

    void field(std::uint8_t& v) { if (go()) v = reader_.readU8(status_); }
    void field(std::uint16_t& v) { if (go()) v = reader_.readU16(status_); }
    void field(std::uint32_t& v) { if (go()) v = reader_.readU32(status_); }
    void field(std::int32_t& v) { if (go()) v = reader_.readI32(status_); }
    void field(std::uint64_t& v) { if (go()) v = reader_.readU64(status_); }
    void field(float& v) { if (go()) v = reader_.readF32(status_); }
    void field(double& v) { if (go()) v = reader_.readF64(status_); }
    void field(bool& v) { if (go()) v = reader_.readBool(status_); }
    void field(std::complex<double>& v) { if (go()) v = reader_.readComplexF64(status_); }
    void field(qv::cmn::AbsTime& v) { if (go()) v = reader_.readTimestamp(status_); }
    void field(qvapal::tBasicString& v) { if (go()) reader_.readString(v, status_); }
    void field(std::vector<std::uint8_t>& v) { if (go()) reader_.readVectorU8(v, status_); }
    void field(std::vector<std::uint16_t>& v) { if (go()) reader_.readVectorU16(v, status_); }
    void field(std::vector<std::uint32_t>& v) { if (go()) reader_.readVectorU32(v, status_); }
    void field(std::vector<std::int32_t>& v) { if (go()) reader_.readVectorI32(v, status_); }
    void field(std::vector<float>& v) { if (go()) reader_.readVectorF32(v, status_); }
    void field(std::vector<double>& v) { if (go()) reader_.readVectorF64(v, status_); }
    void field(std::vector<bool>& v) { if (go()) reader_.readVectorBool(v, status_); }
    void field(std::vector<std::complex<double>>& v) { if (go()) reader_.readVectorComplexF64(v, status_); }
    void field(std::vector<qvapal::tBasicString>& v) { if (go()) reader_.readVectorString(v, status_); }
    void field(std::vector<Uid>& v) { if (go()) reader_.readVectorUid(v, status_); }
    void field(MatrixF64& v) { if (go()) reader_.readMatrixF64(v, status_); }
    void field(std::vector<std::vector<float>>& v) { if (go()) reader_.readMatrixF32(v, status_); }
    void field(std::vector<std::vector<std::complex<double>>>& v) { if (go()) reader_.readMatrixComplexF64(v, status_); }
    void field(StoredAsF32& v) { if (go()) readMatrixF32AsF64(v.matrix, reader_, status_); }

    // An element class reads itself (ending with finishRead); a plain
    // structure's fields are read in place and leave +52012 to its holder.
    template <class T, std::enable_if_t<HasFields<T>::value, int> = 0>
    void field(T& v) {
        if (!go()) return;
        if constexpr (std::is_base_of<iCalData, T>::value) {
            v.readFields(reader_, status_);
        } else {
            v.fields(*this);
        }
    }
    template <class T, std::size_t N>
    void field(T (&v)[N]) {
        for (T& element : v) field(element);
    }
    template <class A, class B>
    void field(std::pair<A, B>& v) {
        if (!go()) return;
        field(v.first);
        field(v.second);
    }
    template <class T, std::enable_if_t<HasFields<T>::value, int> = 0>
    void field(std::vector<T>& v) {
        field(ListOf<T>{v});
    }
    template <class T, std::enable_if_t<HasFields<T>::value, int> = 0>
    void field(std::vector<std::vector<T>>& v) {
        field(MatrixOf<T>{v});
    }
    template <class T>
    void field(ListOf<T>&& v) {
        if (go()) reader_.readVectorOf(v.list, minSizeOf<T>(), ReadOne{}, status_);
    }
    template <class T>
    void field(MatrixOf<T>&& v) {
        if (go()) reader_.readMatrixOf(v.matrix, minSizeOf<T>(), ReadOne{}, status_);
    }
    template <class T>
    void field(Array3Of<T>&& v) {
        if (go()) reader_.read3DArrayOf(v.array, minSizeOf<T>(), ReadOne{}, status_);
    }
    template <class T>
    void field(ListOf<T>& v) { field(ListOf<T>{v.list}); }
    template <class T>
    void field(MatrixOf<T>& v) { field(MatrixOf<T>{v.matrix}); }
    template <class T>
    void field(Array3Of<T>& v) { field(Array3Of<T>{v.array}); }

private:
    struct ReadOne {
        template <class T>
        void operator()(T& element, tDataReader& reader, qvapal::tStatus& status) const {
            FieldReader io(reader, status);
            io.field(element);
        }
    };

    bool go() const noexcept { return status_.isNotFatal(); }

    tDataReader& reader_;
    qvapal::tStatus& status_;
};

class FieldWriter {
public:
    FieldWriter(tDataWriter& writer, qvapal::tStatus& status) noexcept : writer_(writer), status_(status) {}

    template <class... Fields>
    void operator()(Fields&&... fields) {
        (field(fields), ...);
    }

    void field(const std::uint8_t& v) { writer_.writeU8(v, status_); }
    void field(const std::uint16_t& v) { writer_.writeU16(v, status_); }
    void field(const std::uint32_t& v) { writer_.writeU32(v, status_); }
    void field(const std::int32_t& v) { writer_.writeI32(v, status_); }
    void field(const std::uint64_t& v) { writer_.writeU64(v, status_); }
    void field(const float& v) { writer_.writeF32(v, status_); }
    void field(const double& v) { writer_.writeF64(v, status_); }
    void field(const bool& v) { writer_.writeBool(v, status_); }
    void field(const std::complex<double>& v) { writer_.writeComplexF64(v, status_); }
    void field(const qv::cmn::AbsTime& v) { writer_.writeTimestamp(v, status_); }
    void field(const qvapal::tBasicString& v) { writer_.writeString(v, status_); }
    void field(const std::vector<std::uint8_t>& v) { writer_.writeVectorU8(v, status_); }
    void field(const std::vector<std::uint16_t>& v) { writer_.writeVectorU16(v, status_); }
    void field(const std::vector<std::uint32_t>& v) { writer_.writeVectorU32(v, status_); }
    void field(const std::vector<std::int32_t>& v) { writer_.writeVectorI32(v, status_); }
    void field(const std::vector<float>& v) { writer_.writeVectorF32(v, status_); }
    void field(const std::vector<double>& v) { writer_.writeVectorF64(v, status_); }
    void field(const std::vector<bool>& v) { writer_.writeVectorBool(v, status_); }
    void field(const std::vector<std::complex<double>>& v) { writer_.writeVectorComplexF64(v, status_); }
    void field(const std::vector<qvapal::tBasicString>& v) { writer_.writeVectorString(v, status_); }
    void field(const std::vector<Uid>& v) { writer_.writeVectorUid(v, status_); }
    void field(const MatrixF64& v) { writer_.writeMatrixF64(v, status_); }
    void field(const std::vector<std::vector<float>>& v) { writer_.writeMatrixF32(v, status_); }
    void field(const std::vector<std::vector<std::complex<double>>>& v) { writer_.writeMatrixComplexF64(v, status_); }
    void field(const StoredAsF32& v) { writeMatrixF64AsF32(v.matrix, writer_, status_); }

    template <class T, std::enable_if_t<HasFields<T>::value, int> = 0>
    void field(const T& v) {
        if constexpr (std::is_base_of<iCalData, T>::value) {
            v.writeFields(writer_, status_);
        } else if (status_.isNotFatal()) {
            const_cast<T&>(v).fields(*this);
        }
    }
    template <class T, std::size_t N>
    void field(const T (&v)[N]) {
        for (const T& element : v) field(element);
    }
    template <class A, class B>
    void field(const std::pair<A, B>& v) {
        if (status_.isFatal()) return;
        field(v.first);
        field(v.second);
    }
    template <class T, std::enable_if_t<HasFields<T>::value, int> = 0>
    void field(const std::vector<T>& v) {
        writer_.writeVectorOf(v, WriteOne{}, status_);
    }
    template <class T, std::enable_if_t<HasFields<T>::value, int> = 0>
    void field(const std::vector<std::vector<T>>& v) {
        writer_.writeMatrixOf(v, WriteOne{}, status_);
    }
    template <class T>
    void field(const ListOf<T>& v) {
        writer_.writeVectorOf(v.list, WriteOne{}, status_);
    }
    template <class T>
    void field(const MatrixOf<T>& v) {
        writer_.writeMatrixOf(v.matrix, WriteOne{}, status_);
    }
    template <class T>
    void field(const Array3Of<T>& v) {
        writer_.write3DArrayOf(v.array, WriteOne{}, status_);
    }

private:
    struct WriteOne {
        template <class T>
        void operator()(const T& element, tDataWriter& writer, qvapal::tStatus& status) const {
            FieldWriter io(writer, status);
            io.field(element);
        }
    };

    tDataWriter& writer_;
    qvapal::tStatus& status_;
};

class MinSizeCounter {
public:
    template <class... Fields>
    void operator()(Fields&&... fields) {
        (field(fields), ...);
    }

    std::uint64_t total() const noexcept { return total_; }

    template <class T, std::enable_if_t<std::is_arithmetic<T>::value, int> = 0>
    void field(const T&) {
        total_ += sizeof(T);
    }
    void field(const std::complex<double>&) { total_ += 16; }
    void field(const qv::cmn::AbsTime&) { total_ += 16; }
    void field(const qvapal::tBasicString&) { total_ += 4; }
    template <class T>
    void field(const std::vector<T>&) {
        total_ += 4;  // a count
    }
    template <class T>
    void field(const std::vector<std::vector<T>>&) {
        total_ += 8;  // rows, columns
    }
    template <class T>
    void field(const ListOf<T>&) {
        total_ += 4;
    }
    template <class T>
    void field(const MatrixOf<T>&) {
        total_ += 8;
    }
    template <class T>
    void field(const Array3Of<T>&) {
        total_ += 12;  // three extents
    }
    void field(const StoredAsF32&) { total_ += 8; }
    template <class A, class B>
    void field(const std::pair<A, B>&) {
        total_ += minSizeOf<A>() + minSizeOf<B>();
    }
    template <class T, std::size_t N>
    void field(const T (&)[N]) {
        total_ += N * minSizeOf<T>();
    }
    template <class T, std::enable_if_t<HasFields<T>::value, int> = 0>
    void field(const T&) {
        total_ += minEncodedSize<T>();
    }

private:
    std::uint64_t total_ = 0;
};

template <class T>
std::uint64_t minEncodedSize() {
    static const std::uint64_t size = [] {
        T element;
        MinSizeCounter counter;
        element.fields(counter);
        return counter.total();
    }();
    return size;
}

template <class T>
std::uint64_t minSizeOf() {
    static const std::uint64_t size = [] {
        T value{};
        MinSizeCounter counter;
        counter.field(value);
        return counter.total();
    }();
    return size;
}

// A plain structure (no class name) read and written on its own: its fields,
// with +52012 left to the caller.
template <class T>
void readStructure(T& value, tDataReader& reader, qvapal::tStatus& status) {
    FieldReader io(reader, status);
    io.field(value);
}
template <class T>
void writeStructure(const T& value, tDataWriter& writer, qvapal::tStatus& status) {
    FieldWriter io(writer, status);
    io.field(value);
}

// ---------------------------------------------------------------------------
// Readers and writers derived from fields()

// An element class: its fields, then +52012 becomes truncated.
template <class Element>
void readElementFields(Element& element, tDataReader& reader, qvapal::tStatus& status) {
    if (status.isFatal()) return;
    FieldReader io(reader, status);
    element.fields(io);
    finishRead(status);
}

// The writer walks the same non-const field list; it only reads the fields.
template <class Element>
void writeElementFields(const Element& element, tDataWriter& writer, qvapal::tStatus& status) {
    if (status.isFatal()) return;
    FieldWriter io(writer, status);
    const_cast<Element&>(element).fields(io);
}

// A stored record: the shared frame around its fields.
template <class Record>
void readRecordFields(Record& record, tDataReader& reader, qvapal::tStatus& status) {
    readRecord(record, record.revisionInfo, Record::kRevisionPolicy, record.trailingBytes, reader, status,
               [&record](tDataReader& r, qvapal::tStatus& s) {
                   FieldReader io(r, s);
                   record.fields(io);
               });
}

template <class Record>
void writeRecordFields(const Record& record, tDataWriter& writer, qvapal::tStatus& status) {
    writeRecord(record, record.revisionInfo, Record::kRevisionPolicy, record.trailingBytes, writer, status,
                [&record](tDataWriter& w, qvapal::tStatus& s) {
                    FieldWriter io(w, s);
                    const_cast<Record&>(record).fields(io);
                });
}

}  // namespace CalDataC

// The declaration block of a nested element class (in its body).
#define CALDATAC_ELEMENT(Class)                                                     \
public:                                                                             \
    void deserialize(tDataReader& reader) override;                                 \
    void serialize(tDataWriter& writer) const override;                             \
    const char* getClassName() const override { return #Class; }                    \
    void readFields(tDataReader& reader, qvapal::tStatus& status);                  \
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const;

// ... and of a stored record class, with its revision rules.
#define CALDATAC_RECORD(Class)          \
public:                                 \
    static const RevisionPolicy kRevisionPolicy; \
    CALDATAC_ELEMENT(Class)

// Their definitions (in the source file, inside namespace CalDataC).
#define CALDATAC_DEFINE_SLOTS(Class)                                                          \
    void Class::deserialize(tDataReader& reader) { deserializeFields(*this, reader); }        \
    void Class::serialize(tDataWriter& writer) const { serializeFields(*this, writer); }

#define CALDATAC_DEFINE_ELEMENT(Class)                                                                   \
    CALDATAC_DEFINE_SLOTS(Class)                                                                         \
    void Class::readFields(tDataReader& reader, qvapal::tStatus& status) {                               \
        readElementFields(*this, reader, status);                                                        \
    }                                                                                                    \
    void Class::writeFields(tDataWriter& writer, qvapal::tStatus& status) const {                        \
        writeElementFields(*this, writer, status);                                                       \
    }

#define CALDATAC_DEFINE_RECORD(Class, ...)                                                               \
    const RevisionPolicy Class::kRevisionPolicy = __VA_ARGS__;                                           \
    CALDATAC_DEFINE_SLOTS(Class)                                                                         \
    void Class::readFields(tDataReader& reader, qvapal::tStatus& status) {                               \
        readRecordFields(*this, reader, status);                                                         \
    }                                                                                                    \
    void Class::writeFields(tDataWriter& writer, qvapal::tStatus& status) const {                        \
        writeRecordFields(*this, writer, status);                                                        \
    }

#endif
