/*
 * Validates a user-chosen name against an ordered list of rules and, for the first rule broken,
 * writes an error code and a JSON payload into the status. Each rule has a fixed SourceLocation
 * holding a file name, line, component and error name. checkName goes through the rules in turn
 * and returns at the first failure. setCodeAt decides whether the status takes the new error, and
 * only then does an OrderedDataBuilder add the usages translators need. addComment appends to the
 * payload's ordered_data list after the builder has finished.
 */
#include <qvcheckname/checkName.h>
#include <qvapal/status.h>
#include <qvkzl/OrderedDataBuilder.h>
#include <qvkzl/errors.h>

#include <cstring>

namespace qvcheckname {

namespace {

namespace json = qverr::json;

// Raise sites; their lines are part of the payload that translators and
// logs see, so they are fixed here rather than taken from __LINE__.
constexpr char kFile[] = "checkName";
constexpr const char* kComponent = qvapal::kComponentName;
// These numbers, not the source lines, are what the payload's "line" member carries; the tests
// expect exactly 48, 55, 70, 81, 88, 102, 111 and 119.
constexpr std::int32_t kLineNullText = 48;
constexpr std::int32_t kLineEmptyText = 55;
constexpr std::int32_t kLineForbiddenByte = 70;
constexpr std::int32_t kLineLeadingSpace = 81;
constexpr std::int32_t kLineTrailingSpace = 88;
constexpr std::int32_t kLineInnerSpace = 102;
constexpr std::int32_t kLineLeadingUnderscore = 111;
constexpr std::int32_t kLineTooLong = 119;

const qverr::SourceLocation kNullText{kFile, kLineNullText, kComponent, qvkzl::names::kErrorNULLPtr};
const qverr::SourceLocation kEmptyText{kFile, kLineEmptyText, kComponent, qvkzl::names::kErrorEmptyString};
const qverr::SourceLocation kForbiddenByte{kFile, kLineForbiddenByte, kComponent,
                                           qvkzl::names::kErrorInvalidCharInString};
const qverr::SourceLocation kLeadingSpace{kFile, kLineLeadingSpace, kComponent,
                                          qvkzl::names::kErrorLeadingSpaceInString};
const qverr::SourceLocation kTrailingSpace{kFile, kLineTrailingSpace, kComponent,
                                           qvkzl::names::kErrorTrailingSpaceInString};
const qverr::SourceLocation kInnerSpace{kFile, kLineInnerSpace, kComponent,
                                        qvkzl::names::kErrorInvalidCharInString};
const qverr::SourceLocation kLeadingUnderscore{kFile, kLineLeadingUnderscore, kComponent,
                                               qvkzl::names::kErrorLeadingUnderscoreInString};
const qverr::SourceLocation kTooLong{kFile, kLineTooLong, kComponent, qvkzl::names::kErrorNameTooLong};

// Every ASCII byte but NUL, letters, digits, space, '-' and '_'.
bool isForbidden(unsigned char c) {
    // NUL never occurs inside the checked range, because the loop stops at strlen. Bytes from 0x80
    // pass, so multi-byte UTF-8 letters are accepted byte by byte.
    if (c == 0 || c >= 0x80) return false;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return false;
    return c != ' ' && c != '-' && c != '_';
}

// Appends {"type":"comment","comment":<text>} to the "ordered_data" list.
void addComment(qverr::Status& status, const char* text) {
    // Adds nothing when payloadCursor(2) gives null.
    if (status.payloadCursor(2) == nullptr) return;
    char* list = json::findMember(json::findMember(status.text, "translator_info"), "ordered_data");
    // The comment can only be added to an existing JSON array; any other shape is left untouched.
    if (list == nullptr || *list != '[') return;
    const json::Grower grower = status.grower();
    // The new object opens at the end of the list, so it follows every usage already written
    // there.
    char* cursor = json::beginObject(json::containerEnd(list), nullptr, grower);
    cursor = json::addString(cursor, "type", "comment", grower);
    json::addString(cursor, "comment", text, grower);
}

}  // namespace

void checkName(const char* text, bool allowInnerSpaces, std::size_t maxLength, qverr::Status& status) noexcept {
    if (text == nullptr) {
        // setCodeAt returns false when the status keeps an earlier error, and then the payload is
        // not touched. The builder adds no usages, yet still produces translator_info with an
        // empty ordered_data list.
        if (status.setCodeAt(qvkzl::kErrorNULLPtr, kNullText)) {
            qvkzl::OrderedDataBuilder builder(status, qvkzl::kTranslatorName);
        }
        return;
    }
    const std::size_t length = std::strlen(text);
    if (length == 0) {
        if (status.setCodeAt(qvkzl::kErrorEmptyString, kEmptyText)) {
            qvkzl::OrderedDataBuilder builder(status, qvkzl::kTranslatorName);
        }
        return;
    }
    // The index of the first forbidden byte is reported: for "A.B" the '.' gives position 1. The
    // whole text is scanned before any space rule is applied, so a tab is reported here even when
    // spaces are allowed.
    for (std::size_t i = 0; i < length; ++i) {
        if (isForbidden(static_cast<unsigned char>(text[i]))) {
            if (status.setCodeAt(qvkzl::kErrorInvalidCharInString, kForbiddenByte)) {
                qvkzl::OrderedDataBuilder(status, qvkzl::kTranslatorName)
                    .addUInt64Usage(qvkzl::kUsageTypePositionOfInvalidCharacter, i)
                    .addStringUsage(qvkzl::kUsageTypeInvalidString, text);
            }
            return;
        }
    }
    // With inner spaces allowed, only the two ends are tested, so "A B" passes.
    if (allowInnerSpaces) {
        if (text[0] == ' ') {
            if (status.setCodeAt(qvkzl::kErrorLeadingSpaceInString, kLeadingSpace)) {
                qvkzl::OrderedDataBuilder(status, qvkzl::kTranslatorName)
                    .addStringUsage(qvkzl::kUsageTypeInvalidString, text);
            }
            return;
        }
        // length is at least 1 here, because the empty text has already returned.
        if (text[length - 1] == ' ') {
            if (status.setCodeAt(qvkzl::kErrorTrailingSpaceInString, kTrailingSpace)) {
                qvkzl::OrderedDataBuilder(status, qvkzl::kTranslatorName)
                    .addStringUsage(qvkzl::kUsageTypeInvalidString, text);
            }
            return;
        }
    } else if (const char* space = std::strchr(text, ' ')) {
        if (status.setCodeAt(qvkzl::kErrorInvalidCharInString, kInnerSpace)) {
            qvkzl::OrderedDataBuilder(status, qvkzl::kTranslatorName)
                .addUInt64Usage(qvkzl::kUsageTypePositionOfInvalidCharacter,
                                static_cast<std::uint64_t>(space - text))
                .addStringUsage(qvkzl::kUsageTypeInvalidString, text);
            // The builder is a temporary that is finished at the end of the statement above, so
            // the comment lands after both usages.
            addComment(status, "whitespace is not allowed.");
        }
        return;
    }
    // This rule is reached only when every space rule has passed, so with spaces allowed "_A B"
    // fails here.
    if (text[0] == '_') {
        if (status.setCodeAt(qvkzl::kErrorLeadingUnderscoreInString, kLeadingUnderscore)) {
            qvkzl::OrderedDataBuilder(status, qvkzl::kTranslatorName)
                .addStringUsage(qvkzl::kUsageTypeInvalidString, text);
        }
        return;
    }
    // length counts bytes, not characters: 127 two-byte letters make 254 bytes and pass the
    // default limit.
    if (length > maxLength) {
        if (status.setCodeAt(qvkzl::kErrorNameTooLong, kTooLong)) {
            qvkzl::OrderedDataBuilder(status, qvkzl::kTranslatorName)
                .addUInt64Usage(qvkzl::kUsageTypeMaxLength, maxLength);
        }
    }
}

}  // namespace qvcheckname
