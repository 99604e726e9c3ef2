/*
 * Holds the storage behind NarrowString and WideString and the conversions between them.
 * StringStorage<Ch> owns one heap block: the text runs from begin_ to end_, capacity reaches
 * limit_, and the element at limit_ is room for the terminator. Constructors write that terminator
 * themselves, while assign and append finish through terminateAt. Wide and narrow strings convert
 * through osdep::convertToWide and convertFromWide, writing into a block sized by an estimate and
 * then cutting the end to what was produced.
 */
#include <qvcmn/string.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <new>

#include <qvcmn/checked.h>
#include <qvcmn/memory.h>
#include <qvcmn/osdep/iconv.h>
#include <qvcmn/unicode.h>

#include "throw.h"

namespace qv::cmn {

namespace detail {

namespace {

template <class Ch>
std::size_t textLength(const Ch* text);
template <>
std::size_t textLength<char>(const char* text)
{
    return std::strlen(text);
}
template <>
std::size_t textLength<wchar_t>(const wchar_t* text)
{
    return std::wcslen(text);
}

template <class Ch>
Ch* allocateElements(std::uint32_t length)
{
    const std::uint32_t bytes = checked::blockBytes(length, sizeof(Ch));
    return static_cast<Ch*>(allocate(bytes));
}

}  // namespace

template <class Ch>
StringStorage<Ch>::StringStorage() : begin_(allocateElements<Ch>(0)), end_(begin_), limit_(begin_)
{
    *begin_ = Ch();
}

template <class Ch>
StringStorage<Ch>::StringStorage(const Ch* p, std::size_t count)
{
    const std::uint32_t length = checked::toUInt32(count);
    begin_ = allocateElements<Ch>(length);
    if (length != 0) std::memcpy(begin_, p, length * sizeof(Ch));
    // A new string is sized exactly: limit_ equals end_.
    limit_ = end_ = begin_ + length;
    *end_ = Ch();
}

template <class Ch>
StringStorage<Ch>::StringStorage(const Ch* a, std::size_t aCount, const Ch* b, std::size_t bCount)
{
    const std::uint32_t aLength = checked::toUInt32(aCount);
    const std::uint32_t bLength = checked::toUInt32(bCount);
    const std::uint32_t length = checked::add(aLength, bLength);
    begin_ = allocateElements<Ch>(length);
    if (aLength != 0) std::memcpy(begin_, a, aLength * sizeof(Ch));
    if (bLength != 0) std::memcpy(begin_ + aLength, b, bLength * sizeof(Ch));
    limit_ = end_ = begin_ + length;
    *end_ = Ch();
}

template <class Ch>
StringStorage<Ch>::StringStorage(std::size_t count, Ch ch)
{
    const std::uint32_t length = checked::toUInt32(count);
    begin_ = allocateElements<Ch>(length);
    for (std::uint32_t i = 0; i < length; ++i) begin_[i] = ch;
    limit_ = end_ = begin_ + length;
    *end_ = Ch();
}

template <class Ch>
StringStorage<Ch>::StringStorage(Estimate estimate)
{
    begin_ = allocateElements<Ch>(estimate.elements);
    end_ = begin_;
    // Reserves capacity for a later conversion: the text starts empty, with limit_
    // estimate.elements past begin_.
    limit_ = begin_ + estimate.elements;
    *end_ = Ch();
}

template <class Ch>
StringStorage<Ch>::StringStorage(const StringStorage& other) : StringStorage(other.begin_, other.size())
{
}

template <class Ch>
StringStorage<Ch>& StringStorage<Ch>::operator=(const StringStorage& other)
{
    // Copy assignment goes through assign, which also covers self-assignment, since the source
    // then lies inside this block.
    assign(other.begin_, other.size());
    return *this;
}

template <class Ch>
StringStorage<Ch>::~StringStorage()
{
    deallocate(begin_);
    begin_ = nullptr;
}

template <class Ch>
bool StringStorage<Ch>::holds(const Ch* p) const noexcept
{
    // The block spans [begin, limit] (the extra element is the terminator's).
    std::less_equal<const Ch*> le;
    // std::less_equal gives a total order even for pointers into other blocks, where the built-in
    // <= gives no such guarantee.
    return le(begin_, p) && le(p, limit_);
}

template <class Ch>
void StringStorage<Ch>::assign(const Ch* p, std::size_t count)
{
    const std::uint32_t length = checked::toUInt32(count);
    const std::uint32_t capacity = this->capacity();
    if (length != 0 && holds(p)) {
        // A source inside this string: it must lie within the current text.
        const auto offset = static_cast<std::uint32_t>(p - begin_);
        if (checked::add(offset, length) > size()) checked::throwSafeInteger(__LINE__);
        // memmove because source and target overlap; at offset 0 the text is already in place.
        if (offset != 0) std::memmove(begin_, p, length * sizeof(Ch));
        // Shrinking happens only after the move, while the source still sits in the old block.
        if (capacity > 2u * static_cast<std::uint64_t>(length)) {
            begin_ = static_cast<Ch*>(reallocate(begin_, checked::blockBytes(length, sizeof(Ch))));
            limit_ = begin_ + length;
        }
        terminateAt(begin_ + length);
        return;
    }
    // The block is reallocated when it is more than twice the new length or too small, and reused
    // otherwise: capacity 100 with length 30 shrinks to 30, while capacity 40 with length 30 keeps
    // 40. The product is taken in 64 bits so that 2 * length cannot wrap.
    if (capacity > 2u * static_cast<std::uint64_t>(length) || capacity < length) {
        const std::uint32_t bytes = checked::blockBytes(length, sizeof(Ch));
        begin_ = static_cast<Ch*>(reallocate(begin_, bytes));
        limit_ = begin_ + length;
    }
    if (length != 0) std::memcpy(begin_, p, length * sizeof(Ch));
    terminateAt(begin_ + length);
}

template <class Ch>
void StringStorage<Ch>::assign(const Ch* text)
{
    if (text == nullptr) {
        // A null text empties the string; a length of 0 skips the inside-source branch and
        // releases any spare capacity.
        assign(begin_, 0);
        return;
    }
    assign(text, textLength(text));
}

template <class Ch>
void StringStorage<Ch>::reserveForAppend(std::uint32_t added)
{
    // Only the block and limit_ change; end_ keeps the same length, and the caller writes the new
    // end.
    if (static_cast<std::uint32_t>(limit_ - end_) >= added) return;
    const std::uint32_t length = size();
    const std::uint32_t n = checked::add(length, added);
    Ch* block = nullptr;
    std::uint32_t capacity = 0;
    const std::uint64_t doubledBytes = (2ull * n + 1) * sizeof(Ch);
    // Doubling is tried with std::realloc, which leaves the old block intact on failure, and only
    // when n and the doubled byte count fit 32 bits; otherwise the exact size goes through
    // reallocate. Example: 10 characters plus 5 ask for room for 30, which is 31 elements with the
    // terminator.
    if (n <= 0x7FFFFFFFu && doubledBytes <= 0xFFFFFFFFull) {
        // Twice the new length, when memory allows; otherwise exactly enough.
        block = static_cast<Ch*>(std::realloc(begin_, static_cast<std::size_t>(doubledBytes)));
        capacity = 2 * n;
    }
    if (block == nullptr) {
        block = static_cast<Ch*>(reallocate(begin_, checked::blockBytes(n, sizeof(Ch))));
        capacity = n;
    }
    begin_ = block;
    end_ = block + length;
    limit_ = block + capacity;
}

template <class Ch>
void StringStorage<Ch>::append(const Ch* p, std::size_t count)
{
    const std::uint32_t added = checked::toUInt32(count);
    if (added == 0) return;
    if (holds(p)) {
        // The block may move while growing: keep the source as an offset.
        const auto offset = static_cast<std::uint32_t>(p - begin_);
        if (checked::add(offset, added) > size()) checked::throwSafeInteger(__LINE__);
        reserveForAppend(added);
        std::memmove(end_, begin_ + offset, added * sizeof(Ch));
    } else {
        reserveForAppend(added);
        std::memcpy(end_, p, added * sizeof(Ch));
    }
    terminateAt(end_ + added);
}

template <class Ch>
void StringStorage<Ch>::append(const Ch* text)
{
    if (text == nullptr) return;
    append(text, textLength(text));
}

template <class Ch>
void StringStorage<Ch>::append(std::size_t count, Ch ch)
{
    const std::uint32_t added = checked::toUInt32(count);
    if (added == 0) return;
    reserveForAppend(added);
    for (std::uint32_t i = 0; i < added; ++i) end_[i] = ch;
    terminateAt(end_ + added);
}

template <class Ch>
bool StringStorage<Ch>::operator==(const StringStorage& other) const noexcept
{
    const std::uint32_t length = size();
    // Equal lengths first, then one memcmp over the elements.
    return length == other.size() && std::memcmp(begin_, other.begin_, length * sizeof(Ch)) == 0;
}

template <class Ch>
void StringStorage<Ch>::swapStorage(StringStorage& other) noexcept
{
    // Only pointers move, so swapping never allocates or throws.
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
    std::swap(limit_, other.limit_);
}

// The members are defined only in this file, so these are the two element types that link.
template class StringStorage<char>;
template class StringStorage<wchar_t>;

}  // namespace detail

namespace {

// Element estimates of the converting constructors, checked before anything
// is allocated: one wide character per narrow byte, four bytes per wide one.
std::uint32_t wideEstimate(std::size_t narrowBytes)
{
    const std::uint32_t n = checked::toUInt32(narrowBytes);
    checked::blockBytes(n, sizeof(wchar_t));
    return n;
}

std::uint32_t narrowEstimate(std::size_t wideCount)
{
    const std::uint32_t n = checked::multiply(checked::toUInt32(wideCount), 4);
    checked::blockBytes(n, 1);
    return n;
}

}  // namespace

// ---------------------------------------------------------------- wide string

WideString::StringBase(const wchar_t* text)
    : StringStorage(text, text != nullptr ? std::wcslen(text) : 0)
{
}

WideString::StringBase(const wchar_t* first, const wchar_t* last)
    : StringStorage(first, first != nullptr ? static_cast<std::size_t>(last - first) : 0)
{
}

WideString::StringBase(std::uint32_t count, wchar_t ch) : StringStorage(std::size_t{count}, ch) {}

WideString::StringBase(const StringBase& a, const StringBase& b)
    : StringStorage(a.c_str(), a.size(), b.c_str(), b.size())
{
}

WideString::StringBase(const char* first, const char* last)
    : StringStorage(Estimate{wideEstimate(first != nullptr ? static_cast<std::size_t>(last - first) : 0)})
{
    // A null or empty range stays the empty string that the estimate constructor made.
    if (first == nullptr || first == last) return;
    // The converter fills the block from end up to limit and reports where it stopped in outEnd,
    // which terminateAt then makes the end. The empty code set picks the locale's, with ASCII
    // locales read as UTF-8.
    wchar_t* outEnd = mutableLimit();
    osdep::convertToWide(first, last, "", mutableEnd(), outEnd);
    terminateAt(outEnd);
}

WideString::StringBase(const char* narrowText)
    : StringBase(narrowText, narrowText != nullptr ? narrowText + std::strlen(narrowText) : nullptr)
{
}

WideString::StringBase(const NarrowString& narrow) : StringBase(narrow.c_str(), narrow.end()) {}

void WideString::assign(const char* narrowText)
{
    // Converting into a temporary and then swapping leaves this string unchanged if the conversion
    // throws.
    StringBase converted(narrowText);
    swapStorage(converted);
}

void WideString::assign(const char* p, std::size_t count)
{
    StringBase converted(p, p != nullptr ? p + count : nullptr);
    swapStorage(converted);
}

void WideString::append(const char* narrowText)
{
    if (narrowText == nullptr) return;
    append(narrowText, std::strlen(narrowText));
}

void WideString::append(const char* p, std::size_t count)
{
    if (p == nullptr || count == 0) return;
    reserveForAppend(wideEstimate(count));
    wchar_t* oldEnd = mutableEnd();
    wchar_t* outEnd = mutableLimit();
    try {
        osdep::convertToWide(p, p + count, "", oldEnd, outEnd);
    } catch (...) {
        terminateAt(oldEnd);
        throw;
    }
    terminateAt(outEnd);
}

std::uint32_t WideString::rfind(const StringBase& pattern, std::uint32_t position) const
{
    const std::uint32_t length = size();
    const std::uint32_t m = pattern.size();
    if (length < m) return npos;
    // The search starts at the last index where the pattern still fits, or at position if that is
    // smaller: "abcabc" with "bc" and npos starts at 4 and matches there. An empty pattern matches
    // at that start.
    std::uint32_t i = position < length - m ? position : length - m;
    if (m == 0) return i;
    for (;; --i) {
        if (std::wmemcmp(c_str() + i, pattern.c_str(), m) == 0) return i;
        if (i == 0) return npos;
    }
}

std::int32_t WideString::compareNoCase(const StringBase& other) const
{
    return compareWideNoCase(c_str(), end(), other.c_str(), other.end());
}

std::int32_t WideString::compareNoCase(const wchar_t* text) const
{
    return compareWideTextNoCase(c_str(), text);
}

// -------------------------------------------------------------- narrow string

NarrowString::StringBase(const char* text) : StringStorage(text, text != nullptr ? std::strlen(text) : 0)
{
}

// A null pointer yields the empty string, whatever count says.
NarrowString::StringBase(const char* p, std::size_t count) : StringStorage(p, p != nullptr ? count : 0) {}

NarrowString::StringBase(std::uint32_t count, char ch) : StringStorage(std::size_t{count}, ch) {}

NarrowString::StringBase(const StringBase& a, const StringBase& b)
    : StringStorage(a.c_str(), a.size(), b.c_str(), b.size())
{
}

NarrowString::StringBase(const WideString& wide)
    : StringStorage(Estimate{narrowEstimate(wide.size())})
{
    if (wide.empty()) return;
    char* outEnd = mutableLimit();
    osdep::convertFromWide(wide.c_str(), wide.end(), "", mutableEnd(), outEnd);
    terminateAt(outEnd);
}

// US-ASCII is passed by name, so resolveCodeSet keeps it, and characters iconv cannot put in ASCII
// come out as '?'.
NarrowString::StringBase(const WideString& wide, UsAsciiTag)
    : StringStorage(Estimate{narrowEstimate(wide.size())})
{
    if (wide.empty()) return;
    char* outEnd = mutableLimit();
    osdep::convertFromWide(wide.c_str(), wide.end(), "US-ASCII", mutableEnd(), outEnd);
    terminateAt(outEnd);
}

NarrowString::StringBase(const wchar_t* wideText)
    : StringStorage(Estimate{narrowEstimate(wideText != nullptr ? std::wcslen(wideText) : 0)})
{
    if (wideText == nullptr || *wideText == 0) return;
    char* outEnd = mutableLimit();
    osdep::convertFromWide(wideText, wideText + std::wcslen(wideText), "", mutableEnd(), outEnd);
    terminateAt(outEnd);
}

std::uint32_t NarrowString::find(char ch, std::uint32_t position) const
{
    const std::uint32_t length = size();
    if (position >= length) return npos;
    const void* hit = std::memchr(c_str() + position, ch, length - position);
    return hit == nullptr ? npos : checked::toUInt32(static_cast<const char*>(hit) - c_str());
}

std::uint32_t NarrowString::find(const StringBase& pattern, std::uint32_t position) const
{
    const std::uint32_t length = size();
    // An empty pattern matches at position, but only when position lies inside the text.
    if (position >= length) return npos;
    if (pattern.empty()) return position;
    const void* hit = memmem(c_str() + position, length - position, pattern.c_str(), pattern.size());
    return hit == nullptr ? npos : checked::toUInt32(static_cast<const char*>(hit) - c_str());
}

std::uint32_t NarrowString::find_last_of(const StringBase& set, std::uint32_t position) const
{
    const std::uint32_t length = size();
    if (length == 0 || set.empty()) return npos;
    // Scans backwards from position, clamped to the last character, for any character of set;
    // "a.b.c" with set "." and npos gives 3.
    std::uint32_t i = position < length - 1 ? position : length - 1;
    for (;; --i) {
        if (std::memchr(set.c_str(), (*this)[i], set.size()) != nullptr) return i;
        if (i == 0) return npos;
    }
}

std::uint32_t NarrowString::rfind(char ch, std::uint32_t position) const
{
    const std::uint32_t length = size();
    if (length == 0) return npos;
    std::uint32_t i = position < length - 1 ? position : length - 1;
    for (;; --i) {
        if ((*this)[i] == ch) return i;
        if (i == 0) return npos;
    }
}

NarrowString NarrowString::substr(std::uint32_t position, std::uint32_t count) const
{
    const std::uint32_t length = size();
    // A position equal to the length is allowed and gives an empty string; a position beyond it
    // throws OutOfRange.
    if (position > length) QVCMN_THROW(exception::OutOfRange, "SafeInteger");
    const std::uint32_t available = length - position;
    if (count != npos) checked::add(position, count);
    // count is clamped to what is left: "abcdef".substr(2, 3) is "cde", and substr(4, npos) is
    // "ef".
    const std::uint32_t taken = count < available ? count : available;
    return StringBase(c_str() + position, taken);
}

std::int32_t NarrowString::compareNoCase(const StringBase& other) const
{
    return compareNarrowNoCase(c_str(), end(), other.c_str(), other.end());
}

}  // namespace qv::cmn
