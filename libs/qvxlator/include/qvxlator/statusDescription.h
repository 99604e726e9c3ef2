// The human-readable description of a failed status, in one of the six
// languages (<qvhtl/languages.h>), with retries down to the static
// description of the bare code.
#ifndef QVXLATOR_STATUSDESCRIPTION_H
#define QVXLATOR_STATUSDESCRIPTION_H

#include <qverr/status.h>
#include <qvhtl/BasicString.h>
#include <qvxlator/session.h>

#include <cstdint>
#include <string>

namespace qvkzl {

// The shape of qvxlator::json1::translateErrStatusToRawText.
using StatusFormatter = void (*)(qvxlator::Session* session, const qverr::Status& status, std::int32_t language,
                                 std::uint32_t flags, qvhtl::BasicString& out, qverr::Status& failure);

// Formats `status` with `flags`, retrying on failure:
//   - with bit 8 (nested), again without nested errors;
//   - with bit 1 (static), again with flags 1 only, and then once more for a
//     status holding only the bare code (raised at "statusin.code", so that
//     no translator is named and the explanation files answer).
// The output receives the last attempt's text. When all attempts failed,
// `failure` keeps the last failure and its payload is appended to the
// output, after an empty line when there is text. Nothing happens for code
// 0 or a failure status that already holds an error.
void translateStatus(qvxlator::Session* session, const qverr::Status& status, std::int32_t language,
                     std::uint32_t flags, StatusFormatter formatter, qvhtl::BasicString& out,
                     qverr::Status& failure);

// The plain-text description of `status` in its own translation session.
// Code 0 gives the empty text. Throws qverr::Exception carrying the last
// failure when no attempt succeeded (unless an exception is already
// propagating; `out` then receives the text with the failure appended).
void getStatusDescription(const qverr::Status& status, std::int32_t language, std::uint32_t flags,
                          std::string& out);

}  // namespace qvkzl

#endif
