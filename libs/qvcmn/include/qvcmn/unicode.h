// Text between UTF-8 bytes and wide characters (one wchar_t per code point),
// case folding of single code points and case-insensitive comparisons.
//
// Conversions work in one pass over caller-provided buffers and allocate
// nothing: ask for the length first, size the buffer, then convert. Failures
// are thrown as qv::cmn::exception classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv::cmn {

// Number of wide characters [first, last) decodes to; a null first gives 0.
// Throws InvalidSequence for invalid or cut-short UTF-8.
std::size_t wideLengthOfUtf8(const char* first, const char* last);

// Decodes [first, last) into [out, outEnd) and returns the characters
// written. Throws InvalidArgument for a null or inverted output range,
// InvalidSequence for bad input and BufferOverflow (after filling the
// buffer) when input is left over.
std::size_t utf8ToWide(const char* first, const char* last, wchar_t* out, wchar_t* outEnd);

// Bytes the UTF-8 form of the NUL-terminated text takes.
std::size_t utf8LengthOfWide(const wchar_t* text);

// Encodes [first, last) into [out, outEnd) and returns the bytes written.
// Characters are never split: conversion stops before one that does not fit,
// and left-over input throws BufferOverflow. Values of 0x80000000 and above
// are written as "?".
std::size_t wideToUtf8(const wchar_t* first, const wchar_t* last, char* out, char* outEnd);

// Full case folding on the six Latin ranges the system folds; every other
// code point maps to itself. Writes 1 to 3 code points and returns the count.
std::uint32_t caseFold(std::uint32_t codePoint, std::uint32_t out[3]);

// Three-way comparison (-1, 0, 1) of two UTF-8 texts after case folding.
// Never fails: malformed bytes are compared as code points of their own.
int compareUtf8NoCase(const char* aFirst, const char* aLast, const char* bFirst,
                      const char* bLast);
inline int compareUtf8NoCase(std::string_view a, std::string_view b)
{
    return compareUtf8NoCase(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

// towupper comparisons in the calling thread's locale. Ranges: when one runs
// out first the result is the difference of the characters left (OutOfRange
// when that does not fit 32 bits). Texts: null counts as empty.
std::int32_t compareWideNoCase(const wchar_t* aFirst, const wchar_t* aLast,
                               const wchar_t* bFirst, const wchar_t* bLast);
std::int32_t compareWideTextNoCase(const wchar_t* a, const wchar_t* b);

// toupper comparison of byte ranges in the calling thread's locale.
std::int32_t compareNarrowNoCase(const char* aFirst, const char* aLast, const char* bFirst,
                                 const char* bLast);

}  // namespace qv::cmn
