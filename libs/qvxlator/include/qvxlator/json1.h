// Rendering of a failed status as text: the static description of its code,
// the message parameters of its payload as its translator formats them in
// the "json1" item format, optionally the translator's debug items, and
// every nested error ("nested_error" in the payload), one level deeper each.
//
// The "json1" format a translator's dynamic description returns is a JSON
// object with the arrays "dynamic" and "debug"; each item is an object with
// "type" (string, selects the item format; absent: the default), "key"
// (string, may be absent or empty) and "value" (a string or an array of
// strings).
//
// The layout comes from the tables below and a formatter that finishes each
// block; translateErrStatusToRawText is the plain-text rendering.
#ifndef QVXLATOR_JSON1_H
#define QVXLATOR_JSON1_H

#include <qverr/status.h>
#include <qvhtl/BasicString.h>
#include <qvxlator/session.h>

#include <cstdint>

namespace qvxlator {
namespace json1 {

// Texts written around the parts of a block; null writes nothing.
struct Sections {
    const char* staticBefore;
    const char* staticAfter;
    const char* dynamicBefore;
    const char* dynamicAfter;
    const char* debugBefore;
    const char* debugAfter;
};

// Texts written around one item and its parts; null writes nothing.
struct ItemFormat {
    const char* itemBefore;
    const char* itemAfter;
    const char* keyBefore;
    const char* keyAfter;
    const char* valueBefore;
    const char* valueAfter;
    const char* elementBefore;
    const char* elementAfter;
    const char* elementSeparator;
};

// One row of a type table; the table ends with a row whose name is null,
// whose format is the default for every other type.
struct TypeFormat {
    const char* typeName;
    ItemFormat format;
};

// Finishes one block in place before it is appended to the output.
class NestedFormatter {
public:
    virtual ~NestedFormatter();
    virtual void formatNested(std::uint32_t depth, qvhtl::BasicString& block, qverr::Status& status) = 0;
};

// Plain text: the description, an empty line, one "key: value" line per
// parameter (elaborations written bare), an empty line, then each nested
// error indented by three spaces per level. Leading and trailing line ends
// are removed. Flags as in <qvhtl/languages.h>.
void translateErrStatusToRawText(Session* session, const qverr::Status& status, std::int32_t language,
                                 std::uint32_t flags, qvhtl::BasicString& out, qverr::Status& failure);

// Renders `status` at depth 0 and trims the line ends at both ends of the
// output. Nothing happens for code 0 or a failure status that holds an
// error. Translation failures stay in `failure`; the text produced so far
// is kept.
void renderStatus(Session* session, const Sections& sections, const TypeFormat* types, NestedFormatter& formatter,
                  const qverr::Status& status, std::int32_t language, std::uint32_t flags, qvhtl::BasicString& out,
                  qverr::Status& failure);

// One block for `code` and `payload` (null for none) plus its nested
// blocks, appended to `out`.
void translateErrStatusToFormattedText(Session* session, const Sections& sections, const TypeFormat* types,
                                       NestedFormatter& formatter, std::uint32_t depth, std::int32_t code,
                                       const char* payload, std::int32_t language, std::uint32_t flags,
                                       qvhtl::BasicString& out, qverr::Status& failure);

// Appends the items of the "json1" array at `items` (null: nothing). A
// malformed array appends nothing and leaves -52005 in `failure`.
void formatDynamicReportItems(const TypeFormat* types, const char* items, qvhtl::BasicString& out,
                              qverr::Status& failure);

}  // namespace json1
}  // namespace qvxlator

#endif
