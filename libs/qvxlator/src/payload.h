// Raise sites and payload members of the translator's errors.
#ifndef QVXLATOR_SRC_PAYLOAD_H
#define QVXLATOR_SRC_PAYLOAD_H

#include <qvapal/status.h>
#include <qverr/json.h>
#include <qverr/status.h>
#include <qvhtl/BasicString.h>

#include <cstddef>
#include <cstdint>

// A constant raise-site record for the line it is written on, in the unit
// named by the enclosing kSourceFile.
#define QVXLATOR_SITE(constant)                                                                            \
    [] {                                                                                                   \
        static const qverr::SourceLocation site = {kSourceFile, __LINE__, qvapal::kComponentName, constant}; \
        return &site;                                                                                      \
    }()

namespace qvxlator {
namespace detail {

// Appends members at the end of a status's payload, growing it as needed;
// used right after the status took a raised code:
//
//     if (status.setCodeAt(code, *QVXLATOR_SITE("qvapalerr_..."))) {
//         PayloadWriter(status).beginObject("qvxlator_debug").string("debug", text).endObject();
//     }
//
// After a failed growth every later call does nothing, and the payload
// stays well-formed but shorter.
class PayloadWriter {
public:
    explicit PayloadWriter(qverr::Status& status) noexcept
        : grower_(status.grower()), cursor_(status.payloadCursor(2)) {}

    PayloadWriter& beginObject(const char* key) noexcept {
        cursor_ = qverr::json::beginObject(cursor_, key, grower_);
        return *this;
    }
    PayloadWriter& endObject() noexcept {
        cursor_ = qverr::json::endObject(cursor_);
        return *this;
    }
    PayloadWriter& string(const char* key, const char* value) noexcept {
        cursor_ = qverr::json::addString(cursor_, key, value != nullptr ? value : "", grower_);
        return *this;
    }
    // A string value given by its bytes (it need not be terminated).
    PayloadWriter& string(const char* key, const char* value, std::size_t length) noexcept;
    PayloadWriter& int32(const char* key, std::int32_t value) noexcept {
        cursor_ = qverr::json::addInt32(cursor_, key, value, grower_);
        return *this;
    }

private:
    qverr::json::Grower grower_;
    char* cursor_;
};

// Appends the decoded text of a JSON string's raw content (as getString
// gives it) to `out`. Returns false, leaving `out` as it was, when the
// content does not decode (a bad escape or an escaped NUL) or memory runs
// out (then with -52000 in `status`).
bool appendDecoded(qvhtl::BasicString& out, const char* raw, std::uint64_t rawLength, qverr::Status& status) noexcept;

}  // namespace detail
}  // namespace qvxlator

#endif
