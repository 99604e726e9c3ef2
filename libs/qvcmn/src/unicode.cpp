/*
 * Converts between UTF-8 bytes and wide characters, and compares texts without regard to case.
 * Conversion uses a strict decoder that throws InvalidSequence on a malformed sequence, and its
 * writers throw BufferOverflow after filling a too-small output range. The UTF-8 comparison
 * instead decodes leniently and passes each code point through caseFold, which yields one to three
 * code points, then compares the folded streams. The wide and narrow comparisons apply the C
 * library's towupper or toupper to each element.
 */
#include <qvcmn/unicode.h>

#include <cstring>
#include <cwctype>
#include <cctype>

#include "throw.h"

namespace qv::cmn {

namespace {

#include "casefold_tables.inc"

using exception::BufferOverflow;
using exception::InvalidArgument;
using exception::InvalidSequence;
using exception::OutOfRange;

constexpr char kUtf8ToWide[] = "Utf8ToWide";
constexpr char kWideToUtf8[] = "WideToUtf8";

bool isContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// Decodes one strict sequence at p (p < last) and advances p. Never reads at
// or past last.
std::uint32_t decodeStrict(const unsigned char*& p, const unsigned char* last)
{
    const unsigned char b0 = *p;
    if (b0 < 0x80) {
        ++p;
        return b0;
    }
    std::size_t length = 0;
    std::uint32_t value = 0;
    unsigned char minSecond = 0x80;
    // C0 and C1 could only encode values below 0x80, so they fall through to the throw with the
    // other invalid leads.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        value = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        value = b0 & 0x0Fu;
        // minSecond rejects overlong forms: E0 followed by a byte below A0 would encode a value
        // below 0x800.
        if (b0 == 0xE0) minSecond = 0xA0;
    } else if (b0 >= 0xF0 && b0 <= 0xF7) {
        length = 4;
        value = b0 & 0x07u;
        // Likewise F0 needs a second byte of at least 90, or the value would fit in three bytes.
        if (b0 == 0xF0) minSecond = 0x90;
    } else if (b0 == 0xFC || b0 == 0xFD) {
        length = 6;
        value = b0 & 0x01u;
        // FC with a second byte below 84 would encode a value below 0x4000000, which fits in five
        // bytes.
        if (b0 == 0xFC) minSecond = 0x84;
    } else {
        // Stray continuation bytes, overlong two-byte leads, the five-byte
        // leads F8-FB (no text of the system carries such values, and reading
        // them with the six-byte rule would misdecode them) and FE, FF.
        QVCMN_THROW(InvalidSequence, kUtf8ToWide);
    }
    // A lead that announces more bytes than remain before last is a truncated sequence, and the
    // check keeps the loop below within the range.
    if (static_cast<std::size_t>(last - p) < length) QVCMN_THROW(InvalidSequence, kUtf8ToWide);
    if (p[1] < minSecond) QVCMN_THROW(InvalidSequence, kUtf8ToWide);
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(p[i])) QVCMN_THROW(InvalidSequence, kUtf8ToWide);
        // Each continuation byte adds six payload bits: E2 82 AC gives ((2 << 6 | 2) << 6) | 0x2C
        // = 0x20AC.
        value = (value << 6) | (p[i] & 0x3Fu);
    }
    p += length;
    return value;
}

// Gives the byte count in the six-byte scheme. Values above 0x7FFFFFFF count as one byte because
// wideToUtf8 writes a single '?' for them.
std::size_t utf8FormLength(std::uint32_t v)
{
    if (v <= 0x7F) return 1;
    if (v <= 0x7FF) return 2;
    if (v <= 0xFFFF) return 3;
    if (v <= 0x1FFFFF) return 4;
    if (v <= 0x3FFFFFF) return 5;
    if (v <= 0x7FFFFFFF) return 6;
    return 1;  // replaced by "?"
}

// Lenient decoding for the comparison: payload bits only, continuation bytes
// unchecked; a sequence cut short by the end of its range is taken as the
// lead byte's own value so that nothing past the range is read.
std::uint32_t decodeLenient(const unsigned char*& p, const unsigned char* last)
{
    const unsigned char b0 = *p;
    std::size_t more = 0;
    std::uint32_t value = 0;
    if (b0 >= 0xC0 && b0 <= 0xDF) {
        more = 1;
        value = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        more = 2;
        value = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF7) {
        more = 3;
        value = b0 & 0x07u;
    }
    // ASCII bytes, stray continuation bytes and F8-FF have no followers and stand for themselves.
    // last - p must exceed more, so a two-byte lead needs both of its bytes inside the range.
    if (more == 0 || static_cast<std::size_t>(last - p) <= more) {
        ++p;
        return b0;
    }
    // Continuation bytes go unchecked, so malformed input still yields a value and the comparison
    // never throws.
    for (std::size_t i = 1; i <= more; ++i) value = (value << 6) | (p[i] & 0x3Fu);
    p += more + 1;
    return value;
}

// One side of the case-insensitive comparison: a cursor over the bytes and a
// buffer of up to three folded code points.
class FoldedStream {
public:
    FoldedStream(const char* first, const char* last)
        : p_(reinterpret_cast<const unsigned char*>(first)),
          last_(reinterpret_cast<const unsigned char*>(last))
    {
        refill();
    }
    // caseFold returns at least one code point, so count_ stays zero only once the bytes are
    // exhausted.
    bool empty() const { return index_ == count_; }
    std::uint32_t current() const { return buffer_[index_]; }
    void advance()
    {
        if (++index_ == count_) refill();
    }

private:
    void refill()
    {
        index_ = 0;
        count_ = 0;
        if (p_ == nullptr || p_ >= last_) return;
        count_ = caseFold(decodeLenient(p_, last_), buffer_);
    }

    const unsigned char* p_;
    const unsigned char* last_;
    std::uint32_t buffer_[3] = {0, 0, 0};
    std::uint32_t index_ = 0;
    std::uint32_t count_ = 0;
};

std::int32_t remainderDifference(std::size_t leftA, std::size_t leftB)
{
    // One of the two is 0: the other must fit a signed 32-bit number.
    if (leftA > 0x7FFFFFFFu || leftB > 0x7FFFFFFFu) QVCMN_THROW(OutOfRange, "NumericCast");
    // For example, three characters left in a and none in b give 3, so the longer text sorts after
    // the shorter.
    return static_cast<std::int32_t>(leftA) - static_cast<std::int32_t>(leftB);
}

}  // namespace

std::size_t wideLengthOfUtf8(const char* first, const char* last)
{
    // Counts code points and throws on malformed input exactly as utf8ToWide does.
    if (first == nullptr) return 0;
    auto p = reinterpret_cast<const unsigned char*>(first);
    auto end = reinterpret_cast<const unsigned char*>(last);
    std::size_t count = 0;
    while (p < end) {
        decodeStrict(p, end);
        ++count;
    }
    return count;
}

std::size_t utf8ToWide(const char* first, const char* last, wchar_t* out, wchar_t* outEnd)
{
    // A null or reversed output range is rejected even when the input is empty or null.
    if (out == nullptr || outEnd < out) QVCMN_THROW(InvalidArgument, kUtf8ToWide);
    if (first == nullptr) return 0;
    auto p = reinterpret_cast<const unsigned char*>(first);
    auto end = reinterpret_cast<const unsigned char*>(last);
    wchar_t* o = out;
    while (p < end && o < outEnd) *o++ = static_cast<wchar_t>(decodeStrict(p, end));
    if (p < end) QVCMN_THROW(BufferOverflow, kUtf8ToWide);
    return static_cast<std::size_t>(o - out);
}

std::size_t utf8LengthOfWide(const wchar_t* text)
{
    std::size_t total = 0;
    // text must be non-null and NUL-terminated, and the terminator is not counted.
    for (; *text != 0; ++text) total += utf8FormLength(static_cast<std::uint32_t>(*text));
    return total;
}

std::size_t wideToUtf8(const wchar_t* first, const wchar_t* last, char* out, char* outEnd)
{
    if (out == nullptr || outEnd < out) QVCMN_THROW(InvalidArgument, kWideToUtf8);
    if (first == nullptr) return 0;
    auto o = reinterpret_cast<unsigned char*>(out);
    auto oEnd = reinterpret_cast<unsigned char*>(outEnd);
    const wchar_t* p = first;
    for (; p < last; ++p) {
        const auto v = static_cast<std::uint32_t>(*p);
        const std::size_t length = utf8FormLength(v);
        // A code point is never split. If its whole form does not fit, the loop stops and the
        // check after it throws BufferOverflow.
        if (static_cast<std::size_t>(oEnd - o) < length) break;
        if (v > 0x7FFFFFFF) {
            *o++ = '?';
            continue;
        }
        if (length == 1) {
            *o++ = static_cast<unsigned char>(v);
            continue;
        }
        static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
        const unsigned shift = static_cast<unsigned>(6 * (length - 1));
        *o++ = static_cast<unsigned char>(kLead[length] | (v >> shift));
        for (std::size_t i = 1; i < length; ++i)
            *o++ = static_cast<unsigned char>(0x80 | ((v >> (6 * (length - 1 - i))) & 0x3F));
    }
    if (p < last) QVCMN_THROW(BufferOverflow, kWideToUtf8);
    return static_cast<std::size_t>(o - reinterpret_cast<unsigned char*>(out));
}

std::uint32_t caseFold(std::uint32_t cp, std::uint32_t out[3])
{
    out[1] = out[2] = 0;
    auto two = [&](const std::uint16_t (*table)[2], std::uint32_t first) -> std::uint32_t {
        const std::uint16_t* e = table[cp - first];
        out[0] = e[0];
        out[1] = e[1];
        // A second entry of zero marks a fold to a single code point.
        return e[1] != 0 ? 2 : 1;
    };
    if (cp >= kLatinFirst && cp <= kLatinLast) return two(kLatin, kLatinFirst);
    if (cp >= kLatinAdditionalFirst && cp <= kLatinAdditionalLast)
        return two(kLatinAdditional, kLatinAdditionalFirst);
    if (cp >= kRomanNumeralsFirst && cp <= kRomanNumeralsLast) {
        out[0] = kRomanNumerals[cp - kRomanNumeralsFirst];
        return 1;
    }
    if (cp >= kCircledLatinFirst && cp <= kCircledLatinLast) {
        out[0] = kCircledLatin[cp - kCircledLatinFirst];
        return 1;
    }
    if (cp >= kLigaturesFirst && cp <= kLigaturesLast) {
        const std::uint16_t* e = kLigatures[cp - kLigaturesFirst];
        out[0] = e[0];
        out[1] = e[1];
        out[2] = e[2];
        // Ligature rows hold up to three code points, zero-padded, and the count is one plus each
        // non-zero extra entry.
        return 1 + (e[1] != 0 ? 1 : 0) + (e[2] != 0 ? 1 : 0);
    }
    if (cp >= kFullWidthLatinFirst && cp <= kFullWidthLatinLast) {
        out[0] = kFullWidthLatin[cp - kFullWidthLatinFirst];
        return 1;
    }
    out[0] = cp;
    return 1;
}

int compareUtf8NoCase(const char* aFirst, const char* aLast, const char* bFirst, const char* bLast)
{
    // Equal bytes are equal texts, valid UTF-8 or not. memcmp rather than a
    // NUL-terminated comparison: ranges that differ only after an embedded NUL
    // are different texts.
    const std::size_t aSize = aFirst ? static_cast<std::size_t>(aLast - aFirst) : 0;
    const std::size_t bSize = bFirst ? static_cast<std::size_t>(bLast - bFirst) : 0;
    if (aSize == bSize && (aSize == 0 || std::memcmp(aFirst, bFirst, aSize) == 0)) return 0;

    FoldedStream a(aFirst, aLast);
    FoldedStream b(bFirst, bLast);
    // The streams advance one folded code point at a time, so a character that folds to two code
    // points is matched against two code points on the other side. A side that ends first is a
    // prefix and sorts before the other. The result is always -1, 0 or 1.
    while (!a.empty()) {
        if (b.empty()) return 1;
        if (a.current() != b.current()) return a.current() < b.current() ? -1 : 1;
        a.advance();
        b.advance();
    }
    return b.empty() ? 0 : -1;
}

std::int32_t compareWideNoCase(const wchar_t* aFirst, const wchar_t* aLast, const wchar_t* bFirst,
                               const wchar_t* bLast)
{
    const wchar_t* a = aFirst;
    const wchar_t* b = bFirst;
    for (; a < aLast && b < bLast; ++a, ++b) {
        // towupper depends on the LC_CTYPE setting of the current C locale.
        const auto ua = static_cast<std::uint32_t>(std::towupper(static_cast<wint_t>(*a)));
        const auto ub = static_cast<std::uint32_t>(std::towupper(static_cast<wint_t>(*b)));
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    return remainderDifference(a < aLast ? static_cast<std::size_t>(aLast - a) : 0,
                               b < bLast ? static_cast<std::size_t>(bLast - b) : 0);
}

std::int32_t compareWideTextNoCase(const wchar_t* a, const wchar_t* b)
{
    static const wchar_t kEmpty[] = L"";
    if (a == nullptr) a = kEmpty;
    if (b == nullptr) b = kEmpty;
    for (;; ++a, ++b) {
        const auto ua = static_cast<std::uint32_t>(std::towupper(static_cast<wint_t>(*a)));
        const auto ub = static_cast<std::uint32_t>(std::towupper(static_cast<wint_t>(*b)));
        if (ua != ub) return ua < ub ? -1 : 1;
        // The check comes after the comparison so that a text ending early differs through its
        // terminator: "ab" against "abc" compares 0 with towupper('c') and returns -1.
        if (*a == 0) return 0;
    }
}

std::int32_t compareNarrowNoCase(const char* aFirst, const char* aLast, const char* bFirst,
                                 const char* bLast)
{
    const char* a = aFirst;
    const char* b = bFirst;
    for (; a < aLast && b < bLast; ++a, ++b) {
        const int ua = std::toupper(static_cast<unsigned char>(*a));
        const int ub = std::toupper(static_cast<unsigned char>(*b));
        // Unlike the wide variants, the result on a mismatch is the difference itself: 'a' against
        // 'c' gives 'A' - 'C' = -2.
        if (ua != ub) return ua - ub;
    }
    return remainderDifference(a < aLast ? static_cast<std::size_t>(aLast - a) : 0,
                               b < bLast ? static_cast<std::size_t>(bLast - b) : 0);
}

}  // namespace qv::cmn
