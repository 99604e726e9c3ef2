/*
 * Tests the UTF-8 codec, case folding, the case-insensitive comparisons and code set conversion.
 * decode sizes its buffer with wideLengthOfUtf8 and then converts with utf8ToWide, so both must
 * agree on the length; encode allows six bytes per wide character. The tables expect the codec to
 * accept forms up to six bytes, encoded surrogates and values beyond U+10FFFF, and to throw
 * InvalidSequence for overlong forms, five-byte leads, stray or bad continuation bytes and
 * sequences cut by the end of the range. The conversion fixture saves and restores the process
 * locale because an empty code set name follows the current locale.
 */
#include <qvcmn/unicode.h>
#include <qvcmn/osdep/iconv.h>
#include <qvcmn/exceptions.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cmn = qv::cmn;
namespace ex = qv::cmn::exception;

namespace {

std::vector<wchar_t> decode(const std::string& bytes)
{
    const char* f = bytes.data();
    const char* l = f + bytes.size();
    // The extra element keeps out.data() pointing to storage even for empty input, since a null
    // output pointer is refused with InvalidArgument.
    std::vector<wchar_t> out(cmn::wideLengthOfUtf8(f, l) + 1);
    const std::size_t n = cmn::utf8ToWide(f, l, out.data(), out.data() + out.size() - 1);
    out.resize(n);
    return out;
}

std::string encode(const std::vector<wchar_t>& wide)
{
    // Six bytes is the longest form in the encoding table (0x7FFFFFFF); values from 0x80000000
    // become a single '?'.
    std::string out(wide.size() * 6, '\0');
    const std::size_t n =
        cmn::wideToUtf8(wide.data(), wide.data() + wide.size(), out.data(), out.data() + out.size());
    out.resize(n);
    return out;
}

// One decoding row; invalid rows must throw from both the length pass and the conversion.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::vector<std::uint32_t> expected;  // empty with valid=false: must throw
    bool valid;
};

TEST(CmnUtf8Decoding, TableOfValidInvalidAndCutSequences)
{
    const std::vector<DecodeCase> table = {
        {"ascii", "Az0", {0x41, 0x7A, 0x30}, true},
        {"nul inside", std::string("a\0b", 3), {0x61, 0, 0x62}, true},
        {"two bytes", "\xC3\xA9", {0xE9}, true},
        {"lowest two-byte", "\xC2\x80", {0x80}, true},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}, true},
        {"lowest three-byte", "\xE0\xA0\x80", {0x800}, true},
        {"encoded surrogate", "\xED\xA0\x80", {0xD800}, true},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}, true},
        {"beyond unicode", "\xF4\x90\x80\x80", {0x110000}, true},
        {"highest four-byte", "\xF7\xBF\xBF\xBF", {0x1FFFFF}, true},
        {"six bytes", "\xFC\x84\x80\x80\x80\x80", {0x4000000}, true},
        {"highest six-byte", "\xFD\xBF\xBF\xBF\xBF\xBF", {0x7FFFFFFF}, true},
        {"overlong C0", "\xC0\x80", {}, false},
        {"overlong C1", "\xC1\xBF", {}, false},
        {"overlong E0", "\xE0\x80\x80", {}, false},
        {"overlong E0 9F", "\xE0\x9F\xBF", {}, false},
        {"overlong F0", "\xF0\x80\x80\x80", {}, false},
        {"overlong F0 8F", "\xF0\x8F\xBF\xBF", {}, false},
        {"overlong FC", "\xFC\x83\xBF\xBF\xBF\xBF", {}, false},
        {"stray continuation", "\x80", {}, false},
        {"stray BF", "a\xBF", {}, false},
        {"five-byte lead F8", "\xF8\x88\x80\x80\x80", {}, false},
        {"five-byte lead FB", "\xFB\xBF\xBF\xBF\xBF", {}, false},
        {"F8 read as six bytes would be", "\xF8\x84\x80\x80\x80\x80", {}, false},
        {"FE", "\xFE", {}, false},
        {"FF", "\xFF", {}, false},
        {"bad continuation", "\xC3\x41", {}, false},
        {"bad third byte", "\xE2\x82\x41", {}, false},
        {"cut two-byte", "\xC3", {}, false},
        {"cut three-byte", "\xE2\x82", {}, false},
        {"cut four-byte", "\xF0\x9F\x98", {}, false},
        {"cut six-byte", "\xFC\x84\x80\x80\x80", {}, false},
        {"cut after text", "ab\xE2", {}, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        if (!row.valid) {
            const char* f = row.bytes.data();
            const char* l = f + row.bytes.size();
            EXPECT_THROW(cmn::wideLengthOfUtf8(f, l), ex::InvalidSequence);
            // Sixteen slots hold any row's output, so only the invalid sequence can cause a throw,
            // not BufferOverflow.
            std::vector<wchar_t> out(16);
            EXPECT_THROW(cmn::utf8ToWide(f, l, out.data(), out.data() + out.size()), ex::InvalidSequence);
            continue;
        }
        const std::vector<wchar_t> got = decode(row.bytes);
        ASSERT_EQ(got.size(), row.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(static_cast<std::uint32_t>(got[i]), row.expected[i]) << "at " << i;
    }
}

TEST(CmnUtf8Decoding, NeverReadsPastTheRangeEnd)
{
    // The lead byte announces more bytes than the range holds; the bytes
    // behind the range are valid continuations and must not be used.
    const char buffer[] = "\xE2\x82\xAC";
    // Ending the range after one or two bytes of the three-byte sequence must throw even though
    // the bytes behind the range would complete it; with all three it is one character.
    EXPECT_THROW(cmn::wideLengthOfUtf8(buffer, buffer + 2), ex::InvalidSequence);
    EXPECT_THROW(cmn::wideLengthOfUtf8(buffer, buffer + 1), ex::InvalidSequence);
    EXPECT_EQ(cmn::wideLengthOfUtf8(buffer, buffer + 3), 1u);
}

TEST(CmnUtf8Decoding, ArgumentsAndBufferSize)
{
    const std::string text = "h\xC3\xA9llo";
    const char* f = text.data();
    const char* l = f + text.size();
    wchar_t out[8] = {};
    // A null output or an output range that ends before it begins is refused; a null input range
    // converts nothing and returns 0.
    EXPECT_THROW(cmn::utf8ToWide(f, l, nullptr, out + 8), ex::InvalidArgument);
    EXPECT_THROW(cmn::utf8ToWide(f, l, out + 4, out), ex::InvalidArgument);
    EXPECT_EQ(cmn::utf8ToWide(nullptr, nullptr, out, out + 8), 0u);
    EXPECT_EQ(cmn::wideLengthOfUtf8(nullptr, nullptr), 0u);

    // One character too small: the buffer holds the converted prefix.
    wchar_t small[4] = {L'x', L'x', L'x', L'x'};
    // "h" plus the two-byte character plus "llo" is five characters, so four slots throw
    // BufferOverflow after writing the first four, and exactly five slots succeed.
    EXPECT_THROW(cmn::utf8ToWide(f, l, small, small + 4), ex::BufferOverflow);
    EXPECT_EQ(std::wstring(small, 4), L"h\u00e9ll");
    EXPECT_EQ(cmn::utf8ToWide(f, l, out, out + 5), 5u);
}

// Each value must encode to the listed bytes, and utf8LengthOfWide must give the same length.
TEST(CmnUtf8Encoding, FormLengthsAndReplacement)
{
    struct Row {
        std::uint32_t value;
        std::string bytes;
    };
    const std::vector<Row> table = {
        {0x0, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD800, "\xED\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x110000, "\xF4\x90\x80\x80"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
        {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
        {0x80000000, "?"},
        {0xFFFFFFFF, "?"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.value);
        const std::vector<wchar_t> wide = {static_cast<wchar_t>(row.value)};
        EXPECT_EQ(encode(wide), row.bytes);
        // Zero is skipped for utf8LengthOfWide because that function reads terminated text and
        // would see an empty string.
        if (row.value != 0) {
            const wchar_t text[] = {static_cast<wchar_t>(row.value), 0};
            EXPECT_EQ(cmn::utf8LengthOfWide(text), row.bytes.size());
        }
    }
}

TEST(CmnUtf8Encoding, StopsBeforeACharacterThatDoesNotFit)
{
    const wchar_t text[] = L"a\u20ACb";
    char out[3] = {'x', 'x', 'x'};
    // After 'a' only two bytes remain, fewer than the three the next character needs, so the
    // conversion stops there and throws.
    EXPECT_THROW(cmn::wideToUtf8(text, text + 3, out, out + 3), ex::BufferOverflow);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 'x');  // the euro sign needs three bytes; none written
    // Null or reversed output is refused; a null input range returns 0.
    EXPECT_THROW(cmn::wideToUtf8(text, text + 3, nullptr, out), ex::InvalidArgument);
    EXPECT_THROW(cmn::wideToUtf8(text, text + 3, out + 2, out), ex::InvalidArgument);
    EXPECT_EQ(cmn::wideToUtf8(nullptr, nullptr, out, out + 3), 0u);
}

TEST(CmnUtf8Encoding, RoundTripsEveryFormLength)
{
    // The trailing 0 checks that NUL survives the round trip; 0x7FFFFFFF must fit in wchar_t for
    // the round trip to hold.
    const std::vector<wchar_t> wide = {0x41, 0xE9, 0x20AC, 0xD800, 0x1F600, 0x10FFFF, 0x7FFFFFFF, 0};
    const std::string bytes = encode(wide);
    EXPECT_EQ(decode(bytes), wide);
}

// caseFold writes up to three code points and returns their count. Uppercase letters in the listed
// ranges fold to lowercase, some characters expand to two or three, and Greek, Cyrillic, the
// Kelvin sign and values above 0x10FFFF are returned unchanged.
TEST(CmnCaseFolding, SingleCodePoints)
{
    struct Row {
        std::uint32_t in;
        std::vector<std::uint32_t> out;
    };
    const std::vector<Row> table = {
        {0x41, {0x61}},
        {0x61, {0x61}},
        {0x40, {0x40}},
        {0xC9, {0xE9}},
        {0xB5, {0x3BC}},  // micro sign folds into Greek
        {0xDF, {0x73, 0x73}},
        {0x130, {0x69, 0x307}},
        {0x149, {0x2BC, 0x6E}},
        {0x178, {0xFF}},
        {0x1C4, {0x1C6}},
        {0x232, {0x233}},
        {0x233, {0x233}},  // past the first range
        {0x1E00, {0x1E01}},
        {0x1E96, {0x68, 0x331}},
        {0x1E9A, {0x61, 0x2BE}},
        {0x1E9B, {0x1E61}},
        {0x1E9E, {0x1E9E}},  // outside the folded ranges
        {0x2160, {0x2170}},
        {0x216F, {0x217F}},
        {0x24B6, {0x24D0}},
        {0x24CF, {0x24E9}},
        {0xFB00, {0x66, 0x66}},
        {0xFB03, {0x66, 0x66, 0x69}},
        {0xFB06, {0x73, 0x74}},
        {0xFF21, {0xFF41}},
        {0xFF3A, {0xFF5A}},
        {0x391, {0x391}},   // Greek is not folded
        {0x410, {0x410}},   // nor Cyrillic
        {0x212A, {0x212A}}, // nor the Kelvin sign
        {0x110000, {0x110000}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.in);
        std::uint32_t out[3] = {9, 9, 9};
        const std::uint32_t n = cmn::caseFold(row.in, out);
        ASSERT_EQ(n, row.out.size());
        for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(out[i], row.out[i]);
    }
}

// Expansion lets "STRASSE" equal the sharp-s form, while bytes that are not valid UTF-8 are
// compared as raw byte values: identical bytes are equal, 0xFF sorts after 0xFE, and a NUL is
// compared like any other character.
TEST(CmnCaseInsensitiveUtf8, ComparisonTable)
{
    struct Row {
        std::string a, b;
        int expected;
    };
    const std::vector<Row> table = {
        {"", "", 0},
        {"", "a", -1},
        {"a", "", 1},
        {"ABC", "abc", 0},
        {"ABC", "abd", -1},
        {"abd", "ABC", 1},
        {"abc", "abcd", -1},
        {"STRASSE", "stra\xC3\x9F" "e", 0},
        {"stra\xC3\x9F" "e", "STRASSE", 0},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", 0},                // Été
        {"\xCE\xA3", "\xCF\x83", -1},                                 // Greek sigma not folded
        {"\xEF\xAC\x83", "FFI", 0},                                   // ligature ffi
        {"\xE2\x85\xA0", "\xE2\x85\xB0", 0},                          // Roman numeral one
        {"\xE2\x92\xB6", "\xE2\x93\x90", 0},                          // circled A
        {"\xEF\xBC\xA1", "\xEF\xBD\x81", 0},                          // full-width A
        {"qv-orvel", "QV-ORVEL", 0},
        {"\xFF\xFE", "\xFF\xFE", 0},                                  // identical invalid bytes
        {"\xFF", "\xFE", 1},
        {std::string("a\0b", 3), std::string("a\0c", 3), -1},         // differs behind a NUL
        {"\xE2\x82", "\xE2\x82", 0},
        {"x\xE2", "X\xE2", 0},                                        // cut sequence at the end
        {"x\xE2", "x", 1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.a + " vs " + row.b);
        EXPECT_EQ(cmn::compareUtf8NoCase(row.a, row.b), row.expected);
    }
}

TEST(CmnCaseInsensitiveUtf8, CutSequenceReadsNothingPastItsRange)
{
    // The range ends inside a three-byte sequence; the bytes after it would
    // make an "e" if they were read.
    const char buffer[] = "\xC3\xA9";
    const char whole[] = "\xC3\xA9";
    // Only the lead byte of buffer lies inside its range, so it must not compare equal to the
    // complete sequence in whole.
    EXPECT_NE(cmn::compareUtf8NoCase(buffer, buffer + 1, whole, whole + 2), 0);
}

TEST(CmnCaseInsensitiveWide, RangesTextsAndNarrow)
{
    const wchar_t a[] = L"Hello";
    const wchar_t b[] = L"hELLO world";
    // When one range is a prefix of the other, the wide comparison returns the length difference:
    // 5 − 11 = −6, and 6 the other way round.
    EXPECT_EQ(cmn::compareWideNoCase(a, a + 5, b, b + 5), 0);
    EXPECT_EQ(cmn::compareWideNoCase(a, a + 5, b, b + 11), -6);
    EXPECT_EQ(cmn::compareWideNoCase(b, b + 11, a, a + 5), 6);
    const wchar_t abc[] = L"abc";
    const wchar_t abd[] = L"abd";
    EXPECT_LT(cmn::compareWideNoCase(abc, abc + 3, abd, abd + 3), 0);

    EXPECT_EQ(cmn::compareWideTextNoCase(L"abc", L"ABC"), 0);
    EXPECT_LT(cmn::compareWideTextNoCase(L"ab", L"abc"), 0);
    EXPECT_GT(cmn::compareWideTextNoCase(L"abc", L"AB"), 0);
    // compareWideTextNoCase treats a null pointer as empty text.
    EXPECT_EQ(cmn::compareWideTextNoCase(nullptr, L""), 0);
    EXPECT_LT(cmn::compareWideTextNoCase(nullptr, L"a"), 0);

    const char x[] = "Path";
    const char y[] = "pATHs";
    EXPECT_EQ(cmn::compareNarrowNoCase(x, x + 4, y, y + 4), 0);
    // Unlike the wide range version, the narrow one returns −1 for a prefix, not the length
    // difference.
    EXPECT_EQ(cmn::compareNarrowNoCase(x, x + 4, y, y + 5), -1);
    const char lowB[] = "b";
    const char lowA[] = "a";
    const char eAcute[] = "\xE9";
    EXPECT_EQ(cmn::compareNarrowNoCase(lowB, lowB + 1, lowA, lowA + 1), 1);
    // Bytes above 0x7F are compared as unsigned values.
    EXPECT_GT(cmn::compareNarrowNoCase(eAcute, eAcute + 1, lowA, lowA + 1), 0);
}

class CmnCodeSetConversion : public ::testing::Test {
protected:
    void SetUp() override { saved_ = std::setlocale(LC_ALL, nullptr); }
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }
    std::string saved_;
};

TEST_F(CmnCodeSetConversion, AsciiTargetReplacesWhatItCannotCarry)
{
    const wchar_t text[] = L"caf\u00e9!";
    char out[32];
    char* end = out + sizeof out;
    // é cannot be carried by US-ASCII and becomes '?'; end is moved back to just past the written
    // bytes.
    const std::size_t n = cmn::osdep::convertFromWide(text, text + 5, "US-ASCII", out, end);
    EXPECT_EQ(std::string(out, n), "caf?!");
    EXPECT_EQ(end, out + n);
}

TEST_F(CmnCodeSetConversion, UnknownCodeSetIsAnInvalidLocale)
{
    const wchar_t text[] = L"x";
    char out[8];
    char* end = out + sizeof out;
    // An unknown code set name throws InvalidLocale in both directions.
    EXPECT_THROW(cmn::osdep::convertFromWide(text, text + 1, "NO-SUCH-CODESET-42", out, end),
                 ex::InvalidLocale);
    wchar_t wout[8];
    wchar_t* wend = wout + 8;
    const char x[] = "x";
    EXPECT_THROW(cmn::osdep::convertToWide(x, x + 1, "NO-SUCH-CODESET-42", wout, wend),
                 ex::InvalidLocale);
}

TEST_F(CmnCodeSetConversion, LocaleCodeSetUtf8AndTheCLocale)
{
    const std::string utf8 = "\xC3\xA9t\xC3\xA9";
    // The empty code set name means the current locale's code set, so the same UTF-8 text is
    // converted under both locales and must round-trip unchanged.
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
        wchar_t wout[16];
        wchar_t* wend = wout + 16;
        const std::size_t n =
            cmn::osdep::convertToWide(utf8.data(), utf8.data() + utf8.size(), "", wout, wend);
        // The C locale's ASCII code set is read as UTF-8: nothing turns into "?".
        EXPECT_EQ(std::wstring(wout, n), L"\u00e9t\u00e9");
        char out[16];
        char* end = out + sizeof out;
        const std::size_t m = cmn::osdep::convertFromWide(wout, wout + n, "", out, end);
        EXPECT_EQ(std::string(out, m), utf8);
    }
}

TEST_F(CmnCodeSetConversion, InvalidInputBecomesQuestionMarks)
{
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    const std::string bad = "a\xFF" "b\xC3";
    wchar_t wout[16];
    wchar_t* wend = wout + 16;
    // The invalid byte and the sequence cut at the end each turn into one '?'.
    const std::size_t n = cmn::osdep::convertToWide(bad.data(), bad.data() + bad.size(), "", wout, wend);
    EXPECT_EQ(std::wstring(wout, n), L"a?b?");
    // Output room bounds the conversion.
    wchar_t tiny[2];
    wchar_t* tend = tiny + 2;
    const char abcd[] = "abcd";
    // Two output slots limit the conversion to two characters without a throw, and end stays at
    // tiny + 2.
    EXPECT_EQ(cmn::osdep::convertToWide(abcd, abcd + 4, "", tiny, tend), 2u);
    EXPECT_EQ(tend, tiny + 2);
}

}  // namespace
