/*
 * Tests checkName against exact JSON payloads for each rule, the exact set of forbidden bytes,
 * byte-based length limits, and the handling of a status that already holds an error or a warning.
 * The helpers payload, position and invalidString build the expected JSON text piece by piece, in
 * the order the builder writes it.
 */
#include <qvcheckname/checkName.h>
#include <qvkzl/errors.h>

#include <gtest/gtest.h>

#include <string>

namespace qvcheckname {
namespace {

// The expected payload for one raised error: constant name, fixed file and line, component,
// translator, then the ordered_data elements joined by the caller.
std::string payload(const char* constant, int line, const std::string& elements) {
    return std::string(R"({"error_constant":"qvkzl::)") + constant + R"(","file":"checkName","line":)" +
           std::to_string(line) +
           R"(,"component":"qvorvelvudeviexpert","translator":"kzlator_qvOrvelVudEVIExpert",)"
           R"("translator_info":{"is_debug":"0","version":1,"ordered_data":[)" +
           elements + "]}}";
}

std::string position(int p) {
    return R"({"type":"usage","usage":"kUsageTypePositionOfInvalidCharacter","value":")" + std::to_string(p) +
           R"(","value_type":"uint64_t"})";
}

// escaped must already be in JSON-escaped form, so a tab appears as \t and a quote as \".
std::string invalidString(const std::string& escaped) {
    return R"({"type":"usage","usage":"kUsageTypeInvalidString","value":")" + escaped +
           R"(","value_type":"string"})";
}

const char kComment[] = R"({"type":"comment","comment":"whitespace is not allowed."})";

// Each case checks both which rule fires first and the payload it writes. A code of 0 means the
// name is accepted.
TEST(CheckName, RuleTable) {
    struct Case {
        const char* text;
        bool allowInnerSpaces;
        std::int32_t code;  // 0: accepted
        std::string payload;
    };
    const Case cases[] = {
        {nullptr, false, qvkzl::kErrorNULLPtr, payload("kErrorNULLPtr", 48, "")},
        {"", true, qvkzl::kErrorEmptyString, payload("kErrorEmptyString", 55, "")},
        {"A.B", false, qvkzl::kErrorInvalidCharInString,
         payload("kErrorInvalidCharInString", 70, position(1) + "," + invalidString("A.B"))},
        // A tab is a forbidden control byte, found before any space rule.
        {"a b\tc", true, qvkzl::kErrorInvalidCharInString,
         payload("kErrorInvalidCharInString", 70, position(3) + "," + invalidString("a b\\tc"))},
        {"ok\"", false, qvkzl::kErrorInvalidCharInString,
         payload("kErrorInvalidCharInString", 70, position(2) + "," + invalidString("ok\\\""))},
        {" A", true, qvkzl::kErrorLeadingSpaceInString,
         payload("kErrorLeadingSpaceInString", 81, invalidString(" A"))},
        {"A ", true, qvkzl::kErrorTrailingSpaceInString,
         payload("kErrorTrailingSpaceInString", 88, invalidString("A "))},
        // Spaces come before the underscore rule.
        {"_A B", false, qvkzl::kErrorInvalidCharInString,
         payload("kErrorInvalidCharInString", 102,
                 position(2) + "," + invalidString("_A B") + "," + kComment)},
        {"_A", false, qvkzl::kErrorLeadingUnderscoreInString,
         payload("kErrorLeadingUnderscoreInString", 111, invalidString("_A"))},
        {"_A B", true, qvkzl::kErrorLeadingUnderscoreInString,
         payload("kErrorLeadingUnderscoreInString", 111, invalidString("_A B"))},
        {"A B", true, 0, ""},
        {"A-b_9", false, 0, ""},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB1\xD0\xBE\xD1\x80", false, 0, ""},  // Cyrillic letters
        {"\xE8\xA3\x85\xE7\xBD\xAE", false, 0, ""},                          // CJK
    };
    for (const Case& c : cases) {
        qverr::Status s;
        checkNameDefault(c.text, c.allowInnerSpaces, s);
        // Names the null case "(null)" in failure messages.
        const char* shown = c.text != nullptr ? c.text : "(null)";
        EXPECT_EQ(s.code, c.code) << shown;
        if (c.code == 0) {
            // An accepted name writes nothing, so the status text stays null.
            EXPECT_EQ(s.text, nullptr) << shown;
        } else {
            EXPECT_EQ(s.payload(), c.payload) << shown;
        }
    }
}

// Checks every non-NUL byte between 'a' and 'b', with spaces allowed, so that only the
// forbidden-byte rule can fire.
TEST(CheckName, ForbiddenSetIsExactlyTheNonNameAsciiBytes) {
    int forbidden = 0;
    for (int byte = 1; byte < 256; ++byte) {
        const char text[] = {'a', static_cast<char>(byte), 'b', '\0'};
        qverr::Status s;
        checkName(text, true, 254, s);
        const bool refused = s.code == qvkzl::kErrorInvalidCharInString;
        const bool nameByte = byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                              (byte >= '0' && byte <= '9') || byte == ' ' || byte == '-' || byte == '_';
        EXPECT_EQ(refused, !nameByte) << "byte " << byte;
        if (refused) {
            ++forbidden;
        } else {
            EXPECT_EQ(s.code, 0) << "byte " << byte;
        }
    }
    // ASCII bytes 1 to 127 are 127 values. Removing 26 lower-case letters, 26 upper-case letters,
    // 10 digits, and space, '-' and '_' leaves 62.
    EXPECT_EQ(forbidden, 62);
}

TEST(CheckName, LengthCountsBytes) {
    struct Case {
        std::string text;
        std::int32_t code;
    };
    std::string twoByteLetters;
    // 127 two-byte sequences give 254 bytes, exactly the default limit.
    for (int i = 0; i < 127; ++i) twoByteLetters += "\xC3\xA9";
    const Case cases[] = {
        {std::string(254, 'a'), 0},
        {std::string(255, 'a'), qvkzl::kErrorNameTooLong},
        {twoByteLetters, 0},
        {twoByteLetters + "a", qvkzl::kErrorNameTooLong},
    };
    for (const Case& c : cases) {
        qverr::Status s;
        checkNameDefault(c.text.c_str(), false, s);
        EXPECT_EQ(s.code, c.code) << c.text.size();
        if (c.code != 0) {
            EXPECT_EQ(s.payload(), payload("kErrorNameTooLong", 119,
                                           R"({"type":"usage","usage":"kUsageTypeMaxLength","value":"254",)"
                                           R"("value_type":"uint64_t"})"));
        }
    }
    qverr::Status s;
    // A custom limit applies as given: 4 bytes against a limit of 3 fails.
    checkName("abcd", false, 3, s);
    EXPECT_EQ(s.code, qvkzl::kErrorNameTooLong);
}

TEST(CheckName, EarlierErrorIsKept) {
    qverr::Status s;
    s.setCodeAt(-52006, {"other", 7, nullptr, "qvapalerr_resourceNotFound"});
    // Copies the whole buffer so the test can prove that later checks change no byte of it.
    const std::string before(s.text, s.capacity);
    checkNameDefault("A.B", false, s);
    // Neither a forbidden byte nor a null text overwrites the earlier error.
    checkNameDefault(nullptr, false, s);
    EXPECT_EQ(s.code, -52006);
    EXPECT_EQ(std::string(s.text, s.capacity), before);

    // A warning is replaced by the rule's error.
    qverr::Status w;
    // A positive code is a warning, and the empty-text rule replaces it.
    w.setCode(52012);
    checkNameDefault("", false, w);
    EXPECT_EQ(w.code, qvkzl::kErrorEmptyString);
    // A valid name leaves a warning alone.
    qverr::Status v;
    v.setCode(52012);
    // A name that passes every rule does not clear an existing warning.
    checkNameDefault("fine", false, v);
    EXPECT_EQ(v.code, 52012);
}

}  // namespace
}  // namespace qvcheckname
