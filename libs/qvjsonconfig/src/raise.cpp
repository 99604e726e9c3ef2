/*
 * Builds and throws qverr::Exception whose status carries a code set at the throwing site, plus
 * translator details: a comment, a file path, an errno block or a token. Details are added only
 * when setCodeAt accepts the code; the exception is thrown either way.
 */
#include "raise.h"

#include <qverr/exception.h>
#include <qverr/json.h>
#include <qverr/systemError.h>
#include <qvkzl/OrderedDataBuilder.h>

#include <cstring>

namespace qvjsonconfig {
namespace detail {

namespace {

// Appends {"type": "comment", "comment": text} to the "ordered_data" array of
// the translator block a builder has just prepared.
void addComment(qverr::Status& status, const char* comment) {
    // Returns without a comment as soon as any piece is missing; the new object goes at the end of
    // the ordered_data array found in the status text.
    char* cursor = status.payloadCursor(2);
    if (cursor == nullptr) return;
    char* info = qverr::json::findMember(status.text, "translator_info");
    char* orderedData = info != nullptr ? qverr::json::findMember(info, "ordered_data") : nullptr;
    cursor = orderedData != nullptr ? qverr::json::containerEnd(orderedData) : nullptr;
    if (cursor == nullptr) return;
    const qverr::json::Grower grower = status.grower();
    cursor = qverr::json::beginObject(cursor, nullptr, grower);
    cursor = qverr::json::addString(cursor, "type", "comment", grower);
    qverr::json::addString(cursor, "comment", comment, grower);
}

// Appends "internal_error": {"api": "errno", "code": n, "string": text} at the
// top level; "string" is left out when the system has no text.
void addErrnoInformation(qverr::Status& status, int errorNumber) {
    qverr::addErrnoError(status, errorNumber);
}

}  // namespace

void throwFileFailure(std::int32_t code, const qverr::SourceLocation& site, const FileFailure& failure) {
    qverr::Exception error;
    qverr::Status& status = error.status();
    if (status.setCodeAt(code, site)) {
        { qvkzl::OrderedDataBuilder prepare(status, qvkzl::kTranslatorName); }
        addComment(status, failure.comment);
        if (failure.path != nullptr) {
            qvkzl::OrderedDataBuilder(status, qvkzl::kTranslatorName)
                .addStringUsage(qvkzl::kUsageTypeFilePath, failure.path);
        }
        if (failure.withErrorNumber) addErrnoInformation(status, failure.errorNumber);
    }
    throw error;
}

void throwEndOfData(const qverr::SourceLocation& site, const char* comment, int errorNumber,
                    const char* path) {
    // End of data always carries the errno block, along with the comment and the path when there
    // is one.
    throwFileFailure(static_cast<std::int32_t>(nQVAPALS100::tStatus::kEndOfData), site,
                     FileFailure{comment, path, errorNumber, true});
}

void throwWithToken(std::int32_t code, const qverr::SourceLocation& site, const std::string& token) {
    qverr::Exception error;
    if (error.status().setCodeAt(code, site)) {
        qvkzl::OrderedDataBuilder(error.status(), qvkzl::kTranslatorName)
            .addStringUsage(qvkzl::kUsageTypeToken, token.c_str());
    }
    throw error;
}

void throwObjectItemNotFound(const qverr::SourceLocation& site) {
    qverr::Exception error;
    // This code carries no details beyond the code and its site.
    error.status().setCodeAt(-52006, site);
    throw error;
}

}  // namespace detail
}  // namespace qvjsonconfig
