/*
 * Reads unsigned integers in bases 2 to 36 from counted narrow text, and builds NarrowString's
 * signed conversions on top. parse() reports a leading sign through negative and returns only the
 * magnitude, bounded by the caller's maximum; applySign then folds the sign in. toInt32, toInt16
 * and toInt8 all read in strict mode.
 */
#include <qvcmn/osdep/stringtointeger.h>

#include <qvcmn/string.h>

#include "throw.h"

namespace qv::cmn::osdep {

namespace {

constexpr char kModule[] = "StringToInteger";

// "C" locale character classes, independent of the process locale.
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDecimal(unsigned char c) { return c >= '0' && c <= '9'; }
bool isAlpha(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Digit value of c in base, or -1 when c is not a digit of base.
int digitValue(unsigned char c, std::uint32_t base)
{
    std::uint32_t value;
    if (isDecimal(c))
        value = c - '0';
    else if (isAlpha(c))
        value = static_cast<std::uint32_t>((c & ~0x20u) - 'A' + 10);
    else
        return -1;
    return value < base ? static_cast<int>(value) : -1;
}

std::uint32_t parse(const char* text, std::uint32_t n, std::uint32_t base, bool& negative, bool strict,
                    std::uint32_t maximum)
{
    if (base < 2 || base > 36) QVCMN_THROW(exception::UnableToConvert, kModule);
    negative = false;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    std::uint32_t p = 0;
    // Strict mode takes no leading white space, needs at least one digit and refuses trailing
    // characters; loose mode stops at the first non-digit and reads a text with no digits as 0.
    if (!strict)
        while (p < n && isSpace(t[p])) ++p;
    if (p < n && t[p] == '-') {
        negative = true;
        ++p;
    } else if (p < n && t[p] == '+') {
        ++p;
    }
    // The 0x prefix is skipped only in base 16 and only when a digit can follow it, so "0x" alone
    // is read as the digit 0 followed by x.
    if (base == 16 && n - p > 2 && t[p] == '0' && (t[p + 1] == 'x' || t[p + 1] == 'X')) p += 2;
    if (p >= n) {
        if (strict) QVCMN_THROW(exception::UnableToConvert, kModule);
        return 0;
    }
    std::uint64_t value = 0;
    for (; p < n; ++p) {
        const int digit = digitValue(t[p], base);
        if (digit < 0) break;
        // value is 64-bit, so even 0xFFFFFFFF times 36 fits; with maximum 0xFF, "256" passes 25 *
        // 10 = 250, and adding 6 gives 256, which throws.
        value = value * base;
        if (value > maximum) QVCMN_THROW(exception::UnableToConvert, kModule);
        value += static_cast<std::uint32_t>(digit);
        if (value > maximum) QVCMN_THROW(exception::UnableToConvert, kModule);
    }
    if (p < n && strict) QVCMN_THROW(exception::UnableToConvert, kModule);
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::uint32_t stringToUnsigned32(const char* text, std::uint32_t n, std::uint32_t base, bool& negative,
                                 bool strict)
{
    return parse(text, n, base, negative, strict, 0xFFFFFFFFu);
}

std::uint16_t stringToUnsigned16(const char* text, std::uint32_t n, std::uint32_t base, bool& negative,
                                 bool strict)
{
    return static_cast<std::uint16_t>(parse(text, n, base, negative, strict, 0xFFFFu));
}

std::uint8_t stringToUnsigned8(const char* text, std::uint32_t n, std::uint32_t base, bool& negative,
                               bool strict)
{
    return static_cast<std::uint8_t>(parse(text, n, base, negative, strict, 0xFFu));
}

}  // namespace qv::cmn::osdep

namespace qv::cmn {

namespace {

std::int32_t applySign(std::uint32_t value, bool negative, std::uint32_t base)
{
    // Two's-complement negation in 32 bits, as the signed result carries it.
    if (base == 10 && negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t NarrowString::toInt32(std::uint32_t base) const
{
    bool negative = false;
    const std::uint32_t v = osdep::stringToUnsigned32(c_str(), size(), base, negative, true);
    return applySign(v, negative, base);
}

std::int32_t NarrowString::toInt16(std::uint32_t base) const
{
    bool negative = false;
    const std::uint32_t v = osdep::stringToUnsigned16(c_str(), size(), base, negative, true);
    return applySign(v, negative, base);
}

std::int32_t NarrowString::toInt8(std::uint32_t base) const
{
    bool negative = false;
    const std::uint32_t v = osdep::stringToUnsigned8(c_str(), size(), base, negative, true);
    return applySign(v, negative, base);
}

}  // namespace qv::cmn
