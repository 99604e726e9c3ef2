// The translator's growable byte string.
//
// It never throws: every operation takes a qverr::Status last, does nothing
// when that status already holds an error, and reports an allocation failure
// (or a length that would overflow) as -52000 "qvapalerr_memoryFull" there,
// keeping the old content. Misuse that would read or write outside the
// string (a null source with a non-zero count, an insert position past the
// end) is refused with -52005 "qvapalerr_invalidParameter".
//
// The content is any bytes (a NUL inside is kept); a NUL always follows the
// last character. A string without a buffer reads as the empty text.
//
// Growth (reserve n): nothing when the capacity is already at least n and
// not 0; otherwise the new capacity is the largest of n, 127 and one and a
// half times the old capacity.
#ifndef QVHTL_BASICSTRING_H
#define QVHTL_BASICSTRING_H

#include <qverr/status.h>

#include <cstddef>

namespace qvhtl {

class BasicString {
public:
    static constexpr std::size_t kMinimumCapacity = 127;

    BasicString() noexcept = default;
    BasicString(BasicString&& other) noexcept;
    BasicString& operator=(BasicString&& other) noexcept;
    ~BasicString();
    // Copies would need an allocation with nowhere to report its failure;
    // use assign instead.
    BasicString(const BasicString&) = delete;
    BasicString& operator=(const BasicString&) = delete;

    const char* c_str() const noexcept { return data_ != nullptr ? data_ : ""; }
    const char* begin() const noexcept { return c_str(); }
    const char* end() const noexcept { return c_str() + length_; }
    std::size_t length() const noexcept { return length_; }
    std::size_t size() const noexcept { return length_; }
    // Characters the buffer holds, not counting the terminating NUL.
    std::size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return length_ == 0; }

    void reserve(std::size_t n, qverr::Status& status) noexcept;

    // Replace the content. When the capacity is too small the copy is built
    // in a new buffer that is swapped in only on success. The source may lie
    // inside this string.
    void assign(const char* p, std::size_t count, qverr::Status& status) noexcept;
    void assign(const char* first, const char* last, qverr::Status& status) noexcept;
    // A null text counts as empty.
    void assign(const char* text, qverr::Status& status) noexcept;
    void assign(const BasicString& other, qverr::Status& status) noexcept {
        assign(other.c_str(), other.length(), status);
    }

    // Append; the source may lie inside this string.
    void append(const char* p, std::size_t count, qverr::Status& status) noexcept;
    void append(const char* first, const char* last, qverr::Status& status) noexcept;
    void append(const char* text, qverr::Status& status) noexcept;
    void append(const BasicString& other, qverr::Status& status) noexcept {
        append(other.c_str(), other.length(), status);
    }
    // `count` copies of `ch`.
    void append(std::size_t count, char ch, qverr::Status& status) noexcept;

    // Inserts [first, last) before `position` (at most the length); a range
    // inside this string is copied aside first.
    void insert(std::size_t position, const char* first, const char* last, qverr::Status& status) noexcept;

    // Removes up to `count` characters from `position` (fewer when the
    // string is shorter; nothing when the position is at or past the end).
    void erase(std::size_t position, std::size_t count, qverr::Status& status) noexcept;

    // Removes every carriage return and line feed at both ends.
    void trimLineEnds(qverr::Status& status) noexcept;

    // Empties the string and keeps its buffer.
    void clear() noexcept;
    void swap(BasicString& other) noexcept;

private:
    // Makes the capacity at least n under the growth rule; false (with
    // -52000 offered to `status`) when that fails.
    bool grow(std::size_t n, qverr::Status& status) noexcept;
    bool holds(const char* p) const noexcept;

    char* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;
};

}  // namespace qvhtl

#endif
