// The library's strings: StringBase<wchar_t,char,wchar_t> (wide, one element
// per code point) and StringBase<char,wchar_t,wchar_t> (narrow bytes).
//
// Every string owns one heap block from qv::cmn::allocate, always
// NUL-terminated (an empty string still owns a block holding the 0). Lengths,
// capacities and indices are unsigned 32-bit numbers; anything beyond throws
// qv::cmn::exception::OutOfRange before the string is changed. A wide string
// made from narrow text, or the reverse, converts through the code set of the
// calling thread's locale (see qvcmn/osdep/iconv.h); UTF-8 is converted with
// the functions of qvcmn/unicode.h instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::cmn {

template <class Ch, class OtherCh, class WideCh>
class StringBase;

using WideString = StringBase<wchar_t, char, wchar_t>;
using NarrowString = StringBase<char, wchar_t, wchar_t>;

// Selects "US-ASCII" instead of the locale's code set when a narrow string is
// made from wide text: every character outside ASCII becomes "?".
struct UsAsciiTag {
};
inline constexpr UsAsciiTag usAscii{};

namespace detail {

// Storage and the operations both string forms share.
template <class Ch>
class StringStorage {
public:
    static constexpr std::uint32_t npos = 0xFFFFFFFFu;

    const Ch* c_str() const noexcept { return begin_; }
    const Ch* begin() const noexcept { return begin_; }
    // One past the last character; points at the terminating 0.
    const Ch* end() const noexcept { return end_; }
    // Unchecked element access.
    Ch& operator[](std::uint32_t index) noexcept { return begin_[index]; }
    const Ch& operator[](std::uint32_t index) const noexcept { return begin_[index]; }

    std::uint32_t size() const noexcept { return static_cast<std::uint32_t>(end_ - begin_); }
    bool empty() const noexcept { return end_ == begin_; }
    std::uint32_t capacity() const noexcept { return static_cast<std::uint32_t>(limit_ - begin_); }

    // Replaces the contents by count elements from p. The source may lie
    // inside this string (it must then end within the current text).
    void assign(const Ch* p, std::size_t count);
    // Replaces the contents by a NUL-terminated text; null counts as empty.
    void assign(const Ch* text);

    // Appends count elements from p; the source may lie inside this string.
    void append(const Ch* p, std::size_t count);
    // Appends a NUL-terminated text; null appends nothing.
    void append(const Ch* text);
    void append(std::size_t count, Ch ch);

    bool operator==(const StringStorage& other) const noexcept;
    bool operator!=(const StringStorage& other) const noexcept { return !(*this == other); }

protected:
    StringStorage();
    StringStorage(const Ch* p, std::size_t count);
    StringStorage(const Ch* a, std::size_t aCount, const Ch* b, std::size_t bCount);
    StringStorage(std::size_t count, Ch ch);
    StringStorage(const StringStorage& other);
    StringStorage& operator=(const StringStorage& other);
    ~StringStorage();

    // For the converting constructors: a block of estimate + 1 elements with
    // limit = begin + estimate and an empty text.
    struct Estimate {
        std::uint32_t elements;
    };
    explicit StringStorage(Estimate estimate);

    // Makes room for added more elements behind end (growth rule of append).
    void reserveForAppend(std::uint32_t added);
    void swapStorage(StringStorage& other) noexcept;
    void terminateAt(Ch* newEnd) noexcept
    {
        end_ = newEnd;
        *end_ = Ch();
    }
    Ch* mutableEnd() noexcept { return end_; }
    Ch* mutableLimit() noexcept { return limit_; }

private:
    bool holds(const Ch* p) const noexcept;

    Ch* begin_;
    Ch* end_;
    Ch* limit_;
};

extern template class StringStorage<char>;
extern template class StringStorage<wchar_t>;

}  // namespace detail

template <>
class StringBase<wchar_t, char, wchar_t> : public detail::StringStorage<wchar_t> {
public:
    StringBase() = default;
    StringBase(const StringBase& other) = default;
    StringBase& operator=(const StringBase& other) = default;
    // Copy of a NUL-terminated text; null gives the empty string.
    StringBase(const wchar_t* text);
    StringBase(const wchar_t* first, const wchar_t* last);
    StringBase(std::uint32_t count, wchar_t ch);
    // a + b in one block of exactly their joint length.
    StringBase(const StringBase& a, const StringBase& b);

    // Converted from the locale's code set; null or empty gives the empty string.
    explicit StringBase(const char* narrowText);
    StringBase(const char* first, const char* last);
    explicit StringBase(const NarrowString& narrow);

    using StringStorage::append;
    using StringStorage::assign;
    // Converted from the locale's code set. A failed assign keeps the old
    // text; a failed append keeps the old text (the capacity may have grown).
    void assign(const char* narrowText);
    void assign(const char* p, std::size_t count);
    void append(const char* narrowText);
    void append(const char* p, std::size_t count);

    // Highest index <= position where pattern occurs; npos from the end.
    std::uint32_t rfind(const StringBase& pattern, std::uint32_t position = npos) const;

    std::int32_t compareNoCase(const StringBase& other) const;
    std::int32_t compareNoCase(const wchar_t* text) const;
    bool equalsNoCase(const StringBase& other) const { return compareNoCase(other) == 0; }
    bool equalsNoCase(const wchar_t* text) const { return compareNoCase(text) == 0; }
    bool differsNoCase(const StringBase& other) const { return compareNoCase(other) != 0; }
    bool differsNoCase(const wchar_t* text) const { return compareNoCase(text) != 0; }
};

template <>
class StringBase<char, wchar_t, wchar_t> : public detail::StringStorage<char> {
public:
    StringBase() = default;
    StringBase(const StringBase& other) = default;
    StringBase& operator=(const StringBase& other) = default;
    // Copy of a NUL-terminated text; null gives the empty string.
    StringBase(const char* text);
    StringBase(const char* p, std::size_t count);
    StringBase(std::uint32_t count, char ch);
    StringBase(const StringBase& a, const StringBase& b);

    // Converted to the locale's code set, or to "US-ASCII" with the tag.
    explicit StringBase(const WideString& wide);
    StringBase(const WideString& wide, UsAsciiTag);
    explicit StringBase(const wchar_t* wideText);

    // Lowest index >= position holding ch / where pattern starts, else npos;
    // a position at or past the end gives npos, an empty pattern the position.
    std::uint32_t find(char ch, std::uint32_t position = 0) const;
    std::uint32_t find(const StringBase& pattern, std::uint32_t position = 0) const;
    // Highest index <= min(position, size - 1) whose byte is in set, else npos.
    std::uint32_t find_last_of(const StringBase& set, std::uint32_t position = npos) const;
    std::uint32_t rfind(char ch, std::uint32_t position = npos) const;
    // min(count, size - position) bytes from position; OutOfRange when the
    // position lies past the end.
    StringBase substr(std::uint32_t position, std::uint32_t count = npos) const;

    std::int32_t compareNoCase(const StringBase& other) const;
    // The ordering of case-insensitive maps.
    static bool lessNoCase(const StringBase& a, const StringBase& b)
    {
        return a.compareNoCase(b) < 0;
    }

    // The whole string parsed strictly as an integer of 32, 16 or 8 bits in
    // the given base (qvcmn/osdep/stringtointeger.h). In base 10 a minus sign
    // negates the value; in other bases it is read and has no effect.
    // Throws UnableToConvert.
    std::int32_t toInt32(std::uint32_t base) const;
    std::int32_t toInt16(std::uint32_t base) const;
    std::int32_t toInt8(std::uint32_t base) const;
};

}  // namespace qv::cmn
